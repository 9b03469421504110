// The level file against the format the game reads, and the super tiles against the path-type
// table: openings at the fixed places, every opening reachable from every other, objects in the
// open.
#include <gtest/gtest.h>

#include <set>

#include "level_data.h"

namespace {

using zyrath::Level;
using zyrath::LevelData;

// Checks the level_data output: the level file layout, the round trip of object positions through
// editor units, and the super tiles' openings, connectivity and object placement. Get32 and Get16
// read signed 32-bit and unsigned 16-bit little-endian fields. FromEditor repeats the game's
// conversion, and Open treats tile values below TILE_SOLID as passable. kTypes is shared by the
// openings test and the matching test.
int32_t Get32(const std::vector<uint8_t>& b, size_t at) {
    return int32_t(uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 |
                   uint32_t(b[at + 3]) << 24);
}
unsigned Get16(const std::vector<uint8_t>& b, size_t at) {
    return unsigned(b[at]) | unsigned(b[at + 1]) << 8;
}

// The game's conversion of an object's editor units, truncating toward zero.
struct Local {
    // x runs 0 to 239 and y 1 to 240, the ranges the round-trip loop and the object test use.
    int superTile, x, y;
};
// Integer division truncates. For 320,318: xp = 240 and yp = 0, so super tile 240/240 + 4*0 = 1, x
// = 0 and y = 240 - 0 = 240. There are four super tiles per row of yp, and y is counted down from
// 240.
Local FromEditor(int32_t x, int32_t y) {
    const int32_t xp = 3 * x / 4, yp = (954 - 3 * y) / 4;
    return {xp / 240 + 4 * (yp / 240), xp % 240, 240 - yp % 240};
}

// Tiles are indexed by super tile, then row, then column.
bool Open(const LevelData& l, int s, int r, int c) {
    return l.tiles[s][r][c] < zyrath::TILE_SOLID;
}

TEST(LevelFile, ObjectsConvertBackExactly) {
    const auto e = zyrath::ToEditor(1, 0, 240);
    EXPECT_EQ(e.x, 320);
    EXPECT_EQ(e.y, 318);
    const Local back = FromEditor(320, 318);
    EXPECT_EQ(back.superTile, 1);
    EXPECT_EQ(back.x, 0);
    EXPECT_EQ(back.y, 240);
    // The loop covers every position of every super tile and stops at the first mismatch, so one
    // fault gives one failure.
    for (int s = 0; s < zyrath::SUPER_TILES; ++s)
        for (int x = 0; x < 240; ++x)
            for (int y = 1; y <= 240; ++y) {
                const auto p = zyrath::ToEditor(s, x, y);
                const Local l = FromEditor(p.x, p.y);
                if (l.superTile != s || l.x != x || l.y != y) {
                    ADD_FAILURE() << "super tile " << s << " at " << x << "," << y << " comes back as "
                                  << l.superTile << " at " << l.x << "," << l.y;
                    return;
                }
            }
}

TEST(LevelFile, HoldsObjectsAndRowsWhereTheGameReadsThem) {
    const LevelData& level = Level();
    const auto f = zyrath::LevelFile(level);
    const unsigned n = Get16(f, 0);
    ASSERT_EQ(n, level.objects.size());
    ASSERT_LE(n, 512u);
    // The 44-byte header holds the objects from offset 44, at 12 bytes each. Then come 2048 bytes
    // and nine 4096-byte tile blocks, and 44 + 2048 gives the 2092.
    ASSERT_EQ(f.size(), 2092 + 12 * size_t(n) + 9 * 4096) << "a shorter entry counts as missing";
    for (unsigned i = 0; i < n; ++i) {
        // Each object record holds editor x and y as signed 32-bit values at offsets 0 and 4, the
        // type at 8 and the param at 10.
        const size_t at = 44 + 12 * size_t(i);
        const Local l = FromEditor(Get32(f, at), Get32(f, at + 4));
        const auto& o = level.objects[i];
        EXPECT_EQ(l.superTile, o.superTile);
        EXPECT_EQ(l.x, o.x);
        EXPECT_EQ(l.y, o.y);
        EXPECT_EQ(Get16(f, at + 8), o.type);
        EXPECT_EQ(Get16(f, at + 10), o.param);
        if (i > 0) {
            EXPECT_LE(level.objects[i - 1].superTile, o.superTile) << "objects go by super tile";
        }
    }
    // Sheet row M, bottom row of its block first; four super tiles side by side.
    for (int m = 0; m < 144; ++m) {
        // Block m/16 holds sheet rows in reverse, 256 bytes apart. For example, m = 17 lands at
        // block 1, offset 256 * 14, and column 20 there is super tile 5, column 4. Only the first
        // 64 bytes of each row are compared.
        const size_t at = 44 + 12 * size_t(n) + 2048 + 4096 * size_t(m / 16) + 256 * size_t(15 - m % 16);
        for (int col = 0; col < 64; ++col)
            ASSERT_EQ(f[at + size_t(col)], level.tiles[4 * (m / 16) + col / 16][m % 16][col % 16])
                << "sheet row " << m << " column " << col;
    }
    // The bottom row of block 0 is super tile 0's row 15, first in the block.
    EXPECT_EQ(f[44 + 12 * size_t(n) + 2048], level.tiles[0][15][0]);
}

// The openings each path type asks for: (type, super tiles) and left, right, top, bottom.
struct TypeCase {
    int type;
    std::vector<int> tiles;
    bool left, right, top, bottom;
};
// The entries must stay in type order 0 to 12, because T in the matching test indexes this array
// by type.
const TypeCase kTypes[] = {
    {0, {0}, false, false, false, false},
    {1, {8, 9, 10, 11, 12, 13, 14, 15, 30, 31, 32, 33, 34}, true, true, false, false},
    {2, {16, 17}, true, false, true, false},
    {3, {20, 21}, true, false, false, true},
    {4, {18, 19}, false, true, false, true},
    {5, {22, 23}, false, true, true, false},
    {6, {1, 2, 3}, true, false, true, true},
    {7, {4, 5}, true, true, true, false},
    {8, {6, 7}, true, true, false, true},
    {9, {26, 27}, true, true, true, false},
    {10, {24, 25}, true, true, false, true},
    {11, {28, 29}, true, true, true, true},
    {12, {35}, true, true, true, true},
};

TEST(SuperTiles, OpeningsFollowThePathTypeTableAtTheFixedPlaces) {
    const LevelData& level = Level();
    std::set<int> seen;
    for (const TypeCase& t : kTypes)
        for (int s : t.tiles) {
            seen.insert(s);
            const auto o = zyrath::SuperTileOpenings(s);
            EXPECT_EQ(o.left, t.left) << "super tile " << s;
            EXPECT_EQ(o.right, t.right) << "super tile " << s;
            EXPECT_EQ(o.top, t.top) << "super tile " << s;
            EXPECT_EQ(o.bottom, t.bottom) << "super tile " << s;
            if (s == 35) continue; // the arena is open everywhere
            // An edge cell is open exactly when its side opens and its index lies between
            // OPENING_FIRST and OPENING_LAST; each corner is checked by two sides.
            for (int i = 0; i < 16; ++i) {
                const bool inOpening = i >= zyrath::OPENING_FIRST && i <= zyrath::OPENING_LAST;
                EXPECT_EQ(Open(level, s, i, 0), t.left && inOpening)
                    << "super tile " << s << " left row " << i;
                EXPECT_EQ(Open(level, s, i, 15), t.right && inOpening)
                    << "super tile " << s << " right row " << i;
                EXPECT_EQ(Open(level, s, 0, i), t.top && inOpening)
                    << "super tile " << s << " top column " << i;
                EXPECT_EQ(Open(level, s, 15, i), t.bottom && inOpening)
                    << "super tile " << s << " bottom column " << i;
            }
        }
    // The listed tile numbers are 0 to 35, so 36 distinct entries means every super tile has
    // exactly one type.
    EXPECT_EQ(seen.size(), 36u);
    for (int r = 0; r < 16; ++r)
        for (int c = 0; c < 16; ++c) {
            EXPECT_FALSE(Open(level, 0, r, c)) << "super tile 0 is rock";
            EXPECT_EQ(level.tiles[35][r][c], 0) << "the arena is empty";
        }
}

// What the generator relies on: a type that continues meets a type that enters from the left; a
// type that opens up or down meets type 4 above or type 5 below (or a pair's partner).
TEST(SuperTiles, TypesThatMeetHaveMatchingOpenings) {
    auto T = [](int type) { return kTypes[type]; };
    for (int a : {1, 4, 5, 7, 8, 9, 10, 11})
        EXPECT_TRUE(T(a).right) << "type " << a << " continues";
    for (int a : {2, 3, 6})
        EXPECT_FALSE(T(a).right) << "type " << a << " ends";
    for (int b : {1, 2, 3, 6, 7, 8, 9, 10, 11})
        EXPECT_TRUE(T(b).left) << "type " << b << " follows a continuing type";
    for (int up : {2, 6, 7, 9, 11})
        EXPECT_TRUE(T(up).top && T(4).bottom) << "type " << up;
    for (int down : {3, 6, 8, 10, 11})
        EXPECT_TRUE(T(down).bottom && T(5).top) << "type " << down;
    // The pairs (upper, lower) the generator places together.
    for (auto p : {std::pair<int, int>{10, 7}, {8, 9}, {3, 9}, {10, 2}})
        EXPECT_TRUE(T(p.first).bottom && T(p.second).top) << p.first << " over " << p.second;
}

TEST(SuperTiles, EveryOpeningReachesEveryOther) {
    const LevelData& level = Level();
    // Super tile 0 (all rock) and 35 (the open arena) are skipped.
    for (int s = 1; s < 35; ++s) {
        bool seen[16][16] = {};
        std::vector<std::pair<int, int>> todo;
        for (int i = 0; i < 16 && todo.empty(); ++i)
            for (auto rc : {std::pair<int, int>{i, 0}, {i, 15}, {0, i}, {15, i}})
                if (todo.empty() && Open(level, s, rc.first, rc.second)) todo.push_back(rc);
        ASSERT_FALSE(todo.empty()) << "super tile " << s << " has no opening";
        seen[todo[0].first][todo[0].second] = true;
        while (!todo.empty()) {
            auto [r, c] = todo.back();
            todo.pop_back();
            for (auto d : {std::pair<int, int>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                const int rr = r + d.first, cc = c + d.second;
                if (rr < 0 || cc < 0 || rr > 15 || cc > 15 || seen[rr][cc] || !Open(level, s, rr, cc))
                    continue;
                seen[rr][cc] = true;
                todo.push_back({rr, cc});
            }
        }
        for (int i = 0; i < 16; ++i)
            for (auto rc : {std::pair<int, int>{i, 0}, {i, 15}, {0, i}, {15, i}})
                if (Open(level, s, rc.first, rc.second)) {
                    EXPECT_TRUE(seen[rc.first][rc.second]) << "super tile " << s << " edge cell " << rc.first
                                                           << "," << rc.second << " is cut off";
                }
    }
}

TEST(LevelObjects, StandInTheOpenAndTheFirstCavesShowEveryKind) {
    const LevelData& level = Level();
    std::set<unsigned> firstTypes;
    int weapons = 0;
    for (const auto& o : level.objects) {
        ASSERT_GE(o.x, 0);
        ASSERT_LT(o.x, 240);
        ASSERT_GE(o.y, 1);
        ASSERT_LE(o.y, 240);
        // y 240 would give row 16, so the row is capped at 15; x/15 never exceeds 15.
        const int r = std::min(15, o.y / 15), c = o.x / 15;
        EXPECT_TRUE(Open(level, o.superTile, r, c))
            << "object of type " << o.type << " in rock of super tile " << o.superTile;
        EXPECT_NE(o.superTile, 0);
        EXPECT_NE(o.superTile, 35) << "the arena holds only the bosses";
        if (o.superTile >= 8 && o.superTile <= 13) {
            firstTypes.insert(o.type);
            // The comparison adds 1 for each weapon object with param 0 in super tiles 8 to 13.
            weapons += o.type == zyrath::OBJ_WEAPON && o.param == 0;
        }
    }
    for (unsigned t : {5u, 6u, 7u, 8u, 9u})
        EXPECT_TRUE(firstTypes.count(t)) << "enemy type " << t << " missing from the first variant's caves";
    EXPECT_GE(weapons, 4) << "weapon pickups that always appear";
}

} // namespace
