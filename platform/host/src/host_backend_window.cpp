// The window backend: an SDL window showing the picture scaled, the keyboard as the buttons, and
// a real joystick 0 beside them.
#include "host_name.h"
#include "host_sdl_state.h"

#include <cstdlib>
#include <string>

namespace host {
namespace {

// Keyboard of the window: the bit it sets, or 0 for keys that stand for no button.
uint32_t keyBit(SDLKey key) {
    switch (key) {
    case SDLK_UP:
        return kArrowUp;
    case SDLK_DOWN:
        return kArrowDown;
    case SDLK_LEFT:
        return kArrowLeft;
    case SDLK_RIGHT:
        return kArrowRight;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        return 1u << HOST_BTN_START;
    case SDLK_TAB:
    case SDLK_RSHIFT:
        return 1u << HOST_BTN_SELECT;
    case SDLK_z:
        return 1u << HOST_BTN_A;
    case SDLK_x:
        return 1u << HOST_BTN_B;
    case SDLK_a:
        return 1u << HOST_BTN_X;
    case SDLK_s:
        return 1u << HOST_BTN_Y;
    case SDLK_q:
        return 1u << HOST_BTN_L;
    case SDLK_w:
        return 1u << HOST_BTN_R;
    case SDLK_PAGEUP:
        return 1u << HOST_BTN_VOLUP;
    case SDLK_PAGEDOWN:
        return 1u << HOST_BTN_VOLDOWN;
    case SDLK_c:
        return 1u << HOST_BTN_CLICK;
    default:
        return 0;
    }
}

std::string displayName() {
    const char* d = std::getenv("DISPLAY");
    if (!d || !*d) d = std::getenv("WAYLAND_DISPLAY");
    return d ? d : "";
}

void* fbOpen(State& s) {
    const bool first = !s.fbOpen;
    void* mem = standinFbOpen(s);
    if (first && !sdl().window) openWindow(int(s.fb.xres), int(s.fb.yres));
    return mem;
}

bool showsFrames(const State&) {
    return sdl().window != nullptr;
}

void present(State& s, const std::vector<uint8_t>& rgb, int w, int h) {
    SDL_Surface* win = sdl().window;
    if (!win) return;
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

void pump(State& s) {
    Sdl& v = sdl();
    if (SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) switchOff();
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
                if (e.key.keysym.sym == SDLK_ESCAPE) switchOff();
                if (uint32_t bit = keyBit(e.key.keysym.sym)) {
                    if (e.type == SDL_KEYDOWN) {
                        s.keyboardBits |= bit;
                        s.keyboardTaps |= bit;
                    } else
                        s.keyboardBits &= ~bit;
                    continue;
                }
            }
            queueEvent(e);
        }
    }
    if (v.realJoystick[0]) {
        SDL_JoystickUpdate();
        uint32_t bits = 0;
        int n = SDL_JoystickNumButtons(v.realJoystick[0]);
        for (int b = 0; b < n && b < HOST_BUTTON_COUNT; ++b)
            if (SDL_JoystickGetButton(v.realJoystick[0], b)) bits |= 1u << b;
        s.joystickBits = bits;
    }
}

const Backend kWindowBackend = {
    "window",
    false,
    readStandinSettings,
    fbOpen,
    standinFbClose,
    standinRegsOpen,
    standinRegsClose,
    standinRegRead16,
    standinRegWrite16,
    standinBatteryPresent,
    standinBatteryRead,
    showsFrames,
    present,
    pump,
};

} // namespace

// A display was named: only a window on it will do. Left to choose, SDL passes over a display
// it cannot open to drivers that draw on the terminal or nowhere, and the program would run on
// unseen; so unless the user names a driver, the layer names the window system's. The name is
// the layer's own for this one start: the programs it starts choose afresh.
void openDisplay() {
    if (SDL_WasInit(SDL_INIT_VIDEO)) return;
    const char* named = std::getenv("SDL_VIDEODRIVER");
    const bool choose = !named || !*named;
    if (choose) setenv("SDL_VIDEODRIVER", "x11", 1);
    const bool opened = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (choose) unsetenv("SDL_VIDEODRIVER");
    if (!opened)
        fail("cannot open the display \"" + displayName() + "\": " + SDL_GetError() +
             " (GP2X_HEADLESS=1 runs without a window)");
}

// A display was named: a window nobody can see would leave a program nobody can control.
void openWindow(int width, int height) {
    const State& s = state();
    Sdl& v = sdl();
    openDisplay();
    v.window = SDL_SetVideoMode(width * s.scale, height * s.scale, 32, SDL_SWSURFACE);
    if (!v.window)
        fail("cannot open a window on the display \"" + displayName() + "\": " + SDL_GetError() +
             " (GP2X_HEADLESS=1 runs without a window)");
    SDL_WM_SetCaption(ownProgramName().c_str(), nullptr);
}

const Backend* windowBackend() {
    return &kWindowBackend;
}

} // namespace host
