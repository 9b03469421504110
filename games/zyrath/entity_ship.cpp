// The player's ship: the fly-in, steering by keys, wheel and stylus, the three weapons, the respawn
// blink; its exhaust flame; and the set-up of the shots the weapons fire.
#include "entity.h"

#include "config.h"
#include "qinput.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Codes handed to the input's KeyHold and GetKeyEvent; ACTION_FIRE is also the key whose separate
// presses FireAutoCharge counts.
enum : dword { ACTION_FIRE = 0, ACTION_UP = 208, ACTION_DOWN = 209, ACTION_LEFT = 210, ACTION_RIGHT = 211 };

// Headings run 0..4095 round the circle with 0 pointing up: MoveByAngle subtracts the cosine from
// y, and HeadingTo gives 2048 for a target straight below. So 1024 is straight right.
constexpr int32_t ANGLE_RIGHT = 1024;
// work1 holds the ship's tilt in milliseconds of climbing or diving, kept within ±200.
// PMoveSpaceShip draws frame work1 / 100 + 2, so -150 gives -1 + 2 = frame 1 and 0 gives the level
// frame 2.
constexpr int32_t TILT_LIMIT = 200;
// The visible play area in pixels. ShipSteer keeps the ship inside it, measured from the scroll
// position, with positions in 1/256 pixel.
constexpr int32_t PLAY_WIDTH = 320;
constexpr int32_t PLAY_HEIGHT = 168;
constexpr int32_t STYLUS_LOWEST = 319; // a stylus held below this row does not steer
// Flame stretch, 1/256 units: at rest, and its limits.
constexpr int32_t FLAME_REST = -198400;
// More negative means a longer flame. AMoveShipGas clamps work1 between FLAME_LONGEST and
// FLAME_SHORTEST, and the side flames stop at SIDE_FLAME_LONGEST.
constexpr int32_t FLAME_LONGEST = -345600;
constexpr int32_t FLAME_SHORTEST = -51200;
constexpr int32_t SIDE_FLAME_LONGEST = -256000;

int32_t FloorDiv256(int32_t v) {
    return v >> 8; // arithmetic shift: rounds toward minus infinity
}

// A delayed blast of a rocket's chain: when, and where from the first blast's centre.
struct ChainBlast {
    // delay is the timer's run in milliseconds: it becomes the timer's param1, which RMoveTimeOut
    // counts up to. dx and dy go to Spawn as the blast's offsets.
    int32_t delay, dx, dy;
};
// The small chain adds four blasts at 100 ms steps and the big one six; SetupShipKind picks the
// table and its count together.
const ChainBlast smallChain[] = {{100, -6, -3}, {200, 4, 3}, {300, -3, -6}, {400, 3, 4}};
const ChainBlast bigChain[] = {{100, -9, -6}, {200, 4, 4},  {300, -3, -6},
                               {400, 9, 6},   {500, -6, 9}, {600, 6, 7}};

// All zero, so a step with no input array reads as no key, no wheel and no stylus.
const int32_t zeroInput[INPUT_COUNT] = {};

} // namespace

// ---- Creation

void ClassEntity::SetupShipKind() {
    switch (kind) {
    case KIND_SHIP:
        // The exhaust is spawned with the ship's slot as its value. AMoveShipGas reads its owner
        // from param4 and turns into its next form once that slot no longer holds a ship.
        Spawn(KIND_EXHAUST, index, 0, 0, 0, 0);
        frameOffset = 2;
        // A new ship starts with no wheel push left over from an earlier one.
        Player()->wheelPush = 0;
        break;
    case KIND_CHARGED_SHOT:
    case KIND_STRONG_CHARGED_SHOT:
    case KIND_FULL_CHARGE_SHOT:
        param2 = KIND_SPARK; // a trail of sparks, denser for the stronger shots
        // param2 is the trail kind and param3 its interval in ms for LeaveTrail. With the three
        // kinds in a row, the charged shot gets 3 × 128 = 384 ms, the strong one 256 and the full
        // one 128.
        param3 = (KIND_FULL_CHARGE_SHOT + 1 - kind) * 128;
        break;
    case KIND_SPREAD_SHOT:
    case KIND_STRONG_SPREAD_SHOT:
    case KIND_STRONGEST_SPREAD_SHOT:
        // The fan's headings map to five frames: 624 gives (624 - 1024) / 200 + 2 = 0, 824 gives
        // 1, 1024 gives 2, 1224 gives 3 and 1424 gives 4.
        frameOffset = (value - ANGLE_RIGHT) / 200 + 2;
        break;
    case KIND_ROCKET:
        param2 = KIND_SMOKE;
        // param3 is again the trail interval: smoke every 80 ms behind a rocket, puffs every 96 ms
        // behind a big rocket.
        param3 = 80;
        break;
    case KIND_BIG_ROCKET:
        param2 = KIND_SMOKE_PUFF;
        param3 = 96;
        break;
    case KIND_STAR_SHOT: {
        // Eight headings on two rows of four frames; two headings have frames of their own.
        if (value == 2872) {
            frameOffset = 4;
            sheetY = int16_t(sheetY + h);
        } else if (value == 3272) {
            frameOffset = 4;
        } else {
            // The eighth of the circle picks the frame: 1536 / 512 = 3 is frame 3 on the first
            // row, while 2560 gives 5, so frame 1 one row of height h down. 2872 and 3272 would
            // fall in 5 and 6, but take frame 4 of the second and first row.
            const int32_t v = (value % 4096) / 512;
            frameOffset = v;
            if (v > 3) {
                frameOffset = v - 4;
                sheetY = int16_t(sheetY + h);
            }
        }
        break;
    }
    case KIND_ROCKET_BLAST:
    case KIND_BIG_ROCKET_BLAST:
        // The first blast sets off the chain; the chain's blasts come with a value and set off none.
        if (value == 0) {
            const bool big = kind == KIND_BIG_ROCKET_BLAST;
            const ChainBlast* chain = big ? bigChain : smallChain;
            const int n = big ? 6 : 4;
            // One timer per table entry, given the delay as value, the offset, the blast kind and
            // a 1 as its last argument.
            for (int i = 0; i < n; ++i)
                Spawn(KIND_TIMER, chain[i].delay, chain[i].dx, chain[i].dy, kind, 1);
        } else {
            value = 0;
        }
        break;
    case KIND_TIMER:
        // The delay arrives as the spawn value and moves to param1, the limit RMoveTimeOut counts
        // param2 up to.
        param1 = value;
        value = -1; // neither drawn nor touched
        break;
    default:
        break;
    }
}

void ClassEntity::SetupShipBehaviour(word b) {
    if (Info(kind).behaviour != b) return; // the kind's set-up turned the slot into something else
    if (b == 19) param4 = value;
}

// ---- Helpers of the ship

bool ClassEntity::ActionHeld(dword action) const {
    const QCD* core = maindata->core;
    // A missing core or input reads as the action not held, so steering and firing go on without
    // keys.
    return core && core->input && core->input->KeyHold(action);
}

ClassEntity* ClassEntity::Glow() const {
    // param4 is shared: it names the glow's slot, holds ENTITY_TILE when there is none, and counts
    // volleys for the Spreader. So it counts as a glow only when it is in range and that slot
    // really holds a charge glow.
    return param4 >= 0 && param4 < int32_t(ENTITY_SLOTS) && pool[param4].kind == KIND_CHARGE_GLOW
               ? &pool[param4]
               : nullptr;
}

void ClassEntity::ShowGlow() {
    ClassEntity* glow = Glow();
    if (!glow) {
        // The glow is given the ship's slot as its value. If no slot is free, ENTITY_TILE is
        // stored so Glow() fails and the next call tries again.
        const word slot = Spawn(KIND_CHARGE_GLOW, index, 0, 0, 0, 0);
        param4 = slot == ENTITY_NONE ? int32_t(ENTITY_TILE) : int32_t(slot);
        glow = Glow();
        if (!glow) return;
    }
    // Placed each step at the ship's right edge, 3 pixels in, centred vertically: a 32-pixel ship
    // and a 16-pixel glow put the glow's left side (32 - 3 - 8) = 21 pixels right of x.
    glow->x = x + (int32_t(w) - 3 - glow->w / 2) * 256;
    glow->y = y + (h / 2 - glow->h / 2) * 256;
}

void ClassEntity::FreeGlow() {
    // The field holds the Spreader's counter too: only a glow in that slot is freed.
    if (ClassEntity* glow = Glow()) glow->Destroy();
}

// ---- The ship

int32_t ClassEntity::PMoveSpaceShip(int32_t* input, dword ms, byte event, dword) {
    // Only the step event moves the ship; every other event is ignored.
    if (event != EVENT_STEP) return 0;
    if (!input) input = const_cast<int32_t*>(zeroInput);
    ClassPlayer* pl = Player();
    const int32_t m = int32_t(ms);
    // The player's shield is copied from the ship's hp every step.
    pl->shield = int32_t(hp);
    // value 1 is the fly-in: the ship moves right 15/256 pixel per ms, about 58 pixels in 1000 ms,
    // and steering and firing wait until it ends.
    if (value == 1) {
        // Flying in from the left, out of the player's hands.
        param2 += m;
        x += 15 * m;
        if (param2 > 999) {
            value = 0;
            param2 = 0;
            flags |= ENTITY_INVULNERABLE;
            frameOffset = 2;
        }
    } else {
        // Steering comes before the weapon change and firing, so a shot starts from this step's
        // position.
        ShipSteer(input, m);
        // A new weapon starts at level 0 with work2 cleared, so no charge or cooldown of the old
        // weapon carries over.
        if (pl->weaponKind != pl->nextWeapon) {
            pl->weaponKind = pl->nextWeapon;
            pl->weaponLevel = 0;
            work2 = 0;
        }
        ShipFire(m);
        frameOffset = work1 / 100 + 2;
    }
    // The respawn time counts down to 0 and keeps the ship invulnerable while it runs. ShipSteer
    // clears the flag earlier in the step, so this line settles it.
    pl->respawnMs = std::max(pl->respawnMs - m, 0);
    if (pl->respawnMs)
        flags |= ENTITY_INVULNERABLE;
    else
        flags &= ~dword(ENTITY_INVULNERABLE);
    // Blink: for 80 ms of every 160 the ship is drawn with draw-mode bit 4 and white. respawnMs
    // 1900 gives 1900 % 160 = 140, a white phase.
    if (pl->respawnMs && pl->respawnMs % 160 >= 80) {
        drawMode |= 4;
        drawParam = 0xFFFFFF;
    } else {
        drawMode &= byte(~4);
    }
    return 0;
}

void ClassEntity::ShipSteer(const int32_t* input, int32_t m) {
    ClassPlayer* pl = Player();
    // While slowSteps is set, climbing drops from 15 to 9, running from 18 to 12, and stylus speed
    // from 256/16 to 256/24 units per ms.
    const bool slow = pl->slowSteps != 0;
    const int32_t stylusX = input[INPUT_CLICK_X], stylusY = input[INPUT_CLICK_Y];
    // A stylus press below STYLUS_LOWEST is ignored and the keys steer instead.
    const bool stylus = input[INPUT_CLICK] != 0 && stylusY <= STYLUS_LOWEST;
    flags &= ~dword(ENTITY_INVULNERABLE);
    // The ship drifts with the scroll before any key moves it: a scrollSpeed of 1000 over 16 ms
    // adds 1000 × 16 × 3 / 8000 = 6 units.
    x += pl->scrollSpeed * m * 3 / 8000;

    if (!stylus) {
        const int32_t wheel = input[INPUT_WHEEL];
        // A wheel turn sets a push of 300 (a negative wheel pushes down, a positive one up). The
        // push is run back toward 0 by m each step and moves the ship like a held key while it
        // lasts.
        if (wheel < 0)
            pl->wheelPush = 300;
        else if (wheel > 0)
            pl->wheelPush = -300;
        pl->wheelPush = Toward(pl->wheelPush, 0, m);
        const int32_t climb = (slow ? 9 : 15) * m;
        // Up wins when up and down are both held. The soft buttons follow INPUT_SOFT_UP in the
        // order up, down, left, right.
        if (ActionHeld(ACTION_UP) || input[INPUT_SOFT_UP] || pl->wheelPush < 0) {
            // Climbing tilts one unit per ms up to -200, and diving the other way; with neither,
            // the tilt runs back toward 0.
            work1 = std::max(work1 - m, -TILT_LIMIT);
            y -= climb;
        } else if (ActionHeld(ACTION_DOWN) || input[INPUT_SOFT_UP + 1] || pl->wheelPush > 0) {
            work1 = std::min(work1 + m, TILT_LIMIT);
            y += climb;
        } else {
            work1 = Toward(work1, 0, m);
        }
        const int32_t run = (slow ? 12 : 18) * m;
        if (ActionHeld(ACTION_LEFT) || input[INPUT_SOFT_UP + 2]) {
            x -= run;
            // moveDir, ±256 or 0, is what the exhaust flame stretches or shrinks by.
            pl->moveDir = -256;
        } else if (ActionHeld(ACTION_RIGHT) || input[INPUT_SOFT_UP + 3]) {
            x += run;
            pl->moveDir = 256;
        } else {
            pl->moveDir = 0;
        }
    } else {
        // Toward the stylus, the longer axis at full speed, never past it.
        const int32_t dx = stylusX - (((x - pl->scrollX) >> 8) + w / 2);
        const int32_t dy = stylusY - (((y - pl->scrollY) >> 8) + h / 2);
        int32_t vx, vy;
        // The longer axis runs at ±256 and the other in proportion: dx 100 and dy -20 give vx 256
        // and vy -5120 / 101 = -50. The +1 keeps the divisor above 0 when the stylus is on the
        // centre, where both come out 0.
        if (std::abs(dy) < std::abs(dx)) {
            vx = dx > 0 ? 256 : -256;
            vy = dy * 256 / (std::abs(dx) + 1);
        } else {
            vy = dy > 0 ? 256 : (dy < 0 ? -256 : 0);
            vx = dx * 256 / (std::abs(dy) + 1);
        }
        pl->moveDir = vx;
        const int32_t divisor = slow ? 24 : 16;
        // Tilt follows the vertical speed only when m × vy passes ±15, so a nearly flat path keeps
        // the ship level.
        if (m * vy < -15)
            work1 = std::max(work1 - m, -TILT_LIMIT);
        else if (m * vy > 15)
            work1 = std::min(work1 + m, TILT_LIMIT);
        else
            work1 = Toward(work1, 0, m);
        // The top-left position that puts the ship's centre under the stylus. Once a step passes
        // it, the ship stops there instead of swinging round it.
        const int32_t goalX = pl->scrollX + (stylusX - w / 2) * 256;
        const int32_t goalY = pl->scrollY + (stylusY - h / 2) * 256;
        x += m * vx / divisor;
        y += m * vy / divisor;
        if ((vx > 0 && x > goalX) || (vx < 0 && x < goalX)) x = goalX;
        if ((vy > 0 && y > goalY) || (vy < 0 && y < goalY)) y = goalY;
    }

    // Horizontally the ship may hang half its width off either side; vertically it stays wholly
    // inside. A 32-wide ship runs from scrollX - 16 pixels to scrollX + 304.
    x = std::min(std::max(x, pl->scrollX - (w / 2) * 256), pl->scrollX + (PLAY_WIDTH - w / 2) * 256);
    y = std::min(std::max(y, pl->scrollY), pl->scrollY + (PLAY_HEIGHT - int32_t(h)) * 256);
}

void ClassEntity::ShipFire(int32_t m) {
    ClassPlayer* pl = Player();
    // A slowed ship cannot fire and loses its charge. Only the Charger holds a glow in param4, so
    // only it frees one.
    if (pl->slowSteps) {
        work2 = 0;
        if (pl->weaponKind == 0) FreeGlow();
        return;
    }
    // With auto-shot in the config, fire counts as held all the time.
    const bool autoShot = maindata->config && maindata->config[CFG_AUTOSHOT];
    const bool held = ActionHeld(ACTION_FIRE);
    const bool fire = held || autoShot;
    const int level = pl->weaponLevel;
    switch (pl->weaponKind) {
    // Weapon 0 charges (burst fire from level 3), 1 spreads and 2 fires rockets. For 1 and 2,
    // work2 is a cooldown in ms counting down to 0.
    case 0:
        if (level >= 3)
            FireBurst(fire, m);
        else if (autoShot)
            FireAutoCharge(m);
        else
            FireCharge(held, m);
        break;
    case 1:
        work2 = std::max(work2 - m, 0);
        if (fire && work2 == 0) FireSpread(level);
        break;
    case 2:
        work2 = std::max(work2 - m, 0);
        if (fire && work2 == 0) FireRockets(level);
        break;
    default:
        break;
    }
}

void ClassEntity::FireCharge(bool held, int32_t m) {
    ClassPlayer* pl = Player();
    if (held) {
        // work2 counts held ms starting from 1, so even a press shorter than one step leaves it
        // above 0 and fires on release.
        if (work2 == 0) work2 = 1;
        work2 += m;
        // The glow appears once the charge passes 250 ms.
        if (work2 >= 250) ShowGlow();
        pl->burstStep = 0;
        return;
    }
    // With no charge, the button was released without a press and there is nothing to fire.
    if (work2 <= 0) return;
    const int32_t t = work2;
    const int level = pl->weaponLevel;
    word shot;
    // Hold time picks the shot, capped by level. 1200 ms gives the strong shot at level 1 or
    // above, but only the charged shot at level 0; under 351 ms it is a tap.
    if (t < 351)
        shot = KIND_TAP_SHOT;
    else if (t <= 900 || level == 0)
        shot = KIND_CHARGED_SHOT;
    else if (t <= 1800 || level == 1)
        shot = KIND_STRONG_CHARGED_SHOT;
    else
        shot = KIND_FULL_CHARGE_SHOT;
    Spawn(shot, ANGLE_RIGHT, 6, 0, 0, 0);
    work2 = 0;
    pl->burstStep = 0;
    FreeGlow();
    // The glow slot is forgotten so the next charge spawns a fresh glow.
    param4 = ENTITY_TILE;
}

void ClassEntity::FireAutoCharge(int32_t m) {
    // How long a shot waits at each strength 0..3.
    static const int32_t thresholds[4] = {200, 400, 1000, 2000};
    ClassPlayer* pl = Player();
    // Each press of fire picks the next strength the level allows.
    if (ClassQInput* in = maindata->core ? maindata->core->input : nullptr) {
        int type;
        while ((type = in->GetKeyEvent(ACTION_FIRE)) != 0)
            if (type == QINPUT_EVENT_DOWN) {
                // Each press raises the strength by one and wraps to 0 past weaponLevel + 1 or
                // past 3. At level 0 it cycles 0, 1; at level 2 it cycles 0..3.
                pl->charge = byte(pl->charge + 1);
                if (pl->charge > pl->weaponLevel + 1 || pl->charge > 3) pl->charge = 0;
            }
    }
    work2 += m;
    // At strength 0 the shot leaves after 200 ms, before the glow's 300 ms, so no glow shows.
    if (work2 >= 300) ShowGlow();
    const int strength = std::min<int>(pl->charge, 3);
    if (work2 > thresholds[strength]) {
        // Strength 0..3 counts up from KIND_TAP_SHOT.
        Spawn(word(KIND_TAP_SHOT + strength), ANGLE_RIGHT, 6, 0, 0, 0);
        work2 = 0;
        pl->burstStep = 0;
        FreeGlow();
    }
}

void ClassEntity::FireBurst(bool fire, int32_t m) {
    ClassPlayer* pl = Player();
    // Holding fire fills work2. Released, it fills to 500 and stops there, so the next press fires
    // at once.
    if (fire)
        work2 += m;
    else if (work2 < 500)
        work2 = std::min(work2 + m, int32_t(500)); // ready for the next press
    // One shot per 500 ms, cycling through three kinds upward from KIND_CHARGED_SHOT; a long step
    // can fire more than one.
    while (work2 > 500) {
        work2 -= 500;
        Spawn(word(KIND_CHARGED_SHOT + pl->burstStep), ANGLE_RIGHT, 9, 0, 0, 0);
        pl->burstStep = byte((pl->burstStep + 1) % 3);
    }
    FreeGlow();
}

void ClassEntity::FireSpread(int level) {
    // One volley: kind, heading and offset from the centre.
    struct Shot {
        word kind;
        int32_t angle, dy;
    };
    static const Shot level1[] = {
        {KIND_SPREAD_SHOT, 824, -3}, {KIND_STRONG_SPREAD_SHOT, 1024, 0}, {KIND_SPREAD_SHOT, 1224, 3}};
    static const Shot level2[] = {{KIND_STRONG_SPREAD_SHOT, 624, -6},
                                  {KIND_SPREAD_SHOT, 824, -3},
                                  {KIND_STRONGEST_SPREAD_SHOT, 1024, 0},
                                  {KIND_SPREAD_SHOT, 1224, 3},
                                  {KIND_STRONG_SPREAD_SHOT, 1424, 6}};
    static const Shot level3Odd[] = {{KIND_STAR_SHOT, 512, 0},
                                     {KIND_STAR_SHOT, 1536, 0},
                                     {KIND_STAR_SHOT, 2560, 0},
                                     {KIND_STAR_SHOT, 3584, 0}};
    static const Shot level3Even[] = {{KIND_STAR_SHOT, 0, 0},    {KIND_STRONGEST_SPREAD_SHOT, 824, -3},
                                      {KIND_STAR_SHOT, 1024, 0}, {KIND_STRONGEST_SPREAD_SHOT, 1224, 3},
                                      {KIND_STAR_SHOT, 2048, 0}, {KIND_STAR_SHOT, 2872, 0},
                                      {KIND_STAR_SHOT, 3072, 0}, {KIND_STAR_SHOT, 3272, 0}};
    const Shot* volley = nullptr;
    int n = 0;
    switch (level) {
    case 0: {
        // Level 0 alternates kind and side by param4's parity: b 0 spawns KIND_SPREAD_SHOT at dy 3
        // and b 1 the next kind at dy -3, every 200 ms.
        ++param4;
        const int32_t b = param4 % 2;
        Spawn(word(KIND_SPREAD_SHOT + b), ANGLE_RIGHT, 0, 3 - 6 * b, 0, 0);
        work2 = 200;
        return;
    }
    case 1:
        // Level 1 fans three shots 200 apart around straight right (824, 1024, 1224) every 400 ms;
        // level 2 fans five.
        volley = level1;
        n = 3;
        work2 = 400;
        break;
    case 2:
        volley = level2;
        n = 5;
        work2 = 400;
        break;
    default:
        // From level 3 the volleys alternate every 180 ms: odd counts fire the four diagonals,
        // even counts eight shots.
        ++param4;
        if (param4 % 2) {
            volley = level3Odd;
            n = 4;
        } else {
            volley = level3Even;
            n = 8;
        }
        work2 = 180;
        break;
    }
    for (int i = 0; i < n; ++i)
        Spawn(volley[i].kind, volley[i].angle, 0, volley[i].dy, 0, 0);
}

void ClassEntity::FireRockets(int level) {
    switch (level) {
    case 0:
        // The fifth argument names the blast kind the rocket carries; the cooldown grows from 800
        // to 1000 ms with the level.
        Spawn(KIND_ROCKET, ANGLE_RIGHT, 0, 0, KIND_ROCKET_BLAST, 0);
        work2 = 800;
        break;
    case 1:
        Spawn(KIND_BIG_ROCKET, ANGLE_RIGHT, 0, 0, KIND_BIG_ROCKET_BLAST, 0);
        work2 = 900;
        break;
    case 2:
        Spawn(KIND_SEEKER, ANGLE_RIGHT, 0, 0, KIND_BIG_ROCKET_BLAST, 0);
        work2 = 1000;
        break;
    default:
        // Three seekers: 2560 down-left, 1024 right and 3584 up-left.
        for (int32_t angle : {2560, 1024, 3584})
            Spawn(KIND_SEEKER, angle, 0, 0, KIND_BIG_ROCKET_BLAST, 0);
        work2 = 1000;
        break;
    }
}

// ---- The exhaust

int32_t ClassEntity::AMoveShipGas(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    // When the owner slot is out of range or no longer a ship, the flame forgets it and turns into
    // its next form.
    if (param4 < 0 || param4 >= int32_t(ENTITY_SLOTS) || pool[param4].kind != KIND_SHIP) {
        param4 = ENTITY_TILE;
        TransForm();
        return 0;
    }
    const ClassEntity& owner = pool[param4];
    const int32_t m = int32_t(ms);
    // The flame stretches while the ship speeds up and settles back at its rest length.
    work1 = Toward(work1, FLAME_REST, 256 * m);
    work1 -= 2 * m * Player()->moveDir;
    work1 = std::min(std::max(work1, FLAME_LONGEST), FLAME_SHORTEST);
    const int32_t ownerX = owner.x + (owner.w / 2) * 256;
    const int32_t ownerY = owner.y + (owner.h / 2) * 256;
    refX = ownerX - (w / 2) * 256;
    // param1 0 is the main flame behind the ship; any other value is a side flame, 1 on one side
    // and the rest on the other.
    if (param1 == 0) {
        // Longer flames show lower frames. At rest, 198400 / 256 = 775 gives (1150 - 775) × 3 /
        // 1100 = 1; the longest, 1350, gives 0 after the clamp; the shortest, 200, gives 2.
        frameOffset = std::min(std::max((1150 - (-work1) / 256) * 3 / 1100, 0), 2);
        y = ownerY - (h / 2) * 256 - 3 * 256;
        // The main flame trails three units per 256 of length: at rest that is 3 × -775 units,
        // about 9 pixels left of the ship's centre.
        x = refX + 3 * FloorDiv256(work1);
    } else {
        work1 = std::max(work1, SIDE_FLAME_LONGEST);
        // At rest work2 is 198400 - 131072 = 67328 and k = 263. A side flame then sits 3 × 263
        // units behind and 394 - 768 = -374 units from the centre line, mirrored for the other
        // side.
        work2 = -(work1 + 131072);
        const int32_t k = FloorDiv256(work2);
        const int32_t shift = param1 == 1 ? 3 * k / 2 - 768 : -(3 * k / 2) + 768;
        y = ownerY - (h / 2) * 256 + shift;
        frameOffset = 0;
        x = refX - 3 * k;
    }
    return 0;
}
