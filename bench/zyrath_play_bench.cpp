// zyrath's play on a headless display with the game's own packs. Each case has its reference here:
// a busy 35 ms play frame (240 live entities of every kind with a behaviour, two bosses, drawing
// and HUD) against the frame with the ship alone; sprite contact over a full pool against a plain
// all-pairs box test of the same boxes; both tile layers against one full-screen keyed blit, of
// the level picture and of a screen of tiles.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>
#include <unistd.h>

#include "bench_iterations.h"
#include "zyrath_busy_fight.h"

namespace {

using zbusy::Play;
using zbusy::ThePlay;

void BM_BusyPlayFrame(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    for (auto _ : st) {
        p.Restore(p.busy, p.busyPlayer);
        p.Frame();
    }
}
BENCHMARK(BM_BusyPlayFrame)->Unit(benchmark::kMillisecond)->Apply(IterationsFromEnvironment);

void BM_ShipOnlyPlayFrame(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    for (auto _ : st) {
        p.Restore(p.shipOnly, p.shipPlayer);
        p.Frame();
    }
}
BENCHMARK(BM_ShipOnlyPlayFrame)->Unit(benchmark::kMillisecond);

// A full pool of invulnerable entities without behaviours, so contact changes nothing.
void FullContactPool(Play& p) {
    p.Restore(p.busy, p.busyPlayer);
    for (ClassEntity& e : p.level->entities) {
        if (e.kind == 0)
            e.OnCreate((p.player.scrollX >> 8) + std::rand() % 320,
                       (p.player.scrollY >> 8) + std::rand() % 168, 120, 0, 0, 0);
        e.flags |= ENTITY_INVULNERABLE;
        e.behaviour = nullptr;
        e.group = byte(1 + e.index % 6);
        e.value = 0;
    }
}

void BM_SpriteColission(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    FullContactPool(p);
    for (auto _ : st)
        p.level->entities[0].SpriteColission();
}
BENCHMARK(BM_SpriteColission);

void BM_AllPairsBoxes(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    FullContactPool(p);
    struct Box {
        int32_t l, t, r, b;
    };
    std::vector<Box> boxes;
    for (const ClassEntity& e : p.level->entities)
        boxes.push_back(Box{e.x >> 8, e.y >> 8, (e.x >> 8) + e.w, (e.y >> 8) + e.h});
    for (auto _ : st) {
        int hits = 0;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j)
                hits += boxes[i].l < boxes[j].r && boxes[j].l < boxes[i].r && boxes[i].t < boxes[j].b &&
                        boxes[j].t < boxes[i].b;
        benchmark::DoNotOptimize(hits);
    }
}
BENCHMARK(BM_AllPairsBoxes);

void BM_TileLayers(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    // A fully covered view whatever the level data holds.
    for (int i = 0; i < RING_SIZE * RING_SIZE; ++i)
        if (p.level->ringMap[i] == 0) p.level->ringMap[i] = byte(1 + std::rand() % 127);
    for (auto _ : st) {
        p.level->RenderTiles(p.display.GetBackBuffer(), 1000, 300, 0);
        p.level->RenderTiles(p.display.GetBackBuffer(), 1000, 300, 1);
    }
}
BENCHMARK(BM_TileLayers);

void BM_FullScreenKeyedBlit(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    // The level picture of the slide-in carries the game's colour key, as the tiles do.
    for (auto _ : st)
        p.display.GetBackBuffer()->BltFast(0, 0, &p.graphics.GetBackSurface(), nullptr, 0x01, 0);
}
BENCHMARK(BM_FullScreenKeyedBlit);

// A keyed blit costs by what it shows: the same blit of a screen of tiles, key pixels included.
void BM_FullScreenKeyedTileBlit(benchmark::State& st) {
    Play& p = ThePlay();
    if (!p.ready) return st.SkipWithError("no display, packs or kinds");
    Q2DSurface screen;
    if (p.display.CreateSurface(&screen, 320, 240, 0) != 0) return st.SkipWithError("no surface");
    screen.SetColorKey(0xFF00FF);
    tagRECT all{0, 0, 320, 240};
    screen.FillRect(&all, 0xFF00FF, 0, 0);
    for (int i = 0; i < RING_SIZE * RING_SIZE; ++i)
        if (p.level->ringMap[i] == 0) p.level->ringMap[i] = byte(1 + std::rand() % 127);
    p.level->RenderTiles(&screen, 1000, 300, 0);
    for (auto _ : st)
        p.display.GetBackBuffer()->BltFast(0, 0, &screen, nullptr, 0x01, 0);
}
BENCHMARK(BM_FullScreenKeyedTileBlit);

} // namespace
