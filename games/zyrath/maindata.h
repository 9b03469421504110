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
struct ClassPlayer {
    int32_t scrollX, scrollY;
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

// The kind record of an entity, 60 bytes as "entinfo.dat" stores it; the play modules define its
// fields.
struct ENTINFO {
    uint8_t bytes[60];
};
enum { ENTITY_KINDS = 300, BEHAVIOURS = 64 };

class ClassEntity;
typedef int32_t (*EntityBehaviour)(ClassEntity* entity, int32_t* input, dword ms, dword event,
                                   int32_t parameter);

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
};

// A module's frame function, as the frame calls it through its table.
typedef void (*ModuleFunction)(void* owner, Q2DSurface* back, dword* module, dword* param, int32_t* input,
                               dword ms);

#endif
