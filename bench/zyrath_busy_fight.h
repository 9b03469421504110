// zyrath's busy fight of the play benchmark: the game over its own packs on a headless display,
// with two saved pools (the ship alone; the ship with two bosses and 237 others of every kind with
// a behaviour, scattered over the view) and a play frame that steps and draws the pool. Shared by
// the benchmark and the plain program that counts the fight where Google Benchmark is not built.
#ifndef QARN_BENCH_ZYRATH_BUSY_FIGHT_H
#define QARN_BENCH_ZYRATH_BUSY_FIGHT_H

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "packed_game.h"

namespace zbusy {

struct Play {
    packed::Game game{QARN_DIST_DIR "/zyrath"};
    ClassQDisplay& display = game.host.display;
    ClassGraphics& graphics = game.graphics;
    ClassPlayer& player = game.player;
    ENTINFO (&kinds)[ENTITY_KINDS] = game.kinds;
    std::unique_ptr<ClassLevel>& level = game.level;
    int32_t (&in)[INPUT_COUNT] = game.in;
    ClassEntity busy[ENTITY_SLOTS], shipOnly[ENTITY_SLOTS];
    ClassPlayer busyPlayer{}, shipPlayer{};
    bool ready = false;

    Play() {
        if (!game.ready) return;
        game.Start(11, false);
        if (!Populated()) return;
        ready = true;
    }

    // Two saved pools: the ship alone, and the ship with two bosses and 237 others of every kind
    // that has a behaviour, scattered over the view.
    bool Populated() {
        ClassEntity* pool = level->entities;
        for (int i = 1; i < ENTITY_SLOTS; ++i)
            pool[i].Destroy();
        player.scrollSpeed = 16000;
        player.bossColumn = BOSS_COLUMN_NONE;
        std::memcpy(static_cast<void*>(shipOnly), pool, sizeof shipOnly);
        shipPlayer = player;

        std::vector<word> withBehaviour;
        for (word k = 1; k < ENTITY_KINDS; ++k)
            if (kinds[k].behaviour && k != 120 && k != 132 && k != 6) withBehaviour.push_back(k);
        if (withBehaviour.empty()) return false;
        player.bossVariant = 1;
        player.scrollSpeed = 0;
        player.bossColumn = 25;
        const int32_t vx = player.scrollX >> 8, vy = player.scrollY >> 8;
        pool[0].CreateAt(vx + 320 - 30, vy + 70, 132, 0, 6, 0);
        pool[0].CreateAt(vx + 320 - 30, vy + 97, 132, 1, 6, 0);
        player.bossesAlive = 2;
        for (int i = 0, n = 0; n < 240 && i < 4000; ++i) {
            const word k = withBehaviour[size_t(i) % withBehaviour.size()];
            if (pool[0].CreateAt(vx + 20 + std::rand() % 280, vy + 10 + std::rand() % 150, k, 0, 0, 0) !=
                ENTITY_NONE)
                ++n;
        }
        int live = 0;
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            live += pool[i].kind != 0;
        std::memcpy(static_cast<void*>(busy), pool, sizeof busy);
        busyPlayer = player;
        return live >= 200;
    }

    void Restore(const ClassEntity* from, const ClassPlayer& p) {
        std::memcpy(static_cast<void*>(level->entities), from, sizeof busy);
        player = p;
    }
    void Frame() {
        level->ProcessEntities(in, 35);
        level->RenderAll(display.GetBackBuffer());
    }
};

inline Play& ThePlay() {
    static Play p;
    return p;
}

} // namespace zbusy

#endif
