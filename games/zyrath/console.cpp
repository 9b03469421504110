/*
 * Runs the overlay's dialogs as a state machine held in state. Manage is called once per frame:
 * the current state picks the handler that reads input and advances timer, and RenderAll then
 * draws that state. SendMessage and ShowInput open their dialog at any time, while
 * OpenSoundChange, AskConfirm and OpenSetkey open only from idle. Characters from the on-screen
 * keyboard, the device and PutC all go through Type into queue, and the game takes them out with
 * GetC. Volume changes are written straight into the config block and passed to the sound module.
 */
#include "console.h"

#include "config.h"
#include "graphics.h"
#include "keyboard_layout.h"
#include "qinput.h"
#include "sound.h"

#include <cstdio>
#include <cstring>

namespace {

// Action codes given to the input module's key queries. ManageQuestion walks the whole range from
// ACTION_MENU_UP to ACTION_MENU_RIGHT, and any action in it flips the answer.
enum : dword {
    ACTION_UP = 160,
    ACTION_DOWN = 161,
    ACTION_LEFT = 162,
    ACTION_RIGHT = 163,
    ACTION_PRESS = 200,
    ACTION_MENU_UP = 192,
    ACTION_MENU_RIGHT = 195,
    ACTION_SLIDER_LEFT = 194,
    ACTION_SLIDER_RIGHT = 195,
    ACTION_CONFIRM = 196
};

// The yes/no question's chosen answer: a warm yellow that stands out on the panel's blue.
const dword kChosenColour = 0x40E0FF;

// Names shown by the key prompt for slots 0 to 5, indexed by the slot kept in timer.
const char* const kSlotNames[] = {"'Fire'", "'Select'", "'Pause'", "'Start'", "'Jump left'", "'Jump right'"};

// Drains every queued event of the action, so nothing is left over for a later frame. Returns true
// only if one of them was a press; repeats and releases alone give false.
bool Pressed(ClassQInput* in, dword action) {
    int type;
    bool any = false;
    while ((type = in->GetKeyEvent(action)) != 0)
        if (type == QINPUT_EVENT_DOWN) any = true;
    return any;
}

} // namespace

// Starts idle with maindata null. Until Manage receives PARAM_LINK, Type plays no sound and the
// handlers and RenderAll return early.
ClassConsole::ClassConsole()
    : maindata(nullptr), queue{}, message{}, timer(0), sampleMs(0), repeatMs(0), volumeWhich(0), state(0),
      cursorCol(0), cursorRow(0), shift(0) {}

// Keeps at most 63 characters, and a null text shows as empty. It restarts the 2000 ms display and
// replaces whatever dialog was open.
void ClassConsole::SendMessage(const char* text) {
    std::snprintf(message, sizeof message, "%s", text ? text : "");
    timer = 0;
    state = CONSOLE_MESSAGE;
}

void ClassConsole::HideMessage() {
    if (state == CONSOLE_MESSAGE) state = CONSOLE_IDLE;
}

// Clears queue and shift on every call. The cursor and the 250 ms opening delay are reset only
// when the keyboard is not already open, so a repeated call keeps the cursor where it is.
void ClassConsole::ShowInput() {
    std::memset(queue, 0, sizeof queue);
    shift = 0;
    if (state != CONSOLE_KEYBOARD) {
        cursorCol = 0;
        cursorRow = 0;
        timer = 0;
        state = CONSOLE_KEYBOARD;
    }
}

// Starts the 250 ms closing animation. Does nothing unless the keyboard is open.
void ClassConsole::HideInput() {
    if (state == CONSOLE_KEYBOARD) {
        timer = 0;
        state = CONSOLE_KEYBOARD_CLOSING;
    }
}

// A nonzero which picks the music volume and 0 picks the sound volume. Setting sampleMs to 256
// makes the first sound-volume change play its sample at once.
void ClassConsole::OpenSoundChange(byte which) {
    if (state != CONSOLE_IDLE) return;
    state = CONSOLE_SLIDER;
    timer = 0;
    sampleMs = 256;
    volumeWhich = which;
}

// The answer is kept in timer: 0 means Yes and 1 means No.
void ClassConsole::AskConfirm() {
    if (state != CONSOLE_IDLE) return;
    state = CONSOLE_QUESTION;
    timer = 1; // No
}

// timer holds the slot number so RenderAll can name it. No handler in Manage closes this prompt;
// only SetIdle or another open call does.
void ClassConsole::OpenSetkey(byte slot) {
    if (state != CONSOLE_IDLE) return;
    timer = slot;
    state = CONSOLE_SETKEY;
}

// Pops the oldest character and shifts the rest down one byte. An empty queue gives 0.
char ClassConsole::GetC() {
    char c = queue[0];
    if (!c) return 0;
    std::memmove(queue, queue + 1, sizeof queue - 1);
    queue[sizeof queue - 1] = 0;
    return c;
}

void ClassConsole::PutC(char c, bool fromKeyboard) {
    Type(byte(c), fromKeyboard, false);
}

// Every call plays sound 11, including calls for the shift codes. Code 10 is stored as 13.
void ClassConsole::Type(byte code, bool fromKeyboard, bool deviceQueue) {
    if (maindata && maindata->sound) maindata->sound->PlaySfx(11);
    // Code 11 switches a one-shot shift (value 1) on or off and types nothing.
    if (code == 11) {
        shift = shift ? 0 : 1;
        return;
    }
    // Code 12 switches a lasting shift (value 3) on or off, but only when it comes from the
    // on-screen keyboard.
    if (code == 12) {
        if (fromKeyboard) shift = shift == 0 ? 3 : 0;
        return;
    }
    if (code == 10) code = 13;
    size_t n = strnlen(queue, sizeof queue);
    // When the queue is full, its oldest character is dropped to make room.
    if (n >= sizeof queue) {
        std::memmove(queue, queue + 1, sizeof queue - 1);
        n = sizeof queue - 1;
    }
    if (shift && code >= 'a' && code <= 'z') code = byte(code - 'a' + 'A');
    // Shift 1 lasts for one printable character typed on the on-screen keyboard. Device characters
    // and shift 3 leave it set.
    if (shift == 1 && code > 31 && fromKeyboard && !deviceQueue) shift = 0;
    queue[n] = char(code);
    if (n + 1 < sizeof queue) queue[n + 1] = 0;
}

// Moves the cursor one row with wraparound, for example from the last row to row 0. If the cell in
// the same column is empty in the target row, it tries columns nearest first, but only within the
// span of the key under the cursor. If none of them has a cell, the cursor stays where it is.
void ClassConsole::MoveVertical(int direction) {
    const int upper = shift ? 1 : 0;
    const int target = (cursorRow + KB_ROWS + direction) % KB_ROWS;
    if (KeyboardCell(upper, cursorCol, target)) {
        cursorRow = byte(target);
        return;
    }
    int first, n;
    KeyboardKey(upper, cursorCol, cursorRow, first, n);
    for (int d = 1; d < KB_COLS; ++d)
        for (int c : {cursorCol - d, cursorCol + d}) {
            if (c < first || c >= first + n) continue;
            if (KeyboardCell(upper, c, target)) {
                cursorCol = byte(c);
                cursorRow = byte(target);
                return;
            }
        }
}

// Starts from the cell just past the current key's edge and steps in the given direction, wrapping
// across the columns, until it meets a non-empty cell. It then lands on that key's first cell when
// moving right, so a key several cells wide is always entered at its edge.
void ClassConsole::MoveHorizontal(int direction) {
    const int upper = shift ? 1 : 0;
    int first, n;
    KeyboardKey(upper, cursorCol, cursorRow, first, n);
    int c = direction < 0 ? first - 1 : first + n;
    for (int i = 0; i < KB_COLS; ++i) {
        c = (c + KB_COLS) % KB_COLS;
        if (KeyboardCell(upper, c, cursorRow)) break;
        c += direction;
    }
    if (direction < 0) {
        int f, m;
        KeyboardKey(upper, c, cursorRow, f, m);
        c = f + m - 1; // the last cell of the previous key
    } else {
        int f, m;
        KeyboardKey(upper, c, cursorRow, f, m);
        c = f;
    }
    cursorCol = byte(c);
}

// Input is ignored for the first 250 ms, while the keyboard opens. Both presses and repeats of the
// directions move the cursor.
void ClassConsole::ManageKeyboard(dword ms) {
    timer += ms;
    if (timer < 250 || !maindata) return;
    ClassQInput* in = maindata->core->input;
    bool pressed = false;
    Q_INPUTEVENT e;
    while (in->GetKeyEvent(&e)) {
        if (e.type != QINPUT_EVENT_DOWN && e.type != QINPUT_EVENT_REPEAT) continue;
        switch (e.code) {
        case ACTION_UP:
            MoveVertical(-1);
            break;
        case ACTION_DOWN:
            MoveVertical(1);
            break;
        case ACTION_LEFT:
            MoveHorizontal(-1);
            break;
        case ACTION_RIGHT:
            MoveHorizontal(1);
            break;
        case ACTION_PRESS:
            Type(KeyboardCell(shift ? 1 : 0, cursorCol, cursorRow), true, false);
            pressed = true;
            break;
        default:
            break;
        }
    }
    // Cells are 8 pixels wide and 16 high, starting at x 52 and y 149. For example, a click at x
    // 60, y 170 gives column 1, row 1. Columns past the layout and empty cells are rejected.
    auto keyAt = [this](int32_t x, int32_t y, int& c, int& r) {
        if (y < 149 || y >= 229 || x < 52 || x > 267) return false;
        c = (x - 52) / 8, r = (y - 149) / 16;
        return c < KB_COLS && KeyboardCell(shift ? 1 : 0, c, r) != 0;
    };
    int c, r;
    while (in->GetClickEvent(&e)) {
        if (!keyAt(e.x, e.y, c, r)) continue;
        cursorCol = byte(c);
        cursorRow = byte(r);
        if (e.type == QINPUT_EVENT_DOWN) Type(KeyboardCell(shift ? 1 : 0, c, r), true, false);
    }
    // A held stylus takes the cursor along; only its click-down types.
    int32_t x, y;
    in->GetClickPosition(x, y);
    if (in->ClickHold(0) && keyAt(x, y, c, r)) {
        cursorCol = byte(c);
        cursorRow = byte(r);
    }
    // Device characters are read only in frames without an on-screen press. They are typed with
    // deviceQueue set, so they do not use up a one-shot shift.
    if (!pressed)
        while (wchar16 ch = in->GetChar())
            Type(byte(ch), false, true);
}

byte ClassConsole::Volume() const {
    return maindata->config[volumeWhich ? CFG_MUSIC_VOLUME : CFG_SOUND_VOLUME];
}

// Clamps v to the range 0 to 64, then writes the value to the config byte and passes it to the
// sound module.
void ClassConsole::SetVolume(int v) {
    v = v < 0 ? 0 : v > 64 ? 64 : v;
    if (volumeWhich) {
        maindata->config[CFG_MUSIC_VOLUME] = byte(v);
        maindata->sound->VolumeBgm(byte(v));
    } else {
        maindata->config[CFG_SOUND_VOLUME] = byte(v);
        maindata->sound->VolumeSfx(byte(v));
    }
}

// Like the keyboard, the slider ignores input during its 250 ms opening.
void ClassConsole::ManageSlider(dword ms) {
    timer += ms;
    if (timer < 250 || !maindata) return;
    ClassQInput* in = maindata->core->input;
    const int32_t wheel = in->GetWheelScroll();
    const int before = Volume();
    int steps = 0;
    // When both directions are active, left wins.
    const bool left = in->KeyHold(ACTION_SLIDER_LEFT) || wheel < 0;
    const bool right = !left && (in->KeyHold(ACTION_SLIDER_RIGHT) || wheel > 0);
    // Only time with a direction held makes steps: idle time must not pile up into a jump when
    // a direction is next held.
    repeatMs = left || right ? repeatMs + ms : 0;
    if (repeatMs > 1000) repeatMs = 0;
    // A wheel turn moves the volume 3 steps at once. A held key moves it one step per 16 ms: 40 ms
    // held gives 2 steps and carries 8 ms over.
    if (wheel != 0) {
        steps = 3;
    } else if (left || right) {
        steps = int(repeatMs / 16);
        repeatMs %= 16;
    }
    if (left) SetVolume(before - steps);
    if (right) SetVolume(before + steps);
    Q_INPUTEVENT e;
    int32_t x, y;
    in->GetClickPosition(x, y);
    // The stylus maps x 80 to volume 0 and x 240 to 64. Positions between 54 and 80 give negative
    // values and positions past 240 give values above 64, and SetVolume clamps both. For example,
    // x 265 gives 74, which becomes 64.
    if (in->ClickHold(0) && x >= 54 && x <= 265 && y >= 114 && y <= 125) SetVolume((64 * x - 5120) / 160);
    // A press anywhere outside the bar's area closes the slider.
    while (in->GetClickEvent(&e))
        if (e.type == QINPUT_EVENT_DOWN && !(e.x >= 54 && e.x <= 265 && e.y >= 114 && e.y <= 125)) {
            state = CONSOLE_SLIDER_CLOSING;
            timer = 0;
        }
    // While the sound volume changes, the sample plays at most once every 256 ms. When the keys
    // are idle, sampleMs is set to 255, so the next change sounds at once.
    if (volumeWhich == 0 && Volume() != before) {
        sampleMs += ms;
        if (sampleMs > 255) {
            maindata->sound->PlaySfx(10);
            sampleMs = 0;
        }
    } else if (!left && !right) {
        sampleMs = 255;
    }
    if (Pressed(in, ACTION_CONFIRM)) {
        state = CONSOLE_SLIDER_CLOSING;
        timer = 0;
    }
}

// There is no opening delay here. Confirm or a click on an answer ends the question.
void ClassConsole::ManageQuestion() {
    if (!maindata) return;
    ClassQInput* in = maindata->core->input;
    for (dword a = ACTION_MENU_UP; a <= ACTION_MENU_RIGHT; ++a)
        if (Pressed(in, a)) timer ^= 1;
    bool answer = Pressed(in, ACTION_CONFIRM);
    const int32_t fh = maindata->graphics->GetFontHeight(0);
    const int32_t yes = maindata->graphics->GetFontWidth(0, "Yes ");
    Q_INPUTEVENT e;
    // The hit area is one font height tall and spans the width of "Yes " on each side of x 160. A
    // click left of 160 chooses Yes; otherwise it chooses No.
    while (in->GetClickEvent(&e))
        if (e.x >= 160 - yes && e.x <= 160 + yes && e.y >= 120 + fh / 2 && e.y <= 120 + 3 * fh / 2) {
            timer = e.x < 160 ? 0 : 1;
            if (e.type == QINPUT_EVENT_DOWN) answer = true;
        }
    // Yes leaves CONSOLE_ANSWERED_YES for the game to see through Busy, while No closes the
    // question.
    if (answer) state = timer == 0 ? CONSOLE_ANSWERED_YES : CONSOLE_IDLE;
}

// A call whose param is PARAM_LINK only links the console: its input pointer carries the MAINDATA,
// and nothing is stepped or drawn.
void ClassConsole::Manage(Q2DSurface* back, dword*, dword* param, int32_t* input, dword ms) {
    if (param && *param == PARAM_LINK) {
        maindata = reinterpret_cast<MAINDATA*>(input);
        return;
    }
    switch (state) {
    case CONSOLE_MESSAGE:
        timer += ms;
        if (timer >= 2000) state = CONSOLE_IDLE;
        break;
    case CONSOLE_KEYBOARD_CLOSING:
    case CONSOLE_SLIDER_CLOSING:
        timer += ms;
        if (timer >= 250) state = CONSOLE_IDLE;
        break;
    case CONSOLE_KEYBOARD:
        ManageKeyboard(ms);
        break;
    case CONSOLE_SLIDER:
        ManageSlider(ms);
        break;
    case CONSOLE_QUESTION:
        ManageQuestion();
        break;
    default:
        break;
    }
    if (back) RenderAll(back);
}

// Draws a translucent fill (alpha 192) with a white frame one pixel outside it and a black frame
// two pixels outside, centred on the point 160, 120.
void ClassConsole::Panel(Q2DSurface* back, int32_t w, int32_t h, dword colour) {
    ClassGraphics* g = maindata->graphics;
    g->DrawAlphaBar(back, 160 - w, 120 - h, 160 + w, 120 + h, colour, 192);
    g->DrawRectangle(back, 159 - w, 119 - h, 161 + w, 121 + h, 0xFFFFFF);
    g->DrawRectangle(back, 158 - w, 118 - h, 162 + w, 122 + h, 0x000000);
}

// The slider's panel grows over 250 ms and shrinks the same way while closing. At 125 ms the
// half-sizes are 53 and 3.
bool ClassConsole::PanelSize(int32_t* w, int32_t* h) {
    ClassGraphics* g = maindata->graphics;
    switch (state) {
    case CONSOLE_SLIDER:
    case CONSOLE_SLIDER_CLOSING: {
        dword v = timer < 250 ? timer : 250;
        if (state == CONSOLE_SLIDER_CLOSING) v = 250 - v;
        // Open, the panel covers the bar's stylus area (x 54 to 265, y 114 to 125): half-sizes 106
        // and 6 at 250 ms. The line runs over the stylus's 0 to 64 (x 80 to 240).
        *w = int32_t(v * 106 / 250);
        *h = int32_t(v * 6 / 250);
        return true;
    }
    case CONSOLE_QUESTION:
    case CONSOLE_SETKEY:
        *w = 8 * g->GetFontWidth(0);
        *h = 2 * g->GetFontHeight(0);
        return true;
    default:
        return false;
    }
}

// With the slider fully open (h 6), the label's panel ends at row 112, which is where the slider
// panel's outer frame begins.
void ClassConsole::SliderLabel(int32_t h, char* label, size_t size, int32_t* halfWidth, int32_t* top) {
    ClassGraphics* g = maindata->graphics;
    std::snprintf(label, size, "%s: %d", volumeWhich ? "Music Volume" : "Sound Volume", int(Volume()));
    *halfWidth = g->GetFontWidth(0, label) / 2 + 4;
    *top = 120 - h - 6 - g->GetFontHeight(0);
}

// The label is counted only in the state where RenderAll draws it, so both methods agree on the
// area.
bool ClassConsole::CoveredArea(tagRECT* area) {
    if (!maindata || !maindata->graphics) return false;
    int32_t w, h;
    if (!PanelSize(&w, &h)) return false;
    *area = tagRECT{158 - w, 118 - h, 162 + w, 122 + h};
    if (state == CONSOLE_SLIDER && timer >= 250) {
        char label[32];
        int32_t lw, top;
        SliderLabel(h, label, sizeof label, &lw, &top);
        if (158 - lw < area->left) area->left = 158 - lw;
        if (162 + lw > area->right) area->right = 162 + lw;
        area->top = top - 4;
    }
    return true;
}

void ClassConsole::RenderAll(Q2DSurface* back) {
    if (!maindata || !maindata->graphics) return;
    ClassGraphics* g = maindata->graphics;
    const int32_t gw = g->GetFontWidth(0), fh = g->GetFontHeight(0);
    int32_t w = 0, h = 0;
    PanelSize(&w, &h);
    switch (state) {
    case CONSOLE_MESSAGE:
        // Centred horizontally on the bottom text line, using the glyph width of font 0.
        g->DrawFont(back, 0, 160 - gw * int32_t(std::strlen(message)) / 2, 240 - fh, message);
        break;
    case CONSOLE_KEYBOARD_CLOSING:
        // Passes the elapsed progress reversed, so the keyboard closes as it opened.
        g->DrawKeyboard(back, timer < 250 ? 250 - timer : 0, shift ? 1 : 0);
        break;
    case CONSOLE_KEYBOARD: {
        const dword progress = timer < 250 ? timer : 250;
        g->DrawKeyboard(back, progress, shift ? 1 : 0);
        g->DrawKBChar(back, cursorCol, cursorRow, shift ? 1 : 0, progress, false, true);
        break;
    }
    case CONSOLE_SLIDER:
    case CONSOLE_SLIDER_CLOSING: {
        Panel(back, w, h, 0xff4060);
        if (state == CONSOLE_SLIDER && timer >= 250) {
            // The line spans three quarters of the panel on each side. With w 106 it runs from x
            // 81, and volume 64 puts the mark at 81 + 159 = 240.
            const int32_t a = 160 - 3 * w / 4;
            g->DrawLine(back, a, 120, 160 + 3 * w / 4, 120, 0xFFFFFF);
            const int32_t x = a + int32_t(Volume()) * 3 * w / 128;
            g->DrawLine(back, x, 117, x, 123, 0xFFFFFF);
            // What the bar sets, and to what, on a panel of its own above it.
            char label[32];
            int32_t lw, top;
            SliderLabel(h, label, sizeof label, &lw, &top);
            g->DrawAlphaBar(back, 160 - lw, top - 2, 160 + lw, top + fh + 2, 0xff4060, 192);
            g->DrawRectangle(back, 159 - lw, top - 3, 161 + lw, top + fh + 3, 0xFFFFFF);
            g->DrawRectangle(back, 158 - lw, top - 4, 162 + lw, top + fh + 4, 0x000000);
            g->DrawFont(back, 0, 160 - g->GetFontWidth(0, label) / 2, top, label);
        }
        break;
    }
    case CONSOLE_QUESTION: {
        Panel(back, w, h, 0xff4060);
        g->DrawFontFlags(back, 0, 160, 120 - 3 * fh / 2, "Are you sure?", 0x201, 0);
        const int32_t y = 120 + fh / 2;
        // "Yes" ends at x 160 and "No" starts one space width past it.
        const int32_t yesX = 160 - g->GetFontWidth(0, "Yes"), noX = 160 + g->GetFontWidth(0, " ");
        const bool yes = timer == 0;
        const char *chosen = yes ? "Yes" : "No", *other = yes ? "No" : "Yes";
        const int32_t chosenX = yes ? yesX : noX, right = chosenX + g->GetFontWidth(0, chosen);
        // The chosen answer in the highlight colour in a dark box with a white frame; the other one
        // grey.
        g->DrawAlphaBar(back, chosenX - 3, y - 2, right + 3, y + fh + 2, 0x000000, 160);
        g->DrawRectangle(back, chosenX - 3, y - 2, right + 3, y + fh + 2, 0xFFFFFF);
        g->DrawFontColor(back, 0, chosenX, y, chosen, kChosenColour);
        g->DrawFontColor(back, 0, yes ? noX : yesX, y, other, 0x808080);
        break;
    }
    case CONSOLE_SETKEY: {
        Panel(back, w, h, 0x404040);
        g->DrawFontFlags(back, 0, 160, 120 - 2 * fh + 2, " Press a key\nto assign to:", 0x201, 0);
        char name[24];
        // Slots 6 and above use the formatted name instead of the table.
        if (timer < 6)
            std::snprintf(name, sizeof name, "%s", kSlotNames[timer]);
        else
            std::snprintf(name, sizeof name, "'Move 2nd %c'", char(31 - (timer - 6)));
        g->DrawFontFlags(back, 0, 160, 120 + fh / 2 - 2, name, 0x201, 0);
        break;
    }
    default:
        break;
    }
}
