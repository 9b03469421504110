// The shipped level through the game's own path generator: over 500 segments, from several
// seeds and with the variants getting harder as the difficulty grows, a ship-sized passage always
// leads from the start to the last segment.
#include "../../../../games/zyrath/tests/play_fixture.h"

#include "level_data.h"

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

} // namespace
