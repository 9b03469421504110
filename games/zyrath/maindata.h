// What every module of the game shares: module and parameter numbers, the block of shared
// pointers, the play state record and the entity kind record that the play modules fill.
#ifndef ZYRATH_MAINDATA_H
#define ZYRATH_MAINDATA_H

#include "qarn_types.h"

class ClassGraphics;
class ClassSound;
class ClassConsole;
class Q2DSurface;

enum : dword {
    MODULE_INTRO = 1,
    MODULE_TITLE = 2,
    MODULE_MENU = 3,
    MODULE_LEVEL = 4,
    MODULE_QUIT = 0xFFFF,
    MODULE_SLOTS = 16
};

enum : dword {
    PARAM_RUN = 0,
    PARAM_ENTER = 1,
    PARAM_RESTORE = 2,
    PARAM_MINIMIZE = 3,
    PARAM_LINK = 0x7FFF,
    PARAM_FROM = 0x8000 // plus the number of the module that made the switch
};

// The game's input array: 64 values written by the frame's button handling.
enum {
    INPUT_UP = 0,
    INPUT_DOWN = 1,
    INPUT_LEFT = 2,
    INPUT_RIGHT = 3,
    INPUT_FIRE = 4,
    INPUT_PAUSE = 7,
    INPUT_CLICK = 8,
    INPUT_DOUBLE = 9,
    INPUT_CLICK_X = 10,
    INPUT_CLICK_Y = 11,
    INPUT_WHEEL = 14,
    INPUT_SOFT_UP = 16,
    INPUT_SOFT_KEY = 20,
    INPUT_LAST_KEY = 24,
    INPUT_COUNT = 64
};

// The play state shared by the level and every entity behaviour.
class ClassPlayer {
  public:
    void InitReset();  // new game
    void LevelReset(); // level start
    void DeathReset(); // ship lost

    int32_t scrollX, scrollY; // 24.8
    int32_t wheelPush;
    int32_t moveDir;
    int32_t scrollSpeed;
    int32_t bossColumn;
    int32_t respawnMs;
    uint32_t score;
    int32_t shield;
    uint32_t difficulty;
    uint32_t livesGiven;
    uint32_t powerMs;
    uint32_t bossBarShown;
    uint32_t bossHpTotal;
    uint32_t bossHpNow;
    uint32_t bossBarMs;
    uint8_t level;
    uint8_t lives;
    uint8_t weaponKind;
    uint8_t weaponLevel;
    uint8_t charge;
    uint8_t nextWeapon;
    uint8_t slowSteps;
    uint8_t bossMode;
    uint8_t bossVariant;
    uint8_t bossPlan;
    uint8_t bossesAlive;
    uint8_t bossSpecials;
    uint8_t burstStep;
};
enum : int32_t { BOSS_COLUMN_NONE = 0xFFFFFF };

// The kind record of an entity: 60 bytes, the same layout in "entinfo.dat" and in memory.
#pragma pack(push, 1)
struct ENTINFO {
    uint16_t sheetX, sheetY; // units of 3 pixels in the file, pixels once loaded
    uint32_t param1, param2, param3, param4;
    uint32_t score;
    uint32_t hp;
    uint32_t damage;
    uint32_t drawParam;
    uint32_t flags;
    uint16_t w, h; // as sheetX
    uint16_t frames;
    uint16_t frameMs;
    uint16_t behaviour;
    uint16_t deathKind;
    uint8_t drawMode;
    uint8_t group;
    uint8_t sfxCreate;
    uint8_t sfxHit;
    uint8_t sfxAction;
    uint8_t sfxDeath;
    uint8_t reserved[2];
};
#pragma pack(pop)
static_assert(sizeof(ENTINFO) == 60, "the kind record is 60 bytes");
enum { ENTITY_KINDS = 300, BEHAVIOURS = 64 };

// An object waiting to enter the view: world centre in pixels, kind (bit 15: parked) and the value
// it is created with.
struct SPAWNENTRY {
    int32_t x, y;
    uint16_t kind;
    uint16_t param;
};
enum : uint16_t { SPAWN_PARKED = 0x8000, SPAWN_KIND = 0x7FFF, SPAWN_ENTRIES = 256 };

// A behaviour: (entity, input array, slice ms, event, parameter).
typedef int32_t (*EntityBehaviour)(void* entity, int32_t* input, dword ms, byte event, dword param);

struct MAINDATA {
    byte saveRequest;
    byte resetFrameTime;
    ClassGraphics* graphics;
    ClassSound* sound;
    ClassPlayer* player;
    ClassConsole* console;
    byte* config;
    QBUTTONLIST* buttons;
    QCD* core;
    byte collisionMatrix[256];
    ENTINFO* kinds;              // the application's kind table
    EntityBehaviour* behaviours; // and its behaviour table
    SPAWNENTRY* spawnBuffer;     // the level's, set when a game starts
};

// A module's frame function, as the frame calls it through its table.
typedef void (*ModuleFunction)(void* owner, Q2DSurface* back, dword* module, dword* param, int32_t* input,
                               dword ms);

#endif
