// The pool's searches and sprite contact. The slot search of a play step (which remembers how far
// the pool is taken) against the search from slot 0, over a table of pool states and changes and
// wherever a behaviour runs in seeded busy fights of the game's own kinds. Sprite contact (which
// keeps the row's own fields between contacts and tests columns first) against hand-placed pairs
// and scenes whose hits are worked out from the rule: boxes at pixel places that touch, overlap by
// a pixel or lie inside each other, sprites whose pictures leave holes, the collision matrix and
// the values that keep an entity out of it, and a pass in slot order whose hits change the pairs
// that follow.
#include "packed_game.h"
#include "play_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

namespace {

word LinearSearch(const ClassEntity* pool, const ENTINFO& kind) {
    const int limit = (kind.flags & ENTITY_LOW_ONLY) ? ENTITY_LOW_SLOTS : ENTITY_SLOTS;
    for (int i = 0; i < limit; ++i)
        if (pool[i].kind == KIND_FREE) return word(i);
    return ENTITY_NONE;
}

// ---- Slot search

struct SearchCase {
    const char* what;
    int taken;     // slots taken of every 100, at random (100: all)
    int lowTaken;  // below the low limit: -1 as above
    unsigned seed; // of the pool and of the changes
};

TEST(PoolSlotSearch, StepSearchFindsTheSlotsOfTheSearchFromSlotZero) {
    const SearchCase cases[] = {
        {"empty pool", 0, -1, 1},  {"full pool", 100, -1, 2},  {"full low slots", 20, 100, 3},
        {"half taken", 50, -1, 4}, {"nearly full", 97, -1, 5}, {"full but for one high slot", 100, 100, 6},
        {"a few taken", 5, -1, 7}, {"busy fight", 94, 99, 8},
    };
    for (const SearchCase& c : cases) {
        playtest::World w;
        w.Kind(41, 6, 6, 0).flags = ENTITY_LOW_ONLY;
        w.Kind(42, 6, 6, 0);
        w.Kind(43, 6, 6, 0).deathKind = 0; // dies to a free slot
        std::srand(c.seed);
        for (int i = 0; i < ENTITY_SLOTS; ++i) {
            const int taken = i < ENTITY_LOW_SLOTS && c.lowTaken >= 0 ? c.lowTaken : c.taken;
            if (std::rand() % 100 < taken) w.Make(word(i), 42, 0, 0);
        }
        if (std::strcmp(c.what, "full but for one high slot") == 0) w.pool[200].Destroy();
        ClassEntity* pool = w.pool;
        zentity::SlotSearchScope scope(pool);
        // Creations, frees (destroyed, freed by kind 0 or a kind beyond the table, or dead to a free
        // slot) and searches, each answer checked against the search from slot 0.
        for (int step = 0; step < 2000; ++step) {
            const int op = std::rand() % 8;
            ClassEntity& e = pool[std::rand() % ENTITY_SLOTS];
            const word k = word(41 + std::rand() % 3);
            if (op < 3) {
                const word expected = LinearSearch(pool, w.kinds[k]);
                ASSERT_EQ(e.CreateAt(0, 0, k, 0, 0, 0), expected) << c.what << ", step " << step;
            } else if (op == 3) {
                e.Destroy();
            } else if (op == 4) {
                e.OnCreate(0, 0, word(step % 2 ? 0 : ENTITY_KINDS + 5), 0, 0, 0);
            } else if (op == 5) {
                if (e.kind) e.TransForm();
            } else {
                for (word q : {word(41), word(42)})
                    ASSERT_EQ(e.SearchAvailable(q), LinearSearch(pool, w.kinds[q]))
                        << c.what << ", step " << step;
            }
        }
    }
}

TEST(PoolSlotSearch, OutsideTheStepOrInAnotherPoolTheSearchStartsAtSlotZero) {
    playtest::World w, other;
    w.Kind(42, 6, 6, 0);
    other.Kind(42, 6, 6, 0);
    for (int i = 0; i < 100; ++i)
        w.Make(word(i), 42, 0, 0);
    {
        zentity::SlotSearchScope scope(w.pool);
        EXPECT_EQ(w.pool[0].SearchAvailable(42), 100);
        // A slot freed behind the search's back (as a saved pool put back) is not seen in the step
        // but is once it is over.
        w.pool[10].kind = 0;
        EXPECT_EQ(other.pool[0].SearchAvailable(42), 0) << "another pool is searched from slot 0";
    }
    EXPECT_EQ(w.pool[0].SearchAvailable(42), 10);
    {
        zentity::SlotSearchScope scope(w.pool);
        EXPECT_EQ(w.pool[0].SearchAvailable(42), 10) << "each step starts anew";
    }
}

// ---- Sprite contact on hand-placed pairs

// The sheet's cells (pixels). Everything else is keyed, so only these pictures are solid.
enum Cell { SOLID, RING, HALF, LAST_COLUMN, FRAME_0, FRAME_1, AT_ZERO, SHIP_AT_ZERO };

// Paints the cells into the world's sheet and builds its mask as the game does when it loads it.
void PaintSheet(playtest::World& w) {
    Q2DSurface& s = w.graphics.sheet;
    const dword key = 0xFF00FF, solid = 0xC0C0C0;
    auto fill = [&](int32_t l, int32_t t, int32_t r, int32_t b, dword c) {
        tagRECT rect{l, t, r, b};
        s.FillRect(&rect, c, 0, 0);
    };
    fill(0, 0, 480, 480, key);
    fill(12, 0, 24, 12, solid);    // the frame right of (0, 0)
    fill(48, 48, 88, 88, solid);   // SOLID: up to 40 x 40
    fill(96, 48, 108, 60, solid);  // RING: a 12 x 12 frame one pixel wide
    fill(97, 49, 107, 59, key);    //
    fill(120, 48, 126, 60, solid); // HALF: the left 6 of 12 columns
    fill(183, 48, 184, 52, solid); // LAST_COLUMN: of 40 x 4 at 144, only column 39
    fill(204, 48, 216, 60, solid); // FRAME_0 at 192 keyed, FRAME_1 at 204 solid
    s.BuildTableMask(0);
}

struct Side {
    Cell cell;
    int32_t x, y; // top-left, 24.8
    word w, h;
    byte group;
    int32_t value;
};

constexpr int32_t Px(int32_t pixels) {
    return pixels * 256;
}

// A 12 x 12 solid box at a pixel place, of a group.
constexpr Side Box(int32_t x, int32_t y, byte group = 2, word size = 12) {
    return Side{SOLID, Px(x), Px(y), size, size, group, 0};
}

// Makes the side's entity in a slot, as kind k unless it is the ship.
ClassEntity& Place(playtest::World& w, word slot, word k, const Side& s) {
    struct Look {
        int16_t sheetX, sheetY;
        word frames, frameMs;
    };
    const Look looks[] = {{48, 48, 0, 0},    {96, 48, 0, 0},    {120, 48, 0, 0}, {144, 48, 0, 0},
                          {192, 48, 2, 100}, {192, 48, 2, 100}, {0, 0, 0, 0},    {0, 0, 0, 0}};
    const Look& look = looks[s.cell];
    if (s.cell == SHIP_AT_ZERO) k = KIND_SHIP;
    ENTINFO& info = w.Kind(k, s.w, s.h, s.group, 10, 1);
    info.sheetX = word(look.sheetX);
    info.sheetY = word(look.sheetY);
    info.frames = look.frames;
    info.frameMs = look.frameMs;
    info.behaviour = 1;
    ClassEntity& e = w.Make(slot, k, 0, 0, s.value);
    e.x = s.x;
    e.y = s.y;
    e.aniMs = s.cell == FRAME_1 ? 150 : 0;    // frame 1 from 100 ms
    if (s.cell >= AT_ZERO) e.frameOffset = 1; // the solid frame right of (0, 0), were it shown
    return e;
}

struct PairCase {
    const char* what;
    Side a, b;
    bool hit;
};

// A in slot 0 and B in slot 5 (the slots between free); each deals 1 of 10 hit points. Unless
// a case says otherwise A is a 12 x 12 solid box of group 4 at pixel (100, 100), covering 100 to
// 111 both ways, and B is of group 2; pictures, groups and values as the case gives.
TEST(PoolContact, HandPlacedPairs) {
    const Side a = Box(100, 100, 4);
    const Side ring{RING, Px(100), Px(100), 12, 12, 4, 0}, half{HALF, Px(100), Px(100), 12, 12, 4, 0};
    const Side lastColumn{LAST_COLUMN, Px(100), Px(100), 40, 4, 4, 0};
    const PairCase cases[] = {
        // Boxes: right and bottom are exclusive, so boxes that only touch do not meet.
        {"left, edges touching", a, Box(88, 100), false},
        {"left, one pixel over", a, Box(89, 100), true},
        {"left, one pixel apart", a, Box(87, 100), false},
        {"right, edges touching", a, Box(112, 100), false},
        {"right, one pixel over", a, Box(111, 100), true},
        {"right, one pixel apart", a, Box(113, 100), false},
        {"above, edges touching", a, Box(100, 88), false},
        {"above, one pixel over", a, Box(100, 89), true},
        {"below, edges touching", a, Box(100, 112), false},
        {"below, one pixel over", a, Box(100, 111), true},
        {"below, one pixel apart", a, Box(100, 113), false},
        {"corner, one pixel over", a, Box(111, 111), true},
        {"corners touching", a, Box(112, 112), false},
        {"over across, touching down", a, Box(105, 112), false},
        {"B inside A", a, Box(104, 104, 2, 4), true},
        {"A inside B", a, Box(94, 94, 2, 24), true},
        {"the same place", a, Box(100, 100), true},
        // Places are the whole pixels of the 24.8 positions, rounded down.
        {"B at 111 and 255/256 is at 111", a, Side{SOLID, Px(112) - 1, Px(100), 12, 12, 2, 0}, true},
        {"A at 100 and 255/256 is at 100", Side{SOLID, Px(101) - 1, Px(100), 12, 12, 4, 0}, Box(112, 100),
         false},
        {"B at 111 and 255/256 down is at 111", a, Side{SOLID, Px(100), Px(112) - 1, 12, 12, 2, 0}, true},
        {"A at 100 and 255/256 down is at 100", Side{SOLID, Px(100), Px(101) - 1, 12, 12, 4, 0},
         Box(100, 112), false},
        {"left of 0, one pixel over", Box(-20, -20, 4), Box(-9, -9), true},
        {"left of 0, touching", Box(-20, -20, 4), Box(-8, -20), false},
        {"left of 0, -8 less 1/256 is at -9", Box(-20, -20, 4),
         Side{SOLID, Px(-8) - 1, Px(-20), 12, 12, 2, 0}, true},
        // Pictures: boxes meet only where both are solid.
        {"in the ring's hole", ring, Box(104, 104, 2, 4), false},
        {"on the ring's right side", ring, Box(108, 104, 2, 4), true},
        {"a pixel short of the ring's side", ring, Box(107, 104, 2, 4), false},
        {"across the ring's top", ring, Box(104, 98, 2, 4), true},
        {"over A's keyed half", half, Box(106, 100), false},
        {"over A's last solid column", half, Box(105, 100), true},
        {"B's keyed half over A", a, Side{HALF, Px(94), Px(100), 12, 12, 2, 0}, false},
        {"B's last solid column over A", a, Side{HALF, Px(95), Px(100), 12, 12, 2, 0}, true},
        {"40 wide, solid only in the last column", lastColumn, Side{SOLID, Px(100), Px(100), 40, 4, 2, 0},
         true},
        {"39 wide, short of the solid column", lastColumn, Side{SOLID, Px(100), Px(100), 39, 4, 2, 0}, false},
        // The picture is the current frame's.
        {"frame 0 is keyed", Side{FRAME_0, Px(100), Px(100), 12, 12, 4, 0}, Box(100, 100), false},
        {"frame 1 is solid", Side{FRAME_1, Px(100), Px(100), 12, 12, 4, 0}, Box(100, 100), true},
        {"a kind at sheet (0, 0) shows that cell", Side{AT_ZERO, Px(100), Px(100), 12, 12, 4, 0},
         Box(100, 100), false},
        {"but the ship its frame", Side{SHIP_AT_ZERO, Px(100), Px(100), 12, 12, 1, 0}, Box(100, 100), true},
        // The collision matrix: the pairs 1-2, 1-3, 1-5, 2-3, 2-4, 3-3, 3-4, 3-5 and 4-6 either way.
        {"1 and 2", Box(100, 100, 1), Box(100, 100, 2), true},
        {"2 and 1", Box(100, 100, 2), Box(100, 100, 1), true},
        {"1 and 3", Box(100, 100, 1), Box(100, 100, 3), true},
        {"5 and 1", Box(100, 100, 5), Box(100, 100, 1), true},
        {"3 and 2", Box(100, 100, 3), Box(100, 100, 2), true},
        {"2 and 4", Box(100, 100, 2), Box(100, 100, 4), true},
        {"3 and 3", Box(100, 100, 3), Box(100, 100, 3), true},
        {"4 and 3", Box(100, 100, 4), Box(100, 100, 3), true},
        {"3 and 5", Box(100, 100, 3), Box(100, 100, 5), true},
        {"4 and 6", Box(100, 100, 4), Box(100, 100, 6), true},
        {"6 and 4", Box(100, 100, 6), Box(100, 100, 4), true},
        {"1 and 1", Box(100, 100, 1), Box(100, 100, 1), false},
        {"1 and 4", Box(100, 100, 1), Box(100, 100, 4), false},
        {"6 and 1", Box(100, 100, 6), Box(100, 100, 1), false},
        {"2 and 2", Box(100, 100, 2), Box(100, 100, 2), false},
        {"5 and 2", Box(100, 100, 5), Box(100, 100, 2), false},
        {"4 and 4", Box(100, 100, 4), Box(100, 100, 4), false},
        {"4 and 5", Box(100, 100, 4), Box(100, 100, 5), false},
        {"5 and 5", Box(100, 100, 5), Box(100, 100, 5), false},
        {"6 and 6", Box(100, 100, 6), Box(100, 100, 6), false},
        {"0 and 2", Box(100, 100, 0), Box(100, 100, 2), false},
        {"3 and 0", Box(100, 100, 3), Box(100, 100, 0), false},
        // Values: a negative one keeps the entity out.
        {"A's value -1", Side{SOLID, Px(100), Px(100), 12, 12, 4, -1}, Box(100, 100), false},
        {"B's value -1", a, Side{SOLID, Px(100), Px(100), 12, 12, 2, -1}, false},
        {"values 4095 and 0", Side{SOLID, Px(100), Px(100), 12, 12, 4, 4095}, Box(100, 100), true},
    };
    for (const PairCase& c : cases) {
        playtest::World w;
        PaintSheet(w);
        ClassEntity& ea = Place(w, 0, 40, c.a);
        ClassEntity& eb = Place(w, 5, 41, c.b);
        const word ka = ea.kind, kb = eb.kind;
        playtest::Calls().clear();
        w.pool[0].SpriteColission();
        const std::vector<playtest::Call>& calls = playtest::Calls();
        if (c.hit) {
            EXPECT_EQ(ea.hp, 9u) << c.what;
            EXPECT_EQ(eb.hp, 9u) << c.what;
            ASSERT_EQ(calls.size(), 2u) << c.what;
            EXPECT_TRUE(calls[0].slot == 0 && calls[0].kind == ka && calls[0].event == EVENT_CONTACT &&
                        calls[0].param == 5)
                << c.what;
            EXPECT_TRUE(calls[1].slot == 5 && calls[1].kind == kb && calls[1].event == EVENT_CONTACT &&
                        calls[1].param == 0)
                << c.what;
        } else {
            EXPECT_EQ(ea.hp, 10u) << c.what;
            EXPECT_EQ(eb.hp, 10u) << c.what;
            EXPECT_TRUE(calls.empty()) << c.what;
        }
    }
}

// The matrix entry of a pair is the one at (the later slot's group) + 16 x (the earlier slot's).
TEST(PoolContact, MatrixEntryOfTheEarlierSlotsRow) {
    for (const bool earlierIsTwo : {true, false}) {
        playtest::World w;
        PaintSheet(w);
        std::memset(w.data.collisionMatrix, 0, sizeof w.data.collisionMatrix);
        w.data.collisionMatrix[2 * 16 + 7] = 1;
        ClassEntity& first = Place(w, 0, 40, Box(100, 100, earlierIsTwo ? 2 : 7));
        ClassEntity& second = Place(w, 1, 41, Box(100, 100, earlierIsTwo ? 7 : 2));
        w.pool[0].SpriteColission();
        EXPECT_EQ(first.hp, earlierIsTwo ? 9u : 10u);
        EXPECT_EQ(second.hp, earlierIsTwo ? 9u : 10u);
    }
}

// A pass in slot order, worked out pair by pair. All boxes are solid and 12 x 12.
//   slot 0: shot, group 4, 1 hp, damage 5, dies to a free slot; over slots 1 and 2
//   slot 1: enemy, group 2, 10 hp, damage 3
//   slot 2: enemy, group 2, 10 hp, damage 3; over slot 3
//   slot 3: ship, group 1, 100 hp, damage 7; over slot 4 too
//   slot 4: enemy shot, group 5, 20 hp, damage 2
//   slot 6: a box of group 3 that touches slot 4 edge to edge
// (0, 1): the shot dies (1 <= 3) and frees its slot; slot 1 loses 5, and only its behaviour hears
// of it (param 0). (0, 2): slot 0 is free by now and takes part no more. (1, 2): 2-2, no contact.
// (2, 3): slot 2 loses 7, the ship 3 and starts its 200 ms. (3, 4): the ship's timer runs, so it
// loses nothing; the enemy shot loses 7. (4, 6): they only touch.
TEST(PoolContact, PassInSlotOrder) {
    playtest::World w;
    PaintSheet(w);
    struct Made {
        word kind;
        Side side;
        dword hp, damage;
    };
    const Made made[] = {{40, Box(100, 100, 4), 1, 5},
                         {41, Box(106, 96), 10, 3},
                         {42, Box(94, 104), 10, 3},
                         {43, Box(84, 110, 1), 100, 7},
                         {44, Box(90, 121, 5), 20, 2}};
    for (word slot = 0; slot < 5; ++slot) {
        const Made& m = made[slot];
        ClassEntity& e = Place(w, slot, m.kind, m.side);
        w.kinds[m.kind].hp = m.hp;
        w.kinds[m.kind].damage = m.damage;
        e.hp = m.hp;
        e.damage = m.damage;
    }
    Place(w, 6, 45, Box(102, 121, 3));
    playtest::Calls().clear();
    w.pool[0].SpriteColission();
    EXPECT_EQ(w.pool[0].kind, KIND_FREE) << "the shot freed its slot";
    EXPECT_EQ(w.pool[1].hp, 5u);
    EXPECT_EQ(w.pool[2].hp, 3u);
    EXPECT_EQ(w.pool[3].hp, 97u);
    EXPECT_EQ(w.pool[3].hitMs, 200);
    EXPECT_EQ(w.pool[4].hp, 13u);
    EXPECT_EQ(w.pool[6].hp, 10u);
    const std::pair<word, dword> expected[] = {{1, 0}, {2, 3}, {3, 2}, {3, 4}, {4, 3}};
    const std::vector<playtest::Call>& calls = playtest::Calls();
    ASSERT_EQ(calls.size(), 5u);
    for (size_t n = 0; n < 5; ++n) {
        EXPECT_EQ(calls[n].slot, expected[n].first) << "call " << n;
        EXPECT_EQ(calls[n].event, EVENT_CONTACT) << "call " << n;
        EXPECT_EQ(calls[n].param, expected[n].second) << "call " << n;
    }
}

// An entity whose behaviour makes its value negative on a contact takes part no more in that pass.
TEST(PoolContact, ValueMadeNegativeByAContactEndsTheRow) {
    playtest::World w;
    PaintSheet(w);
    w.behaviours[2] = [](void* p, int32_t*, dword, byte event, dword) -> int32_t {
        if (event == EVENT_CONTACT) static_cast<ClassEntity*>(p)->value = -1;
        return 0;
    };
    Place(w, 0, 40, Box(100, 100, 1));
    w.kinds[40].behaviour = 2;
    w.pool[0].behaviour = w.behaviours[2];
    ClassEntity& first = Place(w, 1, 41, Box(104, 100));
    ClassEntity& second = Place(w, 2, 42, Box(96, 100));
    w.pool[0].SpriteColission();
    EXPECT_EQ(w.pool[0].hp, 9u) << "hit once";
    EXPECT_EQ(first.hp, 9u);
    EXPECT_EQ(second.hp, 10u);
}

// ---- Seeded fights

// The game's behaviours, each checking the pool's slot search against the search from slot 0
// wherever it runs (inside the play step, where the search remembers how far the pool is taken).
// One behaviour call as the game's behaviours saw it.
struct Seen {
    word slot, kind;
    byte event;
    dword param;
    bool operator==(const Seen& o) const {
        return slot == o.slot && kind == o.kind && event == o.event && param == o.param;
    }
};
std::vector<Seen> seen;
EntityBehaviour real[BEHAVIOURS];
const ENTINFO* searchKinds[2];
int calls = 0, mismatches = 0;

template <int N> int32_t Checked(void* p, int32_t* input, dword ms, byte event, dword param) {
    ClassEntity* e = static_cast<ClassEntity*>(p);
    ++calls;
    seen.push_back(Seen{e->index, e->kind, event, param});
    for (const ENTINFO* k : searchKinds)
        mismatches += e->SearchAvailable(word(k - e->maindata->kinds)) != LinearSearch(e->pool, *k);
    const int32_t r = real[N](p, input, ms, event, param);
    for (const ENTINFO* k : searchKinds)
        mismatches += e->SearchAvailable(word(k - e->maindata->kinds)) != LinearSearch(e->pool, *k);
    return r;
}

template <int... N> void CheckBehaviours(EntityBehaviour* table, std::integer_sequence<int, N...>) {
    ((real[N] = table[N], table[N] = table[N] ? Checked<N> : nullptr), ...);
}

struct FightCase {
    unsigned seed;
    int entities;
    int spreadX, spreadY; // pixels over which they are scattered from the view's corner
};

TEST(PoolSlotSearch, StepSearchFindsTheSlotsOfTheSearchFromSlotZeroInSeededFights) {
    packed::Game game(QARN_DIST_DIR "/zyrath");
    ASSERT_TRUE(game.ready);
    CheckBehaviours(game.behaviours, std::make_integer_sequence<int, BEHAVIOURS>());
    word lowKind = 0;
    for (word k = 1; k < ENTITY_KINDS && !lowKind; ++k)
        if (game.kinds[k].flags & ENTITY_LOW_ONLY) lowKind = k;
    searchKinds[0] = &game.kinds[KIND_SHIP];
    searchKinds[1] = &game.kinds[lowKind];
    // Full pools that free and fill slots every step, a pool half full, and a plain game.
    const FightCase cases[] = {{11, 240, 280, 150}, {12, 250, 120, 60}, {13, 120, 320, 168}, {14, 0, 1, 1}};
    for (const FightCase& c : cases) {
        game.Start(c.seed, false);
        std::vector<word> kinds;
        for (word k = 1; k < ENTITY_KINDS; ++k)
            if (game.kinds[k].behaviour && k != KIND_SHIP && k != KIND_BOSS_DOWN) kinds.push_back(k);
        ClassEntity* pool = game.level->entities;
        const int32_t vx = game.player.scrollX >> 8, vy = game.player.scrollY >> 8;
        for (int i = 0, n = 0; n < c.entities && i < 4000; ++i) {
            const word k = kinds[size_t(std::rand()) % kinds.size()];
            n += pool[0].CreateAt(vx - 20 + std::rand() % c.spreadX, vy - 10 + std::rand() % c.spreadY, k, 0,
                                  0, 0) != ENTITY_NONE;
        }
        calls = mismatches = 0;
        for (int frame = 0; frame < 120; ++frame)
            game.Frame(35);
        EXPECT_EQ(mismatches, 0) << "seed " << c.seed;
        EXPECT_GT(calls, c.entities ? 1000 : 100) << "seed " << c.seed;
    }
}

} // namespace
