// Ordered-dither tables: for a row index r and the fraction a channel loses to the target
// precision, 0 or one step of that precision to add before truncating.
#ifndef QARN_GRAPHICS_QDITHER_H
#define QARN_GRAPHICS_QDITHER_H

#include <cstdint>

#include "q2dsurface.h"
#include "qblit_kernels.h"

extern const int32_t qdithertable4[4][4];    // 2 bits dropped, step 4
extern const int32_t qdithertable8[8][8];    // 3 bits dropped, step 8
extern const int32_t qdithertable16[16][16]; // 4 bits dropped, step 16

// The same rules as whole rows of levels, for kernels that dither many pixels: the dithered
// channel at the format's precision for each phase of the row index (its low four bits) and
// each 8-bit value. One load a channel instead of the test, the table and the shift.
struct QxDitherLevels {
    uint8_t level[16][256];
};
extern const QxDitherLevels qditherlevels4;  // 6-bit levels (the 4-step table)
extern const QxDitherLevels qditherlevels8;  // 5-bit levels (the 8-step table)
extern const QxDitherLevels qditherlevels16; // 4-bit levels (the 16-step table)

// The stored pixel of format F (12 to 16 bits) for 8-bit channels dithered at a phase (the row
// index's low four bits), from the level tables.
template <int F> inline uint32_t QxDitheredPixel(uint32_t r, uint32_t g, uint32_t b, uint32_t phase) {
    static_assert(F == QFMT_RGB444 || F == QFMT_RGB555 || F == QFMT_RGB565, "formats with dither only");
    typedef qpx::Layout<F> L;
    const QxDitherLevels& outerLevels = F == QFMT_RGB444 ? qditherlevels16 : qditherlevels8;
    const uint8_t* outer = outerLevels.level[phase];
    const uint8_t* green = (F == QFMT_RGB565 ? qditherlevels4 : outerLevels).level[phase];
    return uint32_t(outer[r]) << L::RS | uint32_t(green[g]) << L::GS | uint32_t(outer[b]) << L::BS;
}

// One 8-bit channel of an image pixel dithered for a surface of format 2, 3 or 4 at row index r
// (the pixel's x + y): a step of the format's precision is added where the table says so.
inline uint32_t QxDitherChannel(uint32_t c, int format, bool green, uint32_t r) {
    if (format == QFMT_RGB444) {
        if (c < 240) c = (c & 0xF0) + (uint32_t)qdithertable16[r & 15][c & 0x0F];
    } else if (format == QFMT_RGB565 && green) {
        if (c < 251) c = (c & 0xFC) + (uint32_t)qdithertable4[r & 3][c & 3];
    } else if (c < 248) {
        c = (c & 0xF8) + (uint32_t)qdithertable8[r & 7][c & 7];
    }
    return c;
}

// The three channels of a colour word dithered alike; the top byte is kept.
inline uint32_t QxDitherColour(uint32_t c, int format, uint32_t r) {
    return (c & 0xFF000000u) | QxDitherChannel((c >> 16) & 0xFF, format, false, r) << 16 |
           QxDitherChannel((c >> 8) & 0xFF, format, true, r) << 8 |
           QxDitherChannel(c & 0xFF, format, false, r);
}

#endif
