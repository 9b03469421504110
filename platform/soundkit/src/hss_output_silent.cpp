// The stand-in for a sound device where the build has none (the handheld's build run under
// emulation): blocks are taken at the pace a device would play them and dropped, as SDL's dummy
// driver does on a PC; the capture of GP2X_AUDIO_OUT still receives them.
#include "hss_output_thread.h"

#include <chrono>
#include <thread>

namespace hssout {
namespace {

uint32_t bytesPerSecond = 0;
std::chrono::steady_clock::time_point due;

} // namespace

bool sinkOpen(uint32_t rate, uint32_t bits, uint32_t channels) {
    bytesPerSecond = rate * channels * (bits / 8);
    due = std::chrono::steady_clock::now();
    return true;
}

bool sinkPlay(const uint8_t*, size_t bytes) {
    due += std::chrono::microseconds(uint64_t(bytes) * 1000000u / bytesPerSecond);
    std::this_thread::sleep_until(due);
    return true;
}

void sinkClose() {}

} // namespace hssout
