// Screenshots as PNG files: RGB, 8 bits a channel, unfiltered rows in one zlib stream.
#include "host.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

// Writes the value big-endian, as PNG lengths and CRCs require.
void put32(std::string& out, uint32_t v) {
    const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    out.append(b, 4);
}

// A chunk: length, type, data and the CRC of type and data.
void chunk(std::string& out, const char* type, const unsigned char* data, size_t size) {
    put32(out, uint32_t(size));
    const size_t start = out.size();
    out.append(type, 4);
    if (size) out.append(reinterpret_cast<const char*>(data), size);
    // The pointer is taken after type and data are appended and is read by crc32 before put32
    // appends again, so a reallocation cannot leave it dangling.
    const auto* typed = reinterpret_cast<const unsigned char*>(out.data() + start);
    put32(out, uint32_t(crc32(0, typed, uInt(4 + size))));
}

} // namespace

extern "C" int host_write_png(const char* path, const uint8_t* rgb, int width, int height) {
    if (!path || !rgb || width <= 0 || height <= 0) return 0;
    const size_t row = size_t(width) * 3;
    // Each row gets one extra leading byte for its filter type: a 320-pixel-wide image has 960
    // bytes of pixels per row and 961 raw bytes per row.
    std::vector<unsigned char> raw((row + 1) * size_t(height));
    for (int y = 0; y < height; ++y) {
        unsigned char* line = &raw[(row + 1) * size_t(y)];
        line[0] = 0; // no filter
        std::copy(rgb + row * size_t(y), rgb + row * size_t(y + 1), line + 1);
    }
    // compressBound sizes the buffer for the worst case, and compress2 then lowers packedSize to
    // the bytes actually produced, which is what goes into IDAT.
    uLongf packedSize = compressBound(uLong(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), uLong(raw.size()), Z_DEFAULT_COMPRESSION) != Z_OK)
        return 0;

    const unsigned char header[13] = {uint8_t(width >> 24),
                                      uint8_t(width >> 16),
                                      uint8_t(width >> 8),
                                      uint8_t(width),
                                      uint8_t(height >> 24),
                                      uint8_t(height >> 16),
                                      uint8_t(height >> 8),
                                      uint8_t(height),
                                      8,
                                      2,
                                      0,
                                      0,
                                      0}; // 8 bits, RGB, deflate, adaptive filters, not interlaced
    // The fixed eight-byte PNG signature; the explicit length keeps the embedded bytes from being
    // cut short.
    std::string file("\x89PNG\r\n\x1a\n", 8);
    chunk(file, "IHDR", header, sizeof header);
    chunk(file, "IDAT", packed.data(), packedSize);
    chunk(file, "IEND", nullptr, 0);

    FILE* f = std::fopen(path, "wb");
    if (!f) return 0;
    const bool written = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    // A file that was not fully written or not closed cleanly is removed, so a failed call leaves
    // no broken screenshot behind.
    if (std::fclose(f) != 0 || !written) {
        std::remove(path);
        return 0;
    }
    return 1;
}
