// A play world with the real behaviour table and a small kind table for the ship, its shots and
// the effects, stepped slot by slot as the level steps them, with the fire key on a test key.
#ifndef ZYRATH_TESTS_SHIP_FIXTURE_H
#define ZYRATH_TESTS_SHIP_FIXTURE_H

#include "play_fixture.h"

#include <vector>

namespace shiptest {

enum : dword { FIRE_KEY = 900 };
// Stand-ins the shots aim at: one of the enemies' group and one of the blobs'.
enum : word { TARGET = KIND_MEDIUM_ASTEROID, GROUP6_TARGET = KIND_SMALL_ASTEROID };

class ShipWorld : public ::testing::Test {
  protected:
    void SetUp() override {
        zentity::AttachBehaviours(w.behaviours);
        ClassQInput& in = Input();
        in.ResetState();
        in.ResetEvents();
        static const bool mapped = in.AddKeyMapping(0, FIRE_KEY);
        (void)mapped;
        w.player.scrollSpeed = 0;
        MakeKinds();
    }
    void TearDown() override {
        Input().ResetState();
        Input().ResetEvents();
    }
    static ClassQInput& Input() { return playtest::TheDisplay().input; }

    ENTINFO& Behaving(word k, word behaviour, word size, byte group = 0) {
        ENTINFO& e = w.Kind(k, size, size, group);
        e.behaviour = behaviour;
        return e;
    }
    void MakeKinds() {
        ENTINFO& ship = w.Kind(KIND_SHIP, 24, 15, 1, 1000, 50);
        ship.behaviour = 20;
        ship.param4 = 256;
        Behaving(KIND_EXHAUST, 19, 12).h = 6;
        Behaving(KIND_TIMER, 1, 3).flags = ENTITY_LOW_ONLY;
        Behaving(KIND_CHARGE_GLOW, 5, 12);
        Behaving(KIND_CHARGE_SPARK, 6, 6);
        for (word k = KIND_TAP_SHOT; k <= KIND_STAR_SHOT; ++k)
            Behaving(k, 3, 9, 4).param1 = 300;
        Behaving(KIND_FULL_CHARGE_SHOT, 10, 18, 4).param1 = 300;
        Behaving(KIND_SEEKER, 15, 9, 4).param1 = 150;
        for (word k : {KIND_ROCKET_BLAST, KIND_BIG_ROCKET_BLAST}) {
            ENTINFO& blast = Behaving(k, 2, 12, 4);
            blast.frames = 4;
            blast.frameMs = 50;
        }
        for (word k : {KIND_SPARK, KIND_SMOKE, KIND_DRIFTING_SMOKE}) {
            ENTINFO& puff = Behaving(k, 4, 3);
            puff.param1 = 40;
            puff.frames = 3;
            puff.frameMs = 60;
        }
        for (word k = KIND_POPUP_10; k <= KIND_POPUP_500; ++k)
            Behaving(k, 7, 9);
        for (word k = KIND_PICKUP_CHARGER; k <= KIND_PICKUP_REPAIR; ++k) {
            ENTINFO& pickup = Behaving(k, 8, 12, 5);
            pickup.param1 = k - dword(KIND_PICKUP_CHARGER);
            pickup.flags = ENTITY_INVULNERABLE;
        }
        Behaving(TARGET, 0, 12, 2);
        Behaving(GROUP6_TARGET, 0, 12, 6);
    }

    // One play step of every slot, as the level runs it.
    void Step(dword ms) {
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            w.pool[i].fresh = 0;
        for (int i = 0; i < ENTITY_SLOTS; ++i) {
            ClassEntity& e = w.pool[i];
            if (!e.fresh) {
                e.aniMs += ms;
                e.hitMs = e.hitMs > int32_t(ms) ? e.hitMs - int32_t(ms) : 0;
            }
            if (e.kind) e.Step(input, ms);
        }
    }
    void Steps(int n, dword ms) {
        for (int i = 0; i < n; ++i)
            Step(ms);
    }
    // Slots of a kind, lowest first.
    std::vector<int> Of(word kind) const {
        std::vector<int> slots;
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (w.pool[i].kind == kind) slots.push_back(i);
        return slots;
    }
    int Count(word kind) const { return int(Of(kind).size()); }
    // Kinds of every live slot but the listed ones, in slot order.
    std::vector<word> KindsBut(std::initializer_list<word> skip) const {
        std::vector<word> kinds;
        for (int i = 0; i < ENTITY_SLOTS; ++i) {
            const word k = w.pool[i].kind;
            if (k && std::find(skip.begin(), skip.end(), k) == skip.end()) kinds.push_back(k);
        }
        return kinds;
    }
    void Clear() {
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            w.pool[i].Destroy();
    }
    void HoldFire(bool down) {
        if (down)
            Input().OnKeyDown(FIRE_KEY);
        else
            Input().OnKeyUp(FIRE_KEY);
    }

    playtest::World w;
    int32_t input[INPUT_COUNT] = {};
};

} // namespace shiptest

#endif
