// The framebuffer and register stand-ins, and what happens each time a frame is shown.
#include "host_state.h"

#include <cstdio>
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

// This widens 5 bits to 8 by repeating the top bits below, so 31 gives 255 and 16 gives 128|4 =
// 132. expand6 does likewise, so 63 gives 255.
inline uint8_t expand5(unsigned v) {
    return uint8_t((v << 3) | (v >> 2));
}
inline uint8_t expand6(unsigned v) {
    return uint8_t((v << 2) | (v >> 4));
}

// The framebuffer as a person sees it: palette applied, 15/16-bit widened.
void framebufferToRgb(const void*, std::vector<uint8_t>& rgb, int& w, int& h) {
    State& s = state();
    // The device mapping is used when there is one, otherwise the memory copy. Rows lie
    // line_length bytes apart, which can exceed the visible width.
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
                // Pixels are little-endian. 15-bit holds red in bits 10-14, and 16-bit is 5-6-5
                // with red in bits 11-15.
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
                // In 24-bit the bytes run blue, green, red. Any other depth is read as a native
                // 32-bit word with red in bits 16-23.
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

bool wantShot(const State& s, uint32_t frame) {
    if (s.shotDir.empty()) return false;
    // Without a shot folder nothing is captured. Otherwise every frame is captured, or only the
    // listed ones.
    return s.shotAll || s.shotFrames.count(frame);
}

} // namespace

// The frame is counted and the hook runs, then pixels are converted only when a window or shot
// needs them. Next come the frame limit and clearing the taps. The script for the next frame is
// applied now, so the program sees it while drawing that frame.
void frameShown(void (*toRgb)(const void*, std::vector<uint8_t>&, int&, int&), const void* ctx) {
    State& s = state();
    ++s.frame;
    if (s.frameHook) s.frameHook(s.frameHookContext);
    std::vector<uint8_t> rgb;
    int w = 0, h = 0;
    bool shot = wantShot(s, s.frame);
    const bool window = windowShown();
    if (window || shot) toRgb(ctx, rgb, w, h);
    if (window) presentRgb(rgb, w, h);
    if (shot) {
        char name[64];
        // Frame 42 becomes "/frame-000042.png" under shotDir.
        std::snprintf(name, sizeof name, "/frame-%06u.png", s.frame);
        std::string path = s.shotDir + name;
        if (!host_write_png(path.c_str(), rgb.data(), w, h))
            fail("cannot write the screenshot \"" + path + "\"");
    }
    // A maxFrames of 0 means no limit. The last frame is still shown and captured before
    // power-off.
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
    // With line_length 640 and yres_virtual 480, the whole virtual screen maps as 307200 bytes.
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
    // Off the device, the first open allocates a zeroed buffer and opens the window unless
    // headless. Later opens return the same buffer, and opening again after close zeroes it.
    if (!s.fbOpen) {
        s.fbMemory.assign(size_t(s.fb.line_length) * s.fb.yres_virtual, 0);
        s.fbOpen = true;
        if (!s.headless && !windowShown()) openWindow(int(s.fb.xres), int(s.fb.yres));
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
    // Presents before the framebuffer is opened are ignored.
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
    // The offset is forced even and kept within 64 KB.
    offset &= 0xFFFE;
#ifdef GP2X_DEVICE
    if (s.regsDevice) return s.regsDevice[offset / 2];
#endif
    // Off the device, the button registers are built from the merged pad and are active low: pad
    // bit 0 alone reads 0xFFFE at GPIO_M. GPIO_C carries pad bits 8-15, and GPIO_D carries
    // VOLDOWN, VOLUP and CLICK at bits 6, 7 and 11.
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
    // Every write is stored so a later read returns it. PAL_INDEX restarts the pair, and PAL_DATA
    // takes green/blue first and red second, then advances the index. At index 5, writes of 0x3344
    // then 0x0011 give palette[5] = 0x113344.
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
    // The low half is read at offset and the high half at offset+2.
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

} // extern "C"
