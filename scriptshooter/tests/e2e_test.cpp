// The real program, headless with a virtual clock: a game played from an input script is
// recorded, its replay is played back, and both runs show the same pictures frame by frame.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kDist = std::string(QARN_DIST_DIR) + "/scriptshooter";

class SsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir("ss-e2e");
        // A private copy of the data folder: the program writes its replays there.
        for (const char* sub : {"script", "sprite", "sound"}) {
            testsupport::RunResult r = testsupport::run("/bin/cp", {"-r", kDist + "/" + sub, dir_ + "/"}, {});
            ASSERT_EQ(r.status, 0) << r.output;
        }
        testsupport::run("/bin/mkdir", {"-p", dir_ + "/replay", dir_ + "/shots1", dir_ + "/shots2"}, {});
    }
    void TearDown() override { testsupport::removeTree(dir_); }

    testsupport::RunResult Play(const std::string& input, int frames, const std::string& shots,
                                const std::string& shot_dir) {
        testsupport::writeText(dir_ + "/input.txt", input);
        return testsupport::run(kDist + "/scriptshooter", {},
                                {{"GP2X_HEADLESS", "1"},
                                 {"GP2X_CLOCK", "virtual"},
                                 {"GP2X_SEED", "42"},
                                 {"GP2X_FB", ""},
                                 {"GP2X_INPUT", dir_ + "/input.txt"},
                                 {"GP2X_MAX_FRAMES", std::to_string(frames)},
                                 {"GP2X_SHOT_DIR", shot_dir},
                                 {"GP2X_SHOTS", shots},
                                 {"GP2X_MENU", MENU_STUB},
                                 {"SS_MENU_MARK", dir_ + "/menu-started"}},
                                dir_);
    }

    std::vector<uint8_t> Shot(const std::string& folder, int frame) {
        char name[32];
        snprintf(name, sizeof name, "/frame-%06d.png", frame);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(testsupport::readPng(folder + name, w, h, rgb)) << folder << name;
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        return rgb;
    }

    static size_t Colours(const std::vector<uint8_t>& rgb) {
        std::set<uint32_t> seen;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            seen.insert(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        return seen.size();
    }

    std::string dir_;
};

// Fires all the time and weaves left and right until the last ship is lost.
std::string GameInput(int start) {
    std::string in = std::to_string(start) + " A+\n";
    for (int f = start + 30, k = 0; f < start + 6000; f += 45, k++) {
        const char* b = k % 2 ? "LEFT" : "RIGHT";
        in += std::to_string(f) + " " + b + "+\n" + std::to_string(f + 30) + " " + b + "-\n";
    }
    return in;
}

// The replay test plays a scripted game and requires the saved replay to reproduce it: screenshots
// taken at the same offsets from the game's first frame must match byte for byte.
TEST_F(SsEndToEnd, ReplayReproducesTheGame) {
    // Game: START at frame 40 on the title; the fade takes 16 frames, the game shows from 57.
    const int game_start = 57, replay_start = 117;
    // Offsets are counted from the first game frame. The game run shoots at 57+k and the replay
    // run at 117+k, so offset 300 is frame 357 in one and 417 in the other.
    const std::vector<int> offsets = {0, 30, 120, 300, 500, 700, 900};
    std::string shots1, shots2;
    for (int k : offsets) {
        // This builds comma lists. The game run gets "57,87,177,357,557,757,957" and the replay
        // run gets "117,147,237,417,617,817,1017".
        shots1 += (shots1.empty() ? "" : ",") + std::to_string(game_start + k);
        shots2 += (shots2.empty() ? "" : ",") + std::to_string(replay_start + k);
    }
    // Firing starts at frame 60, three frames after the game shows. The 3000-frame cap leaves room
    // for the game to end and save its replay.
    auto run1 = Play("40 START+\n42 START-\n" + GameInput(60), 3000, shots1, dir_ + "/shots1");
    ASSERT_EQ(run1.status, 0) << run1.output;
    // This is the name expected for the first replay saved for stage 1 in a fresh folder.
    std::string replay = dir_ + "/replay/rep0001_stage1.lua";
    ASSERT_TRUE(testsupport::fileExists(replay)) << "the game did not end or saved no replay\n"
                                                 << run1.output;
    std::string text = testsupport::readText(replay);
    // rfind with position 0 is a starts-with test. The replay must open with the lines that set up
    // the game state, followed by the rep( data.
    EXPECT_EQ(
        text.rfind(
            "RunScript('game.lua')\nRunScript('stage1.lua')\nVAR_replay=true\nVAR_life=3\nVAR_score=0\nrep(",
            0),
        0u)
        << text.substr(0, 200);

    // Replay: REPLAYS on the title (DOWN, START at 50), then A at frame 100 on the newest.
    auto run2 = Play("40 DOWN+\n42 DOWN-\n50 START+\n52 START-\n100 A+\n102 A-\n",
                     replay_start + offsets.back() + 5, shots2, dir_ + "/shots2");
    // The replay run is capped at 1022 frames, five past its last screenshot at 1017.
    ASSERT_EQ(run2.status, 0) << run2.output;

    // Compare while the recorded game still runs: its last key change bounds it from below.
    int last_key_frame = std::stoi(text.substr(text.rfind("rep(") + 4));
    // std::stoi reads the leading number after the last "rep(" and stops at the first non-digit.
    // Requiring more than 300 guarantees that at least offsets 0 to 300 are compared.
    ASSERT_GT(last_key_frame, 300) << "the recorded game is too short to compare";
    std::vector<uint8_t> previous;
    for (int k : offsets) {
        // Offsets are ascending, so once one reaches the bound, all later ones would too.
        if (k >= last_key_frame) break;
        std::vector<uint8_t> a = Shot(dir_ + "/shots1", game_start + k),
                             b = Shot(dir_ + "/shots2", replay_start + k);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "game frame " << k << " differs between the game and its replay";
        // From offset 120 on, each compared frame must also show more than 12 colours and differ
        // from the previously compared frame, so two identical blank screens cannot pass as a
        // match.
        if (k >= 120) {
            EXPECT_GT(Colours(a), 12u) << "game frame " << k << " shows too little";
            EXPECT_FALSE(a == previous) << "game frame " << k << " did not change";
        }
        previous = a;
    }
}

// Two DOWN presses and START on the title pick the third entry. The run is capped at 400 frames
// and shoots only frame 30, while the title shows.
TEST_F(SsEndToEnd, QuitFromTheTitleStartsTheMenu) {
    auto r =
        Play("40 DOWN+\n42 DOWN-\n50 DOWN+\n52 DOWN-\n60 START+\n62 START-\n", 400, "30", dir_ + "/shots1");
    EXPECT_EQ(r.status, 0) << r.output;
    // The run counts as having started the menu only if the file named by SS_MENU_MARK exists.
    EXPECT_TRUE(testsupport::fileExists(dir_ + "/menu-started")) << r.output;
    std::vector<uint8_t> title = Shot(dir_ + "/shots1", 30);
    EXPECT_GT(Colours(title), 8u) << "the title screen is not visible";
}

// start.lua is overwritten with text that does not parse. With no input and no shots, the program
// must still exit with 0, reach the menu and name the broken script in its output.
TEST_F(SsEndToEnd, BrokenStartScriptStillEndsInTheMenu) {
    testsupport::writeText(dir_ + "/script/start.lua", "this is not lua (\n");
    auto r = Play("", 100, "", dir_ + "/shots1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(testsupport::fileExists(dir_ + "/menu-started"));
    EXPECT_NE(r.output.find("start.lua"), std::string::npos) << r.output;
}

} // namespace
