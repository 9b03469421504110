// Bosses: the phase machine kept in value (0 fly in, 1 choose, 2-5 the single boss of the first
// fight, 6-17 the twins, 18-25 the boss with dashes, hops and a barrage, 1000 the carcass), the
// kind that counts a fallen boss, and the parts a boss fires.
#include "entity.h"

#include <algorithm>
#include <cstdlib>

namespace {

// The boss's phase (its value). The sweeps run out and back in turn: their arithmetic counts on
// the order.
enum : int32_t {
    PHASE_FLY_IN = 0,
    PHASE_CHOOSE = 1,
    // the single boss of the first fight
    PHASE_HOVER = 2,
    PHASE_CLIMB_UP = 3,
    PHASE_CLIMB_DOWN = 4,
    PHASE_ATTACK = 5,
    // the twins
    PHASE_TWIN_WAIT = 6,
    PHASE_TWIN_SPLIT = 7,
    PHASE_TWIN_CLOSE = 8,
    PHASE_TWIN_CHARGE = 9,
    PHASE_SWEEP1_OUT = 10,
    PHASE_SWEEP1_BACK = 11,
    PHASE_SWEEP2_OUT = 12,
    PHASE_SWEEP2_BACK = 13,
    PHASE_SWEEP3_OUT = 14,
    PHASE_SWEEP3_BACK = 15,
    PHASE_ALONE_DOWN = 16,
    PHASE_ALONE_UP = 17,
    // the boss with dashes, hops and a barrage
    PHASE_DASHER_HUB = 18,
    PHASE_TO_TOP = 19,
    PHASE_TO_BOTTOM = 20,
    PHASE_UP_TO_MIDDLE = 21,
    PHASE_DOWN_TO_MIDDLE = 22,
    PHASE_SPECIAL = 23,
    PHASE_HOPS = 24,
    PHASE_DASH = 25
};

enum : int32_t { CARCASS = 1000, MIDDLE = 32, LEFT = 3072 };

// Shots leave 6 pixels left of the centre, heading left.
void Shot(ClassEntity& e, word kind, int32_t dy) {
    e.Spawn(kind, LEFT, -6, dy, 0, 0);
}

void Animate(ClassEntity& e, int32_t ms, int32_t speed = 1) {
    e.param2 += speed * ms;
    e.frameOffset = e.param2 / 80 % 3;
}

int32_t BaseRow(const ClassEntity& e) {
    return e.Info(e.kind).sheetY;
}

// The boss centre 14 pixels below the view's top.
int32_t ViewAnchor(const ClassEntity& e) {
    return e.Player()->scrollY - (e.h / 2) * 256 + 3584;
}

// ---- The first fight: one boss between the top and bottom of the arena

void FireSingle(ClassEntity& e, int32_t t) {
    e.work2 += t;
    if (e.work1 == 0) {
        for (; e.work2 >= 750; e.work2 -= 750)
            Shot(e, KIND_BOSS_SHOT, 0);
    } else if (e.work1 == 1) {
        static const int32_t heights[5] = {-9, -4, 0, 4, 9};
        for (; e.work2 >= 750; e.work2 -= 750)
            for (int32_t dy : heights)
                Shot(e, KIND_BOSS_SPREAD_SHOT, dy);
    } else {
        // Bursts of four with a pause of two beats.
        for (; e.work2 >= 250; e.work2 -= 250) {
            if (e.work1 <= 5) Shot(e, KIND_BOSS_SHOT, 0);
            if (++e.work1 > 7) e.work1 = 2;
        }
    }
}

// Phases 3 and 4: toward slot 0 (up) or 64 (down), 560 units of 1/256 pixel a slot per 50 ms,
// stopping at the middle when the mode asks for an attack.
void Climb(ClassEntity& e, int32_t t, bool up) {
    ClassPlayer* p = e.Player();
    const int32_t slots = up ? e.param4 : 64 - e.param4;
    const int32_t end = 50 * slots;
    const int32_t tt = std::min(e.param3 + t, end);
    const int32_t sign = up ? -1 : 1;
    e.param3 = tt;
    e.y = e.refY + sign * 168 * tt / 15;
    const bool stops = up ? (p->bossMode == 2 && e.param4 > MIDDLE) : (p->bossMode == 3 && e.param4 < MIDDLE);
    if (stops && tt > end - 1600) {
        e.y = e.refY + sign * 560 * (slots - MIDDLE);
        e.param4 = MIDDLE;
        e.value = PHASE_ATTACK;
        e.work2 = e.param3 = 0;
    } else if (tt >= end) {
        e.param4 = up ? 0 : 64;
        e.value = PHASE_HOVER;
        e.work2 = e.param3 = 0;
    }
    Animate(e, t);
}

// The attack from the middle (phases 5 and 23): the hatch opens from 500 to 819 ms and fires twice;
// answers true after 1319 ms.
bool Attack(ClassEntity& e, int32_t t, bool bombs) {
    const int32_t base = BaseRow(e);
    e.sheetY = int16_t(base);
    e.param3 += t;
    if (e.param3 < 500) {
        Animate(e, t);
    } else if (e.param3 < 820) {
        const int32_t r = (e.param3 - 500) / 80;
        e.frameOffset = r == 2 ? 1 : 0;
        if (r) e.sheetY = int16_t(base + e.h);
        const int32_t before = e.work2;
        e.work2 += t;
        static const int32_t fans1[4] = {2672, 2872, 3272, 3472}, fans2[3] = {2472, 3072, 3672};
        static const int32_t bombs1[6] = {2772, 3372, 2572, 3572, 2372, 3772};
        static const int32_t bombs2[6] = {2872, 3272, 2672, 3472, 2472, 3672};
        if (ClassEntity::Passes(before, t, 80)) {
            if (bombs)
                for (int32_t a : bombs1)
                    e.Spawn(KIND_BOSS_BOMB, a, -15, 0, 0, 0);
            else
                for (int32_t a : fans1)
                    e.Spawn(KIND_BOSS_FAN_SHOT, a, -15, 0, 0, 0);
        }
        if (ClassEntity::Passes(before, t, 160)) {
            if (bombs)
                for (int32_t a : bombs2)
                    e.Spawn(KIND_BOSS_BOMB, a, -15, 0, 0, 0);
            else
                for (int32_t a : fans2)
                    e.Spawn(KIND_BOSS_FAN_SHOT, a, -15, 0, 0, 0);
        }
    } else if (e.param3 <= 1319) {
        Animate(e, t);
    } else {
        return true;
    }
    return false;
}

// ---- The twins: twin 0 (work3) moves up where twin 1 moves down

int32_t TwinSign(const ClassEntity& e) {
    return e.work3 == 0 ? -1 : 1;
}

// Back to the handshake after a pattern.
void TwinsRegroup(ClassEntity& e) {
    ClassPlayer* p = e.Player();
    e.value = PHASE_TWIN_WAIT;
    e.param3 = 0;
    p->bossMode = 4;
    p->bossPlan = 0;
}

void FireVolleys(ClassEntity& e, int32_t t, int32_t every) {
    for (e.work2 += t; e.work2 >= every; e.work2 -= every) {
        Shot(e, KIND_BOSS_SHOT, 0);
        Shot(e, KIND_BOSS_SHOT, -7);
        Shot(e, KIND_BOSS_SHOT, 7);
    }
}

void TwinWait(ClassEntity& e, int32_t t) {
    ClassPlayer* p = e.Player();
    e.param3 += t;
    // Each twin marks itself ready; 7 means both are.
    if (e.work3 == 0) {
        if (p->bossMode == 4)
            p->bossMode = 5;
        else if (p->bossMode == 6)
            p->bossMode = 7;
    } else {
        if (p->bossMode == 4)
            p->bossMode = 6;
        else if (p->bossMode == 5)
            p->bossMode = 7;
    }
    const bool inFormation = e.param4 >= 16 && e.param4 <= 48;
    if (e.param3 < 100 || p->bossMode != 7) {
        if (e.param3 >= 250 && p->bossesAlive <= 1) { // the other twin has fallen
            e.value = PHASE_ALONE_DOWN;
            e.refY = ViewAnchor(e);
            e.param3 = 50 * e.param4;
            e.work2 = e.work1 = 0;
        }
    } else {
        if (p->bossPlan == 0) {
            if (inFormation && std::rand() % 100 < 20) {
                p->bossPlan = 3;
            } else if (e.work1 == 0 && std::rand() % 100 < 25) {
                p->bossPlan = 2;
                e.work2 = 600;
                e.work1 = 1;
            } else {
                p->bossPlan = 1;
                e.work1 = 0;
                e.work2 = 500;
            }
        } else if (p->bossPlan == 1) {
            e.work1 = 0;
            e.work2 = 500;
        } else if (p->bossPlan == 2) {
            e.work2 = 600;
            e.work1 = 1;
        }
        if (p->bossPlan == 3) {
            e.value = PHASE_TWIN_CHARGE;
            e.refY = e.y;
            e.param3 = 0;
        } else if (inFormation) {
            e.value = PHASE_TWIN_SPLIT;
            e.refY = e.y;
            e.param3 = 0;
        } else {
            e.value = PHASE_TWIN_CLOSE;
            e.param3 = 1620;
        }
    }
    Animate(e, t);
}

// Phases 7 (split) and 8 (close up).
void TwinSplit(ClassEntity& e, int32_t t) {
    bool done;
    if (e.value == PHASE_TWIN_SPLIT) {
        e.param3 = std::min(e.param3 + t, 1620);
        done = e.param3 >= 1620;
        if (done) e.param4 = e.work3 == 0 ? 0 : 64;
    } else {
        e.param3 = std::max(e.param3 - t, 0);
        done = e.param3 == 0;
        if (done) e.param4 = e.work3 == 0 ? 27 : 37;
    }
    e.y = e.refY + TwinSign(e) * 168 * e.param3 / 18;
    if (e.work1 == 0) {
        for (e.work2 += t; e.work2 >= 750; e.work2 -= 750)
            Shot(e, KIND_BOSS_SHOT, 0);
    } else if (e.work1 <= 3) { // three volleys
        for (e.work2 += t; e.work1 <= 3 && e.work2 >= 700; ++e.work1) {
            e.work2 -= 700;
            Shot(e, KIND_BOSS_SHOT, 0);
            Shot(e, KIND_BOSS_SHOT, -7);
            Shot(e, KIND_BOSS_SHOT, 7);
        }
    }
    Animate(e, t);
    if (done) TwinsRegroup(e);
}

void TwinCharge(ClassEntity& e, int32_t t) {
    e.param3 += t;
    Animate(e, t, e.param3 < 150 ? 2 : 3);
    if (e.param3 >= 300) {
        e.value = PHASE_SWEEP1_OUT;
        e.work2 = e.param3 = e.work1 = 0;
    }
}

// Phases 10 to 15: three sweeps out and back, firing and leaving afterimages.
void TwinSweep(ClassEntity& e, int32_t t) {
    const int32_t phase = e.value;
    const bool out = phase % 2 == 0;
    e.param3 = out ? std::min(e.param3 + t, 270) : std::max(e.param3 - t, 0);
    e.y = e.refY + TwinSign(e) * 168 * e.param3 / 3;
    for (e.work2 += t; e.work2 >= 80; e.work2 -= 80) {
        if (e.work1 % 8 == 0 || e.work1 % 8 == 2) Shot(e, KIND_BOSS_SHOT, 0);
        ++e.work1;
        e.Spawn(KIND_BOSS_AFTERIMAGE, e.index, 0, 0, 0, 0);
    }
    Animate(e, t, 3);
    if (out && e.param3 >= 270) {
        e.value = phase + 1;
        e.work1 = 3;
        e.work2 = 0;
    } else if (!out && e.param3 == 0) {
        if (phase == PHASE_SWEEP3_BACK) {
            TwinsRegroup(e);
        } else {
            e.value = phase + 1;
            e.work1 = 0;
            e.work2 = 25 * (phase - PHASE_SWEEP1_OUT);
        }
    }
}

// Phases 16 and 17: the lone twin moves up and down the whole arena.
void TwinAlone(ClassEntity& e, int32_t t) {
    if (e.value == PHASE_ALONE_DOWN) {
        e.param3 = std::min(e.param3 + t, 3200);
        if (e.param3 >= 3200) e.value = PHASE_ALONE_UP;
    } else {
        e.param3 = std::max(e.param3 - t, 0);
        if (e.param3 == 0) e.value = PHASE_ALONE_DOWN;
    }
    e.y = e.refY + 168 * e.param3 / 15;
    FireVolleys(e, t, 750);
    Animate(e, t);
}

// ---- The third fight: work1 the attack mode (0 triples, 1-6 bursts, 100 charge pending, 101
// charge shown), param4 the slot 0, 32 or 64.

void FireDasher(ClassEntity& e, int32_t t) {
    if (e.work1 >= 100) return;
    e.work2 += t;
    if (e.work1 == 0) {
        for (; e.work2 >= 750; e.work2 -= 750) {
            Shot(e, KIND_BOSS_SHOT, -7);
            Shot(e, KIND_BOSS_SHOT, 0);
            Shot(e, KIND_BOSS_SHOT, 7);
        }
    } else {
        for (; e.work2 >= 250; e.work2 -= 250) {
            if (e.work1 <= 3) Shot(e, KIND_BOSS_SHOT, 0);
            if (++e.work1 > 5) e.work1 = 1;
        }
    }
}

void DasherHub(ClassEntity& e, int32_t t) {
    ClassPlayer* p = e.Player();
    if (e.param3 == 0 && e.work1 > 99) {
        e.param3 = 1;
        e.param2 = 0;
    }
    e.param2 += t;
    const int32_t n = e.param2 / 80;
    if (e.work1 < 100) {
        e.frameOffset = n % 3;
    } else { // the charge: the glow shows while the boss holds the frame
        e.sheetY = int16_t(BaseRow(e) + e.h);
        e.frameOffset = std::min(n, 2);
        if (e.work1 == 100 && n >= 3) {
            e.Spawn(KIND_BOSS_GLOW, e.index, -6, 0, 0, 0);
            e.work1 = 101;
        }
    }
    FireDasher(e, t);
    e.param3 += t;
    if (e.param3 < 1000) return;
    if (e.work1 < 100) e.work1 = (e.work1 == 0 && std::rand() % 2 == 0) ? 6 : 0;
    e.param3 = 40 * e.param4;
    if (e.param4 == MIDDLE) {
        const int32_t ship = e.FirstShip();
        if (ship != ENTITY_TILE)
            e.value = e.pool[ship].CentreY() < e.CentreY() ? PHASE_TO_TOP : PHASE_TO_BOTTOM;
        else
            e.value = std::rand() % 2 == 0 ? PHASE_TO_TOP : PHASE_TO_BOTTOM;
    } else {
        e.value = e.param4 < 33 ? PHASE_DOWN_TO_MIDDLE : PHASE_UP_TO_MIDDLE;
    }
    e.refY = ViewAnchor(e);
    if (e.work1 < 100) {
        if (std::rand() % 80 < 20) { // a dash after that many ms of moving
            p->bossMode = 7;
            e.work3 = 500 + std::rand() % 500;
        } else {
            p->bossMode = 5;
        }
    }
}

void DasherArrive(ClassEntity& e, int32_t slot) {
    ClassPlayer* p = e.Player();
    e.value = PHASE_DASHER_HUB;
    e.param4 = slot;
    e.param3 = 0;
    if (e.work1 >= 100) { // the charged hops
        e.spawnY = e.y;
        e.param2 = e.work1 = e.work2 = 0;
        e.value = PHASE_HOPS;
        return;
    }
    // The one-time special compares the doubled hit points with three quarters of the kind's.
    if (p->bossSpecials > 1 && e.hp < 3 * e.Info(e.kind).hp / 4 && slot == MIDDLE) {
        e.work2 = 0;
        p->bossMode = 6;
        e.value = PHASE_SPECIAL;
        --p->bossSpecials;
    } else if (std::rand() % 100 < 50 && slot == MIDDLE && p->bossMode == 5) {
        e.work2 = 0;
        p->bossMode = 6;
        e.value = PHASE_SPECIAL;
    } else if (std::rand() % 100 < 33 && slot != MIDDLE) {
        e.work1 = 100;
        e.work2 = 0;
    }
}

// Phases 19 (up to slot 0), 20 (down to 64), 21 (up to the middle) and 22 (down to the middle).
void DasherMove(ClassEntity& e, int32_t t) {
    ClassPlayer* p = e.Player();
    const int32_t phase = e.value;
    int32_t slot;
    if (phase == PHASE_TO_TOP) {
        e.param3 = std::max(e.param3 - t, 0);
        slot = e.param3 == 0 ? 0 : -1;
    } else if (phase == PHASE_TO_BOTTOM) {
        e.param3 = std::min(e.param3 + t, 2560);
        slot = e.param3 == 2560 ? 64 : -1;
    } else if (phase == PHASE_UP_TO_MIDDLE) {
        e.param3 = std::max(e.param3 - t, 1280);
        slot = e.param3 == 1280 ? MIDDLE : -1;
    } else {
        e.param3 = std::min(e.param3 + t, 1280);
        slot = e.param3 == 1280 ? MIDDLE : -1;
    }
    e.y = e.refY + 168 * e.param3 / 12;
    FireDasher(e, t);
    if (slot >= 0) {
        DasherArrive(e, slot);
    } else if (p->bossMode == 7) {
        e.work3 = std::max(e.work3 - t, 0);
        if (e.work3 == 0) {
            p->bossMode = 6;
            e.work3 = phase;
            e.refX = e.x;
            e.param2 %= 240;
            e.value = PHASE_DASH;
        }
    }
    if (e.value != 24 && e.work1 <= 100) Animate(e, t);
}

// Phase 24: hops between random heights, a shot after each, ten in all.
void DasherHops(ClassEntity& e, int32_t t) {
    e.frameOffset = 2;
    if (e.y != e.spawnY) {
        const int32_t before = e.param2;
        e.param2 += t;
        for (int32_t i = before / 96; i < e.param2 / 96; ++i)
            e.Spawn(KIND_BOSS_AFTERIMAGE, e.index, 0, 0, 0, 0);
        e.y = ClassEntity::Toward(e.y, e.spawnY, 48 * t);
        if (e.y == e.spawnY) e.param2 = 0;
        return;
    }
    if (ClassEntity::Passes(e.param2, t, 100)) {
        e.Spawn(KIND_BOSS_HOP_SHOT, LEFT, 0, 0, 0, 0);
        ++e.work2;
    }
    e.param2 += t;
    if (e.work2 >= 10) {
        // param3 stays 0 through the hops, so the pause after the last shot needs its own clock.
        if (e.param3 + t > 79) {
            e.value = PHASE_DASHER_HUB;
            e.sheetY = int16_t(BaseRow(e));
            e.work1 = e.work2 = e.param2 = e.param3 = 0;
        } else {
            e.param3 += t;
        }
    } else if (e.param2 >= 200) {
        const int32_t depth = e.y - e.refY;
        if (e.work2 == 9) { // the last hop goes to the far end
            if (depth < 17920) {
                e.spawnY = e.refY + 35840;
                e.param4 = 64;
            } else {
                e.spawnY = e.refY;
                e.param4 = 0;
            }
        } else if (depth > 17919) {
            e.spawnY = e.refY + std::rand() % 8448;
        } else {
            e.spawnY = e.refY + 35840 - std::rand() % 8448;
        }
    }
}

// Phase 25: a dash 250 pixels to the left and back, through the rock.
void DasherDash(ClassEntity& e, int32_t t) {
    e.flags |= ENTITY_NO_TILES;
    if (e.param2 > 599 && (e.param2 + t) % 96 < e.param2 % 96)
        e.Spawn(KIND_BOSS_AFTERIMAGE, e.index, 0, 0, 0, 0);
    e.param2 += 2 * t;
    e.frameOffset = e.param2 / 80 % 3;
    if (e.param2 >= 600 && e.param2 <= 1599) {
        e.x = e.refX - 64 * (e.param2 - 600);
    } else if (e.param2 >= 1600 && e.param2 <= 2599) {
        e.x = e.refX - 64 * (2600 - e.param2);
    } else if (e.param2 > 2599) {
        e.x = e.refX;
        e.value = e.work3;
        e.work3 = 0;
        e.flags &= ~dword(ENTITY_NO_TILES);
    }
}

// ---- Phase 1000: the carcass beats 15 times in 6 s, each beat worth a popup.

void Carcass(ClassEntity& e, int32_t t) {
    e.group = 0;
    for (e.param3 += t; e.param3 >= 400; e.param3 -= 400) {
        for (int i = 0; i < 2; ++i) {
            const int32_t dx = std::rand() % 18 - 9;
            const int32_t dy = std::rand() % 18 - 9;
            e.Spawn(KIND_EXPLOSION, 0, dx, dy, 0, 0);
        }
        const int32_t c = ++e.param4;
        word popup = 0;
        if (c >= 1 && c <= 4)
            popup = KIND_POPUP_50;
        else if (c >= 5 && c <= 7)
            popup = KIND_POPUP_100;
        else if (c == 8 || c == 9)
            popup = KIND_POPUP_250;
        else if (c >= 10 && c % 2 == 0)
            popup = KIND_POPUP_500;
        if (popup) e.Spawn(popup, std::rand() % 4096, 0, 0, 0, 0);
    }
    e.work1 += t;
    if (e.work1 < 4000)
        e.flags = e.work1 % 160 >= 80 ? e.flags | ENTITY_HIDDEN : e.flags & ~dword(ENTITY_HIDDEN);
    else if (e.work1 <= 5999)
        e.flags = e.work1 % 80 > 24 ? e.flags | ENTITY_HIDDEN : e.flags & ~dword(ENTITY_HIDDEN);
    Animate(e, t);
    if (e.work1 > 5999) e.Destroy();
}

} // namespace

// ---- Creation

void ClassEntity::BossFallen() {
    ClassPlayer* p = Player();
    if (p->bossesAlive < 2) {
        p->bossesAlive = 0;
        p->bossColumn = BOSS_COLUMN_NONE; // the scroll starts again
    } else {
        --p->bossesAlive;
    }
}

// A boss dies into its marker; without a free slot for it the fight would never end.
void ClassEntity::DeathSpawnLost(word lostKind) {
    if (lostKind == KIND_BOSS_DOWN) BossFallen();
}

void ClassEntity::SetupBossKind() {
    switch (kind) {
    case KIND_BOSS_DOWN:
        BossFallen();
        Spawn(KIND_BOSS, CARCASS, 0, 0, 0, 0);
        Destroy();
        break;
    case KIND_BOSS_FAN_SHOT: // a fan shot trails smoke every 80 ms
        param2 = KIND_BOSS_SMOKE;
        param3 = 80;
        break;
    case KIND_BOSS_AFTERIMAGE:
        if (const ClassEntity* boss = At(value, 0)) {
            const int32_t cx = CentreX(), cy = CentreY();
            w = boss->w;
            h = boss->h;
            frameOffset = boss->frameOffset;
            sheetX = boss->sheetX;
            sheetY = boss->sheetY;
            x = (cx - w / 2) * 256;
            y = (cy - h / 2) * 256;
        }
        value = 0;
        break;
    default:
        break;
    }
}

void ClassEntity::SetupBossBehaviour(word index) {
    if (kind == 0) return;
    ClassPlayer* p = Player();
    switch (index) {
    case 29:
        if (value < CARCASS) {
            work3 = value; // twin number
            p->bossMode = 0;
            value = PHASE_FLY_IN;
            if (p->bossVariant >= 2) hp *= 2;
            p->bossHpTotal += hp;
        }
        break;
    case 16:
        param4 = value;
        if (const ClassEntity* boss = At(value, KIND_BOSS))
            refX = boss->x + boss->w * 128 - w * 128 - x;
        else
            refX = 0;
        break;
    case 17: {
        const int32_t d = std::abs(value - 3072);
        work2 = d + 2304;
        work3 = d;
        refX = x - 3 * Sine((d + 2304) % 4096) / 8;
        break;
    }
    default:
        break;
    }
}

// ---- The boss

int32_t ClassEntity::EMoveBoss(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    ClassPlayer* p = Player();
    const int32_t t = int32_t(ms);
    if (value < CARCASS) p->bossHpNow += hp;
    switch (value) {
    case PHASE_FLY_IN: // fly in through the rock
        Animate(*this, t);
        x -= 12 * t;
        flags |= ENTITY_NO_TILES;
        param3 += t;
        if (param3 >= 1000) {
            param3 = 0;
            flags &= ~dword(ENTITY_NO_TILES);
            param4 = MIDDLE;
            value = PHASE_CHOOSE;
        }
        break;
    case PHASE_CHOOSE: // the first boss of the fight to get here chooses its pattern
        if (p->bossMode == 0) {
            if (p->bossVariant == 0) {
                if (param4 == MIDDLE) {
                    p->bossMode = 3;
                    work1 = std::rand() % 3;
                }
            } else if (p->bossVariant == 1) {
                param4 = work3 == 0 ? 27 : 37;
                p->bossMode = 4;
                p->bossPlan = 0;
            } else {
                p->bossMode = 5;
                p->bossSpecials = 2;
            }
        }
        if (p->bossMode >= 1 && p->bossMode <= 3)
            value = PHASE_HOVER;
        else if (p->bossMode == 4)
            value = PHASE_TWIN_WAIT;
        else if (p->bossMode == 5)
            value = PHASE_DASHER_HUB;
        param3 = 0;
        break;
    case PHASE_HOVER: // hover
        FireSingle(*this, t);
        Animate(*this, t);
        param3 += t;
        if (param3 >= 1000) {
            param3 = work2 = 0;
            refY = y;
            value = param4 < MIDDLE ? PHASE_CLIMB_DOWN : PHASE_CLIMB_UP;
        }
        if (p->bossMode == 1 && std::rand() % 4 == 0) p->bossMode = byte(2 + std::rand() % 2);
        break;
    case PHASE_CLIMB_UP:
    case PHASE_CLIMB_DOWN:
        FireSingle(*this, t);
        Climb(*this, t, value == PHASE_CLIMB_UP);
        break;
    case PHASE_ATTACK:
        if (Attack(*this, t, false)) {
            param3 = work2 = 0;
            refY = y;
            param4 = MIDDLE;
            value = p->bossMode == 2 ? PHASE_CLIMB_UP : PHASE_CLIMB_DOWN;
            p->bossMode = byte(1 + std::rand() % 3);
            work1 = std::rand() % 3;
        }
        break;
    case PHASE_TWIN_WAIT:
        TwinWait(*this, t);
        break;
    case PHASE_TWIN_SPLIT:
    case PHASE_TWIN_CLOSE:
        TwinSplit(*this, t);
        break;
    case PHASE_TWIN_CHARGE:
        TwinCharge(*this, t);
        break;
    case PHASE_SWEEP1_OUT:
    case PHASE_SWEEP1_BACK:
    case PHASE_SWEEP2_OUT:
    case PHASE_SWEEP2_BACK:
    case PHASE_SWEEP3_OUT:
    case PHASE_SWEEP3_BACK:
        TwinSweep(*this, t);
        break;
    case PHASE_ALONE_DOWN:
    case PHASE_ALONE_UP:
        TwinAlone(*this, t);
        break;
    case PHASE_DASHER_HUB:
        DasherHub(*this, t);
        break;
    case PHASE_TO_TOP:
    case PHASE_TO_BOTTOM:
    case PHASE_UP_TO_MIDDLE:
    case PHASE_DOWN_TO_MIDDLE:
        DasherMove(*this, t);
        break;
    case PHASE_SPECIAL: {
        const bool bombs = p->bossSpecials % 2 == 1;
        if (Attack(*this, t, bombs)) {
            if (bombs) {
                Spawn(KIND_BOSS_BARRAGE, 96, 0, 0, 0, 0);
                --p->bossSpecials;
            }
            value = PHASE_DASHER_HUB;
            param3 = work2 = 0;
            param4 = MIDDLE;
        }
        break;
    }
    case PHASE_HOPS:
        DasherHops(*this, t);
        break;
    case PHASE_DASH:
        DasherDash(*this, t);
        break;
    case CARCASS:
        Carcass(*this, t);
        break;
    default:
        break;
    }
    return 0;
}

// ---- Boss parts

// The charge glow rides on the boss until the boss leaves its charge frame.
int32_t ClassEntity::AMoveBossCharge(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    const ClassEntity* boss = At(param4, KIND_BOSS);
    if (!boss || boss->value >= CARCASS) {
        Destroy();
        return 0;
    }
    x = boss->x + boss->w * 128 - w * 128 - refX;
    y = boss->y + boss->h * 128 - h * 128;
    int32_t k = (param2 + int32_t(ms)) / 128 % 4;
    if (k == 3) k = 1;
    param2 += int32_t(ms);
    const int32_t base = BaseRow(*this);
    if (k == 2) {
        frameOffset = 0;
        sheetY = int16_t(base + h);
    } else {
        frameOffset = k;
        sheetY = int16_t(base);
    }
    if (boss->frameOffset != 2) TransForm();
    return 0;
}

// The bouncing bomb: thrown up or down by its angle and falling back, swinging sideways.
int32_t ClassEntity::AMoveBossPart(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    const int32_t t = int32_t(ms);
    work1 += t * (3 * value - 9216);
    work2 += t;
    x = refX + 3 * Sine(work2 % 4096) / 8;
    const int32_t fall = work1 >= 0 ? work1 / 256 : -((-work1 + 255) / 256); // rounded down
    y = refY + int32_t(int64_t(work3) * fall / 100);
    for (param2 += t; param2 >= 80; param2 -= 80)
        Spawn(KIND_BOSS_SMOKE, 0, 0, 0, 0, 0);
    return 0;
}

// The barrage: after a second, a shot from the view's right side every 256 ms, value shots in all.
int32_t ClassEntity::AMoveBossHyper(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    const ClassPlayer* p = Player();
    for (param2 += int32_t(ms); param2 >= 1024;) {
        param2 -= 256;
        param4 = SearchAvailable(KIND_BOSS_SPREAD_SHOT);
        if (param4 < ENTITY_SLOTS) {
            const word k = std::rand() % 25 == 3 ? KIND_BOSS_SHOT : KIND_BOSS_SPREAD_SHOT;
            const int32_t cx = (p->scrollX >> 8) + 320 + Info(k).w / 2;
            const int32_t cy = (p->scrollY >> 8) + std::rand() % 320;
            pool[param4].OnCreate(cx, cy, k, LEFT, 0, 0);
        }
        ++param3;
    }
    if (param3 >= value) TransForm();
    return 0;
}
