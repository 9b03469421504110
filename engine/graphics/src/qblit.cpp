// Fast blits between surfaces: the kernel family and BltFast itself.
#include <cstring>
#include <utility>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qblit_kernels.h"
#include "qdisplay.h"

using namespace qblit;

// The AVX2 filler is returned only when it is compiled in and the CPU reports avx2. Otherwise
// nullptr makes callers fall back to the portable kernels.
QxFillKernelTables QxAvx2Kernels() {
#ifdef QARN_AVX2_KERNELS
    if (__builtin_cpu_supports("avx2")) return qpx_avx2::FillKernelTables;
#endif
    return nullptr;
}

namespace {

QxKernelTables& KernelsInUse() {
    // The tables are filled once, on first use, through a function-local static.
    static QxKernelTables tables = [] {
        QxKernelTables t;
        if (QxFillKernelTables wide = QxAvx2Kernels())
            wide(t);
        else
            qpx::FillKernelTables(t);
        return t;
    }();
    return tables;
}

} // namespace

const QxKernelTables& QxKernels() {
    return KernelsInUse();
}

void QxUseKernels(QxFillKernelTables fill) {
    // Refills the shared tables in place, so later lookups through QxKernels use the new kernels.
    // A null filler is ignored.
    if (fill) fill(KernelsInUse());
}

namespace {

const QxKernelTables& Tables() {
    return QxKernels();
}

inline bool ValidFormat(int f) {
    // Guards the format index of every table lookup below; an out-of-range format draws nothing.
    return f >= QFMT_INDEX8 && f <= QFMT_XRGB8888;
}

void RunGeneric(const QBLTKERNELARGS& a, uint32_t flags) {
    if (!ValidFormat(a.format)) return;
    // Only the low six flag bits index the generic table.
    Tables().generic[a.format][flags & 0x3F](a);
}

void RunOpacity(const QBLTKERNELARGS& a, bool keyed) {
    if (!ValidFormat(a.format)) return;
    // A nonzero shift picks the shift kernel by shift, by whether the opacity is over 128, and by
    // keying. A shift of 0 falls back to the generic opacity kernel.
    int n = QxOpacityShift(a.opacity);
    if (n)
        Tables().shift[a.format][n][a.opacity > 128][keyed](a);
    else
        Tables().generic[a.format][keyed ? QBLT_COLORKEY | QBLT_OPACITY : QBLT_OPACITY](a);
}

// Unlike RunOpacity, this has no fallback: a shift of 0 draws nothing.
void RunShift(const QBLTKERNELARGS& a, bool keyed) {
    if (!ValidFormat(a.format)) return;
    int n = QxOpacityShift(a.opacity);
    if (n) Tables().shift[a.format][n][a.opacity > 128][keyed](a);
}

} // namespace

void QxBltGeneric(const QBLTKERNELARGS& a) {
    RunGeneric(a, a.flags);
}
// Each wrapper from here on fixes its own flag combination and ignores a.flags; only QxBltGeneric
// reads it.
void QxBltCk(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_COLORKEY);
}
void QxBltTnt(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_TINT);
}
void QxBltCkTnt(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_COLORKEY | QBLT_TINT);
}
void QxBltCkCol(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_COLORKEY | QBLT_SOLID);
}
void QxBltOpac(const QBLTKERNELARGS& a) {
    RunOpacity(a, false);
}
void QxBltCkOpac(const QBLTKERNELARGS& a) {
    RunOpacity(a, true);
}
void QxBltOpacPlus(const QBLTKERNELARGS& a) {
    RunShift(a, false);
}
void QxBltCkOpacPlus(const QBLTKERNELARGS& a) {
    RunShift(a, true);
}
void QxBltAlpha(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_ADD);
}
void QxBltCkAlpha(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_COLORKEY | QBLT_ADD);
}
void QxBltSub(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_SUB);
}
void QxBltCkSub(const QBLTKERNELARGS& a) {
    RunGeneric(a, QBLT_COLORKEY | QBLT_SUB);
}

// ---- BltFast --------------------------------------------------------------------------------

namespace {

// A solid colour without key never needs the source's pixels: the area the blit would cover is
// filled.
void SolidFill(Q2DSurface& dst, int32_t x, int32_t y, Q2DSurface& source, const tagRECT* sourceRect,
               uint32_t f, dword property) {
    // The rectangle takes the source rectangle's size, or the whole source's size, at x, y. The
    // top byte of property is passed as opacity, the low 24 bits as the colour, and the flags
    // without QBLT_SOLID.
    tagRECT r;
    if (sourceRect)
        r = tagRECT{int32_t(x), int32_t(y), int32_t(x + (sourceRect->right - sourceRect->left)),
                    int32_t(y + (sourceRect->bottom - sourceRect->top))};
    else
        r = tagRECT{int32_t(x), int32_t(y), int32_t(x + source.GetWidth()), int32_t(y + source.GetHeight())};
    dst.FillRectV(&r, property & 0xFFFFFF, int32_t(f & ~uint32_t(QBLT_SOLID)), (property >> 24) & 0xFF, true);
}

// The same format without flags: rows copied as stored (physical x, y; r the source's rectangle).
void CopyRows(Q2DSurface& dst, int32_t x, int32_t y, const Q2DSurface& source, const tagRECT& r) {
    // Pitches count pixels, so each offset is multiplied by the bytes per pixel.
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const int bytes = dst.bpp / 8;
    const size_t rowBytes = size_t(w) * size_t(bytes);
    unsigned char* d = dst.pixels + (size_t(y) * size_t(dst.pitch) + size_t(x)) * bytes;
    const unsigned char* s = source.pixels + (size_t(r.top) * size_t(source.pitch) + size_t(r.left)) * bytes;
    // When both pitches equal the width, the rows are contiguous and a single memmove moves them
    // all.
    if (w == dst.pitch && w == source.pitch) {
        std::memmove(d, s, rowBytes * size_t(h));
        return;
    }
    const size_t dStep = size_t(dst.pitch) * bytes, sStep = size_t(source.pitch) * bytes;
    // A blit of a surface onto itself further down runs bottom-up so that it reads every row
    // before it is overwritten.
    if (dst.pixels != source.pixels) {
        // Distinct buffers cannot overlap, so the kernel's row copy is used.
        Tables().copyRows(d, s, dStep, sStep, rowBytes, h);
    } else if (d > s) {
        for (int32_t j = h - 1; j >= 0; --j)
            std::memmove(d + j * dStep, s + j * sStep, rowBytes);
    } else {
        for (int32_t j = 0; j < h; ++j)
            std::memmove(d + j * dStep, s + j * sStep, rowBytes);
    }
}

// The same format with flags: the kernel of the flags' family.
void RunKernel(Q2DSurface& dst, int32_t x, int32_t y, const Q2DSurface& source, const tagRECT& r, uint32_t f,
               uint32_t key, dword property) {
    QBLTKERNELARGS k;
    k.x = x;
    k.y = y;
    k.srcTop = r.top;
    k.left = r.left;
    k.right = r.right;
    k.rows = r.bottom - r.top;
    k.dst = dst.pixels;
    k.src = source.pixels;
    k.dstPitch = dst.pitch;
    k.srcPitch = source.pitch;
    k.bpp = dst.bpp;
    k.format = dst.format;
    k.flags = f;
    k.key = key;
    // A tint halves each channel of property, so 0xFF8040 becomes 0x7F4020. When colourising, the
    // opacity is the top byte; otherwise it is the whole property.
    const bool colourFx = (f & QBLT_COLORIZE) != 0;
    k.colour = !colourFx                          ? 0
               : (f & QBLT_COLORIZE) == QBLT_TINT ? QxColorToNative((property >> 1) & 0x7F7F7F, dst.format)
                                                  : QxColorToNative(property & 0xFFFFFF, dst.format);
    k.opacity = colourFx ? (property >> 24) & 0xFF : property;
    const bool keyed = (f & QBLT_COLORKEY) != 0;
    // A bare QBLT_SOLID reaches this only with a key, because BltFast sends the unkeyed case to
    // SolidFill. Any other combination goes to QxBltGeneric with the full flags.
    switch (f & 0xFF & ~uint32_t(QBLT_COLORKEY)) {
    case QBLT_TINT:
        keyed ? QxBltCkTnt(k) : QxBltTnt(k);
        break;
    case QBLT_SOLID:
        QxBltCkCol(k);
        break;
    case QBLT_OPACITY:
        keyed ? QxBltCkOpac(k) : QxBltOpac(k);
        break;
    case QBLT_ADD:
        keyed ? QxBltCkAlpha(k) : QxBltAlpha(k);
        break;
    case QBLT_SUB:
        keyed ? QxBltCkSub(k) : QxBltSub(k);
        break;
    default:
        QxBltGeneric(k);
        break;
    }
}

// Another format without flags: converted row by row, 8-bit sources through the display's
// palette and its conversion cache (black and no cache without a display).
void ConvertRows(Q2DSurface& dst, int32_t x, int32_t y, const Q2DSurface& source, const tagRECT& r) {
    // Without a display, the palette is all black and a static cache is used. Its format byte is
    // reset to 0 after each call.
    const int db = dst.bpp / 8, sb = source.bpp / 8;
    ClassQDisplay* disp = DisplayOf(dst.qcd);
    static dword noCache[256];
    static byte noCacheFormat = 0;
    static const dword black[256] = {};
    const QDISPLAYCONVERSION tables =
        disp ? disp->Conversion() : QDISPLAYCONVERSION{black, noCache, &noCacheFormat};
    QxBltColorConvert(dst.pixels + (size_t(y) * size_t(dst.pitch) + size_t(x)) * db,
                      source.pixels + (size_t(r.top) * size_t(source.pitch) + size_t(r.left)) * sb, dst.pitch,
                      source.pitch, dst.format, source.format, r.right - r.left, r.bottom - r.top,
                      tables.palette, tables.cache, tables.cacheFormat);
    if (!disp) noCacheFormat = 0;
}

// Another format with flags: pixel by pixel through the colour words.
void BlendAcross(Q2DSurface& dst, int32_t x, int32_t y, const Q2DSurface& source, const tagRECT& r,
                 uint32_t f, uint32_t key, dword property) {
    // The key is converted once with QxNativeToColor and compared with each value GetPixelRaw
    // returns. Matching pixels are skipped when keyed.
    const uint32_t keyColour = QxNativeToColor(key, source.format);
    for (int32_t j = 0; j < r.bottom - r.top; ++j) {
        for (int32_t i = 0; i < r.right - r.left; ++i) {
            uint32_t c = source.GetPixelRaw(r.left + i, r.top + j, source.pixels);
            if ((f & QBLT_COLORKEY) && c == keyColour) continue;
            dst.PutPixelRaw(x + i, y + j, c, int32_t(f), property, dst.pixels);
        }
    }
}

} // namespace

int Q2DSurface::BltFast(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, int32_t flagsIn,
                        dword property) {
    // A null source fails. When normalising the flags leaves nothing to do, it returns
    // QSURF_NOTHING.
    if (!source) return QSURF_ERR_FAILED;
    uint32_t f;
    if (!NormaliseBltFlags(flagsIn, property, format, f)) return QSURF_NOTHING;
    // An unkeyed, untinted solid fill returns before positions are computed and before either
    // surface's pixels are checked.
    if ((f & (QBLT_COLORKEY | QBLT_SOLID | QBLT_TINT)) == QBLT_SOLID) {
        SolidFill(*this, x, y, *source, sourceRect, f, property);
        return QSURF_OK;
    }

    tagRECT r;
    int res = GetBltFastPositions(x, y, &r, sourceRect, source);
    // Any status other than OK from computing the positions is returned as is.
    if (res != QSURF_OK) return res;
    if (!pixels || !source->pixels) return QSURF_ERR_LOCK;
    // Both lock counts are raised for the copy and dropped by the Unlock calls below. A blit of a
    // surface onto itself raises and drops its own count twice.
    ++lockCount;
    ++source->lockCount;

    const uint32_t key = source->PixelKey();
    // Same format without flags copies rows, and with flags runs a kernel. A different format
    // without flags converts rows, and with flags blends pixel by pixel.
    if (format == source->format) {
        if (f == 0)
            CopyRows(*this, x, y, *source, r);
        else
            RunKernel(*this, x, y, *source, r, f, key, property);
    } else if (f == 0) {
        ConvertRows(*this, x, y, *source, r);
    } else {
        BlendAcross(*this, x, y, *source, r, f, key, property);
    }

    Unlock();
    source->Unlock();
    return QSURF_OK;
}
