// Enemies: gun ships, rockets, drills, blobs and asteroids.
#include "entity.h"

void ClassEntity::SetupEnemyKind() {}

void ClassEntity::SetupEnemyBehaviour(word) {}

int32_t ClassEntity::EMoveGatling(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::EMoveRocket(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::EMoveDrill(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::EMoveBlob(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::EMoveAsteroid(int32_t*, dword, byte, dword) {
    return 0;
}
