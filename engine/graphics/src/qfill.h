// A rectangle fill split into its colour work, done once per call, and the kernel run over
// physical rectangles, so that shapes made of many spans pay for the colour only once.
#ifndef QARN_GRAPHICS_QFILL_H
#define QARN_GRAPHICS_QFILL_H

#include <cstdint>

#include "qarn_types.h"

struct QxFillOp {
    uint32_t flags;   // normalised: 0x08 opacity, 0x10 add, 0x20 subtract, else a plain fill
    uint32_t opacity; // unquantised
    uint32_t native;  // the colour to write, premultiplied for opacity
};

// False when nothing is to be drawn (an opacity that quantises to 0).
bool QxPrepareFill(int format, dword colour, int32_t flags, dword property, QxFillOp& op);
// Fills a physical rectangle that lies inside the buffer.
void QxRunFill(const QxFillOp& op, const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format);
namespace qspan {
struct Tables;
}
// Fills the physical spans of the tables' rows [first, last] inside the buffer, from column 0
// at the least; empty spans are skipped. Plain fills choose their pixel size once for all the
// rows.
void QxRunFillRows(const QxFillOp& op, const qspan::Tables& t, int32_t first, int32_t last,
                   unsigned char* buf, int32_t pitch, int bpp, int format);

#endif
