// The level file, the path generator, variants and placement, the ring map, tile contact, the
// spawn buffer and the draw order, with a seeded rand().
#include "play_fixture.h"

#include <set>

using playtest::World;

namespace {

void Put16(std::vector<byte>& f, size_t at, word v) {
    f[at] = byte(v);
    f[at + 1] = byte(v >> 8);
}
void Put32(std::vector<byte>& f, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i)
        f[at + i] = byte(dword(v) >> (8 * i));
}

struct Object {
    int32_t x, y;
    word type, param;
};

// A level entry with these objects (editor units) and sheet row M filled with byte rowByte(M).
std::vector<byte> Entry(const std::vector<Object>& objects, byte (*rowByte)(int)) {
    const dword n = dword(objects.size());
    std::vector<byte> f(zlevel::EntrySize(n), 0);
    Put16(f, 0, word(n));
    for (dword i = 0; i < n; ++i) {
        Put32(f, 44 + 12 * i, objects[i].x);
        Put32(f, 48 + 12 * i, objects[i].y);
        Put16(f, 52 + 12 * i, objects[i].type);
        Put16(f, 54 + 12 * i, objects[i].param);
    }
    for (int m = 0; m < SHEET_ROWS; ++m)
        std::memset(&f[44 + 12 * n + 2048 + 4096 * (m / 16) + 256 * (15 - m % 16)], rowByte(m), 64);
    return f;
}

byte RowNumber(int m) {
    return byte(m + 1);
}

TEST(LevelFile, ObjectsConvertAndSortBySuperTile) {
    World w;
    const std::vector<Object> objects = {
        {320, 318, 5, 1},   // x' 240, y' 0: super tile 1, x 0, y 240
        {0, 318, 6, 2},     // super tile 0
        {100, 0, 7, 3},     // y' 238: super tile 0
        {5000, 318, 8, 4},  // x' 3750: super tile 15
        {0, -1000, 9, 5},   // y' 988: super tile 16
        {0, -100000, 9, 6}, // beyond super tile 35: dropped
        {10, 318, 7, 7},    // super tile 0, after the earlier ones in file order
    };
    std::vector<byte> f = Entry(objects, RowNumber);
    EXPECT_EQ(f[44 + 12 * 7 + 2048], 16) << "each block starts with its bottom row";
    ASSERT_TRUE(w.level->ReadLevelEntry(f.data(), dword(f.size())));
    ClassLevel& l = *w.level;
    EXPECT_EQ(l.objectCount, 7);
    struct Expect {
        int32_t x, y;
        word type;
        byte superTile;
    } expect[] = {{0, 240, 6, 0}, {75, 2, 7, 0},     {7, 240, 7, 0},
                  {0, 240, 5, 1}, {150, 240, 8, 15}, {0, 212, 9, 16}};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(l.objects[i].x, expect[i].x) << i;
        EXPECT_EQ(l.objects[i].y, expect[i].y) << i;
        EXPECT_EQ(l.objects[i].type, expect[i].type) << i;
        EXPECT_EQ(l.objects[i].superTile, expect[i].superTile) << i;
    }
    EXPECT_EQ(l.objects[6].type, 0);
    // Rows are stored bottom first within each block of 16.
    for (int m = 0; m < SHEET_ROWS; ++m) {
        EXPECT_EQ(l.tileSheet[m * 64], byte(m + 1)) << m;
        EXPECT_EQ(l.tileSheet[m * 64 + 63], byte(m + 1)) << m;
    }
}

TEST(LevelFile, ShortEntryCountsAsMissing) {
    World w;
    std::vector<byte> f = Entry({{320, 318, 5, 1}, {0, 0, 5, 1}}, RowNumber);
    EXPECT_EQ(f.size(), 2092u + 24u + 36864u);
    EXPECT_FALSE(w.level->ReadLevelEntry(f.data(), dword(f.size() - 1)));
    EXPECT_EQ(w.level->objects[0].type, 0);
    EXPECT_EQ(w.level->tileSheet[0], 0) << "nothing is taken from a short entry";
    EXPECT_FALSE(w.level->ReadLevelEntry(f.data(), 43));
    EXPECT_TRUE(w.level->ReadLevelEntry(f.data(), dword(f.size())));
}

TEST(LevelFile, EditorUnitsRoundTrip) {
    for (int32_t ly = 0; ly < 960; ++ly)
        for (int32_t lx = 0; lx < 3000; lx += 7) {
            int32_t ex, ey, bx, by;
            zlevel::ToEditor(lx, ly, ex, ey);
            zlevel::ToLevel(ex, ey, bx, by);
            ASSERT_EQ(bx, lx);
            ASSERT_EQ(by, ly);
        }
    int32_t x, y;
    zlevel::ToLevel(320, 318, x, y);
    EXPECT_EQ(x, 240);
    EXPECT_EQ(y, 0);
    zlevel::ToLevel(-5, 1000, x, y); // truncation toward zero
    EXPECT_EQ(x, -3);
    EXPECT_EQ(y, -511);
}

// A tile sheet whose super tile s is filled with byte s + 1.
void NumberSuperTiles(ClassLevel& l) {
    for (int s = 0; s < SUPER_TILES; ++s)
        for (int r = 0; r < 16; ++r)
            std::memset(&l.tileSheet[(16 * (s / 4) + r) * 64 + 16 * (s % 4)], s + 1, 16);
}
int SuperTileAt(const ClassLevel& l, dword segment, dword band) {
    return l.ringMap[(16 * band % 64) * 64 + 16 * (segment % 4)] - 1;
}

TEST(LevelPath, TypeOneByLevelZero) {
    World w;
    NumberSuperTiles(*w.level);
    std::set<int> seen;
    for (unsigned seed = 1; seed < 200; ++seed) {
        std::srand(seed);
        const dword seg = seed % 8;
        w.level->DrawSuperTile(seg, seed % 4, 1);
        const int s = SuperTileAt(*w.level, seg, seed % 4);
        if (seg % 4 == 0)
            EXPECT_EQ(s, 8);
        else
            seen.insert(s);
    }
    EXPECT_EQ(seen, (std::set<int>{8, 9, 10, 11, 12, 13}));
}

TEST(LevelPath, VariantDrawsShortCircuit) {
    // Type 0 (super tile 0, no objects) shows the variant draws alone: the second draw is made only
    // when the first test fails.
    World w;
    for (byte level = 0; level <= 4; ++level)
        for (unsigned seed = 1; seed < 60; ++seed) {
            w.player.level = level;
            std::srand(seed);
            const int first = std::rand();
            int draws = 0;
            switch (level) {
            case 0:
                draws = 0;
                break;
            case 1:
                draws = 1;
                break;
            case 2:
                draws = first % 100 < 41 ? 1 : 2;
                break;
            case 3:
                draws = first % 100 < 61 ? 1 : 2;
                break;
            case 4:
                draws = first % 100 < 71 ? 1 : 2;
                break;
            }
            std::srand(seed);
            for (int i = 0; i < draws; ++i)
                std::rand();
            const int next = std::rand();
            std::srand(seed);
            w.level->DrawSuperTile(1, 0, 0);
            EXPECT_EQ(std::rand(), next) << "level " << int(level) << " seed " << seed;
        }
}

TEST(LevelPath, FamiliesByTypeAndLevel) {
    World w;
    NumberSuperTiles(*w.level);
    struct Case {
        byte level, type;
        std::set<int> tiles;
    } cases[] = {
        {0, 2, {16}},      {4, 2, {16, 17}}, {1, 5, {22}},
        {3, 4, {18, 19}},  {1, 7, {4}},      {4, 9, {26, 27}},
        {4, 6, {1, 2, 3}}, {2, 12, {35}},    {4, 1, {8, 9, 10, 11, 12, 13, 14, 15, 30, 31, 32, 33, 34}},
        {0, 13, {0}},
    };
    for (const Case& c : cases) {
        std::set<int> seen;
        w.player.level = c.level;
        for (unsigned seed = 1; seed < 300; ++seed) {
            std::srand(seed);
            w.level->DrawSuperTile(5, 2, c.type);
            seen.insert(SuperTileAt(*w.level, 5, 2));
        }
        EXPECT_EQ(seen, c.tiles) << "level " << int(c.level) << " type " << int(c.type);
    }
}

TEST(LevelPath, PairsAfterAnOpenPassage) {
    World w;
    std::set<std::pair<int, int>> seen;
    for (unsigned seed = 1; seed < 100; ++seed) {
        std::memset(w.level->pathTypes, 0, 16);
        const byte prev[4] = {0, 1, 4, 0};
        for (int b = 0; b < 4; ++b)
            w.level->pathTypes[b * 4 + 2] = prev[b];
        std::srand(seed);
        w.level->CalculatePath(3);
        const byte* p = w.level->pathTypes;
        EXPECT_EQ(p[0 * 4 + 3], 0);
        EXPECT_EQ(p[3 * 4 + 3], 0);
        seen.insert({p[1 * 4 + 3], p[2 * 4 + 3]});
    }
    EXPECT_EQ(seen, (std::set<std::pair<int, int>>{{1, 1}, {10, 7}, {8, 9}, {3, 9}, {10, 2}}));
}

TEST(LevelPath, ArenaIsFollowedByTypeOne) {
    World w;
    for (int b = 0; b < 4; ++b)
        w.level->pathTypes[b * 4 + 0] = BOSS_ARENA;
    std::srand(3);
    w.level->CalculatePath(1);
    for (int b = 0; b < 4; ++b)
        EXPECT_EQ(w.level->pathTypes[b * 4 + 1], 1);
}

TEST(LevelPath, OpeningsAlwaysHaveAPassageOnTheirSide) {
    // Every generated column keeps at least one continuing band, and types that open up or down
    // find type 4 above or 5 below.
    World w;
    std::srand(77);
    std::memset(w.level->pathTypes, 0, 16);
    w.level->pathTypes[2 * 4] = 1;
    for (dword seg = 1; seg < 500; ++seg) {
        w.level->CalculatePath(seg);
        const byte* p = w.level->pathTypes;
        const int c = int(seg % 4);
        int open = 0;
        for (int b = 0; b < 4; ++b) {
            const byte t = p[b * 4 + c];
            open += t != 0;
            if (b > 0 && (t == 2 || t == 6 || t == 7 || t == 9 || t == 11)) {
                EXPECT_NE(p[(b - 1) * 4 + c], 0) << seg;
            }
            if (b < 3 && (t == 3 || t == 6 || t == 8 || t == 10 || t == 11)) {
                EXPECT_NE(p[(b + 1) * 4 + c], 0) << seg;
            }
        }
        ASSERT_GT(open, 0) << seg;
    }
}

TEST(LevelObjects, KindsByTypeAndPlacement) {
    World w;
    ClassLevel& l = *w.level;
    auto place = [&](word type, word param, byte level, unsigned seed) {
        std::memset(l.spawnBuffer, 0, sizeof l.spawnBuffer);
        l.objects[0] = LEVELOBJECT{100, 50, type, param, 0, {}};
        w.player.level = level;
        std::srand(seed);
        l.DrawSuperTile(2, 1, 0);
        return l.spawnBuffer[0];
    };
    // Type 9 at density 100 is always placed, with a random kind and value.
    for (unsigned seed = 1; seed < 50; ++seed) {
        const SPAWNENTRY e = place(9, 0, 4, seed);
        EXPECT_GE(e.kind, KIND_BIG_ASTEROID);
        EXPECT_LE(e.kind, KIND_SMALL_ASTEROID);
        EXPECT_GE(e.param, 2560);
        EXPECT_LT(e.param, 3584);
        EXPECT_EQ(e.x, 100 + 480);
        EXPECT_EQ(e.y, 50 + 240);
    }
    // Types 4 and 10 give nothing; type 5 at density 40 about 40 percent of the time.
    EXPECT_EQ(place(4, 0, 4, 1).kind, 0);
    EXPECT_EQ(place(10, 0, 4, 1).kind, 0);
    int placed = 0;
    for (unsigned seed = 1; seed <= 1000; ++seed)
        placed += place(5, 0, 0, seed).kind == KIND_GUNSHIP;
    EXPECT_GT(placed, 330);
    EXPECT_LT(placed, 470);
    // Types 1 to 3: the threshold draw first, then the param rule.
    w.player.difficulty = 30;
    for (unsigned seed = 1; seed < 100; ++seed) {
        std::srand(seed);
        const bool pass = std::rand() % 100 > 35;
        const word kind = place(3, 0, 0, seed).kind;
        EXPECT_EQ(kind, pass ? KIND_PICKUP_REPAIR : 0) << seed;
    }
    for (word param : {1, 2, 5}) {
        for (int32_t pr = 0; pr < 4; ++pr) {
            l.pathRandom = pr;
            const bool allowed = param == 1 ? pr % 2 == 1 : pr % 4 == param % 4;
            for (unsigned seed = 1; seed < 20; ++seed) {
                std::srand(seed);
                const bool pass = std::rand() % 100 > 35;
                EXPECT_EQ(place(3, param, 0, seed).kind, pass && allowed ? KIND_PICKUP_REPAIR : 0);
            }
        }
    }
}

TEST(LevelObjects, PlacementChanceMovesBy15) {
    // Eight type 5 objects at density 40: the chance starts at 40, falls by 15 after a placement
    // (not below 40) and rises by 15 after a miss (not above 100).
    World w;
    ClassLevel& l = *w.level;
    for (int i = 0; i < 8; ++i)
        l.objects[i] = LEVELOBJECT{10 * i, 10, 5, 0, 4, {}};
    for (unsigned seed = 1; seed < 30; ++seed) {
        std::memset(l.spawnBuffer, 0, sizeof l.spawnBuffer);
        std::srand(seed);
        std::set<int32_t> expect;
        int g = 40;
        for (int i = 0; i < 8; ++i) {
            const bool put = std::rand() % 100 < g;
            g = put ? std::max(g - 15, 40) : std::min(g + 15, 100);
            if (put) expect.insert(10 * i + 720);
        }
        std::srand(seed);
        l.DrawSuperTile(3, 1, 7); // level 0, type 7: super tile 4 without a draw
        std::set<int32_t> placed;
        for (const SPAWNENTRY& e : l.spawnBuffer)
            if (e.kind == KIND_GUNSHIP) placed.insert(e.x);
        EXPECT_EQ(placed, expect) << seed;
    }
}

TEST(LevelObjects, DriftingRockPlacement) {
    World w;
    ClassLevel& l = *w.level;
    w.player.scrollX = 1000 * 256;
    l.objects[0] = LEVELOBJECT{100, 50, 6, 1, 0, {}};
    l.objects[1] = LEVELOBJECT{100, 60, 6, 0, 0, {}};
    w.player.level = 4;
    std::srand(1);
    l.DrawSuperTile(8, 0, 0);
    const int32_t x = 100 + 240 * 8;
    EXPECT_EQ(l.spawnBuffer[0].kind, KIND_ENEMY_ROCKET);
    EXPECT_EQ(l.spawnBuffer[0].param, 10000);
    EXPECT_EQ(l.spawnBuffer[0].x, (5 * 1000) / 2 + (-3 * x) / 2);
    EXPECT_EQ(l.spawnBuffer[1].param, 0);
    EXPECT_EQ(l.spawnBuffer[1].x, x + (5 * (x - 1000) - 1600) / 4);
}

TEST(LevelSpawn, DriftDropAndCreate) {
    World w;
    ClassLevel& l = *w.level;
    w.Kind(KIND_ENEMY_ROCKET, 12, 12, 3);
    w.Kind(KIND_PICKUP_CHARGER, 12, 12, 2);
    w.player.scrollSpeed = 16000;
    SPAWNENTRY* s = l.spawnBuffer;
    // Rocks below the view (y 1000) drift without entering it.
    s[0] = SPAWNENTRY{1300, 1000, KIND_ENEMY_ROCKET, 10000};
    s[1] = SPAWNENTRY{1300, 1000, KIND_ENEMY_ROCKET, 0};
    s[2] = SPAWNENTRY{1000 - 433 - 6, 100, KIND_PICKUP_CHARGER, 0}; // right side 433 behind the view: dropped
    s[3] = SPAWNENTRY{1000 - 432 - 6, 100, KIND_PICKUP_CHARGER, 0}; // 432 behind: kept
    s[4] = SPAWNENTRY{1300, 1000, KIND_ENEMY_ROCKET | SPAWN_PARKED, 10000}; // parked rocks still drift
    s[5] = SPAWNENTRY{1600 - 18, 1000, KIND_ENEMY_ROCKET, 10000};           // right drift leaves past 600
    l.CheckBufferEntities(50, 1000, 0);
    EXPECT_EQ(s[0].x, 1303);
    EXPECT_EQ(s[0].param, 10000);
    EXPECT_EQ(s[1].x, 1299);
    EXPECT_EQ(s[1].param, 50);
    EXPECT_EQ(s[5].kind, 0);
    l.CheckBufferEntities(50, 1000, 0);
    EXPECT_EQ(s[1].x, 1297);
    EXPECT_EQ(s[1].param, 0);
    EXPECT_EQ(s[2].kind, 0);
    EXPECT_EQ(s[3].kind, KIND_PICKUP_CHARGER);
    EXPECT_EQ(s[4].x, 1306);
    EXPECT_EQ(s[4].kind, KIND_ENEMY_ROCKET | SPAWN_PARKED);

    // Slowing for a boss turns rocks around at the view's edges.
    w.player.scrollSpeed = 100;
    s[0] = SPAWNENTRY{1400, 100, KIND_ENEMY_ROCKET, 0};
    s[1] = SPAWNENTRY{900, 100, KIND_ENEMY_ROCKET, 10000};
    l.CheckBufferEntities(0, 1000, 0);
    EXPECT_EQ(s[0].param, 10000);
    EXPECT_EQ(s[1].param, 0);

    // An entry in view becomes an entity with its param as value; parked ones never do.
    std::memset(s, 0, sizeof l.spawnBuffer);
    s[0] = SPAWNENTRY{1100, 60, KIND_PICKUP_CHARGER, 77};
    s[1] = SPAWNENTRY{1110, 60, KIND_PICKUP_CHARGER | SPAWN_PARKED, 0};
    s[2] =
        SPAWNENTRY{1000 + 320 + 6, 60, KIND_PICKUP_CHARGER, 0}; // left side on the view's right edge: not yet
    l.CheckBufferEntities(0, 1000, 0);
    EXPECT_EQ(w.pool[0].kind, KIND_PICKUP_CHARGER);
    EXPECT_EQ(w.pool[0].value, 77);
    EXPECT_EQ(w.pool[0].CentreX(), 1100);
    EXPECT_EQ(s[0].kind, 0);
    EXPECT_EQ(s[1].kind, KIND_PICKUP_CHARGER | SPAWN_PARKED);
    EXPECT_EQ(s[2].kind, KIND_PICKUP_CHARGER);
    EXPECT_EQ(w.pool[1].kind, KIND_FREE);
}

TEST(LevelRing, NegativePositionsUseFloorDivision) {
    EXPECT_EQ(zlevel::RingOf(0), 0);
    EXPECT_EQ(zlevel::RingOf(14), 0);
    EXPECT_EQ(zlevel::RingOf(-1), 63);
    EXPECT_EQ(zlevel::RingOf(-15), 63);
    EXPECT_EQ(zlevel::RingOf(-16), 62);
    EXPECT_EQ(zlevel::RingOf(960 + 16), 1);
}

TEST(LevelTiles, ContactUsesTheUnwrappedPosition) {
    struct Case {
        int32_t x, y; // entity centre
        bool hit;
    } cases[] = {
        {1000, 200, true}, {30, 200, true}, {2000, 200, false}, {1000, -3, true}, {1000, 100, false}};
    for (const Case& c : cases) {
        World w;
        ClassLevel& l = *w.level;
        // Solid tiles in ring column 66 mod 64 = 2 (world x 990..1004 or 30..44) at rows 12..14,
        // and ring row 63 (world y -15..-1).
        for (int r = 12; r <= 14; ++r)
            l.ringMap[r * 64 + 2] = 70;
        l.ringMap[63 * 64 + 2] = 70;
        w.Kind(40, 10, 10, 2, 500, 0).behaviour = 1;
        ClassEntity& e = w.Make(0, 40, c.x, c.y);
        l.TileColission(nullptr);
        EXPECT_EQ(e.hp, c.hit ? 400u : 500u) << c.x << "," << c.y;
        EXPECT_EQ(playtest::Calls().size(), c.hit ? 1u : 0u);
    }
}

TEST(LevelTiles, RingPictureDrawsWhatEachTileDraws) {
    World w;
    ClassLevel& l = *w.level;
    // Every tile its own colour: whole, with a keyed corner, or all key (the three kinds of cell
    // the view's blit treats each its own way).
    for (int t = 0; t < 256; ++t) {
        tagRECT cell;
        ClassGraphics::TileRect(&cell, byte(t));
        w.graphics.tiles.FillRect(&cell, dword(0x404040 + t * 0x010307 % 0xBFBFBF), 0, 0);
        tagRECT corner{cell.left, cell.top, cell.left + 4, cell.top + 3};
        if (t % 3 == 1) w.graphics.tiles.FillRect(&corner, 0xFF00FF, 0, 0);
        if (t % 3 == 2) w.graphics.tiles.FillRect(&cell, 0xFF00FF, 0, 0);
    }
    ClassQDisplay& d = playtest::TheDisplay().display;
    Q2DSurface expect, got;
    ASSERT_EQ(d.CreateSurface(&expect, 320, 240, 0), 0);
    ASSERT_EQ(d.CreateSurface(&got, 320, 240, 0), 0);
    tagRECT all{0, 0, 320, 240};
    std::srand(8);
    for (byte& b : l.ringMap)
        b = byte(std::rand() % 256);
    struct View {
        int32_t x, y;
    } views[] = {{0, 0}, {955, 300}, {-20, -7}, {1234, 950}, {100007, 521}, {14, 16}};
    for (int round = 0; round < 2; ++round) {
        for (const View& v : views)
            for (byte layer = 0; layer < 2; ++layer) {
                expect.FillRect(&all, 0x123456, 0, 0);
                got.FillRect(&all, 0x123456, 0, 0);
                const int32_t c0 = zlevel::FloorDiv(v.x, 15), r0 = zlevel::FloorDiv(v.y, 15);
                for (int r = 0; r < 18; ++r)
                    for (int c = 0; c < 23; ++c) {
                        const byte t = l.RingByte(c0 + c, r0 + r);
                        if (t && (layer == 0) == (t < 64))
                            w.graphics.DrawTile(&expect, 15 * c0 - v.x + 15 * c, 15 * r0 - v.y + 15 * r, t);
                    }
                l.RenderTiles(&got, v.x, v.y, layer);
                int differ = 0;
                for (int y = 0; y < 240; ++y)
                    for (int x = 0; x < 320; ++x)
                        differ += expect.GetPixel(x, y) != got.GetPixel(x, y);
                EXPECT_EQ(differ, 0) << v.x << "," << v.y << " layer " << int(layer) << " round " << round;
            }
        // The map changes under the picture: new super tiles, cleared cells.
        for (int i = 0; i < 1500; ++i)
            l.ringMap[std::rand() % 4096] = byte(std::rand() % 3 ? std::rand() % 256 : 0);
    }
}

TEST(LevelDraw, HeapSortOrder) {
    World w;
    ClassLevel& l = *w.level;
    // All in one layer: this heap sort moves slot 0 to the end and keeps the rest in order.
    l.SortDrawEntities();
    for (int i = 0; i < 255; ++i)
        ASSERT_EQ(l.drawList[i]->index, i + 1);
    EXPECT_EQ(l.drawList[255]->index, 0);
    // Mixed layers end ascending.
    for (int i = 0; i < 256; ++i)
        w.pool[i].flags = dword((i * 37) % 8) << 5;
    l.SortDrawEntities();
    for (int i = 1; i < 256; ++i)
        ASSERT_LE(l.drawList[i - 1]->flags & 0xE0, l.drawList[i]->flags & 0xE0);
    std::set<ClassEntity*> all(l.drawList, l.drawList + 256);
    EXPECT_EQ(all.size(), 256u);
}

} // namespace
