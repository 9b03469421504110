// Start-up of the host layer, the clock, the seed, the battery, the device menu and power-off.
#include "host_backend.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace host {

State& state() {
    static State s;
    return s;
}

void fail(const std::string& message) {
    std::fprintf(stderr, "gp2x: %s\n", message.c_str());
    std::fflush(nullptr);
    std::_Exit(2);
}

namespace {

// Ctrl+C and SIGTERM switch the program off. The handler only notes it; the layer ends the
// program at its next call (every frame, input read, sleep and clock read passes through it),
// where flushing the output is safe. A second signal ends it at once.
volatile sig_atomic_t switchOffRequested = 0;

extern "C" void onSwitchOff(int) {
    if (switchOffRequested) _exit(0);
    switchOffRequested = 1;
}

// What the program asked to run before it is switched off, and whether that is under way: the
// layer's calls made from the hook then switch nothing off again.
void (*powerOffHook)(void*) = nullptr;
void* powerOffHookContext = nullptr;
bool switchingOff = false;

void installSwitchOff() {
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction old {};
        if (sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue; // keep nohup's choice
        struct sigaction sa {};
        sa.sa_handler = onSwitchOff;
        sigemptyset(&sa.sa_mask);
        sa.sa_flags = 0; // no restart: a blocking wait returns and the flag is seen
        sigaction(sig, &sa, nullptr);
    }
}

// The settings that drive the program they were given to, and not the programs it starts.
const char* const kTestControls[] = {"GP2X_INPUT", "GP2X_MAX_FRAMES", "GP2X_SHOT_DIR", "GP2X_SHOTS"};

bool isTestControl(const char* entry) {
    for (const char* name : kTestControls) {
        size_t n = std::strlen(name);
        if (std::strncmp(entry, name, n) == 0 && entry[n] == '=') return true;
    }
    return false;
}

// Every descriptor above the standard three is closed by the coming exec, whoever opened it
// (libraries open files without asking for that).
void closeOnExec() {
    if (DIR* d = opendir("/proc/self/fd")) {
        const int own = dirfd(d);
        while (dirent* e = readdir(d)) {
            char* end = nullptr;
            long fd = std::strtol(e->d_name, &end, 10);
            if (end == e->d_name || *end || fd <= 2 || fd == own) continue;
            int flags = fcntl(int(fd), F_GETFD);
            if (flags >= 0) fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
        }
        closedir(d);
        return;
    }
    long max = sysconf(_SC_OPEN_MAX);
    for (long fd = 3; fd < (max > 0 && max < 65536 ? max : 1024); ++fd) {
        int flags = fcntl(int(fd), F_GETFD);
        if (flags >= 0) fcntl(int(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}

// 2026-01-01 00:00:00 UTC: where the virtual clock's calendar starts, so dates repeat too.
constexpr int64_t kVirtualEpoch = 1767225600;

uint64_t monotonicUs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000000u + uint64_t(ts.tv_nsec) / 1000u;
}

const char* env(const char* name) {
    const char* v = std::getenv(name);
    return (v && *v) ? v : nullptr;
}

// Digits only, no sign, no spaces, within [lo, hi]; false for anything else, including numbers
// too large for 64 bits.
bool wholeNumber(const std::string& text, uint64_t lo, uint64_t hi, uint64_t& out) {
    if (text.empty() || text.size() > 19) return false;
    uint64_t v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + uint64_t(c - '0');
    }
    if (v < lo || v > hi) return false;
    out = v;
    return true;
}

// A whole decimal number within [lo, hi]; anything else is a bad setting.
uint64_t envNumber(const char* name, const char* text, uint64_t lo, uint64_t hi) {
    uint64_t v = 0;
    if (!wholeNumber(text, lo, hi, v))
        fail(std::string(name) + ": not a number from " + std::to_string(lo) + " to " + std::to_string(hi) +
             ": \"" + text + "\"");
    return v;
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
        while (pos <= list.size()) {
            size_t comma = list.find(',', pos);
            std::string item = list.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
            s.shotFrames.insert(uint32_t(envNumber("GP2X_SHOTS", item.c_str(), 1, 0xFFFFFFFFu)));
            if (comma == std::string::npos) break;
            pos = comma + 1;
        }
    }
    s.shotDir = dir;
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
    if (access("/usr/gp2x/gp2xmenu", X_OK) == 0) s.menuPath = "/usr/gp2x/gp2xmenu";
}

// Headless when asked for, when no display is named, or in a build without a window.
const Backend* chooseAtStart() {
    bool headless = false;
    if (const char* h = env("GP2X_HEADLESS")) headless = std::strcmp(h, "0") != 0;
    if (!headless && !env("DISPLAY") && !env("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "gp2x: no display available, running headless\n");
        headless = true;
    }
    const Backend* window = windowBackend();
    return headless || !window ? &kHeadlessBackend : window;
}

} // namespace

void readFramebufferSetting(State& s) {
    uint64_t w = 320, h = 240, bpp = 16;
    if (const char* fb = env("GP2X_FB")) {
        const std::string text = fb;
        const size_t x1 = text.find('x'), x2 = x1 == std::string::npos ? x1 : text.find('x', x1 + 1);
        if (x2 == std::string::npos || !wholeNumber(text.substr(0, x1), 1, 4096, w) ||
            !wholeNumber(text.substr(x1 + 1, x2 - x1 - 1), 1, 4096, h) ||
            !wholeNumber(text.substr(x2 + 1), 8, 32, bpp) ||
            (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 24 && bpp != 32))
            fail("GP2X_FB: expected WxHxBPP, width and height from 1 to 4096, BPP 8, 15, 16, 24 or 32: \"" +
                 text + "\"");
    }
    s.fb.xres = s.fb.xres_virtual = uint32_t(w);
    s.fb.yres = s.fb.yres_virtual = uint32_t(h);
    s.fb.bits_per_pixel = uint32_t(bpp);
    s.fb.green_length = bpp == 16 ? 6 : bpp == 15 ? 5 : 8;
    s.fb.line_length = uint32_t(w * ((bpp + 7) / 8));
}

void readStandinSettings(State& s) {
    if (const char* sc = env("GP2X_SCALE")) s.scale = int(envNumber("GP2X_SCALE", sc, 1, 4));
    readFramebufferSetting(s);
    if (const char* c = env("GP2X_CLOCK")) {
        if (std::strcmp(c, "virtual") != 0 && std::strcmp(c, "real") != 0)
            fail(std::string("GP2X_CLOCK: expected \"virtual\" or \"real\": \"") + c + "\"");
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
    applyScript(1);
}

void checkSwitchOff() {
    if (switchOffRequested && !switchingOff) switchOff();
}

void switchOff() {
    if (!switchingOff) {
        switchingOff = true;
        if (void (*hook)(void*) = powerOffHook) {
            powerOffHook = nullptr;
            hook(powerOffHookContext);
        }
    }
    host_power_off(0);
}

} // namespace host

using namespace host;

extern "C" {

void host_init(void) {
    State& s = state();
    if (s.initialised) return;
    s.initialised = true;
    s.regs.assign(0x10000 / 2, 0xFFFF);
    s.realStartUs = monotonicUs();
    installSwitchOff();
    const Backend* built = builtBackend();
    s.backend = built ? built : chooseAtStart();
    s.backend->start(s);
}

int host_is_headless(void) {
    host_init();
    return state().backend->headless;
}

uint32_t host_frame_count(void) {
    host_init();
    return state().frame;
}

void host_set_frame_hook(void (*hook)(void* ctx), void* ctx) {
    host_init();
    State& s = state();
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
    checkSwitchOff();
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
    tv->tv_sec = time_t(kVirtualEpoch + int64_t(us / 1000000u));
    tv->tv_usec = suseconds_t(us % 1000000u);
}

int64_t host_time(void) {
    timeval tv{};
    host_gettimeofday(&tv);
    return int64_t(tv.tv_sec);
}

void host_sleep_us(uint64_t us) {
    host_init();
    State& s = state();
    checkSwitchOff();
    if (s.virtualClock) {
        s.readsWithoutWait = 0;
        s.virtualUs += us;
        return;
    }
    timespec ts{time_t(us / 1000000u), long(us % 1000000u) * 1000};
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR)
        checkSwitchOff();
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
    State& s = state();
    return s.backend->batteryPresent(s);
}

int host_battery_read(uint16_t* value) {
    host_init();
    State& s = state();
    return s.backend->batteryRead(s, value);
}

// ---- Menu and power ----

const char* host_menu_path(void) {
    host_init();
    return state().menuPath.empty() ? nullptr : state().menuPath.c_str();
}

int host_exec_program(const char* folder, const char* path) {
    host_init();
    std::fflush(nullptr);
    if (chdir(folder) != 0) return 1;
    std::vector<char*> environment;
    for (char** e = environ; e && *e; ++e)
        if (!isTestControl(*e)) environment.push_back(*e);
    environment.push_back(nullptr);
    closeOnExec();
    char* const argv[] = {const_cast<char*>(path), nullptr};
    execve(path, argv, environment.data());
    return 2;
}

void host_exec_menu(void) {
    host_init();
    std::fflush(nullptr);
    const std::string path = state().menuPath;
    if (path.empty() || path[0] != '/') std::_Exit(0);
    std::string dir = path.substr(0, path.rfind('/'));
    if (dir.empty()) dir = "/";
    if (host_exec_program(dir.c_str(), path.c_str()) == 1)
        std::fprintf(stderr, "gp2x: cannot change to the menu's folder \"%s\": %s\n", dir.c_str(),
                     std::strerror(errno));
    else
        std::fprintf(stderr, "gp2x: cannot start the menu \"%s\": %s\n", path.c_str(), std::strerror(errno));
}

void host_set_power_off_hook(void (*hook)(void* ctx), void* ctx) {
    if (!hook && powerOffHookContext != ctx) return;
    powerOffHook = hook;
    powerOffHookContext = hook ? ctx : nullptr;
}

void host_power_off(int status) {
    std::fflush(nullptr);
    std::_Exit(status);
}

} // extern "C"
