// The cost of one drevok game frame (world steps, drawing and the flip) with the pools full:
// 50 player shots, 50 enemies, 500 enemy shots, 50 power-ups, explosions and stars. The frame
// with empty pools is the reference; the budget of a frame is 16 ms.
#include <benchmark/benchmark.h>

#include "bench_iterations.h"

#include <cstdlib>

#include <unistd.h>

#include "game.h"
#include "host_sdl.h"

namespace {

using namespace drevok;

// Built once, on first use. The constructor aborts if the data directory, the screen or the
// enemy-shot and background assets are missing, so no frame is ever timed without them.
struct Stage {
    App app;
    World world;
    GameSession* session = nullptr;

    Stage() {
        setenv("GP2X_HEADLESS", "1", 0);
        if (chdir(DREVOK_DATA_DIR) != 0) std::abort();
        host_SDL_Init(SDL_INIT_VIDEO);
        // A 320x240 32-bit screen.
        app.screen = host_SDL_SetVideoMode(320, 240, 32, SDL_FULLSCREEN);
        TTF_Init();
        OpenGameFont(app, 8);
        // Fixed seed, so every run starts from the same random sequence.
        SeedRandom(5);
        world.ResetGame();
        session = new GameSession(app, world);
        session->LoadAssets();
        if (!app.screen || !session->assets().enemyShot || !session->assets().background) std::abort();
    }

    // Fills every slot of each pool on a grid. For example, player shot i sits at x = 20 + (i %
    // 10) * 28 and y = 40 + (i / 10) * 40, so the 50 shots form 5 rows of 10. The large
    // invulnerability and hit-point values are set so that neither the player nor the enemies are
    // removed by damage.
    void fill() {
        World& w = world;
        w.ResetGame();
        w.invulnerability = 1000000;
        for (int i = 0; i < kPlayerShotSlots; ++i) {
            PlayerShot& p = w.playerShots[i];
            p.active = true;
            p.direction = 1 + i % 8;
            p.x = float(20 + (i % 10) * 28);
            p.y = float(40 + (i / 10) * 40);
        }
        for (int i = 0; i < kEnemySlots; ++i) {
            Enemy& e = w.enemies[i];
            e.active = true;
            e.type = i % 8;
            e.x = float(10 + (i % 10) * 30);
            e.y = float(40 + (i / 10) * 38);
            // Type 7 enemies are 90x40, twice the 45x20 of the other types.
            e.width = e.type == 7 ? 90 : 45;
            e.height = e.type == 7 ? 40 : 20;
            e.speed = 1.5f;
            e.hitPoints = 1000000;
            e.flash = i % 3 == 0;
        }
        for (int i = 0; i < kEnemyShotSlots; ++i) {
            EnemyShot& s = w.enemyShots[i];
            s.active = true;
            s.x = float(10 + (i % 25) * 12);
            s.y = float(30 + (i / 25) * 10);
            // Headings step by 0.39 radians through 16 values, from 0 to 5.85, spreading the shots
            // in most directions.
            s.heading = float(i % 16) * 0.39f;
            s.speed = 2.0f;
        }
        for (int i = 0; i < kPowerUpSlots; ++i) {
            PowerUp& p = w.powerUps[i];
            p.active = true;
            p.type = i % 4;
            p.x = float(15 + (i % 10) * 30);
            p.y = float(60 + (i / 10) * 30);
        }
        for (int i = 0; i < kExplosionSlots; ++i)
            w.SpawnExplosion(float(i * 6), float(30 + (i % 9) * 22));
        for (int i = 0; i < kStarSlots; ++i)
            w.SpawnStar();
    }
};

Stage& stage() {
    static Stage s;
    return s;
}

void RunFrames(benchmark::State& state, bool full) {
    Stage& s = stage();
    if (full)
        s.fill();
    else
        s.world.ResetGame();
    // A snapshot of the world, copied back at the start of every iteration so that each timed
    // frame starts from the same pools. The copy is inside the timed loop and adds to the measured
    // time.
    const World start = s.world;
    for (auto _ : state) {
        s.world = start;
        s.session->Frame();
        benchmark::DoNotOptimize(s.app.screen->pixels);
    }
}

void BM_DrevokFrameEmptyPools(benchmark::State& state) {
    RunFrames(state, false);
}
void BM_DrevokFrameFullPools(benchmark::State& state) {
    RunFrames(state, true);
}

BENCHMARK(BM_DrevokFrameEmptyPools)->Unit(benchmark::kMillisecond);
// Only the full-pool frame takes a fixed iteration count from QARN_BENCH_ITERATIONS.
BENCHMARK(BM_DrevokFrameFullPools)->Unit(benchmark::kMillisecond)->Apply(IterationsFromEnvironment);

} // namespace
