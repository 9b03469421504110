// The level module over the game's own packs on a headless display, driven a play frame at a time
// as the level runs them (slices of at most 35 ms of the 1.3-times play clock), for tests and
// surveys that look into the pool and the map between the slices.
#ifndef ZYRATH_TESTS_PACKED_GAME_H
#define ZYRATH_TESTS_PACKED_GAME_H

#include "headless_display.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace packed {

struct Game {
    headless::Display& host = headless::TheDisplay();
    byte cfg[CFG_SIZE] = {};
    MAINDATA data{};
    ClassGraphics graphics;
    ClassSound sound;
    ClassConsole console;
    ClassPlayer player{};
    QBUTTONLIST buttons{};
    ENTINFO kinds[ENTITY_KINDS];
    EntityBehaviour behaviours[BEHAVIOURS];
    std::unique_ptr<ClassLevel> level{new ClassLevel};
    int32_t in[INPUT_COUNT] = {};
    bool ready = false;

    // dataDir holds the game's res/ folder.
    explicit Game(const std::string& dataDir) {
        if (!host.open || chdir(dataDir.c_str()) != 0) return;
        zcfg::Reset(cfg);
        data.graphics = &graphics;
        data.sound = &sound;
        data.player = &player;
        data.console = &console;
        data.config = cfg;
        data.buttons = &buttons;
        data.core = &host.qcd;
        data.kinds = kinds;
        data.behaviours = behaviours;
        graphics.Init(&host.display, &data);
        for (dword step = 0; step < 32; ++step)
            if (!graphics.ScriptLoad(u"", step)) return;
        if (!zentity::LoadKindFile(kinds)) return;
        zentity::AttachBehaviours(behaviours);
        zentity::FillMatrix(data.collisionMatrix);
        dword link = PARAM_LINK;
        level->Manage(nullptr, nullptr, &link, reinterpret_cast<int32_t*>(&data), 0);
        console.maindata = &data;
        ready = true;
    }

    // A new game from the seed, past its slide-in (which only draws).
    void Start(unsigned seed, bool autoShot) {
        cfg[CFG_AUTOSHOT] = autoShot ? 1 : 0;
        std::memset(in, 0, sizeof in);
        std::srand(seed);
        dword module = MODULE_LEVEL, enter = PARAM_ENTER;
        level->Manage(host.display.GetBackBuffer(), &module, &enter, in, 0);
        level->state = LEVEL_PLAY;
    }

    // One play frame of ms real milliseconds without drawing: its slices as the level's run frame
    // makes them; before each, steer may set the soft direction entries (cleared after the
    // slice), after each, look sees the slice's length.
    void Frame(dword ms, const std::function<void()>& steer = {},
               const std::function<void(dword)>& look = {}) {
        ClassLevel& l = *level;
        l.timer.SetSpeed(1300);
        l.timer.Increase(ms);
        dword d = l.timer.RetrieveDelta();
        for (;;) {
            const dword slice = d < 36 ? d : 35;
            if (steer) steer();
            l.ProcessEntities(in, slice);
            for (int i = INPUT_SOFT_UP; i < INPUT_SOFT_UP + 4; ++i)
                in[i] = 0;
            if (look) look(slice);
            if (d < 36) break;
            d -= 35;
            if (d == 0) break;
        }
    }
};

} // namespace packed

#endif
