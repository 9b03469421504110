// Start-up of the host layer, the clock, the seed, the battery, the device menu and power-off.
#include "host_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace host {

// A function-local static, created on its first call and shared by every entry point below.
State& state() {
    static State s;
    return s;
}

void fail(const std::string& message) {
    std::fprintf(stderr, "gp2x: %s\n", message.c_str());
    // Flushes every open output stream, because `_Exit` skips stdio cleanup and buffered output
    // would otherwise be lost.
    std::fflush(nullptr);
    std::_Exit(2);
}

namespace {

// 2026-01-01 00:00:00 UTC: where the virtual clock's calendar starts, so dates repeat too.
constexpr int64_t kVirtualEpoch = 1767225600;

uint64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    // An empty value counts as unset.
    return (v && *v) ? v : nullptr;
}

// A whole decimal number within [lo, hi]; anything else is a bad setting.
uint64_t envNumber(const char* name, const char* text, uint64_t lo, uint64_t hi) {
    char* end = nullptr;
    errno = 0;
    unsigned long long v = std::strtoull(text, &end, 10);
    // Rejects overflow, trailing text and a leading minus sign (which `strtoull` would otherwise
    // wrap around). For example, "12x" leaves `end` on 'x' and fails.
    if (errno || end == text || *end || text[0] == '-' || v < lo || v > hi)
        fail(std::string(name) + ": not a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ": \"" + text + "\"");
    return v;
}

void parseFramebuffer(State& s) {
    unsigned w = 320, h = 240, bpp = 16;
    if (const char* fb = env("GP2X_FB")) {
        char tail = 0;
        // The trailing `%c` makes "320x240x16" match exactly 3 fields, while "320x240x16a" matches
        // 4 and is refused.
        if (std::sscanf(fb, "%ux%ux%u%c", &w, &h, &bpp, &tail) != 3 || w < 1 || h < 1 || w > 4096 ||
            h > 4096 || (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32))
            fail(std::string("GP2X_FB: expected WxHxBPP with BPP 8, 15, 16, 24 or 32: \"") + fb + "\"");
    }
    s.fb.xres = s.fb.xres_virtual = w;
    s.fb.yres = s.fb.yres_virtual = h;
    s.fb.bits_per_pixel = bpp;
    s.fb.green_length = bpp == 16 ? 6 : bpp == 15 ? 5 : 8;
    // Bytes per pixel are rounded up, so 15 bpp takes 2 bytes. At 320 wide that gives 640 bytes
    // per line; at 24 bpp it gives 960.
    s.fb.line_length = w * ((bpp + 7) / 8);
}

void parseShots(State& s) {
    const char* dir = env("GP2X_SHOT_DIR");
    const char* shots = env("GP2X_SHOTS");
    if (!shots) return;
    if (!dir) fail("GP2X_SHOTS is set but GP2X_SHOT_DIR is not");
    std::string list = shots;
    if (list == "all") {
        s.shotAll = true;
    } else {
        size_t pos = 0;
        // An empty item, as in "1,,3" or a trailing comma in "1,", reaches `envNumber` as "" and
        // is refused.
        while (pos <= list.size()) {
            size_t comma = list.find(',', pos);
            std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            s.shotFrames.insert(uint32_t(envNumber("GP2X_SHOTS", item.c_str(), 1, 0xFFFFFFFFu)));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    s.shotDir = dir;
    // The result of `mkdir` is ignored because the folder may already exist. The `stat` and
    // `access` checks below decide whether it is usable.
    mkdir(dir, 0755);
    struct stat st {};
    if (stat(dir, &st) != 0 || !S_ISDIR(st.st_mode) || access(dir, W_OK | X_OK) != 0)
        fail(std::string("GP2X_SHOT_DIR: cannot write screenshots to \"") + dir + "\"");
}

void chooseMenu(State& s) {
    if (const char* menu = env("GP2X_MENU")) {
        if (menu[0] != '/') fail(std::string("GP2X_MENU: not an absolute path: \"") + menu + "\"");
        s.menuPath = menu;
        return;
    }
    // With no executable found here and no `GP2X_MENU`, `menuPath` stays empty, and
    // `host_exec_menu` then simply exits.
    if (access("/usr/gp2x/gp2xmenu", X_OK) == 0) s.menuPath = "/usr/gp2x/gp2xmenu";
}

} // namespace
} // namespace host

using namespace host;

extern "C" {

void host_init(void) {
    State& s = state();
    // Every public function calls this first, so only the first call does any work.
    if (s.initialised) return;
    s.initialised = true;
    // 0x8000 halfwords cover a 64 KiB register space, with every register reading all ones until
    // it is written.
    s.regs.assign(0x10000 / 2, 0xFFFF);
    s.realStartUs = monotonicUs();

#ifdef GP2X_DEVICE
    s.headless = false;
    parseFramebuffer(s);
    s.menuPath = "/usr/gp2x/gp2xmenu";
    // The device build takes only the framebuffer setting and skips every other environment
    // setting below.
    return;
#else
    // Only the value "0" asks for a window; any other non-empty value means headless.
    if (const char* h = env("GP2X_HEADLESS")) s.headless = std::strcmp(h, "0") != 0;
    if (!s.headless && !env("DISPLAY") && !env("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "gp2x: no display available, running headless\n");
        s.headless = true;
    }
    if (s.headless) {
        // These variables are set before any SDL initialisation, so SDL picks its dummy drivers.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
    }
    if (const char* sc = env("GP2X_SCALE")) s.scale = int(envNumber("GP2X_SCALE", sc, 1, 4));
    parseFramebuffer(s);
    if (const char* c = env("GP2X_CLOCK")) {
        if (std::strcmp(c, "virtual") != 0 && std::strcmp(c, "real") != 0)
            fail(std::string("GP2X_CLOCK: expected \"virtual\": \"") + c + "\"");
        s.virtualClock = std::strcmp(c, "virtual") == 0;
    }
    if (const char* seed = env("GP2X_SEED")) {
        s.seedSet = true;
        s.seed = uint32_t(envNumber("GP2X_SEED", seed, 0, 0xFFFFFFFFu));
    }
    if (const char* b = env("GP2X_BATTERY")) {
        s.batteryPresent = true;
        s.batteryValue = uint16_t(envNumber("GP2X_BATTERY", b, 0, 65535));
    }
    if (const char* m = env("GP2X_MAX_FRAMES"))
        s.maxFrames = uint32_t(envNumber("GP2X_MAX_FRAMES", m, 1, 0xFFFFFFFFu));
    parseShots(s);
    chooseMenu(s);
    if (const char* in = env("GP2X_INPUT")) s.script = parseInputScript(in);
    // Runs after `parseInputScript` so the script is already in place when frame 1 is applied.
    applyScript(1);
#endif
}

int host_is_headless(void) {
    host_init();
    return state().headless;
}

uint32_t host_frame_count(void) {
    host_init();
    return state().frame;
}

void host_set_frame_hook(void (*hook)(void* ctx), void* ctx) {
    host_init();
    State& s = state();
    // Clearing the hook takes effect only when the caller passes the context that was registered,
    // so a stale clear from another owner leaves the hook in place.
    if (!hook && s.frameHookContext != ctx) return;
    s.frameHook = hook;
    s.frameHookContext = hook ? ctx : nullptr;
}

// ---- Clock ----

int host_virtual_clock(void) {
    host_init();
    return state().virtualClock;
}

uint64_t host_time_us(void) {
    host_init();
    State& s = state();
    if (!s.virtualClock) return monotonicUs() - s.realStartUs;
    // A program that polls the clock in a loop without sleeping would never see time move;
    // let such a busy wait advance the clock by a millisecond every so many reads.
    if (++s.readsWithoutWait >= 10000) {
        s.readsWithoutWait = 0;
        s.virtualUs += 1000;
    }
    return s.virtualUs;
}

void host_gettimeofday(struct timeval* tv) {
    host_init();
    State& s = state();
    if (!s.virtualClock) {
        gettimeofday(tv, nullptr);
        return;
    }
    uint64_t us = host_time_us();
    // 2,500,000 µs of virtual time gives `kVirtualEpoch` + 2 seconds and 500000 µs.
    tv->tv_sec = time_t(kVirtualEpoch + int64_t(us / 1000000u));
    tv->tv_usec = suseconds_t(us % 1000000u);
}

int64_t host_time(void) {
    timeval tv{};
    host_gettimeofday(&tv);
    // Under the virtual clock this counts from `kVirtualEpoch`, not from the real date.
    return int64_t(tv.tv_sec);
}

void host_sleep_us(uint64_t us) {
    host_init();
    State& s = state();
    if (s.virtualClock) {
        // Sleeping is what normally moves virtual time forward, so the busy-wait counter starts
        // over.
        s.readsWithoutWait = 0;
        s.virtualUs += us;
        return;
    }
    timespec ts{time_t(us / 1000000u), long(us % 1000000u) * 1000};
    // `nanosleep` writes the time still left back into `ts`, so an interrupted sleep resumes for
    // only the remainder.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
}

// ---- Seed ----

uint32_t host_seed(uint32_t fallback) {
    host_init();
    return state().seedSet ? state().seed : fallback;
}

int host_seed_is_set(void) {
    host_init();
    return state().seedSet;
}

// ---- Battery ----

int host_battery_present(void) {
    host_init();
#ifdef GP2X_DEVICE
    return access("/dev/batt", R_OK) == 0;
#else
    return state().batteryPresent;
#endif
}

int host_battery_read(uint16_t* value) {
    host_init();
#ifdef GP2X_DEVICE
    int fd = open("/dev/batt", O_RDONLY);
    if (fd < 0) return 0;
    uint16_t v = 0;
    ssize_t n = read(fd, &v, sizeof v);
    close(fd);
    // A short read returns 0 and leaves `*value` unchanged.
    if (n != ssize_t(sizeof v)) return 0;
    *value = v;
    return 1;
#else
    if (!state().batteryPresent) return 0;
    *value = state().batteryValue;
    return 1;
#endif
}

// ---- Menu and power ----

const char* host_menu_path(void) {
    host_init();
    return state().menuPath.empty() ? nullptr : state().menuPath.c_str();
}

void host_exec_menu(void) {
    host_init();
    std::fflush(nullptr);
    const std::string path = state().menuPath;
    // Without a menu, the program ends with status 0 instead of starting one.
    if (path.empty() || path[0] != '/') std::_Exit(0);
    std::string dir = path.substr(0, path.rfind('/'));
    // For "/gp2xmenu", `rfind` returns 0, so `dir` would be empty and becomes "/".
    if (dir.empty()) dir = "/";
    // The menu is started from its own folder. If that folder cannot be entered, the function
    // returns to the caller without starting it.
    if (chdir(dir.c_str()) != 0) {
        std::fprintf(stderr, "gp2x: cannot change to the menu's folder \"%s\": %s\n", dir.c_str(),
                     std::strerror(errno));
        return;
    }
    char* const argv[] = {const_cast<char*>(path.c_str()), nullptr};
    execv(path.c_str(), argv);
    // This line runs only when `execv` failed; control then returns to the caller.
    std::fprintf(stderr, "gp2x: cannot start the menu \"%s\": %s\n", path.c_str(), std::strerror(errno));
}

void host_power_off(int status) {
    std::fflush(nullptr);
    // `_Exit` skips `atexit` handlers and static destructors, which is why the streams are flushed
    // first.
    std::_Exit(status);
}

} // extern "C"
