// The level entry comes from a pack on the card. Each input is tried as it stands (mostly too short
// for what it claims) and padded with zeros to the size its object count asks for, so that small
// inputs reach the object conversion and the generator that places the objects.
#include "level.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ENTINFO kinds[ENTITY_KINDS];
    static ClassPlayer player{};
    static MAINDATA shared{};
    static std::unique_ptr<ClassLevel> level;
    if (!level) {
        zentity::LoadKinds(kinds, nullptr, 0);
        shared.kinds = kinds;
        shared.player = &player;
        level.reset(new ClassLevel);
        level->maindata = &shared;
        level->LinkPool();
    }
    ClassLevel& l = *level;
    // As it stands: an entry shorter than its object count asks for is refused.
    if (l.ReadLevelEntry(data, dword(size)) && size < zlevel::EntrySize(dword(data[0] | data[1] << 8)))
        __builtin_trap();
    if (size < 2) return 0;
    std::vector<byte> entry(data, data + size);
    entry.resize(zlevel::EntrySize(dword(data[0] | data[1] << 8)), 0);
    for (LEVELOBJECT& o : l.objects)
        o = LEVELOBJECT{0, 0, 0, 0, 255, {}};
    if (!l.ReadLevelEntry(entry.data(), dword(entry.size()))) __builtin_trap();
    for (const LEVELOBJECT& o : l.objects)
        if (o.type && o.superTile >= SUPER_TILES) __builtin_trap();
    std::srand(unsigned(size));
    player.level = byte(size % 5);
    player.difficulty = dword(size % 101);
    for (SPAWNENTRY& s : l.spawnBuffer)
        s.kind = 0;
    for (int b = 0; b < 4; ++b)
        l.pathTypes[b * 4] = byte(b == 1);
    for (dword seg = 1; seg < 9; ++seg)
        l.CalculatePath(seg);
    for (byte type = 0; type <= BOSS_ARENA; ++type)
        l.DrawSuperTile(9, type % 4, type);
    return 0;
}
