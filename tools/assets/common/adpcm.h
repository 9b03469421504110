// MS-ADPCM: the 4-bit compressed WAV layout that long effects are stored in.
#ifndef QARN_TOOLS_ADPCM_H
#define QARN_TOOLS_ADPCM_H

#include "asset_kit.h"

#include <cstdint>
#include <vector>

namespace assetkit {

// The bytes of a mono MS-ADPCM WAV file of the sound; blocks of blockAlign bytes (at least 8),
// the last one padded with silence.
std::vector<uint8_t> encodeWavAdpcm(const Sound& s, uint32_t blockAlign = 512);

} // namespace assetkit

#endif
