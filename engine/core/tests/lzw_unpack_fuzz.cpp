// Hostile LZW blocks: unpacking must never read or write out of bounds, whatever the header
// claims. As a second check, the input itself is packed and must come back unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "qmemory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ClassQMemory memory;
    dword claimed = 0;
    if (size >= 16) std::memcpy(&claimed, data + 12, 4);
    // The destination is exactly the capacity handed over, so any overrun is caught.
    dword capacity = claimed < (1u << 20) ? claimed : (data[0] << 8 | data[1]);
    std::vector<uint8_t> out(capacity ? capacity : 1);
    dword outSize = capacity;
    bool ok = memory.UnCompress(out.data(), &outSize, data, dword(size));
    if (ok && outSize > capacity) std::abort();

    if (size > 0) {
        std::vector<uint8_t> packed(size < 18 ? 18 : size);
        dword packedSize = 0;
        if (memory.Compress(packed.data(), &packedSize, data, dword(size))) {
            std::vector<uint8_t> back(size);
            dword backSize = dword(size);
            if (!memory.UnCompress(back.data(), &backSize, packed.data(), packedSize) || backSize != size ||
                std::memcmp(back.data(), data, size) != 0)
                std::abort();
        }
    }
    return 0;
}
