// A core-data record with a memory module, a configuration and an unopened display (and the
// maths module when asked for), enough for surfaces to be created and turned without a framebuffer.
#ifndef QARN_TEST_SURFACE_FIXTURE_H
#define QARN_TEST_SURFACE_FIXTURE_H

#include <cstdint>
#include <cstring>
#include <random>

#include "q2dsurface.h"
#include "qcore_record.h"

struct TestCore : QCoreRecord {
    explicit TestCore(bool withMath = false) : QCoreRecord(withMath) {}

    // Orientation as the display sets it from a rotation.
    void Turn(int rotation) {
        display.rotation = uint8_t(rotation);
        display.swapXY = (rotation == 1 || rotation == 3) ? 1 : 0;
        display.dirY = (rotation == 1 || rotation == 2) ? -1 : 1;
        display.dirX = (rotation == 2 || rotation == 3) ? -1 : 1;
    }
};

inline int BytesOfFormat(int f) {
    return f == 1 ? 1 : f <= 4 ? 2 : f == 5 ? 3 : 4;
}

// Stored value of physical pixel (x, y) (24-bit as B | G << 8 | R << 16).
inline uint32_t RawAt(const Q2DSurface& s, int32_t x, int32_t y) {
    int b = BytesOfFormat(s.format);
    const unsigned char* p = s.pixels + (size_t(y) * s.pitch + x) * b;
    uint32_t v = 0;
    for (int i = 0; i < b; ++i)
        v |= uint32_t(p[i]) << (8 * i);
    return v;
}

inline void SetRawAt(Q2DSurface& s, int32_t x, int32_t y, uint32_t v) {
    int b = BytesOfFormat(s.format);
    unsigned char* p = s.pixels + (size_t(y) * s.pitch + x) * b;
    for (int i = 0; i < b; ++i)
        p[i] = uint8_t(v >> (8 * i));
}

// A random stored value that is a valid pixel of the format (unused top bits clear).
inline uint32_t RandomPixel(std::mt19937& rng, int f) {
    uint32_t v = rng();
    switch (f) {
    case 1:
        return v & 0xFF;
    case 2:
        return v & 0xFFF;
    case 3:
        return v & 0x7FFF;
    case 4:
        return v & 0xFFFF;
    default:
        return v & 0xFFFFFF;
    }
}

#endif
