// The pool's searches against their plain forms: the slot search of a play step (which remembers
// how far the pool is taken) against the search from slot 0, over a table of pool states and
// changes and wherever a behaviour runs in seeded busy fights of the game's own kinds; sprite
// contact (which keeps the row's own fields between contacts and tests columns first) against
// the plain test of every pair in slot order, on boxes and on seeded fights: the same slots, the
// same hits in the same order, the same pool afterwards.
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
        if (pool[i].kind == 0) return word(i);
    return ENTITY_NONE;
}

// Sprite contact as the plain test of every pair in slot order.
void AllPairsContact(ClassEntity* pool) {
    int last = ENTITY_SLOTS;
    while (last > 0 && pool[last - 1].group == 0)
        --last;
    ClassGraphics* g = pool[0].maindata->graphics;
    const byte* matrix = pool[0].matrix;
    for (int i = 0; i < last; ++i) {
        for (int j = i + 1; j < last; ++j) {
            ClassEntity& a = pool[i];
            ClassEntity& b = pool[j];
            if (a.group == 0) break;
            if (!matrix[(b.group | a.group << 4) & 0xFF] || a.value < 0 || b.value < 0) continue;
            const int32_t ax = a.x >> 8, ay = a.y >> 8, bx = b.x >> 8, by = b.y >> 8;
            if (ax >= bx + b.w || bx >= ax + a.w || ay >= by + b.h || by >= ay + a.h) continue;
            if (!g->CollideSprite(ax, ay, a.GetAniSheetX(), a.sheetY, a.w, a.h, bx, by, b.GetAniSheetX(),
                                  b.sheetY, b.w, b.h))
                continue;
            const dword aDamage = a.damage;
            const byte aGroup = a.group;
            a.DefaultColission(word(j), b.damage, b.group);
            b.DefaultColission(word(i), aDamage, aGroup);
            a.Call(nullptr, 0, EVENT_CONTACT, dword(j));
            b.Call(nullptr, 0, EVENT_CONTACT, dword(i));
        }
    }
}

ClassEntity saved[ENTITY_SLOTS], reference[ENTITY_SLOTS];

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

// ---- Sprite contact on boxes

// Box-shaped sprites (contact is the box test), boxes of 0 to 24 pixels touching by an edge or a
// pixel, far out and at negative places, every group and value, hits that kill, free slots and
// leave debris: both ways give the same calls and the same pool.
TEST(PoolContact, SameHitsAsEveryPairOnBoxes) {
    int contacts = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        playtest::World w;
        std::srand(seed);
        for (word k = 40; k < 60; ++k) {
            ENTINFO& e = w.Kind(k, word(std::rand() % 25), word(std::rand() % 25), byte(std::rand() % 7),
                                dword(std::rand() % 3), dword(std::rand() % 2));
            e.behaviour = 1;
            e.deathKind = word(std::rand() % 2 ? 40 + std::rand() % 20 : 0);
        }
        const int spread = seed % 4 == 0 ? 2000 : 60 + int(seed) * 4;
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (std::rand() % 10 < 9)
                w.Make(word(i), word(40 + std::rand() % 20), std::rand() % spread - spread / 3,
                       std::rand() % spread - spread / 3, std::rand() % 12 == 0 ? -1 : 0);
        std::memcpy(static_cast<void*>(saved), w.pool, sizeof saved);
        playtest::Calls().clear();
        std::srand(seed);
        AllPairsContact(w.pool);
        const std::vector<playtest::Call> expected = playtest::Calls();
        std::memcpy(static_cast<void*>(reference), w.pool, sizeof reference);
        std::memcpy(static_cast<void*>(w.pool), saved, sizeof saved);
        playtest::Calls().clear();
        std::srand(seed);
        w.pool[0].SpriteColission();
        const std::vector<playtest::Call>& got = playtest::Calls();
        ASSERT_EQ(got.size(), expected.size()) << "seed " << seed;
        for (size_t n = 0; n < got.size(); ++n) {
            EXPECT_EQ(got[n].slot, expected[n].slot) << "seed " << seed << ", call " << n;
            EXPECT_EQ(got[n].param, expected[n].param) << "seed " << seed << ", call " << n;
        }
        EXPECT_EQ(std::memcmp(static_cast<const void*>(w.pool), reference, sizeof reference), 0)
            << "seed " << seed;
        contacts += int(expected.size());
    }
    EXPECT_GT(contacts, 1000) << "the boxes touch";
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
    searchKinds[0] = &game.kinds[120];
    searchKinds[1] = &game.kinds[lowKind];
    // Full pools that free and fill slots every step, a pool half full, and a plain game.
    const FightCase cases[] = {{11, 240, 280, 150}, {12, 250, 120, 60}, {13, 120, 320, 168}, {14, 0, 1, 1}};
    for (const FightCase& c : cases) {
        game.Start(c.seed, false);
        std::vector<word> kinds;
        for (word k = 1; k < ENTITY_KINDS; ++k)
            if (game.kinds[k].behaviour && k != 120 && k != 6) kinds.push_back(k);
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

// The contact of each step's pool both ways, the fight going on between the checks.
TEST(PoolContact, SameHitsAsEveryPairInSeededFights) {
    packed::Game game(QARN_DIST_DIR "/zyrath");
    ASSERT_TRUE(game.ready);
    CheckBehaviours(game.behaviours, std::make_integer_sequence<int, BEHAVIOURS>());
    searchKinds[0] = searchKinds[1] = &game.kinds[120];
    struct Case {
        unsigned seed;
        int entities;
        int spreadX, spreadY;
        int negative; // of every 10, how many get a negative value
    };
    const Case cases[] = {{11, 240, 280, 150, 0}, {12, 240, 120, 60, 1},  {13, 120, 320, 168, 0},
                          {14, 250, 60, 40, 2},   {15, 200, 900, 500, 0}, {16, 30, 40, 40, 0}};
    int contacts = 0;
    for (const Case& c : cases) {
        game.Start(c.seed, false);
        std::vector<word> kinds;
        for (word k = 1; k < ENTITY_KINDS; ++k)
            if (game.kinds[k].behaviour && k != 120 && k != 6) kinds.push_back(k);
        ClassEntity* pool = game.level->entities;
        ClassPlayer& player = game.player;
        const int32_t vx = player.scrollX >> 8, vy = player.scrollY >> 8;
        for (int i = 0, n = 0; n < c.entities && i < 4000; ++i) {
            const word k = kinds[size_t(std::rand()) % kinds.size()];
            n += pool[0].CreateAt(vx - 20 + std::rand() % c.spreadX, vy - 10 + std::rand() % c.spreadY, k,
                                  std::rand() % 10 < c.negative ? -1 : 0, 0, 0) != ENTITY_NONE;
        }
        for (int frame = 0; frame < 12; ++frame) {
            std::memcpy(static_cast<void*>(saved), pool, sizeof saved);
            const ClassPlayer savedPlayer = player;
            const unsigned draws = c.seed * 100 + unsigned(frame);
            seen.clear();
            std::srand(draws);
            AllPairsContact(pool);
            const std::vector<Seen> expected = seen;
            const int expectedRand = std::rand();
            const dword expectedScore = player.score;
            std::memcpy(static_cast<void*>(reference), pool, sizeof reference);

            std::memcpy(static_cast<void*>(pool), saved, sizeof saved);
            player = savedPlayer;
            seen.clear();
            std::srand(draws);
            pool[0].SpriteColission();
            ASSERT_EQ(seen.size(), expected.size()) << "seed " << c.seed << ", frame " << frame;
            EXPECT_TRUE(seen == expected) << "seed " << c.seed << ", frame " << frame;
            EXPECT_EQ(std::rand(), expectedRand) << "the same draws";
            EXPECT_EQ(std::memcmp(static_cast<const void*>(pool), reference, sizeof reference), 0)
                << "seed " << c.seed << ", frame " << frame;
            EXPECT_EQ(player.score, expectedScore);
            for (const Seen& s : expected)
                contacts += s.event == EVENT_CONTACT;
            game.Frame(35);
        }
    }
    EXPECT_GT(contacts, 100) << "the fights hit";
}

} // namespace
