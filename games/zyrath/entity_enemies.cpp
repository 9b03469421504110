// Enemies: gun ships, rockets, drills, blobs and asteroids. Their aggressiveness grows with the
// entity's skill, drawn at creation from the difficulty.
#include "entity.h"

#include "qmath.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Own centre and another's, 24.8.
int32_t CentreX256(const ClassEntity& e) {
    return e.x + int32_t(e.w) * 128;
}
int32_t CentreY256(const ClassEntity& e) {
    return e.y + int32_t(e.h) * 128;
}

// Moves the centre height toward the ship's by at most step.
void FollowHeight(ClassEntity& e, const ClassEntity& ship, int32_t step) {
    e.y += ClassEntity::Toward(CentreY256(e), CentreY256(ship), step) - CentreY256(e);
}

// A piece breaking away at F, F + 1350 and F + 2700 (and the other kind between them), F marking a
// fragment by being 4096 or more.
void Shatter(ClassEntity& e, word piece, word between) {
    const int32_t f = 4096 + std::rand() % 4096;
    for (int32_t i = 0; i < 3; ++i)
        e.Spawn(piece, f + 1350 * i, 0, 0, 0, 0);
    if (between)
        for (int32_t i = 0; i < 3; ++i)
            e.Spawn(between, f + 675 + 1350 * i, 0, 0, 0, 0);
    e.Destroy();
}

} // namespace

// ---- Shared helpers of the foes

int32_t ClassEntity::Sine(int32_t angle) const {
    return maindata->core && maindata->core->math ? maindata->core->math->Sin(dword(angle)) : 0;
}

int32_t ClassEntity::Cosine(int32_t angle) const {
    return maindata->core && maindata->core->math ? maindata->core->math->Cos(dword(angle)) : 0;
}

int32_t ClassEntity::Toward(int32_t from, int32_t to, int32_t step) {
    const int32_t d = to - from;
    return from + (d > step ? step : (d < -step ? -step : d));
}

int32_t ClassEntity::FirstShip() const {
    for (int32_t i = 0; i < ENTITY_SLOTS; ++i)
        if (pool[i].kind == KIND_SHIP) return i;
    return ENTITY_TILE;
}

// ---- Creation

void ClassEntity::SetupEnemyKind() {
    switch (kind) {
    case KIND_BIG_ASTEROID_BREAKS:
        Shatter(*this, KIND_MEDIUM_ASTEROID, KIND_DEBRIS);
        break;
    case KIND_MEDIUM_ASTEROID_BREAKS:
        Shatter(*this, KIND_SMALL_ASTEROID, KIND_DEBRIS);
        break;
    case KIND_SMALL_ASTEROID_BREAKS:
        Shatter(*this, KIND_DEBRIS, 0);
        break;
    case KIND_GUNSHIP_SHOT: // the gun ship's shot: the left-facing sprite is the row below
        if (value % 4096 >= 2048) sheetY = int16_t(sheetY + h);
        break;
    case KIND_DRILL_SHOT: { // the drill's shot: one of four slanted frames
        const int32_t f = (value % 4096 / 1024 + 3) % 4;
        frameOffset = f < 2 ? 1 - f : f;
        break;
    }
    default:
        break;
    }
}

void ClassEntity::SetupEnemyBehaviour(word index) {
    if (kind == 0) return; // a kind that broke up at creation
    switch (index) {
    case 24:
    case 28:
        param4 = sheetY;
        break;
    case 25:
        value = value < 10000 ? 3072 : 1024;
        if (value == 1024) sheetY = int16_t(sheetY + h);
        param4 = param1;
        break;
    case 26: {
        const bool steps[4] = {skill > 99, skill > 109, skill > 119, skill >= 130};
        for (bool step : steps)
            if (step && std::rand() % 2 == 0) ++param1;
        break;
    }
    case 27:
        value = (skill > 99 && std::rand() % 100 < 75) ? 2 : 0;
        group = 6;
        work3 = 0;
        break;
    default:
        break;
    }
}

// ---- Gun ship: value is the mode (0-7 left, 8-15 right, 16-23 turning right, 24-31 turning
// back; mode mod 8 = 1 follows the ship's height), work3 the fire pattern, work2 the fire clock,
// param2 the flight clock, param3 the ship slot, param4 the base row, work1 the animation clock.

int32_t ClassEntity::EMoveGatling(int32_t*, dword ms, byte event, dword) {
    if (event == EVENT_CONTACT) {
        if (skill >= 120 && std::rand() % 100 < 10) work3 = 7; // rapid fire
        return 0;
    }
    if (event != EVENT_STEP) return 0;
    const int32_t t = int32_t(ms);
    work1 += t;
    if (!At(param3, KIND_SHIP)) param3 = ENTITY_TILE;
    if (value < 16 && param3 == ENTITY_TILE && Passes(param2 % 1000, t, 500)) param3 = FirstShip();
    const ClassEntity* ship = At(param3, KIND_SHIP);

    if (value < 16) {
        const bool left = value < 8;
        if (left) {
            if (work3 == 0) {
                if (skill > 99 && std::rand() % 70 < 20) value = 1;
                work3 = (skill < 90 || std::rand() % 100 > 74) ? 1 : 1 + std::rand() % 3;
            }
            x -= 3 * t;
            if (value == 1 && ship && CentreX256(*ship) < CentreX256(*this))
                FollowHeight(*this, *ship, 6 * t);
        } else {
            x += 12 * t;
            if (value == 9 && ship && CentreX256(*ship) > CentreX256(*this))
                FollowHeight(*this, *ship, 6 * t);
        }
        sheetY = int16_t(param4 + h);
        frameOffset = work1 / 64 % 3 + (left ? 0 : 3);

        const int32_t angle = left ? 3072 : 1024, dx = left ? -6 : 6;
        work2 += t;
        if (work3 == 1 || work3 == 2 || work3 == 7) {
            while (work2 >= 1024) {
                Spawn(KIND_GUNSHIP_SHOT, angle, dx, 0, 0, 0);
                if (work3 == 2) {
                    Spawn(KIND_GUNSHIP_SHOT, angle, dx, -3, 0, 0);
                    Spawn(KIND_GUNSHIP_SHOT, angle, dx, 3, 0, 0);
                }
                work2 -= work3 == 7 ? 384 : 1024;
            }
        } else if (work3 >= 3 && work3 <= 5) {
            while (work3 <= 5 && work2 >= 384) { // a burst of three
                Spawn(KIND_GUNSHIP_SHOT, angle, dx, 0, 0, 0);
                work2 -= 384;
                ++work3;
            }
        } else if (work3 == 6 && work2 > 1499) { // the pause after a burst
            work3 = 3;
            work2 = 0;
        }

        // Only a skilled gun ship turns round; one flying right always turns back once.
        if (Passes(param2, t, 5000) && (!left || (skill > 109 && std::rand() % 100 < 80))) {
            refX = x;
            param2 = 0;
            value += 16;
        } else {
            param2 += t;
        }
    } else {
        param2 += t;
        const int32_t swing = 3 * Sine(4 * param2) / 128;
        const int32_t n = std::min(param2 / 64, 7);
        sheetY = int16_t(param4);
        if (value < 24) {
            x = refX - swing;
            frameOffset = n;
            if (param2 >= 512) {
                param2 = 0;
                value -= 8;
            }
        } else {
            x = refX + swing;
            frameOffset = 7 - n;
            if (param2 >= 512) {
                param2 = 8000; // past the turning time: no second turn
                value -= 24;
            }
        }
    }
    return 0;
}

// ---- Rocket: param1 top speed, param2 emission clock, param3 speed state, param4 current speed,
// work1 4-ms clock, work2 emission mode.

int32_t ClassEntity::EMoveRocket(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    MoveByAngle(param4, ms);
    if (work2 == 0) work2 = (skill > 109 && std::rand() % 75 < 33) ? 2 : 1;
    if (param3 == 0) {
        if (skill >= 100 && skill <= 119)
            param3 = std::rand() % 2 == 0 ? 1 : 8;
        else if (std::rand() % 2 == 0)
            param3 = 2;
        else
            param3 = std::rand() % 2 == 0 ? 1 : 8;
    }
    work1 += int32_t(ms);
    for (; work1 >= 4; work1 -= 4) {
        if (param3 == 1) {
            ++param4;
        } else if (param3 == 2) { // brake to a quarter of the top speed, then accelerate to it
            if (--param4 < param1 / 4) param3 = 3;
        } else if (param3 == 3) {
            if (++param4 >= param1) param3 = 4;
        }
    }
    param2 += int32_t(ms);
    const bool right = value == 1024;
    for (; param2 >= 96; param2 -= 96) {
        const int32_t angle = value + 1792 + std::rand() % 512;
        Spawn(work2 == 2 ? KIND_ROCKET_FLAME : KIND_ROCKET_SMOKE, angle, right ? -9 : 9, -1, 0, 0);
    }
    return 0;
}

// ---- Drill: value's parity the direction (0 up, 1 down), work3 the state, param3 the timer,
// param4 the ship slot, param2 the animation clock, work2 the search clock, work1 the shot flag.

int32_t ClassEntity::EMoveDrill(int32_t*, dword ms, byte event, dword param) {
    const int32_t down = value & 1;
    if (event == EVENT_CONTACT) {
        if (param < ENTITY_TILE || (work3 != 3 && work3 != 5)) return 0;
        ++work3; // into the rock: bore
        if (work1 == 0) {
            if (skill > 109 && std::rand() % 4 < 2) {
                const int32_t dy = down ? -3 : 3;
                Spawn(KIND_DRILL_SHOT, 2048 * down + 1708, 0, dy, 0, 0);
                Spawn(KIND_DRILL_SHOT, 2048 * down + 2388, 0, dy, 0, 0);
            }
            work1 = 1;
        }
        return 0;
    }
    if (event != EVENT_STEP) return 0;
    const int32_t t = int32_t(ms);
    const int32_t state = work3;
    const int32_t dir = down ? 1 : -1;
    switch (state) {
    case 0:
        if (skill < 90 || std::rand() % 100 < 75) {
            param3 = 1000 + 1000 * (std::rand() % 3);
            work3 = 1;
        } else {
            work3 = 2;
        }
        break;
    case 1:
        param3 -= t;
        if (param3 <= 0) {
            param3 = 0;
            work3 = 3;
        }
        break;
    case 2: // lie in wait until the ship passes over or under
        if (!At(param4, KIND_SHIP)) param4 = ENTITY_TILE;
        work2 += t;
        if (work2 >= 500) {
            work2 = 0;
            param4 = FirstShip();
        }
        if (At(param4, KIND_SHIP)) {
            const ClassEntity& ship = pool[param4];
            const int32_t d = ((x >> 8) - w / 2) - ((ship.x >> 8) - ship.w / 2);
            if (d >= -29 && d <= 29) {
                param3 = 0;
                work3 = 3;
            }
        }
        break;
    case 3:
    case 5:
        y += dir * 3 * t * (param1 + 3);
        param3 = 0;
        break;
    case 4:
    case 6:
        // Tile contact raises the state again after every step it goes on boring.
        y += dir * 3 * t;
        param3 += t;
        if (state == 4 && param3 >= 2000) {
            if (skill > 99 && std::rand() % 100 > 24) {
                param3 = 0;
                work3 = 7;
            } else {
                work3 = 6;
            }
        } else {
            --work3;
        }
        break;
    case 7:
        param3 += t;
        if (param3 >= 320) {
            value = (value + 1) % 2;
            param3 = 0;
            work3 = 5;
        } else {
            frameOffset = down ? param3 / 80 + 6 : 9 - param3 / 80;
        }
        break;
    default:
        break;
    }
    if (state >= 3 && state <= 6) param2 += t;
    if (work3 != 7) frameOffset = param2 / 80 % 3 + 3 * (value & 1);
    return 0;
}

// ---- Blob: value the state (0-3 hopping, 2 and 3 aiming, 4 latching, 5 clinging, 6 letting go),
// param2 the hop clock, param3 the search or latch clock, param4 the ship slot, work1 travel or
// shake, work2 start frame or cool-down, work3 slope or target frame.

int32_t ClassEntity::EMoveBlob(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    ClassPlayer* player = Player();
    const int32_t t = int32_t(ms);
    if (!At(param4, KIND_SHIP)) param4 = ENTITY_TILE;
    ClassEntity* ship = At(param4, KIND_SHIP);

    switch (value) {
    case 0:
    case 1:
    case 2:
    case 3: {
        if (!ship) {
            param3 += t;
            if (param3 >= 500) {
                param4 = FirstShip();
                param3 = param4 == ENTITY_TILE ? 0 : 500;
                ship = At(param4, KIND_SHIP);
            }
        }
        if (value & 1) { // in the air
            param2 -= t;
            if (param2 <= 0) {
                param2 = 0;
                --value;
            }
        } else { // landed
            param2 += t;
            if (param2 > 479) {
                param2 = 479;
                work3 = 0;
                ++value;
                if (value == 3 && ship) {
                    const int32_t dx = CentreX() - ship->CentreX();
                    if (dx > 0) {
                        const int32_t slope = 512 * (CentreY() - ship->CentreY()) / dx;
                        work3 = slope > 512 ? 512 : (slope < -512 ? -512 : slope);
                    }
                }
            }
        }
        for (work1 += param2 * t; work1 >= 200; work1 -= 200) {
            x -= 3;
            y -= 3 * work3 / 256;
        }
        frameOffset = param2 / 80 + 1;
        work2 = work2 > t ? work2 - t : 0;
        if (ship && work2 == 0 && player->slowSteps == 0) {
            const int32_t dx = CentreX() - ship->CentreX(), dy = CentreY() - ship->CentreY();
            if (dx >= -14 && dx <= 14 && dy >= -14 && dy <= 14) {
                spawnX = CentreX256(*ship) - int32_t(w) * 128;
                spawnY = CentreY256(*ship) - int32_t(h) * 128;
                refX = x;
                refY = y;
                work2 = frameOffset;
                work3 = frameOffset < 4 ? 3 : 4;
                param3 = 0;
                value = 4;
                PlaySfx(Info(kind).sfxAction);
            }
        }
        break;
    }
    case 4: // latching: slides onto the ship's centre over 300 ms, both ends riding with the ship
        if (!ship) {
            value = 6;
            break;
        }
        {
            const int32_t cx = CentreX256(*ship) - int32_t(w) * 128;
            const int32_t cy = CentreY256(*ship) - int32_t(h) * 128;
            refX += cx - spawnX;
            refY += cy - spawnY;
            spawnX = cx;
            spawnY = cy;
            param3 = std::min(param3 + t, 300);
            x = refX + (spawnX - refX) * param3 / 300;
            y = refY + (spawnY - refY) * param3 / 300;
            frameOffset = work2 + (work3 - work2) * param3 / 300;
            if (param3 >= 300) {
                work1 = work3 < 4 ? -1 : 0;
                param2 = 0;
                value = 5;
            }
        }
        break;
    case 5: { // clinging: steering right shakes it off, steering left never does
        if (!ship) {
            value = 6;
            break;
        }
        refX = CentreX256(*ship) - int32_t(w) * 128;
        y = CentreY256(*ship) - int32_t(h) * 128;
        const int32_t dir = player->moveDir;
        if (dir < 0) {
            work1 += t * dir / 128;
            if (work1 < -1499) work1 = -1499;
        } else if (dir > 0) {
            work1 += t * dir / 128;
            if (work1 >= 1500) {
                value = 6;
                work1 = 1499;
            }
        } else if (work1 < -1) {
            work1 = std::min(work1 + 3 * t, -1);
        } else if (work1 > 0) {
            work1 = work1 > 3 * t ? work1 - 3 * t : 0;
        }
        frameOffset = work1 >= 0 ? 3 - work1 / 375 : 4 - work1 / 375;
        x = refX - Sine(2 * work1 / 3) / 16;
        if (skill > 119) {
            for (param2 += t; param2 >= 400; param2 -= 400) {
                ship->DefaultColission(index, 30, 2);
                hp = Info(kind).hp;
                PlaySfx(Info(kind).sfxAction);
            }
        }
        break;
    }
    case 6: { // let go: back to hopping, no grab for 2 s
        const int32_t p = 80 * (frameOffset - 1);
        param2 = p < 0 ? 0 : std::min(p, 479);
        value = 0;
        param3 = 500;
        work2 = 2000;
        work3 = work1 = 0;
        break;
    }
    default:
        break;
    }
    // Held on, it cannot be hit, and the ship is slowed and does not fire.
    if (value == 4 || value == 5) {
        group = 0;
        player->slowSteps = 2;
    } else {
        group = 6;
    }
    return 0;
}

// ---- Asteroid: param1 the animation style, param2 the clock, param3 launched, param4 the base
// row, value the angle (4096 or more for a fragment not yet launched).

int32_t ClassEntity::EMoveAsteroid(int32_t*, dword ms, byte event, dword) {
    if (event != EVENT_STEP) return 0;
    param2 += int32_t(ms);
    const int32_t n = param2 / 80;
    switch (param1) {
    case 0:
        frameOffset = n % 7;
        sheetY = int16_t(n % 14 < 7 ? param4 : param4 + h);
        break;
    case 1: {
        const int32_t f = n % 14;
        frameOffset = f;
        sheetY = int16_t(param4);
        if (f >= 11) {
            sheetY = int16_t(param4 - (f - 10) * h);
            frameOffset = 10;
        }
        break;
    }
    case 2:
        frameOffset = n % 9;
        sheetY = int16_t(n % 18 > 8 ? param4 + h : param4);
        break;
    default:
        break;
    }
    if (param3 == 0 && value >= 4096) { // a fragment jumps half its width away from the break
        value %= 4096;
        const int32_t s = Sine(value) / 256, c = Cosine(value) / 256;
        x += int32_t(w) * s / 2;
        y -= int32_t(w) * c / 2;
        param3 = 1;
    }
    MoveByAngle(32, ms);
    return 0;
}
