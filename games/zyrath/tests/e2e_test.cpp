// zyrath run whole and headless through the host layer: scripted pad, virtual clock and a fixed
// seed, in a temporary folder beside its data. One walk through the intro, the menus, the key
// assignment, the text screens, a started game with its pause menu and back out.
#include "config.h"
#include "e2e_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

const std::string kProgram = std::string(QARN_DIST_DIR) + "/zyrath/zyrath";
const std::string kRes = std::string(QARN_DIST_DIR) + "/zyrath/res";

using e2e::ReadAll;
using e2e::Script;

// The main menu is ready about 620 frames after the start (loading screen, reveal, logo, title
// reveal and slide); every change of menu takes about 110 frames.
Script WholeWalk() {
    Script s;
    s.tap(620, "DOWN"); // Options
    s.tap(630, "B");
    s.taps(760, "DOWN", 3); // Mute
    s.tap(790, "B");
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

TEST_F(ZyrathRun, WithoutItsPacksTheProgramEndsAndSavesTheSettings) {
    ASSERT_EQ(unlink((dir + "/res").c_str()), 0);
    Outcome r = Play(Script{}, "1", 200);
    EXPECT_EQ(r.status, 1) << r.output;
    EXPECT_NE(r.output.find("zyrath: cannot load res/gfx.qpk: No such file or directory"), std::string::npos)
        << r.output;
    EXPECT_EQ(r.cfg.size(), size_t(CFG_SIZE)) << "the settings are saved on the way out";
}

} // namespace
