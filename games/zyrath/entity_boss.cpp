// Bosses: the phase machine, its patterns and the parts it fires.
#include "entity.h"

void ClassEntity::SetupBossKind() {}

void ClassEntity::SetupBossBehaviour(word) {}

int32_t ClassEntity::EMoveBoss(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::AMoveBossCharge(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::AMoveBossPart(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::AMoveBossHyper(int32_t*, dword, byte, dword) {
    return 0;
}
