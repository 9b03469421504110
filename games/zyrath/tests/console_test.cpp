// The dialog overlay's input handling without a display: the on-screen keyboard (cursor moves over
// both layouts, typing, shift and caps lock, the stylus) and the volume slider (held steps, wheel
// notches, limits, the stylus on the bar and the ways it closes).
#include "console.h"

#include "config.h"
#include "graphics.h"
#include "keyboard_layout.h"
#include "qinput.h"
#include "sound.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Each test gets a fresh console wired to a zero-filled core, a default config block, a ClassSound
// and a ClassGraphics, all reached through one MAINDATA; the console is driven only through Manage
// and its public fields, with time passed as whole frames.
class Console : public ::testing::Test {
  protected:
    void SetUp() override {
        input.SetDefaultMappings();
        // Zeroing the core must come before storing the input pointer, or the memset would wipe
        // it.
        std::memset(&core, 0, sizeof core);
        core.input = &input;
        // data.config points at this same array, so volume changes made through the console show
        // up in config for the asserts.
        zcfg::Reset(config);
        data.config = config;
        data.core = &core;
        data.console = &console;
        data.sound = &sound;
        data.graphics = &graphics;
        dword link = PARAM_LINK;
        // With PARAM_LINK as the third argument Manage takes the MAINDATA address from the fourth,
        // cast to int32_t*, and 0 ms passes.
        console.Manage(nullptr, nullptr, &link, reinterpret_cast<int32_t*>(&data), 0);
    }
    // One 16 ms frame of the overlay, with nothing drawn.
    void Frame(dword ms = 16) { console.Manage(nullptr, nullptr, nullptr, nullptr, ms); }
    // Key down and up both reach the input before the frame, so the console sees a whole press in
    // one frame; the slider tests that need a held key call OnKeyDown and OnKeyUp around their
    // frames instead.
    void Press(dword key) {
        input.OnKeyDown(key);
        input.OnKeyUp(key);
        Frame();
    }
    // The keyboard open and taking input (its slide-in over).
    void OpenKeyboard() {
        console.ShowInput();
        // Sixteen 16 ms frames make 256 ms, past the 250 ms slide, so the next Press is taken.
        for (int i = 0; i < 16; ++i)
            Frame();
    }
    // Drains the console's queue until GetC answers 0, leaving it empty so each check sees only
    // what came after the last one.
    std::string Typed() {
        std::string s;
        while (char c = console.GetC())
            s += c;
        return s;
    }
    ClassQInput input;
    QCD core;
    byte config[CFG_SIZE] = {};
    MAINDATA data{};
    ClassConsole console;
    ClassSound sound;
    ClassGraphics graphics;
};

// ---- On-screen keyboard ----

TEST(KeyboardLayout, RowsOfBothLayouts) {
    struct Case {
        int upper, row;
        const char* cells; // 27 cells, '.' for no key, '<' cancel, 'B' backspace, 'T' tab, 'C' caps, 'E'
                           // enter, 'S' shift
    } cases[] = {
        {0, 0, "<<11223344556677889900--BBB"}, {1, 0, "<<!!@@##$$%%^^&&**(())__BBB"},
        {0, 1, "TTTqqwweerrttyyuuiioopp==''"}, {1, 1, "TTTQQWWEERRTTYYUUIIOOPP++~~"},
        {0, 2, "CCCCaassddffgghhjjkkllEEEEE"}, {1, 2, "CCCCAASSDDFFGGHHJJKKLLEEEEE"},
        {0, 3, "SSSSSzzxxccvvbbnnmm,,..;;//"}, {1, 3, "SSSSSZZXXCCVVBBNNMM<<>>::??"},
        {0, 4, "......                ....."}, {1, 4, "......                ....."},
    };
    for (const Case& c : cases) {
        std::string row;
        for (int col = 0; col < KB_COLS; ++col) {
            const byte v = KeyboardCell(c.upper, col, c.row);
            // Cell codes 7 to 12 print as the letter at that index: 7 cancel, 8 backspace, 9 tab,
            // 10 enter, 11 shift, 12 caps lock. Code 0 prints '.', and any other code prints as
            // its own character, so KeyboardCell(0, 0, 0) gives 7 and prints '<'.
            const char* named = "\0\0\0\0\0\0\0<BTESC";
            row += v == 0 ? '.' : v < 13 ? named[v] : char(v);
        }
        EXPECT_EQ(row, c.cells) << "layout " << c.upper << " row " << c.row;
    }
}

TEST_F(Console, KeyboardOpensOnTheCancelKeyAndTakesInputAfterItsSlide) {
    // The cursor is moved and a character queued first, so the asserts below show ShowInput
    // resetting the cursor to (0, 0) and emptying the queue.
    console.cursorCol = 9, console.cursorRow = 3;
    console.PutC('x', false);
    console.ShowInput();
    EXPECT_EQ(console.Busy(), CONSOLE_KEYBOARD);
    EXPECT_EQ(console.cursorCol, 0);
    EXPECT_EQ(console.cursorRow, 0);
    EXPECT_EQ(console.GetC(), 0) << "the queue starts empty";
    // During the 250 ms slide the events wait in the input's queue.
    input.OnKeyDown(QK_RIGHT);
    input.OnKeyUp(QK_RIGHT);
    // Fifteen frames are 240 ms, still inside the slide. The 10 ms frame after them reaches 250
    // ms, and the queued right press moves from the two-cell cancel key to column 2.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(console.cursorCol, 0);
    Frame(10);
    EXPECT_EQ(console.cursorCol, 2) << "from 250 ms the right press is taken";
    // Opening it again while open keeps the cursor but empties the queue and the shift.
    console.PutC('q', false);
    // Code 11 with the keyboard flag sets the one-shot shift, so the zero shift below shows that
    // reopening cleared it.
    console.PutC(11, true);
    console.ShowInput();
    EXPECT_EQ(console.cursorCol, 2);
    EXPECT_EQ(console.shift, 0);
    EXPECT_EQ(console.GetC(), 0);
    // Closing also takes 250 ms: it is still closing after 240 ms and idle at 250.
    console.HideInput();
    EXPECT_EQ(console.Busy(), CONSOLE_KEYBOARD_CLOSING);
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(console.Busy(), CONSOLE_KEYBOARD_CLOSING);
    Frame(10);
    EXPECT_EQ(console.Busy(), CONSOLE_IDLE);
}

TEST_F(Console, CursorMovesOverTheKeys) {
    struct Case {
        int col, row;
        dword key;
        int wantCol, wantRow;
        const char* why;
    } cases[] = {
        {0, 0, QK_RIGHT, 2, 0, "to the first cell of the next key"},
        {2, 0, QK_LEFT, 1, 0, "to the last cell of the previous key"},
        {0, 0, QK_LEFT, 26, 0, "left from the first key wraps to the last cell of the row's last key"},
        {25, 0, QK_RIGHT, 0, 0, "right from the last key wraps to the first key"},
        {6, 1, QK_LEFT, 4, 1, "from w to the last cell of q"},
        {10, 4, QK_RIGHT, 6, 4, "the space bar is the only key of its row"},
        {10, 4, QK_LEFT, 21, 4, "and its last cell is where left arrives"},
        {5, 3, QK_UP, 5, 2, "from z up to a"},
        {6, 3, QK_UP, 6, 2, "the column is kept: the second cell of z is under s"},
        {10, 4, QK_UP, 10, 3, "from the space bar up to the key above the cursor"},
        {10, 4, QK_DOWN, 10, 0, "down from the last row wraps to the first"},
        {6, 0, QK_UP, 6, 4, "up from the first row wraps to the space bar"},
        {1, 0, QK_UP, 1, 0, "no key under the cancel key: the cursor stays"},
        {25, 0, QK_UP, 25, 0, "none under backspace either"},
        {2, 3, QK_DOWN, 2, 3, "none under shift"},
        {5, 3, QK_DOWN, 6, 4, "z's right cell is over the space bar"},
        {22, 3, QK_DOWN, 21, 4, "the full stop's left cell is over the space bar"},
        {24, 3, QK_DOWN, 24, 3, "the semicolon lies past the bar"},
        {24, 2, QK_DOWN, 24, 3, "enter down to the key under the cursor"},
        {1, 1, QK_DOWN, 1, 2, "tab down to caps lock"},
    };
    // Each case reopens the keyboard, which keeps the cursor, so the cursor is set directly
    // afterwards. Most keys are two cells wide; tab, caps lock, shift, enter, backspace and the
    // space bar (cells 6 to 21) are wider. Up and down keep the column, and the cursor stays put
    // when that column of the next row holds no key, as for column 1 wrapping up to row 4.
    for (const Case& c : cases) {
        OpenKeyboard();
        console.cursorCol = byte(c.col), console.cursorRow = byte(c.row);
        Press(c.key);
        EXPECT_EQ(console.cursorCol, c.wantCol) << c.why;
        EXPECT_EQ(console.cursorRow, c.wantRow) << c.why;
        EXPECT_EQ(Typed(), "") << "moving types nothing";
    }
}

TEST_F(Console, PressingKeysTypesTheirCodes) {
    OpenKeyboard();
    // Enter (code 10) queues 13; backspace, tab and cancel their own codes; the space bar a space.
    const struct {
        int col, row;
        char want;
    } keys[] = {{23, 2, 13}, {24, 0, 8}, {0, 1, 9}, {0, 0, 7}, {12, 4, ' '}, {4, 1, 'q'}, {19, 3, ','}};
    // Each key is pressed with QK_B. Row 2 column 23 lies in enter's cells 22 to 26, and row 3
    // column 19 is the left cell of the comma.
    for (const auto& k : keys) {
        console.cursorCol = byte(k.col), console.cursorRow = byte(k.row);
        Press(QK_B);
        EXPECT_EQ(Typed(), std::string(1, k.want)) << k.col << "," << k.row;
    }
    // PutC maps 10 to 13 on its own, not only for keys pressed on the keyboard.
    console.PutC(10, false);
    EXPECT_EQ(Typed(), "\r") << "a character put in as typed also becomes 13";
}

TEST_F(Console, ShiftIsOneShotAndCapsLockStays) {
    OpenKeyboard();
    auto type = [&](int col, int row) {
        console.cursorCol = byte(col), console.cursorRow = byte(row);
        Press(QK_B);
    };
    // Shift 1 is the one-shot state and 3 is caps lock. The one-shot ends after one typed key, so
    // the second press of (2, 0) gives '1'.
    type(2, 3); // shift
    EXPECT_EQ(console.shift, 1);
    EXPECT_EQ(Typed(), "") << "shift types nothing";
    type(2, 0); // the 1 key of the shifted layout
    type(2, 0);
    EXPECT_EQ(Typed(), "!1") << "the shifted layout for one key";
    type(1, 2); // caps lock
    EXPECT_EQ(console.shift, 3);
    type(4, 2);
    type(6, 2);
    type(2, 0);
    EXPECT_EQ(Typed(), "AS!") << "caps lock stays on";
    type(2, 3); // shift turns caps lock off
    EXPECT_EQ(console.shift, 0);
    type(1, 2);
    type(1, 2);
    EXPECT_EQ(console.shift, 0) << "caps lock twice";
    EXPECT_EQ(Typed(), "");

    // Put in as typed: only a press from the keyboard ends a one-shot shift or works caps lock.
    console.PutC(11, false);
    console.PutC('a', false);
    console.PutC('b', false);
    EXPECT_EQ(console.shift, 1);
    console.PutC('c', true);
    console.PutC('d', true);
    EXPECT_EQ(Typed(), "ABCd");
    console.PutC(12, false);
    EXPECT_EQ(console.shift, 0);
    console.PutC(12, true);
    EXPECT_EQ(console.shift, 3);
    console.PutC(12, true);
    EXPECT_EQ(Typed(), "");
    // The device's character queue: its letters follow the shift, which it never ends.
    console.PutC(11, true);
    // Characters from the device's queue are read in the next frame. They follow the shift but
    // never end it, so both come out upper case and shift stays 1.
    input.PutChar('e', 0);
    input.PutChar('f', 0);
    Frame();
    EXPECT_EQ(console.shift, 1);
    EXPECT_EQ(Typed(), "EF");
}

TEST_F(Console, DeviceCharactersWaitWhileAKeyIsPressed) {
    OpenKeyboard();
    console.cursorCol = 4, console.cursorRow = 1; // q
    input.PutChar('z', 0);
    // The press and the device's 'z' reach the same frame; only the key is typed then, and 'z'
    // waits for a frame without a press.
    Press(QK_B);
    EXPECT_EQ(Typed(), "q");
    Frame();
    EXPECT_EQ(Typed(), "z") << "typed in the next frame without a press";
}

TEST_F(Console, TheQueueKeepsTheLast64Characters) {
    std::string all;
    // Codes from '!' (33) up to 'a' (97) stay clear of 0, which ends Typed, and of 10 to 12, which
    // PutC turns into 13 or uses as shift codes. So the 65th character pushes out only the first.
    for (int i = 0; i < 65; ++i) {
        const char c = char('!' + i % 90);
        console.PutC(c, false);
        all += c;
    }
    EXPECT_EQ(Typed(), all.substr(1));
}

TEST_F(Console, TheStylusSelectsAndTypesKeys) {
    OpenKeyboard();
    // Cell ((x - 52) / 8, (y - 149) / 16): (116, 170) is column 8, row 1: the e key.
    input.OnClickDown(116, 170, 0);
    input.OnClickUp(116, 170, 0);
    Frame();
    EXPECT_EQ(console.cursorCol, 8);
    EXPECT_EQ(console.cursorRow, 1);
    EXPECT_EQ(Typed(), "e");
    // Off the keyboard or on a cell without a key nothing changes.
    for (auto [x, y] : {std::pair<int, int>{51, 170}, {268, 170}, {116, 148}, {116, 229}, {60, 220}}) {
        // x 51 and y 148 fall before the keyboard. x 268 gives column 27 and y 229 gives row 5,
        // both past the last. (60, 220) is column 1 of row 4, which has no key.
        input.OnClickDown(x, y, 0);
        input.OnClickUp(x, y, 0);
        Frame();
        EXPECT_EQ(console.cursorCol, 8) << x << "," << y;
        EXPECT_EQ(console.cursorRow, 1) << x << "," << y;
    }
    EXPECT_EQ(Typed(), "");
    // The last pixel column belongs to the last cell.
    input.OnClickDown(267, 150, 0);
    Frame();
    EXPECT_EQ(console.cursorCol, 26);
    EXPECT_EQ(Typed(), "\b");
    // While the stylus is held the cursor follows it; only the click-down typed.
    input.OnClickMove(60, 200); // column 1, row 3: shift
    Frame();
    EXPECT_EQ(console.cursorCol, 1);
    EXPECT_EQ(console.cursorRow, 3);
    input.OnClickUp(60, 200, 0);
    input.OnClickMove(116, 170);
    Frame();
    EXPECT_EQ(console.cursorCol, 1) << "a released stylus moves nothing";
    EXPECT_EQ(Typed(), "");
    EXPECT_EQ(console.shift, 0);
}

// ---- Volume slider ----

TEST_F(Console, SliderOpensOnlyWhenIdle) {
    // A message makes the console busy, so the first OpenSoundChange is ignored. After HideMessage
    // the slider opens with its timer at 0 and the asked volume.
    console.SendMessage("busy");
    console.OpenSoundChange(1);
    EXPECT_EQ(console.Busy(), CONSOLE_MESSAGE);
    console.HideMessage();
    console.OpenSoundChange(1);
    EXPECT_EQ(console.Busy(), CONSOLE_SLIDER);
    EXPECT_EQ(console.timer, 0u);
    EXPECT_EQ(console.sampleMs, 256u);
    EXPECT_EQ(console.volumeWhich, 1);
}

TEST_F(Console, SliderStepsAndLimits) {
    struct Case {
        byte which, before;
        dword key; // held for the frames, 0 none
        int wheel; // notches in the first frame
        int frames;
        byte after;
        const char* why;
    } cases[] = {
        {1, 32, QK_RIGHT, 0, 1, 33, "one step for 16 ms held"},
        {1, 32, QK_RIGHT, 0, 10, 42, "ten frames, ten steps"},
        {0, 32, QK_LEFT, 0, 5, 27, "the effect volume the same way"},
        {1, 62, QK_RIGHT, 0, 10, 64, "never above 64"},
        {1, 3, QK_LEFT, 0, 10, 0, "never below 0"},
        {1, 32, 0, 1, 1, 35, "a wheel notch is three steps"},
        {1, 32, 0, -3, 1, 29, "three notches at once still three"},
        {1, 63, 0, 1, 1, 64, "the wheel stops at 64 too"},
        {1, 32, 0, 0, 10, 32, "no input, no change"},
    };
    // which 1 steps the music volume in CFG_MUSIC_VOLUME and 0 steps the effects in
    // CFG_SOUND_VOLUME, and the sound object follows. The wheel loop calls OnWheelScroll |wheel|
    // times with the full count, so -3 makes three calls of -3. Yet the frame still moves only
    // three steps: 32 - 3 = 29.
    for (const Case& c : cases) {
        config[CFG_MUSIC_VOLUME] = config[CFG_SOUND_VOLUME] = c.before;
        sound.VolumeBgm(c.before);
        sound.VolumeSfx(c.before);
        // SetIdle ends the previous case's slider so that OpenSoundChange, which opens only when
        // idle, works again.
        console.SetIdle();
        console.OpenSoundChange(c.which);
        // Setting the timer to 250 skips the slide, so the first frame already takes input.
        console.timer = 250; // opened
        if (c.key) input.OnKeyDown(c.key);
        for (int n = 0; n < c.wheel || n < -c.wheel; ++n)
            input.OnWheelScroll(c.wheel);
        for (int i = 0; i < c.frames; ++i)
            Frame();
        if (c.key) input.OnKeyUp(c.key);
        EXPECT_EQ(config[c.which ? CFG_MUSIC_VOLUME : CFG_SOUND_VOLUME], c.after) << c.why;
        EXPECT_EQ(config[c.which ? CFG_SOUND_VOLUME : CFG_MUSIC_VOLUME], c.before) << "the other one stays";
        EXPECT_EQ(c.which ? sound.MusicVolume() : sound.EffectVolume(), dword(c.after)) << c.why;
        EXPECT_EQ(console.Busy(), CONSOLE_SLIDER);
    }
}

TEST_F(Console, SliderTakesInputAfterItsSlideAndHeldStepsFollowTheTime) {
    config[CFG_MUSIC_VOLUME] = 32;
    console.OpenSoundChange(1);
    input.OnKeyDown(QK_RIGHT);
    // Fifteen frames are 240 ms of slide; the sixteenth reaches 256 ms and gives one step. So held
    // time during the slide is not turned into steps.
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 32) << "not before 250 ms";
    Frame();
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 33);
    input.OnKeyDown(QK_LEFT);
    Frame();
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 32) << "both held: left is looked at first";
    input.OnKeyUp(QK_RIGHT);
    Frame(40); // two steps, 8 ms carried
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 30);
    // The 8 ms carried plus these 8 make one 16 ms step (30 to 29); the next 5 ms falls short of a
    // step.
    Frame(8);
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 29);
    Frame(5);
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 29);
    input.OnKeyUp(QK_LEFT);
    // Time without a direction held does not pile up into steps for the next hold.
    for (int i = 0; i < 40; ++i)
        Frame();
    input.OnKeyDown(QK_LEFT);
    Frame();
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 28) << "one step for the first 16 ms held";
    input.OnKeyUp(QK_LEFT);
}

TEST_F(Console, SliderStylusSetsTheBarAndClosesOutsideIt) {
    struct Case {
        int x, y;
        byte want;
    } cases[] = {{160, 120, 32}, {54, 114, 0}, {265, 125, 64}, {200, 117, 48}, {100, 124, 8}};
    // The expected values fit one step per 2.5 pixels with 32 at x = 160, clamped to 0 and 64. For
    // example, x = 200 gives 32 + 40 / 2.5 = 48, and x = 54 would fall below 0. Rows 114 to 125
    // lie on the bar.
    for (const Case& c : cases) {
        config[CFG_MUSIC_VOLUME] = 20;
        console.SetIdle();
        console.OpenSoundChange(1);
        console.timer = 250;
        input.OnClickDown(c.x, c.y, 0);
        Frame();
        EXPECT_EQ(config[CFG_MUSIC_VOLUME], c.want) << c.x;
        EXPECT_EQ(console.Busy(), CONSOLE_SLIDER) << "a click on the bar keeps it open";
        input.OnClickUp(c.x, c.y, 0);
        Frame();
    }
    // Held off the bar nothing is set; a click-down outside it closes the slider.
    config[CFG_MUSIC_VOLUME] = 20;
    console.SetIdle();
    console.OpenSoundChange(1);
    console.timer = 250;
    // Row 113 is just above the rows the cases used, so this click-down is off the bar. Nothing is
    // set, and the slider starts its 250 ms closing with the timer back at 0.
    input.OnClickDown(160, 113, 0);
    Frame();
    EXPECT_EQ(config[CFG_MUSIC_VOLUME], 20);
    EXPECT_EQ(console.Busy(), CONSOLE_SLIDER_CLOSING);
    EXPECT_EQ(console.timer, 0u);
    input.OnClickUp(160, 113, 0);
    for (int i = 0; i < 15; ++i)
        Frame();
    EXPECT_EQ(console.Busy(), CONSOLE_SLIDER_CLOSING);
    Frame(10);
    EXPECT_EQ(console.Busy(), CONSOLE_IDLE);
}

TEST_F(Console, SliderClosesWithConfirm) {
    console.OpenSoundChange(0);
    console.timer = 250;
    // QK_B, the key that types on the keyboard, also confirms the slider and closes it.
    Press(QK_B);
    EXPECT_EQ(console.Busy(), CONSOLE_SLIDER_CLOSING);
}

// ---- Message and question ----

TEST_F(Console, MessageLastsTwoSecondsAndTheQuestionAnswers) {
    // 200 characters overflow the message buffer, which keeps sizeof message - 1 of them plus its
    // terminator.
    console.SendMessage(std::string(200, 'm').c_str());
    EXPECT_EQ(std::strlen(console.message), sizeof console.message - 1) << "copied with a bound";
    // A message lasts 2000 ms: busy at 1999, idle after one more millisecond.
    Frame(1999);
    EXPECT_EQ(console.Busy(), CONSOLE_MESSAGE);
    Frame(1);
    EXPECT_EQ(console.Busy(), CONSOLE_IDLE);

    // The question's timer holds the selection, 1 for No and 0 for Yes. It opens on No, so
    // confirming at once answers No and leaves the console idle, while a left press moves to Yes
    // first.
    console.AskConfirm();
    EXPECT_EQ(console.timer, 1u) << "No selected";
    Press(QK_B);
    EXPECT_EQ(console.Busy(), CONSOLE_IDLE) << "answered No";
    console.AskConfirm();
    Press(QK_LEFT);
    EXPECT_EQ(console.timer, 0u);
    Press(QK_B);
    EXPECT_EQ(console.Busy(), CONSOLE_ANSWERED_YES);
}

} // namespace
