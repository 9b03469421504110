// Fast blits between surfaces: the kernel family and BltFast itself.
#include <cstring>
#include <utility>

#include "q2dsurface.h"
#include "qblit_internal.h"
#include "qblit_kernels.h"
#include "qdisplay.h"

using namespace qblit;

QxFillKernelTables QxAvx2Kernels() {
#ifdef QARN_AVX2_KERNELS
    if (__builtin_cpu_supports("avx2")) return qpx_avx2::FillKernelTables;
#endif
    return nullptr;
}

namespace {

QxKernelTables& KernelsInUse() {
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
    if (fill) fill(KernelsInUse());
}

namespace {

const QxKernelTables& Tables() {
    return QxKernels();
}

inline bool ValidFormat(int f) {
    return f >= 1 && f <= 6;
}

void RunGeneric(const QBLTKERNELARGS& a, uint32_t flags) {
    if (!ValidFormat(a.format)) return;
    Tables().generic[a.format][flags & 0x3F](a);
}

void RunOpacity(const QBLTKERNELARGS& a, bool keyed) {
    if (!ValidFormat(a.format)) return;
    int n = QxOpacityShift(a.opacity);
    if (n)
        Tables().shift[a.format][n][a.opacity > 128][keyed](a);
    else
        Tables().generic[a.format][keyed ? 0x09 : 0x08](a);
}

void RunShift(const QBLTKERNELARGS& a, bool keyed) {
    if (!ValidFormat(a.format)) return;
    int n = QxOpacityShift(a.opacity);
    if (n) Tables().shift[a.format][n][a.opacity > 128][keyed](a);
}

} // namespace

void QxBltGeneric(const QBLTKERNELARGS& a) {
    RunGeneric(a, a.flags);
}
void QxBltCk(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x01);
}
void QxBltTnt(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x04);
}
void QxBltCkTnt(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x05);
}
void QxBltCkCol(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x03);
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
    RunGeneric(a, 0x10);
}
void QxBltCkAlpha(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x11);
}
void QxBltSub(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x20);
}
void QxBltCkSub(const QBLTKERNELARGS& a) {
    RunGeneric(a, 0x21);
}

// ---- BltFast --------------------------------------------------------------------------------

int Q2DSurface::BltFast(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, int32_t flagsIn,
                        dword property) {
    if (!source) return 1;
    uint32_t f;
    if (!NormaliseBltFlags(flagsIn, property, format, f)) return 10;

    if ((f & 7) == 2) {
        // A solid colour without key never needs the source's pixels: fill.
        tagRECT r;
        if (sourceRect)
            r = tagRECT{int32_t(x), int32_t(y), int32_t(x + (sourceRect->right - sourceRect->left)),
                        int32_t(y + (sourceRect->bottom - sourceRect->top))};
        else
            r = tagRECT{int32_t(x), int32_t(y), int32_t(x + source->GetWidth()),
                        int32_t(y + source->GetHeight())};
        FillRectV(&r, property & 0xFFFFFF, int32_t(f & ~2u), (property >> 24) & 0xFF, true);
        return 0;
    }

    tagRECT r;
    int res = GetBltFastPositions(x, y, &r, sourceRect, source);
    if (res != 0) return res;
    if (!pixels || !source->pixels) return 12;
    ++lockCount;
    ++source->lockCount;

    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    const uint32_t key = source->PixelKey();
    if (format == source->format) {
        const int bytes = bpp / 8;
        if (f == 0) {
            const size_t rowBytes = size_t(w) * size_t(bytes);
            unsigned char* d = pixels + (size_t(y) * size_t(pitch) + size_t(x)) * bytes;
            const unsigned char* s =
                source->pixels + (size_t(r.top) * size_t(source->pitch) + size_t(r.left)) * bytes;
            if (w == pitch && w == source->pitch) {
                std::memmove(d, s, rowBytes * size_t(h));
            } else {
                const size_t dStep = size_t(pitch) * bytes, sStep = size_t(source->pitch) * bytes;
                // A blit of a surface onto itself further down runs bottom-up so that it reads
                // every row before it is overwritten.
                if (pixels != source->pixels) {
                    Tables().copyRows(d, s, dStep, sStep, rowBytes, h);
                } else if (d > s) {
                    for (int32_t j = h - 1; j >= 0; --j)
                        std::memmove(d + j * dStep, s + j * sStep, rowBytes);
                } else {
                    for (int32_t j = 0; j < h; ++j)
                        std::memmove(d + j * dStep, s + j * sStep, rowBytes);
                }
            }
        } else {
            QBLTKERNELARGS k;
            k.x = x;
            k.y = y;
            k.srcTop = r.top;
            k.left = r.left;
            k.right = r.right;
            k.rows = h;
            k.dst = pixels;
            k.src = source->pixels;
            k.dstPitch = pitch;
            k.srcPitch = source->pitch;
            k.bpp = bpp;
            k.format = format;
            k.flags = f;
            k.key = key;
            const bool colourFx = (f & 0x06) != 0;
            k.colour = !colourFx            ? 0
                       : (f & 0x06) == 0x04 ? QxColorToNative((property >> 1) & 0x7F7F7F, format)
                                            : QxColorToNative(property & 0xFFFFFF, format);
            k.opacity = colourFx ? (property >> 24) & 0xFF : property;
            switch (f & 0xFE) {
            case 0x04:
                (f & 1) ? QxBltCkTnt(k) : QxBltTnt(k);
                break;
            case 0x02:
                QxBltCkCol(k);
                break;
            case 0x08:
                (f & 1) ? QxBltCkOpac(k) : QxBltOpac(k);
                break;
            case 0x10:
                (f & 1) ? QxBltCkAlpha(k) : QxBltAlpha(k);
                break;
            case 0x20:
                (f & 1) ? QxBltCkSub(k) : QxBltSub(k);
                break;
            default:
                QxBltGeneric(k);
                break;
            }
        }
    } else if (f == 0) {
        const int db = bpp / 8, sb = source->bpp / 8;
        ClassQDisplay* disp = DisplayOf(qcd);
        static dword noCache[256];
        static byte noCacheFormat = 0;
        static const dword black[256] = {};
        const QDISPLAYCONVERSION tables =
            disp ? disp->Conversion() : QDISPLAYCONVERSION{black, noCache, &noCacheFormat};
        QxBltColorConvert(pixels + (size_t(y) * size_t(pitch) + size_t(x)) * db,
                          source->pixels + (size_t(r.top) * size_t(source->pitch) + size_t(r.left)) * sb,
                          pitch, source->pitch, format, source->format, w, h, tables.palette, tables.cache,
                          tables.cacheFormat);
        if (!disp) noCacheFormat = 0;
    } else {
        const uint32_t keyColour = QxNativeToColor(key, source->format);
        for (int32_t j = 0; j < h; ++j) {
            for (int32_t i = 0; i < w; ++i) {
                uint32_t c = source->GetPixelRaw(r.left + i, r.top + j, source->pixels);
                if ((f & 1) && c == keyColour) continue;
                PutPixelRaw(x + i, y + j, c, int32_t(f), property, pixels);
            }
        }
    }

    Unlock();
    source->Unlock();
    return 0;
}
