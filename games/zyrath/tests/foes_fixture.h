// The enemies and bosses on a play world with the game's behaviour table: kinds with plain boxes,
// a step that calls every slot in order like the play step, counts of what was created, and a
// guard for loops that must not spin.
#ifndef ZYRATH_TESTS_FOES_FIXTURE_H
#define ZYRATH_TESTS_FOES_FIXTURE_H

#include "play_fixture.h"

#include <cstdio>
#include <algorithm>
#include <map>

namespace foestest {

class Foes : public ::testing::Test {
  protected:
    void SetUp() override {
        zentity::AttachBehaviours(w.behaviours);
        w.player.difficulty = 0; // skill 80 and no draws at creation
        w.player.bossColumn = BOSS_COLUMN_NONE;
        // Plain kinds for everything the foes create; shots and effects stand still.
        for (word k : {KIND_BIG_ASTEROID_BREAKS,
                       KIND_MEDIUM_ASTEROID_BREAKS,
                       KIND_BOSS_DOWN,
                       KIND_BOSS_BARRAGE,
                       KIND_SMALL_ASTEROID_BREAKS,
                       KIND_GUNSHIP_SHOT,
                       KIND_ROCKET_SMOKE,
                       KIND_DRILL_SHOT,
                       KIND_BOSS_SHOT,
                       KIND_BOSS_FAN_SHOT,
                       KIND_BOSS_HOP_SHOT,
                       KIND_ROCKET_FLAME,
                       KIND_BOSS_SPREAD_SHOT,
                       KIND_MEDIUM_ASTEROID,
                       KIND_SMALL_ASTEROID,
                       KIND_POPUP_50,
                       KIND_POPUP_100,
                       KIND_POPUP_250,
                       KIND_POPUP_500,
                       KIND_EXPLOSION,
                       KIND_BOSS_SMOKE,
                       KIND_BOSS_AFTERIMAGE,
                       KIND_BOSS_GLOW,
                       KIND_BOSS_BOMB,
                       KIND_DEBRIS})
            w.Kind(k, 6, 6, 0, 1, 0);
        w.Kind(KIND_SHIP, 24, 12, 1, 1000, 100);
        Behaviour(w.Kind(KIND_GUNSHIP, 30, 15, 2), 24);
        Behaviour(w.Kind(KIND_ENEMY_ROCKET, 24, 9, 2), 25).param1 = 40;
        Behaviour(w.Kind(KIND_DRILL, 15, 15, 2), 26);
        Behaviour(w.Kind(KIND_BLOB, 15, 15, 6, 5), 27);
        Behaviour(w.Kind(KIND_MEDIUM_ASTEROID, 12, 12, 3), 28);
        Behaviour(w.Kind(KIND_SMALL_ASTEROID, 12, 12, 3), 28);
        Behaviour(w.Kind(KIND_BOSS, 60, 45, 2, 1000, 50), 29);
        Behaviour(w.Kind(KIND_BOSS_BARRAGE, 3, 3, 0), 18);
        Behaviour(w.Kind(KIND_BOSS_GLOW, 12, 12, 0), 16);
        Behaviour(w.Kind(KIND_BOSS_BOMB, 9, 9, 5), 17);
        w.kinds[KIND_BOSS_DOWN].group = 0;
    }

    static ENTINFO& Behaviour(ENTINFO& k, word b) {
        k.behaviour = b;
        return k;
    }

    // One play step of every slot, in slot order, with the play step's count of slowed steps.
    void Step(dword ms) {
        if (w.player.slowSteps) --w.player.slowSteps;
        for (ClassEntity& e : w.level->entities)
            e.fresh = 0;
        for (ClassEntity& e : w.level->entities) {
            if (e.kind == KIND_FREE) continue;
            if (!e.fresh) {
                e.aniMs += ms;
                e.hitMs = e.hitMs > int32_t(ms) ? e.hitMs - int32_t(ms) : 0;
            }
            if (e.behaviour) e.Step(input, ms);
        }
    }
    // Steps until total ms have passed.
    void Run(dword total, dword ms = 5) {
        for (dword t = 0; t < total; t += ms)
            Step(ms);
    }

    ClassEntity& Ship(int32_t cx, int32_t cy, word slot = 3) { return w.Make(slot, KIND_SHIP, cx, cy); }

    int Count(word kind) const {
        int n = 0;
        for (const ClassEntity& e : w.level->entities)
            n += e.kind == kind;
        return n;
    }
    // The lowest slot holding the kind, or -1.
    int Find(word kind) const {
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (w.pool[i].kind == kind) return i;
        return -1;
    }
    std::vector<int32_t> Values(word kind) const {
        std::vector<int32_t> v;
        for (const ClassEntity& e : w.level->entities)
            if (e.kind == kind) v.push_back(e.value);
        return v;
    }
    // Frees every slot of these kinds (so that counts after a step show what it made).
    void Clear(std::initializer_list<word> kinds) {
        for (ClassEntity& e : w.level->entities)
            for (word k : kinds)
                if (e.kind == k) e.Destroy();
    }
    // Fills every free slot with a plain kind, so that nothing more can be created.
    void FillPool() {
        for (ClassEntity& e : w.level->entities)
            if (e.kind == KIND_FREE) e.OnCreate(0, 0, KIND_ROCKET_SMOKE, 0, 0, 0);
    }

    playtest::World w;
    int32_t input[INPUT_COUNT] = {};
};

// Runs f, a step that must come back. No clock watches it: under sanitizers or emulation a step
// may take any time, so a loop that never ends is left to the test runner's time-out.
template <class F> void MustFinish(const char*, F f) {
    f();
}

} // namespace foestest

#endif
