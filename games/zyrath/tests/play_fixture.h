// A play world for table tests: a headless display, a graphics helper whose sheet and tiles are
// plain opaque surfaces (so contact is a box test), a kind table the test fills, recording
// behaviours and a linked level pool.
#ifndef ZYRATH_TESTS_PLAY_FIXTURE_H
#define ZYRATH_TESTS_PLAY_FIXTURE_H

#include "headless_display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace playtest {

using headless::TheDisplay;

// One behaviour call as a recording behaviour saw it.
struct Call {
    word slot;
    word kind;
    byte event;
    dword param;
    dword ms;
};

inline std::vector<Call>& Calls() {
    static std::vector<Call> calls;
    return calls;
}

// Behaviour 1 of the test table: records every call and answers the entity's work1.
inline int32_t Recorder(void* e, int32_t*, dword ms, byte event, dword param) {
    ClassEntity* en = static_cast<ClassEntity*>(e);
    Calls().push_back(Call{en->index, en->kind, event, param, ms});
    return event == EVENT_STEP ? en->work1 : 0;
}

struct World {
    ENTINFO kinds[ENTITY_KINDS];
    EntityBehaviour behaviours[BEHAVIOURS];
    ClassGraphics graphics;
    ClassConsole console;
    ClassPlayer player{};
    byte cfg[CFG_SIZE] = {};
    QBUTTONLIST buttons{};
    MAINDATA data{};
    std::unique_ptr<ClassLevel> level{new ClassLevel};
    ClassEntity* pool = level->entities;

    World() {
        zentity::LoadKinds(kinds, nullptr, 0);
        std::memset(behaviours, 0, sizeof behaviours);
        behaviours[1] = Recorder;
        Calls().clear();
        zcfg::Reset(cfg);
        data.graphics = &graphics;
        data.player = &player;
        data.console = &console;
        data.config = cfg;
        data.buttons = &buttons;
        data.core = &TheDisplay().qcd;
        data.kinds = kinds;
        data.behaviours = behaviours;
        zentity::FillMatrix(data.collisionMatrix);
        graphics.Init(&TheDisplay().display, &data);
        MakeSurface(graphics.sheet, 480, 480);
        MakeSurface(graphics.tiles, 240, 240);
        dword link = PARAM_LINK;
        level->Manage(nullptr, nullptr, &link, reinterpret_cast<int32_t*>(&data), 0);
        level->LinkPool();
        console.maindata = &data;
    }
    static void MakeSurface(Q2DSurface& s, dword w, dword h) {
        TheDisplay().display.CreateSurface(&s, w, h, 0);
        tagRECT all{0, 0, int32_t(w), int32_t(h)};
        s.FillRect(&all, 0x00C0C0C0, 0, 0);
        s.SetColorKey(0xFF00FF);
    }
    // A kind at sheet cell (1, 1) with a box of w x h pixels.
    ENTINFO& Kind(word k, word w, word h, byte group, dword hp = 10, dword damage = 1) {
        ENTINFO& e = kinds[k];
        e.sheetX = 12;
        e.sheetY = 12;
        e.w = w;
        e.h = h;
        e.group = group;
        e.hp = hp;
        e.damage = damage;
        return e;
    }
    ClassEntity& Make(word slot, word kind, int32_t cx, int32_t cy, int32_t value = 0) {
        pool[slot].OnCreate(cx, cy, kind, value, 0, 0);
        return pool[slot];
    }
};

} // namespace playtest

#endif
