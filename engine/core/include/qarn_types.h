// Basic types of the Qarn engine shared by every module: integer widths, the rectangle and point
// records, the start-up, configuration and core-data records, the button list and the key codes.
//
// This header declares no module class, only forward declarations, so that every module header
// can include it without pulling in the application frame.
#ifndef QARN_ENGINE_TYPES_H
#define QARN_ENGINE_TYPES_H

#include <cstdint>

// Fields the engine gives as 32-bit are exactly 32-bit, also on a 64-bit PC.
typedef uint32_t dword;
typedef uint16_t word;
typedef uint8_t byte;
// 16-bit text characters of the engine (never wchar_t, which is 32-bit on a PC).
typedef char16_t wchar16;

// ---- Rectangles and points ----------------------------------------------------------------------

// right and bottom are exclusive: the rectangle covers x from left to right - 1.
struct tagRECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};

struct tagPOINT {
    int32_t x;
    int32_t y;
};

// A point or direction of the 3D object and of the landscape view (24.8 fixed point in 3D).
struct QVECTOR3D {
    int32_t x;
    int32_t y;
    int32_t z;
};

// Stores the four values in this order and returns r.
tagRECT* SetRect(tagRECT* r, int32_t left, int32_t top, int32_t right, int32_t bottom);
// 1 and, when out is given, the overlap of a and b; 0 for null or empty rectangles or no overlap.
int RectIntersect(const tagRECT* a, const tagRECT* b, tagRECT* out);
// 1 when p lies in r (left and top edges inside, right and bottom edges outside).
int InRect(const tagRECT* r, const tagPOINT* p);

// ---- Engine key codes -----------------------------------------------------------------------------
// Bit n of the polled button word is key code n + 1.
enum QarnKeyCode : dword {
    QK_NONE = 0,
    QK_UP = 1,
    QK_UPLEFT = 2,
    QK_LEFT = 3,
    QK_DOWNLEFT = 4,
    QK_DOWN = 5,
    QK_DOWNRIGHT = 6,
    QK_RIGHT = 7,
    QK_UPRIGHT = 8,
    QK_START = 9,
    QK_SELECT = 10,
    QK_L = 11,
    QK_R = 12,
    QK_A = 13,
    QK_B = 14,
    QK_X = 15,
    QK_Y = 16,
    QK_VOLDOWN = 23,
    QK_VOLUP = 24,
    QK_CLICK = 28
};

// The button list handed to OnButtonDown/OnButtonUp. Entries 4 to 7 (up, down, left, right) are
// what the display turns with the screen.
enum { QBUTTONLIST_SIZE = 31 };
struct QBUTTONLIST {
    dword key[QBUTTONLIST_SIZE];
};

// ---- Start-up record --------------------------------------------------------------------------------
struct QARNDATA {
    dword reserved;
    dword instance;     // 0 on this device
    wchar16 title[256]; // "Untitled"
    wchar16 path[512];  // the program's folder with a trailing "/"; the log file lives here
    char text[4108];
};

// ---- Configuration record ------------------------------------------------------------------------
// Flags of QARNCONFIG::flags.
enum {
    QCFG_NOAUTOFLIP = 0x1, // the application flips itself
    QCFG_VSYNC = 0x4,      // the flip waits for the vertical-sync flag
    QCFG_NOFONT = 0x8,     // the display makes no internal font
    QCFG_BACKFLIP = 0x10,  // the display starts from the framebuffer's picture
    QCFG_NOTILT = 0x20     // start-up does not start the tilt emulator
};

// Member initialisers are the defaults that start-up hands to OnCreate.
struct QARNCONFIG {
    dword reserved1 = 0;
    dword reserved2 = 0;
    dword fpsLimit = 60; // 0: no limit; 1 to 4 refused
    dword flags = 0;
    dword width = 240;
    dword height = 320;
    dword reserved3 = 0;
    dword reserved4 = 0;
    byte screenMode = 32;
    byte displayMode = 32; // 32: the framebuffer's own pixel format, else a format code 1 to 6
    byte rotation = 0;     // quarter turns 0 to 3; 4 asks the system
    byte connections = 1;  // 0 to 16
    byte option1 = 0;
    byte option2 = 0;
    byte memoryType = 1;
    byte idleSleep = 1; // sleep 1 ms in frames that need no wait
    byte option5 = 1;
    byte option6 = 1;
    byte option7 = 1;
    byte option8 = 1;
    byte option9 = 0;
    byte option10 = 1;
    byte suspendInBackground = 1;
    byte option12 = 1;
};

// ---- Core-data record -----------------------------------------------------------------------------
class ClassQDisplay;
class ClassQInput;
class ClassQVTimer;
class ClassQFile;
class ClassQIni;
class ClassQMemory;
class ClassQMath;
class ClassQDevice;
class ClassQConsole;
class ClassQConnect;

enum { QARN_MAX_CONNECTIONS = 16 };

// The application's table of connection objects.
struct QCONNECTIONTABLE {
    dword count;
    ClassQConnect* connection[QARN_MAX_CONNECTIONS];
};

// Through this record every module and surface reaches the others. Filled once at start-up.
struct QCD {
    QCONNECTIONTABLE* connectionTable;
    ClassQDisplay* display;
    ClassQInput* input;
    ClassQVTimer* vtimer;
    ClassQFile* file;
    ClassQIni* ini;
    ClassQMemory* memory;
    ClassQMath* math;
    void* reserved;
    ClassQDevice* device;
    ClassQConsole* console;
    ClassQConnect* connection[QARN_MAX_CONNECTIONS];
    QARNCONFIG* config;
};

#endif
