// Player ship, its exhaust and the shots its weapons fire.
#include "entity.h"

void ClassEntity::SetupShipKind() {}

void ClassEntity::SetupShipBehaviour(word) {}

int32_t ClassEntity::AMoveShipGas(int32_t*, dword, byte, dword) {
    return 0;
}

int32_t ClassEntity::PMoveSpaceShip(int32_t*, dword, byte, dword) {
    return 0;
}
