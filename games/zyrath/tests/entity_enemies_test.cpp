// Enemies: what their creation sets up, the gun ship's fire patterns and turns, the rocket's speed
// states and exhaust, the drill's waits, bores and turns, the blob's hop, grab and cling, and the
// asteroid's fragments, all with a seeded rand() replayed for the expected draws.
#include "foes_fixture.h"

using namespace foestest;

namespace {

// Shots have no behaviour here: each step's new ones are counted and removed.
struct Volley {
    // Elapsed milliseconds at the end of the step in which the shots appeared, a multiple of the
    // step length.
    dword at;
    // How many shots of the kind were in the level after that step; only new ones, because each
    // step's shots are cleared.
    int shots;
};

// Adds the Volleys helper to the Foes fixture; the Blob fixture below builds on it.
class Enemies : public Foes {
  protected:
    // Runs in steps of ms and notes when shots of a kind appeared.
    std::vector<Volley> Volleys(word shot, dword total, dword ms) {
        std::vector<Volley> v;
        // t counts the elapsed time after each step, so total 4000 and ms 4 give 1000 steps
        // stamped 4, 8, …, 4000.
        for (dword t = ms; t <= total; t += ms) {
            Step(ms);
            if (int n = Count(shot)) v.push_back({t, n});
            // Removing the shots is what makes the next Count see only that step's new shots, not
            // a running total.
            Clear({shot});
        }
        return v;
    }
};

// ---- Creation

TEST_F(Enemies, RocksBreakIntoThreeFragmentsAndThreePieces) {
    // The kind that breaks, the kind of its three fragments, and the kind of its three pieces,
    // where 0 means it leaves none.
    struct Case {
        word kind, fragment, piece;
    } cases[] = {{KIND_BIG_ASTEROID_BREAKS, KIND_MEDIUM_ASTEROID, KIND_DEBRIS},
                 {KIND_MEDIUM_ASTEROID_BREAKS, KIND_SMALL_ASTEROID, KIND_DEBRIS},
                 {KIND_SMALL_ASTEROID_BREAKS, KIND_DEBRIS, 0}};
    for (const Case& c : cases) {
        for (unsigned seed : {1u, 99u}) {
            // Draws f the way breaking is expected to (4096 to 8191), then reseeds so that Make
            // draws the very same value.
            std::srand(seed);
            const int32_t f = 4096 + std::rand() % 4096;
            std::srand(seed);
            w.Make(10, c.kind, 100, 100);
            EXPECT_EQ(w.pool[10].kind, KIND_FREE) << "the breaking rock leaves no trace";
            // Fragments are spaced 1350 apart from f, so f = 5000 gives 5000, 6350 and 7700;
            // pieces fall midway, at 5675, 7025 and 8375.
            EXPECT_EQ(Values(c.fragment), (std::vector<int32_t>{f, f + 1350, f + 2700})) << c.kind;
            if (c.piece) {
                EXPECT_EQ(Values(c.piece), (std::vector<int32_t>{f + 675, f + 2025, f + 3375}));
            }
            // Walks the first six slots but stops at the first one whose kind is zero, so the
            // small rock, which leaves only three fragments, checks only those.
            for (int i = 0; i < 6 && w.pool[i].kind; ++i)
                EXPECT_EQ(w.pool[i].CentreX(), 100);
            // Empties the level so that the next case's Values sees only its own rocks.
            Clear({KIND_MEDIUM_ASTEROID, KIND_SMALL_ASTEROID, KIND_DEBRIS});
        }
    }
}

TEST_F(Enemies, ShotsFaceTheirWay) {
    // The kind, the angle passed to Make, and the sheet row and frame that angle must pick.
    struct Case {
        word kind;
        int32_t value;
        int16_t sheetY;
        int32_t frame;
    } cases[] = {{KIND_GUNSHIP_SHOT, 3072, 18, 0}, {KIND_GUNSHIP_SHOT, 1024, 12, 0},
                 {KIND_GUNSHIP_SHOT, 2048, 18, 0}, {KIND_DRILL_SHOT, 1708, 12, 1},
                 {KIND_DRILL_SHOT, 2388, 12, 0},   {KIND_DRILL_SHOT, 3756, 12, 2},
                 {KIND_DRILL_SHOT, 4436, 12, 3},   {KIND_DRILL_SHOT, 0, 12, 3}};
    for (const Case& c : cases) {
        // Slot 5 is reused, so each case replaces the previous shot.
        ClassEntity& e = w.Make(5, c.kind, 50, 50, c.value);
        EXPECT_EQ(e.sheetY, c.sheetY) << c.kind << " at " << c.value;
        EXPECT_EQ(e.frameOffset, c.frame) << c.kind << " at " << c.value;
    }
}

// A rocket made with value 0 faces 3072 on row 12, and one made with 10000 faces 1024 on row 21.
TEST_F(Enemies, BehaviourSetUps) {
    ClassEntity& gun = w.Make(5, KIND_GUNSHIP, 50, 50);
    EXPECT_EQ(gun.param4, 12) << "the base row";
    ClassEntity& left = w.Make(6, KIND_ENEMY_ROCKET, 50, 50, 0);
    EXPECT_EQ(left.value, 3072);
    EXPECT_EQ(left.sheetY, 12);
    EXPECT_EQ(left.param4, 40) << "starts at the top speed";
    ClassEntity& right = w.Make(7, KIND_ENEMY_ROCKET, 50, 50, 10000);
    EXPECT_EQ(right.value, 1024);
    EXPECT_EQ(right.sheetY, 21) << "the right-facing row";

    // The blob aims at the ship only with skill, three times in four.
    for (unsigned seed = 1; seed < 12; ++seed) {
        for (byte skill : {byte(99), byte(100)}) {
            ClassEntity& blob = w.Make(8, KIND_BLOB, 50, 50);
            blob.skill = skill;
            std::srand(seed);
            // With skill 99 the && stops before any draw, so next is then the first draw; this
            // replays exactly the draws the setup should make.
            const int32_t expected = skill > 99 && std::rand() % 100 < 75 ? 2 : 0;
            const int next = std::rand();
            std::srand(seed);
            blob.SetupEnemyBehaviour(27);
            EXPECT_EQ(blob.value, expected);
            EXPECT_EQ(blob.group, 6);
            // If the setup drew more or fewer numbers than the replay, the following draw would
            // differ from next.
            EXPECT_EQ(std::rand(), next) << "exactly the draws it needs";
        }
    }
    // The drill gains a speed point with even odds for each skill step it reaches.
    struct Case {
        byte skill;
        int steps;
    } cases[] = {{99, 0}, {100, 1}, {110, 2}, {120, 3}, {129, 3}, {130, 4}};
    for (const Case& c : cases) {
        for (unsigned seed = 1; seed < 6; ++seed) {
            ClassEntity& drill = w.Make(9, KIND_DRILL, 50, 50);
            drill.skill = c.skill;
            std::srand(seed);
            int32_t expected = drill.param1;
            for (int i = 0; i < c.steps; ++i)
                expected += std::rand() % 2 == 0;
            std::srand(seed);
            drill.SetupEnemyBehaviour(26);
            EXPECT_EQ(drill.param1, expected) << int(c.skill);
        }
    }
}

// ---- Gun ship

TEST_F(Enemies, GunShipFirePatterns) {
    struct Case {
        int32_t pattern;
        std::vector<Volley> volleys;
    } cases[] = {
        {1, {{1024, 1}, {2048, 1}, {3072, 1}}},
        {2, {{1024, 3}, {2048, 3}, {3072, 3}}},
        {7, {{1024, 1}, {1408, 1}, {1792, 1}, {2176, 1}, {2560, 1}, {2944, 1}, {3328, 1}, {3712, 1}}},
        // A burst of three 384 ms apart, a pause of 1.5 s, the next burst.
        {3, {{384, 1}, {768, 1}, {1152, 1}, {3036, 1}, {3420, 1}, {3804, 1}}},
    };
    for (const Case& c : cases) {
        ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, 0);
        gun.work3 = c.pattern;
        // 4000 ms in 4 ms steps; every volley time below is therefore a multiple of 4.
        std::vector<Volley> got = Volleys(KIND_GUNSHIP_SHOT, 4000, 4);
        // ASSERT ends the case on a size mismatch, so the loop below never indexes past either
        // vector.
        ASSERT_EQ(got.size(), c.volleys.size()) << "pattern " << c.pattern;
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_EQ(got[i].at, c.volleys[i].at) << "pattern " << c.pattern << " volley " << i;
            EXPECT_EQ(got[i].shots, c.volleys[i].shots) << "pattern " << c.pattern << " volley " << i;
        }
    }
}

TEST_F(Enemies, GunShipShotsLeaveAheadOfIt) {
    for (int32_t mode : {0, 8}) {
        ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, mode);
        gun.work3 = 2;
        // With the clock at 1020, pattern 2's first volley, due at 1024 as in the fire patterns,
        // falls inside the first 4 ms step.
        gun.work2 = 1020;
        Step(4);
        const int32_t cx = gun.CentreX(), cy = gun.CentreY();
        std::vector<std::pair<int32_t, int32_t>> at;
        for (const ClassEntity& e : w.level->entities)
            if (e.kind == KIND_GUNSHIP_SHOT) {
                at.push_back({e.CentreX() - cx, e.CentreY() - cy});
                EXPECT_EQ(e.value, mode ? 1024 : 3072);
            }
        // Shots leave 6 pixels ahead along the flight, centred, 3 up and 3 down, in the order they
        // sit in the entity list.
        const int32_t dx = mode ? 6 : -6;
        EXPECT_EQ(at, (std::vector<std::pair<int32_t, int32_t>>{{dx, 0}, {dx, -3}, {dx, 3}}));
        Clear({KIND_GUNSHIP_SHOT});
    }
}

TEST_F(Enemies, GunShipFirstChoiceDrawsByItsSkill) {
    for (byte skill : {byte(80), byte(95), byte(100), byte(130)}) {
        for (unsigned seed = 1; seed < 30; ++seed) {
            std::srand(seed);
            int32_t mode = 0, pattern;
            // The skill 99 cut-off means only skilled ships draw for mode 1; below that no draw is
            // made here.
            if (skill > 99 && std::rand() % 70 < 20) mode = 1;
            // Below skill 90 no draw is made and the pattern is 1; otherwise a draw above 74 keeps
            // 1, and the rest draw again for 1, 2 or 3.
            pattern = (skill < 90 || std::rand() % 100 > 74) ? 1 : 1 + std::rand() % 3;
            ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, 0);
            gun.skill = skill;
            std::srand(seed);
            // The choice is made on the first step, so one step after reseeding replays it.
            Step(5);
            EXPECT_EQ(gun.value, mode) << int(skill) << " seed " << seed;
            EXPECT_EQ(gun.work3, pattern) << int(skill) << " seed " << seed;
        }
    }
}

TEST_F(Enemies, GunShipFlightAndFrames) {
    ClassEntity& left = w.Make(20, KIND_GUNSHIP, 200, 100, 0);
    left.work3 = 1;
    ClassEntity& right = w.Make(21, KIND_GUNSHIP, 200, 100, 8);
    // Both ships start at x 200, so one start value serves both.
    const int32_t x0 = left.x;
    Run(130, 5);
    // 26 steps of 5 ms: the left flier moves 3 units per ms and the right one 12.
    EXPECT_EQ(left.x, x0 - 3 * 130);
    EXPECT_EQ(right.x, x0 + 12 * 130);
    EXPECT_EQ(left.frameOffset, 2) << "frame (130 / 64) mod 3";
    // The right flier shows 2 as well, moved up by 3 to frames 3 to 5.
    EXPECT_EQ(right.frameOffset, 5);
    EXPECT_EQ(left.sheetY, 12 + 15) << "flying rows lie below the base row";
}

TEST_F(Enemies, GunShipFollowsTheShipsHeightOnlyFromBehindIt) {
    struct Case {
        int32_t mode, shipX, shipY;
        // The expected 60 is 6 units per ms over the 10 ms step.
        int32_t dy; // after one 10 ms step
    } cases[] = {{1, 100, 150, 60}, {1, 100, 50, -60}, {1, 300, 150, 0}, {0, 100, 150, 0},
                 {9, 300, 150, 60}, {9, 100, 150, 0},  {1, 200, 150, 0}, {1, 199, 150, 60},
                 {1, 100, 101, 60}, {1, 100, 100, -60}};
    for (const Case& c : cases) {
        Ship(c.shipX, c.shipY);
        ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, c.mode);
        gun.work3 = 1;
        // Points the ship slot at slot 3, where Ship places the ship by default.
        gun.param3 = 3;
        const int32_t y0 = gun.y;
        Step(10);
        EXPECT_EQ(gun.y - y0, c.dy) << "mode " << c.mode << " ship at " << c.shipX << "," << c.shipY;
    }
    // It stops at the ship's height.
    ClassEntity& ship = Ship(100, 101);
    ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, 1);
    gun.work3 = 1;
    gun.param3 = 3;
    Run(100, 10);
    // y + h * 128 is the centre in 1/256 pixel units, so after 1 s the centres meet and the ship
    // is not passed.
    EXPECT_EQ(gun.y + gun.h * 128, ship.y + ship.h * 128);
}

TEST_F(Enemies, GunShipFindsTheShipEachTimeItsClockPassesHalfASecond) {
    ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, 0);
    gun.work3 = 1;
    EXPECT_EQ(gun.param3, 0);
    Step(5);
    // The search on the first step finds no ship, and ENTITY_TILE marks that.
    EXPECT_EQ(gun.param3, ENTITY_TILE) << "slot 0 holds no ship";
    Ship(50, 100, 7);
    Run(490, 5);
    EXPECT_EQ(gun.param3, ENTITY_TILE);
    // The clock reaches 500 here, and the ship is seen by 505; a ship appearing between searches
    // is not picked up early.
    Step(5);
    Step(5);
    EXPECT_EQ(gun.param3, 7);
    w.pool[7].Destroy();
    Step(5);
    // A destroyed ship is dropped on the very next step, not at the next half second.
    EXPECT_EQ(gun.param3, ENTITY_TILE);
}

TEST_F(Enemies, GunShipTurnsOnceAndSwings) {
    ClassEntity& gun = w.Make(20, KIND_GUNSHIP, 200, 100, 8); // flying right always turns back
    Run(5000, 4);
    EXPECT_EQ(gun.value, 8);
    // The turn from right starts on the step after 5 s: value 24.
    Step(4);
    EXPECT_EQ(gun.value, 24) << "turning back";
    const int32_t ref = gun.refX;
    Run(256, 4);
    // 1536 is 6 pixels × 256, reached 256 ms into the 512 ms turn.
    EXPECT_EQ(gun.x, ref + 1536) << "the swing's widest point is 6 pixels";
    EXPECT_EQ(gun.frameOffset, 3);
    EXPECT_EQ(gun.sheetY, 12) << "turning frames lie on the base row";
    Run(256, 4);
    EXPECT_EQ(gun.value, 0) << "flying left again";
    // Param2 is the turn clock, reset to 8000 once the turn ends, and no later turn follows.
    EXPECT_EQ(gun.param2, 8000);
    Run(8000, 20);
    EXPECT_EQ(gun.value, 0) << "no second turn";

    // Flying left, a skilled gun ship turns four times in five when its clock passes 5 s.
    for (unsigned seed = 1; seed < 20; ++seed) {
        for (byte skill : {byte(109), byte(110)}) {
            ClassEntity& g = w.Make(21, KIND_GUNSHIP, 200, 100, 0);
            g.work3 = 1;
            g.skill = skill;
            // Ten ms short of 5 s, so the single 20 ms step crosses it.
            g.param2 = 4990;
            std::srand(seed);
            // Skill 109 makes no draw; a turn from the left uses value 16 and ends flying right
            // (8) after 512 ms.
            const bool turns = skill > 109 && std::rand() % 100 < 80;
            std::srand(seed);
            Step(20);
            EXPECT_EQ(g.value, turns ? 16 : 0) << int(skill) << " seed " << seed;
            Run(512, 4);
            EXPECT_EQ(g.value, turns ? 8 : 0) << int(skill) << " seed " << seed;
        }
    }
}

TEST_F(Enemies, GunShipHitBySkilledPilotTurnsToRapidFire) {
    for (unsigned seed = 1; seed < 40; ++seed) {
        for (byte skill : {byte(119), byte(120)}) {
            ClassEntity& g = w.Make(21, KIND_GUNSHIP, 200, 100, 0);
            g.work3 = 3;
            g.skill = skill;
            std::srand(seed);
            // Skill 119 makes no draw; the rapid pattern 7 is the one that fires every 384 ms.
            const bool rapid = skill >= 120 && std::rand() % 100 < 10;
            std::srand(seed);
            // A contact whose last argument is 5 comes from the entity in slot 5.
            g.Call(nullptr, 0, EVENT_CONTACT, 5);
            EXPECT_EQ(g.work3, rapid ? 7 : 3);
        }
    }
}

// ---- Rocket

TEST_F(Enemies, RocketBrakesThenSpeedsUpToTheTopSpeed) {
    ClassEntity& r = w.Make(20, KIND_ENEMY_ROCKET, 300, 100);
    // Param3 is the speed state and param4 the speed, which starts at 40.
    r.param3 = 2;
    int32_t slowest = r.param4;
    std::vector<int32_t> states;
    // 150 steps of 4 ms give 600 ms, in which states 2, 3 and 4 follow in that order.
    for (int i = 0; i < 150; ++i) {
        Step(4);
        slowest = std::min(slowest, r.param4);
        if (states.empty() || states.back() != r.param3) states.push_back(r.param3);
    }
    EXPECT_EQ(slowest, 9) << "below a quarter of 40";
    EXPECT_EQ(r.param4, 40);
    EXPECT_EQ(states, (std::vector<int32_t>{2, 3, 4}));
    Run(400, 4);
    EXPECT_EQ(r.param4, 40) << "and keeps it";
    r.param3 = 1;
    Run(400, 4);
    // 100 more over 400 ms in state 1, with no cap at 40.
    EXPECT_EQ(r.param4, 140) << "state 1 speeds up without limit";
}

TEST_F(Enemies, RocketChoosesExhaustAndSpeedStateOnce) {
    for (byte skill : {byte(80), byte(100), byte(110), byte(119), byte(120)}) {
        for (unsigned seed = 1; seed < 16; ++seed) {
            std::srand(seed);
            // Only skill above 109 makes the exhaust draw, and it comes before the state draws.
            const int32_t mode = skill > 109 && std::rand() % 75 < 33 ? 2 : 1;
            int32_t state;
            // Skills 100 to 119 pick state 1 or 8 with one draw; the others first draw for state 2
            // and draw again only when that fails.
            if (skill >= 100 && skill <= 119)
                state = std::rand() % 2 == 0 ? 1 : 8;
            else
                state = std::rand() % 2 == 0 ? 2 : (std::rand() % 2 == 0 ? 1 : 8);
            ClassEntity& r = w.Make(20, KIND_ENEMY_ROCKET, 300, 100);
            r.skill = skill;
            std::srand(seed);
            Step(3);
            // The second step must leave both choices as the first step set them.
            Step(3);
            EXPECT_EQ(r.work2, mode) << int(skill) << " seed " << seed;
            EXPECT_EQ(r.param3, state) << int(skill) << " seed " << seed;
        }
    }
}

TEST_F(Enemies, RocketTrailsBehindItEvery96Ms) {
    for (int32_t facing : {0, 10000}) {
        ClassEntity& r = w.Make(20, KIND_ENEMY_ROCKET, 300, 100, facing);
        r.param3 = 8;
        // Work2 picks the trail: 1 gives smoke and 2 gives flame.
        r.work2 = facing ? 2 : 1;
        const word trail = facing ? KIND_ROCKET_FLAME : KIND_ROCKET_SMOKE;
        std::srand(3);
        Run(92, 4);
        EXPECT_EQ(Count(trail), 0);
        // The angle is the rocket's own value plus 1792 to 2303, so 3072 gives 4864 to 5375.
        const int32_t angle = r.value + 1792 + std::rand() % 512;
        std::srand(3);
        Step(4);
        ASSERT_EQ(Count(trail), 1);
        const ClassEntity& p = w.pool[Find(trail)];
        EXPECT_EQ(p.value, angle);
        // The trail starts 9 pixels behind the nose side and 1 pixel up.
        EXPECT_EQ(p.CentreX() - r.CentreX(), facing ? -9 : 9);
        EXPECT_EQ(p.CentreY() - r.CentreY(), -1);
        Run(96 * 5, 4);
        // Five more 96 ms periods make six trails in all.
        EXPECT_EQ(Count(trail), 6);
        Clear({KIND_ROCKET_SMOKE, KIND_ROCKET_FLAME});
    }
}

TEST_F(Enemies, RocketMovesAlongItsAngle) {
    ClassEntity& r = w.Make(20, KIND_ENEMY_ROCKET, 300, 100, 10000);
    r.param3 = 8;
    const int32_t x0 = r.x, y0 = r.y;
    // 35 × 40 × 256 × 3 = 1075200, and divided by 8192 that is 131.25.
    Step(35);
    // 35 x 40 x 256 x 3 / 8192 units of 1/256 pixel, truncated.
    EXPECT_EQ(r.x - x0, 131);
    // Angle 1024 is level, so y stays unchanged.
    EXPECT_EQ(r.y, y0);
}

// ---- Drill

TEST_F(Enemies, DrillWithLowSkillWaitsOneTwoOrThreeSecondsThenFlies) {
    std::vector<int32_t> seen;
    for (unsigned seed = 1; seed < 12; ++seed) {
        std::srand(seed);
        // The low-skill wait is 1000, 2000 or 3000 ms; work3 is 1 while it waits and 3 once it
        // flies up.
        const int32_t wait = 1000 + 1000 * (std::rand() % 3);
        ClassEntity& d = w.Make(20, KIND_DRILL, 100, 100, 0);
        std::srand(seed);
        Step(5);
        EXPECT_EQ(d.work3, 1);
        // Together with the first step this makes exactly the wait, and it is still waiting at
        // that point.
        Run(wait - 5, 5);
        EXPECT_EQ(d.work3, 1);
        const int32_t y0 = d.y;
        Step(5);
        EXPECT_EQ(d.work3, 3) << "seed " << seed;
        Step(5);
        // 45 units in 5 ms: speed 3 × 5 ms × 3.
        EXPECT_EQ(d.y - y0, -3 * 5 * 3) << "up at speed 3";
        if (std::find(seen.begin(), seen.end(), wait) == seen.end()) seen.push_back(wait);
    }
    // Eleven seeds must between them hit all three waits.
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(Enemies, DrillLiesInWaitUntilTheShipIsAboveOrBelow) {
    ClassEntity& d = w.Make(20, KIND_DRILL, 100, 150, 1);
    d.work3 = 2;
    // Value 1 with no ship slot; work3 2 is lying in wait.
    d.param4 = ENTITY_TILE;
    Run(1000, 5);
    EXPECT_EQ(d.work3, 2) << "no ship: it waits";
    ClassEntity& ship = Ship(200, 50);
    Run(1000, 5);
    EXPECT_EQ(d.work3, 2);
    // Within the 1 s run it finds the ship, which Ship places in slot 3.
    EXPECT_EQ(d.param4, 3);
    // (x - w/2) - (ship x - ship w/2) within 29 pixels.
    ship.x = ((d.x >> 8) - d.w / 2 + ship.w / 2 + 30) * 256;
    Step(5);
    EXPECT_EQ(d.work3, 2) << "30 pixels off";
    ship.x -= 256;
    Step(5);
    EXPECT_EQ(d.work3, 3);
    const int32_t y0 = d.y;
    Step(5);
    EXPECT_GT(d.y, y0) << "an odd value bores downward";
}

TEST_F(Enemies, SkilledDrillTurnsAfterBoringTwoSecondsThreeTimesInFour) {
    int turned = 0;
    for (unsigned seed = 1; seed < 25; ++seed) {
        std::srand(seed);
        // The first draw decides the two shots on first contact with rock, and the second, above
        // 24, decides the turn.
        const bool fires = std::rand() % 4 < 2;
        const bool turns = std::rand() % 100 > 24;
        Clear({KIND_DRILL_SHOT});
        ClassEntity& d = w.Make(20, KIND_DRILL, 100, 100, 0);
        d.skill = 120;
        d.work3 = 3;
        std::srand(seed);
        Step(5);
        for (int i = 0; i < 400; ++i) {
            // Repeating the tile contact each step keeps it boring, for 400 × 5 = 2000 ms after
            // the first step.
            d.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE); // still in the rock
            Step(5);
        }
        EXPECT_EQ(Count(KIND_DRILL_SHOT), fires ? 2 : 0) << "seed " << seed;
        // After 2 s of boring, state 7 is a turn and 6 is going on without one.
        EXPECT_EQ(d.work3, turns ? 7 : 6) << "seed " << seed;
        if (!turns) continue;
        ++turned;
        Step(5);
        EXPECT_EQ(d.frameOffset, 9);
        Run(160, 5);
        // Turning frames count down from 9 to 7 over 160 ms.
        EXPECT_EQ(d.frameOffset, 7);
        Run(155, 5);
        // After 320 ms of turning it flies down as a value 1 drill in state 5.
        EXPECT_EQ(d.work3, 5) << "flies back the other way";
        EXPECT_EQ(d.value, 1);
        const int32_t y0 = d.y;
        Step(5);
        // 45 units down in 5 ms, the same rate as flying up.
        EXPECT_EQ(d.y - y0, 3 * 5 * 3);
        EXPECT_EQ(d.frameOffset % 3 + 3, d.frameOffset) << "the downward frames";
        d.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE);
        EXPECT_EQ(d.work3, 6);
        Run(3000, 5);
        EXPECT_NE(d.work3, 7) << "only one turn";
        Clear({KIND_DRILL_SHOT});
    }
    // At three in four the 24 seeds should give about 18 turns; more than 12 are required.
    EXPECT_GT(turned, 12);
}

TEST_F(Enemies, DrillShotsOnTheFirstContactOnly) {
    for (int32_t dir : {0, 1}) {
        ClassEntity& d = w.Make(20, KIND_DRILL, 100, 100, dir);
        d.skill = 110;
        // State 3 flies up for value 0 and state 5 flies down for value 1.
        d.work3 = dir ? 5 : 3;
        unsigned seed = 1;
        // Finds the first seed whose first draw is under 2 mod 4, so the shots are sure to fire.
        for (;; ++seed) { // a seed that fires
            std::srand(seed);
            if (std::rand() % 4 < 2) break;
        }
        std::srand(seed);
        // This relies on an entity contact making no draw; otherwise the shot draw would not be
        // the first one.
        d.Call(nullptr, 0, EVENT_CONTACT, 7);
        EXPECT_EQ(d.work3, dir ? 5 : 3) << "contact with an entity does nothing";
        d.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE);
        EXPECT_EQ(d.work3, dir ? 6 : 4);
        std::vector<int32_t> angles = Values(KIND_DRILL_SHOT);
        // The same two angles as for the drill shot sprites, moved by 2048 when it flies down.
        EXPECT_EQ(angles, (std::vector<int32_t>{2048 * dir + 1708, 2048 * dir + 2388}));
        const ClassEntity& s = w.pool[Find(KIND_DRILL_SHOT)];
        // Shots leave 3 pixels below the centre when it flies up and 3 above when it flies down.
        EXPECT_EQ(s.CentreY() - d.CentreY(), dir ? -3 : 3);
        Step(5);
        d.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE);
        EXPECT_EQ(Count(KIND_DRILL_SHOT), 2) << "no second volley";
        Clear({KIND_DRILL_SHOT});
    }
}

// ---- Blob

class Blob : public Enemies {
  protected:
    // Resets slowSteps so that the grab is allowed, puts the ship in slot 3, and sets the blob 10
    // pixels off on each axis.
    ClassEntity& Grabbed(byte skill = 80) {
        w.player.slowSteps = 0;
        ClassEntity& ship = Ship(160, 100);
        ClassEntity& b = w.Make(20, KIND_BLOB, 170, 110, 0);
        b.skill = skill;
        b.param4 = 3;
        Step(5);
        EXPECT_EQ(b.value, 4) << "grabbed";
        // 300 ms after the grab it is clinging and centred on the ship.
        Run(300, 5);
        EXPECT_EQ(b.value, 5) << "clinging";
        EXPECT_EQ(b.x + b.w * 128, ship.x + ship.w * 128) << "centred on the ship";
        EXPECT_EQ(b.y + b.h * 128, ship.y + ship.h * 128);
        return b;
    }
};

TEST_F(Blob, GrabsWithin14PixelsAndSlidesOnOver300Ms) {
    struct Case {
        int32_t dx, dy;
    } cases[] = {{14, 14}, {-14, -14}, {15, 0}, {0, -15}, {0, 0}};
    for (const Case& c : cases) {
        ClassEntity& ship = Ship(160, 100);
        ClassEntity& b = w.Make(20, KIND_BLOB, 160 + c.dx, 100 + c.dy, 0);
        b.param4 = 3;
        b.param2 = 1; // so that the hop moves it by less than a pixel
        const int32_t x0 = b.x;
        Step(1);
        EXPECT_EQ(b.value == 4, c.dx * c.dx <= 196 && c.dy * c.dy <= 196) << c.dx << "," << c.dy;
        if (b.value != 4) continue;
        EXPECT_EQ(b.refX, x0);
        // SpawnX is the blob's x once centred on the ship: the ship's centre less half the blob's
        // width.
        EXPECT_EQ(b.spawnX, ship.x + ship.w * 128 - b.w * 128);
        EXPECT_EQ(b.work2, 1) << "the frame it grabbed with";
        EXPECT_EQ(b.work3, 3);
        EXPECT_EQ(b.group, 0) << "cannot be hit while it holds on";
        // Grabbing sets the ship's slowSteps to 2.
        EXPECT_EQ(w.player.slowSteps, 2);
        Run(150, 5);
        // RefX is where it grabbed and spawnX where it goes, so 150 of the 300 ms puts it at the
        // midpoint.
        EXPECT_EQ(b.x, b.refX + (b.spawnX - b.refX) / 2) << "halfway after 150 ms";
        EXPECT_EQ(b.frameOffset, 2);
        // The ship moves: both ends follow.
        ship.y += 10 * 256;
        Run(150, 5);
        EXPECT_EQ(b.value, 5);
        EXPECT_EQ(b.y + b.h * 128, ship.y + ship.h * 128);
        EXPECT_EQ(b.work1, -1);
        // Cleared so that the next case can grab.
        w.player.slowSteps = 0;
    }
}

TEST_F(Blob, NoGrabWhileTheShipIsSlowedOrDuringTheCoolDown) {
    Ship(160, 100);
    ClassEntity& b = w.Make(20, KIND_BLOB, 165, 100, 0);
    b.param4 = 3;
    // Any nonzero slowSteps blocks the grab.
    w.player.slowSteps = 2; // another blob holds on
    Step(1);
    EXPECT_EQ(b.value, 0);
    w.player.slowSteps = 0;
    // Work2 is the grab cool-down in ms: 10 leaves 5 after one step, and the grab comes on the
    // step that brings it to 0.
    b.work2 = 10;
    Step(5);
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(b.work2, 5);
    Step(5);
    EXPECT_EQ(b.value, 4);
}

TEST_F(Blob, SteeringRightFor750MsShakesItOffButSteeringLeftNever) {
    ClassEntity& b = Grabbed();
    w.player.moveDir = -256;
    // Steering left for 5 s only drives work1 to -1499 with frame 7; it stays on.
    Run(5000, 5);
    EXPECT_EQ(b.value, 5);
    EXPECT_EQ(b.work1, -1499);
    EXPECT_EQ(b.frameOffset, 7);
    w.player.moveDir = 0;
    Run(500, 5);
    // From -1499, 3 per ms over 500 ms would overshoot, so it stops at -1.
    EXPECT_EQ(b.work1, -1) << "eases back to -1 at 3 per ms";
    w.player.moveDir = 256;
    // At 2 per ms, -1 + 1500 = 1499 after 750 ms; the step after that lets go.
    Run(750, 5);
    EXPECT_EQ(b.value, 5);
    EXPECT_EQ(b.work1, 1499);
    EXPECT_EQ(b.frameOffset, 0);
    Step(5);
    EXPECT_EQ(b.value, 6) << "let go";
    Step(5);
    EXPECT_EQ(b.value, 0);
    // After letting go, work2 starts a 2000 ms cool-down and param3 is 500.
    EXPECT_EQ(b.work2, 2000) << "no grab for 2 s";
    EXPECT_EQ(b.param3, 500);
    EXPECT_EQ(b.group, 6);
    EXPECT_EQ(b.param2, 0) << "80 (frame - 1), not below 0";
    w.player.slowSteps = 0;
    w.player.moveDir = 0;
    Step(5);
    // The blob still overlaps the ship but cannot grab before the cool-down ends.
    EXPECT_EQ(b.value, 0) << "still on the ship but cooling down";
}

TEST_F(Blob, ClingingShakesSideways) {
    ClassEntity& b = Grabbed();
    w.player.moveDir = 256;
    Run(375, 5);
    // -1 + 2 × 375 = 749.
    EXPECT_EQ(b.work1, 749);
    EXPECT_EQ(b.frameOffset, 2);
    // 2 × 749 / 3 = 499 in integer division, and the sine scaled by 1/16 sets the side-shake off
    // refX.
    EXPECT_EQ(b.x, b.refX - w.data.core->math->Sin(2 * 749 / 3) / 16);
}

TEST_F(Blob, SkilledBlobHurtsTheShipEvery400Ms) {
    ClassEntity& b = Grabbed(120);
    // Slot 3 is the ship that Grabbed made.
    ClassEntity& ship = w.pool[3];
    b.hp = 1;
    const dword hp0 = ship.hp;
    Run(395, 5);
    EXPECT_EQ(ship.hp, hp0);
    Step(5);
    EXPECT_EQ(ship.hp, hp0 - 30);
    EXPECT_EQ(b.hp, 5u) << "back to full";
    Run(800, 5);
    // By 1200 ms it has hit three times, at 400, 800 and 1200.
    EXPECT_EQ(ship.hp, hp0 - 90);
    // Remaking the ship and the blob restores full hp; a blob of skill 119 does no harm over 1 s.
    ClassEntity& calm = Grabbed(119);
    (void)calm;
    Run(1000, 5);
    EXPECT_EQ(w.pool[3].hp, w.kinds[KIND_SHIP].hp);
}

TEST_F(Blob, LosingTheShipLetsGo) {
    ClassEntity& b = Grabbed();
    w.pool[3].Destroy();
    Step(5);
    // With no ship it goes to state 6 (letting go), then to 0, and becomes hittable again in group
    // 6.
    EXPECT_EQ(b.value, 6);
    Step(5);
    EXPECT_EQ(b.value, 0);
    EXPECT_EQ(b.group, 6);
}

TEST_F(Blob, HopsAimAtTheShip) {
    ClassEntity& ship = Ship(100, 100);
    ClassEntity& b = w.Make(20, KIND_BLOB, 200, 130);
    // Value 2 is a blob on the ground that aims its hop.
    b.value = 2; // an aiming blob
    b.param4 = 3;
    // A long cool-down keeps it from grabbing the nearby ship.
    b.work2 = 5000;
    Run(475, 5);
    EXPECT_EQ(b.value, 2);
    // One frame per 80 ms counted from 1, so 475 ms shows 475 / 80 + 1 = 6.
    EXPECT_EQ(b.frameOffset, 475 / 80 + 1);
    // The slope is taken before the hop step: 512 × rise over run between the centres, positive
    // because the blob is right of and below the ship.
    const int32_t slope = 512 * (b.CentreY() - ship.CentreY()) / (b.CentreX() - ship.CentreX());
    Step(5);
    EXPECT_EQ(b.value, 3) << "in the air";
    // The hop starts at 480 ms with the slope stored in work3.
    EXPECT_EQ(b.param2, 479);
    EXPECT_EQ(b.work3, slope);
    EXPECT_GT(slope, 0);
    const int32_t y0 = b.y;
    Run(480, 5);
    EXPECT_EQ(b.value, 2) << "landed";
    EXPECT_LT(b.y, y0) << "rose toward the ship";
    // A hopping blob without a ship finds one after 500 ms.
    ClassEntity& lone = w.Make(21, KIND_BLOB, 300, 100, 0);
    lone.work2 = 5000;
    Step(5);
    // A hopping blob has no ship at first, and its first step records ENTITY_TILE.
    EXPECT_EQ(lone.param4, ENTITY_TILE);
    Run(495, 5);
    EXPECT_EQ(lone.param4, 3);
    // By 500 ms it has the ship in slot 3 and param3 is 500.
    EXPECT_EQ(lone.param3, 500);
}

// ---- Asteroid

TEST_F(Enemies, FragmentsJumpHalfTheirWidthThenDrift) {
    // An angle above 4096 marks a launched fragment: the 4096 is removed and param3 set to 1.
    ClassEntity& a = w.Make(20, KIND_MEDIUM_ASTEROID, 100, 100, 4096 + 1024);
    const int32_t x0 = a.x, y0 = a.y;
    Step(5);
    EXPECT_EQ(a.value, 1024);
    EXPECT_EQ(a.param3, 1);
    // 6 pixels of launch, 1536 units, plus 5 ms of drift, 5 × 32 × 256 × 3 / 8192 = 15, makes
    // 1551.
    EXPECT_EQ(a.x - x0, 6 * 256 + 5 * 32 * 256 * 3 / 8192);
    EXPECT_EQ(a.y, y0);
    ClassEntity& b = w.Make(21, KIND_MEDIUM_ASTEROID, 100, 100, 2048);
    const int32_t by = b.y;
    Step(5);
    EXPECT_EQ(b.param3, 0) << "a plain angle needs no launch";
    // The same 15 units of drift, here along y for angle 2048.
    EXPECT_EQ(b.y - by, 15) << "straight down";
}

TEST_F(Enemies, AsteroidAnimationStyles) {
    struct Case {
        // Style, length of the single step, and the expected frame and row; the sheet row is 12 +
        // row × 12.
        int32_t style, ms, frame, row;
    } cases[] = {{0, 80 * 8, 1, 1},    {0, 80 * 6, 6, 0},    {0, 80 * 14, 0, 0},  {1, 80 * 13, 10, -3},
                 {1, 80 * 12, 10, -2}, {1, 80 * 11, 10, -1}, {1, 80 * 10, 10, 0}, {1, 80 * 3, 3, 0},
                 {2, 80 * 10, 1, 1},   {2, 80 * 8, 8, 0},    {2, 80 * 18, 0, 0},  {3, 80 * 5, 0, 0}};
    for (const Case& c : cases) {
        ClassEntity& a = w.Make(20, KIND_MEDIUM_ASTEROID, 100, 100, 0);
        a.param1 = c.style;
        // The whole time passes in one step, at 80 ms per frame.
        Step(dword(c.ms));
        EXPECT_EQ(a.frameOffset, c.frame) << "style " << c.style << " at " << c.ms;
        // Style 1 holds frame 10 and moves up one row every 80 ms after 800 ms; styles 0 and 2
        // drop to row 1 before returning to frame 0.
        EXPECT_EQ(a.sheetY, 12 + c.row * 12) << "style " << c.style << " at " << c.ms;
    }
}

} // namespace
