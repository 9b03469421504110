// Mapping positions and rectangles between a turned display's view and its memory, shared by
// the display and the drawing code.
#ifndef QARN_QORIENT_H
#define QARN_QORIENT_H

#include <cstdint>
#include <utility>

#include "qarn_types.h"

namespace qblit {

// A display's orientation: x and y swapped, then each axis mirrored or not.
struct Orient {
    bool swap = false;
    int32_t dirX = 1;
    int32_t dirY = 1;
};

inline void MapPos(const Orient& o, int32_t& x, int32_t& y, int32_t w, int32_t h) {
    if (o.swap) {
        int32_t t = x;
        x = y;
        y = t;
    }
    if (o.dirX < 0) x = w - 1 - x;
    if (o.dirY < 0) y = h - 1 - y;
}

// The three steps of a turn on a rectangle (right and bottom exclusive), each its own inverse.
inline void SwapRect(tagRECT& r) {
    std::swap(r.left, r.top);
    std::swap(r.right, r.bottom);
}
inline void MirrorX(tagRECT& r, int32_t w) {
    const int32_t l = r.left;
    r.left = int32_t(w - r.right);
    r.right = int32_t(w - l);
}
inline void MirrorY(tagRECT& r, int32_t h) {
    const int32_t t = r.top;
    r.top = int32_t(h - r.bottom);
    r.bottom = int32_t(h - t);
}

inline void MapRect(const Orient& o, tagRECT& r, int32_t w, int32_t h) {
    if (o.swap) SwapRect(r);
    if (o.dirX < 0) MirrorX(r, w);
    if (o.dirY < 0) MirrorY(r, h);
}

inline void UnmapRect(const Orient& o, tagRECT& r, int32_t w, int32_t h) {
    if (o.dirY < 0) MirrorY(r, h);
    if (o.dirX < 0) MirrorX(r, w);
    if (o.swap) SwapRect(r);
}

inline void MapRectPos(const Orient& o, int32_t& x, int32_t& y, tagRECT& r, int32_t dw, int32_t dh,
                       int32_t sw, int32_t sh) {
    MapPos(o, x, y, dw, dh);
    MapRect(o, r, sw, sh);
    if (o.dirX < 0) x += int32_t(r.left) - r.right + 1;
    if (o.dirY < 0) y += int32_t(r.top) - r.bottom + 1;
}

} // namespace qblit

#endif
