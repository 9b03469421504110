// The headless backend: no window and no sound device (SDL's dummy drivers); frames are kept for
// screenshots only.
#include "host_backend.h"

#include <cstdlib>

namespace host {
namespace {

void start(State& s) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    readStandinSettings(s);
}

bool showsFrames(const State&) {
    return false;
}

void present(State&, const std::vector<uint8_t>&, int, int) {}

void pump(State&) {}

} // namespace

const Backend kHeadlessBackend = {
    "headless",
    true,
    start,
    standinFbOpen,
    standinFbClose,
    standinRegsOpen,
    standinRegsClose,
    standinRegRead16,
    standinRegWrite16,
    standinBatteryPresent,
    standinBatteryRead,
    showsFrames,
    present,
    pump,
};

} // namespace host
