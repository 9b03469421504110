// The sound kit's capture of its mixed output (GP2X_AUDIO_OUT): a 16-bit PCM WAV file whose
// header is rewritten after every write, so a program that ends at any moment leaves a valid file.
#ifndef QARN_PLATFORM_HSS_CAPTURE_H
#define QARN_PLATFORM_HSS_CAPTURE_H

#include <cstdint>

namespace hsscapture {

// Starts the capture named by GP2X_AUDIO_OUT when it is not running to that file already; a
// device opened again in the same run goes on appending. Nothing happens when the variable is unset.
void begin(uint32_t rate, uint32_t channels);
// A capture is asked for (GP2X_AUDIO_OUT names a file).
bool wanted();
// Appends frames of the format given to begin. A write the file refuses (a full disk, a size
// limit) ends the run as a bad setting, with status 2 and the file and reason on stderr.
void write(const int16_t* samples, uint32_t frames);

} // namespace hsscapture

#endif
