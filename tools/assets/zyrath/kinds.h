// zyrath's entity kinds: one table of every kind the play screen creates, from which the builder
// writes "entinfo.dat" and lays out "sheet.bmp". Tests read the same table.
#ifndef QARN_TOOLS_ZYRATH_KINDS_H
#define QARN_TOOLS_ZYRATH_KINDS_H

#include "kind_numbers.h"

#include <cstdint>
#include <vector>

namespace zyrath {

// Flag word bits of a kind record.
enum KindFlags : uint32_t {
    KF_BACKWARDS = 0x2,
    KF_OFFSCREEN = 0x4, // removed when it leaves the view horizontally
    KF_TRACKED = 0x8,   // radar, parked when it leaves the view
    KF_HIDDEN = 0x10,
    KF_FLASH = 0x100,
    KF_LOW_SLOTS = 0x200, // only slots 0 to 191
    KF_INVULNERABLE = 0x400,
    KF_NO_TILES = 0x800,
};
constexpr uint32_t Layer(unsigned n) {
    return uint32_t(n & 7) << 5;
}

// Collision groups of the matrix.
enum KindGroup : uint8_t {
    G_NONE = 0,
    G_SHIP = 1,
    G_ENEMY = 2,
    G_ROCK = 3,
    G_PLAYER_SHOT = 4,
    G_ENEMY_SHOT = 5, // and pickups
    G_BLOB = 6,
};

// Effect numbers of "sfx.qpk" (1-based) that kinds play.
enum Sfx : uint8_t {
    SFX_NONE = 0,
    SFX_SHOT = 1,
    SFX_SPREAD = 2,
    SFX_ROCKET = 3,
    SFX_SMALL_BLAST = 5,
    SFX_LARGE_BLAST = 6,
    SFX_HIT = 7,
    SFX_POWER_UP = 8,
    SFX_WEAPON = 9,
    SFX_ENEMY_SHOT = 13,
    SFX_BLOB = 19,
    SFX_SHIP_LOST = 14,
    SFX_EXTRA_LIFE = 15,
    SFX_BOSS_ARRIVES = 16,
    SFX_BOSS_DIES = 17,
    SFX_CHARGE_SHOT = 23,
    SFX_BOSS_HIT = 24,
};

// What the sheet shows in a kind's cell.
enum class Art : uint8_t {
    None, // no picture: the kind is hidden or frees itself at creation
    ChargeGlow,
    BigBlast,
    Pickup,
    ShotSmall,
    ShotCharge,
    ShotFull,
    ShotSpread,
    Rocket,
    Blast,
    Seeker,
    ShotStar,
    EnemyShot,
    Smoke,
    DrillShot,
    BossShot,
    BossFan,
    HopShot,
    HotExhaust,
    SpreadShot,
    Ship,
    GunShip,
    EnemyRocket,
    Drill,
    Blob,
    Asteroid,
    Boss,
    ChargeSpark,
    Spark,
    WeaponIcon,
    Popup,
    Explosion,
    Bubble,
    RadarDots,
    BossSmoke,
    BossGlow,
    Bomb,
    RadarDot,
    Debris,
    Exhaust,
    SubBlast,
};

struct Kind {
    uint16_t kind;
    uint16_t w, h;            // pixels, multiples of 3
    uint8_t cols, rows;       // the cell: cols x rows frames of w x h
    uint8_t baseRow;          // the row of the cell the record points at (rows above hold frames too)
    uint16_t frames, frameMs; // animation run by the entity core (0: the behaviour picks frames)
    uint16_t behaviour, deathKind;
    uint32_t param1, param2, param3, param4;
    uint32_t score, hp, damage;
    uint32_t drawParam, flags;
    uint8_t drawMode, group;
    uint8_t sfxCreate, sfxHit, sfxAction, sfxDeath;
    Art art;
    uint8_t variant; // which picture of the art (pickup type, asteroid size, popup value, ...)
};

// Every kind the game uses, in kind order.
const std::vector<Kind>& Kinds();
// The kind's entry, or null.
const Kind* FindKind(unsigned kind);

// Where each kind's cell lies in "sheet.bmp" (pixels, multiples of 3). Kinds without art are at
// (0, 0), a cell that is fully keyed.
struct Cell {
    int x = 0, y = 0;
};
struct SheetLayout {
    int width = 0, height = 0;
    std::vector<Cell> cells; // indexed by kind, 300 entries
};
const SheetLayout& Layout();

enum { KIND_RECORDS = 300, KIND_RECORD_SIZE = 60 };

// The 60-byte record of a kind as the file stores it (sizes and sheet positions in units of 3
// pixels); kinds not in the table get the loader's defaults.
std::vector<uint8_t> KindRecord(unsigned kind);
// "entinfo.dat": a 16-bit count and that many records.
std::vector<uint8_t> EntInfoFile();

} // namespace zyrath

#endif
