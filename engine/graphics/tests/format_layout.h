// The colour formats written down as bit layouts, so that tests derive a native value from where
// each channel lives rather than from a second copy of the engine's conversion.
#ifndef QARN_GRAPHICS_TESTS_FORMAT_LAYOUT_H
#define QARN_GRAPHICS_TESTS_FORMAT_LAYOUT_H

#include <cstdint>

#include "q2dsurface.h"

namespace formatlayout {

struct Channel {
    int shift, bits; // lowest bit in the native value and how many bits the channel keeps
};
struct Layout {
    Channel red, green, blue;
};

// 0x0RGB, 1:5:5:5, 5:6:5 and the byte-per-channel formats with red on top.
inline Layout Of(int format) {
    switch (format) {
    case QFMT_RGB444:
        return {{8, 4}, {4, 4}, {0, 4}};
    case QFMT_RGB555:
        return {{10, 5}, {5, 5}, {0, 5}};
    case QFMT_RGB565:
        return {{11, 5}, {5, 6}, {0, 5}};
    default:
        return {{16, 8}, {8, 8}, {0, 8}};
    }
}

// Channel bytes to the native value: each keeps its top bits in its place.
inline uint32_t Pack(uint32_t red, uint32_t green, uint32_t blue, int format) {
    const Layout l = Of(format);
    auto put = [](uint32_t byte, Channel c) { return (byte & 0xFF) >> (8 - c.bits) << c.shift; };
    return put(red, l.red) | put(green, l.green) | put(blue, l.blue);
}

// A native value to 0x00RRGGBB, each channel's bits at the top of its byte.
inline uint32_t Unpack(uint32_t value, int format) {
    const Layout l = Of(format);
    auto get = [value](Channel c) { return (value >> c.shift & ((1u << c.bits) - 1)) << (8 - c.bits); };
    return get(l.red) << 16 | get(l.green) << 8 | get(l.blue);
}

} // namespace formatlayout

#endif
