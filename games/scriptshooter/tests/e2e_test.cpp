// The real program, headless with a virtual clock: a game played from an input script is
// recorded, its replay is played back, and both runs show the same pictures frame by frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

const std::string kDist = std::string(QARN_DIST_DIR) + "/scriptshooter";

class SsEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ = testsupport::makeTempDir("ss-e2e");
        CopyData(dir_);
        testsupport::run("/bin/mkdir", {"-p", dir_ + "/shots1", dir_ + "/shots2"}, {});
    }
    void TearDown() override { testsupport::removeTree(dir_); }

    // A private copy of the data folder: the program writes its replays and best score there.
    static void CopyData(const std::string& folder) {
        for (const char* sub : {"script", "sprite", "sound"}) {
            testsupport::RunResult r =
                testsupport::run("/bin/cp", {"-r", kDist + "/" + sub, folder + "/"}, {});
            ASSERT_EQ(r.status, 0) << r.output;
        }
        testsupport::run("/bin/mkdir", {"-p", folder + "/replay"}, {});
    }

    // Runs the program in a data folder; settings are added to (or, empty, taken from) the test's.
    testsupport::RunResult RunIn(const std::string& folder, const std::string& input, int frames,
                                 const std::string& shots, const std::string& shot_dir,
                                 const std::map<std::string, std::string>& settings = {}) {
        testsupport::writeText(folder + "/input.txt", input);
        std::map<std::string, std::string> env = {{"GP2X_HEADLESS", "1"},
                                                  {"GP2X_CLOCK", "virtual"},
                                                  {"GP2X_SEED", "42"},
                                                  {"GP2X_FB", ""},
                                                  {"GP2X_INPUT", folder + "/input.txt"},
                                                  {"GP2X_MAX_FRAMES", std::to_string(frames)},
                                                  {"GP2X_SHOT_DIR", shot_dir},
                                                  {"GP2X_SHOTS", shots},
                                                  {"GP2X_MENU", MENU_STUB},
                                                  {"SS_MENU_MARK", folder + "/menu-started"}};
        for (const auto& setting : settings)
            env[setting.first] = setting.second;
        return testsupport::run(kDist + "/scriptshooter", {}, env, folder);
    }

    testsupport::RunResult Play(const std::string& input, int frames, const std::string& shots,
                                const std::string& shot_dir) {
        return RunIn(dir_, input, frames, shots, shot_dir);
    }

    std::vector<uint8_t> Shot(const std::string& folder, int frame) {
        char name[32];
        snprintf(name, sizeof name, "/frame-%06d.png", frame);
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        EXPECT_TRUE(testsupport::readPng(folder + name, w, h, rgb)) << folder << name;
        EXPECT_EQ(w, 320);
        EXPECT_EQ(h, 240);
        if (rgb.size() != 320 * 240 * 3) rgb.assign(320 * 240 * 3, 0);
        return rgb;
    }

    static size_t Colours(const std::vector<uint8_t>& rgb) {
        std::set<uint32_t> seen;
        for (size_t i = 0; i + 2 < rgb.size(); i += 3)
            seen.insert(uint32_t(rgb[i]) << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
        return seen.size();
    }

    // The pixels of a rectangle of a screenshot, row after row.
    static std::vector<uint8_t> Crop(const std::vector<uint8_t>& rgb, int x, int y, int w, int h) {
        std::vector<uint8_t> out;
        for (int r = y; r < y + h; r++)
            out.insert(out.end(), rgb.begin() + (r * 320 + x) * 3, rgb.begin() + (r * 320 + x + w) * 3);
        return out;
    }

    // Pixels of a rectangle that are not black: text fills many, the star field a few.
    static int Lit(const std::vector<uint8_t>& rgb, int x, int y, int w, int h) {
        int n = 0;
        for (int r = y; r < y + h; r++)
            for (int c = x; c < x + w; c++) {
                const uint8_t* p = &rgb[size_t(r * 320 + c) * 3];
                n += (p[0] | p[1] | p[2]) != 0;
            }
        return n;
    }

    // Whether two screenshots differ anywhere outside a rectangle.
    static bool DifferOutside(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int x, int y,
                              int w, int h) {
        for (int r = 0; r < 240; r++)
            for (int c = 0; c < 320; c++) {
                if (c >= x && c < x + w && r >= y && r < y + h) continue;
                const size_t i = size_t(r * 320 + c) * 3;
                if (a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) return true;
            }
        return false;
    }

    // Runs the game under a start script that first runs lua: a probe that reads, through the
    // script interface, what the game does.
    void WrapStart(const std::string& lua) {
        testsupport::run("/bin/mv", {dir_ + "/script/start.lua", dir_ + "/script/nova.lua"}, {});
        testsupport::writeText(dir_ + "/script/start.lua", lua + "RunScript('nova.lua')\n");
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

TEST_F(SsEndToEnd, ReplayReproducesTheGame) {
    // Game: START at frame 40 on the title; the fade takes 16 frames, the game shows from 57.
    const int game_start = 57, replay_start = 117;
    const std::vector<int> offsets = {0, 30, 120, 300, 500, 700, 900};
    std::string shots1, shots2;
    for (int k : offsets) {
        shots1 += (shots1.empty() ? "" : ",") + std::to_string(game_start + k);
        shots2 += (shots2.empty() ? "" : ",") + std::to_string(replay_start + k);
    }
    auto run1 = Play("40 START+\n42 START-\n" + GameInput(60), 3000, shots1, dir_ + "/shots1");
    ASSERT_EQ(run1.status, 0) << run1.output;
    std::string replay = dir_ + "/replay/rep0001_stage1.lua";
    ASSERT_TRUE(testsupport::fileExists(replay)) << "the game did not end or saved no replay\n"
                                                 << run1.output;
    std::string text = testsupport::readText(replay);
    EXPECT_EQ(
        text.rfind(
            "RunScript('game.lua')\nRunScript('stage1.lua')\nVAR_replay=true\nVAR_life=3\nVAR_score=0\nrep(",
            0),
        0u)
        << text.substr(0, 200);

    // Replay: REPLAYS on the title (DOWN, START at 50), then A at frame 100 on the newest.
    auto run2 = Play("40 DOWN+\n42 DOWN-\n50 START+\n52 START-\n100 A+\n102 A-\n",
                     replay_start + offsets.back() + 5, shots2, dir_ + "/shots2");
    ASSERT_EQ(run2.status, 0) << run2.output;

    // Compare while the recorded game still runs: its last key change bounds it from below.
    int last_key_frame = std::stoi(text.substr(text.rfind("rep(") + 4));
    ASSERT_GT(last_key_frame, 300) << "the recorded game is too short to compare";
    std::vector<uint8_t> previous;
    for (int k : offsets) {
        if (k >= last_key_frame) break;
        std::vector<uint8_t> a = Shot(dir_ + "/shots1", game_start + k),
                             b = Shot(dir_ + "/shots2", replay_start + k);
        ASSERT_FALSE(a.empty());
        EXPECT_TRUE(a == b) << "game frame " << k << " differs between the game and its replay";
        if (k >= 120) {
            EXPECT_GT(Colours(a), 12u) << "game frame " << k << " shows too little";
            EXPECT_FALSE(a == previous) << "game frame " << k << " did not change";
        }
        previous = a;
    }
}

TEST_F(SsEndToEnd, QuitFromTheTitleStartsTheMenu) {
    auto r =
        Play("40 DOWN+\n42 DOWN-\n50 DOWN+\n52 DOWN-\n60 START+\n62 START-\n", 400, "30", dir_ + "/shots1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(testsupport::fileExists(dir_ + "/menu-started")) << r.output;
    std::vector<uint8_t> title = Shot(dir_ + "/shots1", 30);
    EXPECT_GT(Colours(title), 8u) << "the title screen is not visible";
}

TEST_F(SsEndToEnd, BrokenStartScriptStillEndsInTheMenu) {
    testsupport::writeText(dir_ + "/script/start.lua", "this is not lua (\n");
    auto r = Play("", 100, "", dir_ + "/shots1");
    EXPECT_EQ(r.status, 0) << r.output;
    EXPECT_TRUE(testsupport::fileExists(dir_ + "/menu-started"));
    EXPECT_NE(r.output.find("start.lua"), std::string::npos) << r.output;
}

// A game that beats the default best score of 5000: it sweeps the screen in long strokes, fires
// all the time and spends its bombs on the heavy waves (9500 points with this seed).
std::string WinningInput() {
    std::string in = "40 START+\n42 START-\n60 A+\n";
    for (int f = 90, k = 0; f < 6060; f += 120, k++) {
        const char* b = k % 2 ? "LEFT" : "RIGHT";
        in += std::to_string(f) + " " + b + "+\n" + std::to_string(f + 106) + " " + b + "-\n";
    }
    for (int f : {300, 1150, 1700})
        in += std::to_string(f) + " X+\n" + std::to_string(f + 2) + " X-\n";
    return in;
}

TEST_F(SsEndToEnd, BestScoreIsKeptAndShownOnTheNextRun) {
    // Every line of the HUD's top row as the game draws it.
    WrapStart("local draw = DrawFont\n"
              "local hud = io.open('hud.txt', 'w')\n"
              "function DrawFont(font, x, y, line, n)\n"
              "  draw(font, x, y, line, n)\n"
              "  if y == 3 then hud:write(line, '\\n') hud:flush() end\n"
              "end\n");
    auto run1 = Play(WinningInput(), 4700, "", dir_ + "/shots1");
    ASSERT_EQ(run1.status, 0) << run1.output;
    ASSERT_TRUE(testsupport::fileExists(dir_ + "/hiscore.txt")) << "no best score was kept\n" << run1.output;
    const std::string kept = testsupport::readText(dir_ + "/hiscore.txt");
    const int best = std::atoi(kept.c_str());
    EXPECT_GT(best, 5000) << kept;
    EXPECT_EQ(kept, std::to_string(best) + "\n");
    EXPECT_FALSE(testsupport::fileExists(dir_ + "/hiscore.txt.tmp"));

    // The HUD's HI shows the kept score until this game's beats it, and this game's from then on.
    std::istringstream hud(testsupport::readText(dir_ + "/hud.txt"));
    std::string score_line, hi_line;
    int frames = 0, following = 0, top = 0;
    while (std::getline(hud, score_line) && std::getline(hud, hi_line)) {
        int score = -1, hi = -1;
        ASSERT_EQ(sscanf(score_line.c_str(), "SCORE %d", &score), 1) << score_line;
        ASSERT_EQ(sscanf(hi_line.c_str(), "HI %d", &hi), 1) << hi_line;
        EXPECT_EQ(hi, std::max(score, 5000)) << score_line << " " << hi_line;
        frames++;
        following += score > 5000;
        top = std::max(top, score);
    }
    EXPECT_GT(frames, 3000);
    EXPECT_GT(following, 100) << "the game never beat the default";
    EXPECT_EQ(top, best);

    // The next run's title shows the kept score: as a file holding that number does, unlike the default.
    auto run2 = Play("", 40, "30", dir_ + "/shots2");
    ASSERT_EQ(run2.status, 0) << run2.output;
    const std::string other = dir_ + "/other", plain = dir_ + "/plain";
    for (const std::string& folder : {other, plain}) {
        testsupport::run("/bin/mkdir", {"-p", folder + "/shots"}, {});
        CopyData(folder);
    }
    testsupport::writeText(other + "/hiscore.txt", kept);
    ASSERT_EQ(RunIn(other, "", 40, "30", other + "/shots").status, 0);
    ASSERT_EQ(RunIn(plain, "", 40, "30", plain + "/shots").status, 0);
    const std::vector<uint8_t> title = Shot(dir_ + "/shots2", 30);
    EXPECT_TRUE(title == Shot(other + "/shots", 30)) << "the title does not show the kept best score";
    EXPECT_FALSE(title == Shot(plain + "/shots", 30));
}

TEST_F(SsEndToEnd, ABestScoreFileIsReadAsUntrustedText) {
    const std::string reference = dir_ + "/reference";
    testsupport::run("/bin/mkdir", {"-p", reference + "/shots"}, {});
    CopyData(reference);
    ASSERT_EQ(RunIn(reference, "", 40, "30", reference + "/shots").status, 0);
    const std::vector<uint8_t> plain = Shot(reference + "/shots", 30);
    testsupport::writeText(reference + "/hiscore.txt", "7000\n");
    ASSERT_EQ(RunIn(reference, "", 40, "30", reference + "/shots").status, 0);
    const std::vector<uint8_t> seven = Shot(reference + "/shots", 30);
    ASSERT_FALSE(plain == seven);

    struct Case {
        const char* name;
        std::string text; // "/" makes a folder of that name
        bool shows_7000;
    } cases[] = {
        {"leading zeros", "0007000", true},
        {"line end of another system", "7000\r\n", true},
        {"letters", "abc\n", false},
        {"empty", "", false},
        {"eight digits", "70000000\n", false},
        {"negative", "-7000\n", false},
        {"words after", "7000 points\n", false},
        {"control bytes", std::string("7000\0\x01", 6), false},
        {"two lines", "7000\n7000\n", false},
        {"below the default", "1000\n", false},
        {"a folder", "/", false},
    };
    for (const Case& c : cases) {
        const std::string folder = reference;
        testsupport::run("/bin/rm", {"-rf", folder + "/hiscore.txt"}, {});
        if (c.text == "/")
            testsupport::run("/bin/mkdir", {folder + "/hiscore.txt"}, {});
        else
            testsupport::writeText(folder + "/hiscore.txt", c.text);
        auto r = RunIn(folder, "", 40, "30", folder + "/shots");
        ASSERT_EQ(r.status, 0) << c.name << "\n" << r.output;
        EXPECT_TRUE(Shot(folder + "/shots", 30) == (c.shows_7000 ? seven : plain)) << c.name;
    }
}

TEST_F(SsEndToEnd, StartPausesAndHoldsThePicture) {
    // The game shows from frame 57; START pauses at 300 and resumes at 400.
    auto r = Play("40 START+\n42 START-\n60 A+\n300 START+\n302 START-\n400 START+\n402 START-\n", 420,
                  "299,300,301,350,399,400,402", dir_ + "/shots1");
    ASSERT_EQ(r.status, 0) << r.output;
    const std::vector<uint8_t> before = Shot(dir_ + "/shots1", 299), paused = Shot(dir_ + "/shots1", 300);
    for (int f : {301, 350, 399})
        EXPECT_TRUE(Shot(dir_ + "/shots1", f) == paused) << "frame " << f << " moved during the pause";
    // The held picture is the last one of play with PAUSED written over it.
    EXPECT_FALSE(DifferOutside(before, paused, 130, 118, 60, 17)) << "the pause did not hold the picture";
    EXPECT_GT(Lit(paused, 130, 118, 60, 17), Lit(before, 130, 118, 60, 17) + 30) << "PAUSED is not shown";
    const std::vector<uint8_t> resumed = Shot(dir_ + "/shots1", 400);
    EXPECT_FALSE(resumed == paused);
    EXPECT_TRUE(DifferOutside(resumed, Shot(dir_ + "/shots1", 402), 0, 0, 0, 0)) << "play did not go on";
}

TEST_F(SsEndToEnd, MusicPlaysLoopedOnItsOwnChannelDuringAGame) {
    // A long tune: its WAV file holds at least 20 seconds of 8-bit mono samples.
    const std::string wav = testsupport::readText(dir_ + "/sound/music.wav");
    ASSERT_GT(wav.size(), 44u);
    const uint32_t rate = uint8_t(wav[24]) | uint8_t(wav[25]) << 8;
    EXPECT_GE((wav.size() - 44) / rate, 20u);

    // The mixer's state of the music channel, read where the scripts can read it: fading a channel
    // out answers 1 only when it plays. Read on the title (no music) and well into a game.
    testsupport::run("/bin/mv", {dir_ + "/script/start.lua", dir_ + "/script/nova.lua"}, {});
    testsupport::writeText(dir_ + "/script/start.lua",
                           "local shown, present = 0, Present\n"
                           "function Present()\n"
                           "  present()\n"
                           "  shown = shown + 1\n"
                           "  if shown == 30 or shown == 400 then\n"
                           "    local f = io.open('music-' .. shown .. '.txt', 'w')\n"
                           "    f:write(FOSound(MUSIC_CHANNEL, 60000))\n"
                           "    f:close()\n"
                           "  end\n"
                           "end\n"
                           "RunScript('nova.lua')\n");
    auto r = Play("40 START+\n42 START-\n60 A+\n", 420, "", dir_ + "/shots1");
    ASSERT_EQ(r.status, 0) << r.output;
    EXPECT_EQ(testsupport::readText(dir_ + "/music-30.txt"), "0") << r.output;
    EXPECT_EQ(testsupport::readText(dir_ + "/music-400.txt"), "1") << r.output;
}

TEST_F(SsEndToEnd, TheReplayListHoldsOnlyReplaysAndOneThatFailsReturnsToIt) {
    const std::string replays = dir_ + "/replay/";
    testsupport::writeText(replays + "notes.txt", "not a replay\n");
    testsupport::run("/bin/mkdir", {replays + "rep0007_stage1.lua"}, {});
    testsupport::writeText(replays + "rep0003_stage1.lua", "os.exit()\n");
    testsupport::writeText(replays + "rep0002_stage1.lua", "");
    // REPLAYS; A on the newest; back with A; DOWN and A on the other; back again.
    auto r = Play("40 DOWN+\n42 DOWN-\n50 START+\n52 START-\n100 A+\n102 A-\n200 A+\n202 A-\n"
                  "260 DOWN+\n262 DOWN-\n280 A+\n282 A-\n380 A+\n382 A-\n",
                  480, "90,150,250,330,470", dir_ + "/shots1");
    ASSERT_EQ(r.status, 0) << r.output;
    // Two entries: the folder and the other file are not listed.
    for (int f : {90, 250, 470}) {
        const std::vector<uint8_t> list = Shot(dir_ + "/shots1", f);
        EXPECT_GT(Lit(list, 90, 50, 80, 14), 60) << "frame " << f << ": first entry";
        EXPECT_GT(Lit(list, 90, 66, 80, 14), 60) << "frame " << f << ": second entry";
        EXPECT_LT(Lit(list, 90, 82, 80, 14), 20) << "frame " << f << ": a third entry";
    }
    // Each failed replay is said on the screen and named on standard error.
    for (int f : {150, 330})
        EXPECT_GT(Lit(Shot(dir_ + "/shots1", f), 20, 90, 60, 14), 60) << "frame " << f << ": no message";
    EXPECT_NE(r.output.find("rep0003_stage1.lua:1: not a replay line"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("rep0002_stage1.lua is not a replay"), std::string::npos) << r.output;
    // Neither was played as a game.
    EXPECT_FALSE(testsupport::fileExists(replays + "rep0008_stage1.lua"));
    EXPECT_FALSE(testsupport::fileExists(dir_ + "/hiscore.txt"));
}

TEST_F(SsEndToEnd, MissingFilesAreNamedInPlainSentences) {
    const std::string start_game = "40 START+\n42 START-\n";
    struct Case {
        const char* missing; // below the data folder; empty for none
        std::string setting; // a GP2X_FB value, or empty
        std::string input;
        std::string message; // "@" stands for the data folder
        bool goes_on;
    } cases[] = {
        {"sprite/pal.pal", "", "",
         "scriptshooter: cannot open the palette @/sprite/pal.pal: No such file or directory; every colour "
         "stays black.",
         true},
        {"", "320x240x16", "",
         "scriptshooter: the framebuffer /dev/fb0 is 320x240 at 16 bits per pixel with lines of 640 bytes; "
         "the game "
         "needs 320x240 at 8 bits per pixel, so nothing is shown.",
         true},
        {"sprite/ship.spr", "", "",
         "scriptshooter: cannot open the sprite set @/sprite/ship.spr: No such file or directory", false},
        {"script/game.lua", "", "", "scriptshooter: cannot open @/script/game.lua: No such file or directory",
         false},
        {"script/stage1.lua", "", start_game,
         "scriptshooter: cannot open @/script/stage1.lua: No such file or directory", false},
    };
    for (const Case& c : cases) {
        const std::string folder = dir_ + "/case";
        testsupport::removeTree(folder);
        testsupport::run("/bin/mkdir", {"-p", folder + "/shots"}, {});
        CopyData(folder);
        if (*c.missing) testsupport::run("/bin/rm", {"-r", folder + "/" + c.missing}, {});
        std::map<std::string, std::string> settings;
        if (!c.setting.empty()) settings["GP2X_FB"] = c.setting;
        auto r = RunIn(folder, c.input, 300, "", folder + "/shots", settings);
        const std::string label = *c.missing ? c.missing : c.setting.c_str();
        EXPECT_EQ(r.status, 0) << label << "\n" << r.output;
        std::string message = c.message;
        const size_t at = message.find('@');
        if (at != std::string::npos) message.replace(at, 1, folder);
        EXPECT_NE(r.output.find(message), std::string::npos) << label << "\n" << r.output;
        EXPECT_EQ(r.output.find("std::"), std::string::npos) << label << "\n" << r.output;
        // A Part that goes on without the file plays on until switched off; a missing script or
        // sprite set ends the program, without playing a game it cannot show or run.
        EXPECT_EQ(testsupport::fileExists(folder + "/menu-started"), !c.goes_on) << label << "\n" << r.output;
        EXPECT_FALSE(testsupport::fileExists(folder + "/replay/rep0001_stage1.lua")) << label;
    }
}

} // namespace
