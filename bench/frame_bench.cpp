// One empty frame of the application frame on the virtual clock: timer, limiter, average, input
// repeat, an empty OnNextFrame, the button poll and the flip of a 320x240 16-bit screen. The
// reference is the flip's own copy alone: a memcpy of the same 153600 bytes.
#include "qarn.h"

#include "host.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

const bool kEnvironment = [] {
    setenv("GP2X_HEADLESS", "1", 1);
    setenv("GP2X_CLOCK", "virtual", 1);
    return true;
}();

class EmptyApp : public ClassQarn {
  public:
    EmptyApp() : ClassQarn(nullptr) {}
};

void runFrames(benchmark::State& state, dword flags) {
    EmptyApp app;
    app.Init();
    app.config.width = 320;
    app.config.height = 240;
    app.config.flags = flags;
    app.SetButtonList();
    if (app.display.Open(nullptr, &app.qcd, 32, 320, 240, true) != 0) {
        state.SkipWithError("display did not open");
        return;
    }
    app.math.Init();
    app.input.SetDefaultMappings();
    app.vtimer.Reset();
    app.ChangeAppStatus(QSTATUS_RUNNING);
    for (auto _ : state)
        app.MainLoop(false);
    app.ChangeAppStatus(QSTATUS_QUITTING);
    app.ChangeAppStatus(QSTATUS_EXITED);
}

void BM_EmptyFrame(benchmark::State& state) {
    runFrames(state, 0);
}
void BM_EmptyFrameWithoutFlip(benchmark::State& state) {
    runFrames(state, QCFG_NOAUTOFLIP);
}

void BM_ReferenceScreenCopy(benchmark::State& state) {
    std::vector<uint8_t> from(320 * 240 * 2, 1), to(320 * 240 * 2);
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), from.size());
        benchmark::DoNotOptimize(to.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(from.size()));
}

} // namespace

BENCHMARK(BM_ReferenceScreenCopy);
BENCHMARK(BM_EmptyFrame);
BENCHMARK(BM_EmptyFrameWithoutFlip);
