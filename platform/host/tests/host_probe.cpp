// A small program on the host layer for its tests: it does what its first argument names and
// prints what it sees, one fact a line.
#include "host_sdl.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <dirent.h>
#include <unistd.h>

extern char** environ;

namespace {

// Framebuffer program: draws a pattern that shows which way is up, then shows frames and prints
// the pad as the registers and as the pad word before each frame.
int framebuffer(int frames) {
    HostFbInfo fb{};
    uint8_t* mem = static_cast<uint8_t*>(host_fb_open(&fb));
    if (!mem || !host_regs_open()) return 3;
    std::printf("fb %ux%u bpp=%u green=%u line=%u\n", fb.xres, fb.yres, fb.bits_per_pixel, fb.green_length,
                fb.line_length);
    if (fb.bits_per_pixel == 8) {
        host_reg_write16(HOST_REG_PAL_INDEX, 0);
        for (unsigned i = 0; i < 256; ++i) {
            host_reg_write16(HOST_REG_PAL_DATA, uint16_t(i << 8 | (255 - i))); // green i, blue 255-i
            host_reg_write16(HOST_REG_PAL_DATA, uint16_t(i / 2));              // red i/2
        }
    }
    // Top half red, bottom-left green, bottom-right blue, in the framebuffer's format.
    for (uint32_t y = 0; y < fb.yres; ++y)
        for (uint32_t x = 0; x < fb.xres; ++x) {
            int which = y < fb.yres / 2 ? 0 : x < fb.xres / 2 ? 1 : 2;
            uint8_t* p = mem + size_t(y) * fb.line_length;
            switch (fb.bits_per_pixel) {
            case 8:
                p[x] = uint8_t(which * 100);
                break;
            case 15: {
                uint16_t v = which == 0 ? 0x7C00 : which == 1 ? 0x03E0 : 0x001F;
                std::memcpy(p + 2 * x, &v, 2);
                break;
            }
            case 16: {
                uint16_t v = which == 0 ? 0xF800 : which == 1 ? 0x07E0 : 0x001F;
                std::memcpy(p + 2 * x, &v, 2);
                break;
            }
            case 24: {
                uint8_t bgr[3] = {uint8_t(which == 2 ? 255 : 0), uint8_t(which == 1 ? 255 : 0),
                                  uint8_t(which == 0 ? 255 : 0)};
                std::memcpy(p + 3 * x, bgr, 3);
                break;
            }
            default: {
                uint32_t v = which == 0 ? 0xFF0000 : which == 1 ? 0x00FF00 : 0x0000FF;
                std::memcpy(p + 4 * x, &v, 4);
            }
            }
        }
    for (int f = 1; f <= frames; ++f) {
        std::printf("frame %d pad=%05x m=%04x c=%04x d=%04x\n", f, host_pad_state(),
                    host_reg_read16(HOST_REG_GPIO_M), host_reg_read16(HOST_REG_GPIO_C),
                    host_reg_read16(HOST_REG_GPIO_D));
        std::fflush(stdout);
        host_fb_present();
    }
    return 0;
}

// SDL program: prints the joystick events it receives before each frame.
int sdl(int frames) {
    if (host_SDL_Init(SDL_INIT_VIDEO | SDL_INIT_JOYSTICK) != 0) return 3;
    SDL_Surface* screen = host_SDL_SetVideoMode(320, 240, 16, SDL_FULLSCREEN);
    SDL_Joystick* joy = host_SDL_JoystickOpen(0);
    if (!screen || !joy) return 4;
    for (int f = 1; f <= frames; ++f) {
        SDL_Event e;
        while (host_SDL_PollEvent(&e))
            if (e.type == SDL_JOYBUTTONDOWN || e.type == SDL_JOYBUTTONUP)
                std::printf("frame %d %s %s held=%d\n", f, host_button_name(e.jbutton.button),
                            e.type == SDL_JOYBUTTONDOWN ? "down" : "up",
                            host_SDL_JoystickGetButton(joy, e.jbutton.button));
        SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 0, 0, Uint8(f * 10)));
        host_SDL_Flip(screen);
    }
    host_SDL_Quit();
    return 0;
}

int clock() {
    uint64_t t0 = host_time_us();
    host_sleep_us(16667);
    uint64_t t1 = host_time_us();
    host_SDL_Delay(5);
    std::printf("slept %llu then %u ms virtual=%d seed=%u set=%d time=%lld\n", (unsigned long long)(t1 - t0),
                unsigned(host_SDL_GetTicks()), host_virtual_clock(), host_seed(7), host_seed_is_set(),
                (long long)host_time());
    // A busy wait on the clock must end under the virtual clock too.
    uint64_t start = host_time_us();
    while (host_time_us() - start < 3000) {
    }
    std::printf("busy wait ended\n");
    return 0;
}

int battery() {
    uint16_t v = 0;
    int ok = host_battery_read(&v);
    std::printf("battery present=%d read=%d value=%u\n", host_battery_present(), ok, v);
    return 0;
}

int vsync() {
    host_regs_open();
    // Waits for each edge as a driver would; on a PC they must end.
    for (int i = 0; i < 3; ++i) {
        while (host_reg_read16(HOST_REG_VSYNC) & 0x10) {
        }
        while (!(host_reg_read16(HOST_REG_VSYNC) & 0x10)) {
        }
    }
    host_reg_write16(0x1000, 0xBEEF);
    std::printf("vsync ok, other register %04x\n", host_reg_read16(0x1000));
    return 0;
}

// Window program on SDL's dummy video driver: between two frames it presses and releases a key
// before the layer looks, as a quick tap does, and prints what the pad says in each frame.
int taps(int frames) {
    HostFbInfo fb{};
    if (!host_fb_open(&fb)) return 3;
    for (int f = 1; f <= frames; ++f) {
        std::printf("frame %d pad=%05x headless=%d\n", f, host_pad_state(), host_is_headless());
        std::fflush(stdout);
        host_fb_present();
        if (f == 2) {
            SDL_Event e{};
            e.type = SDL_KEYDOWN;
            e.key.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_z;
            SDL_PushEvent(&e);
            e.type = e.key.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
        }
    }
    return 0;
}

// Window program: prints the caption the layer gave its window.
int caption() {
    HostFbInfo fb{};
    if (!host_fb_open(&fb)) return 3;
    char* title = nullptr;
    SDL_WM_GetCaption(&title, nullptr);
    std::printf("caption \"%s\"\n", title ? title : "(none)");
    return 0;
}

// Shows frames and switches itself off with a signal after the second one.
int signalled(int sig) {
    HostFbInfo fb{};
    if (!host_fb_open(&fb)) return 3;
    for (int f = 1; f <= 5; ++f) {
        std::printf("frame %d pad=%05x\n", f, host_pad_state());
        std::fflush(stdout);
        host_fb_present();
        if (f == 2) raise(sig);
    }
    std::printf("still running\n");
    return 7;
}

// Sets a power-off hook that uses the layer's clock and sleep (which must not switch off again),
// shows frames and ends by the way named: "frames" (GP2X_MAX_FRAMES), "sigterm" after frame 2,
// "escape" pressed in the window after frame 2, "poweroff" through host_power_off after frame 2,
// or "return" from main after frame 3.
int hooked(const std::string& how) {
    HostFbInfo fb{};
    if (!host_fb_open(&fb)) return 3;
    static int calls = 0;
    host_set_power_off_hook(
        [](void*) {
            host_sleep_us(1000);
            std::printf("hook %d after frame %u clock %s\n", ++calls, host_frame_count(),
                        host_time_us() > 0 ? "runs" : "stopped");
            std::fflush(stdout);
        },
        nullptr);
    for (int f = 1; f <= 5; ++f) {
        std::printf("frame %d pad=%05x\n", f, host_pad_state());
        std::fflush(stdout);
        host_fb_present();
        if (f == 2 && how == "sigterm") raise(SIGTERM);
        if (f == 2 && how == "poweroff") host_power_off(0);
        if (f == 2 && how == "escape") {
            SDL_Event e{};
            e.type = e.key.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            e.key.keysym.sym = SDLK_ESCAPE;
            SDL_PushEvent(&e);
        }
        if (f == 3 && how == "return") return 0;
    }
    std::printf("still running\n");
    return 7;
}

// Stands in for a started program: writes the descriptors it has open and the host layer's
// settings it was given to PROBE_RECORD (or GP2X_RECORD_AT, relative to its folder).
int lister() {
    std::string out;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d))
            if (e->d_name[0] != '.' && std::atoi(e->d_name) != dirfd(d))
                out += std::string("fd ") + e->d_name + "\n";
        closedir(d);
    }
    std::vector<std::string> settings;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "GP2X_", 5) == 0) settings.push_back(std::string("env ") + *e + "\n");
    std::sort(settings.begin(), settings.end());
    for (const std::string& line : settings)
        out += line;
    const char* path = std::getenv("PROBE_RECORD");
    FILE* f = path ? std::fopen(path, "a") : nullptr;
    if (!f) return 6;
    std::fputs(out.c_str(), f);
    std::fclose(f);
    return 0;
}

int menu() {
    std::printf("menu=%s\n", host_menu_path() ? host_menu_path() : "(none)");
    std::fflush(stdout);
    host_exec_menu();
    std::printf("exec failed\n");
    return 5;
}

} // namespace

int main(int argc, char** argv) {
    std::string self = argv[0];
    const std::string base = self.substr(self.rfind('/') + 1);
    std::string mode = base == "recorder" || base == "lister" ? base : argc > 1 ? argv[1] : "";
    int n = argc > 2 ? std::atoi(argv[2]) : 3;
    host_init();
    if (mode == "fb") return framebuffer(n);
    if (mode == "sdl") return sdl(n);
    if (mode == "clock") return clock();
    if (mode == "battery") return battery();
    if (mode == "vsync") return vsync();
    if (mode == "menu") return menu();
    if (mode == "taps") return taps(n);
    if (mode == "caption") return caption();
    if (mode == "sigint") return signalled(SIGINT);
    if (mode == "sigterm") return signalled(SIGTERM);
    if (mode == "lister") return lister();
    if (mode == "hooked") return hooked(argc > 2 ? argv[2] : "");
    if (mode == "recorder") {
        // Stands in for a device menu: records that it ran and in which folder.
        char cwd[4096] = "";
        if (!getcwd(cwd, sizeof cwd)) return 6;
        const char* out = std::getenv("PROBE_RECORD");
        FILE* f = out ? std::fopen(out, "w") : nullptr;
        if (!f) return 6;
        std::fprintf(f, "started in %s\n", cwd);
        std::fclose(f);
        return 0;
    }
    std::fprintf(stderr, "host_probe: unknown mode\n");
    return 9;
}
