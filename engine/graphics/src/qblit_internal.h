// Internal helpers of the surface and blit code: reaching the core modules through the
// core-data record, the display's orientation, and per-format pixel access.
#ifndef QARN_QBLIT_INTERNAL_H
#define QARN_QBLIT_INTERNAL_H

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

#include "q2dsurface.h"
#include "qdisplay.h"
#include "qmemory.h"
#include "qorient.h"
#include "qpixel_copy.h"

namespace qblit {

inline ClassQDisplay* DisplayOf(const QCD* core) {
    return core ? core->display : nullptr;
}
inline ClassQMemory* MemoryOf(const QCD* core) {
    return core ? core->memory : nullptr;
}
inline const QARNCONFIG* ConfigOf(const QCD* core) {
    return core ? core->config : nullptr;
}

// The display's orientation; unturned when a surface is not linked to a display.
inline Orient OrientOf(const QCD* core) {
    Orient o;
    if (const ClassQDisplay* d = DisplayOf(core)) {
        o.swap = d->swapXY != 0;
        o.dirX = d->dirX < 0 ? -1 : 1;
        o.dirY = d->dirY < 0 ? -1 : 1;
    }
    return o;
}

// Calls fn with the pixel format as a compile-time constant (std::integral_constant), for the
// formats from First to 6; nothing for any other.
template <int First = QFMT_INDEX8, typename Fn> void WithFormat(int format, Fn&& fn) {
    switch (format) {
    case QFMT_INDEX8:
        if constexpr (First <= QFMT_INDEX8) fn(std::integral_constant<int, QFMT_INDEX8>());
        break;
    case QFMT_RGB444:
        if constexpr (First <= QFMT_RGB444) fn(std::integral_constant<int, QFMT_RGB444>());
        break;
    case QFMT_RGB555:
        if constexpr (First <= QFMT_RGB555) fn(std::integral_constant<int, QFMT_RGB555>());
        break;
    case QFMT_RGB565:
        if constexpr (First <= QFMT_RGB565) fn(std::integral_constant<int, QFMT_RGB565>());
        break;
    case QFMT_RGB888:
        fn(std::integral_constant<int, QFMT_RGB888>());
        break;
    case QFMT_XRGB8888:
        fn(std::integral_constant<int, QFMT_XRGB8888>());
        break;
    default:
        break;
    }
}

inline int BytesOf(int format) {
    switch (format) {
    case QFMT_INDEX8:
        return 1;
    case QFMT_RGB444:
    case QFMT_RGB555:
    case QFMT_RGB565:
        return 2;
    case QFMT_RGB888:
        return 3;
    case QFMT_XRGB8888:
        return 4;
    default:
        return 0;
    }
}

// Stored value of a pixel (24-bit: B | G << 8 | R << 16). Without word access the bytes are put
// together in the stored (little-endian) order instead of a library call a pixel.
inline uint32_t ReadRaw(const unsigned char* p, int bytes) {
    switch (bytes) {
    case 1:
        return p[0];
    case 2: {
        if constexpr (!kWordAccess) return uint32_t(p[0]) | uint32_t(p[1]) << 8;
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    }
    case 3:
        return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16;
    default: {
        if constexpr (!kWordAccess)
            return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
    }
    }
}

inline void WriteRaw(unsigned char* p, int bytes, uint32_t v) {
    switch (bytes) {
    case 1:
        p[0] = uint8_t(v);
        break;
    case 2: {
        if constexpr (!kWordAccess) {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            break;
        }
        uint16_t s = uint16_t(v);
        std::memcpy(p, &s, 2);
        break;
    }
    case 3:
        p[0] = uint8_t(v);
        p[1] = uint8_t(v >> 8);
        p[2] = uint8_t(v >> 16);
        break;
    default:
        if constexpr (!kWordAccess) {
            p[0] = uint8_t(v);
            p[1] = uint8_t(v >> 8);
            p[2] = uint8_t(v >> 16);
            p[3] = uint8_t(v >> 24);
            break;
        }
        std::memcpy(p, &v, 4);
        break;
    }
}

// Opacity after quantisation to a destination format (0: nothing is drawn).
inline uint32_t QuantiseOpacity(uint32_t a, int format) {
    if (format == QFMT_RGB444) return a & ~0xFu;
    if (format == QFMT_RGB555 || format == QFMT_RGB565) return a & ~7u;
    return a;
}

// The blit flags as the kernels take them: add and subtract together are neither, and an
// opacity above 254 is none. With a colour effect the opacity is the property's top byte, left
// there quantised. False when the opacity quantises to nothing, so nothing is drawn.
inline bool NormaliseBltFlags(int32_t flagsIn, uint32_t& property, int format, uint32_t& f) {
    f = uint32_t(flagsIn) & 0xFF;
    if ((f & 0x30) == 0x30) f &= ~0x30u;
    if (f & 0x08) {
        const uint32_t a = (f & 0x06) ? property >> 24 : property;
        if (a > 254) {
            f &= ~0x08u;
            if (f & 0x06) property &= 0xFFFFFF;
        } else {
            const uint32_t q = QuantiseOpacity(a, format);
            if (q == 0) return false;
            if (f & 0x06) property = (property & 0xFFFFFF) | q << 24;
        }
    }
    return true;
}

// Per-channel helpers on colour words (three 8-bit channels).
inline uint32_t ScaleColor(uint32_t c, uint32_t a) {
    return (((c & 0xFF) * a) >> 8) | ((((c >> 8) & 0xFF) * a) >> 8) << 8 |
           ((((c >> 16) & 0xFF) * a) >> 8) << 16;
}
inline uint32_t MaxChannel(uint32_t c) {
    uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    uint32_t m = r > g ? r : g;
    return m > b ? m : b;
}

// A drawing call's flags (normalised, colour-effect bits cleared), opacity and colour once its
// colour effect (solid, tint, colourise) has made the colour to draw. Opacity with add or
// subtract scales the colour here too; an opacity word above 255 adds it whole rather than
// overflowing its channels.
struct DrawColour {
    uint32_t flags;
    uint32_t opacity;
    uint32_t colour;
};

inline DrawColour ApplyColourEffect(int32_t flags, uint32_t colour, uint32_t property) {
    uint32_t f = uint32_t(flags) & 0xFF;
    if ((f & 0x30) == 0x30) f &= ~0x30u;
    const uint32_t a = (f & 0x06) ? (property >> 24) & 0xFF : property;
    if ((f & 0x06) == 0x06)
        colour = ScaleColor(property & 0xFFFFFF, MaxChannel(colour));
    else if (f & 0x02)
        colour = property & 0xFFFFFF;
    else if (f & 0x04)
        colour = ((colour >> 1) & 0x7F7F7F) + ((property >> 1) & 0x7F7F7F);
    f &= ~0x06u;
    if ((f & 0x08) && (f & 0x30)) {
        colour = ScaleColor(colour, a > 256 ? 256 : a);
        f &= ~0x08u;
    }
    return DrawColour{f, a, colour};
}

} // namespace qblit

#endif
