// The world rules of drevok, stepped with a seeded random source and a fixed frame length.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "world.h"

namespace drevok {
namespace {

// Every test starts from seed 1234, a freshly reset world and a frame length dt of 1. Each sound
// the world plays is appended to sounds, and count tallies them by kind.
class WorldTest : public ::testing::Test {
  protected:
    void SetUp() override {
        SeedRandom(1234);
        w.sound = [this](Sfx s) { sounds.push_back(s); };
        w.ResetGame();
        w.dt = 1;
    }
    int count(Sfx s) const {
        int n = 0;
        for (Sfx x : sounds)
            n += x == s;
        return n;
    }
    // Overwrites a slot with a default Enemy plus the given values. The large type gets 90 by 40
    // and every other type 45 by 20, the sizes SpawnEnemy gives; all types get speed 1.5.
    Enemy& placeEnemy(int slot, float x, float y, int hp = 0, int type = 0) {
        Enemy& e = w.enemies[slot];
        e = Enemy{};
        e.active = true;
        e.type = type;
        e.x = x;
        e.y = y;
        e.width = type == kLargeEnemyType ? 90 : 45;
        e.height = type == kLargeEnemyType ? 40 : 20;
        e.speed = 1.5f;
        e.hitPoints = hp;
        return e;
    }
    World w;
    std::vector<Sfx> sounds;
};

// The result is true when at least one corner of A lies in B, borders included, so it is not
// symmetric: A inside B hits, but B inside A misses. Worked: A at x 155 touches B's right border,
// 110 + 45 = 155, and hits, while 156 misses. A's lower-right corner (80 + 30, 90 + 10) = (110,
// 100) is B's top-left corner and hits.
TEST(CornersOverlap, OneSidedBorderInclusiveTest) {
    struct Case {
        int ax, ay, aw, ah, bx, by, bw, bh;
        bool hit;
    };
    const Case cases[] = {
        {100, 100, 30, 10, 110, 105, 45, 20, true},  // A's lower-right corner inside B
        {155, 100, 30, 10, 110, 100, 45, 20, true},  // A's top-left corner on B's right border
        {156, 100, 30, 10, 110, 100, 45, 20, false}, // one pixel past it
        {80, 90, 30, 10, 110, 100, 45, 20, true},    // A's lower-right corner exactly on B's top-left
        {79, 90, 30, 10, 110, 100, 45, 20, false},
        {0, 0, 100, 100, 10, 10, 20, 20, false},   // B wholly inside A: no corner of A in B
        {100, 40, 10, 100, 90, 80, 40, 10, false}, // a cross without a corner inside
        {10, 10, 20, 20, 0, 0, 100, 100, true},    // A wholly inside B
    };
    for (const Case& c : cases)
        EXPECT_EQ(CornersOverlap(c.ax, c.ay, c.aw, c.ah, c.bx, c.by, c.bw, c.bh), c.hit)
            << "A=(" << c.ax << "," << c.ay << "," << c.aw << "," << c.ah << ") B=(" << c.bx << "," << c.by
            << "," << c.bw << "," << c.bh << ")";
}

// Every value must fall in 0 to n - 1 even for n = 2^30, and reseeding with the same value repeats
// the sequence.
TEST(RandomInt, StaysInRangeForLargeRanges) {
    SeedRandom(99);
    // With the product taken in 32 bits, n * rand() overflows and gives negative or too-large values.
    for (int n : {2, 8, 195, 1000, 1 << 20, 1 << 30}) {
        for (int i = 0; i < 2000; ++i) {
            const int v = RandomInt(n);
            ASSERT_GE(v, 0) << "n=" << n;
            ASSERT_LT(v, n) << "n=" << n;
        }
    }
    SeedRandom(7);
    const int a = RandomInt(1000), b = RandomInt(1000);
    SeedRandom(7);
    EXPECT_EQ(RandomInt(1000), a);
    EXPECT_EQ(RandomInt(1000), b);
}

// Counts the gap in whole 16 ms units, capped at 10: 15 ms gives 0, 31 ms gives 1, 32 ms gives 2,
// 160 ms gives 10, and 176 ms, which would be 11, also gives 10.
TEST(FrameUnits, WholeUnitsOf16msClampedAt10) {
    const struct {
        float now, last;
        int units;
    } cases[] = {{1015, 1000, 0},  {1016, 1000, 1},  {1031, 1000, 1}, {1032, 1000, 2},
                 {1160, 1000, 10}, {1176, 1000, 10}, {6000, 1000, 10}};
    for (const auto& c : cases)
        EXPECT_EQ(FrameUnits(c.now, c.last), c.units) << c.now - c.last << " ms";
}

// Single flags give east 1, south 3, west 5 and north 7; no flag gives 0. Mixed flags resolve by
// the first rule that matches: north with south gives 7, east with west gives 1, all four give 1,
// and west, north and south give 6.
TEST(ChooseFireDirection, FirstMatchingRule) {
    const struct {
        bool west, east, north, south;
        int direction;
    } cases[] = {
        {false, false, false, false, 0}, {false, true, false, false, 1}, {false, false, true, false, 7},
        {false, false, false, true, 3},  {false, true, false, true, 2},  {false, false, true, true, 7},
        {false, true, true, false, 8},   {false, true, true, true, 7},   {true, false, false, false, 5},
        {true, true, false, false, 1},   {true, false, true, false, 6},  {true, false, false, true, 4},
        {true, true, true, true, 1},     {true, false, true, true, 6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseFireDirection(c.west, c.east, c.north, c.south), c.direction)
            << c.west << c.east << c.north << c.south;
}

// ResetGame clears enemies, stars and power-ups, and restores ship position, lives, score, weapon
// level and the values UpdateDifficulty raised, but leaves explosions running.
TEST_F(WorldTest, ResetGameGivesStartValuesAndKeepsExplosions) {
    w.SpawnExplosion(10, 10);
    w.SpawnEnemy();
    w.SpawnStar();
    w.SpawnPowerUp(5, 5);
    w.score = 4000;
    w.lives = 1;
    w.weaponLevel = 3;
    w.gameOver = true;
    w.UpdateDifficulty();
    w.ResetGame();
    EXPECT_FALSE(w.gameOver);
    EXPECT_FALSE(w.enemies[0].active);
    EXPECT_FALSE(w.stars[0].active);
    EXPECT_FALSE(w.powerUps[0].active);
    EXPECT_TRUE(w.explosions[0].active);
    EXPECT_EQ(w.shipX, 147);
    EXPECT_EQ(w.shipY, 214);
    EXPECT_EQ(w.lives, 3);
    EXPECT_EQ(w.score, 0);
    EXPECT_EQ(w.weaponLevel, 1);
    EXPECT_EQ(w.baseHitPoints, 0);
    EXPECT_EQ(w.shotsPerVolley, 1);
    EXPECT_EQ(w.volleySpacing, 60);
    EXPECT_EQ(w.volleyPeriod, 200);
}

TEST_F(WorldTest, SpawnTakesFirstFreeSlotAndNothingWhenFull) {
    placeEnemy(0, 200, 100);
    placeEnemy(2, 200, 100);
    // Slot 1 is the first free slot between the occupied 0 and 2, and the new enemy starts at the
    // right edge, x 320.
    w.SpawnEnemy();
    EXPECT_TRUE(w.enemies[1].active);
    EXPECT_EQ(w.enemies[1].x, 320);
    EXPECT_FALSE(w.enemies[3].active);

    for (int i = 0; i < kEnemySlots; ++i)
        placeEnemy(i, float(i), 100);
    // With every slot taken, SpawnEnemy changes nothing; each enemy keeps its marker x.
    w.SpawnEnemy();
    for (int i = 0; i < kEnemySlots; ++i)
        EXPECT_EQ(w.enemies[i].x, float(i));

    // A full enemy-shot pool loses the volley shot, and no fire sound plays.
    for (EnemyShot& s : w.enemyShots)
        s.active = true;
    w.FireEnemyShot(300, 100);
    EXPECT_EQ(count(Sfx::EnemyFire), 0);
    // Freeing one slot deep in the pool is enough: the next shot lands in slot 321, and the fire
    // sound plays once.
    w.enemyShots[321].active = false;
    w.FireEnemyShot(300, 100);
    EXPECT_TRUE(w.enemyShots[321].active);
    EXPECT_EQ(count(Sfx::EnemyFire), 1);
}

// Over 40 resets with base hit points 3, every type 0 to 7 must appear. Types 0 to 2 start at a
// random y from 25 to 219, types 3 and 4 at 219, and types 5 and 6 at 25. The large type 7 starts
// at a random y from 25 to 199 with 6 hit points, against 3 for the others.
TEST_F(WorldTest, SpawnedEnemiesFollowTheirType) {
    w.baseHitPoints = 3;
    std::vector<bool> seen(8, false);
    for (int round = 0; round < 40; ++round) {
        w.ResetGame();
        w.baseHitPoints = 3;
        for (int i = 0; i < kEnemySlots; ++i)
            w.SpawnEnemy();
        for (const Enemy& e : w.enemies) {
            ASSERT_TRUE(e.active);
            ASSERT_GE(e.type, 0);
            ASSERT_LE(e.type, 7);
            seen[size_t(e.type)] = true;
            EXPECT_EQ(e.x, 320);
            if (e.type <= 2) {
                EXPECT_GE(e.y, 25);
                EXPECT_LT(e.y, 220);
            } else if (e.type <= 4) {
                EXPECT_EQ(e.y, 219);
            } else if (e.type <= 6) {
                EXPECT_EQ(e.y, 25);
            } else {
                EXPECT_GE(e.y, 25);
                EXPECT_LT(e.y, 200);
            }
            EXPECT_EQ(e.width, e.type == 7 ? 90 : 45);
            EXPECT_EQ(e.height, e.type == 7 ? 40 : 20);
            EXPECT_EQ(e.hitPoints, e.type == 7 ? 6 : 3);
        }
    }
    for (int t = 0; t < 8; ++t)
        EXPECT_TRUE(seen[size_t(t)]) << "type " << t << " never spawned";
}

// For each level and direction, a volley plays one fire sound and restarts the cooldown at 0.
// Level 1 fires along d only, level 2 adds side d - 1, and level 3 also adds d + 1, wrapping
// between 1 and 8. Shots fill slots from 0 in that order.
TEST_F(WorldTest, FireAtEveryDirectionAndWeaponLevel) {
    for (int level = 1; level <= 3; ++level) {
        for (int d = 1; d <= 8; ++d) {
            w.ResetGame();
            sounds.clear();
            w.weaponLevel = level;
            w.fireDirection = d;
            w.fireCooldown = 7.0f;
            w.FirePlayerShots();
            EXPECT_EQ(w.fireCooldown, 0);
            EXPECT_EQ(count(Sfx::PlayerFire), 1);
            const int left = d == 1 ? 8 : d - 1, right = d == 8 ? 1 : d + 1;
            std::vector<int> sides = {d};
            if (level >= 2) sides.push_back(left);
            if (level == 3) sides.push_back(right);
            for (int i = 0; i < kPlayerShotSlots; ++i)
                EXPECT_EQ(w.playerShots[i].active, i < int(sides.size()))
                    << "level " << level << " dir " << d;
            // Each shot travels in direction d but starts from its side k: the ship's point 45 ×
            // DirectionX(k), 20 × DirectionY(k) away from 147,214, moved back 10 along k. For a
            // side with DirectionX 1, that gives x = 147 + 45 - 10 = 182.
            for (size_t i = 0; i < sides.size(); ++i) {
                const PlayerShot& p = w.playerShots[i];
                const int k = sides[i];
                EXPECT_EQ(p.direction, d);
                // One step behind the ship's side point, so that the first move brings it there.
                // One step behind the ship's side point, so that the first move brings it there.
                EXPECT_FLOAT_EQ(p.x, 147.0f + 45 * DirectionX(k) - 10.0f * DirectionX(k))
                    << level << "/" << d;
                EXPECT_FLOAT_EQ(p.y, 214.0f + 20 * DirectionY(k) - 10.0f * DirectionY(k))
                    << level << "/" << d;
            }
        }
    }
    // Below the fire delay nothing is fired.
    w.ResetGame();
    sounds.clear();
    // 6.9 is below the fire delay, whereas the 7 used above fired.
    w.fireCooldown = 6.9f;
    w.FirePlayerShots();
    EXPECT_FALSE(w.playerShots[0].active);
    EXPECT_TRUE(sounds.empty());
}

// With only slot 40 free, a level-3 volley places one shot there and drops the other two. It still
// plays one sound and restarts the cooldown.
TEST_F(WorldTest, FireSkipsShotsWithoutASlotButPlacesTheOthers) {
    for (PlayerShot& p : w.playerShots)
        p.active = true;
    w.playerShots[40].active = false;
    w.weaponLevel = 3;
    w.fireDirection = 1;
    w.fireCooldown = 10;
    w.FirePlayerShots();
    EXPECT_TRUE(w.playerShots[40].active);
    EXPECT_EQ(count(Sfx::PlayerFire), 1);
    EXPECT_EQ(w.fireCooldown, 0);

    // With no free slot at all nothing is placed and no fire sound plays, but the cooldown restarts.
    w.playerShots[40].active = true;
    w.fireCooldown = 10;
    sounds.clear();
    w.FirePlayerShots();
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(w.fireCooldown, 0);
}

// The shot advances 10 and is checked against every enemy, so both are struck, and each hit adds
// 100, giving 200. The enemy with 0 hit points explodes at its x; the other loses a hit point and
// flashes; the shot is spent.
TEST_F(WorldTest, ShotsHitSeveralEnemiesAndHitPointsCount) {
    placeEnemy(0, 200, 100, 0);
    placeEnemy(1, 205, 102, 1);
    PlayerShot& p = w.playerShots[0];
    p.active = true;
    p.direction = 1;
    p.x = 185; // moves to 195: its right corners lie inside both enemies
    p.y = 103;
    w.UpdateShots();
    EXPECT_EQ(w.score, 200);
    EXPECT_FALSE(p.active);
    EXPECT_FALSE(w.enemies[0].active);
    EXPECT_TRUE(w.explosions[0].active);
    EXPECT_EQ(w.explosions[0].x, 200);
    EXPECT_EQ(count(Sfx::EnemyDestroyed), 1);
    EXPECT_TRUE(w.enemies[1].active);
    EXPECT_TRUE(w.enemies[1].flash);
    EXPECT_EQ(w.enemies[1].hitPoints, 0);

    // The second hit destroys the enemy that had one hit point.
    p.active = true;
    p.x = 185;
    p.y = 103;
    w.UpdateShots();
    EXPECT_FALSE(w.enemies[1].active);
    EXPECT_EQ(w.score, 300);
    EXPECT_EQ(count(Sfx::EnemyDestroyed), 2);
}

// Cases after one move: direction 1 from x 300 stays, but from 310 is dropped. Direction 7 from y
// 36 stays, but from 30 is dropped. Direction 5 from x 11 stays, but from 10 is dropped. Each
// dropped shot also has its x set to 0.
TEST_F(WorldTest, ShotsLeavingTheFieldAreDropped) {
    const struct {
        float x, y;
        int direction;
        bool stays;
    } cases[] = {{300, 100, 1, true},  {310, 100, 1, false}, {100, 30, 7, false}, {100, 36, 7, true},
                 {100, 230, 3, false}, {10, 100, 5, false},  {11, 100, 5, true}};
    for (const auto& c : cases) {
        w.ResetGame();
        PlayerShot& p = w.playerShots[0];
        p.active = true;
        p.direction = c.direction;
        p.x = c.x;
        p.y = c.y;
        w.UpdateShots();
        EXPECT_EQ(p.active, c.stays) << c.x << "," << c.y << " dir " << c.direction;
        if (!c.stays) {
            EXPECT_EQ(p.x, 0);
        }
    }
}

// The shot starts 10 pixels from the enemy, toward smaller x, and moves 2 per update. Heading 3π/2
// points toward smaller x (ship to the left) and π toward larger y (ship below). A ship at the
// firing point itself gives heading 0.
TEST_F(WorldTest, EnemyShotsAimAtTheShip) {
    w.shipX = 100;
    w.shipY = 100;
    w.FireEnemyShot(300, 100);
    EnemyShot& s = w.enemyShots[0];
    EXPECT_NEAR(s.heading, 3 * M_PI / 2, 1e-5);
    EXPECT_EQ(s.x, 290);
    EXPECT_EQ(s.speed, 2.0f);
    w.UpdateShots();
    EXPECT_NEAR(s.x, 288, 1e-4);
    EXPECT_NEAR(s.y, 100, 1e-4);

    w.shipX = 300;
    w.shipY = 200;
    w.FireEnemyShot(300, 100);
    EXPECT_NEAR(w.enemyShots[1].heading, M_PI, 1e-5);
    w.shipX = 300;
    w.shipY = 100;
    w.FireEnemyShot(300, 100);
    EXPECT_EQ(w.enemyShots[2].heading, 0);
    EXPECT_EQ(count(Sfx::EnemyFire), 3);
}

// A hit costs a life, starts 50 units of invulnerability, drops the weapon one level, removes the
// shot and plays ShipHit once.
TEST_F(WorldTest, ShipHitCostsALifeAndGivesInvulnerability) {
    w.weaponLevel = 2;
    auto shootAtShip = [&](int slot) {
        EnemyShot& s = w.enemyShots[slot];
        s.active = true;
        s.heading = 0;
        s.speed = 0;
        s.x = w.shipX + 5;
        s.y = w.shipY + 5;
    };
    shootAtShip(0);
    w.UpdateShots();
    EXPECT_EQ(w.lives, 2);
    EXPECT_EQ(w.invulnerability, 50);
    EXPECT_EQ(w.weaponLevel, 1);
    EXPECT_FALSE(w.enemyShots[0].active);
    EXPECT_EQ(count(Sfx::ShipHit), 1);

    // While invulnerable, shots pass through.
    shootAtShip(1);
    // A shot with speed 0 sitting on the ship stays active through 49 invulnerable updates. The
    // counter falls one per tick to 1 and stops at 0, and the next update hits.
    for (int i = 0; i < 49; ++i) {
        w.UpdateShots();
        w.TickInvulnerability();
    }
    EXPECT_EQ(w.lives, 2);
    EXPECT_TRUE(w.enemyShots[1].active);
    EXPECT_EQ(w.invulnerability, 1);
    w.TickInvulnerability();
    w.TickInvulnerability();
    EXPECT_EQ(w.invulnerability, 0);
    w.UpdateShots();
    EXPECT_EQ(w.lives, 1);
    EXPECT_EQ(w.weaponLevel, 1); // never below level 1
}

// With dt 2 and speed 1.5, each enemy moves 3 pixels per update: type 1 only left, type 3 up, type
// 5 down, and the large type 7 left from 230 to 227.
TEST_F(WorldTest, EnemiesMoveFireAndLeave) {
    Enemy& flat = placeEnemy(0, 300, 100, 0, 1);
    Enemy& rising = placeEnemy(1, 300, 219, 0, 3);
    Enemy& falling = placeEnemy(2, 300, 25, 0, 5);
    Enemy& large = placeEnemy(3, 230, 100, 0, 7);
    w.dt = 2;
    w.UpdateEnemies();
    EXPECT_EQ(flat.x, 297);
    EXPECT_EQ(flat.y, 100);
    EXPECT_EQ(rising.y, 216);
    EXPECT_EQ(falling.y, 28);
    EXPECT_EQ(large.x, 227);
    // The first shot of a volley leaves in the first frame; the large enemy fires two.
    int shots = 0;
    for (const EnemyShot& s : w.enemyShots)
        shots += s.active;
    EXPECT_EQ(shots, 5);
    w.UpdateEnemies();
    EXPECT_EQ(large.x, 227); // it stops just below 229 and stays
    // After 400 more updates, the three moving enemies have left the field and are inactive, with
    // flat's x reset to 0, while the large one holds its place.
    for (int i = 0; i < 400; ++i)
        w.UpdateEnemies();
    EXPECT_TRUE(large.active);
    EXPECT_FALSE(flat.active);
    EXPECT_EQ(flat.x, 0);
    EXPECT_FALSE(rising.active);
    EXPECT_FALSE(falling.active);
}

// The large enemy is held still, so only the volley timer decides when it fires; fire frames are
// read from the EnemyFire sounds.
TEST_F(WorldTest, VolleysFollowCountSpacingAndPeriod) {
    w.score = 3000;
    w.UpdateDifficulty(); // 3 shots, spacing 30, period 110
    Enemy& e = placeEnemy(0, 230, 100, 0, 7);
    e.speed = 0;
    std::vector<int> fireFrames;
    for (int frame = 1; frame <= 240; ++frame) {
        const int before = count(Sfx::EnemyFire);
        w.UpdateEnemies();
        if (count(Sfx::EnemyFire) > before) fireFrames.push_back(frame);
    }
    // Timer 1, 30, 60 in the first period of 110, then again after the reset.
    const std::vector<int> expected = {1, 30, 60, 111, 140, 170, 221};
    EXPECT_EQ(fireFrames, expected);
}

// Base hit points rise by one at 1000, 2000, 3000 and 4000, stay 4 until 25000, then rise one per
// 5000 to 8 at 40000 and stay there. Shots, spacing and period change only at 1000, 2000, 3000,
// 4000, 5000 and 7000, so 6500 still matches the 5000 row.
TEST_F(WorldTest, DifficultyTableRows) {
    const struct {
        int score, hp, shots, spacing, period;
    } rows[] = {{0, 0, 1, 60, 200},    {999, 0, 1, 60, 200},  {1000, 1, 2, 40, 140},  {2000, 2, 2, 30, 80},
                {3000, 3, 3, 30, 110}, {4000, 4, 3, 20, 90},  {5000, 4, 4, 20, 110},  {6500, 4, 4, 20, 110},
                {7000, 4, 4, 10, 90},  {24999, 4, 4, 10, 90}, {25000, 5, 4, 10, 90},  {30000, 6, 4, 10, 90},
                {35000, 7, 4, 10, 90}, {40000, 8, 4, 10, 90}, {2000000, 8, 4, 10, 90}};
    for (const auto& r : rows) {
        w.ResetGame();
        w.score = r.score;
        w.UpdateDifficulty();
        EXPECT_EQ(w.baseHitPoints, r.hp) << r.score;
        EXPECT_EQ(w.shotsPerVolley, r.shots) << r.score;
        EXPECT_EQ(w.volleySpacing, r.spacing) << r.score;
        EXPECT_EQ(w.volleyPeriod, r.period) << r.score;
    }
}

// Each case collects one power-up and must play exactly one sound. Fire power raises the weapon
// level up to 3 with a level sound, and at level 3 plays Points100 instead. Extra life adds a life
// but not beyond 9. Every type scores 100 except Points500, which scores 500.
TEST_F(WorldTest, PowerUpEffects) {
    const struct {
        int type, lives, level;
        int livesAfter, levelAfter, scoreGain;
        Sfx sound;
    } cases[] = {
        {kFirePower, 3, 1, 3, 2, 100, Sfx::WeaponLevel2}, {kFirePower, 3, 2, 3, 3, 100, Sfx::WeaponLevel3},
        {kFirePower, 3, 3, 3, 3, 100, Sfx::Points100},    {kExtraLife, 3, 1, 4, 1, 100, Sfx::ExtraLife},
        {kExtraLife, 9, 1, 9, 1, 100, Sfx::ExtraLife},    {kPoints100, 3, 1, 3, 1, 100, Sfx::Points100},
        {kPoints500, 3, 1, 3, 1, 500, Sfx::Points500},
    };
    for (const auto& c : cases) {
        w.ResetGame();
        sounds.clear();
        w.lives = c.lives;
        w.weaponLevel = c.level;
        PowerUp& p = w.powerUps[0];
        p.active = true;
        p.type = c.type;
        p.x = w.shipX + 41; // after drifting one pixel, the ship's right corners are inside it
        p.y = w.shipY + 5;
        w.UpdatePowerUps();
        EXPECT_FALSE(p.active) << "type " << c.type;
        EXPECT_EQ(w.lives, c.livesAfter) << "type " << c.type;
        EXPECT_EQ(w.weaponLevel, c.levelAfter) << "type " << c.type;
        EXPECT_EQ(w.score, c.scoreGain) << "type " << c.type;
        ASSERT_EQ(sounds.size(), 1u);
        EXPECT_EQ(sounds[0], c.sound) << "type " << c.type;
    }
    // A power-up wholly inside the ship's box has none of the ship's corners inside it.
    w.ResetGame();
    // A power-up drifts one pixel left per update, here from shipX + 12 to shipX + 11, and it is
    // not collected even though it lies in the ship's box.
    PowerUp& inside = w.powerUps[0];
    inside.active = true;
    inside.type = kPoints500;
    inside.x = w.shipX + 12;
    inside.y = w.shipY;
    w.UpdatePowerUps();
    EXPECT_TRUE(inside.active);
    EXPECT_EQ(inside.x, w.shipX + 11);
    EXPECT_EQ(w.score, 0);
}

// On the last life, each kill drops an extra-life power-up at the enemy's x into the next free
// slot, so five kills fill slots 0 to 4.
TEST_F(WorldTest, LastLifeMakesEveryKillDropAnExtraLife) {
    w.lives = 1;
    for (int i = 0; i < 5; ++i) {
        placeEnemy(0, 200, 100, 0);
        PlayerShot& p = w.playerShots[0];
        p.active = true;
        p.direction = 1;
        p.x = 185;
        p.y = 103;
        w.UpdateShots();
        ASSERT_TRUE(w.powerUps[i].active);
        EXPECT_EQ(w.powerUps[i].type, kExtraLife);
        EXPECT_EQ(w.powerUps[i].x, 200);
    }
    // With more lives, drops are random: types 0 to 3, or nothing.
    w.ResetGame();
    int drops = 0;
    // SpawnPowerUp sometimes drops nothing, so it is called until every slot is active, at most
    // 200 times; every type dropped is 0 to 3.
    for (int i = 0; i < 200; ++i) {
        w.SpawnPowerUp(10, 10);
        drops = 0;
        for (const PowerUp& p : w.powerUps)
            drops += p.active;
        if (drops == kPowerUpSlots) break;
    }
    EXPECT_EQ(drops, kPowerUpSlots);
    for (const PowerUp& p : w.powerUps)
        EXPECT_LE(p.type, 3);
    // Once the pool is full nothing more is dropped.
    w.SpawnPowerUp(20, 20);
    for (const PowerUp& p : w.powerUps)
        EXPECT_EQ(p.x, 10);
}

// An explosion runs through frames 0 to 9: after nine updates it is on frame 9, and the tenth ends
// it and resets frame to 0. A star spawned at x 320 survives 63 updates of dt 10 and is gone on
// the 64th. Invulnerability already at 0 stays at 0.
TEST_F(WorldTest, ExplosionsStarsAndInvulnerabilityRunOut) {
    w.SpawnExplosion(3, 4);
    for (int i = 0; i < 9; ++i)
        w.UpdateExplosions();
    EXPECT_TRUE(w.explosions[0].active);
    EXPECT_EQ(w.explosions[0].frame, 9);
    w.UpdateExplosions();
    EXPECT_FALSE(w.explosions[0].active);
    EXPECT_EQ(w.explosions[0].frame, 0);

    w.SpawnStar();
    EXPECT_EQ(w.stars[0].x, 320);
    w.dt = 10;
    for (int i = 0; i < 63; ++i)
        w.UpdateStars();
    EXPECT_TRUE(w.stars[0].active);
    w.UpdateStars();
    EXPECT_FALSE(w.stars[0].active);

    w.TickInvulnerability();
    EXPECT_EQ(w.invulnerability, 0);
}

// MoveShip moves along an axis only while the ship is inside its bound on that axis, and one move
// may carry it past that bound. From y 26, a step of 2 up reaches 24, and up then no longer moves
// it. Diagonally with dt 3, each axis moves 6: x goes from 273 to 279 and stops, while y keeps
// going to 112. At speed 5, x goes from 3 to -2 and stops.
TEST_F(WorldTest, ShipMovesOnlyFromInsideItsBounds) {
    w.shipY = 26;
    HeldDirections up;
    up.up = true;
    MoveShip(w, up);
    EXPECT_EQ(w.shipY, 24);
    MoveShip(w, up);
    EXPECT_EQ(w.shipY, 24);

    HeldDirections diagonal;
    diagonal.downRight = true;
    w.shipX = 273;
    w.shipY = 100;
    w.dt = 3;
    MoveShip(w, diagonal);
    EXPECT_EQ(w.shipX, 279);
    EXPECT_EQ(w.shipY, 106);
    MoveShip(w, diagonal);
    EXPECT_EQ(w.shipX, 279);
    EXPECT_EQ(w.shipY, 112);

    w.shipSpeed = 5;
    w.dt = 1;
    HeldDirections left;
    left.left = true;
    w.shipX = 3;
    MoveShip(w, left);
    EXPECT_EQ(w.shipX, -2);
    MoveShip(w, left);
    EXPECT_EQ(w.shipX, -2);
}

} // namespace
} // namespace drevok
