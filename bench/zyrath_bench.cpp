// zyrath's screens on a headless display with the game's own packs. Each case has its reference
// here: a title menu frame and a credits frame against one full-screen keyed blit, a reveal step
// against a full-screen blit, the logo at its middle against a full-screen fill.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <unistd.h>

#include "headless_display.h"

namespace {

// A title screen driven to its menu on the shared headless display, built once through TheGame;
// ready stays false if the display is not open, the pack folder cannot be entered, a script step
// fails, or the menu is not reached.
struct Game {
    headless::Display& host = headless::TheDisplay();
    ClassQDisplay& display = host.display;
    QCD& qcd = host.qcd;
    byte cfg[CFG_SIZE] = {};
    MAINDATA data{};
    ClassGraphics graphics;
    ClassSound sound;
    ClassConsole console;
    ClassPlayer player{};
    QBUTTONLIST buttons{};
    ClassTitle title;
    bool ready = false;

    Game() {
        // chdir changes the process's working directory, so the packs' relative paths resolve
        // under the zyrath folder for every later case.
        if (!host.open || chdir(QARN_DIST_DIR "/zyrath") != 0) return;
        zcfg::Reset(cfg);
        data = MAINDATA{0,        0,    &graphics, &sound,  &player, &console, cfg,
                        &buttons, &qcd, {},        nullptr, nullptr, nullptr};
        graphics.Init(&display, &data);
        // All 32 steps, 0 to 31, must succeed.
        for (dword step = 0; step < 32; ++step)
            if (!graphics.ScriptLoad(u"", step)) return;
        dword link = PARAM_LINK, enter = PARAM_ENTER, module = MODULE_TITLE;
        int32_t in[INPUT_COUNT] = {};
        // The first call hands over the data block through the last pointer with PARAM_LINK; the
        // second enters the title module on the back buffer with PARAM_ENTER.
        title.Manage(nullptr, nullptr, &link, reinterpret_cast<int32_t*>(&data), 0);
        title.Manage(Back(), &module, &enter, in, 0);
        // At most 200 frames of 16 ms, 3.2 s of game time, to reach TITLE_MENU.
        for (int i = 0; i < 200 && title.state != TITLE_MENU; ++i)
            Frame(16);
        ready = title.state == TITLE_MENU;
    }
    Q2DSurface* Back() { return display.GetBackBuffer(); }
    // One title frame with no buttons pressed and ms of elapsed time, drawn to the back buffer.
    void Frame(dword ms) {
        dword module = MODULE_TITLE, param = PARAM_RUN;
        int32_t in[INPUT_COUNT] = {};
        title.Manage(Back(), &module, &param, in, ms);
    }
};

Game& TheGame() {
    static Game g;
    return g;
}

void BM_TitleMenuFrame(benchmark::State& st) {
    Game& g = TheGame();
    // Every case checks ready first, because TheGame returns a Game even when its setup stopped
    // early.
    if (!g.ready) return st.SkipWithError("no display or packs");
    g.title.currentMenu = MENU_MAIN;
    for (auto _ : st)
        g.Frame(16);
}
BENCHMARK(BM_TitleMenuFrame);

void BM_CreditsFrame(benchmark::State& st) {
    Game& g = TheGame();
    if (!g.ready) return st.SkipWithError("no display or packs");
    // The menu is set directly and put back to MENU_MAIN afterwards, so later cases find the main
    // menu.
    g.title.currentMenu = MENU_CREDITS;
    for (auto _ : st)
        g.Frame(16);
    g.title.currentMenu = MENU_MAIN;
}
BENCHMARK(BM_CreditsFrame);

void BM_FullScreenKeyedBlit(benchmark::State& st) {
    Game& g = TheGame();
    if (!g.ready) return st.SkipWithError("no display or packs");
    for (auto _ : st)
        g.Back()->BltFast(0, 0, &g.graphics.GetBackGround(), nullptr, 0x01, 0);
}
BENCHMARK(BM_FullScreenKeyedBlit);

void BM_TransitionStep(benchmark::State& st) {
    Game& g = TheGame();
    if (!g.ready) return st.SkipWithError("no display or packs");
    for (auto _ : st) {
        // Reset before each step, so every iteration draws the same state instead of running the
        // transition to its end.
        g.graphics.transitionCounter = 700; // rows half open
        g.graphics.Transition(g.Back(), 16);
    }
}
BENCHMARK(BM_TransitionStep);

void BM_FullScreenBlit(benchmark::State& st) {
    Game& g = TheGame();
    if (!g.ready) return st.SkipWithError("no display or packs");
    for (auto _ : st)
        g.Back()->BltFast(0, 0, &g.graphics.GetBackSurface(), nullptr, 0, 0);
}
BENCHMARK(BM_FullScreenBlit);

void BM_DrawLogo(benchmark::State& st) {
    Game& g = TheGame();
    if (!g.ready) return st.SkipWithError("no display or packs");
    for (auto _ : st)
        g.graphics.DrawLogo(g.Back(), 2048);
}
BENCHMARK(BM_DrawLogo);

void BM_FullScreenFill(benchmark::State& st) {
    Game& g = TheGame();
    if (!g.ready) return st.SkipWithError("no display or packs");
    // Covers the whole 320x240 back buffer.
    tagRECT all{0, 0, 320, 240};
    for (auto _ : st)
        g.Back()->FillRect(&all, 0x102030, 0, 0);
}
BENCHMARK(BM_FullScreenFill);

} // namespace
