// The world of one game: fixed pools of plain records, the ship and the score-driven difficulty.
// Nothing here touches SDL, so the rules can be stepped and checked without a window; the game
// hears about sounds through a callback.
#ifndef DREVOK_WORLD_H
#define DREVOK_WORLD_H

#include <cstdint>
#include <functional>

namespace drevok {

enum class Sfx {
    PlayerFire,
    ShipHit,
    EnemyFire,
    EnemyDestroyed,
    WeaponLevel2,
    WeaponLevel3,
    Points500,
    Points100,
    ExtraLife,
};

constexpr int kPlayerShotSlots = 50;
constexpr int kEnemySlots = 50;
constexpr int kEnemyShotSlots = 500;
constexpr int kPowerUpSlots = 50;
constexpr int kExplosionSlots = 50;
constexpr int kStarSlots = 50;

constexpr int kShipWidth = 45, kShipHeight = 20;
constexpr int kPlayerShotWidth = 30, kPlayerShotHeight = 10;
constexpr int kEnemyShotSize = 10;
constexpr int kPowerUpSize = 20;
constexpr int kLargeEnemyType = 7;

// Power-up types.
enum { kFirePower = 0, kExtraLife = 1, kPoints100 = 2, kPoints500 = 3 };

struct PlayerShot {
    bool active = false;
    int direction = 1; // 1 east, clockwise to 8 north-east
    float x = 0, y = 0;
};

struct Enemy {
    bool active = false;
    int type = 0;
    float x = 0, y = 0;
    int width = 0, height = 0;
    float speed = 0;
    int hitPoints = 0;
    bool flash = false;
    int volleyCount = 0;
    float volleyTimer = 0;
};

struct EnemyShot {
    bool active = false;
    float x = 0, y = 0;
    float heading = 0; // radians, clockwise from straight up
    float speed = 0;
};

struct PowerUp {
    bool active = false;
    int type = 0;
    float x = 0, y = 0;
};

struct Explosion {
    bool active = false;
    int frame = 0;
    float x = 0, y = 0;
};

struct Star {
    bool active = false;
    float x = 0, y = 0, speed = 0;
};

// Unit components of the eight fire directions, index 1 to 8.
int DirectionX(int direction);
int DirectionY(int direction);

// Random integer 0 to n - 1 from the C library generator, seeded on first use from the host
// layer's seed (the time unless a test seed is set).
int RandomInt(int n);
// Seeds the generator now; later RandomInt calls do not reseed.
void SeedRandom(uint32_t seed);

// True when one of A's four corners lies inside B or on its border (deliberately one-sided).
bool CornersOverlap(int ax, int ay, int aw, int ah, int bx, int by, int bw, int bh);

// One row of the difficulty table.
struct DifficultyRow {
    int minScore;
    int baseHitPoints, shotsPerVolley, volleySpacing, volleyPeriod;
};
// The rows in the order they are applied; the last row whose threshold the score reaches wins.
const DifficultyRow* DifficultyTable(int* count);

struct World {
    PlayerShot playerShots[kPlayerShotSlots];
    Enemy enemies[kEnemySlots];
    EnemyShot enemyShots[kEnemyShotSlots];
    PowerUp powerUps[kPowerUpSlots];
    Explosion explosions[kExplosionSlots];
    Star stars[kStarSlots];

    float shipX = 147, shipY = 214;
    int lives = 3;
    int score = 0;
    int weaponLevel = 1;
    int invulnerability = 0;
    float fireCooldown = 0;
    int fireDirection = 1;
    bool gameOver = false;

    float scrollSpeed = 0.5f;
    float fireDelay = 7.0f;
    float shotSpeed = 10.0f;
    float shipSpeed = 2.0f;

    int baseHitPoints = 0;
    int shotsPerVolley = 1;
    int volleySpacing = 60;
    int volleyPeriod = 200;

    // Frame length in 16 ms units, 1 to 10; every step scales its movement by it.
    float dt = 1;

    // Called for every effect the rules start.
    std::function<void(Sfx)> sound;

    void ResetGame();
    void SpawnEnemy();
    void SpawnStar();
    void SpawnPowerUp(int x, int y);
    void SpawnExplosion(float x, float y);
    void FirePlayerShots();
    void FireEnemyShot(float ex, float ey);
    void UpdateShots();
    void UpdateEnemies();
    void UpdatePowerUps();
    void UpdateExplosions();
    void UpdateStars();
    void TickInvulnerability();
    void UpdateDifficulty();

  private:
    void play(Sfx s) {
        if (sound) sound(s);
    }
};

// Frame length from the clock: whole 16 ms units since `last`, at most 10.
int FrameUnits(float now, float last);

// Fire direction from the held fire flags (west A, east B, north Y, south X); 0 means no shot.
int ChooseFireDirection(bool west, bool east, bool north, bool south);

// The ship's eight held direction flags.
struct HeldDirections {
    bool up = false, down = false, left = false, right = false;
    bool upLeft = false, upRight = false, downLeft = false, downRight = false;
};
// Moves the ship by the held flags, each component only while the ship is inside its bound.
void MoveShip(World& w, const HeldDirections& held);

} // namespace drevok

#endif
