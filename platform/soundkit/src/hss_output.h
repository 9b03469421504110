// Where the sound kit's speaker sends its mixed stream outside the virtual clock, chosen by the
// build: SDL audio on a PC (hss_output_sdl.cpp), the handheld's OSS device "/dev/dsp" in the
// device backend (hss_output_oss.cpp), and a silent stand-in where there is neither, as in the
// handheld's build run under emulation (hss_output_silent.cpp). The output asks for each block it
// plays by calling fill from a thread of its own.
#ifndef QARN_PLATFORM_HSS_OUTPUT_H
#define QARN_PLATFORM_HSS_OUTPUT_H

#include <cstdint>

namespace hssout {

using Fill = void (*)(void* user, uint8_t* stream, int bytes);

// True when the output takes rate Hz, bits 16 (signed, native order) or 8 (unsigned) and
// channels 1 or 2; fill is not called before start.
bool open(uint32_t rate, uint32_t bits, uint32_t channels, Fill fill, void* user);
void start();
// Waits for a fill under way, and no fill runs until close returns.
void close();
// Between lock and unlock no fill runs.
void lock();
void unlock();

} // namespace hssout

#endif
