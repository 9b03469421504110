// Module 4, the level. This build holds a stand-in for play: the level background scrolls, the
// Pause action opens the title's pause menu, and ending the game returns to the title.
#ifndef ZYRATH_LEVEL_H
#define ZYRATH_LEVEL_H

#include "maindata.h"

class ClassLevel {
  public:
    ClassLevel() : mainData(nullptr), scrollX(0) {}
    void Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms);

    MAINDATA* mainData;
    int32_t scrollX;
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
