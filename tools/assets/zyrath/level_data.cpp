// The super tiles are carved from solid rock: a level passage between the side openings, ramps to
// the band above or below for the top and bottom ones, all pinned to the fixed opening places at
// the edges; the harder variants bulge and spur more. Rock tiles are chosen by which neighbours
// are open, so every wall has a lit face; open tiles beside rock get a shadowed back wall.
#include "level_data.h"

#include "asset_kit.h"

#include <algorithm>
#include <cmath>

namespace zyrath {
namespace {

using assetkit::Random;

const double kPi = 3.14159265358979323846;

struct Shape {
    Openings open;
    int variant;
};

Shape ShapeOf(int s) {
    const Openings none{false, false, false, false}, lr{true, true, false, false};
    if (s == 0) return {none, 0};
    if (s >= 1 && s <= 3) return {{true, false, true, true}, s - 1};       // type 6
    if (s == 4 || s == 5) return {{true, true, true, false}, 2 * (s - 4)}; // type 7
    if (s == 6 || s == 7) return {{true, true, false, true}, 2 * (s - 6)}; // type 8
    if (s >= 8 && s <= 13) return {lr, 0};                                 // type 1, first variant
    if (s == 14 || s == 15) return {lr, 1};
    if (s == 16 || s == 17) return {{true, false, true, false}, 2 * (s - 16)}; // type 2
    if (s == 18 || s == 19) return {{false, true, false, true}, 2 * (s - 18)}; // type 4
    if (s == 20 || s == 21) return {{true, false, false, true}, 2 * (s - 20)}; // type 3
    if (s == 22 || s == 23) return {{false, true, true, false}, 2 * (s - 22)}; // type 5
    if (s == 24 || s == 25) return {{true, true, false, true}, 2 * (s - 24)};  // type 10
    if (s == 26 || s == 27) return {{true, true, true, false}, 2 * (s - 26)};  // type 9
    if (s == 28 || s == 29) return {{true, true, true, true}, 2 * (s - 28)};   // type 11
    if (s >= 30 && s <= 34) return {lr, 2};
    return {{true, true, true, true}, 0}; // 35: the boss arena
}

using Grid = bool[SUPER_SIZE][SUPER_SIZE]; // [row][column], true = open

// Every passage is tall: its openings fill an edge but for the corner rows and columns, so the
// bands are parted by two rows of rock only. A turn to the next band then asks the ship to climb
// or sink just four rows within a column, and the way on stays inside the view's reach: the view,
// 168 pixels high, shows a screen ahead wherever the ship is in the passage.
//
// A turn is a ramp through two stacked super tiles (rows 0 to 15 the upper band, 16 to 31 the
// lower): up from the lower band's left opening to the upper band's right one, or down the other
// way, a corridor as tall as an opening rising or falling a row a column.
struct Ramp {
    bool up;
    // Open rows of column c (0 to 15) in stacked rows: from ceiling to floor, floor excluded.
    double Ceiling(int c) const { return up ? 17 - 16.0 * c / 15 : 1 + 16.0 * c / 15; }
    double Floor(int c) const { return Ceiling(c) + 14; }
};

// The part of a ramp in one band: upper (rows 0 to 15 of the stack) or lower.
void CarveRamp(Grid& g, bool up, bool upperPart) {
    const Ramp ramp{up};
    for (int c = 0; c < SUPER_SIZE; ++c)
        for (int r = 0; r < SUPER_SIZE; ++r) {
            const double s = r + (upperPart ? 0 : SUPER_SIZE) + 0.5;
            if (s > ramp.Ceiling(c) && s < ramp.Floor(c)) g[r][c] = true;
        }
}

// A level passage from the left opening to the right one; its roof and floor bulge in by up to two
// rows, smoothly, so the way stays open in the middle rows (2 to 12) for a ship that came out of
// a turn at the top or bottom of the passage.
void CarveStraight(Grid& g, int variant, Random& rnd) {
    const double roofPhase = rnd.unit() * 6.28, floorPhase = rnd.unit() * 6.28;
    const double waves = 1 + rnd.range(0, variant), depth = variant == 0 ? 1.2 : 2.0;
    for (int c = 0; c < SUPER_SIZE; ++c) {
        const double t = std::sin(kPi * c / (SUPER_SIZE - 1)); // no bulge at the openings
        auto bulge = [&](double phase) {
            const double b = depth * t * (0.5 + 0.5 * std::sin(phase + kPi * waves * c / (SUPER_SIZE - 1)));
            return std::clamp(int(std::lround(b)), 0, 2);
        };
        const int roof = OPENING_FIRST + bulge(roofPhase), floor = OPENING_LAST - bulge(floorPhase);
        for (int r = roof; r <= floor; ++r)
            g[r][c] = true;
    }
}

// Rock nubs on the roof and floor in the harder variants: single tiles next to rock, never more
// than the two rows a bulge may take.
void Spurs(Grid& g, int count, Random& rnd) {
    for (int n = 0; n < count; ++n) {
        const int c = rnd.range(3, 12);
        const bool fromTop = rnd.range(0, 1) == 0;
        const int r = fromTop ? OPENING_FIRST : OPENING_LAST;
        const int next = fromTop ? r + 1 : r - 1;
        if (!g[r][c]) {
            if (g[next][c]) g[next][c] = false;
        } else {
            g[r][c] = false;
        }
    }
}

void CarveSuperTile(int s, Grid& g) {
    for (auto& row : g)
        std::fill(std::begin(row), std::end(row), false);
    const Shape sh = ShapeOf(s);
    if (s == 35) {
        for (auto& row : g)
            std::fill(std::begin(row), std::end(row), true);
        return;
    }
    if (s == 0) return;
    Random rnd(1000 + uint32_t(s) * 77);
    const Openings o = sh.open;
    if (o.left && o.right) {
        CarveStraight(g, sh.variant, rnd);
        if (sh.variant > 0 && !o.top && !o.bottom) Spurs(g, 2 + 2 * sh.variant, rnd);
    }
    // Upward turns leave through the top (the lower part of a rising ramp) and arrive through the
    // bottom (its upper part); downward turns the other way round.
    if (o.left && o.top) CarveRamp(g, true, false);
    if (o.left && o.bottom) CarveRamp(g, false, true);
    if (!o.left && o.bottom) CarveRamp(g, true, true);
    if (!o.left && o.top) CarveRamp(g, false, false);
    // The edges exactly as the openings say, so any two super tiles that meet join.
    for (int i = 0; i < SUPER_SIZE; ++i) {
        const bool span = i >= OPENING_FIRST && i <= OPENING_LAST;
        g[i][0] = o.left && span;
        g[i][SUPER_SIZE - 1] = o.right && span;
        g[0][i] = o.top && span;
        g[SUPER_SIZE - 1][i] = o.bottom && span;
        // A row or column in from an opening is open too, so each opening meets its passage.
        if (o.left && span) g[i][1] = true;
        if (o.right && span) g[i][SUPER_SIZE - 2] = true;
        if (o.top && span) g[1][i] = true;
        if (o.bottom && span) g[SUPER_SIZE - 2][i] = true;
    }
}

// Rock tile by which of its neighbours are open (bit 0 up, 1 right, 2 down, 3 left); beyond the
// super tile's edge a cell's neighbour is taken to be like itself, as the fixed openings make it.
int Neighbours(const Grid& g, int r, int c, bool open) {
    auto at = [&](int rr, int cc) {
        if (rr < 0 || cc < 0 || rr >= SUPER_SIZE || cc >= SUPER_SIZE) return g[r][c];
        return g[rr][cc];
    };
    return (at(r - 1, c) == open) | (at(r, c + 1) == open) << 1 | (at(r + 1, c) == open) << 2 |
           (at(r, c - 1) == open) << 3;
}

struct Placement {
    int s;
    double fx; // position across the super tile, 0 to 1
    uint16_t type, param;
};

// The objects. The first variant's through caves (8 to 13) between them hold every enemy kind and
// weapon pickups, so the first ten segments show them all before the first boss; the harder
// variants hold more.
const Placement kObjects[] = {
    {8, 0.5, OBJ_WEAPON, 0},     {8, 0.8, OBJ_GUN_SHIP, 0},   {9, 0.25, OBJ_GUN_SHIP, 0},
    {9, 0.55, OBJ_WEAPON, 0},    {9, 0.75, OBJ_ASTEROID, 0},  {9, 0.9, OBJ_GUN_SHIP, 1},
    {10, 0.3, OBJ_ROCKET, 0},    {10, 0.5, OBJ_DRILL, 0},     {10, 0.6, OBJ_WEAPON, 0},
    {10, 0.85, OBJ_ROCKET, 0},   {11, 0.3, OBJ_BLOB, 0},      {11, 0.5, OBJ_WEAPON, 0},
    {11, 0.7, OBJ_GUN_SHIP, 0},  {11, 0.85, OBJ_BLOB, 0},     {12, 0.25, OBJ_DRILL, 0},
    {12, 0.45, OBJ_BONUS, 0},    {12, 0.6, OBJ_ASTEROID, 0},  {12, 0.75, OBJ_DRILL, 1},
    {12, 0.9, OBJ_GUN_SHIP, 0},  {13, 0.2, OBJ_ASTEROID, 0},  {13, 0.45, OBJ_WEAPON, 0},
    {13, 0.55, OBJ_ASTEROID, 0}, {13, 0.7, OBJ_ROCKET, 0},    {13, 0.85, OBJ_BLOB, 0},
    {1, 0.3, OBJ_GUN_SHIP, 0},   {1, 0.45, OBJ_REPAIR, 0},    {2, 0.3, OBJ_GUN_SHIP, 1},
    {2, 0.5, OBJ_BLOB, 0},       {2, 0.45, OBJ_BONUS, 1},     {3, 0.2, OBJ_GUN_SHIP, 1},
    {3, 0.4, OBJ_ASTEROID, 0},   {3, 0.5, OBJ_BLOB, 0},       {3, 0.35, OBJ_WEAPON, 2},
    {4, 0.3, OBJ_ROCKET, 0},     {4, 0.7, OBJ_GUN_SHIP, 0},   {5, 0.2, OBJ_ROCKET, 1},
    {5, 0.5, OBJ_GUN_SHIP, 1},   {5, 0.8, OBJ_DRILL, 0},      {5, 0.6, OBJ_WEAPON, 3},
    {6, 0.3, OBJ_DRILL, 1},      {6, 0.7, OBJ_ASTEROID, 0},   {7, 0.3, OBJ_BLOB, 0},
    {7, 0.5, OBJ_GUN_SHIP, 1},   {7, 0.75, OBJ_ROCKET, 1},    {7, 0.6, OBJ_BONUS, 2},
    {14, 0.2, OBJ_GUN_SHIP, 1},  {14, 0.35, OBJ_DRILL, 0},    {14, 0.5, OBJ_ROCKET, 0},
    {14, 0.65, OBJ_WEAPON, 0},   {14, 0.8, OBJ_BLOB, 0},      {14, 0.9, OBJ_ASTEROID, 0},
    {15, 0.2, OBJ_ROCKET, 1},    {15, 0.35, OBJ_ASTEROID, 0}, {15, 0.5, OBJ_GUN_SHIP, 0},
    {15, 0.6, OBJ_REPAIR, 1},    {15, 0.7, OBJ_DRILL, 1},     {15, 0.85, OBJ_GUN_SHIP, 1},
    {16, 0.3, OBJ_GUN_SHIP, 0},  {16, 0.5, OBJ_BONUS, 0},     {17, 0.3, OBJ_GUN_SHIP, 1},
    {17, 0.5, OBJ_BLOB, 0},      {17, 0.4, OBJ_ASTEROID, 0},  {18, 0.6, OBJ_ASTEROID, 0},
    {18, 0.8, OBJ_WEAPON, 1},    {19, 0.6, OBJ_BLOB, 0},      {19, 0.8, OBJ_GUN_SHIP, 1},
    {19, 0.7, OBJ_ROCKET, 0},    {20, 0.3, OBJ_DRILL, 1},     {20, 0.45, OBJ_GUN_SHIP, 0},
    {21, 0.3, OBJ_BLOB, 0},      {21, 0.45, OBJ_GUN_SHIP, 1}, {21, 0.2, OBJ_ASTEROID, 0},
    {22, 0.6, OBJ_GUN_SHIP, 0},  {22, 0.8, OBJ_ROCKET, 0},    {23, 0.6, OBJ_GUN_SHIP, 1},
    {23, 0.75, OBJ_ASTEROID, 0}, {23, 0.9, OBJ_BLOB, 0},      {24, 0.25, OBJ_ROCKET, 0},
    {24, 0.6, OBJ_DRILL, 0},     {24, 0.8, OBJ_WEAPON, 0},    {25, 0.25, OBJ_ROCKET, 1},
    {25, 0.45, OBJ_DRILL, 1},    {25, 0.6, OBJ_GUN_SHIP, 1},  {25, 0.8, OBJ_BLOB, 0},
    {26, 0.25, OBJ_GUN_SHIP, 0}, {26, 0.7, OBJ_ASTEROID, 0},  {26, 0.5, OBJ_REPAIR, 0},
    {27, 0.25, OBJ_GUN_SHIP, 1}, {27, 0.5, OBJ_ROCKET, 1},    {27, 0.7, OBJ_BLOB, 0},
    {27, 0.85, OBJ_ASTEROID, 0}, {28, 0.3, OBJ_GUN_SHIP, 0},  {28, 0.7, OBJ_BLOB, 0},
    {28, 0.5, OBJ_BONUS, 0},     {29, 0.2, OBJ_GUN_SHIP, 1},  {29, 0.4, OBJ_ROCKET, 1},
    {29, 0.6, OBJ_DRILL, 0},     {29, 0.8, OBJ_BLOB, 0},      {30, 0.2, OBJ_GUN_SHIP, 1},
    {30, 0.35, OBJ_BLOB, 0},     {30, 0.5, OBJ_ROCKET, 1},    {30, 0.6, OBJ_WEAPON, 0},
    {30, 0.75, OBJ_DRILL, 0},    {30, 0.9, OBJ_GUN_SHIP, 0},  {31, 0.2, OBJ_ASTEROID, 0},
    {31, 0.35, OBJ_ASTEROID, 0}, {31, 0.5, OBJ_GUN_SHIP, 1},  {31, 0.65, OBJ_BLOB, 0},
    {31, 0.8, OBJ_ROCKET, 0},    {31, 0.9, OBJ_BONUS, 3},     {32, 0.2, OBJ_DRILL, 1},
    {32, 0.35, OBJ_GUN_SHIP, 1}, {32, 0.5, OBJ_DRILL, 0},     {32, 0.65, OBJ_ROCKET, 1},
    {32, 0.8, OBJ_GUN_SHIP, 0},  {32, 0.6, OBJ_REPAIR, 0},    {33, 0.2, OBJ_BLOB, 0},
    {33, 0.35, OBJ_BLOB, 0},     {33, 0.5, OBJ_GUN_SHIP, 1},  {33, 0.65, OBJ_ASTEROID, 0},
    {33, 0.8, OBJ_ROCKET, 1},    {33, 0.9, OBJ_WEAPON, 0},    {34, 0.2, OBJ_GUN_SHIP, 1},
    {34, 0.3, OBJ_GUN_SHIP, 0},  {34, 0.5, OBJ_ASTEROID, 0},  {34, 0.6, OBJ_DRILL, 0},
    {34, 0.75, OBJ_BLOB, 0},     {34, 0.9, OBJ_ROCKET, 1},
};

// Where an object stands: its column of the cave at fx, in the open. Drills stand on the floor
// (param 0) or hang from the roof (param 1); the rest float in the middle of the opening.
bool Place(const Grid& g, const Placement& p, int& x, int& y) {
    const int c0 = std::clamp(int(p.fx * SUPER_SIZE), 1, SUPER_SIZE - 2);
    for (int d = 0; d < SUPER_SIZE; ++d)
        for (int c : {c0 + d, c0 - d}) {
            if (c < 1 || c > SUPER_SIZE - 2) continue;
            // The longest run of rows open in this column and its neighbours.
            int best0 = -1, best1 = -1;
            for (int r = 0; r < SUPER_SIZE;) {
                if (!(g[r][c] && g[r][c - 1] && g[r][c + 1])) {
                    ++r;
                    continue;
                }
                int e = r;
                while (e + 1 < SUPER_SIZE && g[e + 1][c] && g[e + 1][c - 1] && g[e + 1][c + 1])
                    ++e;
                if (e - r > best1 - best0) best0 = r, best1 = e;
                r = e + 1;
            }
            if (best0 < 0 || best1 - best0 < 3) continue;
            x = c * TILE_PIXELS + TILE_PIXELS / 2;
            if (p.type == OBJ_DRILL)
                y = p.param % 2 ? best0 * TILE_PIXELS + 13 : (best1 + 1) * TILE_PIXELS - 13;
            else
                y = (best0 + best1 + 1) * TILE_PIXELS / 2;
            return true;
        }
    return false;
}

LevelData MakeLevel() {
    LevelData l{};
    Grid grids[SUPER_TILES];
    for (int s = 0; s < SUPER_TILES; ++s) {
        CarveSuperTile(s, grids[s]);
        Random rnd(5000 + uint32_t(s));
        const Grid& g = grids[s];
        for (int r = 0; r < SUPER_SIZE; ++r)
            for (int c = 0; c < SUPER_SIZE; ++c) {
                uint8_t& t = l.tiles[s][r][c];
                if (!g[r][c]) {
                    const int m = Neighbours(g, r, c, true);
                    // Inner rock: mostly plain (four grains), now and then a crystal, crack or fossil.
                    const int pick = int(rnd.next() % 32);
                    t = uint8_t(m ? TILE_SOLID + m : TILE_SOLID + 16 + (pick < 28 ? pick % 4 : pick - 24));
                } else {
                    const int m = Neighbours(g, r, c, false);
                    t = uint8_t(m ? m : 0); // a back wall in the shadow of the rock
                }
            }
    }
    for (int s = 0; s < SUPER_TILES; ++s)
        for (const Placement& p : kObjects) {
            int x, y;
            if (p.s == s && Place(grids[s], p, x, y)) l.objects.push_back({s, x, y, p.type, p.param});
        }
    return l;
}

int32_t FloorDiv(int32_t a, int32_t b) {
    int32_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

} // namespace

Openings SuperTileOpenings(int s) {
    return ShapeOf(s).open;
}

int SuperTileVariant(int s) {
    return ShapeOf(s).variant;
}

const LevelData& Level() {
    static const LevelData level = MakeLevel();
    return level;
}

EditorPoint ToEditor(int superTile, int x, int y) {
    const int32_t xp = 240 * (superTile % 4) + x;
    const int32_t yp = 240 * (superTile / 4) + (240 - y);
    const int32_t ex = (4 * xp + 2) / 3; // ceil(4x'/3), x' >= 0
    const int32_t ey = FloorDiv(954 - 4 * yp, 3);
    return {ex, ey};
}

std::vector<uint8_t> LevelFile(const LevelData& level) {
    using assetkit::put16;
    using assetkit::put32;
    std::vector<uint8_t> f;
    put16(f, unsigned(level.objects.size()));
    put16(f, 0);
    for (int i = 0; i < 10; ++i)
        put32(f, 0);
    for (const LevelObject& o : level.objects) {
        const EditorPoint e = ToEditor(o.superTile, o.x, o.y);
        put32(f, uint32_t(e.x));
        put32(f, uint32_t(e.y));
        put16(f, o.type);
        put16(f, o.param);
    }
    f.resize(f.size() + 2048, 0);
    const size_t rows = f.size();
    f.resize(rows + 9 * 4096, 0);
    // Sheet row M holds super tiles 4 (M / 16) to 4 (M / 16) + 3 side by side.
    for (int m = 0; m < 144; ++m) {
        uint8_t* row = &f[rows + 4096 * size_t(m / 16) + 256 * size_t(15 - m % 16)];
        for (int k = 0; k < 4; ++k)
            std::copy_n(level.tiles[4 * (m / 16) + k][m % 16], SUPER_SIZE, row + 16 * k);
    }
    return f;
}

} // namespace zyrath
