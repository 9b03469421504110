// The pad: scripted input, the window's keyboard and a real joystick 0, merged into one set of
// buttons that the programs read as SDL joystick 0 or through the button registers.
#include "host_backend.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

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

std::vector<ScriptEvent> parseInputScript(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        fail("GP2X_INPUT: cannot read \"" + path + "\": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) fail("GP2X_INPUT: \"" + path + "\" is a folder, not an input script");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("GP2X_INPUT: cannot read \"" + path + "\"");
    if (in.peek() == 0xEF) {
        char mark[3] = {};
        in.read(mark, 3);
        if (std::memcmp(mark, "\xEF\xBB\xBF", 3) == 0)
            fail("GP2X_INPUT " + path + ": starts with a UTF-8 byte-order mark; save it as plain text");
        in.seekg(0);
    }
    std::vector<ScriptEvent> events;
    std::string line;
    int lineNo = 0;
    while (std::getline(in, line)) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frameText, buttonText, extra;
        if (!(words >> frameText)) continue;
        auto bad = [&](const std::string& why) {
            fail("GP2X_INPUT " + path + " line " + std::to_string(lineNo) + ": " + why);
        };
        if (!(words >> buttonText) || (words >> extra))
            bad("expected \"<frame> <BUTTON>+\" or \"<frame> <BUTTON>-\"");
        for (char c : frameText)
            if (!std::isdigit(static_cast<unsigned char>(c))) bad("bad frame number \"" + frameText + "\"");
        if (frameText.size() > 9) bad("frame number too large \"" + frameText + "\"");
        char sign = buttonText.size() > 1 ? buttonText.back() : 0;
        if (sign != '+' && sign != '-') bad("button must end in + or -: \"" + buttonText + "\"");
        int button = host_button_from_name(buttonText.substr(0, buttonText.size() - 1).c_str());
        if (button < 0) bad("unknown button \"" + buttonText.substr(0, buttonText.size() - 1) + "\"");
        events.push_back({uint32_t(std::stoul(frameText)), button, sign == '+', lineNo});
    }
    // Events keep their file order within a frame; frames need not be sorted in the file.
    std::stable_sort(events.begin(), events.end(),
                     [](const ScriptEvent& a, const ScriptEvent& b) { return a.frame < b.frame; });
    return events;
}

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
