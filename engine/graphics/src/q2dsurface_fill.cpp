// Rectangle fills of the surfaces and their kernels.
#include <algorithm>
#include <cstring>
#include <cwchar>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qblit_kernels.h"
#include "qfill.h"
#include "qprocessor.h"
#include "qspan.h"

using namespace qblit;
using namespace qpx;

namespace {

// The operation is applied in place to every pixel of an already clipped physical rectangle.
// RGB888 pixels are assembled low byte first. Other formats index Layout<F>::T with the pitch in
// pixels.
template <int F, typename Op> void ForRect(const tagRECT* r, unsigned char* buf, int32_t pitch, Op op) {
    typedef typename Layout<F>::T T;
    const int32_t w = r->right - r->left;
    for (int32_t y = r->top; y < r->bottom; ++y) {
        if constexpr (F == QFMT_RGB888) {
            unsigned char* p = buf + (size_t(y) * size_t(pitch) + size_t(r->left)) * 3;
            for (int32_t i = 0; i < w; ++i, p += 3) {
                uint32_t v = op(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16);
                p[0] = uint8_t(v);
                p[1] = uint8_t(v >> 8);
                p[2] = uint8_t(v >> 16);
            }
        } else {
            T* p = reinterpret_cast<T*>(buf) + size_t(y) * size_t(pitch) + size_t(r->left);
            for (int32_t i = 0; i < w; ++i)
                p[i] = T(op(uint32_t(p[i])));
        }
    }
}

template <int F> void OpacRect(const tagRECT* r, unsigned char* buf, int32_t pitch, uint32_t c, uint32_t a) {
    // w is the destination's share, 256−a, reduced to the channel precision, and k is the number
    // of channel bits. For example, 565 with a=64 gives w=24 and k=5, so a channel of 31 scales to
    // 31×24>>5 = 23.
    const uint32_t w = F == QFMT_RGB444                         ? (256 - a) >> 4
                       : (F == QFMT_RGB555 || F == QFMT_RGB565) ? (256 - a) >> 3
                                                                : 256 - a;
    constexpr uint32_t k = F == QFMT_RGB444 ? 4 : (F == QFMT_RGB555 || F == QFMT_RGB565) ? 5 : 8;
    ForRect<F>(r, buf, pitch, [c, w](uint32_t d) {
        return PerChannel<F>(d, c, [w](uint32_t x, uint32_t y, uint32_t) { return y + ((x * w) >> k); });
    });
}

template <int F> void ShiftRect(const tagRECT* r, unsigned char* buf, int32_t pitch, uint32_t c, uint32_t a) {
    // Any shift other than 1, 2 or 3 uses the mask for 4.
    const int n = QxOpacityShift(a);
    const uint32_t m = n == 1   ? ShiftMask<F>(1)
                       : n == 2 ? ShiftMask<F>(2)
                       : n == 3 ? ShiftMask<F>(3)
                                : ShiftMask<F>(4);
    // At half opacity or more, the colour carries the large share, adding d>>n. Below that, the
    // destination keeps most of itself, losing d>>n.
    if (a >= 128)
        ForRect<F>(r, buf, pitch, [c, n, m](uint32_t d) { return c + ((d >> n) & m); });
    else
        ForRect<F>(r, buf, pitch, [c, n, m](uint32_t d) { return d + c - ((d >> n) & m); });
}

// n equal words. With vector lanes the C library's wide-character fill uses the widest stores;
// without them it stores a word a step in a loop of its own, and eight stores a step in line do
// better.
void FillWords(uint32_t* q, size_t n, uint32_t v) {
    if constexpr (kVectorLanes) {
        static_assert(sizeof(wchar_t) == 4, "wide characters are 32-bit here");
        std::wmemset(reinterpret_cast<wchar_t*>(q), wchar_t(v), n);
    } else {
        // This loop unrolls by eight, then finishes singly. For example, 19 words take two rounds
        // of eight, then three single stores.
        for (; n >= 8; n -= 8, q += 8) {
            q[0] = v;
            q[1] = v;
            q[2] = v;
            q[3] = v;
            q[4] = v;
            q[5] = v;
            q[6] = v;
            q[7] = v;
        }
        for (; n; --n)
            *q++ = v;
    }
}

// A run of n equal pixels through the C library's byte fill or whole words.
void FillRun16(unsigned char* p, size_t n, uint16_t v) {
    if (n == 0) return;
    // A value whose two bytes are equal, such as 0x0000 or 0x4242, fills byte-wise.
    if ((v & 0xFF) == (v >> 8)) {
        std::memset(p, v & 0xFF, n * 2);
        return;
    }
    // A pixel on an address with bit 1 set is stored alone first, so the pairs that follow start
    // on a 4-byte boundary. For example, 5 pixels become 1 + 2 words + 1 tail pixel.
    if (reinterpret_cast<uintptr_t>(p) & 2) {
        std::memcpy(p, &v, 2);
        p += 2;
        --n;
    }
    if (n >= 2) {
        FillWords(reinterpret_cast<uint32_t*>(p), n / 2, uint32_t(v) | uint32_t(v) << 16);
        p += (n / 2) * 4;
    }
    if (n & 1) std::memcpy(p, &v, 2);
}

void FillRun32(unsigned char* p, size_t n, uint32_t v) {
    // All four bytes equal, as in 0 or 0xFFFFFFFF, allows the byte fill.
    if ((v & 0xFF) * 0x01010101u == v) {
        std::memset(p, v & 0xFF, n * 4);
        return;
    }
    FillWords(reinterpret_cast<uint32_t*>(p), n, v);
}

void FillRun24(unsigned char* p, size_t n, uint32_t v) {
    const unsigned char b0 = uint8_t(v), b1 = uint8_t(v >> 8), b2 = uint8_t(v >> 16);
    if (b0 == b1 && b1 == b2) {
        std::memset(p, b0, n * 3);
        return;
    }
    // Lay down a few pixels, then double the filled part with copies.
    size_t total = n * 3, done = 0;
    // Up to 16 pixels (48 bytes) are written, then the filled part is copied onto what follows
    // without overlap, since each chunk is at most the amount already filled. For example, 40
    // pixels (120 bytes) take 48 + 48 + 24 bytes.
    for (; done < total && done < 48; done += 3) {
        p[done] = b0;
        p[done + 1] = b1;
        p[done + 2] = b2;
    }
    if (done > total) done = total;
    while (done < total) {
        size_t chunk = done < total - done ? done : total - done;
        std::memcpy(p + done, p, chunk);
        done += chunk;
    }
}

void PlainRect(const tagRECT* r, unsigned char* buf, int32_t pitch, int bytes, uint32_t c) {
    const size_t w = size_t(r->right - r->left), rows = size_t(r->bottom - r->top);
    const size_t rowBytes = size_t(pitch) * size_t(bytes);
    unsigned char* first = buf + size_t(r->top) * rowBytes + size_t(r->left) * size_t(bytes);
    auto run = [bytes, c](unsigned char* p, size_t n) {
        switch (bytes) {
        case 1:
            std::memset(p, int(c & 0xFF), n);
            break;
        case 2:
            FillRun16(p, n, uint16_t(c));
            break;
        case 3:
            FillRun24(p, n, c);
            break;
        default:
            FillRun32(p, n, c);
            break;
        }
    };
    // Starting at column 0 with a width equal to the pitch, the rows are contiguous, so one run
    // covers the whole rectangle.
    if (r->left == 0 && int32_t(w) == pitch) {
        // Whole rows: one fill over all of them.
        run(first, w * rows);
        return;
    }
    for (size_t y = 0; y < rows; ++y)
        run(first + y * rowBytes, w);
}

} // namespace

void QxRctFill(const tagRECT* r, unsigned char* buf, int32_t pitch, int, int format, uint32_t c) {
    // Byte width follows from the order of the format codes: INDEX8 takes 1, up to RGB565 takes 2,
    // RGB888 takes 3, and the rest take 4.
    if (format < QFMT_INDEX8 || format > QFMT_XRGB8888) return;
    PlainRect(r, buf, pitch,
              format == QFMT_INDEX8   ? 1
              : format <= QFMT_RGB565 ? 2
              : format == QFMT_RGB888 ? 3
                                      : 4,
              c);
}

void QxRctOpacPlus(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t c,
                   uint32_t a) {
    // Only opacities that QxOpacityShift accepts take this path. An 8-bit destination gets a plain
    // fill with the low byte.
    if (!QxOpacityShift(a)) return;
    if (format == QFMT_INDEX8) return QxRctFill(r, buf, pitch, bpp, format, c & 0xFF);
    WithFormat<QFMT_RGB444>(format, [&](auto tag) { ShiftRect<decltype(tag)::value>(r, buf, pitch, c, a); });
}

void QxRctOpac(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t c,
               uint32_t a) {
    // Shift-expressible opacities go to the shift path, and every other opacity goes to the
    // per-channel weighted fill.
    if (QxOpacityShift(a)) return QxRctOpacPlus(r, buf, pitch, bpp, format, c, a);
    if (format == QFMT_INDEX8) return QxRctFill(r, buf, pitch, bpp, format, c & 0xFF);
    WithFormat<QFMT_RGB444>(format, [&](auto tag) { OpacRect<decltype(tag)::value>(r, buf, pitch, c, a); });
}

void QxRctAlpha(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t c) {
    if (format == QFMT_INDEX8) return QxRctFill(r, buf, pitch, bpp, format, c & 0xFF);
    WithFormat<QFMT_RGB444>(format, [&](auto tag) {
        constexpr int F = decltype(tag)::value;
        // Saturating add per channel. QxRctSub below is the matching saturating subtract, and both
        // fall back to a plain fill on 8-bit surfaces.
        ForRect<F>(r, buf, pitch, [c](uint32_t d) { return AddSat<F>(d, c); });
    });
}

void QxRctSub(const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format, uint32_t c) {
    if (format == QFMT_INDEX8) return QxRctFill(r, buf, pitch, bpp, format, c & 0xFF);
    WithFormat<QFMT_RGB444>(format, [&](auto tag) {
        constexpr int F = decltype(tag)::value;
        ForRect<F>(r, buf, pitch, [c](uint32_t d) { return SubSat<F>(d, c); });
    });
}

bool QxPrepareFill(int format, dword colour, int32_t flags, dword property, QxFillOp& op) {
    const DrawColour dc = ApplyColourEffect(flags, colour, property);
    uint32_t f = dc.flags;
    const uint32_t a = dc.opacity;
    colour = dc.colour;
    if (f & 0x08) {
        // Opacity above 254 drops the blend bit, making the fill opaque. Opacity that quantises to
        // 0 returns false, meaning nothing to draw.
        if (a > 254)
            f &= ~0x08u;
        else if (QuantiseOpacity(a, format) == 0)
            return false;
    }
    // The colour is pre-scaled by the opacity here, so the rectangle kernels only add the scaled
    // destination.
    if (f & 0x08) colour = ScaleColor(colour, a);
    op.flags = f;
    op.opacity = a;
    op.native = format == QFMT_INDEX8 ? (colour & 0xFF) : QxColorToNative(colour, format);
    return true;
}

void QxRunFill(const QxFillOp& op, const tagRECT* r, unsigned char* buf, int32_t pitch, int bpp, int format) {
    // The flags are checked in order: blend, then add, then subtract, then plain.
    if (op.flags & 0x08)
        QxRctOpac(r, buf, pitch, bpp, format, op.native, op.opacity);
    else if (op.flags & 0x10)
        QxRctAlpha(r, buf, pitch, bpp, format, op.native);
    else if (op.flags & 0x20)
        QxRctSub(r, buf, pitch, bpp, format, op.native);
    else
        QxRctFill(r, buf, pitch, bpp, format, op.native);
}

namespace {

// Rows run from first to last inclusive, and empty rows are skipped. The right edge is inclusive
// and the left is clamped at 0. For example, left −3 and right 5 give l=0 and n=6.
template <typename Run> void EachSpan(const qspan::Tables& t, int32_t first, int32_t last, Run run) {
    for (int32_t row = first; row <= last; ++row) {
        if (t.Empty(row)) continue;
        const int32_t l = t.left[row] > 0 ? t.left[row] : 0;
        run(row, l, size_t(t.right[row] + 1 - l));
    }
}

} // namespace

void QxRunFillRows(const QxFillOp& op, const qspan::Tables& t, int32_t first, int32_t last,
                   unsigned char* buf, int32_t pitch, int bpp, int format) {
    // Any blend, add or subtract bit, or an unknown format, sends each row through QxRunFill as a
    // one-row rectangle. Otherwise rows are filled directly.
    const bool plain = !(op.flags & 0x38) && format >= QFMT_INDEX8 && format <= QFMT_XRGB8888;
    if (!plain) {
        EachSpan(t, first, last, [&](int32_t row, int32_t l, size_t n) {
            const tagRECT r{l, row, l + int32_t(n), row + 1};
            QxRunFill(op, &r, buf, pitch, bpp, format);
        });
        return;
    }
    const uint32_t c = op.native;
    auto at = [buf, pitch](int32_t row, int32_t l, size_t bytes) {
        return buf + (size_t(row) * size_t(pitch) + size_t(l)) * bytes;
    };
    // The same byte-width choice as QxRctFill.
    switch (format == QFMT_INDEX8 ? 1 : format <= QFMT_RGB565 ? 2 : format == QFMT_RGB888 ? 3 : 4) {
    case 1:
        return EachSpan(t, first, last, [&](int32_t row, int32_t l, size_t n) {
            std::memset(at(row, l, 1), int(c & 0xFF), n);
        });
    case 2:
        return EachSpan(t, first, last,
                        [&](int32_t row, int32_t l, size_t n) { FillRun16(at(row, l, 2), n, uint16_t(c)); });
    case 3:
        return EachSpan(t, first, last,
                        [&](int32_t row, int32_t l, size_t n) { FillRun24(at(row, l, 3), n, c); });
    default:
        return EachSpan(t, first, last,
                        [&](int32_t row, int32_t l, size_t n) { FillRun32(at(row, l, 4), n, c); });
    }
}

void Q2DSurface::FillRectV(const tagRECT* rect, dword colour, int32_t flags, dword property, bool logical) {
    QxFillOp op;
    // Preparation comes first, so a fully transparent fill returns without touching the surface.
    if (!QxPrepareFill(format, colour, flags, property, op)) return;
    if (!IsCreated() || !pixels) return;
    ++lockCount;
    tagRECT r = clipper;
    // A null rectangle means the clipper. logical maps the caller's rectangle to physical before
    // ClipRect clamps it.
    if (rect) {
        r = *rect;
        if (logical) MapRect(OrientOf(qcd), r, width, height);
    }
    if (ClipRect(&r)) QxRunFill(op, &r, pixels, pitch, bpp, format);
    Unlock();
}

void Q2DSurface::FillRect(const tagRECT* rect, dword colour, int32_t flags, dword property) {
    // FillRect always takes logical coordinates.
    FillRectV(rect, colour, flags, property, true);
}
