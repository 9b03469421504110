// zyrath run whole and headless through the host layer: scripted pad, virtual clock and a fixed
// seed, in a temporary folder beside its data. One walk through the intro, the menus, the key
// assignment, the text screens, a started game with its pause menu and back out.
#include "config.h"
#include "e2e_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kProgram = std::string(QARN_DIST_DIR) + "/zyrath/zyrath";
const std::string kRes = std::string(QARN_DIST_DIR) + "/zyrath/res";

using e2e::ReadAll;
using e2e::Script;

// The main menu is ready about 620 frames after the start (loading screen, reveal, logo, title
// reveal and slide); every change of menu takes about 110 frames. This one: Options, Mute
// toggled, and back on the Options menu (the program goes on until it is ended).
Script ToggleMute() {
    Script s;
    s.tap(620, "DOWN"); // Options
    s.tap(630, "B");
    s.taps(760, "DOWN", 3); // Mute
    s.tap(790, "B");
    return s;
}

// Then every other screen, saving on the way out.
Script WholeWalk() {
    Script s = ToggleMute();
    s.taps(800, "DOWN", 2); // Return
    s.tap(820, "B");
    s.tap(950, "DOWN"); // Assign Keys
    s.tap(960, "B");
    s.taps(1090, "UP", 4); // from Done up to Fire
    s.tap(1130, "B");
    s.tap(1140, "A");        // the key for Fire
    s.taps(1150, "DOWN", 4); // Done
    s.tap(1190, "B");
    s.tap(1320, "DOWN"); // Highscores
    s.tap(1330, "B");
    s.tap(1420, "B");
    s.tap(1510, "DOWN"); // Help
    s.tap(1520, "B");
    s.tap(1630, "B");
    s.tap(1720, "DOWN"); // Credits
    s.tap(1730, "B");
    s.tap(1820, "B");
    s.taps(1880, "UP", 5); // Start Game
    s.tap(1930, "B");
    s.tap(2000, "START"); // pause, once the level has slid in
    s.tap(2060, "UP");    // Quit in the pause menu
    s.tap(2070, "B");
    s.tap(2180, "UP"); // Quit Game
    s.tap(2190, "B");
    return s;
}

// "game.cfg" as the game writes it: the defaults with mute as given, checksums over the block.
std::vector<uint8_t> DefaultsWithMute(byte mute) {
    byte block[CFG_SIZE] = {};
    zcfg::Reset(block);
    block[CFG_MUTE] = mute;
    dword a, b;
    zcfg::Checksums(block, a, b);
    zcfg::Set32(block, CFG_CHECK_A, a);
    zcfg::Set32(block, CFG_CHECK_B, b);
    return std::vector<uint8_t>(block, block + CFG_SIZE);
}

struct Outcome {
    int status = -1;
    std::string output;
    std::vector<uint8_t> cfg, audio;
    std::vector<std::vector<uint8_t>> shots;
};

class ZyrathRun : public ::testing::Test {
  protected:
    void SetUp() override {
        dir = testsupport::makeTempDir("zyrath");
        ASSERT_EQ(symlink(kRes.c_str(), (dir + "/res").c_str()), 0);
    }
    void TearDown() override { testsupport::removeTree(dir); }

    Outcome Play(const Script& script, const std::string& shots, int maxFrames = 4000) {
        testsupport::writeText(dir + "/input.txt", script.text);
        std::string shotDir = dir + "/shots";
        testsupport::removeTree(shotDir);
        std::remove((dir + "/audio.wav").c_str());
        auto r = testsupport::run(kProgram, {},
                                  {{"GP2X_HEADLESS", "1"},
                                   {"GP2X_CLOCK", "virtual"},
                                   {"GP2X_SEED", "7"},
                                   {"GP2X_MENU", ""},
                                   {"GP2X_INPUT", dir + "/input.txt"},
                                   {"GP2X_MAX_FRAMES", std::to_string(maxFrames)},
                                   {"GP2X_SHOT_DIR", shotDir},
                                   {"GP2X_SHOTS", shots},
                                   {"GP2X_AUDIO_OUT", dir + "/audio.wav"}},
                                  dir);
        Outcome out;
        out.status = r.status;
        out.output = r.output;
        out.cfg = ReadAll(dir + "/game.cfg");
        out.audio = ReadAll(dir + "/audio.wav");
        size_t start = 0;
        while (start < shots.size()) {
            size_t comma = shots.find(',', start);
            std::string f =
                shots.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06d.png", std::atoi(f.c_str()));
            out.shots.push_back(ReadAll(shotDir + name));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        return out;
    }

    // Mean absolute sample of the capture between two times in seconds.
    static double Level(const std::vector<uint8_t>& wav, double from, double to) {
        if (wav.size() < 44) return -1;
        const uint32_t rate = wav[24] | wav[25] << 8 | wav[26] << 16, channels = wav[22];
        const size_t a = 44 + size_t(from * rate) * channels * 2, b = 44 + size_t(to * rate) * channels * 2;
        double sum = 0;
        size_t n = 0;
        for (size_t i = a; i + 1 < wav.size() && i < b; i += 2, ++n)
            sum += std::abs(int16_t(wav[i] | wav[i + 1] << 8));
        return n ? sum / double(n) : -1;
    }

    // What the walk's pictures show, at places its fixed clock and seed keep: the loading
    // screen, the main menu with its seven items and the first one lit, and the pause menu's four
    // items over the play picture with the ship and a full shield bar.
    void ExpectWhatTheWalkShows() {
        const std::string folder = dir + "/shots";
        auto light = [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; };
        // Menu items are boxes 23 pixels apart; their texts light glyphs with dark outlines.
        auto itemText = [&](const e2e::Picture& p, int top) {
            return p.Count(95, top + 3, 226, top + 16, light);
        };

        const e2e::Picture loading = e2e::Shot(folder, 150);
        ASSERT_TRUE(loading.ok);
        EXPECT_GT(loading.Count(60, 60, 260, 110, light), 1000) << "the logo";
        EXPECT_GT(loading.Count(130, 188, 190, 204,
                                [](int r, int g, int b) { return r > 150 && g > 150 && b > 150; }),
                  40)
            << "\"Loading\"";

        const e2e::Picture menu = e2e::Shot(folder, 600);
        ASSERT_TRUE(menu.ok);
        EXPECT_GT(
            menu.Count(80, 5, 240, 36, [](int r, int g, int b) { return r > 180 && g > 180 && b > 180; }),
            1000)
            << "the logo";
        for (int i = 0; i < 7; ++i)
            EXPECT_GT(itemText(menu, 37 + 23 * i), 60) << "main menu item " << i;
        EXPECT_EQ(itemText(menu, 37 + 23 * 7), 0) << "seven items";
        auto lit = [](int r, int, int b) { return r >= 125 && r <= 160 && b >= 125 && b <= 170; };
        EXPECT_GT(menu.Count(95, 40, 226, 53, lit), 1000) << "Start Game is selected";
        EXPECT_LT(menu.Count(95, 63, 226, 76, lit), 50) << "Options is not";

        const e2e::Picture pause = e2e::Shot(folder, 2050);
        ASSERT_TRUE(pause.ok);
        for (int i = 0; i < 4; ++i)
            EXPECT_GT(itemText(pause, 71 + 23 * i), 60) << "pause menu item " << i;
        auto red = [](int r, int g, int b) { return r > 60 && r > 2 * g && r > 2 * b; };
        EXPECT_GT(pause.Count(106, 187, 310, 198, red), 2000) << "the HUD's shield bar, full";
        EXPECT_GT(pause.Count(0, 70, 30, 95, [](int r, int g, int b) { return r + g + b > 400; }), 100)
            << "the ship at the view's left";
    }

    std::string dir;
};

TEST_F(ZyrathRun, WalkThroughEveryScreenSavesTheSettingsAndRepeatsExactly) {
    const std::string shots = "150,600,700,1420,1640,1800,1950,2050";
    Outcome first = Play(WholeWalk(), shots);
    ASSERT_EQ(first.status, 0) << first.output;

    // "game.cfg": the defaults with Fire on A and mute on, checksums over the block.
    byte expected[CFG_SIZE] = {};
    zcfg::Reset(expected);
    zcfg::Set32(expected, CFG_KEY_FIRE, QK_A);
    expected[CFG_MUTE] = 1;
    dword a, b;
    zcfg::Checksums(expected, a, b);
    zcfg::Set32(expected, CFG_CHECK_A, a);
    zcfg::Set32(expected, CFG_CHECK_B, b);
    ASSERT_EQ(first.cfg.size(), size_t(CFG_SIZE));
    EXPECT_EQ(std::memcmp(first.cfg.data(), expected, CFG_SIZE), 0);

    // Music plays once the title starts and falls silent with mute.
    EXPECT_GT(Level(first.audio, 9.0, 10.0), 100.0) << "the title theme";
    EXPECT_EQ(Level(first.audio, 13.5, 20.0), 0.0) << "muted";
    for (const auto& shot : first.shots)
        EXPECT_FALSE(shot.empty());
    ExpectWhatTheWalkShows();

    Script quit;
    quit.tap(620, "UP"); // Quit Game
    quit.tap(630, "B");
    Outcome second = Play(quit, "1");
    ASSERT_EQ(second.status, 0) << second.output;
    EXPECT_EQ(second.cfg, first.cfg) << "a second run keeps the file";
    EXPECT_TRUE(second.audio.empty()) << "started muted, the device never opens";

    // Same script, clock and seed from the same start: the same pictures, file and sound.
    std::remove((dir + "/game.cfg").c_str());
    Outcome third = Play(WholeWalk(), shots);
    EXPECT_EQ(third.cfg, first.cfg);
    EXPECT_TRUE(third.audio == first.audio) << "the audio capture repeats";
    ASSERT_EQ(third.shots.size(), first.shots.size());
    for (size_t i = 0; i < first.shots.size(); ++i)
        EXPECT_TRUE(third.shots[i] == first.shots[i]) << "screenshot " << i;
}

TEST_F(ZyrathRun, TheVolumeSliderCoversItsStylusAreaWithItsLabel) {
    Script s;
    s.tap(620, "DOWN"); // Options
    s.tap(630, "B");
    s.tap(760, "DOWN"); // Music Volume
    s.tap(770, "B");
    Outcome run = Play(s, "830", 840);
    ASSERT_EQ(run.status, 0) << run.output;
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(testsupport::readPng(dir + "/shots/frame-000830.png", w, h, rgb));
    ASSERT_EQ(w, 320);
    auto white = [&](int x, int y) {
        const uint8_t* c = &rgb[size_t(3 * (y * w + x))];
        return c[0] > 230 && c[1] > 230 && c[2] > 230;
    };
    auto run_of_white = [&](int y) {
        int best = 0, n = 0;
        for (int x = 0; x < 320; ++x) {
            n = white(x, y) ? n + 1 : 0;
            best = std::max(best, n);
        }
        return best;
    };
    // The white frame one pixel outside the panel (x 54 to 265) spans the stylus area, the bar the
    // stylus's 0 to 64 (160 pixels).
    EXPECT_GE(run_of_white(113), 212) << "the frame's top";
    EXPECT_GE(run_of_white(120), 150) << "the bar";
    EXPECT_LE(run_of_white(120), 215);
    for (int y = 114; y <= 126; ++y) {
        EXPECT_TRUE(white(53, y)) << "left side, row " << y;
        EXPECT_TRUE(white(266, y)) << "right side, row " << y;
    }
    // The label and value above it: font pixels in the rows of its panel.
    int text = 0;
    for (int y = 94; y < 110; ++y)
        for (int x = 100; x < 220; ++x)
            text += white(x, y);
    EXPECT_GT(text, 60) << "\"Music Volume: 24\"";
}

// The overlay's panels and the credits' version band are see-through: what lies under them must
// not be drawn there. The options menu under the volume slider and under the Erase Scores
// question, whose chosen answer is lit, then the credits scrolled up to the logo.
TEST_F(ZyrathRun, NothingShowsThroughThePanelsTheBandOrTheLogo) {
    Script s;
    s.tap(620, "DOWN"); // Options
    s.tap(630, "B");
    s.taps(760, "DOWN", 2); // Sound Volume
    s.tap(780, "B");
    s.tap(850, "B");        // the slider closes
    s.taps(880, "DOWN", 2); // Erase Scores
    s.tap(900, "B");
    s.tap(940, "RIGHT");     // from No to Yes
    s.tap(970, "B");         // erased: back to the main menu on Options
    s.taps(1100, "DOWN", 4); // Credits
    s.tap(1150, "B");
    Outcome run = Play(s, "600,840,930,960,1450,1750,1900", 1901);
    ASSERT_EQ(run.status, 0) << run.output;
    const std::string folder = dir + "/shots";
    const e2e::Picture menu = e2e::Shot(folder, 600), slider = e2e::Shot(folder, 840),
                       no = e2e::Shot(folder, 930), yes = e2e::Shot(folder, 960);
    ASSERT_TRUE(menu.ok && slider.ok && no.ok && yes.ok);

    // Under the panels lie "Mute: Off" (row 120) and "Sound Volume" (row 97); their light glyphs
    // would lift the panel's blue (74, 52, 198) to about (132, 109, 247). Left out are the slider's
    // line (row 120) and tick (x 140), and the question's answers (from row 124).
    auto lifted = [](int, int g, int) { return g > 95; };
    int throughSlider = 0;
    for (int y = 114; y < 126; ++y)
        if (y < 117 || y > 123) throughSlider += slider.Count(96, y, 169, y + 1, lifted);
    EXPECT_LT(throughSlider, 10) << "\"Mute: Off\" under the volume slider";
    EXPECT_LT(no.Count(96, 115, 224, 124, lifted), 10) << "the items under the question";

    // The chosen answer in yellow in its box, the other one grey: No at first, then Yes.
    auto yellow = [](int r, int g, int b) { return r > 200 && g > 180 && b < 140; };
    const struct {
        const e2e::Picture& shot;
        const char* chosen;
        int yesLit, noLit;
    } answers[] = {{no, "No", 0, 1}, {yes, "Yes", 1, 0}};
    for (const auto& a : answers) {
        const int yesYellow = a.shot.Count(133, 124, 160, 141, yellow),
                  noYellow = a.shot.Count(165, 124, 184, 141, yellow);
        EXPECT_EQ(yesYellow > 30, a.yesLit == 1) << a.chosen << " chosen: Yes has " << yesYellow;
        EXPECT_EQ(noYellow > 30, a.noLit == 1) << a.chosen << " chosen: No has " << noYellow;
    }

    // The credits: the logo's rows (0 to 36) stay as the title picture shows them in the main
    // menu, and the version band (from its black line at row 223) stays the same while different
    // lines pass under it.
    const e2e::Picture early = e2e::Shot(folder, 1450), late = e2e::Shot(folder, 1900);
    ASSERT_TRUE(early.ok && late.ok);
    for (int frame : {1450, 1750, 1900}) {
        const e2e::Picture credits = e2e::Shot(folder, frame);
        ASSERT_TRUE(credits.ok);
        int changed = 0;
        for (int y = 0; y < 37; ++y)
            for (int x = 0; x < 320; ++x)
                changed += std::memcmp(credits.at(x, y), menu.at(x, y), 3) != 0;
        EXPECT_EQ(changed, 0) << "credit lines over the logo at frame " << frame;
    }
    int bandChanged = 0;
    for (int y = 223; y < 240; ++y)
        for (int x = 0; x < 320; ++x)
            bandChanged += std::memcmp(early.at(x, y), late.at(x, y), 3) != 0;
    EXPECT_EQ(bandChanged, 0) << "credit lines under the version band";
    EXPECT_NE(std::memcmp(early.rgb.data(), late.rgb.data(), early.rgb.size()), 0) << "the credits scroll";
}

TEST_F(ZyrathRun, WithoutItsPacksTheProgramEndsAndSavesTheSettings) {
    ASSERT_EQ(unlink((dir + "/res").c_str()), 0);
    Outcome r = Play(Script{}, "1", 200);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("zyrath: cannot load res/gfx.qpk: No such file or directory"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.cfg.size(), size_t(CFG_SIZE)) << "the settings are saved on the way out";
}

} // namespace

// Switched off with changed options (the frame limit, SIGTERM), the game keeps them; switched off
// without a change it leaves "game.cfg" as it was, not even written again.
TEST_F(ZyrathRun, SwitchedOffTheGameKeepsChangedOptionsAndTouchesNothingElse) {
    const std::string cfg = dir + "/game.cfg";
    Outcome muted = Play(ToggleMute(), "1", 900);
    ASSERT_EQ(muted.status, 0) << muted.output;
    EXPECT_EQ(muted.cfg, DefaultsWithMute(1)) << "mute changed, then the frame limit";

    // An old time on the file shows whether it was written again.
    const timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, cfg.c_str(), old, 0), 0);
    Script idle;
    idle.tap(620, "DOWN"); // Options and back, nothing changed
    idle.tap(630, "B");
    idle.taps(760, "DOWN", 5); // Return
    idle.tap(820, "B");
    Outcome same = Play(idle, "1", 900);
    ASSERT_EQ(same.status, 0) << same.output;
    EXPECT_EQ(same.cfg, muted.cfg);
    struct stat st {};
    ASSERT_EQ(stat(cfg.c_str(), &st), 0);
    EXPECT_EQ(st.st_mtim.tv_sec, old[0].tv_sec) << "not written again";
    EXPECT_EQ(st.st_mtim.tv_nsec, 0);

    // Mute back off, then SIGTERM once the option has changed (a picture well after it marks the
    // time): the program ends with status 0 and keeps it.
    testsupport::writeText(dir + "/input.txt", ToggleMute().text);
    testsupport::removeTree(dir + "/shots");
    const std::string shell =
        "\"$0\" & pid=$!; n=0; "
        "while [ ! -e shots/frame-000900.png ] && [ $n -lt 600 ]; do sleep 0.1; n=$((n+1)); done; "
        "kill -TERM $pid; wait $pid";
    auto r = testsupport::run("/bin/sh", {"-c", shell, kProgram},
                              {{"GP2X_HEADLESS", "1"},
                               {"GP2X_CLOCK", "virtual"},
                               {"GP2X_SEED", "7"},
                               {"GP2X_MENU", ""},
                               {"GP2X_INPUT", dir + "/input.txt"},
                               {"GP2X_MAX_FRAMES", ""},
                               {"GP2X_SHOT_DIR", dir + "/shots"},
                               {"GP2X_SHOTS", "900"}},
                              dir);
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(ReadAll(cfg), DefaultsWithMute(0)) << "mute changed, then SIGTERM";
}
