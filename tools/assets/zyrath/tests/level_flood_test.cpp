// The shipped level through the game's own path generator: over 500 segments, from several
// seeds and with the variants getting harder as the difficulty grows, a ship-sized passage always
// leads from the start to the last segment, and a ship can follow it so that the way on for a
// screen ahead always lies within the view's reach.
#include "../../../../games/zyrath/tests/play_fixture.h"

#include "level_data.h"

#include <algorithm>
#include <cmath>

namespace {

enum { SEGMENTS = 500, ROWS = 64 };

// Tiles of every generated segment side by side: [row][16 segment + column], true when open.
struct Map {
    std::vector<std::vector<bool>> open =
        std::vector<std::vector<bool>>(ROWS, std::vector<bool>(16 * (SEGMENTS + 1)));
    void Take(const ClassLevel& l, dword seg) {
        for (int r = 0; r < ROWS; ++r)
            for (int c = 0; c < 16; ++c)
                open[r][16 * seg + c] = l.RingByte(int32_t(16 * (seg % 4) + c), r) < 64;
    }
};

// Generates the map as a game does: column 0 with the start band, then a segment at a time, a
// boss arena every 25th, the difficulty growing by 2 a segment.
int Generate(playtest::World& w, unsigned seed, Map& map) {
    std::srand(seed);
    ClassLevel& l = *w.level;
    const int start = std::rand() % 4;
    for (int b = 0; b < 4; ++b) {
        l.pathTypes[b * 4] = byte(b == start ? 1 : 0);
        l.DrawSuperTile(0, dword(b), l.pathTypes[b * 4]);
    }
    map.Take(l, 0);
    for (dword seg = 1; seg <= SEGMENTS; ++seg) {
        if (seg % 25 == 0) {
            for (int b = 0; b < 4; ++b) {
                l.pathTypes[b * 4 + seg % 4] = BOSS_ARENA;
                l.DrawSuperTile(seg, dword(b), BOSS_ARENA);
            }
        } else {
            l.CalculatePath(seg);
            ClassPlayer& p = w.player;
            p.difficulty = std::min<uint32_t>(100, p.difficulty + 2);
            p.level = byte(p.difficulty < 20    ? 0
                           : p.difficulty < 40  ? 1
                           : p.difficulty < 65  ? 2
                           : p.difficulty < 100 ? 3
                                                : 4);
        }
        std::memset(l.spawnBuffer, 0, sizeof l.spawnBuffer); // objects are not the subject here
        map.Take(l, seg);
    }
    return start;
}

TEST(ShippedLevel, AShipSizedPassageRunsThroughFiveHundredSegments) {
    const auto file = zyrath::LevelFile(zyrath::Level());
    for (unsigned seed : {1u, 2u, 7u, 1234u, 99999u}) {
        playtest::World w;
        ASSERT_TRUE(w.level->ReadLevelEntry(file.data(), dword(file.size())));
        Map map;
        const int start = Generate(w, seed, map);
        const int cols = 16 * (SEGMENTS + 1);
        // A place the ship fits: two tiles by two (30 x 30 pixels) open.
        auto fits = [&](int r, int c) {
            return r >= 0 && c >= 0 && r + 1 < ROWS && c + 1 < cols && map.open[r][c] && map.open[r + 1][c] &&
                   map.open[r][c + 1] && map.open[r + 1][c + 1];
        };
        std::vector<std::vector<bool>> seen(ROWS, std::vector<bool>(size_t(cols)));
        std::vector<std::pair<int, int>> todo;
        const int shipRow = 16 * start + 8; // the ship starts in the middle of its band
        ASSERT_TRUE(fits(shipRow - 1, 2)) << "seed " << seed;
        todo.push_back({shipRow - 1, 2});
        seen[size_t(shipRow - 1)][2] = true;
        int farthest = 0;
        while (!todo.empty()) {
            auto [r, c] = todo.back();
            todo.pop_back();
            farthest = std::max(farthest, c);
            for (auto d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int rr = r + d.first, cc = c + d.second;
                if (!fits(rr, cc) || seen[size_t(rr)][size_t(cc)]) continue;
                seen[size_t(rr)][size_t(cc)] = true;
                todo.push_back({rr, cc});
            }
        }
        EXPECT_EQ(farthest, cols - 2) << "seed " << seed << ": the way ends in segment " << farthest / 16;
    }
}

// A ship following the passage and the view following the ship at the play's own rates: the
// scroll moves the ship a column (15 pixels) while the ship can climb or sink two and a half rows
// and the view follows by up to 3.2 rows (its speed is 3 / 2500 of the scroll speed a
// millisecond against the scroll's 3 / 8000). The passage must never ask the ship to be further
// from the view's middle than the view's reach (84 pixels less half a ship), and it turns gently:
// never more than a row a column, so a turn shows as a ramp going on out of the view.
enum { MOST_ROWS_A_COLUMN = 2, VIEW_HALF = 84, SHIP_HALF = 9 };

TEST(ShippedLevel, AShipFollowingThePassageStaysWithinTheViewsReach) {
    const auto file = zyrath::LevelFile(zyrath::Level());
    for (unsigned seed : {1u, 2u, 7u, 1234u, 99999u}) {
        playtest::World w;
        ASSERT_TRUE(w.level->ReadLevelEntry(file.data(), dword(file.size())));
        Map map;
        const int start = Generate(w, seed, map);
        const int cols = 16 * (SEGMENTS + 1) - 1;
        // Places a ship fits: rows r and r + 1 open in a column and the next (the ship is two tiles
        // long and a tile and a bit high).
        auto fits = [&](int r, int c) {
            return r >= 0 && c >= 0 && r + 1 < ROWS && c + 1 <= cols && map.open[r][c] &&
                   map.open[r + 1][c] && map.open[r][c + 1] && map.open[r + 1][c + 1];
        };
        // The route a ship takes: the smoothest from the start to the end (a climb spread over the
        // columns before a turn costs less than the same climb at once), every row passed on the
        // way fitting the ship.
        const int kFar = 1 << 29;
        std::vector<std::vector<int>> cost(size_t(cols), std::vector<int>(ROWS, kFar)),
            next(size_t(cols), std::vector<int>(ROWS, -1));
        for (int r = 0; r < ROWS; ++r)
            if (fits(r, cols - 1)) cost[size_t(cols - 1)][size_t(r)] = 0;
        for (int c = cols - 2; c >= 0; --c)
            for (int r = 0; r < ROWS; ++r) {
                if (!fits(r, c)) continue;
                for (int d = -MOST_ROWS_A_COLUMN; d <= MOST_ROWS_A_COLUMN; ++d) {
                    const int rr = r + d;
                    if (rr < 0 || rr >= ROWS || cost[size_t(c + 1)][size_t(rr)] >= kFar) continue;
                    bool clear = true;
                    for (int k = std::min(r, rr); k <= std::max(r, rr) && clear; ++k)
                        clear = fits(k, c) && fits(k, c + 1);
                    const int v = cost[size_t(c + 1)][size_t(rr)] + 8 * d * d + std::abs(d);
                    if (clear && v < cost[size_t(c)][size_t(r)]) {
                        cost[size_t(c)][size_t(r)] = v;
                        next[size_t(c)][size_t(r)] = rr;
                    }
                }
            }
        int r = 16 * start + 7; // the ship's first place, the middle of its band
        ASSERT_LT(cost[0][size_t(r)], kFar) << "seed " << seed;
        std::vector<int> route;
        for (int c = 0; c < cols; ++c) {
            route.push_back(r);
            if (c + 1 < cols) r = next[size_t(c)][size_t(r)];
        }
        // The view's middle follows the ship's, within the world's 0 to 756 pixels of view top.
        double view = 15.0 * route[0] + 15;
        int farthest = 0, farthestAt = 0, steepest = 0, steepestAt = 0;
        for (size_t c = 0; c < route.size(); ++c) {
            const double ship = 15.0 * route[c] + 15, step = 3.2 * 15;
            view = ship > view ? std::min(ship, view + step) : std::max(ship, view - step);
            view = std::clamp(view, double(VIEW_HALF), 756.0 + VIEW_HALF);
            const int off = int(std::lround(std::fabs(ship - view)));
            if (off > farthest) farthest = off, farthestAt = int(c);
            for (size_t k = c + 1; k < route.size() && k <= c + 8; ++k) {
                const int over = std::abs(route[k] - route[c]) - int(k - c);
                if (over > steepest) steepest = over, steepestAt = int(c);
            }
        }
        EXPECT_LE(farthest, VIEW_HALF - SHIP_HALF)
            << "seed " << seed << ": at segment " << farthestAt / 16 << " the ship is " << farthest
            << " pixels from the view's middle";
        EXPECT_LE(steepest, 1) << "seed " << seed << ": at segment " << steepestAt / 16
                               << " the way turns by " << steepest << " rows more than a row a column";
    }
}

} // namespace
