/*
 * Runs the rules of one game on a World. Each spawn claims the first inactive slot of a fixed
 * pool, and a full pool silently drops the spawn. Each update call moves its pool by dt, which
 * FrameUnits measures in 16 ms units. Collisions feed the score, the lives and the weapon level.
 * UpdateDifficulty then retunes enemy toughness and fire from the score. Randomness comes from the
 * C rand generator, seeded on the first RandomInt call unless SeedRandom ran first.
 */
#include "world.h"

#include <cmath>
#include <cstdlib>

#include "host.h"

namespace drevok {

namespace {

// Index 0 means no movement. Index 1 is east, and with screen y growing downward the directions go
// clockwise: 3 is (0,1) south, 5 is west and 7 is (0,-1) north.
const int kDirX[9] = {0, 1, 1, 0, -1, -1, -1, 0, 1};
const int kDirY[9] = {0, 0, 1, 1, 1, 0, -1, -1, -1};

bool gSeeded = false;

// Rows ascend by minScore. At score 3500, the 1000, 2000 and 3000 rows apply in turn, leaving 3
// hit points, 3 shots, spacing 30 and period 110.
const DifficultyRow kDifficulty[] = {
    {1000, 1, 2, 40, 140}, {2000, 2, 2, 30, 80},  {3000, 3, 3, 30, 110}, {4000, 4, 3, 20, 90},
    {5000, 4, 4, 20, 110}, {6000, 4, 4, 20, 110}, {7000, 4, 4, 10, 90},  {8000, 4, 4, 10, 90},
    {9000, 4, 4, 10, 90},  {10000, 4, 4, 10, 90}, {25000, 5, 4, 10, 90}, {30000, 6, 4, 10, 90},
    {35000, 7, 4, 10, 90}, {40000, 8, 4, 10, 90},
};

// Bounds a shot must stay strictly inside to live on.
bool InsideField(float x, float y) {
    return 25 < y && y < 239 && 0 < x && x < 319;
}

} // namespace

int DirectionX(int direction) {
    // Direction 0 and any out-of-range value give a zero component, so a shot with such a
    // direction stands still.
    return direction >= 1 && direction <= 8 ? kDirX[direction] : 0;
}
int DirectionY(int direction) {
    return direction >= 1 && direction <= 8 ? kDirY[direction] : 0;
}

void SeedRandom(uint32_t seed) {
    std::srand(seed);
    gSeeded = true;
}

// Computes floor(n * draw / 2^31). For n 8 and a draw of 2^30, this gives 4.
int RandomInt(int n) {
    if (!gSeeded) SeedRandom(host_seed(uint32_t(host_time())));
    // n * rand() overflows 32 bits for any n above 1 with a large draw: keep the product wide.
    return int((int64_t(n) * int64_t(std::rand())) / (int64_t(1) << 31));
}

// Only A's corners are tested, so argument order matters. A at (0,0) sized 10x10 fully covering B
// at (2,2) sized 3x3 gives false, because no corner of A falls in B's 2 to 5 range.
bool CornersOverlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh) {
    const int cx[4] = {ax, ax + aw, ax + aw, ax};
    const int cy[4] = {ay, ay, ay + ah, ay + ah};
    for (int i = 0; i < 4; ++i)
        if (bx <= cx[i] && cx[i] <= bx + bw && by <= cy[i] && cy[i] <= by + bh) return true;
    return false;
}

const DifficultyRow* DifficultyTable(int* count) {
    // The count pointer may be null when only the rows are wanted.
    if (count) *count = int(sizeof kDifficulty / sizeof kDifficulty[0]);
    return kDifficulty;
}

// Explosions, fireCooldown and fireDirection are left as they were.
void World::ResetGame() {
    gameOver = false;
    for (Enemy& e : enemies) {
        e.active = false;
        e.x = e.y = 0;
        e.volleyTimer = 0;
    }
    for (EnemyShot& s : enemyShots) {
        s.active = false;
        s.x = s.y = 0;
    }
    for (PlayerShot& s : playerShots) {
        s.active = false;
        s.x = s.y = 0;
    }
    for (Star& s : stars) {
        s.active = false;
        s.x = s.y = 0;
    }
    for (PowerUp& p : powerUps) {
        p.active = false;
        p.x = p.y = 0;
    }
    shipX = 147;
    shipY = 214;
    lives = 3;
    score = 0;
    invulnerability = 0;
    weaponLevel = 1;
    baseHitPoints = 0;
    shotsPerVolley = 1;
    volleySpacing = 60;
    volleyPeriod = 200;
}

// Type 0 to 2 flies straight from a random height. Type 3 to 4 starts at the bottom and climbs,
// and type 5 to 6 starts at y 25 and descends. Type 7 is double size with double hit points.
void World::SpawnEnemy() {
    for (Enemy& e : enemies) {
        if (e.active) continue;
        e.active = true;
        e.x = 320;
        e.type = RandomInt(8);
        e.flash = false;
        e.width = 45;
        e.height = 20;
        e.speed = 1.5f;
        e.hitPoints = baseHitPoints;
        e.volleyCount = 0;
        e.volleyTimer = 0;
        if (e.type <= 2) {
            e.y = float(25 + RandomInt(195));
        } else if (e.type <= 4) {
            e.y = 219;
        } else if (e.type <= 6) {
            e.y = 25;
        } else {
            e.y = float(25 + RandomInt(175));
            e.width = 90;
            e.height = 40;
            e.hitPoints = 2 * baseHitPoints;
        }
        return;
    }
}

void World::SpawnStar() {
    for (Star& s : stars) {
        if (s.active) continue;
        s.active = true;
        s.x = 320;
        s.y = float(25 + RandomInt(215));
        s.speed = 0.5f;
        return;
    }
}

void World::SpawnPowerUp(int x, int y) {
    for (PowerUp& p : powerUps) {
        if (p.active) continue;
        // With one life left the drop is always an extra life. Otherwise types 4 to 7 drop
        // nothing.
        int type = lives == 1 ? kExtraLife : RandomInt(8);
        // Returns before the slot is marked active, so the slot stays free.
        if (type > 3) return;
        p.active = true;
        p.type = type;
        p.x = float(x);
        p.y = float(y);
        return;
    }
}

void World::SpawnExplosion(float x, float y) {
    for (Explosion& e : explosions) {
        if (e.active) continue;
        e.active = true;
        e.frame = 0;
        e.x = x;
        e.y = y;
        return;
    }
}

void World::FirePlayerShots() {
    // The cooldown resets to 0 even when no shot slot was free.
    if (fireCooldown < fireDelay) return;
    const int d = fireDirection;
    const float s = dt * shotSpeed;
    auto place = [&](int from) {
        for (PlayerShot& p : playerShots) {
            if (p.active) continue;
            const int cx = DirectionX(from), cy = DirectionY(from);
            p.active = true;
            p.direction = d;
            // Every shot travels along d. The neighbouring directions only move where the side
            // shots start, so the spread shots fly parallel. One step is subtracted so that the
            // first UpdateShots move lands the shot at the offset.
            p.x = shipX + float(kShipWidth * cx) - s * float(cx);
            p.y = shipY + float(kShipHeight * cy) - s * float(cy);
            return true;
        }
        return false;
    };
    if (place(d)) play(Sfx::PlayerFire);
    // Wraps around the ring, so 1 goes to 8 and 8 goes to 1.
    if (weaponLevel >= 2) place(d == 1 ? 8 : d - 1);
    if (weaponLevel == 3) place(d == 8 ? 1 : d + 1);
    fireCooldown = 0;
}

void World::FireEnemyShot(float ex, float ey) {
    for (EnemyShot& s : enemyShots) {
        if (s.active) continue;
        // Aims at the ship's top-left corner. For a ship straight below, dx is 0 and the heading
        // is pi. Then sin gives no x movement and minus cos gives downward y.
        const double dx = double(shipX) - ex, dy = double(shipY) - ey;
        // atan2(dx, -dy) is the clockwise angle from straight up.
        double heading = (dx == 0 && dy == 0) ? 0.0 : std::atan2(dx, -dy);
        // Keeps the heading in 0 to 2 pi.
        if (heading < 0) heading += 2 * M_PI;
        s.active = true;
        s.heading = float(heading);
        s.x = ex - 10;
        s.y = ey;
        s.speed = 2.0f;
        play(Sfx::EnemyFire);
        return;
    }
}

void World::UpdateShots() {
    const float step = dt * shotSpeed;
    for (PlayerShot& p : playerShots) {
        if (!p.active) continue;
        p.x += step * float(DirectionX(p.direction));
        p.y += step * float(DirectionY(p.direction));
        // The loop keeps scanning after the shot is deactivated. One shot can therefore hit
        // several overlapping enemies in one step, scoring 100 for each.
        for (Enemy& e : enemies) {
            if (!e.active) continue;
            if (!CornersOverlap(int(p.x), int(p.y), kPlayerShotWidth, kPlayerShotHeight, int(e.x), int(e.y),
                                e.width, e.height))
                continue;
            score += 100;
            p.active = false;
            // An enemy with n hit points dies on hit n+1. With baseHitPoints 4, a normal enemy
            // takes 5 hits and a large one takes 9.
            if (e.hitPoints < 1) {
                e.active = false;
                SpawnExplosion(e.x, e.y);
                play(Sfx::EnemyDestroyed);
                SpawnPowerUp(int(e.x), int(e.y));
            } else {
                --e.hitPoints;
                e.flash = true;
            }
        }
        // This is checked after the collisions, so a shot can still hit on the step it leaves the
        // field.
        if (!InsideField(p.x, p.y)) {
            p.active = false;
            p.x = p.y = 0;
        }
    }
    for (EnemyShot& s : enemyShots) {
        if (!s.active) continue;
        const float d = s.speed * dt;
        s.x += std::sin(s.heading) * d;
        s.y -= std::cos(s.heading) * d;
        // While the ship is invulnerable, shots pass through and stay active. Lives can reach zero
        // here without gameOver being set.
        if (invulnerability == 0 && CornersOverlap(int(s.x), int(s.y), kEnemyShotSize, kEnemyShotSize,
                                                   int(shipX), int(shipY), kShipWidth, kShipHeight)) {
            --lives;
            // TickInvulnerability lowers this by one per call.
            invulnerability = 50;
            s.active = false;
            play(Sfx::ShipHit);
            if (weaponLevel > 1) --weaponLevel;
        }
        if (!InsideField(s.x, s.y)) {
            s.active = false;
            s.x = s.y = 0;
        }
    }
}

void World::UpdateEnemies() {
    for (Enemy& e : enemies) {
        if (!e.active) continue;
        const float s = e.speed * dt;
        if (e.type <= 2) {
            e.x -= s;
        } else if (e.type <= 4) {
            e.x -= s;
            e.y -= s;
        } else if (e.type <= 6) {
            e.x -= s;
            e.y += s;
        } else if (e.x >= 229) {
            e.x -= s;
        }
        e.volleyTimer += dt;
        // Shot k of a volley fires once the timer reaches spacing times k. With 3 shots and
        // spacing 30, shots fire at 0, 30 and 60, and the volley restarts at the period. At most
        // one volley shot fires per call.
        if (e.volleyCount < shotsPerVolley && e.volleyTimer >= float(volleySpacing * e.volleyCount)) {
            FireEnemyShot(e.x, e.y);
            if (e.type == kLargeEnemyType) FireEnemyShot(e.x, e.y + 40);
            ++e.volleyCount;
        }
        if (e.volleyTimer >= float(volleyPeriod)) {
            e.volleyCount = 0;
            e.volleyTimer = 0;
        }
        // Large enemies are never removed by the bounds test.
        if (e.type == kLargeEnemyType) continue;
        // Type 5 to 6 enemies start at y 25 but have already moved down by this point, so they
        // pass the strict test. Climbing types leave once y is 25 or less.
        const bool stays = 25 < e.y && e.y < float(e.height + 239) && -45 < e.x && e.x < float(e.width + 324);
        if (!stays) {
            e.active = false;
            e.x = e.y = 0;
        }
    }
}

void World::UpdatePowerUps() {
    for (PowerUp& p : powerUps) {
        if (!p.active) continue;
        p.x -= dt;
        // The ship's corners are tested against the power-up box.
        if (!CornersOverlap(int(shipX), int(shipY), kShipWidth, kShipHeight, int(p.x), int(p.y), kPowerUpSize,
                            kPowerUpSize))
            continue;
        p.active = false;
        switch (p.type) {
        case kFirePower:
            if (weaponLevel < 3) {
                ++weaponLevel;
                play(weaponLevel == 2 ? Sfx::WeaponLevel2 : Sfx::WeaponLevel3);
            } else {
                play(Sfx::Points100);
            }
            score += 100;
            break;
        case kExtraLife:
            // Lives are capped at 9, but the sound and points still come.
            if (lives < 9) ++lives;
            play(Sfx::ExtraLife);
            score += 100;
            break;
        case kPoints100:
            play(Sfx::Points100);
            score += 100;
            break;
        // Covers kPoints500 and any other type.
        default:
            play(Sfx::Points500);
            score += 500;
            break;
        }
    }
}

void World::UpdateExplosions() {
    for (Explosion& e : explosions) {
        if (!e.active) continue;
        // An explosion shows frames 0 to 9 and is freed when its frame reaches 10.
        if (++e.frame > 9) {
            e.active = false;
            e.frame = 0;
        }
    }
}

void World::UpdateStars() {
    for (Star& s : stars) {
        if (!s.active) continue;
        s.x -= s.speed * dt;
        // Freed stars keep their coordinates until SpawnStar reuses the slot.
        if (s.x <= 0) s.active = false;
    }
}

void World::TickInvulnerability() {
    if (invulnerability > 0) --invulnerability;
}

void World::UpdateDifficulty() {
    // Every row is visited, so the last row the score reaches wins. Below 1000, the current values
    // stay untouched.
    for (const DifficultyRow& row : kDifficulty) {
        if (score < row.minScore) continue;
        baseHitPoints = row.baseHitPoints;
        shotsPerVolley = row.shotsPerVolley;
        volleySpacing = row.volleySpacing;
        volleyPeriod = row.volleyPeriod;
    }
}

int FrameUnits(float now, float last) {
    // Multiplying by 0.0625 divides by 16 and truncates. For example, 40 ms gives 2, and 200 ms
    // gives 12, capped to 10.
    int units = int((now - last) * 0.0625f);
    return units > 10 ? 10 : units;
}

// With west held, east overrides it to 1, and otherwise north gives 6, south gives 4, and west
// alone gives 5. Without west, holding north and south gives 7 whatever east is, and east with
// south gives 2.
int ChooseFireDirection(bool west, bool east, bool north, bool south) {
    if (!west) {
        if (east && south && !north) return 2;
        if (north && south) return 7;
        if (north && east && !south) return 8;
        if (south && !north && !east) return 3;
        if (east) return 1;
        if (north) return 7;
        return 0;
    }
    if (east) return 1;
    if (north) return 6;
    if (south) return 4;
    return 5;
}

// Each bound is checked before stepping, so the ship can overshoot by up to one step. For example,
// shipY 218 with step 4 becomes 222. A straight flag and a diagonal flag held together apply their
// shared direction twice.
void MoveShip(World& w, const HeldDirections& held) {
    const float step = w.dt * w.shipSpeed;
    auto up = [&] {
        if (w.shipY > 25) w.shipY -= step;
    };
    auto down = [&] {
        if (w.shipY < 219) w.shipY += step;
    };
    auto left = [&] {
        if (w.shipX > 0) w.shipX -= step;
    };
    auto right = [&] {
        if (w.shipX < 274) w.shipX += step;
    };
    if (held.up) up();
    if (held.down) down();
    if (held.left) left();
    if (held.right) right();
    if (held.upLeft) up(), left();
    if (held.upRight) up(), right();
    if (held.downLeft) down(), left();
    if (held.downRight) down(), right();
}

} // namespace drevok
