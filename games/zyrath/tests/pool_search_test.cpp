// The slot search of a play step (which remembers how far the pool is taken) against the search
// from slot 0: over a table of pool states and changes, and wherever a behaviour runs in seeded
// busy fights of the game's own kinds.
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

// ---- Seeded fights

// The game's behaviours, each checking the pool's slot search against the search from slot 0
// wherever it runs (inside the play step, where the search remembers how far the pool is taken).
EntityBehaviour real[BEHAVIOURS];
const ENTINFO* searchKinds[2];
int calls = 0, mismatches = 0;

template <int N> int32_t Checked(void* p, int32_t* input, dword ms, byte event, dword param) {
    ClassEntity* e = static_cast<ClassEntity*>(p);
    ++calls;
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

} // namespace
