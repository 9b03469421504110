// The pad: scripted input, the window's keyboard and a real joystick 0, merged into one set of
// buttons that the programs read as SDL joystick 0 or through the button registers.
#include "host_state.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <sstream>

namespace host {
namespace {

// The names run in button order, so a button's number indexes this table. host_button_name and
// host_button_from_name both use it, and script files must spell buttons exactly so, since strcmp
// makes the match case-sensitive.
const char* const kButtonNames[HOST_BUTTON_COUNT] = {
    "UP", "UPLEFT", "LEFT", "DOWNLEFT", "DOWN", "DOWNRIGHT", "RIGHT", "UPRIGHT", "START", "SELECT",
    "L",  "R",      "A",    "B",        "X",    "Y",         "VOLUP", "VOLDOWN", "CLICK"};

// Arrow keys are kept apart from the buttons so that two of them can make a diagonal.
constexpr uint32_t kArrowUp = 1u << 24, kArrowDown = 1u << 25, kArrowLeft = 1u << 26, kArrowRight = 1u << 27;
// The arrow bits sit above the 19 button bits. updatePad strips them from the reported state and
// puts the single direction bit from dpadFromArrows in their place.
constexpr uint32_t kArrows = kArrowUp | kArrowDown | kArrowLeft | kArrowRight;

// Opposite arrows cancel before the rest is combined. Up+left+right leaves UP, up+down+left leaves
// LEFT, and all four leave nothing.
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
    // b stays -1 when no arrow survives the cancelling, which gives no bit.
    return b < 0 ? 0 : 1u << b;
}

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

int padToken; // SDL_Joystick handle of the pad: only its address is used
// The handle programs get for joystick 0 is a fixed non-null address. The host_SDL_Joystick
// functions compare against it and answer from the merged pad, never handing it to SDL.
SDL_Joystick* padHandle() {
    return reinterpret_cast<SDL_Joystick*>(&padToken);
}

// Once 512 events wait, each new one pushes out the oldest, so a program that reads late loses the
// earliest events first.
void queueEvent(const SDL_Event& e) {
    std::deque<SDL_Event>& q = state().events;
    // A program that never reads events must not make the queue grow without end.
    if (q.size() >= 512) q.pop_front();
    q.push_back(e);
}

} // namespace

// Each line is "<frame> <BUTTON>+" or "<frame> <BUTTON>-". Text after # is dropped and blank lines
// are skipped. Any other form calls fail with the path and line number.
std::vector<ScriptEvent> parseInputScript(const std::string& path) {
    // stat runs first so that a missing file or a folder gets its own message rather than an empty
    // read.
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        fail("GP2X_INPUT: cannot read \"" + path + "\": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) fail("GP2X_INPUT: \"" + path + "\" is a folder, not an input script");
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("GP2X_INPUT: cannot read \"" + path + "\"");
    // Only a full three-byte mark is refused. A file that merely starts with 0xEF is rewound and
    // read from its start.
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
        // This strips the CR of CRLF line ends so the button word does not end in it.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string frameText, buttonText, extra;
        if (!(words >> frameText)) continue;
        auto bad = [&](const std::string& why) {
            fail("GP2X_INPUT " + path + " line " + std::to_string(lineNo) + ": " + why);
        };
        // Exactly two words are allowed: "12 A+ B+" and "12" alone are both refused.
        if (!(words >> buttonText) || (words >> extra))
            bad("expected \"<frame> <BUTTON>+\" or \"<frame> <BUTTON>-\"");
        for (char c : frameText)
            if (!std::isdigit(static_cast<unsigned char>(c))) bad("bad frame number \"" + frameText + "\"");
        // The digits-only check above already rejects signs and spaces. At most 9 digits keeps the
        // value below 10^9, so stoul and the uint32_t cast cannot overflow. "0000000001" is
        // refused despite its small value.
        if (frameText.size() > 9) bad("frame number too large \"" + frameText + "\"");
        // A one-character word such as "+" gives sign 0 and is refused, so the name cut off below
        // is never empty.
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

// A button counts as held when any source holds it. Each bit that differs from reportedBits queues
// one joystick-0 event, lowest button first, before the new state is recorded. If the script holds
// A when the z key is released, A stays down and no event is queued.
void updatePad() {
    State& s = state();
    // A key pressed and released between two frames still counts for the frame that follows.
    const uint32_t keys = s.keyboardBits | s.keyboardTaps;
    uint32_t bits = s.scriptBits | s.joystickBits | (keys & ~kArrows) | dpadFromArrows(keys);
    uint32_t changed = bits ^ s.reportedBits;
    // The test on changed only skips the loop when nothing changed.
    for (int b = 0; changed && b < HOST_BUTTON_COUNT; ++b) {
        if (!(changed & (1u << b))) continue;
        SDL_Event e{};
        bool down = bits & (1u << b);
        e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.type = e.type;
        e.jbutton.which = 0;
        e.jbutton.button = Uint8(b);
        e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        queueEvent(e);
    }
    // The pad registers, host_pad_state and host_SDL_JoystickGetButton all read reportedBits, so
    // they agree with the events queued so far.
    s.reportedBits = bits;
}

// scriptNext only moves forward, so each script line applies once. "10 A+" and "10 A-" in the same
// frame yield a down and an up event, though scriptBits ends where it began.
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

// Closing the window or pressing Escape powers off with status 0. Mapped keys update the keyboard
// bits and stay hidden from the program, while other window events are queued for it. Then the
// real joystick 0 is sampled and the pad merged.
void host_pump(void) {
    host_init();
    checkSwitchOff();
    State& s = state();
    if (!s.headless && SDL_WasInit(SDL_INIT_VIDEO)) {
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            if (e.type == SDL_QUIT) host_power_off(0);
            if (e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) {
                if (e.key.keysym.sym == SDLK_ESCAPE) host_power_off(0);
                if (uint32_t bit = keyBit(e.key.keysym.sym)) {
                    if (e.type == SDL_KEYDOWN) {
                        s.keyboardBits |= bit;
                        // Taps stay set until frameShown clears them after a frame, so a quick
                        // press still reaches updatePad.
                        s.keyboardTaps |= bit;
                    } else
                        s.keyboardBits &= ~bit;
                    continue;
                }
            }
            queueEvent(e);
        }
    }
    if (!s.headless && s.realJoystick[0]) {
        SDL_JoystickUpdate();
        uint32_t bits = 0;
        int n = SDL_JoystickNumButtons(s.realJoystick[0]);
        // Physical button b sets pad bit b, and buttons past HOST_BUTTON_COUNT are ignored.
        for (int b = 0; b < n && b < HOST_BUTTON_COUNT; ++b)
            if (SDL_JoystickGetButton(s.realJoystick[0], b)) bits |= 1u << b;
        s.joystickBits = bits;
    }
    updatePad();
}

uint32_t host_pad_state(void) {
    // Pumping first makes the answer include input that arrived since the last frame was shown.
    host_pump();
    return state().reportedBits;
}

int host_pad_button(int button) {
    if (button < 0 || button >= HOST_BUTTON_COUNT) return 0;
    return (host_pad_state() >> button) & 1;
}

// A null event only reports whether one waits and leaves it in the queue.
int host_SDL_PollEvent(SDL_Event* event) {
    host_pump();
    std::deque<SDL_Event>& q = state().events;
    if (q.empty()) return 0;
    if (event) {
        *event = q.front();
        q.pop_front();
    }
    return 1;
}

int host_SDL_WaitEvent(SDL_Event* event) {
    // This polls every 10 ms and returns only once an event is there.
    while (!host_SDL_PollEvent(event))
        host_sleep_us(10000);
    return 1;
}

int host_SDL_NumJoysticks(void) {
    host_init();
    int real = (!state().headless && SDL_WasInit(SDL_INIT_JOYSTICK)) ? SDL_NumJoysticks() : 0;
    // At least one is reported, because joystick 0 is the pad even without a device.
    return real > 1 ? real : 1;
}

// Index 0 opens real device 0, whose buttons feed the pad, but returns the pad handle. Index 1
// returns the real device itself, which is null when headless or when fewer than two exist.
SDL_Joystick* host_SDL_JoystickOpen(int index) {
    host_init();
    State& s = state();
    if (index < 0 || index > 1) return nullptr;
    if (!s.headless) {
        if (!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        if (!s.realJoystick[index] && index < SDL_NumJoysticks())
            s.realJoystick[index] = SDL_JoystickOpen(index);
    }
    if (index == 0) return padHandle();
    return s.realJoystick[1];
}

void host_SDL_JoystickClose(SDL_Joystick* joystick) {
    State& s = state();
    // Only device 1 is closed. Real device 0 stays open because host_pump keeps reading it.
    if (joystick && joystick == s.realJoystick[1]) {
        SDL_JoystickClose(joystick);
        s.realJoystick[1] = nullptr;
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
        // This answers from the last merged state without pumping.
        return Uint8((state().reportedBits >> button) & 1);
    }
    return joystick ? SDL_JoystickGetButton(joystick, button) : 0;
}

void host_SDL_JoystickUpdate(void) {
    host_pump();
    // host_pump already updates SDL's joysticks when device 0 is open, so this covers device 1.
    if (state().realJoystick[1]) SDL_JoystickUpdate();
}

} // extern "C"
