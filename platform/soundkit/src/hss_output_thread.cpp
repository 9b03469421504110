/*
 * Feeds the sinks that have no mixing thread of their own. open sizes one block of 1024 frames for
 * the format and keeps the fill callback; start raises the running flag and spawns run. run then
 * fills the block under the mutex and hands it to sinkPlay, over and over, until the flag drops or
 * the sink fails. lock and unlock take that same mutex. close clears the flag, joins the thread,
 * then closes the sink.
 */
#include "hss_output.h"
#include "hss_output_thread.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace hssout {
namespace {

// Frames a block, as SDL's buffer on a PC.
constexpr uint32_t kBlockFrames = 1024;

struct Output {
    std::mutex mutex;
    std::thread thread;
    std::atomic<bool> running{false};
    Fill fill = nullptr;
    void* user = nullptr;
    std::vector<uint8_t> block;
};

Output& output() {
    static Output o;
    return o;
}

void run() {
    Output& o = output();
    while (o.running) {
        {
            std::lock_guard<std::mutex> hold(o.mutex);
            o.fill(o.user, o.block.data(), int(o.block.size()));
        }
        // Played outside the lock, so a caller of lock waits at most one fill, never a whole
        // block's playing time.
        if (!sinkPlay(o.block.data(), o.block.size())) break;
    }
}

} // namespace

bool open(uint32_t rate, uint32_t bits, uint32_t channels, Fill fill, void* user) {
    if (!sinkOpen(rate, bits, channels)) return false;
    Output& o = output();
    o.fill = fill;
    o.user = user;
    o.block.assign(size_t(kBlockFrames) * channels * (bits / 8), 0);
    return true;
}

void start() {
    Output& o = output();
    o.running = true;
    o.thread = std::thread(run);
}

void close() {
    Output& o = output();
    o.running = false;
    if (o.thread.joinable()) o.thread.join();
    sinkClose();
}

void lock() {
    output().mutex.lock();
}

void unlock() {
    output().mutex.unlock();
}

} // namespace hssout
