// The framebuffer and register stand-ins, the window, the SDL video calls of the SDL programs,
// and what happens each time a frame is shown.
#include "host_state.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#ifdef GP2X_DEVICE
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace host {
namespace {

inline uint8_t expand5(unsigned v) {
    return uint8_t((v << 3) | (v >> 2));
}
inline uint8_t expand6(unsigned v) {
    return uint8_t((v << 2) | (v >> 4));
}

// The framebuffer as a person sees it: palette applied, 15/16-bit widened.
void framebufferToRgb(const void*, std::vector<uint8_t>& rgb, int& w, int& h) {
    State& s = state();
    const uint8_t* base = s.fbDevice ? static_cast<const uint8_t*>(s.fbDevice) : s.fbMemory.data();
    w = int(s.fb.xres);
    h = int(s.fb.yres);
    rgb.resize(size_t(w) * h * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = base + size_t(y) * s.fb.line_length;
        for (int x = 0; x < w; ++x, out += 3) {
            uint32_t c = 0;
            switch (s.fb.bits_per_pixel) {
            case 8:
                c = s.palette[row[x]];
                break;
            case 15: {
                unsigned p = row[2 * x] | row[2 * x + 1] << 8;
                c = uint32_t(expand5((p >> 10) & 31)) << 16 | uint32_t(expand5((p >> 5) & 31)) << 8 |
                    expand5(p & 31);
                break;
            }
            case 16: {
                unsigned p = row[2 * x] | row[2 * x + 1] << 8;
                c = uint32_t(expand5(p >> 11)) << 16 | uint32_t(expand6((p >> 5) & 63)) << 8 |
                    expand5(p & 31);
                break;
            }
            case 24:
                c = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
                break;
            default:
                std::memcpy(&c, row + 4 * x, 4);
                break;
            }
            out[0] = uint8_t(c >> 16);
            out[1] = uint8_t(c >> 8);
            out[2] = uint8_t(c);
        }
    }
}

void surfaceToRgb(const void* ctx, std::vector<uint8_t>& rgb, int& w, int& h) {
    SDL_Surface* src = static_cast<SDL_Surface*>(const_cast<void*>(ctx));
    w = src->w;
    h = src->h;
    rgb.resize(size_t(w) * h * 3);
    bool locked = SDL_MUSTLOCK(src) && SDL_LockSurface(src) == 0;
    const SDL_PixelFormat* f = src->format;
    uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = static_cast<const uint8_t*>(src->pixels) + size_t(y) * src->pitch;
        for (int x = 0; x < w; ++x, out += 3) {
            Uint32 p = 0;
            switch (f->BytesPerPixel) {
            case 1:
                p = row[x];
                break;
            case 2:
                p = reinterpret_cast<const Uint16*>(row)[x];
                break;
            case 3:
                p = Uint32(row[3 * x]) | Uint32(row[3 * x + 1]) << 8 | Uint32(row[3 * x + 2]) << 16;
                break;
            default:
                p = reinterpret_cast<const Uint32*>(row)[x];
                break;
            }
            SDL_GetRGB(p, const_cast<SDL_PixelFormat*>(f), &out[0], &out[1], &out[2]);
        }
    }
    if (locked) SDL_UnlockSurface(src);
}

std::string displayName() {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) d = std::getenv("WAYLAND_DISPLAY");
    return d ? d : "";
}

bool wantShot(const State& s, uint32_t frame) {
    if (s.shotDir.empty()) return false;
    return s.shotAll || s.shotFrames.count(frame);
}

} // namespace

bool openWindow(int width, int height) {
    State& s = state();
    if (s.headless) return false;
    // A display was named: a window nobody can see would leave a program nobody can control.
    if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        fail("cannot open the display \"" + displayName() + "\": " + SDL_GetError() +
             " (GP2X_HEADLESS=1 runs without a window)");
    s.sdlVideo = true;
    s.window = SDL_SetVideoMode(width * s.scale, height * s.scale, 32, SDL_SWSURFACE);
    if (!s.window)
        fail("cannot open a window on the display \"" + displayName() + "\": " + SDL_GetError() +
             " (GP2X_HEADLESS=1 runs without a window)");
    SDL_WM_SetCaption("GP2X", nullptr);
    return true;
}

void presentRgb(const std::vector<uint8_t>& rgb, int w, int h) {
    State& s = state();
    if (!s.window) return;
    SDL_Surface* win = s.window;
    if (SDL_MUSTLOCK(win) && SDL_LockSurface(win) != 0) return;
    const int sc = s.scale;
    const SDL_PixelFormat* f = win->format;
    for (int y = 0; y < h && y * sc < win->h; ++y) {
        for (int x = 0; x < w && x * sc < win->w; ++x) {
            const uint8_t* p = &rgb[(size_t(y) * w + x) * 3];
            Uint32 c = SDL_MapRGB(const_cast<SDL_PixelFormat*>(f), p[0], p[1], p[2]);
            for (int dy = 0; dy < sc; ++dy) {
                Uint32* row = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(win->pixels) +
                                                        size_t(y * sc + dy) * win->pitch);
                for (int dx = 0; dx < sc; ++dx)
                    row[x * sc + dx] = c;
            }
        }
    }
    if (SDL_MUSTLOCK(win)) SDL_UnlockSurface(win);
    SDL_Flip(win);
}

void frameShown(void (*toRgb)(const void*, std::vector<uint8_t>&, int&, int&), const void* ctx) {
    State& s = state();
    ++s.frame;
    if (s.frameHook) s.frameHook(s.frameHookContext);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    bool shot = wantShot(s, s.frame);
    if (s.window || shot) toRgb(ctx, rgb, w, h);
    if (s.window) presentRgb(rgb, w, h);
    if (shot) {
        char name[64];
        std::snprintf(name, sizeof name, "/frame-%06u.png", s.frame);
        std::string path = s.shotDir + name;
        if (!host_write_png(path.c_str(), rgb.data(), w, h))
            fail("cannot write the screenshot \"" + path + "\"");
    }
    if (s.maxFrames && s.frame >= s.maxFrames) host_power_off(0);
    s.keyboardTaps = 0;
    applyScript(s.frame + 1);
    host_pump();
}

} // namespace host

using namespace host;

extern "C" {

// ---- Framebuffer ----

void* host_fb_open(HostFbInfo* info) {
    host_init();
    State& s = state();
#ifdef GP2X_DEVICE
    int fd = open("/dev/fb0", O_RDWR);
    if (fd < 0) return nullptr;
    fb_var_screeninfo var{};
    fb_fix_screeninfo fix{};
    if (ioctl(fd, FBIOGET_VSCREENINFO, &var) != 0 || ioctl(fd, FBIOGET_FSCREENINFO, &fix) != 0) {
        close(fd);
        return nullptr;
    }
    s.fb.xres = var.xres;
    s.fb.yres = var.yres;
    s.fb.xres_virtual = var.xres_virtual;
    s.fb.yres_virtual = var.yres_virtual;
    s.fb.bits_per_pixel = var.bits_per_pixel;
    s.fb.green_length = var.green.length;
    s.fb.line_length = fix.line_length;
    size_t len = size_t(fix.line_length) * var.yres_virtual;
    void* mem = mmap(nullptr, len, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (mem == MAP_FAILED) {
        close(fd);
        return nullptr;
    }
    s.fbDevice = mem;
    s.fbDeviceLen = len;
    s.fbDeviceFd = fd;
    s.fbOpen = true;
    if (info) *info = s.fb;
    return mem;
#else
    if (!s.fbOpen) {
        s.fbMemory.assign(size_t(s.fb.line_length) * s.fb.yres_virtual, 0);
        s.fbOpen = true;
        if (!s.headless && !s.window) openWindow(int(s.fb.xres), int(s.fb.yres));
    }
    if (info) *info = s.fb;
    return s.fbMemory.data();
#endif
}

void host_fb_close(void) {
    State& s = state();
#ifdef GP2X_DEVICE
    if (s.fbDevice) munmap(s.fbDevice, s.fbDeviceLen);
    if (s.fbDeviceFd >= 0) close(s.fbDeviceFd);
    s.fbDevice = nullptr;
    s.fbDeviceFd = -1;
#endif
    s.fbOpen = false;
}

void host_fb_present(void) {
    host_init();
    if (!state().fbOpen) return;
    frameShown(framebufferToRgb, nullptr);
}

// ---- Registers ----

int host_regs_open(void) {
    host_init();
    State& s = state();
#ifdef GP2X_DEVICE
    int fd = open("/dev/mem", O_RDWR);
    if (fd < 0) return 0;
    void* mem = mmap(nullptr, 0x10000, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0xC0000000);
    if (mem == MAP_FAILED) {
        close(fd);
        return 0;
    }
    s.regsDevice = static_cast<volatile uint16_t*>(mem);
    s.regsDeviceFd = fd;
#endif
    s.regsOpen = true;
    return 1;
}

void host_regs_close(void) {
    State& s = state();
#ifdef GP2X_DEVICE
    if (s.regsDevice) munmap(const_cast<uint16_t*>(s.regsDevice), 0x10000);
    if (s.regsDeviceFd >= 0) close(s.regsDeviceFd);
    s.regsDevice = nullptr;
    s.regsDeviceFd = -1;
#endif
    s.regsOpen = false;
}

uint16_t host_reg_read16(uint32_t offset) {
    host_init();
    State& s = state();
    offset &= 0xFFFE;
#ifdef GP2X_DEVICE
    if (s.regsDevice) return s.regsDevice[offset / 2];
#endif
    const uint32_t pad = s.reportedBits;
    switch (offset) {
    case HOST_REG_GPIO_M:
        return uint16_t(~(pad & 0xFF));
    case HOST_REG_GPIO_C:
        return uint16_t(~(pad & 0xFF00));
    case HOST_REG_GPIO_D: {
        uint16_t held = uint16_t(((pad >> HOST_BTN_VOLDOWN) & 1) << 6 | ((pad >> HOST_BTN_VOLUP) & 1) << 7 |
                                 ((pad >> HOST_BTN_CLICK) & 1) << 11);
        return uint16_t(~held);
    }
    case HOST_REG_VSYNC:
        // The flag changes on every read so that a wait for either edge ends at once.
        s.regs[offset / 2] ^= 0x10;
        return s.regs[offset / 2];
    default:
        return s.regs[offset / 2];
    }
}

void host_reg_write16(uint32_t offset, uint16_t value) {
    host_init();
    State& s = state();
    offset &= 0xFFFE;
#ifdef GP2X_DEVICE
    if (s.regsDevice) {
        s.regsDevice[offset / 2] = value;
        return;
    }
#endif
    s.regs[offset / 2] = value;
    if (offset == HOST_REG_PAL_INDEX) {
        s.paletteIndex = value & 0xFF;
        s.paletteSecondHalf = false;
    } else if (offset == HOST_REG_PAL_DATA) {
        if (!s.paletteSecondHalf) {
            s.paletteGreenBlue = value;
        } else {
            s.palette[s.paletteIndex] = uint32_t(value & 0xFF) << 16 | (s.paletteGreenBlue & 0xFFFFu);
            s.paletteIndex = (s.paletteIndex + 1) & 0xFF;
        }
        s.paletteSecondHalf = !s.paletteSecondHalf;
    }
}

uint32_t host_reg_read32(uint32_t offset) {
    return uint32_t(host_reg_read16(offset)) | uint32_t(host_reg_read16(offset + 2)) << 16;
}

void host_reg_write32(uint32_t offset, uint32_t value) {
    host_reg_write16(offset, uint16_t(value));
    host_reg_write16(offset + 2, uint16_t(value >> 16));
}

const uint32_t* host_palette(void) {
    host_init();
    return state().palette;
}

// ---- SDL video of the SDL programs ----

int host_SDL_Init(Uint32 flags) {
    host_init();
    return SDL_Init(flags);
}

void host_SDL_Quit(void) {
    State& s = state();
    if (s.shadow) SDL_FreeSurface(s.shadow);
    s.shadow = nullptr;
    s.window = nullptr;
    s.sdlVideo = false;
    s.realJoystick[0] = s.realJoystick[1] = nullptr;
    SDL_Quit();
}

const SDL_VideoInfo* host_SDL_GetVideoInfo(void) {
    host_init();
    static SDL_PixelFormat format;
    static SDL_VideoInfo info;
    const SDL_VideoInfo* real = SDL_GetVideoInfo();
    info = real ? *real : SDL_VideoInfo{};
    format = SDL_PixelFormat{};
    format.BitsPerPixel = 16;
    format.BytesPerPixel = 2;
    format.Rloss = 3, format.Gloss = 2, format.Bloss = 3, format.Aloss = 8;
    format.Rshift = 11, format.Gshift = 5, format.Bshift = 0;
    format.Rmask = 0xF800, format.Gmask = 0x07E0, format.Bmask = 0x001F;
    format.alpha = 255;
    info.vfmt = &format;
    info.current_w = 320;
    info.current_h = 240;
    return &info;
}

SDL_Surface* host_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    host_init();
    State& s = state();
    flags &= ~Uint32(SDL_FULLSCREEN); // the device's full screen is the layer's window
    if (s.headless) return SDL_SetVideoMode(width, height, bpp, flags);
    if (!openWindow(width, height)) return SDL_SetVideoMode(width, height, bpp, flags);
    // The program draws at the device's size; the layer scales that into the window.
    if (s.shadow) SDL_FreeSurface(s.shadow);
    int depth = bpp ? bpp : 16;
    Uint32 r = 0, g = 0, b = 0;
    if (depth == 16)
        r = 0xF800, g = 0x07E0, b = 0x001F;
    else if (depth == 15)
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    else if (depth >= 24)
        r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
    s.shadow = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, r, g, b, 0);
    return s.shadow;
}

int host_SDL_Flip(SDL_Surface* screen) {
    host_init();
    if (!screen) return -1;
    State& s = state();
    if (s.headless || !s.shadow) SDL_Flip(screen);
    frameShown(surfaceToRgb, screen);
    return 0;
}

void host_SDL_UpdateRect(SDL_Surface* screen, Sint32, Sint32, Uint32, Uint32) {
    host_SDL_Flip(screen);
}

Uint32 host_SDL_GetTicks(void) {
    return Uint32(host_time_us() / 1000u);
}

void host_SDL_Delay(Uint32 ms) {
    host_sleep_us(uint64_t(ms) * 1000u);
}

void host_SDL_GP2X_Display(SDL_Rect*) {}

} // extern "C"
