// The numbers of zyrath's entity kinds: the game creates and tells kinds apart by them, the asset
// builder writes the kind table "entinfo.dat" under them, and the tests name them. Kinds of one
// family that differ only in strength or picture run on without gaps, so code may step through
// them from the first.
#ifndef ZYRATH_KIND_NUMBERS_H
#define ZYRATH_KIND_NUMBERS_H

#include <cstdint>

enum EntityKind : uint16_t {
    KIND_FREE = 0, // the free slot

    // Helpers and effects that set themselves up.
    KIND_TIMER = 1,                  // invisible delay; its death creates what it waits for
    KIND_CHARGE_GLOW = 2,            // the glow before the ship while the Charger charges
    KIND_SMOKE_PUFF = 3,             // scatters three smoke clouds and goes
    KIND_BIG_ASTEROID_BREAKS = 4,    // three medium asteroids and debris
    KIND_MEDIUM_ASTEROID_BREAKS = 5, // three small asteroids and debris
    KIND_BOSS_DOWN = 6,              // a fallen boss: counted, and its carcass made
    KIND_BOSS_BARRAGE = 7,           // rains spread shots from the right edge
    KIND_SMALL_ASTEROID_BREAKS = 8,  // debris only
    KIND_BIG_EXPLOSION = 9,          // the ship's and the bosses' explosion
    KIND_SPARKS_2 = 10,              // bursts of two, three and seven sparks
    KIND_SPARKS_3 = 11,
    KIND_SPARKS_7 = 12,

    // Pickups.
    KIND_PICKUP_CHARGER = 50,
    KIND_PICKUP_SPREADER = 51,
    KIND_PICKUP_ROCKETS = 52,
    KIND_PICKUP_100 = 53,
    KIND_PICKUP_500 = 54,
    KIND_PICKUP_REPAIR = 55,

    // The player's shots: the Charger's tap shot, two charged shots and the full charge; the
    // Spreader's shots of three strengths and its star shot; rockets and their blasts.
    KIND_TAP_SHOT = 75,
    KIND_CHARGED_SHOT = 76,
    KIND_STRONG_CHARGED_SHOT = 77,
    KIND_FULL_CHARGE_SHOT = 78,
    KIND_SPREAD_SHOT = 79,
    KIND_STRONG_SPREAD_SHOT = 80,
    KIND_STRONGEST_SPREAD_SHOT = 81,
    KIND_ROCKET = 82,
    KIND_ROCKET_BLAST = 83,
    KIND_BIG_ROCKET_BLAST = 84,
    KIND_BIG_ROCKET = 85,
    KIND_SEEKER = 86,
    KIND_STAR_SHOT = 87,

    // The foes' shots and exhaust.
    KIND_GUNSHIP_SHOT = 100,
    KIND_ROCKET_SMOKE = 101,
    KIND_DRILL_SHOT = 102,
    KIND_BOSS_SHOT = 103,
    KIND_BOSS_FAN_SHOT = 104,
    KIND_BOSS_HOP_SHOT = 105,
    KIND_ROCKET_FLAME = 106, // the enemy rocket's hot exhaust, which hurts
    KIND_BOSS_SPREAD_SHOT = 107,

    KIND_SHIP = 120,

    // Foes.
    KIND_GUNSHIP = 125,
    KIND_ENEMY_ROCKET = 126,
    KIND_DRILL = 127,
    KIND_BLOB = 128,
    KIND_BIG_ASTEROID = 129,
    KIND_MEDIUM_ASTEROID = 130,
    KIND_SMALL_ASTEROID = 131,
    KIND_BOSS = 132,

    // Effects, popups and the pictures of the panel.
    KIND_CHARGE_SPARK = 225, // circles the charge glow
    KIND_SPARK = 226,
    KIND_WEAPON_ICON = 227,
    KIND_POPUP_10 = 228, // score popups of 10, 20, 50, 100, 250 and 500 points
    KIND_POPUP_20 = 229,
    KIND_POPUP_50 = 230,
    KIND_POPUP_100 = 231,
    KIND_POPUP_250 = 232,
    KIND_POPUP_500 = 233,
    KIND_EXPLOSION = 234,
    KIND_PICKUP_BUBBLE = 235,
    KIND_RADAR_DOTS = 236,
    KIND_SMOKE = 237,
    KIND_DRIFTING_SMOKE = 238,
    KIND_BOSS_SMOKE = 239,
    KIND_BOSS_AFTERIMAGE = 240,
    KIND_BOSS_GLOW = 241,
    KIND_BOSS_BOMB = 242,
    KIND_RADAR_SHIP = 243,
    KIND_RADAR_BOSS = 244,
    KIND_DEBRIS = 245,
    KIND_EXHAUST = 246, // the ship's
    KIND_SUB_BLAST = 247,
};

#endif
