#include "hss_capture.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace hsscapture {
namespace {

struct Capture {
    std::FILE* file = nullptr;
    std::string path;
    uint32_t rate = 0;
    uint32_t channels = 0;
    uint32_t dataBytes = 0;
};

Capture& capture() {
    static Capture c;
    return c;
}

void put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

void writeHeader(Capture& c) {
    uint8_t h[44] = {'R',
                     'I',
                     'F',
                     'F',
                     0,
                     0,
                     0,
                     0,
                     'W',
                     'A',
                     'V',
                     'E',
                     'f',
                     'm',
                     't',
                     ' ',
                     16,
                     0,
                     0,
                     0,
                     1,
                     0,
                     uint8_t(c.channels),
                     0};
    put32(h + 4, 36 + c.dataBytes);
    put32(h + 24, c.rate);
    put32(h + 28, c.rate * c.channels * 2);
    h[32] = uint8_t(c.channels * 2);
    h[34] = 16;
    h[36] = 'd';
    h[37] = 'a';
    h[38] = 't';
    h[39] = 'a';
    put32(h + 40, c.dataBytes);
    std::fseek(c.file, 0, SEEK_SET);
    std::fwrite(h, 1, sizeof h, c.file);
    std::fseek(c.file, 0, SEEK_END);
}

} // namespace

void begin(uint32_t rate, uint32_t channels) {
    Capture& c = capture();
    const char* path = std::getenv("GP2X_AUDIO_OUT");
    if (!path || !*path) return;
    if (c.file && c.path == path) return;
    if (c.file) std::fclose(c.file);
    c = Capture{};
    c.file = std::fopen(path, "wb");
    if (!c.file) {
        std::fprintf(stderr, "gp2x: cannot write the sound capture \"%s\"\n", path);
        return;
    }
    c.path = path;
    c.rate = rate;
    c.channels = channels;
    writeHeader(c);
    std::fflush(c.file);
}

void write(const int16_t* samples, uint32_t frames) {
    Capture& c = capture();
    if (!c.file || frames == 0) return;
    const size_t count = size_t(frames) * c.channels;
    std::vector<uint8_t> bytes(count * 2);
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = uint8_t(uint16_t(samples[i]));
        bytes[2 * i + 1] = uint8_t(uint16_t(samples[i]) >> 8);
    }
    if (c.dataBytes > 0xFFFFFFFFu - 44 - bytes.size()) return; // a WAV file ends at 4 GB
    std::fwrite(bytes.data(), 1, bytes.size(), c.file);
    c.dataBytes += uint32_t(bytes.size());
    writeHeader(c);
    std::fflush(c.file);
}

} // namespace hsscapture
