// Bosses: set-up and the health bar's sums, the first fight's timeline, the twins' handshake and
// patterns, the third fight's moves, dash, charge, hops and one-time barrage, the fallen boss's
// bookkeeping and its carcass, the parts it fires, and the loops that must not spin.
#include "foes_fixture.h"

using namespace foestest;

namespace {

// Adds to the Foes fixture three helpers: one makes a boss and counts it as alive, one steps until
// a phase changes, and one places a third-fight boss in mid-fight. A boss's phase is its value
// field. A carcass is also a KIND_BOSS, but with value 1000.
class Boss : public Foes {
  protected:
    // The live-boss count goes up before w.Make runs. Tests that call w.Make for KIND_BOSS
    // directly, as the carcass tests do, leave the count alone.
    ClassEntity& MakeBoss(word slot, int32_t cx, int32_t cy, int32_t value = 0) {
        ++w.player.bossesAlive;
        return w.Make(slot, KIND_BOSS, cx, cy, value);
    }
    // Steps until the boss's phase changes (at most limit ms): the time it took.
    dword Until(const ClassEntity& b, int32_t phase, dword ms = 5, dword limit = 20000) {
        // Counts the time in whole steps. A boss already in the phase gives 0. A boss that never
        // gets there stops at the first multiple of ms at or past limit (20000 with the defaults),
        // and the EXPECT below fails. Example: a change on the third 5 ms step returns 15.
        dword t = 0;
        while (b.value != phase && t < limit) {
            Step(ms);
            t += ms;
        }
        EXPECT_EQ(b.value, phase);
        return t;
    }
    // A third-fight boss already past its fly-in.
    ClassEntity& Dasher(int32_t phase, int32_t slot) {
        // The variant is set before the boss is made, so creation gives it the variant-2 hit
        // points (2000, as the set-up test shows).
        w.player.bossVariant = 2;
        ClassEntity& b = MakeBoss(20, 200, 84);
        b.value = phase;
        b.param4 = slot;
        // Slots run from 0 to 64 at 560 units each, so the full height is 35840 units, or 140
        // pixels at 256 units a pixel. Slot 32 sits 17920 units (70 pixels) below refY.
        b.refY = 14 * 256 - b.h / 2 * 256; // the view stays at 0
        b.y = b.refY + 560 * slot;
        w.player.bossMode = 5;
        w.player.bossSpecials = 2;
        return b;
    }
};

// Each case is a variant, its number of bosses and the hit points of each. The total is their
// product: for example, the twins' 2 × 1000 = 2000 makes 1900 once slot 20 has lost 100.
TEST_F(Boss, SetUpAndHealthBar) {
    struct Case {
        byte variant;
        int bosses;
        dword hp;
    } cases[] = {{0, 1, 1000}, {1, 2, 1000}, {2, 1, 2000}, {3, 1, 2000}};
    for (const Case& c : cases) {
        w.player.bossVariant = c.variant;
        w.player.bossHpTotal = 0;
        // A leftover mode of 9 must be reset to 0 by the bosses' creation.
        w.player.bossMode = 9;
        for (int i = 0; i < c.bosses; ++i) {
            // The value passed at creation becomes the twin number in work3, and the phase starts
            // at 0.
            ClassEntity& b = MakeBoss(word(20 + i), 300, 80, i);
            EXPECT_EQ(b.hp, c.hp) << "variant " << int(c.variant);
            EXPECT_EQ(b.work3, i) << "the twin number";
            EXPECT_EQ(b.value, 0);
        }
        EXPECT_EQ(w.player.bossMode, 0);
        EXPECT_EQ(w.player.bossHpTotal, c.hp * c.bosses);
        w.pool[20].hp -= 100;
        w.player.bossHpNow = 0;
        Step(5);
        EXPECT_EQ(w.player.bossHpNow, c.hp * c.bosses - 100) << "the live bosses' hit points, every step";
        Clear({KIND_BOSS});
    }
    // A carcass counts for nothing.
    w.player.bossHpTotal = 0;
    w.player.bossHpNow = 0;
    // Made with w.Make and value 1000, and not through MakeBoss: neither total counts it.
    ClassEntity& carcass = w.Make(30, KIND_BOSS, 300, 80, 1000);
    EXPECT_EQ(carcass.value, 1000);
    Step(5);
    EXPECT_EQ(w.player.bossHpTotal, 0u);
    EXPECT_EQ(w.player.bossHpNow, 0u);
}

// Steps the first boss in 5 ms steps to 7530 ms. It logs each phase change, the top of the climb
// (the step where phase 3 turns back to 2), and each step's fan shots, which are then cleared so
// the next step counts only new ones.
TEST_F(Boss, FirstFightTimeline) {
    w.player.bossVariant = 0;
    ClassEntity& b = MakeBoss(20, 400, 84);
    const int32_t x0 = b.x, y0 = b.y;
    std::vector<std::pair<dword, int32_t>> phases;
    struct Fan {
        dword at;
        std::vector<int32_t> angles;
    };
    std::vector<Fan> fans;
    int32_t top = 0;
    for (dword t = 5; t <= 7530; t += 5) {
        const int32_t before = b.value;
        Step(5);
        if (b.value != before) phases.push_back({t, b.value});
        if (b.value == 2 && before == 3) top = b.y;
        if (Count(KIND_BOSS_FAN_SHOT)) {
            fans.push_back({t, Values(KIND_BOSS_FAN_SHOT)});
            for (const ClassEntity& e : w.level->entities)
                if (e.kind == KIND_BOSS_FAN_SHOT) {
                    EXPECT_EQ(e.CentreX(), b.CentreX() - 15);
                }
            Clear({KIND_BOSS_FAN_SHOT});
        }
        if (t == 995) {
            EXPECT_TRUE(b.flags & ENTITY_NO_TILES) << "through the rock";
        }
        if (t == 1000) {
            // 12 units a ms over 1000 ms gives 12000 units.
            EXPECT_EQ(b.x, x0 - 12000) << "flies in at 12 units a ms";
        }
        if (t == 1005) {
            EXPECT_EQ(w.player.bossMode, 3);
            EXPECT_FALSE(b.flags & ENTITY_NO_TILES);
        }
        if (t == 6210) {
            EXPECT_EQ(b.y, y0) << "stopped exactly at the middle";
        }
    }
    // Hover 1 s at slot 32, climb 1.6 s to slot 0, hover, descend to the middle and attack.
    const std::vector<std::pair<dword, int32_t>> expected = {{1000, 1}, {1005, 2}, {2005, 3},
                                                             {3605, 2}, {4605, 4}, {6210, 5}};
    // Beyond the six expected changes there must be a seventh: the end of the attack at 6210 +
    // 1320 = 7530.
    ASSERT_GE(phases.size(), expected.size() + 1);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(phases[i], expected[i]) << i;
    EXPECT_EQ(phases[6].first, 7530u) << "the attack lasts 1320 ms";
    // 17920 / 256 = 70 pixels, the same distance as 32 slots of 560 units.
    EXPECT_EQ(top, y0 - 17920) << "70 pixels up";
    // Two fans from the open hatch at 580 and 660 ms of the attack.
    ASSERT_EQ(fans.size(), 2u);
    EXPECT_EQ(fans[0].at, 6210u + 580);
    // The angles lie around 3072. The first fan is ±200 and ±400 from it; the second is 3072 and
    // ±600.
    EXPECT_EQ(fans[0].angles, (std::vector<int32_t>{2672, 2872, 3272, 3472}));
    EXPECT_EQ(fans[1].at, 6210u + 660);
    EXPECT_EQ(fans[1].angles, (std::vector<int32_t>{2472, 3072, 3672}));
    const ClassEntity& fan = w.pool[Find(KIND_BOSS_SHOT) >= 0 ? Find(KIND_BOSS_SHOT) : 0];
    (void)fan;
}

TEST_F(Boss, FanShotsTrailSmoke) {
    ClassEntity& fan = w.Make(30, KIND_BOSS_FAN_SHOT, 100, 100, 3072);
    EXPECT_EQ(fan.param2, KIND_BOSS_SMOKE);
    EXPECT_EQ(fan.param3, 80);
}

// Each case sets the fire mode through work1. The boss is held in phase 2 at the middle slot, with
// param3 negative so the hover outlasts the 2600 ms. Each step's shots are checked for their
// height against the boss centre, then cleared.
TEST_F(Boss, FirstFightFireStreams) {
    struct Case {
        int32_t mode;
        word kind;
        std::vector<dword> at;
        std::vector<int32_t> heights;
    } cases[] = {{0, KIND_BOSS_SHOT, {750, 1500, 2250}, {0}},
                 {1, KIND_BOSS_SPREAD_SHOT, {750, 1500, 2250}, {-9, -4, 0, 4, 9}},
                 // Bursts of four beats 250 ms apart, then two silent beats.
                 {2, KIND_BOSS_SHOT, {250, 500, 750, 1000, 1750, 2000, 2250, 2500}, {0}}};
    for (const Case& c : cases) {
        w.player.bossVariant = 0;
        w.player.bossMode = 3;
        ClassEntity& b = MakeBoss(20, 300, 84);
        b.value = 2;
        b.param4 = 32;
        b.param3 = -5000; // hover long enough
        b.work1 = c.mode;
        std::vector<dword> at;
        for (dword t = 5; t <= 2600; t += 5) {
            Step(5);
            if (!Count(c.kind)) continue;
            at.push_back(t);
            std::vector<int32_t> heights;
            for (const ClassEntity& e : w.level->entities)
                if (e.kind == c.kind) {
                    heights.push_back(e.CentreY() - b.CentreY());
                    EXPECT_EQ(e.CentreX(), b.CentreX() - 6);
                    EXPECT_EQ(e.value, 3072);
                }
            EXPECT_EQ(heights, c.heights) << "mode " << c.mode;
            Clear({c.kind});
        }
        EXPECT_EQ(at, c.at) << "mode " << c.mode;
    }
}

// Replays the step's own draws from the same seed. The first draw switches mode one time in four;
// only then does a second draw pick mode 2 or 3. `next` is the draw after those, so comparing it
// after the step proves how many draws the step took.
TEST_F(Boss, HoverSwitchesModeOneInFourSteps) {
    // The switch is a chance each step: one draw a step, the mode kept when it fails.
    for (unsigned seed = 1; seed < 30; ++seed) {
        std::srand(seed);
        const int r = std::rand();
        const byte expected = r % 4 == 0 ? byte(2 + std::rand() % 2) : byte(1);
        const int next = std::rand();
        w.player.bossVariant = 0;
        ClassEntity& b = MakeBoss(20, 300, 84);
        b.value = 2;
        b.param4 = 0;
        w.player.bossMode = 1;
        std::srand(seed);
        Step(5);
        EXPECT_EQ(w.player.bossMode, expected) << "seed " << seed;
        EXPECT_EQ(std::rand(), next) << "one draw, and a second only for the new mode";
    }
}

// At slot 16 no branch of variant 0 is taken. The step must still return, with the boss left in
// phase 1 and mode 0. At slot 32 the next step moves it to phase 2.
TEST_F(Boss, ChooseDoesNotSpinWhenNoBranchTakes) {
    // Variant 0 chooses only from the middle slot; elsewhere the boss waits in phase 1.
    w.player.bossVariant = 0;
    ClassEntity& b = MakeBoss(20, 300, 84);
    b.value = 1;
    b.param4 = 16;
    MustFinish("phase 1", [&] { Step(5); });
    EXPECT_EQ(b.value, 1);
    EXPECT_EQ(w.player.bossMode, 0);
    b.param4 = 32;
    Step(5);
    EXPECT_EQ(b.value, 2);
}

// ---- The twins

class Twins : public Boss {
  protected:
    // The variant is set before both twins are made. They start 27 pixels apart, at y 70 and 97,
    // and their creation values 0 and 1 become their twin numbers.
    void SetUp() override {
        Boss::SetUp();
        w.player.bossVariant = 1;
        MakeBoss(20, 400, 70, 0);
        MakeBoss(21, 400, 97, 1);
    }
    ClassEntity& twin0() { return w.pool[20]; }
    ClassEntity& twin1() { return w.pool[21]; }
};

// After 1005 ms both twins are in phase 6, with twin 0 at slot 27 and the mode at 4.
TEST_F(Twins, NeitherMovesUntilBothAreReady) {
    Run(1005, 5);
    EXPECT_EQ(twin0().value, 6);
    EXPECT_EQ(twin1().value, 6);
    EXPECT_EQ(twin0().param4, 27);
    EXPECT_EQ(w.player.bossMode, 4);
    // Only twin 0 steps: it marks itself ready and waits for the other.
    const int32_t y0 = twin0().y;
    // 100 steps of twin 0 alone (500 ms) raise the mode only to 5. It stays in phase 6 and does
    // not move while twin 1 has not marked itself.
    for (int i = 0; i < 100; ++i)
        twin0().Step(input, 5);
    EXPECT_EQ(w.player.bossMode, 5);
    EXPECT_EQ(twin0().value, 6);
    EXPECT_EQ(twin0().y, y0);
    // Twin 1 marks itself; twin 0, which has waited long enough, leaves at its next step, twin 1
    // once it has waited 100 ms itself, on the same plan.
    Step(5);
    EXPECT_EQ(w.player.bossMode, 7);
    EXPECT_EQ(twin0().value, 6);
    Step(5);
    EXPECT_NE(twin0().value, 6);
    const int plan = w.player.bossPlan;
    EXPECT_NE(plan, 0);
    // Twin 1 has already spent two 5 ms steps marked, so 90 more make its 100 ms. It takes phase 9
    // if twin 0 took plan 3's charge, otherwise phase 7.
    EXPECT_EQ(Until(twin1(), twin0().value == 9 ? 9 : 7), 90u);
    EXPECT_EQ(w.player.bossPlan, plan);
}

// Replays the plan draw: 20 in 100 give plan 3; of the rest, 25 in 100 give plan 2 and the others
// plan 1. Seeds are tried until each plan has been run once, each time from a fresh SetUp and the
// same seed.
TEST_F(Twins, PlansAndTheirPatterns) {
    std::vector<int> plans;
    for (unsigned seed = 1; seed < 40 && plans.size() < 3; ++seed) {
        std::srand(seed);
        int plan;
        if (std::rand() % 100 < 20)
            plan = 3;
        else
            plan = std::rand() % 100 < 25 ? 2 : 1;
        if (std::find(plans.begin(), plans.end(), plan) != plans.end()) continue;
        plans.push_back(plan);
        SetUp();
        std::srand(seed);
        Run(1010, 5);
        const dword waited = Until(twin0(), plan == 3 ? 9 : 7);
        // Run(1010) leaves 5 ms already spent in phase 6, so 95 more make 100.
        EXPECT_EQ(waited, 95u) << "100 ms in phase 6";
        EXPECT_EQ(w.player.bossPlan, plan);
        EXPECT_EQ(twin1().value, twin0().value);
        const int32_t y0 = twin0().y, y1 = twin1().y;
        if (plan == 3) {
            // Charge 300 ms, then three sweeps out and back of 270 ms each, leaving afterimages.
            Clear({KIND_BOSS_SHOT});
            const dword charge = Until(twin0(), 10);
            EXPECT_EQ(charge, 300u);
            int32_t furthest = 0;
            int images = 0;
            dword t = 0;
            while (twin0().value != 6 && t < 5000) {
                Step(5);
                t += 5;
                furthest = std::max(furthest, y0 - twin0().y);
                images += Count(KIND_BOSS_AFTERIMAGE);
                Clear({KIND_BOSS_AFTERIMAGE});
            }
            // Six half-sweeps of 270 ms, three out and three back. Only twin 0 moves.
            EXPECT_EQ(t, 6u * 270);
            // 168 × 270 / 3 = 15120 units, the same as 27 slots of 560. Twin 0 therefore reaches
            // the top.
            EXPECT_EQ(furthest, 168 * 270 / 3) << "59 pixels out";
            EXPECT_EQ(twin1().y, y1);
            // 2 × 6 × 270 / 80 is 40 in integer arithmetic, so more than 36 afterimages are
            // needed.
            EXPECT_GT(images, 2 * 6 * 270 / 80 - 4);
        } else {
            Clear({KIND_BOSS_SHOT});
            const dword split = Until(twin0(), 6);
            // Splitting takes the same 1620 ms. Each twin moves 27 slots (15120 units): twin 0
            // from 27 to 0, twin 1 from 37 to 64.
            EXPECT_EQ(split, 1620u);
            EXPECT_EQ(twin0().y, y0 - 15120);
            EXPECT_EQ(twin1().y, y1 + 15120);
            EXPECT_EQ(twin0().param4, 0);
            EXPECT_EQ(twin1().param4, 64);
            EXPECT_EQ(w.player.bossMode, 4);
            EXPECT_EQ(w.player.bossPlan, 0);
            // Plan 1: a shot every 750 ms from 250 ms on; plan 2: three volleys of three from 100 ms on.
            EXPECT_EQ(Count(KIND_BOSS_SHOT), plan == 1 ? 2 * 2 : 2 * 3 * 3);
            // Apart, the next pattern closes them up again.
            Until(twin0(), 8);
            Until(twin0(), 6);
            EXPECT_EQ(twin0().y, y0);
            EXPECT_EQ(twin1().y, y1);
            EXPECT_EQ(twin0().param4, 27);
            EXPECT_EQ(twin1().param4, 37);
        }
    }
    EXPECT_EQ(plans.size(), 3u);
}

// Mode 5 means only twin 0 has marked itself. One step must return, with twin 0 still in phase 6
// and 5 ms added to its wait in param3.
TEST_F(Twins, WaitingDoesNotSpin) {
    Run(1005, 5);
    twin0().param3 = 0;
    w.player.bossMode = 5; // twin 1 has not marked itself yet
    MustFinish("phase 6", [&] { twin0().Step(input, 5); });
    EXPECT_EQ(twin0().value, 6);
    EXPECT_EQ(twin0().param3, 5);
}

TEST_F(Twins, TheLoneTwinMovesUpAndDown) {
    Run(1005, 5);
    // Twin 1 falls; twin 0 waits 250 ms in phase 6, then takes the up-and-down pattern.
    twin1().Destroy();
    w.player.bossesAlive = 1;
    w.player.scrollY = 40 * 256;
    const dword waited = Until(twin0(), 16);
    EXPECT_EQ(waited, 250u);
    // The top of the pattern is 22 pixels above the view's scroll, plus 3584 units (14 pixels).
    EXPECT_EQ(twin0().refY, 40 * 256 - 22 * 256 + 3584);
    // The full 140-pixel leg takes 3200 ms, or 50 ms a slot. Starting at slot 27 counts as 1350 ms
    // already done, so the first leg down lasts 3200 − 1350 = 1850 ms.
    EXPECT_EQ(twin0().param3, 50 * 27);
    Clear({KIND_BOSS_SHOT});
    const dword down = Until(twin0(), 17);
    EXPECT_EQ(down, dword(3200 - 50 * 27));
    EXPECT_EQ(twin0().y, twin0().refY + 35840) << "140 pixels down";
    EXPECT_EQ(Until(twin0(), 16), 3200u);
    EXPECT_EQ(twin0().y, twin0().refY);
    // Three shots every 750 ms over 1850 + 3200 ms: the integer quotient is 6, so 18 shots.
    EXPECT_EQ(Count(KIND_BOSS_SHOT), 3 * int((3200 - 50 * 27 + 3200) / 750));
}

// ---- The third fight

TEST_F(Boss, ThirdFightMovesFromTheHub) {
    // From the hub (phase 18), the boss goes by slot and ship. At slot 32 a ship above leads to 19
    // and one below to 20. Slot 0 leads to 22 and slot 64 to 21. At slot 32 with no ship, a draw
    // decides.
    struct Case {
        int32_t slot;
        int shipDy; // ship centre relative to the boss's; 0: no ship
        int32_t phase;
    } cases[] = {{32, -20, 19}, {32, 20, 20}, {0, 0, 22}, {64, 0, 21}, {32, 0, -1}};
    for (const Case& c : cases) {
        ClassEntity& b = Dasher(18, c.slot);
        if (c.shipDy) Ship(100, b.CentreY() + c.shipDy, 3);
        // 995 ms in the hub, so this 5 ms step reaches 1000 and chooses.
        b.param3 = 995;
        // Replays the draws in the step's order: the mode bit for work1, the phase draw only when
        // no rule decides, the dash chance of 20 in 80, and, for a dash only, a delay of 500 to
        // 999 ms.
        std::srand(11);
        int32_t phase = c.phase;
        const int32_t mode = std::rand() % 2 == 0 ? 6 : 0;
        if (phase < 0) phase = std::rand() % 2 == 0 ? 19 : 20;
        const bool dash = std::rand() % 80 < 20;
        const int32_t delay = dash ? 500 + std::rand() % 500 : 0;
        std::srand(11);
        Step(5);
        EXPECT_EQ(b.value, phase) << "slot " << c.slot;
        EXPECT_EQ(b.work1, mode);
        EXPECT_EQ(b.param3, 40 * c.slot);
        EXPECT_EQ(w.player.bossMode, dash ? 7 : 5);
        if (dash) {
            EXPECT_EQ(b.work3, delay);
        }
        // Clears slot 3 after every case, whether or not a ship was put there.
        w.pool[3].Destroy();
    }
}

// Each move covers 32 slots at 40 ms a slot, 1280 ms in all. param3 starts at 40 × the starting
// slot to match the clock the hub leaves. Mode 6 keeps a chance attack out.
TEST_F(Boss, ThirdFightMovesArriveAtTheirSlots) {
    struct Case {
        int32_t phase, from, to;
        dword ms;
    } cases[] = {{19, 32, 0, 1280}, {20, 32, 64, 1280}, {21, 64, 32, 1280}, {22, 0, 32, 1280}};
    for (const Case& c : cases) {
        ClassEntity& b = Dasher(c.phase, c.from);
        b.param3 = 40 * c.from;
        b.work1 = 4; // a burst pause
        w.player.bossMode = 6;
        const dword took = Until(b, 18);
        EXPECT_EQ(took, c.ms);
        EXPECT_EQ(b.param4, c.to);
        EXPECT_EQ(b.y, b.refY + 560 * c.to);
        Clear({KIND_BOSS_SHOT});
    }
}

// Mode 7 with a delay of 600 in work3 starts the dash after 600 ms. work3 then holds the phase to
// return to, and the mode drops to 6.
TEST_F(Boss, DashGoesLeftThroughTheRockAndBack) {
    ClassEntity& b = Dasher(20, 32);
    b.param3 = 1280;
    b.work1 = 4;
    w.player.bossMode = 7;
    b.work3 = 600;
    const dword t = Until(b, 25);
    EXPECT_EQ(t, 600u);
    EXPECT_EQ(b.work3, 20) << "the phase to return to";
    EXPECT_EQ(w.player.bossMode, 6);
    const int32_t x0 = b.x, y0 = b.y;
    EXPECT_EQ(b.refX, x0);
    int32_t furthest = 0;
    int images = 0;
    dword dash = 0;
    while (b.value == 25 && dash < 5000) {
        Step(5);
        dash += 5;
        furthest = std::max(furthest, x0 - b.x);
        if (b.value == 25) {
            EXPECT_TRUE(b.flags & ENTITY_NO_TILES);
        }
        images += Count(KIND_BOSS_AFTERIMAGE);
        Clear({KIND_BOSS_AFTERIMAGE});
    }
    EXPECT_EQ(b.value, 20);
    EXPECT_EQ(b.x, x0);
    EXPECT_EQ(b.y, y0) << "no vertical move in the dash";
    EXPECT_FALSE(b.flags & ENTITY_NO_TILES);
    // 64000 / 256 = 250 pixels. The boss passes through the rock (ENTITY_NO_TILES) and returns to
    // its exact starting x and y.
    EXPECT_EQ(furthest, 64000) << "250 pixels";
    EXPECT_GE(dash, 1200u);
    EXPECT_LE(dash, 1305u);
    EXPECT_GT(images, 5);
}

// work1 = 100 marks a charge as pending. At 235 ms the boss already shows the charge frame but has
// no glow yet. The next step makes the glow and raises work1 to 101.
TEST_F(Boss, ChargeGlowsThenHops) {
    ClassEntity& b = Dasher(18, 0);
    b.work1 = 100; // a charge is pending
    b.param3 = 0;
    Run(235, 5);
    EXPECT_EQ(Count(KIND_BOSS_GLOW), 0);
    EXPECT_EQ(b.frameOffset, 2);
    EXPECT_EQ(b.sheetY, 12 + 45) << "the charge row";
    Step(5);
    ASSERT_EQ(Count(KIND_BOSS_GLOW), 1) << "at n = 3";
    EXPECT_EQ(b.work1, 101);
    ClassEntity& glow = w.pool[Find(KIND_BOSS_GLOW)];
    // The glow keeps the boss's slot (20) in param4 and follows it 6 pixels to the left of its
    // centre.
    EXPECT_EQ(glow.param4, 20);
    EXPECT_EQ(glow.CentreX(), b.CentreX() - 6);
    Step(5);
    EXPECT_EQ(glow.CentreX(), b.CentreX() - 6);
    EXPECT_EQ(glow.CentreY(), b.CentreY());
    // Hub to 1 s, then down to the middle (no animation: the glow stays), then the hops.
    Until(b, 22);
    EXPECT_EQ(b.frameOffset, 2);
    Until(b, 24);
    EXPECT_EQ(Count(KIND_BOSS_GLOW), 1);
    EXPECT_EQ(b.spawnY, b.y);
    EXPECT_EQ(b.param3, 0);
    // The hops: ten shots, then back to the hub (its clock stands, so the pause needs its own).
    int shots = 0;
    dword t = 0;
    while (b.value == 24 && t < 20000) {
        Step(5);
        t += 5;
        shots += Count(KIND_BOSS_HOP_SHOT);
        Clear({KIND_BOSS_HOP_SHOT, KIND_BOSS_AFTERIMAGE});
    }
    EXPECT_EQ(b.value, 18) << "phase 24 ends";
    EXPECT_EQ(shots, 10);
    EXPECT_TRUE(b.param4 == 0 || b.param4 == 64) << "the last hop went to the far end";
    EXPECT_EQ(b.y, b.refY + 560 * b.param4);
    EXPECT_EQ(b.work1, 0);
    Step(5);
    EXPECT_NE(b.frameOffset, 2);
    Step(5);
    EXPECT_EQ(Count(KIND_BOSS_GLOW), 0) << "the glow ends with the charge frame";
}

// work2 counts the hop shots. Set to 9, the next shot is the tenth; it comes on the step after 100
// ms, and the phase ends on a later step.
TEST_F(Boss, HopsEndAfterTheTenthShot) {
    ClassEntity& b = Dasher(24, 32);
    b.spawnY = b.y;
    b.work2 = 9;
    b.param2 = 0;
    b.param3 = 0;
    Run(100, 5);
    EXPECT_EQ(b.work2, 9);
    Step(5);
    EXPECT_EQ(b.work2, 10) << "the tenth shot";
    EXPECT_EQ(Count(KIND_BOSS_HOP_SHOT), 1);
    Run(70, 5);
    EXPECT_EQ(b.value, 24);
    Step(5);
    EXPECT_EQ(b.value, 18) << "80 ms after the step of the last shot";
}

// The hit points are 749, below 3/4 of the kind's 1000, although variant 2 gives 2000. Arriving at
// slot 0 after 1275 + 5 ms, the boss takes the bombs (phase 23) and uses one of its two specials.
TEST_F(Boss, OneTimeBarrage) {
    ClassEntity& b = Dasher(22, 0);
    b.param3 = 1275;
    b.work1 = 4;
    b.hp = 3 * 1000 / 4 - 1; // of the kind's 1000: the doubled hit points are compared as they stand
    Step(5);
    EXPECT_EQ(b.value, 23);
    EXPECT_EQ(w.player.bossSpecials, 1);
    EXPECT_EQ(w.player.bossMode, 6);
    std::vector<std::vector<int32_t>> volleys;
    for (dword t = 5; t <= 1320; t += 5) {
        Step(5);
        if (Count(KIND_BOSS_BOMB)) {
            volleys.push_back(Values(KIND_BOSS_BOMB));
            Clear({KIND_BOSS_BOMB, KIND_BOSS_SMOKE});
        }
        EXPECT_EQ(Count(KIND_BOSS_FAN_SHOT), 0);
    }
    ASSERT_EQ(volleys.size(), 2u);
    // Each volley is three pairs symmetric around 3072: ±300, ±500, ±700, then ±200, ±400, ±600.
    // No fan shots come during the barrage.
    EXPECT_EQ(volleys[0], (std::vector<int32_t>{2772, 3372, 2572, 3572, 2372, 3772}));
    EXPECT_EQ(volleys[1], (std::vector<int32_t>{2872, 3272, 2672, 3472, 2472, 3672}));
    EXPECT_EQ(b.value, 18);
    EXPECT_EQ(b.param4, 32);
    EXPECT_EQ(w.player.bossSpecials, 0);
    ASSERT_EQ(Count(KIND_BOSS_BARRAGE), 1);
    EXPECT_EQ(w.pool[Find(KIND_BOSS_BARRAGE)].value, 96);

    // The barrage: after a second a shot every 256 ms from the view's right side, 96 in all.
    b.Destroy();
    w.player.scrollX = 1000 * 256;
    w.player.scrollY = 100 * 256;
    int shots = 0;
    dword t = 0, first = 0, last = 0;
    while (Count(KIND_BOSS_BARRAGE) && t < 40000) {
        Step(5);
        t += 5;
        for (const ClassEntity& e : w.level->entities)
            if (e.kind == KIND_BOSS_SHOT || e.kind == KIND_BOSS_SPREAD_SHOT) {
                EXPECT_EQ(e.CentreX(), 1000 + 320 + 3);
                EXPECT_GE(e.CentreY(), 100);
                EXPECT_LT(e.CentreY(), 100 + 320);
                EXPECT_EQ(e.value, 3072);
                if (!first) first = t;
                last = t;
                ++shots;
            }
        Clear({KIND_BOSS_SHOT, KIND_BOSS_SPREAD_SHOT});
    }
    EXPECT_EQ(shots, 96);
    // One second, rounded up to the 5 ms step, for the first shot. The 96 shots are 95 gaps of 256
    // ms apart.
    EXPECT_EQ(first, 1025u);
    EXPECT_EQ(last - first, 95u * 256);
}

// Bombs come only below 750 (749 does, 750 does not), and only with both specials left: with 1 or
// 0 they never come.
TEST_F(Boss, SpecialsComeOnceAndOnlyBelowThreeQuartersOfTheKindsHitPoints) {
    struct Case {
        dword hp;
        byte specials;
        bool bombs;
    } cases[] = {{749, 2, true}, {750, 2, false}, {1400, 2, false}, {100, 1, false}, {100, 0, false}};
    for (const Case& c : cases) {
        ClassEntity& b = Dasher(22, 0);
        b.param3 = 1275;
        b.work1 = 4;
        b.hp = c.hp;
        w.player.bossSpecials = c.specials;
        w.player.bossMode = 6; // no chance attack
        Step(5);
        EXPECT_EQ(b.value == 23, c.bombs) << c.hp << " with " << int(c.specials);
    }
}

// The barrage has 5 shots and the pool is full. Stepping 1 ms at a time, each attempt finds no
// slot. A failed attempt still counts, so the barrage ends after 1024 + 4 × 256 = 2048 ms having
// made nothing.
TEST_F(Boss, BarrageWithAFullPoolCountsItsAttempts) {
    ClassEntity& barrage = w.Make(30, KIND_BOSS_BARRAGE, 100, 100, 5);
    FillPool();
    dword t = 0;
    MustFinish("barrage", [&] {
        while (barrage.kind == KIND_BOSS_BARRAGE && t < 10000) {
            Step(1);
            ++t;
            if (barrage.kind == KIND_BOSS_BARRAGE && barrage.param3) {
                EXPECT_EQ(barrage.param4, ENTITY_NONE);
            }
        }
    });
    EXPECT_EQ(t, 1024u + 4 * 256) << "five attempts";
    EXPECT_EQ(Count(KIND_BOSS_SHOT) + Count(KIND_BOSS_SPREAD_SHOT), 0) << "none created";
}

// ---- The fallen boss and its carcass

TEST_F(Boss, FallenBossesRestartTheScrollWhenTheLastIsDown) {
    // Making a KIND_BOSS_DOWN frees its own slot at once, lowers the live count, and leaves a
    // carcass centred where it was. Only the last one down clears the boss column.
    w.player.bossesAlive = 2;
    w.player.bossColumn = 25;
    w.Make(40, KIND_BOSS_DOWN, 200, 100);
    EXPECT_EQ(w.pool[40].kind, KIND_FREE) << "frees itself";
    EXPECT_EQ(w.player.bossesAlive, 1);
    EXPECT_EQ(w.player.bossColumn, 25);
    ASSERT_EQ(Count(KIND_BOSS), 1);
    const ClassEntity& carcass = w.pool[Find(KIND_BOSS)];
    EXPECT_EQ(carcass.value, 1000);
    EXPECT_EQ(carcass.CentreX(), 200);
    w.Make(41, KIND_BOSS_DOWN, 300, 100);
    EXPECT_EQ(w.player.bossesAlive, 0);
    EXPECT_EQ(w.player.bossColumn, BOSS_COLUMN_NONE);
}

// A carcass lasts 6 s, with 15 beats of two explosions each. Its popups add 4 × 50 + 3 × 100 + 2 ×
// 250 + 3 × 500 = 2500 points, each counted once.
TEST_F(Boss, ACarcassIsWorth2500) {
    w.player.bossesAlive = 1;
    w.Make(40, KIND_BOSS_DOWN, 200, 100);
    const int slot = Find(KIND_BOSS);
    ASSERT_GE(slot, 0);
    ClassEntity& carcass = w.pool[slot];
    const dword score0 = w.player.score;
    std::map<word, int> popups;
    int blasts = 0, hiddenSteps = 0;
    dword t = 0;
    while (w.pool[slot].kind == KIND_BOSS && t < 10000) {
        Step(5);
        t += 5;
        for (word k : {KIND_POPUP_50, KIND_POPUP_100, KIND_POPUP_250, KIND_POPUP_500})
            popups[k] += Count(k);
        blasts += Count(KIND_EXPLOSION);
        if (w.pool[slot].kind == KIND_BOSS) {
            EXPECT_EQ(carcass.group, 0);
            hiddenSteps += (carcass.flags & ENTITY_HIDDEN) != 0;
        }
        Clear({KIND_POPUP_50, KIND_POPUP_100, KIND_POPUP_250, KIND_POPUP_500, KIND_EXPLOSION});
    }
    EXPECT_EQ(t, 6000u) << "freed after 6 s";
    EXPECT_EQ(blasts, 30) << "two blasts on each of 15 beats";
    EXPECT_EQ(popups[KIND_POPUP_50], 4);
    EXPECT_EQ(popups[KIND_POPUP_100], 3);
    EXPECT_EQ(popups[KIND_POPUP_250], 2);
    EXPECT_EQ(popups[KIND_POPUP_500], 3) << "beats 10, 12 and 14";
    EXPECT_EQ(4 * 50 + 3 * 100 + 2 * 250 + 3 * 500, 2500);
    EXPECT_EQ(w.player.score - score0, 2500u) << "each popup adds its points once";
    // Hidden half of every 160 ms for 4 s, then 55 of every 80 ms.
    EXPECT_EQ(hiddenSteps, 400 + 55 * 25 / 5 + 0);
}

TEST_F(Boss, BeatsDrawTheirRandomNumbersInOrder) {
    w.player.bossesAlive = 1;
    w.Make(40, KIND_BOSS_DOWN, 200, 100);
    ClassEntity& carcass = w.pool[Find(KIND_BOSS)];
    // At 395 ms, the 5 ms step reaches a beat at 400 ms. The replay expects four offsets from −9
    // to 8 (x and y for two explosions), drawn before the popup's angle.
    carcass.param3 = 395;
    std::srand(21);
    int32_t d[4];
    for (int32_t& v : d)
        v = std::rand() % 18 - 9;
    const int32_t angle = std::rand() % 4096;
    std::srand(21);
    Step(5);
    std::vector<std::pair<int32_t, int32_t>> at;
    for (const ClassEntity& e : w.level->entities)
        if (e.kind == KIND_EXPLOSION)
            at.push_back({e.CentreX() - carcass.CentreX(), e.CentreY() - carcass.CentreY()});
    EXPECT_EQ(at, (std::vector<std::pair<int32_t, int32_t>>{{d[0], d[1]}, {d[2], d[3]}}));
    EXPECT_EQ(Values(KIND_POPUP_50), std::vector<int32_t>{angle});
}

// The killing hit exceeds the boss's 1000 hit points while the pool has no room for a
// KIND_BOSS_DOWN. The live count and the boss column must still be updated.
TEST_F(Boss, AFallenBossIsCountedEvenWithoutASlotForItsMarker) {
    w.player.bossVariant = 0;
    w.player.bossColumn = 25;
    ClassEntity& b = MakeBoss(20, 300, 84);
    EXPECT_EQ(w.player.bossesAlive, 1);
    b.deathSpawn = KIND_BOSS_DOWN;
    FillPool();
    b.DefaultColission(3, 5000, 4);
    EXPECT_NE(b.kind, KIND_BOSS);
    EXPECT_EQ(w.player.bossesAlive, 0);
    EXPECT_EQ(w.player.bossColumn, BOSS_COLUMN_NONE) << "the scroll starts again";
}

// ---- Parts

TEST_F(Boss, GlowFollowsTheBossUntilItLeavesTheChargeFrame) {
    ClassEntity& b = Dasher(18, 64);
    b.work1 = 101;
    b.frameOffset = 2;
    // The glow names boss slot 20 and an x offset of −6, kept as 6 × 256 in refX.
    const word slot = b.Spawn(KIND_BOSS_GLOW, 20, -6, 0, 0, 0);
    ClassEntity& glow = w.pool[slot];
    EXPECT_EQ(glow.refX, 6 * 256);
    b.x += 5000;
    b.y -= 3000;
    glow.Step(input, 100);
    // The glow is centred on the boss and shifted 6 pixels left; the boss's w and h are in pixels,
    // so × 128 is half their size in units.
    EXPECT_EQ(glow.x, b.x + b.w * 128 - glow.w * 128 - 6 * 256);
    EXPECT_EQ(glow.y, b.y + b.h * 128 - glow.h * 128);
    struct Frame {
        dword ms;
        int32_t frame;
        int row;
    } frames[] = {{100, 1, 0}, {128, 0, 1}, {128, 1, 0}, {128, 0, 0}};
    for (const Frame& f : frames) {
        glow.Step(input, f.ms);
        EXPECT_EQ(glow.frameOffset, f.frame);
        EXPECT_EQ(glow.sheetY, 12 + f.row * 12);
    }
    b.frameOffset = 1;
    glow.Step(input, 5);
    EXPECT_NE(glow.kind, KIND_BOSS_GLOW);
    // A glow whose boss is gone, or that names no slot, goes at once.
    for (int32_t named : {int32_t(ENTITY_NONE), 256, 20}) {
        b.value = 1000;
        const word s = w.pool[0].CreateAt(50, 50, KIND_BOSS_GLOW, named, 0, 0);
        ASSERT_NE(s, ENTITY_NONE);
        EXPECT_EQ(w.pool[s].refX, named == 20 ? w.pool[s].refX : 0);
        w.pool[s].Step(input, 5);
        EXPECT_EQ(w.pool[s].kind, KIND_FREE);
    }
}

TEST_F(Boss, BombsSwingAndFall) {
    // Value 2772 is the angle. d = 3072 − 2772 = 300 sets the sine phase to 300 + 2304, and refX
    // is chosen so x starts on that swing.
    ClassEntity& b = w.Make(30, KIND_BOSS_BOMB, 100, 100, 2772);
    const int32_t d = 300;
    EXPECT_EQ(b.work3, d);
    EXPECT_EQ(b.work2, d + 2304);
    const ClassQMath* m = w.data.core->math;
    EXPECT_EQ(b.refX, b.x - 3 * m->Sin(dword(d + 2304)) / 8);
    const int32_t y0 = b.refY;
    b.Step(input, 10);
    // 3 × 2772 − 9216 = −900 per ms, so −9000 after 10 ms. The phase advances 1 a ms.
    EXPECT_EQ(b.work1, 10 * (3 * 2772 - 9216));
    EXPECT_EQ(b.x, b.refX + 3 * m->Sin(dword(d + 2314)) / 8);
    // Subtracting 255 before dividing by 256 rounds down for negative values: (−9000 − 255) / 256
    // = −36, whereas −9000 / 256 would give −35. Then 300 × −36 / 100 = −108.
    EXPECT_EQ(b.y, y0 + d * ((10 * (3 * 2772 - 9216) - 255) / 256) / 100) << "rounded down";
    for (int i = 0; i < 7; ++i)
        b.Step(input, 10);
    EXPECT_EQ(Count(KIND_BOSS_SMOKE), 1) << "smoke every 80 ms";
}

TEST_F(Boss, AfterimagesCopyTheBossLook) {
    ClassEntity& b = Dasher(24, 32);
    b.frameOffset = 2;
    b.sheetY = 99;
    // The afterimage names boss slot 20. It copies the boss's size, frame and sheet row, and
    // centres on it.
    const word s = b.Spawn(KIND_BOSS_AFTERIMAGE, 20, 0, 0, 0, 0);
    const ClassEntity& img = w.pool[s];
    EXPECT_EQ(img.w, b.w);
    EXPECT_EQ(img.h, b.h);
    EXPECT_EQ(img.frameOffset, 2);
    EXPECT_EQ(img.sheetY, 99);
    EXPECT_EQ(img.value, 0);
    EXPECT_EQ(img.CentreX(), b.CentreX());
    EXPECT_EQ(img.CentreY(), b.CentreY());
    // Naming ENTITY_NONE, it copies nothing and keeps the kind's own width of 6.
    const word lost = b.Spawn(KIND_BOSS_AFTERIMAGE, int32_t(ENTITY_NONE), 0, 0, 0, 0);
    EXPECT_EQ(w.pool[lost].w, 6) << "names no slot: keeps its own look";
}

} // namespace
