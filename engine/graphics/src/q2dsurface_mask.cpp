// Collision masks: one bit per physical pixel, 32 to a word with the leftmost pixel in bit 31,
// and the pixel-exact intersection of two placed surfaces on them.
#include <cstring>

#include "q2dsurface.h"
#include "qblit_internal.h"

using namespace qblit;

namespace {

// 32 mask bits of a row from column c on, of which only the first n (1 to 32) count; a
// neighbouring word is read only when some of those bits lie in it.
inline uint32_t Bits(const uint32_t* row, int32_t c, int32_t n) {
    const int32_t i = c >> 5, s = c & 31;
    uint32_t v = row[i] << s;
    if (s && s + n > 32) v |= row[i + 1] >> (32 - s);
    return n < 32 ? v & ~(0xFFFFFFFFu >> n) : v;
}

// The bits of a stored word that make up a format's colour; the others do not tell pixels apart.
constexpr uint32_t ColourBits(int format) {
    return format == QFMT_INDEX8   ? 0xFF
           : format == QFMT_RGB444 ? 0xFFF
           : format == QFMT_RGB555 ? 0x7FFF
           : format == QFMT_RGB565 ? 0xFFFF
                                   : 0xFFFFFF;
}

// The mask rows of a surface of format F, read row by row. A pixel is solid when its colour is
// not the key's (the colours are equal exactly when their colour bits are) and the mean of its
// channels (an 8-bit surface: its index) reaches the threshold.
template <int F> void MaskRows(const Q2DSurface& s, uint32_t* mask, size_t words, uint8_t threshold) {
    constexpr int bytes = F == QFMT_INDEX8 ? 1 : F <= QFMT_RGB565 ? 2 : F == QFMT_RGB888 ? 3 : 4;
    constexpr uint32_t bits = ColourBits(F);
    const uint32_t key = s.PixelKey() & bits;
    for (int32_t y = 0; y < s.height; ++y) {
        const unsigned char* p = s.pixels + size_t(y) * size_t(s.pitch) * bytes;
        uint32_t* row = mask + size_t(y) * words;
        // Columns past the width count as clear; they are not read.
        for (int32_t x = 0; x < s.width; ++x, p += bytes) {
            const uint32_t raw = ReadRaw(p, bytes) & bits;
            if (raw == key) continue;
            if (threshold) {
                const dword c = QxNativeToColor(raw, F);
                const uint32_t sum =
                    F == QFMT_INDEX8 ? c : (c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF);
                if (sum / 3 < threshold) continue;
            }
            row[x >> 5] |= 0x80000000u >> (x & 31);
        }
    }
}

} // namespace

void Q2DSurface::BuildTableMask(uint8_t threshold) {
    if (!IsCreated() || !pixels) return;
    ClassQMemory* mem = MemoryOf(qcd);
    if (!mem) return;
    ++lockCount;
    if (mask) mem->DeAllocList(mask);
    const size_t words = size_t((width + 31) / 32);
    mask = static_cast<uint32_t*>(mem->AllocList(dword(words * size_t(height) * 4)));
    if (mask) {
        std::memset(mask, 0, words * size_t(height) * 4);
        WithFormat(format, [&](auto tag) { MaskRows<decltype(tag)::value>(*this, mask, words, threshold); });
    }
    Unlock();
}

bool QxMiscIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const tagRECT* rects,
                     const uint32_t* mask1, const uint32_t* mask2, int32_t physWidth1, int32_t physWidth2,
                     tagPOINT* point) {
    tagRECT a = rects[0], b = rects[1];
    const int64_t w1 = int64_t(a.right) - a.left, h1 = int64_t(a.bottom) - a.top;
    const int64_t w2 = int64_t(b.right) - b.left, h2 = int64_t(b.bottom) - b.top;
    auto miss = [point] {
        if (point) *point = tagPOINT{-1, -1};
        return false;
    };
    if (int64_t(x1) + w1 <= x2 || int64_t(x2) + w2 <= x1 || int64_t(y1) + h1 <= y2 || int64_t(y2) + h2 <= y1)
        return miss();
    int64_t w = w1, h = h1, rest2w = w2, rest2h = h2;
    int64_t l1 = a.left, t1 = a.top, l2 = b.left, t2 = b.top;
    if (x1 < x2) {
        l1 += int64_t(x2) - x1;
        w -= int64_t(x2) - x1;
    } else if (x1 > x2) {
        l2 += int64_t(x1) - x2;
        rest2w -= int64_t(x1) - x2;
    }
    if (y1 < y2) {
        t1 += int64_t(y2) - y1;
        h -= int64_t(y2) - y1;
    } else if (y1 > y2) {
        t2 += int64_t(y1) - y2;
        rest2h -= int64_t(y1) - y2;
    }
    if (w > rest2w) w = rest2w;
    if (h > rest2h) h = rest2h;
    if (!mask1 || !mask2) {
        if (point) *point = tagPOINT{int32_t(x1 + l1), int32_t(y1 + t1)};
        return true;
    }
    const size_t words1 = size_t((physWidth1 + 31) / 32), words2 = size_t((physWidth2 + 31) / 32);
    for (int64_t r = 0; r < h; ++r) {
        const uint32_t* row1 = mask1 + size_t(t1 + r) * words1;
        const uint32_t* row2 = mask2 + size_t(t2 + r) * words2;
        for (int64_t k = 0; k * 32 < w; ++k) {
            const int32_t n = int32_t(w - k * 32 < 32 ? w - k * 32 : 32);
            const uint32_t hit = Bits(row1, int32_t(l1 + k * 32), n) & Bits(row2, int32_t(l2 + k * 32), n);
            if (hit) {
                if (point)
                    *point = tagPOINT{int32_t(x1 + l1 + k * 32 + __builtin_clz(hit)), int32_t(y1 + t1 + r)};
                return true;
            }
        }
    }
    return miss();
}

bool Q2DSurfaceBase::Intersect(int32_t x1, int32_t y1, const tagRECT* rect1, int32_t x2, int32_t y2,
                               const tagRECT* rect2, Q2DSurfaceBase* other, tagPOINT* point) {
    if (!other || !IsCreated() || !other->IsCreated()) return false;
    tagRECT r[2] = {rect1 ? *rect1 : tagRECT{0, 0, GetWidth(), GetHeight()},
                    rect2 ? *rect2 : tagRECT{0, 0, other->GetWidth(), other->GetHeight()}};
    if (point) *point = tagPOINT{-1, -1};
    const Orient o = OrientOf(qcd);
    const ClassQDisplay* display = DisplayOf(qcd);
    const int32_t fw = display ? int32_t(display->fbWidth) : width,
                  fh = display ? int32_t(display->fbHeight) : height;
    MapRectPos(o, x1, y1, r[0], fw, fh, width, height);
    MapRectPos(o, x2, y2, r[1], fw, fh, other->width, other->height);
    if (!ClipRect(&r[0]) || !other->ClipRect(&r[1])) return false;
    return QxMiscIntersect(x1, y1, x2, y2, r, mask, other->mask, width, other->width, point);
}
