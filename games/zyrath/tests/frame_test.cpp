// The application frame without a display: key repeat, volume keys, module switching and the
// frame-time reset; and the title's menu logic, key assignment, text wrap and submission code.
#include "zyrath.h"
#include "files_support.h"

#include "host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// This runs during static initialisation, before any test here builds ClassMain or a title, so all
// of them see the virtual clock and headless mode; the final 1 makes setenv overwrite existing
// values.
const bool kVirtualClock = [] {
    setenv("GP2X_CLOCK", "virtual", 1);
    setenv("GP2X_HEADLESS", "1", 1);
    return true;
}();

// Each case puts before into entries 0 to 7, runs one call and expects after. 1 becomes 350 and 2
// becomes 110. Larger counts drop by ms (350 - 16 = 334, 19 - 16 = 3), and a drop passing below 2
// stops at 2 (3 - 16, 110 - 200). Zero and negatives stay.
TEST(Frame, KeyRepeatSteps) {
    struct Case {
        int32_t before;
        dword ms;
        int32_t after;
    } cases[] = {{0, 16, 0},  {1, 16, 350}, {2, 16, 110}, {350, 16, 334}, {18, 16, 2},
                 {19, 16, 3}, {3, 16, 2},   {-5, 16, -5}, {110, 200, 2},  {350, 0, 350}};
    for (const Case& c : cases) {
        int32_t input[INPUT_COUNT] = {};
        for (int i = 0; i < 8; ++i)
            input[i] = c.before;
        input[8] = 1;
        input[20] = c.before;
        ClassMain::CheckInputRates(input, c.ms);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(input[i], c.after) << c.before << " after " << c.ms << " ms";
        EXPECT_EQ(input[8], 1) << "only entries 0 to 7 repeat";
        EXPECT_EQ(input[20], c.before);
    }
}

class App : public ::testing::Test {
  protected:
    // The block is zeroed before ClassMain is built on it, so a nonzero configBlock byte in the
    // construction test could only come from ClassMain.
    void SetUp() override {
        data = std::make_unique<QARNDATA>();
        std::memset(data.get(), 0, sizeof(QARNDATA));
        app = std::make_unique<ClassMain>(data.get());
    }
    std::unique_ptr<QARNDATA> data;
    std::unique_ptr<ClassMain> app;
};

TEST_F(App, ConstructionStartsAtTheIntroWithAZeroBlock) {
    EXPECT_EQ(app->currentModule, dword(MODULE_INTRO));
    EXPECT_EQ(app->moduleParam, dword(PARAM_ENTER));
    for (byte b : app->configBlock)
        ASSERT_EQ(b, 0) << "nothing of memory reaches game.cfg";
}

// The table fits steps of 8 clamped to 0..64: 55 + 8 = 63, 56 + 8 = 64, 60 stops at 64, 9 - 8 = 1,
// 4 stops at 0. Both volumes and the sound front end must agree after each call.
TEST_F(App, VolumeKeysMoveBothVolumesInSteps) {
    struct Case {
        byte before;
        int direction;
        byte after;
    } cases[] = {{60, 1, 64}, {56, 1, 64}, {55, 1, 63}, {4, -1, 0},
                 {8, -1, 0},  {9, -1, 1},  {64, 1, 64}, {0, -1, 0}};
    for (const Case& c : cases) {
        app->configBlock[CFG_SOUND_VOLUME] = c.before;
        app->configBlock[CFG_MUSIC_VOLUME] = c.before;
        app->ChangeVolume(c.direction);
        EXPECT_EQ(app->configBlock[CFG_SOUND_VOLUME], c.after) << int(c.before) << " " << c.direction;
        EXPECT_EQ(app->configBlock[CFG_MUSIC_VOLUME], c.after);
        EXPECT_EQ(app->sound.EffectVolume(), c.after) << "the sound front end follows";
        EXPECT_EQ(app->sound.MusicVolume(), c.after);
    }
}

// A module that records what it is called with and can switch.
struct Calls {
    std::vector<std::string> log;
    dword switchTo = 0, switchParam = 0;
};
// Recorder sits in moduleTable as a plain function, so it reaches the running test's log through
// this pointer, set before the first frame and cleared at the end.
Calls* gCalls = nullptr;
void Recorder(void*, Q2DSurface*, dword* module, dword* param, int32_t*, dword ms) {
    gCalls->log.push_back(std::to_string(*module) + "/" + std::to_string(*param) + "/" + std::to_string(ms));
    if (gCalls->switchTo) {
        *module = gCalls->switchTo;
        *param = gCalls->switchParam;
        gCalls->switchTo = 0;
    }
}

TEST_F(App, ModulesSwitchThroughTheirWordsAndEmptySlotsEndTheProgram) {
    Calls calls;
    gCalls = &calls;
    app->LinkData();
    // After LinkData the table is emptied and only slots 1 and 2 refilled, so any other module
    // number hits an empty slot.
    std::memset(app->moduleTable, 0, sizeof app->moduleTable);
    app->moduleTable[1] = Recorder;
    app->moduleTable[2] = Recorder;
    // The settings file is written into the working directory when the program ends, so the test
    // works inside a temporary folder and returns afterwards.
    qarn_files_test::TempDir folder;
    char* old = getcwd(nullptr, 0);
    ASSERT_EQ(chdir(folder.path.c_str()), 0);

    app->OnNextFrame(nullptr, 16);
    calls.switchTo = 2;
    calls.switchParam = PARAM_ENTER;
    // With resetFrameTime set, the 500 ms frame reaches the module as 0 ms. Recorder switches to 2
    // during that frame, so the next one logs module 2 with the normal 16 ms.
    app->mainData.resetFrameTime = 1;
    app->OnNextFrame(nullptr, 500);
    app->OnNextFrame(nullptr, 16);
    EXPECT_EQ(calls.log, (std::vector<std::string>{"1/1/16", "1/1/0", "2/1/16"}))
        << "resetFrameTime gives one frame of 0 ms";

    // The empty slot takes two frames: the first only turns the module into MODULE_QUIT, and the
    // second sets the quitting status and saves game.cfg. The unchanged log size shows neither
    // frame called Recorder.
    app->currentModule = 5; // an empty slot
    app->OnNextFrame(nullptr, 16);
    EXPECT_EQ(app->currentModule, dword(MODULE_QUIT));
    EXPECT_NE(app->GetAppStatus(), QSTATUS_QUITTING);
    app->OnNextFrame(nullptr, 16);
    EXPECT_EQ(app->GetAppStatus(), QSTATUS_QUITTING) << "16 or more ends the program";
    EXPECT_EQ(access("game.cfg", F_OK), 0) << "after saving the settings";
    EXPECT_EQ(calls.log.size(), 3u);

    if (chdir(old) != 0) std::abort();
    std::free(old);
    gCalls = nullptr;
}

TEST_F(App, ButtonsFillTheInputArray) {
    app->LinkData();
    zcfg::Reset(app->configBlock);
    QBUTTONLIST& b = app->buttonList;
    // Entries 4 to 7 get the four directions here. Fire and pause come from the defaults that
    // zcfg::Reset writes, which map B and START in this test.
    b.key[4] = QK_UP, b.key[5] = QK_DOWN, b.key[6] = QK_LEFT, b.key[7] = QK_RIGHT;
    app->OnButtonDown(QK_LEFT, &b);
    app->OnButtonDown(QK_B, &b);
    app->OnButtonDown(QK_START, &b);
    EXPECT_EQ(app->inputState[INPUT_LEFT], 1);
    EXPECT_EQ(app->inputState[INPUT_FIRE], 1);
    EXPECT_EQ(app->inputState[INPUT_PAUSE], 1);
    EXPECT_EQ(app->inputState[INPUT_LAST_KEY], int32_t(QK_START));
    app->OnButtonUp(QK_B, &b);
    EXPECT_EQ(app->inputState[INPUT_FIRE], 0);
    EXPECT_EQ(app->inputState[INPUT_LAST_KEY], int32_t(QK_START)) << "a release leaves the last key";
}

// ---- Title ----

class Title : public ::testing::Test {
  protected:
    // Every pointer in data is set to a fixture member before the title is linked, because Manage
    // with PARAM_LINK receives the block through its int32_t* argument.
    void SetUp() override {
        input.SetDefaultMappings();
        std::memset(&core, 0, sizeof core);
        core.input = &input;
        core.math = &math;
        zcfg::Reset(config);
        data.config = config;
        data.core = &core;
        data.console = &console;
        data.sound = &sound;
        data.graphics = &graphics;
        data.player = &player;
        buttons = QBUTTONLIST{};
        buttons.key[4] = QK_UP, buttons.key[5] = QK_DOWN, buttons.key[6] = QK_LEFT, buttons.key[7] = QK_RIGHT;
        data.buttons = &buttons;
        title = std::make_unique<ClassTitle>();
        dword link = PARAM_LINK;
        title->Manage(nullptr, nullptr, &link, reinterpret_cast<int32_t*>(&data), 0);
    }
    void Press(dword key) {
        input.OnKeyDown(key);
        input.OnKeyUp(key);
    }
    ClassQInput input;
    ClassQMath math;
    QCD core;
    byte config[CFG_SIZE] = {};
    MAINDATA data{};
    ClassConsole console;
    ClassSound sound;
    ClassGraphics graphics;
    ClassPlayer player{};
    QBUTTONLIST buttons;
    std::unique_ptr<ClassTitle> title;
};

// On the main menu the selection wraps both ways between 0 and 6. Moving answers 0, and confirming
// with B on item 0 answers 1.
TEST_F(Title, MenuSelectionWraps) {
    title->currentMenu = MENU_MAIN;
    title->selection = 0;
    Press(QK_UP);
    EXPECT_EQ(title->HandleMenuInput(nullptr), 0);
    EXPECT_EQ(title->selection, 6) << "up from Start Game selects Quit Game";
    Press(QK_DOWN);
    title->HandleMenuInput(nullptr);
    EXPECT_EQ(title->selection, 0);
    Press(QK_B);
    EXPECT_EQ(title->HandleMenuInput(nullptr), 1) << "confirm answers Start Game's action";
}

// Slots 0, 1 and 2 are fire, auto and pause, reset to B, SELECT and START before each case. A key
// already in another slot swaps with it; volume or direction keys are refused and all three stay
// unchanged.
TEST_F(Title, SetKeySwapsAndRefuses) {
    struct Case {
        byte slot;
        dword key;
        bool answer;
        dword fire, autoKey, pause;
    } cases[] = {
        {0, QK_START, true, QK_START, QK_SELECT, QK_B}, // Pause had it: gets Fire's old key
        {0, QK_A, true, QK_A, QK_SELECT, QK_START},        {1, QK_VOLUP, false, QK_B, QK_SELECT, QK_START},
        {2, QK_VOLDOWN, false, QK_B, QK_SELECT, QK_START}, {0, QK_LEFT, false, QK_B, QK_SELECT, QK_START},
        {2, QK_B, true, QK_START, QK_SELECT, QK_B}};
    for (const Case& c : cases) {
        title->workingKeys[0] = QK_B, title->workingKeys[1] = QK_SELECT, title->workingKeys[2] = QK_START;
        EXPECT_EQ(title->SetKey(c.slot, c.key), c.answer) << int(c.slot) << " " << c.key;
        EXPECT_EQ(title->workingKeys[0], c.fire);
        EXPECT_EQ(title->workingKeys[1], c.autoKey);
        EXPECT_EQ(title->workingKeys[2], c.pause);
    }
}

// Return resumes the level with PARAM_RUN, turns the held fire and pause entries into 2 and clears
// wheelPush. Quit sends the level param 0x8002 from the pause menu, but MODULE_QUIT from the main
// menu.
TEST_F(Title, PauseMenuResumeAndQuit) {
    int32_t in[INPUT_COUNT] = {};
    dword module = MODULE_TITLE, param = PARAM_RUN;
    title->currentMenu = MENU_PAUSE;
    in[INPUT_FIRE] = 300;
    in[INPUT_PAUSE] = 1;
    player.wheelPush = 9;
    title->DoAction(TITLE_ACT_RETURN, &module, &param, in);
    EXPECT_EQ(module, dword(MODULE_LEVEL));
    EXPECT_EQ(param, dword(PARAM_RUN)) << "play resumes";
    EXPECT_EQ(in[INPUT_FIRE], 2) << "held keys are not new presses";
    EXPECT_EQ(in[INPUT_PAUSE], 2);
    EXPECT_EQ(player.wheelPush, 0);

    module = MODULE_TITLE;
    title->DoAction(TITLE_ACT_QUIT, &module, &param, in);
    EXPECT_EQ(module, dword(MODULE_LEVEL));
    EXPECT_EQ(param, dword(0x8002)) << "the level ends the game";
    title->currentMenu = MENU_MAIN;
    title->DoAction(TITLE_ACT_QUIT, &module, &param, in);
    EXPECT_EQ(module, dword(MODULE_QUIT));
}

// SetKey changes only the working keys: the stored fire key stays B until Done copies them into
// the config, while reset writes the default keys to the config at once.
TEST_F(Title, KeyAssignmentTakesEffectOnlyWithDoneAndResetWritesTheDefaults) {
    int32_t in[INPUT_COUNT] = {};
    dword module = MODULE_TITLE, param = PARAM_RUN;
    title->DoAction(TITLE_ACT_ASSIGN_KEYS, &module, &param, in);
    EXPECT_EQ(title->nextMenu, MENU_KEYS);
    EXPECT_EQ(title->nextSelection, 4) << "Done selected";
    title->SetKey(0, QK_A);
    EXPECT_EQ(zcfg::Get32(config, CFG_KEY_FIRE), dword(QK_B));
    title->currentMenu = MENU_KEYS;
    title->DoAction(TITLE_ACT_KEYS_DONE, &module, &param, in);
    EXPECT_EQ(zcfg::Get32(config, CFG_KEY_FIRE), dword(QK_A));
    title->DoAction(TITLE_ACT_RESET_KEYS, &module, &param, in);
    EXPECT_EQ(zcfg::Get32(config, CFG_KEY_FIRE), 14u);
    EXPECT_EQ(zcfg::Get32(config, CFG_KEY_AUTO), 10u);
    EXPECT_EQ(zcfg::Get32(config, CFG_KEY_PAUSE), 9u);
}

// Per the table, a doubled line feed counts once and a line feed plus carriage return leaves a
// blank line. Other control bytes vanish, and lines break at the last space that fits. A word
// wider than the line breaks at 30 / 6 = 5 letters with a trailing line feed. Zero-width text
// breaks after 62 characters.
TEST(TitleText, LineFeeds) {
    auto six = [](char) { return int32_t(6); };
    auto none = [](char) { return int32_t(0); };
    struct Case {
        const char* what;
        std::string source;
        std::function<int32_t(char)> width;
        int32_t maxWidth;
        std::string wrapped;
    } cases[] = {
        {"double line feed", "ab\n\ncd", none, 308, "ab\ncd"},
        {"paragraph", "ab\n\rcd", none, 308, "ab\n\ncd"},
        {"controls dropped",
         "a\tb\x01"
         "c",
         none, 308, "abc"},
        {"wrap at the last space", "aaaa bbbb", six, 48, "aaaa\nbbbb"},
        {"a space at the edge", "aaaa bbbb", six, 30, "aaaa\nbbbb"},
        {"long word", "abcdefghij", six, 30, "abcde\nfghij\n"},
        {"62 characters", std::string(70, 'x'), none, 308, std::string(62, 'x') + "\n" + std::string(8, 'x')},
    };
    for (const Case& c : cases) {
        char out[256];
        CalculateLineFeed(out, sizeof out, c.source.c_str(), c.width, c.maxWidth);
        EXPECT_EQ(std::string(out), c.wrapped) << c.what;
    }
    char tiny[8];
    CalculateLineFeed(tiny, sizeof tiny, "a long text that does not fit", none, 308);
    EXPECT_LT(std::strlen(tiny), sizeof tiny) << "the destination's capacity holds";
}

// Words of 1 to 9 letters at 5 pixels each: every output line must fit 308 pixels, which allows 61
// characters, and the 62-character cap.
TEST(TitleText, WidthsStayWithinTheLine) {
    std::string text;
    for (int i = 0; i < 60; ++i)
        text += std::string(size_t(i % 9 + 1), char('a' + i % 26)) + " ";
    char out[2048];
    CalculateLineFeed(
        out, sizeof out, text.c_str(), [](char) { return int32_t(5); }, 308);
    size_t start = 0;
    std::string w = out;
    while (start < w.size()) {
        size_t end = w.find('\n', start);
        if (end == std::string::npos) end = w.size();
        EXPECT_LE((end - start) * 5, 308u) << w.substr(start, end - start);
        EXPECT_LE(end - start, 62u);
        start = end + 1;
    }
}

// Scores up to 0xFFFFFF encode to 9 characters and decode back with the game number. 1 << 24, one
// past that range, is refused and leaves the output untouched.
TEST(TitleText, SubmissionCodeRoundTrip) {
    const char* t = ZYRATH_SUBMIT_TEMPLATE;
    for (dword score : {0u, 1u, 10000u, 123456u, 0xFFFFFFu}) {
        char code[32] = "";
        ASSERT_TRUE(EncodeHighscore(t, ZYRATH_SUBMIT_KEY, ZYRATH_SUBMIT_GAME, score, code));
        EXPECT_EQ(std::strlen(code), 9u);
        dword game = 0, back = 0;
        EXPECT_TRUE(DecodeHighscore(t, ZYRATH_SUBMIT_KEY, &game, &back, code)) << code;
        EXPECT_EQ(back, score);
        EXPECT_EQ(game, ZYRATH_SUBMIT_GAME);
        int rejected = 0;
        for (int d = 0; d < 9; ++d) {
            char changed[32];
            std::strcpy(changed, code);
            // Each digit in turn becomes '0', or '1' where it already was '0', so the code differs
            // in exactly one place.
            changed[d] = changed[d] == '0' ? '1' : '0';
            rejected += !DecodeHighscore(t, ZYRATH_SUBMIT_KEY, &game, &back, changed);
        }
        EXPECT_GE(rejected, 6) << "a changed digit is caught in most cases";
    }
    char code[32] = "unset";
    EXPECT_FALSE(EncodeHighscore(t, ZYRATH_SUBMIT_KEY, ZYRATH_SUBMIT_GAME, 1u << 24, code));
    EXPECT_STREQ(code, "unset") << "the output is left as it was";
    for (const char* bad : {"", "12345678", "1234567890", "12345678g", "abcdefabc"})
        EXPECT_FALSE(DecodeHighscore(t, ZYRATH_SUBMIT_KEY, nullptr, nullptr, bad)) << bad;
}

// A huge first step returns false and sets the counter to 384, after which only the 40th step of
// 16 ms answers true. For tile 0x23 the expected box fits 15-pixel tiles at column 3, row 2: 3 x
// 15 = 45, 2 x 15 = 30, 45 + 15 = 60.
TEST(Graphics, TransitionTileAndStripAddressing) {
    ClassGraphics g;
    Q2DSurface target;
    EXPECT_FALSE(g.Transition(&target, 0xFFFFFF));
    EXPECT_EQ(g.transitionCounter, 384u);
    for (int step = 1; step <= 40; ++step)
        EXPECT_EQ(g.Transition(&target, 16), step == 40) << step;
    tagRECT r;
    ClassGraphics::TileRect(&r, 0x23);
    EXPECT_EQ(r.left, 45);
    EXPECT_EQ(r.top, 30);
    EXPECT_EQ(r.right, 60);
    ClassGraphics::SpriteRect(&r, 128, 128, 10, 32, 16);
    EXPECT_EQ(r.left, 0) << "frame 4 of a strip of width 32 on a sheet 128 wide";
    EXPECT_EQ(r.top, 26);
    ClassGraphics::SpriteRect(&r, 128, -32, 40, 32, 16);
    EXPECT_EQ(r.left, 96) << "a negative x wraps to the band above";
    EXPECT_EQ(r.top, 24);
}

} // namespace
