#include "level.h"

#include "graphics.h"
#include "qinput.h"

void ClassLevel::Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms) {
    if (*param == PARAM_LINK) {
        mainData = reinterpret_cast<MAINDATA*>(input);
        return;
    }
    ClassGraphics* g = mainData->graphics;
    switch (*param) {
    case PARAM_ENTER:
        g->LoadBackGround(u"", "background.bmp");
        scrollX = 0;
        *param = PARAM_RUN;
        mainData->resetFrameTime = 1;
        break;
    case PARAM_FROM + MODULE_TITLE: // the pause menu's Quit ends the game
        *module = MODULE_TITLE;
        *param = PARAM_ENTER;
        return;
    case PARAM_RESTORE:
        *module = MODULE_TITLE;
        *param = PARAM_FROM + MODULE_LEVEL;
        return;
    case PARAM_RUN:
        break;
    default:
        return;
    }
    scrollX += int32_t(ms) / 8;
    g->DrawBackGround(back, scrollX, 0, 0);
    int type;
    bool pause = false;
    while ((type = mainData->core->input->GetKeyEvent(dword(2))) != 0)
        if (type == QINPUT_EVENT_DOWN) pause = true;
    if (pause) {
        *module = MODULE_TITLE;
        *param = PARAM_FROM + MODULE_LEVEL;
    }
}
