// Shots, trails, timers, the Charger's glow, score popups, pickups, explosions and the heat seeker,
// with rand() seeded so the random parts repeat.
#include "ship_fixture.h"

#include "qmath.h"

#include <array>
#include <cstdlib>
#include <string>

namespace {

using shiptest::GROUP6_TARGET;
using shiptest::TARGET;

// Test gives kind TEST_KIND a behaviour and three params so a behaviour can run alone. DEBRIS is a
// spare kind for deaths to produce.
class Shots : public shiptest::ShipWorld {
  protected:
    // A kind of its own for a behaviour under test, at sheet (1, 1) and 12 x 12 pixels.
    ENTINFO& Test(word behaviour, int32_t p1 = 0, int32_t p2 = 0, int32_t p3 = 0) {
        ENTINFO& e = Behaving(TEST_KIND, behaviour, 12);
        e.param1 = dword(p1);
        e.param2 = dword(p2);
        e.param3 = dword(p3);
        return e;
    }
    enum : word { TEST_KIND = 140, DEBRIS = 141 };
};

// A behaviour-3 shot with speed param1 and heading value moves ms × speed × (sin / 256) × 3 / 8192
// right, and the same with cos up. 0 is up and 1024 is right. The expected values divide the sine
// by 256 before the product.
TEST_F(Shots, MoveByAngleCutsTheSineFirst) {
    struct Case {
        int32_t angle, speed;
        dword ms;
    } cases[] = {{0, 300, 35},   {1024, 300, 35}, {2048, 96, 35}, {3072, 150, 20},
                 {512, 300, 35}, {100, 300, 35},  {4000, 77, 33}, {4096 + 700, 300, 35}};
    const ClassQMath& math = playtest::TheDisplay().math;
    for (const Case& c : cases) {
        Test(3, c.speed);
        ClassEntity& e = w.Make(10, TEST_KIND, 100, 100, c.angle);
        const int32_t x0 = e.x, y0 = e.y;
        Step(c.ms);
        const int32_t s = math.Sin(dword(c.angle)) / 256, co = math.Cos(dword(c.angle)) / 256;
        EXPECT_EQ(e.x - x0, int32_t(c.ms) * c.speed * s * 3 / 8192) << c.angle;
        EXPECT_EQ(e.y - y0, -(int32_t(c.ms) * c.speed * co * 3 / 8192)) << c.angle;
    }
    Test(3, 300);
    // Made at centre 100, a 12-pixel sprite starts at (100 - 6) × 256. It moves 35 × 300 × 256 × 3
    // / 8192 = 984 to the right.
    ClassEntity& right = w.Make(10, TEST_KIND, 100, 100, 1024);
    Step(35);
    EXPECT_EQ(right.x - (100 - 6) * 256, 35 * 300 * 256 * 3 / 8192) << "1024 is straight right";
}

// A timer made with value 300 keeps 300 in param1 and carries value -1 while it waits. At 300 ms
// it gives way to its deathSpawn kind.
TEST_F(Shots, TimerCreatesItsDeathSpawnAfterTheDelay) {
    ClassEntity& timer = w.Make(10, KIND_TIMER, 100, 100, 300);
    timer.deathSpawn = KIND_ROCKET_BLAST;
    timer.value2 = 1;
    EXPECT_EQ(timer.param1, 300);
    EXPECT_EQ(timer.value, -1) << "invisible and untouchable";
    Steps(2, 100);
    EXPECT_EQ(Count(KIND_ROCKET_BLAST), 0);
    Step(100);
    EXPECT_EQ(Count(KIND_TIMER), 0);
    ASSERT_EQ(Count(KIND_ROCKET_BLAST), 1);
    EXPECT_EQ(w.pool[Of(KIND_ROCKET_BLAST)[0]].value, 0) << "a blast of the chain sets off no chain";
}

// A blast made with value 0 sets timers around itself, 100 ms apart, each making the same blast
// kind later. A Rocket blast sets four and a Big Rocket blast six, at offsets given in pixels from
// the blast's centre. After 1050 ms every timer and blast is gone.
TEST_F(Shots, RocketBlastsSetOffChains) {
    struct Case {
        word kind;
        std::vector<std::array<int32_t, 3>> timers; // delay, dx, dy
    } cases[] = {
        {KIND_ROCKET_BLAST, {{100, -6, -3}, {200, 4, 3}, {300, -3, -6}, {400, 3, 4}}},
        {KIND_BIG_ROCKET_BLAST,
         {{100, -9, -6}, {200, 4, 4}, {300, -3, -6}, {400, 9, 6}, {500, -6, 9}, {600, 6, 7}}},
    };
    for (const Case& c : cases) {
        Clear();
        w.Make(0, c.kind, 100, 100, 0);
        std::vector<std::array<int32_t, 3>> timers;
        for (int slot : Of(KIND_TIMER)) {
            const ClassEntity& t = w.pool[slot];
            timers.push_back({t.param1, t.CentreX() - 100, t.CentreY() - 100});
            EXPECT_EQ(t.deathSpawn, c.kind);
            EXPECT_EQ(t.value2, 1);
        }
        EXPECT_EQ(timers, c.timers);
        Steps(30, 35);
        EXPECT_EQ(Count(KIND_TIMER), 0);
        EXPECT_EQ(Count(c.kind), 0) << "every blast animated once and went";
    }
}

// Trail sparks come every param3 ms: at 80, 160 and 240 ms within 245 ms, leaving 5 ms in param4.
// Seeding rand() again replays the scatter. Each spark sits rand() % 3072 - 1536 units above or
// below its reference, within 6 pixels.
TEST_F(Shots, TrailEveryIntervalWithTheShotsHeading) {
    std::srand(7);
    Test(3, 300, KIND_SPARK, 80);
    ClassEntity& shot = w.Make(0, TEST_KIND, 100, 100, 1024);
    Steps(7, 35); // 245 ms: three trail sparks
    ASSERT_EQ(Count(KIND_SPARK), 3);
    std::srand(7);
    for (int slot : Of(KIND_SPARK)) {
        const ClassEntity& spark = w.pool[slot];
        EXPECT_EQ(spark.value, 3072) << "trail sparks drift left";
        EXPECT_EQ(spark.y - spark.refY, std::rand() % 3072 - 1536) << "and scatter";
    }
    EXPECT_EQ(shot.param4, 245 - 240);
}

TEST_F(Shots, ZeroTrailIntervalsLeaveNoTrail) {
    // Each loop takes its interval off until the clock is below it: an interval of 0 never ends.
    struct Case {
        word behaviour;
        int32_t interval;
    } cases[] = {{3, 0}, {4, 0}, {10, 0}, {3, -5}};
    // A negative interval also makes no spark, and the shot stays.
    for (const Case& c : cases) {
        Clear();
        ENTINFO& k = Test(c.behaviour, 300, KIND_SPARK, c.interval);
        k.frames = 10;
        k.frameMs = 100;
        w.Make(0, TEST_KIND, 100, 100, 1024);
        Steps(3, 35);
        EXPECT_EQ(Count(KIND_SPARK), 0) << "behaviour " << c.behaviour;
        EXPECT_EQ(Count(TEST_KIND), 1);
    }
}

// Behaviour 4 lives one animation cycle: 4 frames of 50 ms make 200 ms. It is there at 175 ms and
// gone at 210, leaving its deathKind.
TEST_F(Shots, ShortShotEndsAfterOneCycle) {
    ENTINFO& k = Test(4, 300);
    k.frames = 4;
    k.frameMs = 50;
    k.deathKind = DEBRIS;
    w.Make(0, TEST_KIND, 100, 100, 1024);
    Steps(5, 35);
    EXPECT_EQ(Count(TEST_KIND), 1);
    Step(35); // 210 ms
    EXPECT_EQ(Count(TEST_KIND), 0);
    EXPECT_EQ(Count(DEBRIS), 1) << "it dies, leaving its debris";
}

// Behaviour 10 with an interval of 128 trails a pair of sparks every 192 ms, one pair by 210 ms.
// work2 takes rand() % 18, and the sparks sit r - 9 and (r + 9) % 18 - 9 pixels from the shot: r =
// 4 gives -5 and 4. Contact with an entity leaves the shot, and contact with ENTITY_TILE frees it.
TEST_F(Shots, FullChargeShotTrailsInPairsAndOnlyWallsStopIt) {
    std::srand(11);
    Test(10, 300, KIND_SPARK, 128); // a pair every 192 ms
    ClassEntity& shot = w.Make(0, TEST_KIND, 100, 100, 1024);
    Steps(6, 35); // 210 ms
    ASSERT_EQ(Count(KIND_SPARK), 2);
    std::srand(11);
    const int32_t r = std::rand() % 18;
    EXPECT_EQ(shot.work2, r);
    const ClassEntity& a = w.pool[Of(KIND_SPARK)[0]];
    const ClassEntity& b = w.pool[Of(KIND_SPARK)[1]];
    EXPECT_EQ(a.value, 3072) << "11264 is a fixed heading left";
    EXPECT_EQ(a.CentreY() - shot.CentreY(), r - 9);
    EXPECT_EQ(b.CentreY() - shot.CentreY(), (r + 9) % 18 - 9);
    shot.Call(nullptr, 0, EVENT_CONTACT, 40);
    EXPECT_EQ(shot.kind, TEST_KIND) << "an entity does not stop it";
    shot.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE);
    EXPECT_EQ(shot.kind, KIND_FREE) << "a wall does";
}

// An effect spawns its parts as soon as it is made. A smoke puff leaves two drifting smokes and a
// smoke and frees itself. A big explosion makes an explosion and stays. Spark kinds make 2, 3 or 7
// sparks at fixed headings, the three-spark kind 3 pixels up and down. Drifting smoke's heading is
// random, so it is not compared.
TEST_F(Shots, EffectKindsSpawnAndGo) {
    struct Case {
        word kind;
        std::vector<std::array<int32_t, 3>> spawned; // kind, value, dy
        bool stays;
    } cases[] = {
        {KIND_SMOKE_PUFF,
         {{KIND_DRIFTING_SMOKE, 0, 0}, {KIND_DRIFTING_SMOKE, 0, 0}, {KIND_SMOKE, 0, 0}},
         false},
        {KIND_BIG_EXPLOSION, {{KIND_EXPLOSION, 0, 0}}, true},
        {KIND_SPARKS_2, {{KIND_SPARK, 11136 % 4096, 0}, {KIND_SPARK, 11392 % 4096, 0}}, false},
        {KIND_SPARKS_3,
         {{KIND_SPARK, 11008 % 4096, 3}, {KIND_SPARK, 11264 % 4096, 0}, {KIND_SPARK, 11520 % 4096, -3}},
         false},
        {KIND_SPARKS_7,
         {{KIND_SPARK, 11008 % 4096, 0},
          {KIND_SPARK, 11264 % 4096, 0},
          {KIND_SPARK, 11520 % 4096, 0},
          {KIND_SPARK, 10880 % 4096, 0},
          {KIND_SPARK, 11136 % 4096, 0},
          {KIND_SPARK, 11392 % 4096, 0},
          {KIND_SPARK, 11648 % 4096, 0}},
         false},
    };
    for (const Case& c : cases) {
        Clear();
        w.Make(0, c.kind, 100, 100);
        std::vector<std::array<int32_t, 3>> spawned;
        // Slot 0 holds the effect, and the slots after it hold what it spawned, in slot order.
        for (int i = 1; i < ENTITY_SLOTS; ++i) {
            const ClassEntity& e = w.pool[i];
            if (e.kind)
                spawned.push_back({e.kind, e.kind == KIND_DRIFTING_SMOKE ? 0 : e.value, e.CentreY() - 100});
        }
        EXPECT_EQ(spawned, c.spawned) << c.kind;
        EXPECT_EQ(w.pool[0].kind != KIND_FREE, c.stays) << c.kind;
    }
    // The seven sparks leave from two places.
    Clear();
    // Three sparks leave 12 pixels ahead of the centre and four leave 6 pixels behind it.
    w.Make(0, KIND_SPARKS_7, 100, 100);
    std::vector<int32_t> xs;
    for (int slot : Of(KIND_SPARK))
        xs.push_back(w.pool[slot].CentreX() - 100);
    EXPECT_EQ(xs, (std::vector<int32_t>{12, 12, 12, -6, -6, -6, -6}));
}

// Smoke starts 3 pixels left of its reference and ignores the value it is made with. Drifting
// smoke keeps its heading give or take 64, taken from rand(). A pickup bubble keeps its value in
// param4, the slot of its pickup as BubbleFollowsItsPickup shows.
TEST_F(Shots, SmokeSetsItselfUp) {
    std::srand(5);
    ClassEntity& still = w.Make(10, KIND_SMOKE, 100, 100, 999);
    EXPECT_EQ(still.value, 0);
    EXPECT_EQ(still.x, still.refX - 3 * 256);
    ClassEntity& drift = w.Make(11, KIND_DRIFTING_SMOKE, 100, 100, 2432);
    std::srand(5);
    EXPECT_EQ(drift.value, 2432 + std::rand() % 128 - 64);
    EXPECT_EQ(drift.x, drift.refX - 3 * 256);
    EXPECT_EQ(w.Make(12, KIND_BOSS_SMOKE, 100, 100, 77).value, 0);
    ClassEntity& bubble = w.Make(13, KIND_PICKUP_BUBBLE, 100, 100, 42);
    EXPECT_EQ(bubble.param4, 42);
}

// Each popup adds its points when made, 10 to 500 in kind order. It then fades with drawParam at
// 255 - t / 2: 255 at t 1 and 0 at 511. The popup rises meanwhile and is freed at 512 ms.
TEST_F(Shots, PopupsScoreFadeAndGo) {
    const dword points[6] = {10, 20, 50, 100, 250, 500};
    for (word k = KIND_POPUP_10; k <= KIND_POPUP_500; ++k) {
        const dword before = w.player.score;
        w.Make(word(k - KIND_POPUP_10 + 10), k, 100, 100, 0);
        EXPECT_EQ(w.player.score - before, points[k - KIND_POPUP_10]) << k;
    }
    Clear();
    ClassEntity& popup = w.Make(0, KIND_POPUP_50, 100, 100, 0);
    const int32_t y0 = popup.y;
    for (int t = 1; t <= 511; ++t) {
        Step(1);
        ASSERT_EQ(popup.drawParam, dword(255 - t / 2)) << t;
    }
    EXPECT_EQ(popup.drawParam, 0u) << "fully faded at the end";
    EXPECT_LT(popup.y, y0) << "rising along its angle";
    Step(1);
    EXPECT_EQ(popup.kind, KIND_FREE) << "a popup lives 512 ms";
}

// ---- Pickups

class Pickups : public Shots {
  protected:
    // The ship sits in slot 0 at (100, 100). Touch makes a pickup in slot 20 and sends it contact
    // from slot 0, the ship. Pickup kinds follow KIND_PICKUP_CHARGER in order: 0 to 2 are weapons,
    // 3 and 4 bonuses, and 5 repair.
    void SetUp() override {
        Shots::SetUp();
        ship = &w.Make(0, KIND_SHIP, 100, 100);
    }
    // The ship touches a pickup of type p.
    void Touch(int32_t p, dword score = 0) {
        ClassEntity& pickup = w.Make(20, word(KIND_PICKUP_CHARGER + p), 100, 100);
        pickup.score = score;
        pickup.Call(nullptr, 0, EVENT_CONTACT, 0);
        EXPECT_EQ(pickup.kind, KIND_FREE) << "a pickup goes once taken";
    }
    ClassEntity* ship = nullptr;
};

// A pickup of the weapon in hand raises the level and the AutoShot strength by one each, up to 3;
// a strength of 0 stays 0. Reaching level 3 sets powerMs to 16000. At level 3 powerMs becomes
// 15000 plus an amount drawn from its old value: 1900 gives 15600 and 4321 gives 15321. Another
// weapon's pickup changes only nextWeapon.
TEST_F(Pickups, WeaponPickupsUpgradeOrSwitch) {
    struct Case {
        byte weapon, level, charge;
        dword powerMs;
        int32_t p;
        byte levelAfter, chargeAfter, nextAfter;
        dword powerAfter;
    } cases[] = {
        {0, 0, 1, 0, 0, 1, 2, 0, 0},
        {0, 0, 0, 0, 0, 1, 0, 0, 0},
        {0, 1, 2, 0, 0, 2, 3, 0, 0},
        {0, 2, 3, 0, 0, 3, 3, 0, 16000},
        {0, 3, 3, 1900, 0, 3, 3, 0, 15000 + (1900 % 250) * 4},
        {0, 3, 3, 4321, 0, 3, 3, 0, 15000 + 321},
        {1, 1, 3, 0, 1, 2, 3, 1, 0},
        {2, 2, 3, 0, 2, 3, 3, 2, 16000},
        {1, 2, 3, 0, 0, 2, 3, 0, 0},
        {0, 3, 3, 5000, 2, 3, 3, 2, 5000},
    };
    // The cases share one world and one ship.
    for (const Case& c : cases) {
        w.player.weaponKind = w.player.nextWeapon = c.weapon;
        w.player.weaponLevel = c.level;
        w.player.charge = c.charge;
        w.player.powerMs = c.powerMs;
        Touch(c.p);
        const std::string what = "weapon " + std::to_string(c.weapon) + " level " + std::to_string(c.level) +
                                 " pickup " + std::to_string(c.p);
        EXPECT_EQ(w.player.weaponLevel, c.levelAfter) << what;
        EXPECT_EQ(w.player.charge, c.chargeAfter) << what;
        EXPECT_EQ(w.player.nextWeapon, c.nextAfter) << what;
        EXPECT_EQ(w.player.powerMs, c.powerAfter) << what;
    }
}

// Contact from another entity, contact with a tile and a step all leave the pickup in place and
// nextWeapon unchanged.
TEST_F(Pickups, OnlyTheShipTakesThem) {
    ClassEntity& pickup = w.Make(20, KIND_PICKUP_SPREADER, 100, 100);
    ClassEntity& other = w.Make(21, TARGET, 100, 100);
    pickup.Call(nullptr, 0, EVENT_CONTACT, other.index);
    pickup.Call(nullptr, 0, EVENT_CONTACT, ENTITY_TILE);
    pickup.Call(input, 35, EVENT_STEP, ENTITY_TILE);
    EXPECT_EQ(pickup.kind, KIND_PICKUP_SPREADER);
    EXPECT_EQ(w.player.nextWeapon, 0);
}

// Points and popup follow the pickup's score field, not its kind. A type-3 pickup with score 500
// drops the 500 popup, and a score of 30 gives neither points nor popup. The popup's heading is
// rand() % 4096, replayed by seeding again.
TEST_F(Pickups, BonusesDropTheirPopup) {
    struct Case {
        int32_t p;
        dword score;
        word popup;
        dword points;
    } cases[] = {{3, 100, KIND_POPUP_100, 100},
                 {4, 500, KIND_POPUP_500, 500},
                 {3, 500, KIND_POPUP_500, 500},
                 {4, 30, 0, 0}};
    for (const Case& c : cases) {
        std::srand(3);
        const dword before = w.player.score;
        Touch(c.p, c.score);
        EXPECT_EQ(w.player.score - before, c.points);
        if (!c.popup) continue;
        ASSERT_EQ(Count(c.popup), 1);
        std::srand(3);
        EXPECT_EQ(w.pool[Of(c.popup)[0]].value, std::rand() % 4096);
        // Destroying the popup leaves the next case's count at one.
        w.pool[Of(c.popup)[0]].Destroy();
    }
}

// Repair adds 400 hit points up to 1000, so 500 becomes 900 and 800 becomes 1000. A ship already
// at 1000 gets a 2000 ms shield instead, unless more time is already left; 2500 stays 2500.
TEST_F(Pickups, RepairMendsAndShieldsAFullShip) {
    struct Case {
        dword hp;
        int32_t respawn;
        dword hpAfter;
        int32_t respawnAfter;
    } cases[] = {{1000, 0, 1000, 2000}, {1000, 2500, 1000, 2500}, {500, 0, 900, 0}, {800, 0, 1000, 0}};
    for (const Case& c : cases) {
        ship->hp = c.hp;
        w.player.respawnMs = c.respawn;
        Touch(5);
        EXPECT_EQ(ship->hp, c.hpAfter);
        EXPECT_EQ(w.player.respawnMs, c.respawnAfter);
    }
}

// Behaviour 40 becomes the recorder, and the Charger pickup in slot 20 uses it. The bubble in slot
// 21 holds 20 as its value. Contact from the ship makes the bubble send one EVENT_STEP to its
// pickup, with the bubble's own slot as the parameter.
TEST_F(Pickups, BubbleFollowsItsPickup) {
    // A partner that records its calls shows what the bubble hands on.
    w.behaviours[40] = playtest::Recorder;
    w.kinds[KIND_PICKUP_CHARGER].behaviour = 40;
    ClassEntity& partner = w.Make(20, KIND_PICKUP_CHARGER, 100, 100);
    ENTINFO& bubbleKind = Behaving(KIND_PICKUP_BUBBLE, 9, 12, 5);
    (void)bubbleKind;
    ClassEntity& bubble = w.Make(21, KIND_PICKUP_BUBBLE, 100, 100, 20);
    playtest::Calls().clear();
    bubble.Call(input, 35, EVENT_CONTACT, ship->index);
    ASSERT_EQ(playtest::Calls().size(), 1u);
    EXPECT_EQ(playtest::Calls()[0].slot, 20);
    EXPECT_EQ(playtest::Calls()[0].event, EVENT_STEP);
    EXPECT_EQ(playtest::Calls()[0].param, 21u) << "with the bubble's slot";
    bubble.Call(input, 35, EVENT_CONTACT, 22);
    EXPECT_EQ(playtest::Calls().size(), 1u) << "only the ship sets it off";
    bubble.Call(input, 35, EVENT_STEP, ENTITY_TILE);
    EXPECT_EQ(bubble.kind, KIND_PICKUP_BUBBLE);
    partner.Destroy();
    // With its pickup gone, the bubble frees itself on its next step.
    bubble.Call(input, 35, EVENT_STEP, ENTITY_TILE);
    EXPECT_EQ(bubble.kind, KIND_FREE) << "gone with its pickup";
}

// ---- The Charger's glow

TEST_F(Shots, GlowGrowsItsSparksWithTheCharge) {
    ClassEntity& ship = w.Make(0, KIND_SHIP, 100, 100);
    w.player.weaponLevel = 2;
    ClassEntity& glow = w.Make(10, KIND_CHARGE_GLOW, 120, 100, 0);
    ASSERT_EQ(glow.param2, 256);
    // Charge time: how many sparks, and how many of the strong form.
    struct Case {
        int32_t t;
        int parts, strong;
    } cases[] = {{100, 3, 0}, {350, 4, 0}, {351, 5, 0}, {901, 5, 2}, {1801, 5, 5}};
    for (const Case& c : cases) {
        ship.work2 = c.t;
        glow.Call(input, 35, EVENT_STEP, ENTITY_TILE);
        int strong = 0;
        for (int slot : Of(KIND_CHARGE_SPARK)) {
            const ClassEntity& part = w.pool[slot];
            EXPECT_EQ(part.param4, 10) << "each spark knows its glow";
            // A spark's value is its part number, plus 5 once it is strong.
            if (part.value >= 5) {
                ++strong;
                EXPECT_EQ(part.sheetY, 12 + 6) << "strong sparks are a row lower";
            }
            // The sparks centre on the glow, 6 pixels in from its corner.
            EXPECT_EQ(part.refX, glow.x + 6 * 256);
            EXPECT_EQ(part.refY, glow.y + 6 * 256);
        }
        EXPECT_EQ(Count(KIND_CHARGE_SPARK), c.parts) << c.t;
        EXPECT_EQ(strong, c.strong) << c.t;
    }
    // param3 names part 1's slot, and 6 is part 1 plus 5.
    EXPECT_EQ(w.pool[glow.param3].value, 6) << "part 1 turned strong";
    w.player.weaponKind = w.player.nextWeapon = 1;
    // Two steps after the weapon changes, the glow and its sparks are gone.
    Steps(2, 35);
    EXPECT_EQ(Count(KIND_CHARGE_GLOW), 0) << "another weapon: the glow goes";
    EXPECT_EQ(Count(KIND_CHARGE_SPARK), 0) << "and its sparks with it";
}

// Part k = value % 5 uses sheet column 12 + 6k and slides along a ray at heading k × 256 + 512.
// Its distance is (383 - age % 256) parts in 384 of 3 × sin / 32. It starts near full reach and
// comes in to a third at age 255, less 3 pixels to centre it.
TEST_F(Shots, GlowSparksSlideInAlongFiveRays) {
    w.Make(0, KIND_SHIP, 100, 100);
    ClassEntity& glow = w.Make(10, KIND_CHARGE_GLOW, 120, 100, 0);
    glow.Call(input, 35, EVENT_STEP, ENTITY_TILE);
    const ClassQMath& math = playtest::TheDisplay().math;
    for (int slot : Of(KIND_CHARGE_SPARK)) {
        ClassEntity& part = w.pool[slot];
        const int k = part.value % 5;
        EXPECT_EQ(part.sheetX, 12 + 6 * k);
        for (dword age : {0u, 100u, 255u}) {
            part.aniMs = age;
            part.Call(input, 35, EVENT_STEP, ENTITY_TILE);
            const int32_t f = 383 - int32_t(age % 256);
            const dword a = dword(k * 256 + 512);
            EXPECT_EQ(part.x, part.refX + f * (3 * math.Sin(a) / 32) / 384 - 3 * 256);
            EXPECT_EQ(part.y, part.refY - f * (3 * math.Cos(a) / 32) / 384 - 3 * 256);
        }
    }
    // The glow's param4 names the slot of part 2.
    const ClassEntity& part2 = w.pool[glow.param4];
    EXPECT_EQ(part2.value, 2);
}

// ---- Explosions

TEST_F(Shots, ExplosionStaggersThreeSubBlasts) {
    std::srand(9);
    ENTINFO& k = Test(11, 100);
    k.frames = 5;
    k.frameMs = 100;
    Behaving(KIND_SUB_BLAST, 0, 12);
    ClassEntity& boom = w.Make(0, TEST_KIND, 100, 100);
    std::srand(9);
    int32_t angle = (std::rand() % 3) * 1380 + 512;
    EXPECT_EQ(boom.param4, angle);
    std::vector<int> made;
    for (int t = 0; t <= 500; t += 10) {
        const int before = Count(KIND_SUB_BLAST);
        Step(t == 0 ? 0 : 10);
        if (Count(KIND_SUB_BLAST) > before) made.push_back(t);
    }
    EXPECT_EQ(made, (std::vector<int>{0, 100, 200})) << "the first at once, then one an interval";
    std::vector<int32_t> angles;
    for (int slot : Of(KIND_SUB_BLAST)) {
        angles.push_back(w.pool[slot].value);
        EXPECT_EQ(w.pool[slot].sheetY, 12 + 12 * (((w.pool[slot].value - 512) / 1300) % 3));
    }
    std::vector<int32_t> expected;
    for (int i = 0; i < 3; ++i) {
        expected.push_back(angle);
        angle += 1380;
        if (angle > 3399) angle = 512;
    }
    EXPECT_EQ(angles, expected);
    EXPECT_EQ(boom.kind, KIND_FREE) << "gone after its 500 ms animation";
}

TEST_F(Shots, ExplosionWithoutIntervalMakesNoSubBlasts) {
    // Taking an interval of 0 off the clock never brings it below 0: no sub-blasts then.
    ENTINFO& k = Test(11, 0);
    k.frames = 5;
    k.frameMs = 100;
    k.deathKind = DEBRIS;
    w.Make(0, TEST_KIND, 100, 100);
    Steps(15, 35);
    EXPECT_EQ(Count(KIND_SUB_BLAST), 0);
    EXPECT_EQ(Count(DEBRIS), 1) << "an explosion without interval dies into its debris";
}

// Behaviour 2 lives 4 × 50 = 200 ms per cycle and runs 1 + value cycles, so value 1 lives 400 ms.
// With param1 at 1 it leaves no deathKind.
TEST_F(Shots, AnimationTimeOutRunsItsCycles) {
    struct Case {
        int32_t cycles, how;
        int32_t lifeMs;
        bool debris;
    } cases[] = {{0, 0, 200, true}, {1, 0, 400, true}, {0, 1, 200, false}};
    for (const Case& c : cases) {
        Clear();
        ENTINFO& k = Test(2, c.how);
        k.frames = 4;
        k.frameMs = 50;
        k.deathKind = DEBRIS;
        w.Make(0, TEST_KIND, 100, 100, c.cycles);
        Step(dword(c.lifeMs - 1));
        EXPECT_EQ(Count(TEST_KIND), 1);
        Step(1);
        EXPECT_EQ(Count(TEST_KIND), 0);
        EXPECT_EQ(Count(DEBRIS), c.debris ? 1 : 0);
    }
}

// ---- The heat seeker

TEST_F(Shots, HeadingTowardATarget) {
    struct Case {
        int32_t dx, dy, heading;
    } cases[] = {
        {0, 10, 2048},
        {0, -10, 0},
        {0, 0, 0},
        {10, 0, 1024},
        {-10, 0, 3072},
        {5, 10, 2047 - 511 * 5 / 10},
        {-5, 10, 2049 + 511 * 5 / 10},
        {5, -10, 1 + 511 * 5 / 10},
        {-5, -10, 4095 - 511 * 5 / 10},
        {10, 5, 1025 + 511 * 5 / 10},
        {10, -5, 1023 - 511 * 5 / 10},
        {-10, 5, 3071 - 511 * 5 / 10},
        {-10, -5, 3073 + 511 * 5 / 10},
        {7, 7, 1025 + 511},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassEntity::HeadingTo(c.dx, c.dy), c.heading) << c.dx << ", " << c.dy;
}

// A standing seeker with a target in param4 turns the short way at 4 units a ms, across 0 when
// that is shorter: 4000 goes to 4032 in 8 ms, and 100 goes to 68. From 1024 or 3072 it turns
// toward 2048 from either side. Its frame rounds the heading to eighths of a turn, ((heading +
// 256) / 512) % 8, so 2048 gives 4.
TEST_F(Shots, SeekerTurnsTheShortWay) {
    struct Case {
        int32_t from;
        int32_t dx, dy; // target from the seeker
        int32_t afterFirst, final;
    } cases[] = {
        {4000, 100, -1000, 4032, ClassEntity::HeadingTo(100, -1000)}, // clockwise through 0
        {100, -100, -1000, 68, ClassEntity::HeadingTo(-100, -1000)},  // back through 0
        {1024, 0, 100, 1056, 2048},
        {3072, 0, 100, 3040, 2048},
        {1024, 100, 0, 1024, 1024},
    };
    for (const Case& c : cases) {
        Clear();
        Test(15, 0); // standing still, so the heading stays the same
        ClassEntity& seeker = w.Make(0, TEST_KIND, 1000, 1000, c.from);
        w.Make(1, TARGET, 1000 + c.dx, 1000 + c.dy);
        seeker.param4 = 1;
        Step(8);
        EXPECT_EQ(seeker.value, c.afterFirst) << c.from;
        Steps(100, 32);
        EXPECT_EQ(seeker.value, c.final) << c.from;
        EXPECT_EQ(seeker.frameOffset, ((c.final + 256) / 512) % 8);
    }
}

// The seeker looks for a target every 200 ms and picks the nearest with a group it chases. On a
// tie the lower slot wins, and group 4 is passed over. param4 is 256 when there is no target. A
// destroyed target is dropped on the next step, and no new one is taken until the next look.
TEST_F(Shots, SeekerPicksTheNearestTargetEvery200Ms) {
    Test(15, 0);
    ClassEntity& seeker = w.Make(0, TEST_KIND, 1000, 1000, 1024);
    w.Make(5, TARGET, 1040, 1000);       // 20 away
    w.Make(6, GROUP6_TARGET, 1000, 960); // 20 away, a higher slot
    w.Make(7, TARGET, 1010, 1010);       // 10 away, but no group to chase
    w.pool[7].group = 4;
    Step(199);
    EXPECT_EQ(seeker.param4, 256) << "looks every 200 ms";
    Step(1);
    EXPECT_EQ(seeker.param4, 5) << "the lower slot wins a tie";
    EXPECT_EQ(seeker.work3, 0);
    w.pool[5].Destroy();
    Step(1);
    EXPECT_EQ(seeker.param4, 256) << "a target without its group is dropped";
    Step(199);
    EXPECT_EQ(seeker.param4, 6);
}

// A seeker drops a smoke every 80 ms, so 350 ms gives four. The long-lived smoke keeps them all
// countable.
TEST_F(Shots, SeekerSmokesEvery80Ms) {
    Test(15, 150);
    w.kinds[KIND_SMOKE].frameMs = 1000; // smoke that outlives the test
    w.Make(0, TEST_KIND, 1000, 1000, 1024);
    Steps(10, 35);
    EXPECT_EQ(Count(KIND_SMOKE), 350 / 80);
}

} // namespace
