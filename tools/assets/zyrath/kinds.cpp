// The kind table. Speeds are in the behaviours' angle units: a speed of 100 is about 37 pixels a
// second. The scroll runs at about 23 pixels a second, so enemy shots and rockets must clearly beat
// it and the player's shots cross the screen in about a second.
#include "kinds.h"

#include "asset_kit.h"

#include <algorithm>

namespace zyrath {
namespace {

// Chained set-up of one table row.
struct B {
    // Value-initialised, so every field the builder calls below do not set stays zero: no
    // animation frames, behaviour 0, no flags, no sounds, variant 0.
    Kind k{};
    // Starts a row as a single cell (one column, one row) drawn with mode 1 and parameter 128, the
    // same parameter draw() falls back to; w and h are the size of one picture cell, which
    // MakeLayout multiplies by cols and rows.
    B(uint16_t kind, Art art, int w, int h) {
        k.kind = kind;
        k.art = art;
        k.w = uint16_t(w);
        k.h = uint16_t(h);
        k.cols = k.rows = 1;
        k.drawParam = 128;
        k.drawMode = 1;
    }
    // Sets the picture block to cols by rows cells; baseRow moves the kind's sheet address down
    // that many cell heights inside its block, so the big asteroid's grid(11, 4, 3) with 36-pixel
    // cells reserves 144 rows but is addressed 108 rows below the block's top. Values are stored
    // as bytes, so anything above 255 wraps.
    B& grid(int cols, int rows, int baseRow = 0) {
        k.cols = uint8_t(cols), k.rows = uint8_t(rows), k.baseRow = uint8_t(baseRow);
        return *this;
    }
    // Frame count and milliseconds per frame; rows that never call this keep both at zero.
    B& anim(int frames, int ms) {
        k.frames = uint16_t(frames), k.frameMs = uint16_t(ms);
        return *this;
    }
    // Picks the behaviour number and the kind spawned when this one dies; deathKind is 0 when no
    // spawn is named.
    B& does(int behaviour, int deathKind = 0) {
        k.behaviour = uint16_t(behaviour), k.deathKind = uint16_t(deathKind);
        return *this;
    }
    // Replaces all four parameters at once: omitted ones become 0 rather than keeping earlier
    // values. Their meaning depends on the behaviour chosen with does().
    B& params(uint32_t p1, uint32_t p2 = 0, uint32_t p3 = 0, uint32_t p4 = 0) {
        k.param1 = p1, k.param2 = p2, k.param3 = p3, k.param4 = p4;
        return *this;
    }
    // group is one of the G_ constants used below; score is 0 for rows that pass none.
    B& stats(uint8_t group, uint32_t hp, uint32_t damage, uint32_t score = 0) {
        k.group = group, k.hp = hp, k.damage = damage, k.score = score;
        return *this;
    }
    // Assigns rather than ORs, so a second flags() call would discard the first; each row passes
    // its whole set, usually a family set joined with Layer(n).
    B& flags(uint32_t f) {
        k.flags = f;
        return *this;
    }
    // Overrides the constructor's mode 1; param falls back to 128, the same as the constructor's.
    B& draw(uint8_t mode, uint32_t param = 128) {
        k.drawMode = mode, k.drawParam = param;
        return *this;
    }
    // One sound number for each of create, hit, action and death; any slot not given is 0.
    B& sfx(uint8_t create, uint8_t hit = 0, uint8_t action = 0, uint8_t death = 0) {
        k.sfxCreate = create, k.sfxHit = hit, k.sfxAction = action, k.sfxDeath = death;
        return *this;
    }
    B& variant(int v) {
        k.variant = uint8_t(v);
        return *this;
    }
    // The implicit conversion lets a chain of builder calls stand directly in the vector
    // initialiser of MakeKinds and as the return value of Pickup and Popup.
    operator Kind() const { return k; }
};

// kGlow and kFaded both keep bit 0x01 set, the bit of kKeyed, which is also the constructor's
// default drawMode.
const uint8_t kKeyed = 0x01, kGlow = 0x11, kFaded = 0x09;
// Flag sets of the usual families.
const uint32_t kParticle = KF_LOW_SLOTS | KF_NO_TILES;
// kParticle and these family sets are ORed with Layer(n) in each row, sometimes with one extra
// flag such as KF_INVULNERABLE or KF_NO_TILES.
const uint32_t kShot = KF_LOW_SLOTS | KF_OFFSCREEN;
// The boss row leaves this set out and takes only KF_FLASH, so it gets neither KF_TRACKED nor
// KF_OFFSCREEN.
const uint32_t kFoe = KF_TRACKED | KF_OFFSCREEN | KF_FLASH;
// The pickup bubble does not use this set: it takes only KF_INVULNERABLE and KF_OFFSCREEN, without
// KF_TRACKED.
const uint32_t kPickup = KF_INVULNERABLE | KF_TRACKED | KF_OFFSCREEN;
// Hidden helpers: timers, bursts that spawn their parts and free themselves.
const uint32_t kHelper = KF_HIDDEN | KF_NO_TILES;

// Pickup of type t (kind KIND_PICKUP_CHARGER + t): Charger, Spreader, Rocket, 100 and 500 points, repair.
Kind Pickup(int t) {
    // Indexed by t, so t must lie in 0 to 5: only types 3 and 4 give points, 100 and 500.
    const uint32_t scores[] = {0, 0, 0, 100, 500, 0};
    // Every pickup shares the six-picture strip animated at 100 ms, dies into KIND_SPARKS_7 and
    // keeps t in param1 and variant; e.g. t = 4 gives kind KIND_PICKUP_CHARGER + 4, score 500 and
    // SFX_POWER_UP as its death sound, while t below 3 plays SFX_WEAPON.
    return B(uint16_t(KIND_PICKUP_CHARGER + t), Art::Pickup, 18, 18)
        .grid(6, 1)
        .anim(6, 100)
        .does(8, KIND_SPARKS_7)
        .params(uint32_t(t))
        .stats(G_ENEMY_SHOT, 1, 0, scores[t])
        .flags(kPickup | Layer(3))
        .sfx(0, 0, 0, t < 3 ? SFX_WEAPON : SFX_POWER_UP)
        .variant(t);
}

// Score popup v (0 to 5) as kind KIND_POPUP_10 + v: a single 21 by 9 cell with behaviour 7, drawn
// faded with parameter 255; the variant carries v.
Kind Popup(int v) {
    return B(uint16_t(KIND_POPUP_10 + v), Art::Popup, 21, 9)
        .does(7)
        .flags(kParticle | Layer(7))
        .draw(kFaded, 255)
        .variant(v);
}

// Row order matters: FindKind returns the first row with a given kind, MakeLayout keeps table
// order among blocks of equal height, and EntInfoFile takes its record count from the last row, so
// the last row must carry the highest kind number.
std::vector<Kind> MakeKinds() {
    // Each B converts to Kind here; rows need not be in kind order otherwise, since records are
    // looked up by kind number, not by position.
    std::vector<Kind> t = {
        B(KIND_FREE, Art::None, 12, 12),
        // The delay timer: invisible; its death creates the thing it waits for.
        B(KIND_TIMER, Art::None, 3, 3).does(1).flags(kHelper | KF_LOW_SLOTS),
        B(KIND_CHARGE_GLOW, Art::ChargeGlow, 15, 15)
            .grid(3, 1)
            .anim(3, 60)
            .does(5)
            .flags(kParticle | Layer(5))
            .draw(kGlow),
        B(KIND_SMOKE_PUFF, Art::None, 3, 3).flags(kHelper | KF_LOW_SLOTS), // smoke puff: three particles
        B(KIND_BIG_ASTEROID_BREAKS, Art::None, 3, 3).flags(kHelper),       // big asteroid breaks into three
        B(KIND_MEDIUM_ASTEROID_BREAKS, Art::None, 3, 3).flags(kHelper), // medium asteroid breaks into three
        B(KIND_BOSS_DOWN, Art::None, 3, 3).flags(kHelper), // a boss's death: bookkeeping and carcass
        B(KIND_BOSS_BARRAGE, Art::None, 3, 3).does(18).flags(kHelper), // the boss's barrage
        B(KIND_SMALL_ASTEROID_BREAKS, Art::None, 3, 3).flags(kHelper), // small asteroid: rubble only
        B(KIND_BIG_EXPLOSION, Art::BigBlast, 48, 48)
            .grid(8, 1)
            .anim(8, 80)
            .does(11)
            .params(150)
            .flags(kParticle | Layer(6))
            .draw(kGlow)
            .sfx(SFX_LARGE_BLAST),
        B(KIND_SPARKS_2, Art::None, 3, 3).flags(kHelper | KF_LOW_SLOTS), // spark bursts of two, three, seven
        B(KIND_SPARKS_3, Art::None, 3, 3).flags(kHelper | KF_LOW_SLOTS),
        B(KIND_SPARKS_7, Art::None, 3, 3).flags(kHelper | KF_LOW_SLOTS),

        Pickup(0),
        Pickup(1),
        Pickup(2),
        Pickup(3),
        Pickup(4),
        Pickup(5),

        // The player's shots. Charger: 75 tap, 76 and 77 charged (spark trails), 78 full charge.
        B(KIND_TAP_SHOT, Art::ShotSmall, 12, 6)
            .grid(2, 1)
            .anim(2, 50)
            .does(3, KIND_SPARKS_2)
            .params(1000)
            .stats(G_PLAYER_SHOT, 1, 30)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_SHOT),
        B(KIND_CHARGED_SHOT, Art::ShotCharge, 18, 9)
            .grid(2, 1)
            .anim(2, 50)
            .does(3, KIND_SPARKS_3)
            .params(1050)
            .stats(G_PLAYER_SHOT, 1, 60)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_CHARGE_SHOT)
            .variant(0),
        B(KIND_STRONG_CHARGED_SHOT, Art::ShotCharge, 24, 12)
            .grid(2, 1)
            .anim(2, 50)
            .does(3, KIND_SPARKS_3)
            .params(1050)
            .stats(G_PLAYER_SHOT, 1, 120)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_CHARGE_SHOT)
            .variant(1),
        // Contact with entities does not stop the full charge: it is invulnerable and dies on rock.
        B(KIND_FULL_CHARGE_SHOT, Art::ShotFull, 36, 18)
            .grid(2, 1)
            .anim(2, 50)
            .does(10, KIND_SPARKS_7)
            .params(1100, KIND_SPARK, 128)
            .stats(G_PLAYER_SHOT, 1, 200)
            .flags(kShot | KF_INVULNERABLE | Layer(5))
            .draw(kGlow)
            .sfx(SFX_CHARGE_SHOT),
        // Spreader: five pictures by angle (the creation picks one).
        B(KIND_SPREAD_SHOT, Art::ShotSpread, 12, 12)
            .grid(5, 1)
            .does(3, KIND_SPARKS_2)
            .params(950)
            .stats(G_PLAYER_SHOT, 1, 25)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_SPREAD)
            .variant(0),
        B(KIND_STRONG_SPREAD_SHOT, Art::ShotSpread, 12, 12)
            .grid(5, 1)
            .does(3, KIND_SPARKS_2)
            .params(950)
            .stats(G_PLAYER_SHOT, 1, 30)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_SPREAD)
            .variant(1),
        B(KIND_STRONGEST_SPREAD_SHOT, Art::ShotSpread, 12, 12)
            .grid(5, 1)
            .does(3, KIND_SPARKS_2)
            .params(950)
            .stats(G_PLAYER_SHOT, 1, 45)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_SPREAD)
            .variant(2),
        // Rockets and their blasts (the ship names the blast as the rocket's death spawn).
        B(KIND_ROCKET, Art::Rocket, 15, 6)
            .grid(2, 1)
            .anim(2, 60)
            .does(3)
            .params(700, KIND_SMOKE, 80)
            .stats(G_PLAYER_SHOT, 1, 40)
            .flags(kShot | Layer(5))
            .sfx(SFX_ROCKET)
            .variant(0),
        B(KIND_ROCKET_BLAST, Art::Blast, 24, 24)
            .grid(6, 1)
            .anim(6, 60)
            .does(2)
            .params(1)
            .stats(G_PLAYER_SHOT, 1, 30)
            .flags(KF_INVULNERABLE | kParticle | Layer(6))
            .draw(kGlow)
            .sfx(SFX_SMALL_BLAST)
            .variant(0),
        B(KIND_BIG_ROCKET_BLAST, Art::Blast, 36, 36)
            .grid(6, 1)
            .anim(6, 60)
            .does(2)
            .params(1)
            .stats(G_PLAYER_SHOT, 1, 40)
            .flags(KF_INVULNERABLE | kParticle | Layer(6))
            .draw(kGlow)
            .sfx(SFX_SMALL_BLAST)
            .variant(1),
        B(KIND_BIG_ROCKET, Art::Rocket, 18, 9)
            .grid(2, 1)
            .anim(2, 60)
            .does(3)
            .params(750, KIND_SMOKE_PUFF, 96)
            .stats(G_PLAYER_SHOT, 1, 60)
            .flags(kShot | Layer(5))
            .sfx(SFX_ROCKET)
            .variant(1),
        B(KIND_SEEKER, Art::Seeker, 12, 12)
            .grid(8, 1)
            .does(15)
            .params(600)
            .stats(G_PLAYER_SHOT, 1, 60)
            .flags(kShot | Layer(5))
            .sfx(SFX_ROCKET),
        // Eight directions on two rows of four, and the two steep angles of the fan in column 4.
        B(KIND_STAR_SHOT, Art::ShotStar, 12, 12)
            .grid(5, 2)
            .does(3, KIND_SPARKS_2)
            .params(950)
            .stats(G_PLAYER_SHOT, 1, 30)
            .flags(kShot | Layer(5))
            .draw(kGlow),

        // Enemy shots and exhaust.
        B(KIND_GUNSHIP_SHOT, Art::EnemyShot, 9, 6)
            .grid(2, 2)
            .anim(2, 60)
            .does(3, KIND_SPARKS_2)
            .params(330)
            .stats(G_ENEMY_SHOT, 1, 150)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_ENEMY_SHOT),
        B(KIND_ROCKET_SMOKE, Art::Smoke, 9, 9)
            .grid(5, 1)
            .anim(5, 80)
            .does(4)
            .params(80)
            .flags(kParticle | Layer(2))
            .draw(kFaded, 150)
            .variant(0),
        B(KIND_DRILL_SHOT, Art::DrillShot, 9, 9)
            .grid(4, 1)
            .does(3, KIND_SPARKS_2)
            .params(300)
            .stats(G_ENEMY_SHOT, 1, 150)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_ENEMY_SHOT),
        B(KIND_BOSS_SHOT, Art::BossShot, 12, 12)
            .grid(4, 1)
            .anim(4, 60)
            .does(3, KIND_SPARKS_2)
            .params(420)
            .stats(G_ENEMY_SHOT, 1, 200)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_ENEMY_SHOT),
        B(KIND_BOSS_FAN_SHOT, Art::BossFan, 12, 12)
            .grid(4, 1)
            .anim(4, 60)
            .does(3, KIND_SPARKS_2)
            .params(350)
            .stats(G_ENEMY_SHOT, 1, 200)
            .flags(kShot | Layer(5))
            .draw(kGlow),
        B(KIND_BOSS_HOP_SHOT, Art::HopShot, 15, 9)
            .grid(2, 1)
            .anim(2, 60)
            .does(3, KIND_SPARKS_2)
            .params(500)
            .stats(G_ENEMY_SHOT, 1, 200)
            .flags(kShot | Layer(5))
            .draw(kGlow)
            .sfx(SFX_ENEMY_SHOT),
        B(KIND_ROCKET_FLAME, Art::HotExhaust, 9, 9)
            .grid(4, 1)
            .anim(4, 60)
            .does(4)
            .params(100)
            .stats(G_ENEMY_SHOT, 1, 80)
            .flags(kParticle | Layer(2))
            .draw(kGlow),
        B(KIND_BOSS_SPREAD_SHOT, Art::SpreadShot, 9, 9)
            .grid(4, 1)
            .anim(4, 60)
            .does(3, KIND_SPARKS_2)
            .params(380)
            .stats(G_ENEMY_SHOT, 1, 150)
            .flags(kShot | Layer(5))
            .draw(kGlow),

        // The player's ship: five tilt pictures; param4 is its charge glow's slot, none yet.
        B(KIND_SHIP, Art::Ship, 33, 18)
            .grid(5, 1)
            .does(20, KIND_BIG_EXPLOSION)
            .params(0, 0, 0, 256)
            .stats(G_SHIP, 1500, 100)
            .flags(KF_FLASH | Layer(4))
            .sfx(0, SFX_HIT, 0, SFX_SHIP_LOST),

        // Enemies. Gun ship: turning pictures on its base row, flying left and right on the next.
        B(KIND_GUNSHIP, Art::GunShip, 30, 21)
            .grid(8, 2)
            .does(24, KIND_EXPLOSION)
            .params(0, 0, 256)
            .stats(G_ENEMY, 60, 300, 100)
            .flags(kFoe | Layer(3))
            .sfx(0, SFX_HIT),
        B(KIND_ENEMY_ROCKET, Art::EnemyRocket, 30, 12)
            .grid(3, 2)
            .anim(3, 60)
            .does(25, KIND_EXPLOSION)
            .params(120)
            .stats(G_ENEMY, 30, 300, 50)
            .flags(kFoe | Layer(3))
            .sfx(0, SFX_HIT),
        B(KIND_DRILL, Art::Drill, 18, 24)
            .grid(10, 1)
            .does(26, KIND_EXPLOSION)
            .params(0, 0, 0, 256)
            .stats(G_ENEMY, 500, 300, 250)
            .flags(kFoe | Layer(3))
            .sfx(0, SFX_HIT),
        B(KIND_BLOB, Art::Blob, 21, 21)
            .grid(8, 1)
            .does(27, KIND_EXPLOSION)
            .params(0, 0, 0, 256)
            .stats(G_BLOB, 120, 0, 100)
            .flags(kFoe | KF_NO_TILES | Layer(3))
            .sfx(0, SFX_HIT, SFX_BLOB),
        // Asteroids: animation styles 1, 0 and 2 (the big one's last three pictures stand above its
        // base row).
        B(KIND_BIG_ASTEROID, Art::Asteroid, 36, 36)
            .grid(11, 4, 3)
            .does(28, KIND_BIG_ASTEROID_BREAKS)
            .params(1)
            .stats(G_ROCK, 200, 300, 50)
            .flags(kFoe | Layer(2))
            .sfx(0, SFX_HIT, 0, SFX_SMALL_BLAST)
            .variant(0),
        B(KIND_MEDIUM_ASTEROID, Art::Asteroid, 24, 24)
            .grid(7, 2)
            .does(28, KIND_MEDIUM_ASTEROID_BREAKS)
            .params(0)
            .stats(G_ROCK, 100, 200, 20)
            .flags(kFoe | Layer(2))
            .sfx(0, SFX_HIT, 0, SFX_SMALL_BLAST)
            .variant(1),
        B(KIND_SMALL_ASTEROID, Art::Asteroid, 15, 15)
            .grid(9, 2)
            .does(28, KIND_SMALL_ASTEROID_BREAKS)
            .params(2)
            .stats(G_ROCK, 40, 100, 10)
            .flags(kFoe | Layer(2))
            .sfx(0, SFX_HIT, 0, SFX_SMALL_BLAST)
            .variant(2),
        // The boss: not tracked (the radar draws its own dot) and never culled.
        B(KIND_BOSS, Art::Boss, 60, 42)
            .grid(3, 2)
            .does(29, KIND_BIG_EXPLOSION)
            .stats(G_ENEMY, 1200, 300)
            .flags(KF_FLASH | Layer(3))
            .sfx(SFX_BOSS_ARRIVES, SFX_BOSS_HIT, 0, SFX_BOSS_DIES),

        // Effects.
        B(KIND_CHARGE_SPARK, Art::ChargeSpark, 9, 9)
            .grid(5, 2)
            .does(6)
            .flags(kParticle | Layer(5))
            .draw(kGlow),
        B(KIND_SPARK, Art::Spark, 6, 6)
            .grid(4, 1)
            .anim(4, 50)
            .does(4)
            .params(250)
            .flags(kParticle | Layer(5))
            .draw(kGlow),
        B(KIND_WEAPON_ICON, Art::WeaponIcon, 24, 18).grid(3, 3).flags(KF_HIDDEN),
        // Score popups of 10, 20, 50, 100, 250 and 500 points.
        Popup(0),
        Popup(1),
        Popup(2),
        Popup(3),
        Popup(4),
        Popup(5),
        B(KIND_EXPLOSION, Art::Explosion, 30, 30)
            .grid(7, 1)
            .anim(7, 70)
            .does(11)
            .params(100)
            .flags(kParticle | Layer(6))
            .draw(kGlow)
            .sfx(SFX_SMALL_BLAST),
        B(KIND_PICKUP_BUBBLE, Art::Bubble, 24, 24)
            .grid(4, 1)
            .anim(4, 120)
            .does(9)
            .stats(G_ENEMY_SHOT, 1, 0)
            .flags(KF_INVULNERABLE | KF_OFFSCREEN | Layer(4))
            .draw(kFaded, 160),
        B(KIND_RADAR_DOTS, Art::RadarDots, 3, 3).grid(1, 10).flags(KF_HIDDEN),
        B(KIND_SMOKE, Art::Smoke, 9, 9)
            .grid(5, 1)
            .anim(5, 80)
            .does(2)
            .flags(kParticle | Layer(2))
            .draw(kFaded, 140),
        B(KIND_DRIFTING_SMOKE, Art::Smoke, 9, 9)
            .grid(5, 1)
            .anim(5, 80)
            .does(4)
            .params(60)
            .flags(kParticle | Layer(2))
            .draw(kFaded, 140),
        B(KIND_BOSS_SMOKE, Art::BossSmoke, 9, 9)
            .grid(4, 1)
            .anim(4, 60)
            .does(2)
            .flags(kParticle | Layer(2))
            .draw(kGlow),
        // Afterimage: takes the boss's picture and fades out after one 200 ms frame.
        B(KIND_BOSS_AFTERIMAGE, Art::None, 60, 42)
            .anim(1, 200)
            .does(2)
            .params(1)
            .flags(kParticle | Layer(2))
            .draw(kFaded, 90),
        B(KIND_BOSS_GLOW, Art::BossGlow, 24, 24).grid(3, 2).does(16).flags(kParticle | Layer(5)).draw(kGlow),
        B(KIND_BOSS_BOMB, Art::Bomb, 12, 12)
            .grid(4, 1)
            .anim(4, 80)
            .does(17, KIND_SPARKS_2)
            .stats(G_ENEMY_SHOT, 1, 200)
            .flags(kShot | Layer(5)),
        B(KIND_RADAR_SHIP, Art::RadarDot, 6, 6).flags(KF_HIDDEN).variant(0),
        B(KIND_RADAR_BOSS, Art::RadarDot, 6, 6).flags(KF_HIDDEN).variant(1),
        B(KIND_DEBRIS, Art::Debris, 9, 9)
            .grid(6, 1)
            .anim(6, 80)
            .does(4)
            .params(150)
            .flags(kParticle | Layer(2)),
        // The exhaust: main flame (param1 0), three lengths, under the ship.
        B(KIND_EXHAUST, Art::Exhaust, 21, 9)
            .grid(3, 1)
            .does(19)
            .params(0)
            .flags(kParticle | Layer(3))
            .draw(kGlow),
        B(KIND_SUB_BLAST, Art::SubBlast, 18, 18)
            .grid(6, 3)
            .anim(6, 60)
            .does(11) // an explosion without sub-blasts of its own: its value is its row, not cycles
            .params(0)
            .flags(kParticle | Layer(6))
            .draw(kGlow),
    };
    // Returned once into the static in Kinds(), which every other function here reads.
    return t;
}

// Shelf packing, tallest cells first, on a sheet 480 pixels wide; the top-left 24 x 24 stays keyed
// for the kinds without a picture.
SheetLayout MakeLayout() {
    SheetLayout l;
    l.width = 480;
    // One cell per possible kind number, indexed by kind, so every kind with a picture must be
    // below KIND_RECORDS; kinds without a picture keep Cell{}.
    l.cells.assign(KIND_RECORDS, Cell{});
    // Pointers into the static table from Kinds(), which lives as long as the program, so they
    // stay valid through the packing.
    std::vector<const Kind*> order;
    for (const Kind& k : Kinds())
        if (k.art != Art::None) order.push_back(&k);
    // Sorts by the whole block's height (cell height times rows); the stable sort keeps table
    // order among equal heights.
    std::stable_sort(order.begin(), order.end(),
                     [](const Kind* a, const Kind* b) { return a->h * a->rows > b->h * b->rows; });
    // The first shelf starts at x = 24 and is already 24 high, which keeps the corner free and
    // makes that shelf at least 24 rows tall.
    int x = 24, y = 0, shelf = 24;
    for (const Kind* k : order) {
        const int w = k->w * k->cols, h = k->h * k->rows;
        // A block that would cross the right edge opens a new shelf under the current one; e.g. at
        // x = 456 a 36-wide block would end at 492, so it moves to x = 0 below the tallest block
        // so far.
        if (x + w > l.width) {
            x = 0;
            y += shelf;
            shelf = 0;
        }
        // The stored address is the block's corner moved down by baseRow cell heights, so the kind
        // is addressed from its base row.
        l.cells[k->kind] = Cell{x, y + k->baseRow * k->h};
        x += w;
        // Since blocks arrive tallest first, the first block on each new shelf sets its height;
        // later ones on it can only be as tall or shorter.
        shelf = std::max(shelf, h);
    }
    // The sheet ends at the bottom of the last shelf.
    l.height = y + shelf;
    return l;
}

} // namespace

// Built once on first call, as a function-local static whose initialisation the language runs only
// once, then shared by reference.
const std::vector<Kind>& Kinds() {
    static const std::vector<Kind> kinds = MakeKinds();
    return kinds;
}

// Linear search over the table; returns nullptr for a kind number with no row, which KindRecord
// turns into the default record.
const Kind* FindKind(unsigned kind) {
    for (const Kind& k : Kinds())
        if (k.kind == kind) return &k;
    return nullptr;
}

// Built on first use from Kinds(), so the first call also builds the table if nothing has yet.
const SheetLayout& Layout() {
    static const SheetLayout layout = MakeLayout();
    return layout;
}

// Builds one 60-byte record: two 16-bit cell coordinates (4 bytes), nine 32-bit values (36), six
// 16-bit values (12) and eight single bytes including two zero pads (8).
std::vector<uint8_t> KindRecord(unsigned kind) {
    using assetkit::put16;
    using assetkit::put32;
    // A bare builder row: 12 by 12, drawMode 1, drawParam 128, everything else zero.
    static const Kind defaults = B(0, Art::None, 12, 12); // what the loader assumes for a kind not given
    const Kind* found = FindKind(kind);
    const Kind& k = found ? *found : defaults;
    // Only a kind found in the table and below KIND_RECORDS gets its sheet cell; any other gets
    // Cell{}.
    const Cell c = found && kind < KIND_RECORDS ? Layout().cells[kind] : Cell{};
    std::vector<uint8_t> r;
    // Coordinates are written divided by 3; every cell width and height in the table and the
    // starting x of 24 are multiples of 3, so these divide exactly, e.g. x = 24 is written as 8. A
    // size that was not a multiple of 3 would be truncated.
    put16(r, unsigned(c.x / 3));
    put16(r, unsigned(c.y / 3));
    // The order of this list fixes the record layout: param1 to param4, score, hp, damage,
    // drawParam, flags.
    for (uint32_t v : {k.param1, k.param2, k.param3, k.param4, k.score, k.hp, k.damage, k.drawParam, k.flags})
        put32(r, v);
    // Picture size is divided by 3 like the cell, e.g. the ship's 33 by 18 becomes 11 and 6; frame
    // count, frame time, behaviour and death kind follow.
    for (unsigned v : {k.w / 3u, k.h / 3u, unsigned(k.frames), unsigned(k.frameMs), unsigned(k.behaviour),
                       unsigned(k.deathKind)})
        put16(r, v);
    // Six byte fields, then two zero bytes that bring the record to 60 bytes.
    r.insert(r.end(), {k.drawMode, k.group, k.sfxCreate, k.sfxHit, k.sfxAction, k.sfxDeath, 0, 0});
    return r;
}

// Writes a 16-bit count, then one record for every kind number from 0 up to count - 1, so the file
// can be read as an array indexed by kind.
std::vector<uint8_t> EntInfoFile() {
    // Relies on the table being non-empty and ending with its highest kind number; e.g. if the
    // last row's kind were 90 the count would be 91.
    const unsigned count = unsigned(Kinds().back().kind) + 1;
    std::vector<uint8_t> f;
    assetkit::put16(f, count);
    // Kind numbers with no table row still get a record, filled from the defaults, so each
    // record's position matches its kind number.
    for (unsigned i = 0; i < count; ++i) {
        auto r = KindRecord(i);
        f.insert(f.end(), r.begin(), r.end());
    }
    return f;
}

} // namespace zyrath
