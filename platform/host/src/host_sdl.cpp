// The SDL side of the host layer: the event queue of the SDL programs and the SDL calls the layer
// stands in for. The window itself is a backend (host_backend_window.cpp).
#include "host_sdl.h"
#include "host_sdl_state.h"

namespace host {
namespace {

// The pad's handle is the address of this int, so it can never equal a handle SDL opens. The
// joystick calls below can then tell the pad from a real joystick by pointer comparison alone.
int padToken; // SDL_Joystick handle of the pad: only its address is used
SDL_Joystick* padHandle() {
    return reinterpret_cast<SDL_Joystick*>(&padToken);
}

// Converts an SDL surface of any depth to packed 8-bit RGB for frameShown, with ctx being the
// surface. Each pixel's raw value is read at its byte width, then SDL_GetRGB maps it through the
// surface's own format, so masks and palettes are honoured.
void surfaceToRgb(const void* ctx, std::vector<uint8_t>& rgb, int& w, int& h) {
    SDL_Surface* src = static_cast<SDL_Surface*>(const_cast<void*>(ctx));
    w = src->w;
    h = src->h;
    rgb.resize(size_t(w) * h * 3);
    // The surface is locked only when SDL says it must be, and unlocked at the end only if this
    // lock succeeded.
    bool locked = SDL_MUSTLOCK(src) && SDL_LockSurface(src) == 0;
    const SDL_PixelFormat* f = src->format;
    uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        // Rows are pitch bytes apart, and pitch can be larger than w times the bytes per pixel.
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
                // A 3-byte pixel is put together low byte first: the bytes 0x11, 0x22, 0x33 give
                // 0x332211.
                p = Uint32(row[3 * x]) | Uint32(row[3 * x + 1]) << 8 | Uint32(row[3 * x + 2]) << 16;
                break;
            default:
                p = reinterpret_cast<const Uint32*>(row)[x];
                break;
            }
            // SDL_GetRGB widens each channel to 8 bits, writing red, green and blue straight into
            // the output triple.
            SDL_GetRGB(p, const_cast<SDL_PixelFormat*>(f), &out[0], &out[1], &out[2]);
        }
    }
    if (locked) SDL_UnlockSurface(src);
}

} // namespace

// A function-local static, so it is created on the first call.
Sdl& sdl() {
    static Sdl v;
    return v;
}

// Caps the queue at 512 by dropping the oldest event. A 513th push therefore keeps only the newest
// 512 events.
void queueEvent(const SDL_Event& e) {
    std::deque<SDL_Event>& q = sdl().events;
    // A program that never reads events must not make the queue grow without end.
    if (q.size() >= 512) q.pop_front();
    q.push_back(e);
}

// Pad buttons reach SDL programs as events of joystick 0, the index for which
// host_SDL_JoystickOpen returns the pad's handle.
void padChanged(int button, bool down) {
    SDL_Event e{};
    e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
    e.jbutton.type = e.type;
    e.jbutton.which = 0;
    e.jbutton.button = Uint8(button);
    e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
    queueEvent(e);
}

} // namespace host

using namespace host;

extern "C" {

// ---- Video ----

int host_SDL_Init(Uint32 flags) {
    // host_init runs first so that the backend is already chosen. The display is opened before
    // SDL_Init, and only when video is asked for on the window backend.
    host_init();
    if ((flags & SDL_INIT_VIDEO) && state().backend == windowBackend()) openDisplay();
    return SDL_Init(flags);
}

void host_SDL_Quit(void) {
    Sdl& v = sdl();
    // The window and joystick pointers are cleared so that calls after a later SDL_Init do not use
    // stale surfaces or handles.
    if (v.shadow) SDL_FreeSurface(v.shadow);
    v.shadow = nullptr;
    v.window = nullptr;
    v.realJoystick[0] = v.realJoystick[1] = nullptr;
    SDL_Quit();
}

// Always reports the device's 320x240 RGB565 format, whatever the real display is. Both objects
// are static, so the returned pointer stays valid, but each call rewrites them.
const SDL_VideoInfo* host_SDL_GetVideoInfo(void) {
    host_init();
    static SDL_PixelFormat format;
    static SDL_VideoInfo info;
    const SDL_VideoInfo* real = SDL_GetVideoInfo();
    info = real ? *real : SDL_VideoInfo{};
    format = SDL_PixelFormat{};
    format.BitsPerPixel = 16;
    format.BytesPerPixel = 2;
    // Each loss is 8 minus the channel's bits: red has 5 bits and loses 3, green has 6 and loses
    // 2, and the absent alpha loses 8.
    format.Rloss = 3, format.Gloss = 2, format.Bloss = 3, format.Aloss = 8;
    format.Rshift = 11, format.Gshift = 5, format.Bshift = 0;
    format.Rmask = 0xF800, format.Gmask = 0x07E0, format.Bmask = 0x001F;
    format.alpha = 255;
    info.vfmt = &format;
    info.current_w = 320;
    info.current_h = 240;
    return &info;
}

// On the window backend, the program gets a software surface of the size it asked for, and the
// picture goes to the window through frameShown. Any other backend passes the call straight to
// SDL.
SDL_Surface* host_SDL_SetVideoMode(int width, int height, int bpp, Uint32 flags) {
    host_init();
    flags &= ~Uint32(SDL_FULLSCREEN); // the device's full screen is the layer's window
    if (state().backend != windowBackend()) return SDL_SetVideoMode(width, height, bpp, flags);
    // The program draws at the device's size; the layer scales that into the window.
    openWindow(width, height);
    Sdl& v = sdl();
    // A second mode set replaces the earlier shadow instead of keeping both.
    if (v.shadow) SDL_FreeSurface(v.shadow);
    // A bpp of 0 means 16. Depths 15 and 16 get 555 and 565 masks, 24 and 32 get one byte per
    // channel, and any other depth gets zero masks.
    int depth = bpp ? bpp : 16;
    Uint32 r = 0, g = 0, b = 0;
    if (depth == 16)
        r = 0xF800, g = 0x07E0, b = 0x001F;
    else if (depth == 15)
        r = 0x7C00, g = 0x03E0, b = 0x001F;
    else if (depth >= 24)
        r = 0xFF0000, g = 0x00FF00, b = 0x0000FF;
    v.shadow = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, depth, r, g, b, 0);
    return v.shadow;
}

// Without a shadow, the real screen is flipped first. Either way the surface is then counted and
// converted as one frame.
int host_SDL_Flip(SDL_Surface* screen) {
    host_init();
    if (!screen) return -1;
    if (!sdl().shadow) SDL_Flip(screen);
    frameShown(surfaceToRgb, screen);
    return 0;
}

// The rectangle is ignored: each call shows the whole surface and counts as a frame.
void host_SDL_UpdateRect(SDL_Surface* screen, Sint32, Sint32, Uint32, Uint32) {
    host_SDL_Flip(screen);
}

// Milliseconds from the layer's clock, cut to 32 bits, so the value wraps after 2^32 ms (about
// 49.7 days).
Uint32 host_SDL_GetTicks(void) {
    return Uint32(host_time_us() / 1000u);
}

void host_SDL_Delay(Uint32 ms) {
    host_sleep_us(uint64_t(ms) * 1000u);
}

void host_SDL_GP2X_Display(SDL_Rect*) {}

// ---- Events and joysticks ----

int host_SDL_PollEvent(SDL_Event* event) {
    // Pumps first so that input pending since the last call is queued before the check. With a
    // null event, this reports that one is waiting without removing it.
    host_pump();
    std::deque<SDL_Event>& q = sdl().events;
    if (q.empty()) return 0;
    if (event) {
        *event = q.front();
        q.pop_front();
    }
    return 1;
}

int host_SDL_WaitEvent(SDL_Event* event) {
    // Returns only once an event is queued, checking every 10 ms of the layer's sleep.
    while (!host_SDL_PollEvent(event))
        host_sleep_us(10000);
    return 1;
}

int host_SDL_NumJoysticks(void) {
    host_init();
    // Never fewer than 1, because the pad is always joystick 0. Real joysticks are counted only
    // outside headless mode and once SDL's joystick subsystem is up.
    int real = (!state().backend->headless && SDL_WasInit(SDL_INIT_JOYSTICK)) ? SDL_NumJoysticks() : 0;
    return real > 1 ? real : 1;
}

SDL_Joystick* host_SDL_JoystickOpen(int index) {
    host_init();
    Sdl& v = sdl();
    // Only indices 0 and 1 exist. Index 0 is always the pad, while index 1 is the real joystick of
    // that index, or null if there is none.
    if (index < 0 || index > 1) return nullptr;
    if (!state().backend->headless) {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        if (!v.realJoystick[index] && index < SDL_NumJoysticks())
            v.realJoystick[index] = SDL_JoystickOpen(index);
    }
    if (index == 0) return padHandle();
    return v.realJoystick[1];
}

void host_SDL_JoystickClose(SDL_Joystick* joystick) {
    Sdl& v = sdl();
    // Only the real joystick 1 is closed here; the pad's handle is ignored.
    if (joystick && joystick == v.realJoystick[1]) {
        SDL_JoystickClose(joystick);
        v.realJoystick[1] = nullptr;
    }
}

int host_SDL_JoystickNumButtons(SDL_Joystick* joystick) {
    if (joystick == padHandle()) return HOST_BUTTON_COUNT;
    return joystick ? SDL_JoystickNumButtons(joystick) : 0;
}

Uint8 host_SDL_JoystickGetButton(SDL_Joystick* joystick, int button) {
    host_init();
    if (joystick == padHandle()) {
        if (button < 0 || button >= HOST_BUTTON_COUNT) return 0;
        return Uint8((state().reportedBits >> button) & 1);
    }
    return joystick ? SDL_JoystickGetButton(joystick, button) : 0;
}

void host_SDL_JoystickUpdate(void) {
    host_pump();
    // SDL is asked to update only while a real joystick is open.
    if (sdl().realJoystick[1]) SDL_JoystickUpdate();
}

} // extern "C"
