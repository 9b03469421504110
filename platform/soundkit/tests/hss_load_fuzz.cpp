// The sound kit's loads take hostile bytes: effects (WAV) and tunes (tracker modules).
#include "hss.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    hssSound sound;
    sound.load(data, uint32_t(size));
    hssMusic music;
    music.load(data, uint32_t(size));
    return 0;
}
