// Shots, timers, effects, score popups and pickups.
#include "entity.h"

void ClassEntity::SetupShotKind() {}

void ClassEntity::SetupShotBehaviour(word) {}

int32_t ClassEntity::RMoveTimeOut(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveAniTimeOut(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveBullet(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveBulletOut(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveChargeFx(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveChargePart(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveScore(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMovePowerup(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMovePupBubble(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveChargeMax(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::RMoveExplode(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::AMoveHeatSeek(int32_t*, dword, byte, dword) {
    return 0;
}
