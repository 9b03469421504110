// State shared by the parts of the host layer. Not for programs: they use host.h.
#ifndef QARN_PLATFORM_HOST_STATE_H
#define QARN_PLATFORM_HOST_STATE_H

#include "host.h"
#include "host_script.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace host {

struct Backend;

struct State {
    bool initialised = false;
    const Backend* backend = nullptr; // chosen by host_init
    int scale = 2;

    // Framebuffer stand-in.
    HostFbInfo fb{};
    std::vector<uint8_t> fbMemory; // the stand-ins' framebuffer
    bool fbOpen = false;
    const uint8_t* fbPixels = nullptr; // what the backend answered

    // Register stand-in.
    std::vector<uint16_t> regs; // 64 KB
    bool regsOpen = false;
    uint32_t palette[256] = {};
    unsigned paletteIndex = 0;
    bool paletteSecondHalf = false;
    uint16_t paletteGreenBlue = 0;

    // Battery.
    bool batteryPresent = false;
    uint16_t batteryValue = 0;

    // Clock.
    bool virtualClock = false;
    uint64_t virtualUs = 0;
    uint64_t realStartUs = 0;
    uint32_t readsWithoutWait = 0;

    // Seed.
    bool seedSet = false;
    uint32_t seed = 0;

    // Menu.
    std::string menuPath; // empty: none

    // Frames.
    uint32_t frame = 0;
    void (*frameHook)(void*) = nullptr;
    void* frameHookContext = nullptr;
    uint32_t maxFrames = 0; // 0: unlimited
    std::string shotDir;
    bool shotAll = false;
    std::set<uint32_t> shotFrames;
    std::vector<uint8_t> frameRgb; // the last frame converted, its memory kept for the next

    // Pad.
    std::vector<ScriptEvent> script;
    size_t scriptNext = 0;
    uint32_t scriptBits = 0;
    uint32_t keyboardBits = 0; // d-pad keys as raw arrow bits, the rest as buttons
    uint32_t keyboardTaps = 0; // keys pressed since the last frame was shown
    uint32_t joystickBits = 0;
    uint32_t reportedBits = 0; // what the program has been told
};

State& state();

// Ends the program with a message naming the problem (bad settings).
[[noreturn]] void fail(const std::string& message);
// Ends the program, as if switched off, once Ctrl+C or SIGTERM has come.
void checkSwitchOff();
// Switches the program off (status 0) after the program's power-off hook, if it set one.
void switchOff();

// Frame bookkeeping common to every kind of frame: screenshots from rgb (width*height*3 bytes,
// produced only when needed), scripted input of the next frame, and the frame limit.
void frameShown(void (*toRgb)(const void* ctx, std::vector<uint8_t>& rgb, int& w, int& h), const void* ctx);

// Input script (read by host_script.h).
void applyScript(uint32_t uptoFrame);
void updatePad();

// Arrow keys are kept apart from the buttons so that two of them can make a diagonal.
constexpr uint32_t kArrowUp = 1u << 24, kArrowDown = 1u << 25, kArrowLeft = 1u << 26, kArrowRight = 1u << 27;
constexpr uint32_t kArrows = kArrowUp | kArrowDown | kArrowLeft | kArrowRight;

// A button of the pad changed: the joystick event that SDL programs read (host_sdl.cpp; a build
// without SDL links host_nosdl.cpp instead).
void padChanged(int button, bool down);

} // namespace host

#endif
