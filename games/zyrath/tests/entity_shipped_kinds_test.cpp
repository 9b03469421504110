// The ship's weapons, effects and pickups with the kind table the game ships: every weapon at
// every level puts shots in flight, blasts and explosions run out, pickups survive the touch
// that collects them.
#include "ship_fixture.h"

#include "kinds.h"

#include <set>

namespace {

// The table file is loaded into w.kinds, and the sheet is sized from the shipped layout. The ship
// sits in slot 0, centred at (100, 84).
class ShippedKinds : public shiptest::ShipWorld {
  protected:
    void SetUp() override {
        ShipWorld::SetUp();
        const std::vector<uint8_t> file = zyrath::EntInfoFile();
        zentity::LoadKinds(w.kinds, file.data(), dword(file.size()));
        // An opaque sheet as large as the shipped one: contact is a box test.
        playtest::World::MakeSurface(w.graphics.sheet, dword(zyrath::Layout().width),
                                     dword(zyrath::Layout().height));
        ship = &w.Make(0, KIND_SHIP, 100, 84);
    }
    ClassEntity* ship = nullptr;
};

// With the shipped table the ship uses behaviour 20 and starts with no glow (256). Its one main
// flame, param1 0, stays single over 350 ms and trails behind the ship.
TEST_F(ShippedKinds, ShipComesWithItsFlame) {
    EXPECT_EQ(ship->behaviour, w.behaviours[20]);
    EXPECT_EQ(ship->param4, 256) << "no glow yet";
    ASSERT_EQ(Count(KIND_EXHAUST), 1);
    const ClassEntity& flame = w.pool[Of(KIND_EXHAUST)[0]];
    EXPECT_EQ(flame.param1, 0) << "the main flame";
    Steps(10, 35);
    EXPECT_EQ(Count(KIND_EXHAUST), 1);
    EXPECT_LT(flame.CentreX(), ship->CentreX()) << "behind the ship";
}

// Each weapon is held for 2.1 s and then released. The level-3 Charger fires its burst during the
// hold, so all three charged kinds fly. The level-0 and level-1 Spreader alternate plain and
// strong shots, so both kinds show.
TEST_F(ShippedKinds, EveryWeaponAtEveryLevelPutsShotsInFlight) {
    struct Case {
        byte weapon, level;
        std::set<word> kinds;
    } cases[] = {
        {0, 0, {KIND_CHARGED_SHOT}},
        {0, 1, {KIND_STRONG_CHARGED_SHOT}},
        {0, 2, {KIND_FULL_CHARGE_SHOT}},
        {0, 3, {KIND_CHARGED_SHOT, KIND_STRONG_CHARGED_SHOT, KIND_FULL_CHARGE_SHOT}},
        {1, 0, {KIND_SPREAD_SHOT, KIND_STRONG_SPREAD_SHOT}},
        {1, 1, {KIND_SPREAD_SHOT, KIND_STRONG_SPREAD_SHOT}},
        {1, 2, {KIND_SPREAD_SHOT, KIND_STRONG_SPREAD_SHOT, KIND_STRONGEST_SPREAD_SHOT}},
        {1, 3, {KIND_STRONGEST_SPREAD_SHOT, KIND_STAR_SHOT}},
        {2, 0, {KIND_ROCKET}},
        {2, 1, {KIND_BIG_ROCKET}},
        {2, 2, {KIND_SEEKER}},
        {2, 3, {KIND_SEEKER}},
    };
    for (const Case& c : cases) {
        Clear();
        ship = &w.Make(0, KIND_SHIP, 60, 84);
        w.player.weaponKind = w.player.nextWeapon = c.weapon;
        w.player.weaponLevel = c.level;
        HoldFire(true);
        Steps(60, 35); // 2.1 s: a full charge
        HoldFire(false);
        // The release step lets the Charger fire the shot it charged.
        Step(35);
        std::set<word> kinds;
        for (int i = 0; i < ENTITY_SLOTS; ++i) {
            const ClassEntity& e = w.pool[i];
            if (e.kind < KIND_TAP_SHOT || e.kind > KIND_STAR_SHOT) continue;
            kinds.insert(e.kind);
            // Every shot has a behaviour, hit points and group 4, all from the table.
            EXPECT_NE(e.behaviour, nullptr) << e.kind;
            EXPECT_GT(e.hp, 0u) << "a shot survives its first touch of nothing";
            EXPECT_EQ(e.group, 4) << "player's side";
        }
        EXPECT_EQ(kinds, c.kinds) << "weapon " << int(c.weapon) << " level " << int(c.level);
        // Straight shots are on their way right.
        for (int slot : Of(c.weapon == 1 ? KIND_STRONG_SPREAD_SHOT : KIND_CHARGED_SHOT))
            if (w.pool[slot].value == 1024) {
                EXPECT_GT(w.pool[slot].CentreX(), ship->CentreX());
            }
    }
}

// An AutoShot step fires one Rocket, and TransForm turns it into its blast. The blast sets four
// timers that each make another blast later. Within 40 steps (1400 ms) at least two blasts are on
// screen together, and every blast and timer is gone.
TEST_F(ShippedKinds, RocketBlastChainRunsOut) {
    w.player.weaponKind = w.player.nextWeapon = 2;
    w.cfg[CFG_AUTOSHOT] = 1;
    Step(35);
    w.cfg[CFG_AUTOSHOT] = 0;
    ASSERT_EQ(Count(KIND_ROCKET), 1);
    w.pool[Of(KIND_ROCKET)[0]].TransForm(); // as a hit would
    EXPECT_EQ(Count(KIND_ROCKET_BLAST), 1);
    EXPECT_EQ(Count(KIND_TIMER), 4) << "four delayed blasts wait";
    int most = 0;
    for (int i = 0; i < 40; ++i) {
        Step(35);
        most = std::max(most, Count(KIND_ROCKET_BLAST));
    }
    EXPECT_GE(most, 2) << "blasts overlap";
    EXPECT_EQ(Count(KIND_ROCKET_BLAST), 0);
    EXPECT_EQ(Count(KIND_TIMER), 0);
}

// Sub-blasts are keyed by slot and heading so each counts once over the steps it lives. Sixty
// steps of 35 ms give every explosion time to end.
TEST_F(ShippedKinds, ExplosionsMakeThreeSubBlastsAndGo) {
    // The big blast brings a ring explosion of its own: three sub-blasts each.
    const std::pair<word, size_t> cases[] = {{KIND_EXPLOSION, 3}, {KIND_BIG_EXPLOSION, 6}};
    for (const auto& [kind, expected] : cases) {
        Clear();
        w.Make(10, kind, 150, 84);
        std::set<int> subBlasts;
        for (int i = 0; i < 60; ++i) {
            for (int slot : Of(KIND_SUB_BLAST))
                subBlasts.insert(slot * 1000 + w.pool[slot].value);
            Step(35);
        }
        EXPECT_EQ(Count(kind), 0) << kind;
        EXPECT_EQ(Count(KIND_EXPLOSION), 0);
        EXPECT_EQ(subBlasts.size(), expected) << kind;
        EXPECT_EQ(Count(KIND_SUB_BLAST), 0);
    }
}

// Collision runs from the ship in slot 0. Each pickup must turn into something else, a weapon
// pickup must set nextWeapon, and a bonus must add its score. The world is rebuilt after each
// case.
TEST_F(ShippedKinds, PickupsAreCollectedByTouch) {
    struct Case {
        word kind;
        byte nextWeapon;
        dword score;
    } cases[] = {{KIND_PICKUP_CHARGER, 0, 0}, {KIND_PICKUP_SPREADER, 1, 0}, {KIND_PICKUP_ROCKETS, 2, 0},
                 {KIND_PICKUP_100, 0, 100},   {KIND_PICKUP_500, 0, 500},    {KIND_PICKUP_REPAIR, 0, 0}};
    for (const Case& c : cases) {
        w.player.nextWeapon = 0;
        w.player.score = 0;
        ClassEntity& pickup = w.Make(20, c.kind, ship->CentreX(), ship->CentreY());
        w.pool[0].SpriteColission();
        EXPECT_NE(pickup.kind, c.kind) << "collected";
        EXPECT_EQ(w.player.nextWeapon, c.nextWeapon) << c.kind;
        EXPECT_EQ(w.player.score, c.score) << c.kind;
        Clear();
        ship = &w.Make(0, KIND_SHIP, 100, 84);
    }
}

// Each popup is made in slot kind - 200. After 490 ms every one is still there, and at 525 ms none
// is, since a popup lasts 512 ms.
TEST_F(ShippedKinds, PopupsFadeOut) {
    for (word kind = KIND_POPUP_10; kind <= KIND_POPUP_500; ++kind)
        w.Make(word(kind - 200), kind, 150, 84, 100);
    Steps(14, 35);
    for (word kind = KIND_POPUP_10; kind <= KIND_POPUP_500; ++kind)
        EXPECT_EQ(Count(kind), 1);
    Step(35);
    for (word kind = KIND_POPUP_10; kind <= KIND_POPUP_500; ++kind)
        EXPECT_EQ(Count(kind), 0) << "gone at 512 ms";
}

} // namespace
