// The outputs without SDL: a thread of the kit's own fills block after block and hands each to a
// sink, which plays it (and takes the time it lasts) or stands in for a device that would.
#ifndef QARN_PLATFORM_HSS_OUTPUT_THREAD_H
#define QARN_PLATFORM_HSS_OUTPUT_THREAD_H

#include <cstddef>
#include <cstdint>

namespace hssout {

// The sink of the build: open answers whether it takes the format; play returns once the block
// is played or queued, false when the device failed (the thread then stops).
bool sinkOpen(uint32_t rate, uint32_t bits, uint32_t channels);
bool sinkPlay(const uint8_t* block, size_t bytes);
void sinkClose();

} // namespace hssout

#endif
