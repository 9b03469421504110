// The pad: scripted input, the window's keyboard and a real joystick 0, merged into one set of
// buttons that the programs read as SDL joystick 0 or through the button registers.
#include "host_backend.h"

#include <cstring>

namespace host {
namespace {

const char* const kButtonNames[HOST_BUTTON_COUNT] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT", "START", "SELECT",
    "L",  "R",      "A",    "B",        "X",    "Y",         "VOLUP", "VOLDOWN", "CLICK"};

uint32_t dpadFromArrows(uint32_t keys) {
    bool up = keys & kArrowUp, down = keys & kArrowDown, left = keys & kArrowLeft, right = keys & kArrowRight;
    if (up && down) up = down = false;
    if (left && right) left = right = false;
    int b = -1;
    if (up)
        b = left ? HOST_BTN_UPLEFT : right ? HOST_BTN_UPRIGHT : HOST_BTN_UP;
    else if (down)
        b = left ? HOST_BTN_DOWNLEFT : right ? HOST_BTN_DOWNRIGHT : HOST_BTN_DOWN;
    else if (left)
        b = HOST_BTN_LEFT;
    else if (right)
        b = HOST_BTN_RIGHT;
    return b < 0 ? 0 : 1u << b;
}

} // namespace

void updatePad() {
    State& s = state();
    // A key pressed and released between two frames still counts for the frame that follows.
    const uint32_t keys = s.keyboardBits | s.keyboardTaps;
    uint32_t bits = s.scriptBits | s.joystickBits | (keys & ~kArrows) | dpadFromArrows(keys);
    uint32_t changed = bits ^ s.reportedBits;
    for (int b = 0; changed && b < HOST_BUTTON_COUNT; ++b) {
        if (changed & (1u << b)) padChanged(b, bits & (1u << b));
    }
    s.reportedBits = bits;
}

void applyScript(uint32_t uptoFrame) {
    State& s = state();
    while (s.scriptNext < s.script.size() && s.script[s.scriptNext].frame <= uptoFrame) {
        const ScriptEvent& e = s.script[s.scriptNext++];
        if (e.down)
            s.scriptBits |= 1u << e.button;
        else
            s.scriptBits &= ~(1u << e.button);
        updatePad(); // one event per line, even for a press and release in the same frame
    }
}

} // namespace host

using namespace host;

extern "C" {

const char* host_button_name(int button) {
    return button >= 0 && button < HOST_BUTTON_COUNT ? kButtonNames[button] : nullptr;
}

int host_button_from_name(const char* name) {
    for (int b = 0; b < HOST_BUTTON_COUNT; ++b)
        if (std::strcmp(name, kButtonNames[b]) == 0) return b;
    return -1;
}

void host_pump(void) {
    host_init();
    checkSwitchOff();
    State& s = state();
    s.backend->pump(s);
    updatePad();
}

uint32_t host_pad_state(void) {
    host_pump();
    return state().reportedBits;
}

int host_pad_button(int button) {
    if (button < 0 || button >= HOST_BUTTON_COUNT) return 0;
    return (host_pad_state() >> button) & 1;
}

} // extern "C"
