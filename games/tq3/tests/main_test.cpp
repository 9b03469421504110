// Steps of the start-up module: the per-user settings path, the high-score entry and the
// scrolling background, with the game's other modules replaced by the stand-ins.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "doubles.h"
#include "tq3.h"
#include "tq3_internal.h"

namespace {

// One environment setup: whether HOME is defined and its value, and whether a settings path is
// expected back.
struct HomeCase {
    const char* name;
    bool set;
    std::string home;
    bool usable;
};

// Each case sets or unsets HOME, then calls tq3UserConfigPath. The result must be nonzero exactly
// for the usable cases. The path must be HOME followed by "/.tq3rc", or an empty string otherwise.
// The 500 and 501 character cases sit on the length limit: "/" plus 499 or 500 'h' characters.
TEST(Tq3UserSettingsPath, OnlyAUsableHomeGivesAPath) {
    const std::string longest(500, 'h'), tooLong(501, 'h');
    const HomeCase cases[] = {
        {"unset", false, "", false},
        {"empty", true, "", false},
        {"ordinary", true, "/home/player", true},
        {"500 characters", true, "/" + longest.substr(1), true},
        {"501 characters", true, "/" + tooLong.substr(1), false},
        {"very long", true, std::string(5000, 'x'), false},
    };
    // The string getenv returns can be overwritten by the later setenv and unsetenv calls, so its
    // text is copied into keep. HOME is restored from that copy after the loop.
    const char* saved = std::getenv("HOME");
    const std::string keep = saved ? saved : "";
    for (const HomeCase& hc : cases) {
        if (hc.set)
            setenv("HOME", hc.home.c_str(), 1);
        else
            unsetenv("HOME");
        char path[TQ3_PATH_MAX];
        // The buffer is filled with 'z' first. The expected empty path then only matches if the
        // function writes a terminator itself.
        std::memset(path, 'z', sizeof path);
        int usable = tq3UserConfigPath(path, sizeof path);
        EXPECT_EQ(usable != 0, hc.usable) << hc.name;
        EXPECT_EQ(std::string(path), hc.usable ? hc.home + "/.tq3rc" : "") << hc.name;
    }
    if (saved)
        setenv("HOME", keep.c_str(), 1);
    else
        unsetenv("HOME");
}

struct InsertCase {
    const char* name;
    std::vector<uint32_t> table; // scores before, best first
    int score;
    int nameAnswer;
    int rank; // 0: no entry
    std::vector<uint32_t> after;
};

class Tq3ScoreEntry : public ::testing::Test {
  protected:
    void SetUp() override {
        tq3DoublesReset();
        tq3Doubles().nameAnswers.clear();
    }
    // scores must hold at least TQ3_HISCORES values. Each entry gets the name "oldN" and stage N,
    // so later checks can tell where every old entry moved.
    void fill(const std::vector<uint32_t>& scores) {
        for (int i = 0; i < TQ3_HISCORES; ++i) {
            hiscore[i] = Hiscore{};
            std::snprintf(hiscore[i].name, sizeof hiscore[i].name, "old%d", i);
            hiscore[i].stage = uint32_t(i);
            hiscore[i].score = scores[size_t(i)];
        }
    }
    std::vector<uint32_t> scores() const {
        std::vector<uint32_t> s;
        for (const Hiscore& h : hiscore)
            s.push_back(h.score);
        return s;
    }
};

// A descending table from 1000 down to 100, so any score from 101 upward finds a place.
const std::vector<uint32_t> kLadder = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

// Every case runs for both player numbers. The score is stored as an int and compared unsigned, so
// -1 enters as 0xFFFFFFFF above everything. A score equal to an existing entry goes below it.
TEST_F(Tq3ScoreEntry, InsertionTable) {
    const InsertCase cases[] = {
        {"above all", kLadder, 2000, 1, 1, {2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200}},
        {"equal to the first goes second",
         kLadder,
         1000,
         1,
         2,
         {1000, 1000, 900, 800, 700, 600, 500, 400, 300, 200}},
        {"between", kLadder, 650, 1, 5, {1000, 900, 800, 700, 650, 600, 500, 400, 300, 200}},
        {"just above the last", kLadder, 101, 1, 10, {1000, 900, 800, 700, 600, 500, 400, 300, 200, 101}},
        {"equal to the last gets nothing", kLadder, 100, 1, 0, kLadder},
        {"below the last gets nothing", kLadder, 5, 1, 0, kLadder},
        {"zero against a table of zeros", std::vector<uint32_t>(10, 0), 0, 1, 0,
         std::vector<uint32_t>(10, 0)},
        {"anything against a table of zeros",
         std::vector<uint32_t>(10, 0),
         1,
         1,
         1,
         {1, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"a negative score counts as a huge one",
         kLadder,
         -1,
         1,
         1,
         {0xFFFFFFFFu, 1000, 900, 800, 700, 600, 500, 400, 300, 200}},
        {"compared unsigned",
         {0x90000000u, 0x80000000u, 10, 9, 8, 7, 6, 5, 4, 3},
         int(0x85000000u),
         1,
         2,
         {0x90000000u, 0x85000000u, 0x80000000u, 10, 9, 8, 7, 6, 5, 4}},
        {"aborted name keeps the entry",
         kLadder,
         950,
         0,
         2,
         {1000, 950, 900, 800, 700, 600, 500, 400, 300, 200}},
    };
    for (const InsertCase& ic : cases) {
        SetUp();
        fill(ic.table);
        for (int number = 1; number <= 2; ++number) {
            SetUp();
            fill(ic.table);
            tq3Doubles().nameAnswers = {ic.nameAnswer};
            player[number - 1].score = ic.score;
            player[number - 1].stage = 7;
            int result = tq3InsertScore(number);
            std::string what = std::string(ic.name) + ", player " + std::to_string(number);
            EXPECT_EQ(scores(), ic.after) << what;
            const std::vector<std::string>& log = tq3Doubles().log;
            if (ic.rank == 0) {
                EXPECT_EQ(result, 1) << what;
                EXPECT_TRUE(log.empty()) << what << ": " << (log.empty() ? "" : log[0]);
                continue;
            }
            const int at = ic.rank - 1;
            EXPECT_EQ(hiscore[at].stage, 7u) << what;
            // The stand-in names accepted entries; the entry reaches getName with an empty name.
            ASSERT_GE(log.size(), 1u) << what;
            EXPECT_EQ(log[0], "getName rank=" + std::to_string(ic.rank) + " player=" +
                                  std::to_string(number) + " score=" + std::to_string(uint32_t(ic.score)) +
                                  " stage=7 name='' -> " + std::to_string(ic.nameAnswer))
                << what;
            EXPECT_EQ(result, ic.nameAnswer) << what;
            if (ic.nameAnswer) {
                EXPECT_STREQ(hiscore[at].name, ("player" + std::to_string(number)).c_str()) << what;
                EXPECT_EQ(log, (std::vector<std::string>{log[0], "hiscores"})) << what;
            } else {
                EXPECT_EQ(log.size(), 1u) << what << ": no table after an aborted name";
            }
            // The entries below moved down with their names; the one that dropped out is gone.
            for (int i = at + 1; i < TQ3_HISCORES; ++i)
                EXPECT_STREQ(hiscore[i].name, ("old" + std::to_string(i - 1)).c_str())
                    << what << " entry " << i;
        }
        // Both players are cleared so the next case, and the next test, start from zeroed players.
        player[0] = player[1] = Player{};
    }
}

// The two 750s are inserted in turn. 750 falls between 800 and 700, so player 1 takes index 3.
// Player 2's equal score goes below it, to index 4. 200 and 100 drop out of the table.
TEST_F(Tq3ScoreEntry, EqualScoresKeepPlayerOneAbovePlayerTwo) {
    fill(kLadder);
    player[0].score = player[1].score = 750;
    ASSERT_EQ(tq3InsertScore(1), 1);
    ASSERT_EQ(tq3InsertScore(2), 1);
    EXPECT_STREQ(hiscore[3].name, "player1");
    EXPECT_STREQ(hiscore[4].name, "player2");
    EXPECT_EQ(scores(), (std::vector<uint32_t>{1000, 900, 800, 750, 750, 700, 600, 500, 400, 300}));
    player[0] = player[1] = Player{};
}

// The background, checked pixel for pixel against a sheet whose pixels hold their positions.
class Tq3Background : public ::testing::Test {
  protected:
    // Each pixel of the 731 by 404 sheet holds x << 12 | y. Because both surfaces use the same
    // 32-bit format, any copied pixel shows exactly where on the sheet it came from.
    void SetUp() override {
        gfx = SDL_CreateRGBSurface(SDL_SWSURFACE, 731, 404, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        screen = SDL_CreateRGBSurface(SDL_SWSURFACE, 320, 200, 32, 0xFF0000, 0xFF00, 0xFF, 0);
        for (int y = 0; y < 404; ++y)
            for (int x = 0; x < 731; ++x)
                at(gfx, x, y) = Uint32(x) << 12 | Uint32(y);
        scroll = scroll2 = 0.0f;
    }
    void TearDown() override {
        SDL_FreeSurface(gfx);
        SDL_FreeSurface(screen);
        gfx = screen = nullptr;
    }
    static Uint32& at(SDL_Surface* s, int x, int y) {
        return reinterpret_cast<Uint32*>(static_cast<Uint8*>(s->pixels) + y * s->pitch)[x];
    }
    // Sheet row of the band shown at screen row y for a layer at position p.
    static int bandRow(int y, float p) {
        int s = int(p);
        return y < 200 - s ? 204 + s + y : 204 + y - (200 - s);
    }
    // Counts the pixels that do not show what the two layers should show.
    int wrongPixels() {
        int wrong = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) {
                // Columns 25 to 294 show layer 1 from sheet column x + 1. Columns 0 to 24 show
                // layer 2 from sheet column 324 + x. Columns 295 to 319 show layer 2 from 358 + (x
                // - 295). Column 319 therefore shows sheet column 382.
                int sx = x + 1, sy = bandRow(y, scroll);
                if (x < 25) sx = 324 + x, sy = bandRow(y, scroll2);
                if (x >= 295) sx = 358 + x - 295, sy = bandRow(y, scroll2);
                if (at(screen, x, y) != (Uint32(sx) << 12 | Uint32(sy))) ++wrong;
            }
        return wrong;
    }
};

// Layer 1 starts at 0 and wraps to 200.0 on the first frame, giving a period of 401 frames. Layer
// 2 has a period of 101 frames. 805 frames cover two full layer 1 cycles plus three frames, with
// every pixel checked on each frame.
TEST_F(Tq3Background, LayersCountDownAndWrapEveryFrame) {
    // Layer 1: 200.0, 199.5, ... 0.5, 0.0, then 200.0 again; layer 2 in steps of 2.0.
    for (int frame = 0; frame < 805; ++frame) {
        tq3DrawBackground();
        const int k = frame % 401;
        ASSERT_FLOAT_EQ(scroll, 200.0f - 0.5f * float(k)) << "frame " << frame;
        ASSERT_FLOAT_EQ(scroll2, 200.0f - 2.0f * float(frame % 101)) << "frame " << frame;
        ASSERT_EQ(wrongPixels(), 0) << "frame " << frame << " scroll " << scroll << " scroll2 " << scroll2;
    }
}

// One step from 0.5 and 2.0 lands exactly on 0.0 without wrapping. Screen row y then shows sheet
// row 204 + y, from 204 at the top to 403 at the bottom.
TEST_F(Tq3Background, PositionZeroDrawsTheBandInOnePiece) {
    scroll = 0.5f;
    scroll2 = 2.0f;
    tq3DrawBackground();
    ASSERT_EQ(scroll, 0.0f);
    ASSERT_EQ(scroll2, 0.0f);
    EXPECT_EQ(at(screen, 100, 0), Uint32(101) << 12 | 204u);
    EXPECT_EQ(at(screen, 100, 199), Uint32(101) << 12 | 403u);
    EXPECT_EQ(at(screen, 0, 0), Uint32(324) << 12 | 204u);
    EXPECT_EQ(at(screen, 319, 199), Uint32(382) << 12 | 403u);
}

} // namespace
