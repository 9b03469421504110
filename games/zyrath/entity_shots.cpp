// The light-weight entities: delay timers, one-shot animations, shots with smoke or spark trails,
// the Charger's glow and its sparks, score popups, pickups and their bubbles, staggered explosions
// and the heat-seeking rocket; and the set-up of the effect kinds.
#include "entity.h"

#include "qmath.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Points per popup kind, indexed from KIND_POPUP_10 in the order the six cases list them.
const dword popupPoints[6] = {10, 20, 50, 100, 250, 500};

// Kinds that only scatter smoke or sparks and go: what each makes, in order.
struct EffectPart {
    word kind, spawn;
    int32_t value, dx, dy;
};
// Spark values of 8192 or more become fixed headings once SetupShotKind takes them modulo 4096.
// 11264 becomes 3072, straight left, and 11008 and 11520 lie 256 either side of it.
const EffectPart effectParts[] = {
    {KIND_SMOKE_PUFF, KIND_DRIFTING_SMOKE, 2432, 0, 0},
    {KIND_SMOKE_PUFF, KIND_DRIFTING_SMOKE, 3712, 0, 0},
    {KIND_SMOKE_PUFF, KIND_SMOKE, 0, 0, 0},
    {KIND_SPARKS_2, KIND_SPARK, 11136, 0, 0},
    {KIND_SPARKS_2, KIND_SPARK, 11392, 0, 0},
    {KIND_SPARKS_3, KIND_SPARK, 11008, 0, 3},
    {KIND_SPARKS_3, KIND_SPARK, 11264, 0, 0},
    {KIND_SPARKS_3, KIND_SPARK, 11520, 0, -3},
    {KIND_SPARKS_7, KIND_SPARK, 11008, 12, 0},
    {KIND_SPARKS_7, KIND_SPARK, 11264, 12, 0},
    {KIND_SPARKS_7, KIND_SPARK, 11520, 12, 0},
    {KIND_SPARKS_7, KIND_SPARK, 10880, -6, 0},
    {KIND_SPARKS_7, KIND_SPARK, 11136, -6, 0},
    {KIND_SPARKS_7, KIND_SPARK, 11392, -6, 0},
    {KIND_SPARKS_7, KIND_SPARK, 11648, -6, 0},
};

// Free-slot and "none" values both fail: a slot field names an entity only below 256.
bool IsSlot(int32_t slot) {
    return slot >= 0 && slot < int32_t(ENTITY_SLOTS);
}

} // namespace

// ---- Shared helpers

ClassEntity* ClassEntity::At(int32_t slot, word k) const {
    // A slot counts only when it is in range and in use (kind 0 is empty); k 0 accepts any kind.
    return IsSlot(slot) && pool[slot].kind != 0 && (k == 0 || pool[slot].kind == k) ? &pool[slot] : nullptr;
}

void ClassEntity::MoveByAngle(int32_t speed, dword ms) {
    const ClassQMath* math = maindata->core ? maindata->core->math : nullptr;
    if (!math) return;
    // The sine is cut to 8 bits before the product, as the game has always moved.
    const int64_t s = math->Sin(dword(value)) / 256;
    const int64_t c = math->Cos(dword(value)) / 256;
    // 64-bit products keep ms × speed × 3 × sine from overflowing before the division by 8192.
    const int64_t k = int64_t(ms) * speed * 3;
    x += int32_t(k * s / 8192);
    y -= int32_t(k * c / 8192);
}

void ClassEntity::LeaveTrail(dword ms) {
    // An interval of 0 would make trail after trail in one step without end: no trail then.
    if (!param2 || param3 <= 0) return;
    param4 += int32_t(ms);
    // A long step makes several pieces: interval 128 and a 300 ms step make two and leave 44. Each
    // piece gets the shot's heading as its value.
    while (param4 >= param3) {
        param4 -= param3;
        Spawn(word(param2), value, 0, 0, 0, 0);
    }
}

// ---- Creation

void ClassEntity::SetupShotKind() {
    switch (kind) {
    case KIND_BIG_EXPLOSION:
        // A big explosion also brings an ordinary one.
        Spawn(KIND_EXPLOSION, 0, 0, 0, 0, 0);
        break;
    case KIND_SMOKE_PUFF:
    case KIND_SPARKS_2:
    case KIND_SPARKS_3:
    case KIND_SPARKS_7:
        for (const EffectPart& part : effectParts)
            if (part.kind == kind) Spawn(part.spawn, part.value, part.dx, part.dy, 0, 0);
        // The scatter kinds live only for their set-up: their pieces are spawned and the slot is
        // freed at once.
        Destroy();
        break;
    case KIND_SPARK:
        // Trail sparks fly left and scatter vertically; a value of 8192 or more is a fixed heading.
        if (value < 8192) {
            value = 3072;
            // Trail sparks head left (3072) and are moved up to 1536 units, 6 pixels, up or down.
            y += std::rand() % 3072 - 1536;
        } else {
            value %= 4096;
        }
        break;
    case KIND_POPUP_10:
    case KIND_POPUP_20:
    case KIND_POPUP_50:
    case KIND_POPUP_100:
    case KIND_POPUP_250:
    case KIND_POPUP_500:
        // The points are scored when the popup appears.
        Player()->score += popupPoints[kind - KIND_POPUP_10];
        break;
    case KIND_PICKUP_BUBBLE:
        // The bubble's value is its pickup's slot, which RMovePupBubble reads from param4.
        param4 = value;
        break;
    case KIND_SMOKE:
        value = 0;
        // Smoke starts 3 pixels left of its reference point. Plain smoke has heading 0; drifting
        // smoke keeps a heading within 64 of the value it was given.
        x = refX - 3 * 256;
        break;
    case KIND_DRIFTING_SMOKE:
        value += std::rand() % 128 - 64;
        x = refX - 3 * 256;
        break;
    case KIND_BOSS_SMOKE:
        value = 0;
        break;
    case KIND_SUB_BLAST:
        // The heading picks one of three rows: RMoveExplode gives 512, 1892 and 3272, which make
        // (value - 512) / 1300 = 0, 1 and 2.
        sheetY = int16_t(sheetY + h * (((value - 512) / 1300) % 3));
        break;
    default:
        break;
    }
}

void ClassEntity::SetupShotBehaviour(word b) {
    if (Info(kind).behaviour != b) return; // the kind's set-up turned the slot into something else
    switch (b) {
    case 5:
        // The charge glow's five spark-slot fields start empty, out of slot range.
        param2 = param3 = param4 = work1 = work2 = ENTITY_TILE;
        break;
    case 6: {
        // The spawn value packs two things: its last digit is the spark's frame on a grid five
        // wide, and the rest is the glow's slot. RMoveChargeFx sends 10 × slot + k, plus 5 for a
        // strong spark, so 377 gives frame 7 (column 2, second row) and slot 37 in param4.
        const int32_t v = value % 10;
        sheetX = int16_t(sheetX + w * (v % 5));
        sheetY = int16_t(sheetY + h * (v / 5));
        param4 = value / 10;
        value = v;
        // Frames 2 and 7 start half-way through their 256 ms in-and-out cycle, so not every spark
        // is at the same radius.
        aniMs = (v == 2 || v == 7) ? 128 : 0;
        break;
    }
    case 11:
        value = 0;
        param3 = param1; // the first sub-blast comes at once
        // The first sub-blast gets one of three headings: 512, 1892 or 3272.
        param4 = (std::rand() % 3) * 1380 + 512;
        break;
    case 15:
        // A seeker starts with no target.
        param4 = ENTITY_TILE;
        break;
    default:
        break;
    }
}

// ---- Behaviours

int32_t ClassEntity::RMoveTimeOut(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    param2 += int32_t(ms);
    // param1 is the delay and param2 the time so far.
    if (param2 >= param1) TransForm();
    return 0;
}

int32_t ClassEntity::RMoveAniTimeOut(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    param2 += int32_t(ms);
    // The animation plays value + 1 times. Then param1 0 turns it into its next form; any other
    // value removes it.
    if (param2 >= (value + 1) * int32_t(frames) * int32_t(frameMs)) {
        if (param1 == 0)
            TransForm();
        else
            Destroy();
    }
    return 0;
}

int32_t ClassEntity::RMoveBullet(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    MoveByAngle(param1, ms);
    LeaveTrail(ms);
    return 0;
}

int32_t ClassEntity::RMoveBulletOut(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    MoveByAngle(param1, ms);
    LeaveTrail(ms);
    work1 += int32_t(ms);
    // Such a shot lasts one pass of its animation.
    if (work1 >= int32_t(frames) * int32_t(frameMs)) TransForm();
    return 0;
}

int32_t ClassEntity::RMoveChargeFx(int32_t*, dword, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    const ClassEntity* ship = At(value, KIND_SHIP);
    // The glow goes when its ship goes or when the weapon is no longer the Charger.
    if (!ship || Player()->weaponKind != 0) {
        Destroy();
        return 0;
    }
    const int32_t t = ship->work2;
    const int level = Player()->weaponLevel;
    // The thresholds match FireCharge: past 900 ms at level 1, or past 1800 at level 2, the sparks
    // turn strong.
    const bool strong2 = t > 1800 && level >= 2;
    const bool strong1 = t > 900 && level >= 1;
    // Five sparks: the slot field of each, when it appears, and when it turns strong.
    int32_t* slots[5] = {&param2, &param3, &param4, &work1, &work2};
    // Three sparks come at once and the first and last after 350 ms; strength alternates between
    // the two thresholds.
    const bool wanted[5] = {t > 350, true, true, true, t >= 350};
    const bool strong[5] = {strong2, strong1, strong2, strong1, strong2};
    for (int k = 0; k < 5; ++k) {
        int32_t& slot = *slots[k];
        if (!IsSlot(slot)) {
            if (wanted[k]) {
                // The spark's value carries this glow's slot and its frame. With no free slot the
                // field stays empty and is tried again next step.
                const word made = Spawn(KIND_CHARGE_SPARK, 10 * index + k + (strong[k] ? 5 : 0), 0, 0, 0, 0);
                slot = made == ENTITY_NONE ? int32_t(ENTITY_TILE) : int32_t(made);
            }
        } else if (strong[k]) {
            ClassEntity& part = pool[slot];
            // An existing spark turns strong in place: one row of height h down and value + 5.
            // This happens once only, since the check needs a value below 5.
            if (part.kind == KIND_CHARGE_SPARK && part.value < 5) {
                part.sheetY = int16_t(part.sheetY + part.h);
                part.value += 5;
            }
        }
    }
    // Every spark gets the glow's centre each step as the point it circles.
    const int32_t cx = x + (w / 2) * 256, cy = y + (h / 2) * 256;
    for (int32_t* slot : slots)
        if (ClassEntity* part = At(*slot, KIND_CHARGE_SPARK)) {
            part->refX = cx;
            part->refY = cy;
        }
    return 0;
}

int32_t ClassEntity::RMoveChargePart(int32_t*, dword, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    if (!At(param4, KIND_CHARGE_GLOW)) {
        Destroy();
        return 0;
    }
    const ClassQMath* math = maindata->core ? maindata->core->math : nullptr;
    if (!math) return 0;
    // Five headings 256 apart, from 512 to 1536: the right-hand half of the circle.
    const dword a = dword((value % 5) * 256 + 512);
    // The radius shrinks from 383/384 of full to 128/384 as aniMs passes through each 256 ms, then
    // jumps back out.
    const int32_t f = 383 - int32_t(aniMs % 256);
    x = refX + f * (3 * math->Sin(a) / 32) / 384 - (w / 2) * 256;
    y = refY - f * (3 * math->Cos(a) / 32) / 384 - (h / 2) * 256;
    return 0;
}

int32_t ClassEntity::RMoveScore(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    MoveByAngle(96, ms);
    param2 += int32_t(ms);
    // The popup fades from 255 toward 0 over 512 ms, then goes.
    if (param2 < 512)
        drawParam = dword(255 - param2 / 2);
    else
        Destroy();
    return 0;
}

int32_t ClassEntity::RMovePowerup(int32_t*, dword, byte event, dword param) {
    // Only contact with a ship collects the pickup; param1 is its type.
    if (event != EVENT_CONTACT || !At(int32_t(param), KIND_SHIP)) return 0;
    ClassPlayer* pl = Player();
    const int32_t p = param1;
    if (p == pl->weaponKind) {
        // Picking up the Charger with the strength at its cap raises the strength along with the
        // level: level 1 with charge 2 becomes charge 3 at level 2.
        if (p == 0 && pl->charge == pl->weaponLevel + 1 && pl->weaponLevel < 2) ++pl->charge;
        if (pl->weaponLevel == 3)
            pl->powerMs = pl->powerMs < 2000 ? 15000 + (pl->powerMs % 250) * 4 : 15000 + pl->powerMs % 1000;
        else if (pl->weaponLevel == 2) {
            pl->weaponLevel = 3;
            // Reaching level 3 starts 16000 ms of power.
            pl->powerMs = 16000;
        } else if (pl->weaponLevel < 2) {
            ++pl->weaponLevel;
        }
    } else if (p >= 0 && p <= 2) {
        // Another weapon waits in nextWeapon; PMoveSpaceShip switches to it, at level 0, in the
        // next step.
        pl->nextWeapon = byte(p);
    } else if (p == 3 || p == 4) {
        // Point pickups show the popup for their score, which adds the points as it appears.
        if (score == 100)
            Spawn(KIND_POPUP_100, std::rand() % 4096, 0, 0, 0, 0);
        else if (score == 500)
            Spawn(KIND_POPUP_500, std::rand() % 4096, 0, 0, 0, 0);
    } else if (p == 5) {
        const dword full = Info(KIND_SHIP).hp;
        for (int i = 0; i < int(ENTITY_SLOTS); ++i) {
            ClassEntity& ship = pool[i];
            if (ship.kind != KIND_SHIP) continue;
            // Every ship is repaired by 400 hp up to its kind's full hp. A ship already at full hp
            // gets at least 2000 ms of respawn blink and invulnerability.
            if (ship.hp >= full) pl->respawnMs = std::max(pl->respawnMs, int32_t(2000));
            ship.hp = std::min(ship.hp + 400, full);
        }
    }
    TransForm();
    return 0;
}

int32_t ClassEntity::RMovePupBubble(int32_t* input, dword ms, byte event, dword param) {
    ClassEntity* partner = At(param4, 0);
    // The partner counts only while its slot holds one of the pickup kinds from
    // KIND_PICKUP_CHARGER to KIND_PICKUP_REPAIR.
    if (partner && (partner->kind < KIND_PICKUP_CHARGER || partner->kind > KIND_PICKUP_REPAIR))
        partner = nullptr;
    if (event == EVENT_STEP) {
        if (!partner) Destroy();
    } else if (event == EVENT_CONTACT && partner && At(int32_t(param), KIND_SHIP)) {
        partner->Call(input, ms, EVENT_STEP, index);
    }
    return 0;
}

int32_t ClassEntity::RMoveChargeMax(int32_t*, dword ms, byte event, dword param) {
    if (event == EVENT_CONTACT) {
        // Only a wall stops it; it goes on through whatever it hits.
        if (param >= ENTITY_TILE) TransForm();
        return 0;
    }
    if (event != EVENT_STEP) return 0;
    MoveByAngle(param1, ms);
    // Sparks come two at a time, every 1.5 × param3 ms.
    const int32_t interval = 3 * param3 / 2;
    if (!param2 || interval <= 0) return 0; // an interval of 0 would never leave the loop
    param4 += int32_t(ms);
    while (param4 >= interval) {
        param4 -= interval;
        // The two sparks sit 9 apart modulo 18: r 4 gives -5 and 4, and r 12 gives 3 and -6. 11264
        // is the fixed heading left.
        const int32_t r = std::rand() % 18;
        work2 = r;
        Spawn(word(param2), 11264, 0, r - 9, 0, 0);
        Spawn(word(param2), 11264, 0, (r + 9) % 18 - 9, 0, 0);
    }
    return 0;
}

int32_t ClassEntity::RMoveExplode(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    param3 += int32_t(ms);
    // Without an interval there are no sub-blasts (and no endless count).
    if (param1 > 0)
        while (param3 >= param1) {
            param3 -= param1;
            // At most three sub-blasts. Their headings step by 1380 and wrap: 512, 1892, 3272,
            // then 4652 is past 3399 and goes back to 512.
            if (work1 < 3) {
                Spawn(KIND_SUB_BLAST, param4, 0, 0, 0, 0);
                param4 += 1380;
                if (param4 > 3399) param4 = 512;
                ++work1;
            }
        }
    param2 += int32_t(ms);
    // The explosion lasts one pass of its animation.
    if (param2 >= int32_t(frames) * int32_t(frameMs)) {
        if (param1 == 0)
            TransForm();
        else
            Destroy();
    }
    return 0;
}

int32_t ClassEntity::AMoveHeatSeek(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    // Only entities of group 2 or 6 are chased.
    auto isTarget = [](const ClassEntity& e) { return e.group == 2 || e.group == 6; };
    if (!IsSlot(param4) || !isTarget(pool[param4])) param4 = ENTITY_TILE;
    const int32_t mx = CentreX(), my = CentreY();
    // Without a target, a search runs every 200 ms and takes the nearest by half the summed x and
    // y distances.
    if (!IsSlot(param4)) {
        work3 += int32_t(ms);
        if (work3 >= 200) {
            work3 = 0;
            int32_t best = 0;
            for (int i = 0; i < int(ENTITY_SLOTS); ++i) {
                const ClassEntity& e = pool[i];
                if (!isTarget(e)) continue;
                const int32_t d = (std::abs(e.CentreX() - mx) + std::abs(e.CentreY() - my)) / 2;
                if (!IsSlot(param4) || d < best) {
                    best = d;
                    param4 = i;
                }
            }
        }
    }
    if (IsSlot(param4)) {
        const int32_t n = HeadingTo(pool[param4].CentreX() - mx, pool[param4].CentreY() - my);
        if (n != value) {
            param3 += int32_t(ms);
            // Every 8 ms the heading turns by up to 32 units along the shorter arc: value 4000
            // toward 100 goes through 0, to 4032.
            for (; param3 >= 8; param3 -= 8) {
                const int32_t diff = n - value;
                const int32_t span = std::abs(diff);
                const int32_t d = span > 2047 ? 4095 - span : span;
                // The shorter arc: straight toward n, or the other way round through 0.
                const int32_t direction = (diff > 0) == (span <= 2047) ? 1 : -1;
                value = (value + direction * std::min(d, int32_t(32)) + 4096) % 4096;
            }
        }
    }
    // Eight frames, each centred on a multiple of 512: 4032 gives 4288 / 512 = 8, which is frame
    // 0.
    frameOffset = ((value + 256) / 512) % 8;
    MoveByAngle(param1, ms);
    param2 += int32_t(ms);
    // The seeker leaves smoke every 80 ms.
    for (; param2 >= 80; param2 -= 80)
        Spawn(KIND_SMOKE, 0, 0, 0, 0, 0);
    return 0;
}

// Gives a heading on the 4096 circle from the ratio of the shorter side to the longer, so it is
// linear in the ratio rather than in the angle. dx 10 and dy -10 give 1023 - 511 = 512, halfway
// between up and right.
int32_t ClassEntity::HeadingTo(int32_t dx, int32_t dy) {
    const int32_t ax = std::abs(dx), ay = std::abs(dy);
    if (ax == 0) return dy > 0 ? 2048 : 0;
    if (ay == 0) return dx > 0 ? 1024 : 3072;
    if (ax < ay) {
        const int32_t t = 511 * ax / ay;
        if (dy > 0) return dx > 0 ? 2047 - t : 2049 + t;
        return dx > 0 ? 1 + t : 4095 - t;
    }
    const int32_t t = 511 * ay / ax;
    if (dx > 0) return dy > 0 ? 1025 + t : 1023 - t;
    return dy > 0 ? 3071 - t : 3073 + t;
}
