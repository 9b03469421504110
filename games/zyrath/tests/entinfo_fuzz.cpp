// "entinfo.dat" comes from a pack on the card: whatever it holds, every index the pool takes from a
// record must stay inside the tables it indexes.
#include "entity.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ENTINFO kinds[ENTITY_KINDS];
    const dword taken = zentity::LoadKinds(kinds, data, dword(size));
    if (taken > ENTITY_KINDS || (size < 2 && taken)) __builtin_trap();
    if (kinds[0].behaviour || kinds[0].group) __builtin_trap();
    for (const ENTINFO& k : kinds)
        if (k.behaviour >= BEHAVIOURS || k.group >= 16 || k.deathKind >= ENTITY_KINDS) __builtin_trap();
    return 0;
}
