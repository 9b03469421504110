// Module 4, the level: the endless map built from the level file's super tiles, the spawn buffer
// that turns placed objects into entities, the entity pool, and play itself with its HUD and the
// high-score name entry.
#ifndef ZYRATH_LEVEL_H
#define ZYRATH_LEVEL_H

#include "entity.h"
#include "maindata.h"
#include "q2dsurface.h"
#include "qtimer.h"

enum {
    LEVEL_OBJECTS = 512,
    SUPER_TILES = 36,
    SHEET_ROWS = 144, // nine bands of 16 rows, four super tiles side by side
    SHEET_ROW_BYTES = 64,
    RING_SIZE = 64,
    TILE_PIXELS = 15,
    SUPER_PIXELS = 240,
    BOSS_ARENA = 12, // path type of a boss column
    NAME_CHARS = 10,
    VIEW_TILE_COLUMNS = 23, // tiles a view draws
    VIEW_TILE_ROWS = 18,
    TILE_CACHE_COLUMNS = VIEW_TILE_COLUMNS + 1,
    TILE_CACHE_ROWS = VIEW_TILE_ROWS + 1
};

// What a cell of a tile cache holds, which decides how the view's blit treats it.
enum : byte { TILE_CELL_UNKNOWN = 0, TILE_CELL_EMPTY = 1, TILE_CELL_SOLID = 2, TILE_CELL_KEYED = 3 };

enum : byte {
    LEVEL_PLAY = 0,
    LEVEL_PLAY_TOO = 1,
    LEVEL_SLIDE_IN = 2,
    LEVEL_GAME_OVER = 3,
    LEVEL_SCORE_CHECK = 5,
    LEVEL_NAME_ENTRY = 6
};

// An object of the level file, placed inside its super tile.
struct LEVELOBJECT {
    int32_t x, y; // pixels inside the super tile
    uint16_t type;
    uint16_t param;
    uint8_t superTile; // 255 while unplaced
    uint8_t unused[3];
};

namespace zlevel {

// The size a level entry must have for its object count; shorter entries count as missing.
dword EntrySize(dword objectCount);
// Editor units to level pixels and back (the builder writes with the inverse).
void ToLevel(int32_t ex, int32_t ey, int32_t& lx, int32_t& ly);
void ToEditor(int32_t lx, int32_t ly, int32_t& ex, int32_t& ey);
// Floor division by a positive divisor, so negative world positions land on the right ring cell.
inline int32_t FloorDiv(int32_t a, int32_t b) {
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int32_t FloorMod(int32_t a, int32_t b) {
    return a - b * FloorDiv(a, b);
}
inline int32_t Ring(int32_t tile) {
    return tile & (RING_SIZE - 1);
}
// The ring cell of a world pixel coordinate.
inline int32_t RingOf(int32_t pixel) {
    return FloorDiv(pixel, TILE_PIXELS) & (RING_SIZE - 1);
}

} // namespace zlevel

class ClassLevel {
  public:
    ClassLevel();

    // ---- Map and spawn buffer (level_map.cpp)
    void Load();
    // Takes a level entry: objects sorted by super tile and the tile sheet. False for an entry
    // too short for what it claims (then nothing is taken).
    bool ReadLevelEntry(const byte* data, dword size);
    void DrawSuperTile(dword segment, dword band, byte type);
    void CalculatePath(dword segment);
    void RenderTiles(Q2DSurface* target, int32_t viewX, int32_t viewY, byte layer);
    void CheckBufferEntities(dword ms, int32_t viewX, int32_t viewY);
    void TileColission(int32_t* input);
    // True when a solid tile's cell meets the pixel box of w x h (both above 0) at world (x, y).
    bool RockIn(int32_t x, int32_t y, int32_t w, int32_t h) const;
    void SortDrawEntities();
    byte RingByte(int32_t tileColumn, int32_t tileRow) const {
        return ringMap[zlevel::Ring(tileRow) * RING_SIZE + zlevel::Ring(tileColumn)];
    }

    // ---- Play (level.cpp)
    void Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms);
    void ProcessEntities(int32_t* input, dword ms);
    void RenderAll(Q2DSurface* target);
    void RenderHUD(Q2DSurface* target);
    void CheckSoftKeys(int32_t* input);
    // Links the pool and the draw list and hands the shared block the spawn buffer.
    void LinkPool();

    MAINDATA* maindata;
    word objectCount;
    word reserved;
    LEVELOBJECT objects[LEVEL_OBJECTS];
    SPAWNENTRY spawnBuffer[SPAWN_ENTRIES];
    dword levelHeader[10];
    ClassEntity entities[ENTITY_SLOTS];
    ClassEntity* drawList[ENTITY_SLOTS];
    ClassQVTimer timer;
    byte tileSheet[SHEET_ROWS * SHEET_ROW_BYTES];
    byte ringMap[RING_SIZE * RING_SIZE];
    byte pathTypes[16];
    int32_t pathRandom;
    dword stateMs;
    char nameText[NAME_CHARS + 1];
    dword segment;
    word shipSlot;
    byte state;
    byte rank;
    byte nameLen;
    // Each tile layer drawn into a small picture one cell wider and higher than the view, used as a
    // ring of its own (map cell c, r sits at c mod 24, r mod 19), with the tile each cell shows;
    // drawing a view is then a few blits of it, redrawing only the cells that changed.
    Q2DSurface tileCache[2];
    byte tileCacheShows[2][TILE_CACHE_COLUMNS * TILE_CACHE_ROWS];
    // What each tile's cell holds (TILE_CELL_*), learnt from the cache the first time it is drawn.
    byte tileCellKinds[2][256];

  private:
    Q2DSurface* TileCache(byte layer);
    void RunFrame(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms);
    void ScoreCheck(Q2DSurface* back, dword* module, dword* param);
    void NameEntry(Q2DSurface* back, dword* module, dword* param, dword ms);
    void EnterScore(bool cancelled);
    void StartGame(Q2DSurface* back, int32_t* input);
    void StartBosses();
    void PlaceObject(const LEVELOBJECT& o, SPAWNENTRY& e, dword segment, dword band, int32_t& chance,
                     int32_t density);
    void RenderRadar(Q2DSurface* target);
    void RenderGameOver(Q2DSurface* target);
};

// Module 3: holds only its shared block.
class ClassMenu {
  public:
    void Manage(Q2DSurface*, dword*, dword* param, int32_t* input, dword) {
        if (*param == PARAM_LINK) mainData = reinterpret_cast<MAINDATA*>(input);
    }
    MAINDATA* mainData = nullptr;
};

#endif
