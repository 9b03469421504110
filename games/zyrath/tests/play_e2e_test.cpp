// zyrath played whole and headless through the host layer (scripted pad, virtual clock, fixed
// seed): a game from the title with auto-shot to a name typed on the on-screen keyboard and kept in
// "game.cfg"; and a game without the level pack flown to its first boss.
#include "config.h"
#include "e2e_support.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::string kProgram = std::string(QARN_DIST_DIR) + "/zyrath/zyrath";
const std::string kRes = std::string(QARN_DIST_DIR) + "/zyrath/res";

using e2e::ReadAll;
using e2e::Script;

using e2e::Picture;

class ZyrathPlay : public ::testing::Test {
  protected:
    // A data folder of links to the game's packs, without the ones named.
    void SetUp() override { dir = testsupport::makeTempDir("zyrath-play"); }
    void TearDown() override { testsupport::removeTree(dir); }
    void LinkData(const std::vector<std::string>& without = {}) {
        ASSERT_EQ(mkdir((dir + "/res").c_str(), 0755), 0);
        DIR* d = opendir(kRes.c_str());
        ASSERT_NE(d, nullptr);
        while (dirent* e = readdir(d)) {
            const std::string name = e->d_name;
            if (name == "." || name == "..") continue;
            bool skip = false;
            for (const std::string& w : without)
                skip |= w == name;
            if (skip) continue;
            ASSERT_EQ(symlink((kRes + "/" + name).c_str(), (dir + "/res/" + name).c_str()), 0);
        }
        closedir(d);
    }

    struct Outcome {
        int status = -1;
        std::string output;
        std::vector<uint8_t> cfg, audio;
        std::vector<std::vector<uint8_t>> shots;
    };
    Outcome Play(const Script& script, const std::vector<int>& shots, int maxFrames, const char* seed = "5") {
        testsupport::writeText(dir + "/input.txt", script.text);
        const std::string shotDir = dir + "/shots";
        testsupport::removeTree(shotDir);
        std::string list;
        for (int f : shots)
            list += (list.empty() ? "" : ",") + std::to_string(f);
        auto r = testsupport::run(kProgram, {},
                                  {{"GP2X_HEADLESS", "1"},
                                   {"GP2X_CLOCK", "virtual"},
                                   {"GP2X_SEED", seed},
                                   {"GP2X_MENU", ""},
                                   {"GP2X_INPUT", dir + "/input.txt"},
                                   {"GP2X_MAX_FRAMES", std::to_string(maxFrames)},
                                   {"GP2X_SHOT_DIR", shotDir},
                                   {"GP2X_SHOTS", list},
                                   {"GP2X_AUDIO_OUT", dir + "/audio.wav"}},
                                  dir);
        Outcome out;
        out.status = r.status;
        out.output = r.output;
        out.cfg = ReadAll(dir + "/game.cfg");
        out.audio = ReadAll(dir + "/audio.wav");
        for (int f : shots) {
            char name[32];
            std::snprintf(name, sizeof name, "/frame-%06d.png", f);
            out.shots.push_back(ReadAll(shotDir + name));
        }
        return out;
    }
    Picture Shot(int frame) { return e2e::Shot(dir + "/shots", frame); }
    // A low table (50 down to 10), written with the game's own checksums, so that a game that
    // scores at all enters it.
    void WriteLowTable() {
        byte table[CFG_SIZE] = {};
        zcfg::Reset(table);
        const char* names[5] = {"FIVE", "FOUR", "THREE", "TWO", "ONE"};
        for (int i = 0; i < 5; ++i) {
            zcfg::Set32(table, CFG_SCORES + 4 * i, dword(50 - 10 * i));
            std::memset(table + CFG_NAMES + CFG_NAME_SIZE * i, 0, CFG_NAME_SIZE);
            std::memcpy(table + CFG_NAMES + CFG_NAME_SIZE * i, names[i], std::strlen(names[i]));
        }
        dword a, b;
        zcfg::Checksums(table, a, b);
        zcfg::Set32(table, CFG_CHECK_A, a);
        zcfg::Set32(table, CFG_CHECK_B, b);
        std::ofstream f(dir + "/game.cfg", std::ios::binary);
        f.write(reinterpret_cast<const char*>(table), CFG_SIZE);
    }
    // Pixels of the boss bar's red over the play area's bottom rows.
    static int RedBarPixels(const Picture& p) {
        int n = 0;
        for (int y = 150; y < 168; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint8_t* c = p.at(x, y);
                n += c[0] > 150 && c[1] < 110 && c[2] < 110;
            }
        return n;
    }

    std::string dir;
};

// The main menu is ready about 620 frames after the start; Start Game is its first item.
const int kMenu = 620;

TEST_F(ZyrathPlay, GameWithAutoShotToANameOnTheKeyboard) {
    LinkData();
    WriteLowTable();

    Script s;
    s.tap(kMenu, "B");           // Start Game
    s.tap(kMenu + 80, "SELECT"); // auto-shot on
    const int pause = kMenu + 1900;
    s.tap(pause, "START"); // pause, then Quit in the pause menu
    s.tap(pause + 60, "UP");
    s.tap(pause + 70, "B");
    // The keyboard opens on the cancel key: down twice to Caps, right to "a"; "c" below; "e" above;
    // then Enter at the end of the "a" row.
    int f = pause + 120;
    f = s.taps(f, {"DOWN", "DOWN", "RIGHT", "B"});
    f = s.taps(f, {"DOWN", "RIGHT", "RIGHT", "RIGHT", "B"});
    f = s.taps(f, {"UP", "UP", "LEFT", "B"});
    f = s.taps(f, {"DOWN", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "RIGHT", "B"});
    const int title = f + 420;
    s.tap(title, "UP"); // Quit Game
    s.tap(title + 10, "B");

    const std::vector<int> shots = {kMenu + 120, kMenu + 700, kMenu + 1400, pause + 100, f - 5,    title - 20,
                                    pause - 1,   pause,       pause + 1,    pause + 2,   pause + 3};
    Outcome first = Play(s, shots, title + 400);
    ASSERT_EQ(first.status, 0) << first.output;
    {
        // Behind the name entry's panel lies the last play picture darkened to half, not the pause
        // menu: rows above the title and between the panel and the keyboard, against each frame
        // around the pause (the play stands still from the frame that saw the key).
        Picture entry = Shot(pause + 100); // the name entry, its keyboard in
        ASSERT_TRUE(entry.ok);
        double best = 1.0;
        for (int frame = pause - 1; frame <= pause + 3; ++frame) {
            Picture play = Shot(frame);
            ASSERT_TRUE(play.ok) << frame;
            int off = 0, n = 0;
            for (int y = 0; y < 140; ++y) {
                if (y >= 36 && y < 112) continue;
                for (int x = 0; x < 320; ++x, ++n) {
                    bool far = false;
                    for (int k = 0; k < 3; ++k)
                        far |= std::abs(int(entry.at(x, y)[k]) - int(play.at(x, y)[k]) / 2) > 8;
                    off += far;
                }
            }
            best = std::min(best, double(off) / n);
        }
        EXPECT_LT(best, 0.01) << "share of pixels unlike the darkened play picture";
    }
    ASSERT_EQ(first.cfg.size(), size_t(CFG_SIZE));
    ASSERT_TRUE(zcfg::Valid(first.cfg.data())) << "saved with fresh checksums";
    int rank = -1;
    for (int i = 0; i < 5; ++i) {
        char n[CFG_NAME_SIZE];
        zcfg::Name(first.cfg.data(), i, n);
        if (std::strcmp(n, "ace") == 0) rank = i;
    }
    ASSERT_GE(rank, 0) << "the typed name is in the table";
    const dword score = zcfg::Get32(first.cfg.data(), CFG_SCORES + 4 * rank);
    EXPECT_GT(score, 50u - 10u * dword(rank < 4 ? rank : 4)) << "the game scored";
    EXPECT_EQ(first.cfg[CFG_AUTOSHOT], 1);
    EXPECT_EQ(first.cfg[CFG_SPEED], 1);
    for (const auto& shot : first.shots)
        EXPECT_FALSE(shot.empty());

    // Same script, clock and seed from the same table: the same pictures and file.
    WriteLowTable();
    Outcome second = Play(s, shots, title + 400);
    EXPECT_EQ(second.cfg, first.cfg);
    ASSERT_EQ(second.shots.size(), first.shots.size());
    for (size_t i = 0; i < first.shots.size(); ++i)
        EXPECT_TRUE(second.shots[i] == first.shots[i]) << "screenshot " << i;
}

// A game lost to its last ship: the game-over band with its "Game Over" across the view, then the
// name entry's see-through box over the darkened play picture. Nothing of the band (its text and
// white lines) may show through the box.
TEST_F(ZyrathPlay, TheNameEntryBoxShowsNothingOfTheGameOverBand) {
    LinkData();
    WriteLowTable();
    Script s;
    s.tap(kMenu, "B");           // Start Game
    s.tap(kMenu + 80, "SELECT"); // auto-shot on; the ship idles until it is lost three times
    std::vector<int> shots;
    for (int f = 2400; f <= 7000; f += 20)
        shots.push_back(f);
    Outcome run = Play(s, shots, 7001);
    ASSERT_EQ(run.status, 0) << run.output;
    auto white = [](const uint8_t* c) { return c[0] > 200 && c[1] > 200 && c[2] > 200; };
    // The name entry: the box's black frame (row 59) and the name's white frame (row 87). The
    // band: its white top line (row 74) across the screen, the text centred between rows 79 and 86.
    Picture over, entry;
    for (int f : shots) {
        Picture p = Shot(f);
        ASSERT_TRUE(p.ok) << f;
        bool boxed = true, band = true;
        for (int x = 87; x < 233 && boxed; ++x)
            boxed = p.at(x, 59)[0] == 0 && p.at(x, 59)[1] == 0 && p.at(x, 59)[2] == 0;
        for (int x = 100; x < 220 && boxed; ++x)
            boxed = p.at(x, 87)[0] == 255 && p.at(x, 87)[1] == 255 && p.at(x, 87)[2] == 255;
        if (boxed) {
            entry = p;
            break;
        }
        for (int x = 0; x < 320 && band; ++x)
            band = white(p.at(x, 74));
        if (band && p.Count(100, 79, 220, 87,
                            [](int r, int g, int b) { return r > 200 && g > 200 && b > 200; }) >= 50)
            over = p;
    }
    ASSERT_TRUE(over.ok) << "a game-over band with its text";
    ASSERT_TRUE(entry.ok) << "then the name entry";
    // Inside the box, apart from the score and the name's frame: where the band was white the entry
    // is as red as elsewhere (through the box a white that stayed would be about 64 against 12).
    double lit = 0, rest = 0;
    int nLit = 0, nRest = 0;
    for (int y = 61; y < 108; ++y)
        for (int x = 89; x < 232; ++x) {
            if ((x >= 140 && x < 180 && y >= 64 && y < 80) || (x >= 98 && x < 222 && y >= 85 && y < 104))
                continue;
            if (white(over.at(x, y))) {
                lit += entry.at(x, y)[0];
                ++nLit;
            } else {
                rest += entry.at(x, y)[0];
                ++nRest;
            }
        }
    ASSERT_GT(nLit, 100) << "the band's text and lines lie in the box";
    EXPECT_LT(lit / nLit - rest / nRest, 12.0) << "the band shows through the box";
}

// The bright pixels of one 8 x 12 glyph cell of the main font on the HUD.
std::string GlyphCell(const Picture& p, int x0, int y0) {
    std::string bits;
    for (int y = y0; y < y0 + 12; ++y)
        for (int x = x0; x < x0 + 8; ++x) {
            const uint8_t* c = p.at(x, y);
            bits += c[0] > 150 && c[1] > 150 && c[2] > 150 ? '1' : '0';
        }
    return bits;
}

TEST_F(ZyrathPlay, ALostShipTakesOneSpareShipOffTheHud) {
    LinkData();
    Script s;
    s.tap(kMenu, "B");
    s.tap(kMenu + 80, "SELECT");
    std::vector<int> shots;
    for (int f = 2400; f <= 4800; f += 40)
        shots.push_back(f);
    Outcome run = Play(s, shots, 4801);
    ASSERT_EQ(run.status, 0) << run.output;
    // The spare ships stand at (299, 221); the score's first digit at (108, 221) is a 0.
    std::string start, zero;
    int changes = 0;
    std::vector<std::string> seen;
    for (int f : shots) {
        Picture p = Shot(f);
        ASSERT_TRUE(p.ok) << f;
        const std::string lives = GlyphCell(p, 299, 221);
        if (start.empty()) {
            start = lives;
            zero = GlyphCell(p, 108, 221);
            ASSERT_NE(start, zero) << "two spare ships at the start";
            ASSERT_NE(start.find('1'), std::string::npos);
        }
        if (lives != (seen.empty() ? start : seen.back())) {
            ++changes;
            seen.push_back(lives);
            if (changes == 1) {
                EXPECT_NE(lives, zero) << "the first loss leaves one spare ship, frame " << f;
            }
        }
    }
    ASSERT_GE(changes, 1) << "the idle ship is lost within the run";
    if (changes >= 2) {
        EXPECT_EQ(seen[1], zero) << "the second loss leaves none";
    }

    // The capture of the whole run (the tune, shots, ships lost in their explosions) stays below
    // full scale.
    ASSERT_GT(run.audio.size(), 44u);
    int peak = 0;
    for (size_t i = 44; i + 1 < run.audio.size(); i += 2)
        peak = std::max(peak, std::abs(int(int16_t(run.audio[i] | run.audio[i + 1] << 8))));
    EXPECT_GT(peak, 4000) << "the play sounds";
    EXPECT_LT(peak, 29000) << "with headroom, never clipping";
}

TEST_F(ZyrathPlay, WithoutTheLevelPackTheFirstBossComes) {
    LinkData({"level.qpk"});
    Script s;
    s.tap(kMenu, "B");
    s.tap(kMenu + 80, "SELECT");
    std::vector<int> shots;
    for (int f = 2000; f <= 14000; f += 250)
        shots.push_back(f);
    Outcome run = Play(s, shots, 14001);
    ASSERT_EQ(run.status, 0) << run.output;
    int barFrame = -1, endFrame = -1;
    for (int f : shots) {
        Picture p = Shot(f);
        ASSERT_TRUE(p.ok) << f;
        const int red = RedBarPixels(p);
        if (barFrame < 0 && red > 300) barFrame = f;
        if (barFrame > 0 && endFrame < 0 && red == 0) endFrame = f;
    }
    EXPECT_GT(barFrame, 0) << "the boss bar shows";
    EXPECT_GT(endFrame, barFrame) << "and goes: the fight ends, in the boss's death or the ship's";
    // Switched off by the frame limit, the game kept the auto-shot it turned on; the same start
    // again is without that file.
    ASSERT_EQ(run.cfg.size(), size_t(CFG_SIZE));
    EXPECT_EQ(run.cfg[CFG_AUTOSHOT], 1);
    ASSERT_EQ(std::remove((dir + "/game.cfg").c_str()), 0);
    Outcome again = Play(s, shots, 14001);
    ASSERT_EQ(again.shots.size(), run.shots.size());
    for (size_t i = 0; i < run.shots.size(); ++i)
        EXPECT_TRUE(again.shots[i] == run.shots[i]) << "screenshot at frame " << shots[i];
}

} // namespace
