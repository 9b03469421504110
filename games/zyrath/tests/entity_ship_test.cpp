// The player's ship: the weapons by charge time, level and clock, steering by keys and stylus,
// the play area, the fly-in, the respawn blink and the exhaust flame.
#include "ship_fixture.h"

#include <algorithm>
#include <utility>

namespace {

// Every test starts with a ship in slot 0 centred at (160, 84). The helpers below set its weapon,
// hold fire for a span and list the shots in flight.
class Ship : public shiptest::ShipWorld {
  protected:
    // The ship is made after the base setup. Tests that call Clear make it again and reset this
    // pointer, since it points into the pool.
    void SetUp() override {
        ShipWorld::SetUp();
        ship = &w.Make(0, KIND_SHIP, 160, 84);
    }
    // Setting nextWeapon equal to weaponKind keeps the ship from seeing a pickup switch. A switch
    // would drop the level to 0 and clear work2, as PickedUpWeaponTakesOverAtLevelZero shows.
    void Arm(byte weapon, byte level) {
        w.player.weaponKind = w.player.nextWeapon = weapon;
        w.player.weaponLevel = level;
    }
    // Holds fire for ms milliseconds in steps of at most 35.
    void Hold(int32_t ms) {
        HoldFire(true);
        // Hold(100) steps 35, 35 and then 30. Hold(349) makes nine steps of 35 and one of 34, so
        // the charge clock sees the exact total.
        for (; ms > 0; ms -= 35)
            Step(dword(std::min(ms, int32_t(35))));
    }
    // Returns pairs of kind and value in slot order, so tables can compare volleys shot for shot.
    // The value is the heading for straight and spread shots. The kind range also takes in rockets
    // and seekers, as RocketsByLevel relies on.
    std::vector<std::pair<word, int32_t>> Shots() const {
        std::vector<std::pair<word, int32_t>> shots;
        for (int i = 0; i < ENTITY_SLOTS; ++i) {
            const ClassEntity& e = w.pool[i];
            if (e.kind >= KIND_TAP_SHOT && e.kind <= KIND_STAR_SHOT) shots.emplace_back(e.kind, e.value);
        }
        return shots;
    }
    ClassEntity* ship = nullptr;
};

// Making the ship also puts its exhaust in slot 1, and the exhaust's param4 holds the ship's slot.
// Frame 2 is the untilted one, the frame KeysSteerAndTilt sees again once the tilt is back to 0.
TEST_F(Ship, CreationBringsItsExhaust) {
    ASSERT_EQ(Of(KIND_EXHAUST), std::vector<int>{1});
    EXPECT_EQ(w.pool[1].param4, 0) << "the exhaust knows its ship";
    EXPECT_EQ(ship->frameOffset, 2) << "level flight";
}

// Traced from the table: at level 0 a charge of 350 still gives a tap shot, 351 gives a charged
// one, and level 0 never goes past charged. A strong shot needs level 1 and a charge somewhere
// from 901 to 1001. A full charge needs level 2 and a charge of 1801, one more than 1800.
TEST_F(Ship, ChargerShotByChargeTimeAndLevel) {
    // The clock starts at 1 when fire goes down, so a hold of 350 ms is a charge of 351.
    struct Case {
        byte level;
        int32_t holdMs;
        word shot;
    } cases[] = {{0, 35, KIND_TAP_SHOT},
                 {0, 349, KIND_TAP_SHOT},
                 {0, 350, KIND_CHARGED_SHOT},
                 {2, 349, KIND_TAP_SHOT},
                 {0, 899, KIND_CHARGED_SHOT},
                 {1, 899, KIND_CHARGED_SHOT},
                 {0, 1000, KIND_CHARGED_SHOT},
                 {1, 1000, KIND_STRONG_CHARGED_SHOT},
                 {2, 1000, KIND_STRONG_CHARGED_SHOT},
                 {1, 1799, KIND_STRONG_CHARGED_SHOT},
                 {0, 2000, KIND_CHARGED_SHOT},
                 {1, 2000, KIND_STRONG_CHARGED_SHOT},
                 {2, 1799, KIND_STRONG_CHARGED_SHOT},
                 {2, 1800, KIND_FULL_CHARGE_SHOT}};
    // Each case rebuilds the ship so the last case's shot and glow don't count.
    for (const Case& c : cases) {
        Clear();
        ship = &w.Make(0, KIND_SHIP, 160, 84);
        Arm(0, c.level);
        Hold(c.holdMs);
        // With the clock starting at 1, a hold of 249 ms is a charge of 250, the first that shows
        // the glow. A hold of 35 shows none.
        EXPECT_EQ(Count(KIND_CHARGE_GLOW), c.holdMs + 1 >= 250 ? 1 : 0) << "the glow shows from 250 ms";
        EXPECT_TRUE(Shots().empty()) << "nothing leaves while fire is held";
        HoldFire(false);
        // A step of 0 ms lets the ship see the release without moving the clock, so the charge
        // stays the one held.
        Step(0);
        ASSERT_EQ(Shots().size(), 1u) << c.holdMs;
        EXPECT_EQ(Shots()[0].first, c.shot) << "level " << int(c.level) << ", held " << c.holdMs;
        const ClassEntity& shot = w.pool[Of(c.shot)[0]];
        // The shot leaves 6 pixels ahead of the ship's centre, level with it.
        EXPECT_EQ(shot.CentreX(), ship->CentreX() + 6);
        EXPECT_EQ(shot.CentreY(), ship->CentreY());
        // Firing resets the charge clock in work2. It also sets the glow slot in param4 back to
        // 256, the value a ship has before any glow.
        EXPECT_EQ(ship->work2, 0);
        EXPECT_EQ(ship->param4, 256);
        EXPECT_EQ(Count(KIND_CHARGE_GLOW), 0) << "the glow goes with the shot";
    }
}

// With AutoShot on, the ship fires without fire being held. Charge 2 at level 1 picks the strong
// charged shot. The shot leaves on the step that takes the clock past 1000 ms: 29 steps of 35
// (1015), not 28 (980).
TEST_F(Ship, AutoShotFiresTheChosenStrengthOnItsClock) {
    w.cfg[CFG_AUTOSHOT] = 1;
    Arm(0, 1);
    w.player.charge = 2;
    Steps(28, 35); // 980 ms
    EXPECT_TRUE(Shots().empty());
    EXPECT_EQ(Count(KIND_CHARGE_GLOW), 1) << "the glow shows from 300 ms";
    Step(35); // 1015: past 1000
    ASSERT_EQ(Shots().size(), 1u);
    EXPECT_EQ(Shots()[0].first, KIND_STRONG_CHARGED_SHOT);
    EXPECT_EQ(Count(KIND_CHARGE_GLOW), 0);
    // The clock starts again from the shot, so the second shot again takes 29 steps.
    Steps(28, 35);
    EXPECT_EQ(Shots().size(), 1u);
    Step(35);
    EXPECT_EQ(Shots().size(), 2u) << "again each time the clock passes 1000 ms";
}

// At levels 0 to 2 a press moves the strength up by one and back to 0 after level + 1, so level 1
// goes 1, 2, 0. A strength above that range, such as 3 at level 0, goes to 0. At level 3 a
// strength of 3 stays.
TEST_F(Ship, FirePressStepsTheAutoShotStrength) {
    w.cfg[CFG_AUTOSHOT] = 1;
    struct Case {
        byte level, before, after;
    } cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 1, 2}, {1, 2, 0}, {2, 2, 3}, {2, 3, 0}, {0, 3, 0}, {3, 3, 3}};
    // The cases share one world, so each sets its own level and strength before the press.
    for (const Case& c : cases) {
        Arm(0, c.level);
        w.player.charge = c.before;
        HoldFire(true);
        Step(0);
        HoldFire(false);
        // Clearing the events lets the next case's press count as a new one.
        Input().ResetEvents();
        EXPECT_EQ(w.player.charge, c.after) << "level " << int(c.level) << " from " << int(c.before);
    }
}

// At level 3 holding fire fires by itself. The clock passes 500 at 525 ms and keeps the 25 left
// over. It passes 500 again 490 ms later, at 1015 and then 1505. The burst steps through charged,
// strong and full-charge shots, and burstStep is back at 0 after the third.
TEST_F(Ship, ChargerAtLevelThreeFiresBurstsOfThreeKinds) {
    Arm(0, 3);
    HoldFire(true);
    std::vector<std::pair<int, word>> fired; // when, what
    for (int t = 35; t <= 1610; t += 35) {
        const auto before = Shots();
        Step(35);
        // A kind counts as fired at t when this step added one of it.
        for (word k = KIND_CHARGED_SHOT; k <= KIND_FULL_CHARGE_SHOT; ++k)
            if (Count(k) > std::count_if(before.begin(), before.end(), [k](auto& s) { return s.first == k; }))
                fired.emplace_back(t, k);
    }
    EXPECT_EQ(fired,
              (std::vector<std::pair<int, word>>{
                  {525, KIND_CHARGED_SHOT}, {1015, KIND_STRONG_CHARGED_SHOT}, {1505, KIND_FULL_CHARGE_SHOT}}))
        << "a shot each time the clock passes 500 ms";
    const ClassEntity& first = w.pool[Of(KIND_CHARGED_SHOT)[0]];
    EXPECT_EQ(first.value, 1024);
    EXPECT_EQ(w.player.burstStep, 0);
    HoldFire(false);
    // Thirty steps are 1050 ms, far past 500, yet the clock holds at 500.
    Steps(30, 35);
    EXPECT_EQ(ship->work2, 500) << "released, the clock waits at 500";
    HoldFire(true);
    // The clock already stands at 500, so a 1 ms step after the press is enough to fire.
    Step(1);
    EXPECT_EQ(Count(KIND_CHARGED_SHOT), 2) << "the next press fires at once";
    EXPECT_EQ(Count(KIND_CHARGE_GLOW), 0) << "no glow at level 3";
}

// Spread shots fan out 200 apart around 1024, straight right, and sit 3 pixels apart. At level 0
// the single shot sits 3 pixels above the centre. At level 3 four star shots go out a quarter turn
// apart. work2 holds the cool-down, and a step one short of it fires nothing more.
TEST_F(Ship, SpreaderVolleysByLevel) {
    using Shot = std::pair<word, int32_t>;
    struct Case {
        byte level;
        std::vector<Shot> volley;
        std::vector<int32_t> dy;
        int32_t coolDown;
    } cases[] = {
        {0, {{KIND_STRONG_SPREAD_SHOT, 1024}}, {-3}, 200},
        {1,
         {{KIND_SPREAD_SHOT, 824}, {KIND_STRONG_SPREAD_SHOT, 1024}, {KIND_SPREAD_SHOT, 1224}},
         {-3, 0, 3},
         400},
        {2,
         {{KIND_STRONG_SPREAD_SHOT, 624},
          {KIND_SPREAD_SHOT, 824},
          {KIND_STRONGEST_SPREAD_SHOT, 1024},
          {KIND_SPREAD_SHOT, 1224},
          {KIND_STRONG_SPREAD_SHOT, 1424}},
         {-6, -3, 0, 3, 6},
         400},
        {3,
         {{KIND_STAR_SHOT, 512}, {KIND_STAR_SHOT, 1536}, {KIND_STAR_SHOT, 2560}, {KIND_STAR_SHOT, 3584}},
         {0, 0, 0, 0},
         180},
    };
    for (const Case& c : cases) {
        Clear();
        ship = &w.Make(0, KIND_SHIP, 160, 84);
        Arm(1, c.level);
        HoldFire(true);
        Step(0);
        // Shots lists in slot order, so this also checks the order the volley is made in.
        EXPECT_EQ(Shots(), c.volley) << "level " << int(c.level);
        std::vector<int32_t> dy;
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (w.pool[i].kind >= KIND_SPREAD_SHOT && w.pool[i].kind <= KIND_STAR_SHOT)
                dy.push_back(w.pool[i].CentreY() - ship->CentreY());
        EXPECT_EQ(dy, c.dy);
        EXPECT_EQ(ship->work2, c.coolDown);
        Step(dword(c.coolDown - 1));
        EXPECT_EQ(Shots().size(), c.volley.size()) << "cooling down";
    }
}

// At level 0 the cool-down is 200 ms, so each 200 ms step fires one shot. The kinds alternate
// strong, plain, strong, plain.
TEST_F(Ship, SpreaderAlternates) {
    Arm(1, 0);
    HoldFire(true);
    for (int i = 0; i < 4; ++i)
        Step(200);
    std::vector<word> kinds;
    for (auto& s : Shots())
        kinds.push_back(s.first);
    EXPECT_EQ(kinds, (std::vector<word>{KIND_STRONG_SPREAD_SHOT, KIND_SPREAD_SHOT, KIND_STRONG_SPREAD_SHOT,
                                        KIND_SPREAD_SHOT}));
    Clear();
    ship = &w.Make(0, KIND_SHIP, 160, 84);
    Arm(1, 3);
    // The first step fires the four-shot volley. The 180 ms cool-down runs out on the next step,
    // which fires eight more at other headings.
    Step(0);
    Step(180);
    std::vector<std::pair<word, int32_t>> even = {{KIND_STAR_SHOT, 512},  {KIND_STAR_SHOT, 1536},
                                                  {KIND_STAR_SHOT, 2560}, {KIND_STAR_SHOT, 3584},
                                                  {KIND_STAR_SHOT, 0},    {KIND_STRONGEST_SPREAD_SHOT, 824},
                                                  {KIND_STAR_SHOT, 1024}, {KIND_STRONGEST_SPREAD_SHOT, 1224},
                                                  {KIND_STAR_SHOT, 2048}, {KIND_STAR_SHOT, 2872},
                                                  {KIND_STAR_SHOT, 3072}, {KIND_STAR_SHOT, 3272}};
    EXPECT_EQ(Shots(), even) << "the odd volley, then the even one";
}

// AutoShot fires the first rocket on the first step. The rocket's deathSpawn names the blast it
// becomes, and the cool-down grows with level from 800 to 1000 ms. Level 3 fires three seekers,
// listed here in slot order.
TEST_F(Ship, RocketsByLevel) {
    struct Case {
        byte level;
        std::vector<std::pair<word, int32_t>> shots;
        word blast;
        int32_t coolDown;
    } cases[] = {
        {0, {{KIND_ROCKET, 1024}}, KIND_ROCKET_BLAST, 800},
        {1, {{KIND_BIG_ROCKET, 1024}}, KIND_BIG_ROCKET_BLAST, 900},
        {2, {{KIND_SEEKER, 1024}}, KIND_BIG_ROCKET_BLAST, 1000},
        {3, {{KIND_SEEKER, 2560}, {KIND_SEEKER, 1024}, {KIND_SEEKER, 3584}}, KIND_BIG_ROCKET_BLAST, 1000}};
    for (const Case& c : cases) {
        Clear();
        ship = &w.Make(0, KIND_SHIP, 160, 84);
        Arm(2, c.level);
        w.cfg[CFG_AUTOSHOT] = 1; // auto-shot fires the Rocket as fire held does
        Step(0);
        EXPECT_EQ(Shots(), c.shots) << "level " << int(c.level);
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (w.pool[i].kind == c.shots[0].first) {
                EXPECT_EQ(w.pool[i].deathSpawn, c.blast);
            }
        EXPECT_EQ(ship->work2, c.coolDown);
        w.cfg[CFG_AUTOSHOT] = 0;
    }
}

// Making a shot kind in slot 10 with a heading sets it up. param2 is the kind it trails and param3
// the trail interval; rockets trail smoke every 80 or 96. Spread shots pick their frame as (value
// - 624) / 200, so 824 gives 1. Star shots pick both frame and sheet row from the heading.
TEST_F(Ship, ShotKindsSetThemselvesUp) {
    struct Case {
        word kind;
        int32_t value;
        int32_t param2, param3, frameOffset, rowShift;
    } cases[] = {
        {KIND_CHARGED_SHOT, 1024, KIND_SPARK, 384, 0, 0},
        {KIND_STRONG_CHARGED_SHOT, 1024, KIND_SPARK, 256, 0, 0},
        {KIND_FULL_CHARGE_SHOT, 1024, KIND_SPARK, 128, 0, 0},
        {KIND_SPREAD_SHOT, 624, 0, 0, 0, 0},
        {KIND_STRONG_SPREAD_SHOT, 824, 0, 0, 1, 0},
        {KIND_STRONGEST_SPREAD_SHOT, 1024, 0, 0, 2, 0},
        {KIND_SPREAD_SHOT, 1224, 0, 0, 3, 0},
        {KIND_STRONG_SPREAD_SHOT, 1424, 0, 0, 4, 0},
        {KIND_ROCKET, 1024, KIND_SMOKE, 80, 0, 0},
        {KIND_BIG_ROCKET, 1024, KIND_SMOKE_PUFF, 96, 0, 0},
        {KIND_STAR_SHOT, 0, 0, 0, 0, 0},
        {KIND_STAR_SHOT, 1024, 0, 0, 2, 0},
        {KIND_STAR_SHOT, 1536, 0, 0, 3, 0},
        {KIND_STAR_SHOT, 2048, 0, 0, 0, 9},
        {KIND_STAR_SHOT, 2560, 0, 0, 1, 9},
        {KIND_STAR_SHOT, 2872, 0, 0, 4, 9},
        {KIND_STAR_SHOT, 3072, 0, 0, 2, 9},
        {KIND_STAR_SHOT, 3272, 0, 0, 4, 0},
        {KIND_STAR_SHOT, 3584, 0, 0, 3, 9},
    };
    for (const Case& c : cases) {
        const ClassEntity& e = w.Make(10, c.kind, 100, 100, c.value);
        EXPECT_EQ(e.param2, c.param2) << c.kind << " at " << c.value;
        EXPECT_EQ(e.param3, c.param3) << c.kind << " at " << c.value;
        EXPECT_EQ(e.frameOffset, c.frameOffset) << c.kind << " at " << c.value;
        EXPECT_EQ(e.sheetY, 12 + c.rowShift) << c.kind << " at " << c.value;
    }
}

// A slowed ship (slowSteps above 0) drops its charge and its glow, so releasing fire afterwards
// fires nothing.
TEST_F(Ship, SlowedShipDoesNotFire) {
    Arm(0, 0);
    Hold(500);
    ASSERT_EQ(Count(KIND_CHARGE_GLOW), 1);
    w.player.slowSteps = 1;
    Step(35);
    EXPECT_EQ(ship->work2, 0);
    EXPECT_EQ(Count(KIND_CHARGE_GLOW), 0) << "the glow goes";
    HoldFire(false);
    Step(35);
    EXPECT_TRUE(Shots().empty());
}

TEST_F(Ship, GlowSlotHoldingTheSpreaderCounterFreesNothing) {
    // The Spreader counts in the field that names the Charger's glow: after a switch back the
    // field names whatever took that slot since, and a slowed ship must leave it alone.
    Arm(0, 0);
    Hold(300);
    // While the Charger charges, param4 holds the glow's slot.
    const int32_t glowSlot = ship->param4;
    ASSERT_EQ(w.pool[glowSlot].kind, KIND_CHARGE_GLOW);
    w.player.nextWeapon = 1;
    Step(0); // the Spreader fires and counts; the glow sees the switch and goes
    // The Spreader raised param4 by one when it fired.
    ASSERT_EQ(ship->param4, glowSlot + 1);
    ASSERT_EQ(Count(KIND_CHARGE_GLOW), 0);
    HoldFire(false);
    w.player.nextWeapon = 0;
    Step(0);
    ASSERT_EQ(w.player.weaponKind, 0);
    // Another entity now sits in the slot the counter names, so freeing the glow through that
    // field would free this one.
    ClassEntity& bystander = w.Make(word(glowSlot + 1), shiptest::TARGET, 50, 50);
    w.player.slowSteps = 1;
    Step(35);
    EXPECT_EQ(bystander.kind, shiptest::TARGET);
    // A counter past the pool names no slot at all.
    ship->param4 = 300;
    Step(35);
    w.player.slowSteps = 0;
    HoldFire(true);
    // Charging again finds a glow slot below 256, a real slot, whatever param4 held before.
    Hold(300);
    EXPECT_EQ(Count(KIND_CHARGE_GLOW), 1) << "the glow finds a slot of its own";
    EXPECT_LT(ship->param4, 256);
}

// A nextWeapon that differs from weaponKind is taken on the next step. The weapon changes, the
// level falls to 0 and the charge clock clears.
TEST_F(Ship, PickedUpWeaponTakesOverAtLevelZero) {
    Arm(2, 3);
    ship->work2 = 700;
    w.player.nextWeapon = 1;
    Step(0);
    EXPECT_EQ(w.player.weaponKind, 1);
    EXPECT_EQ(w.player.weaponLevel, 0);
    EXPECT_EQ(ship->work2, 0);
}

// respawnMs counts down by each step's ms until it reaches 0. The ship is invulnerable while any
// time is left. It blinks in 160 ms periods, with drawMode bit 4 set in the upper 80 ms: with 2960
// left (2960 % 160 = 80) the bit is set, and with 2900 left (20) it is clear.
TEST_F(Ship, RespawnShieldBlinks) {
    w.player.respawnMs = 3000;
    for (int t = 10; t <= 3100; t += 10) {
        Step(10);
        const int32_t left = std::max(3000 - t, 0);
        ASSERT_EQ(w.player.respawnMs, left);
        ASSERT_EQ((ship->flags & ENTITY_INVULNERABLE) != 0, left > 0) << t;
        ASSERT_EQ((ship->drawMode & 4) != 0, left > 0 && left % 160 >= 80) << t;
    }
    EXPECT_EQ(ship->drawParam, 0xFFFFFFu);
}

// A ship made with value 1 flies in from x 0 and ignores the keys. After 900 ms it has moved 15
// units a ms, and its top sits 7 pixels above 84. At 1000 ms value falls to 0, and then the up key
// moves it 150 units in 10 ms.
TEST_F(Ship, FliesInThenTakesControls) {
    Clear();
    ship = &w.Make(0, KIND_SHIP, 0, 84, 1);
    const int32_t x0 = ship->x;
    input[INPUT_SOFT_UP] = 1; // ignored while flying in
    Steps(9, 100);
    EXPECT_EQ(ship->value, 1);
    EXPECT_EQ(ship->x, x0 + 15 * 900);
    EXPECT_EQ(ship->y >> 8, 84 - 7);
    Step(100);
    EXPECT_EQ(ship->value, 0);
    EXPECT_EQ(ship->param2, 0);
    Step(10);
    EXPECT_EQ(ship->y, (84 - 7) * 256 - 150) << "then it steers";
}

// Positions are in 256ths of a pixel. Up and down move 15 units a ms and left and right 18;
// slowed, up moves 9 and right 12. Horizontal keys set moveDir to ±256 and vertical ones leave it
// at 0. The tilt in work1 moves 1 per ms while up or down is held.
TEST_F(Ship, KeysSteerAndTilt) {
    struct Case {
        int entry;
        byte slow;
        int32_t dx, dy, moveDir, tilt;
    } cases[] = {
        {INPUT_SOFT_UP, 0, 0, -15 * 35, 0, -35},      {INPUT_SOFT_UP + 1, 0, 0, 15 * 35, 0, 35},
        {INPUT_SOFT_UP + 2, 0, -18 * 35, 0, -256, 0}, {INPUT_SOFT_UP + 3, 0, 18 * 35, 0, 256, 0},
        {INPUT_SOFT_UP, 1, 0, -9 * 35, 0, -35},       {INPUT_SOFT_UP + 3, 1, 12 * 35, 0, 256, 0},
    };
    for (const Case& c : cases) {
        Clear();
        ship = &w.Make(0, KIND_SHIP, 160, 84);
        w.player.slowSteps = c.slow;
        input[c.entry] = 1;
        const int32_t x0 = ship->x, y0 = ship->y;
        Step(35);
        input[c.entry] = 0;
        EXPECT_EQ(ship->x - x0, c.dx) << c.entry;
        EXPECT_EQ(ship->y - y0, c.dy) << c.entry;
        EXPECT_EQ(w.player.moveDir, c.moveDir) << c.entry;
        EXPECT_EQ(ship->work1, c.tilt) << c.entry;
    }
    w.player.slowSteps = 0;
    input[INPUT_SOFT_UP] = 1;
    // 350 ms of up would make a tilt of -350, but the tilt stops at -200, which gives frame 0.
    Steps(10, 35);
    EXPECT_EQ(ship->work1, -200);
    EXPECT_EQ(ship->frameOffset, 0) << "the tilt picks the frame";
    input[INPUT_SOFT_UP] = 0;
    // Without keys the tilt returns to 0 within 350 ms and the frame returns to 2.
    Steps(10, 35);
    EXPECT_EQ(ship->work1, 0) << "level again without keys";
    EXPECT_EQ(ship->frameOffset, 2);
}

// A wheel turn of -1 moves the ship down at 15 units a ms, 1500 in the first 100 ms step, and
// leaves wheelPush at 200. The push is spent two steps later, with 3000 moved in all.
TEST_F(Ship, WheelPushesForAWhile) {
    input[INPUT_WHEEL] = -1;
    const int32_t y0 = ship->y;
    Step(100);
    input[INPUT_WHEEL] = 0;
    EXPECT_EQ(w.player.wheelPush, 200);
    EXPECT_EQ(ship->y - y0, 1500) << "a step down";
    Steps(2, 100);
    EXPECT_EQ(w.player.wheelPush, 0);
    EXPECT_EQ(ship->y - y0, 3000) << "down while the push lasts";
}

// The ship stays inside the view the scroll sets. x stops at scrollX minus 12 pixels and at
// scrollX + 320 - 12; y stops at scrollY and at scrollY + 168 - 15. 200 steps of 35 ms are enough
// to reach each edge.
TEST_F(Ship, StaysInThePlayArea) {
    w.player.scrollX = 1000 * 256;
    w.player.scrollY = 50 * 256;
    input[INPUT_SOFT_UP] = 1;
    input[INPUT_SOFT_UP + 2] = 1;
    Steps(200, 35);
    EXPECT_EQ(ship->x, (1000 - 12) * 256);
    EXPECT_EQ(ship->y, 50 * 256);
    input[INPUT_SOFT_UP] = input[INPUT_SOFT_UP + 2] = 0;
    input[INPUT_SOFT_UP + 1] = input[INPUT_SOFT_UP + 3] = 1;
    Steps(200, 35);
    EXPECT_EQ(ship->x, (1000 + 320 - 12) * 256);
    EXPECT_EQ(ship->y, (50 + 168 - 15) * 256);
}

// The scroll moves the ship by scrollSpeed × ms × 3 / 8000 units: 16000 × 35 × 3 / 8000 = 210.
TEST_F(Ship, ScrollCarriesTheShip) {
    w.player.scrollSpeed = 16000;
    const int32_t x0 = ship->x;
    Step(35);
    EXPECT_EQ(ship->x - x0, 16000 * 35 * 3 / 8000);
}

// The stylus point is 40 right of and 10 below the ship's centre at (160, 84). Full speed is 16
// units a ms, so 512 in 32 ms. The shorter axis gets its share of 256 over a distance of 41: 10 ×
// 256 / 41 = 62, and 32 × 62 / 16 = 124 down. Once on the point the ship stops and moveDir returns
// to 0.
TEST_F(Ship, StylusSteersWithoutOvershooting) {
    input[INPUT_CLICK] = 2;
    input[INPUT_CLICK_X] = 200;
    input[INPUT_CLICK_Y] = 94;
    const int32_t x0 = ship->x, y0 = ship->y;
    Step(32);
    // dx 40, dy 10: full speed right, a quarter of it down.
    EXPECT_EQ(ship->x - x0, 32 * 256 / 16);
    EXPECT_EQ(ship->y - y0, 32 * (10 * 256 / 41) / 16);
    EXPECT_EQ(w.player.moveDir, 256);
    // The tilt grows 1 per ms, so 32 in 32 ms.
    EXPECT_EQ(ship->work1, 32) << "down fast enough to tilt";
    Steps(100, 35);
    EXPECT_EQ(ship->CentreX(), 200);
    EXPECT_EQ(ship->CentreY(), 94);
    EXPECT_EQ(w.player.moveDir, 0);
}

// A click at y 320 lies below the screen, so it steers nothing and the right key moves the ship
// its 18 units a ms.
TEST_F(Ship, StylusBelowTheScreenLeavesTheKeys) {
    input[INPUT_CLICK] = 2;
    input[INPUT_CLICK_X] = 0;
    input[INPUT_CLICK_Y] = 320;
    input[INPUT_SOFT_UP + 3] = 1;
    const int32_t x0 = ship->x;
    Step(35);
    EXPECT_EQ(ship->x - x0, 18 * 35);
}

// The flame's length is work1 in 256ths: -775 at rest, -1350 moving right, -200 moving left. Its
// frame is (1150 + length) × 3 / 1100, truncated: 1 at rest, 0 moving right, 2 moving left. x is
// the ship's x plus 6 pixels plus 3 × length.
TEST_F(Ship, ExhaustStretchesWithSpeedAndSettles) {
    ClassEntity& flame = w.pool[Of(KIND_EXHAUST)[0]];
    Steps(40, 35);
    EXPECT_EQ(flame.work1, -198400) << "rest length";
    EXPECT_EQ(flame.frameOffset, (1150 - 775) * 3 / 1100);
    EXPECT_EQ(flame.x, ship->x + (12 - 6) * 256 + 3 * (-775));
    EXPECT_EQ(flame.y, ship->y + (7 - 3) * 256 - 3 * 256);
    input[INPUT_SOFT_UP + 3] = 1;
    Steps(40, 35);
    EXPECT_EQ(flame.work1, -345600) << "longest while moving right";
    EXPECT_EQ(flame.frameOffset, 0);
    input[INPUT_SOFT_UP + 3] = 0;
    input[INPUT_SOFT_UP + 2] = 1;
    Steps(40, 35);
    EXPECT_EQ(flame.work1, -51200) << "shortest while moving left";
    EXPECT_EQ(flame.frameOffset, 2);
    input[INPUT_SOFT_UP + 2] = 0;
    // With no key held the length settles back to rest within 40 steps.
    Steps(40, 35);
    EXPECT_EQ(flame.work1, -198400);
}

// kinds[KIND_EXHAUST].param1 picks the flame made, and 1 and 2 are side flames. At rest work2 is
// 67328 = 263 × 256. Each side flame sits 3 × 263 units back. It sits 3 × 263 / 2 - 768 = -374
// units off the main flame's point, above for 1 and below for 2, and keeps frame 0.
TEST_F(Ship, SideFlamesSpreadFromTheShip) {
    ENTINFO& side = w.kinds[KIND_EXHAUST];
    for (int32_t which : {1, 2}) {
        side.param1 = dword(which);
        ClassEntity& flame = w.Make(20, KIND_EXHAUST, 0, 0, 0);
        Steps(40, 35);
        // work1 rests at -198400: work2 67328, k 263.
        EXPECT_EQ(flame.work2, 67328);
        EXPECT_EQ(flame.x, ship->x + (12 - 6) * 256 - 3 * 263);
        const int32_t shift = which == 1 ? 3 * 263 / 2 - 768 : -(3 * 263 / 2) + 768;
        EXPECT_EQ(flame.y, ship->y + (7 - 3) * 256 + shift);
        EXPECT_EQ(flame.frameOffset, 0);
    }
}

// The flame frees itself on the first step after its ship is destroyed.
TEST_F(Ship, ExhaustDiesWithoutItsShip) {
    ClassEntity& flame = w.pool[Of(KIND_EXHAUST)[0]];
    ship->Destroy();
    Step(35);
    EXPECT_EQ(flame.kind, KIND_FREE);
}

} // namespace
