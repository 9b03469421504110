// zyrath's level: the 36 super tiles of 16 x 16 tiles the path generator puts together, the
// objects placed on them and the level file of "level.qpk" that holds both.
#ifndef QARN_TOOLS_ZYRATH_LEVEL_DATA_H
#define QARN_TOOLS_ZYRATH_LEVEL_DATA_H

#include <cstdint>
#include <vector>

namespace zyrath {

enum {
    SUPER_TILES = 36,
    SUPER_SIZE = 16, // tiles a side
    TILE_PIXELS = 15,
    // Every opening lies at the same place, so any two super tiles that face each other with
    // openings join: sides at tile rows 1 to 14, top and bottom at tile columns 1 to 14. Two rows
    // of rock part the bands.
    OPENING_FIRST = 1,
    OPENING_LAST = 14,
    // Tile bytes: 1 to 63 background (drawn under the entities), 64 and above solid rock.
    TILE_SOLID = 64,
};

// Object types of the level file.
enum ObjectType : uint16_t {
    OBJ_WEAPON = 1, // a weapon pickup of a random kind
    OBJ_BONUS = 2,
    OBJ_REPAIR = 3,
    OBJ_GUN_SHIP = 5,
    OBJ_ROCKET = 6, // param 1: comes from behind
    OBJ_DRILL = 7,  // param 0 bores upward (stands on the floor), 1 downward (hangs from the roof)
    OBJ_BLOB = 8,
    OBJ_ASTEROID = 9,
};

struct Openings {
    bool left, right, top, bottom;
};
// The openings the path-type table asks of super tile s.
Openings SuperTileOpenings(int s);
// The variant (0 to 2) a super tile belongs to in the path-type table.
int SuperTileVariant(int s);

struct LevelObject {
    int superTile;
    int x, y; // centre inside the super tile in pixels: x 0 to 239, y 1 to 240
    uint16_t type, param;
};

struct LevelData {
    uint8_t tiles[SUPER_TILES][SUPER_SIZE][SUPER_SIZE]; // [super tile][row][column]
    std::vector<LevelObject> objects;                   // by super tile, in file order
};
const LevelData& Level();

// Editor units of an object: the exact inverse of the game's conversion (x' = 3x/4,
// y' = (954 - 3y)/4, super tile x'/240 + 4 (y'/240), stored y = 240 - y' mod 240).
struct EditorPoint {
    int32_t x, y;
};
EditorPoint ToEditor(int superTile, int x, int y);

// The level file: count, header, objects in editor units, 2048 unused bytes and the nine blocks
// of 16 sheet rows (256 bytes a row, 64 used), each block stored bottom row first.
std::vector<uint8_t> LevelFile(const LevelData& level);

} // namespace zyrath

#endif
