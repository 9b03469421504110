// Pixel-format conversion of a rectangle, by shifts and masks per pair of formats.
#include <cstring>

#include "q2dsurface.h"
#include "qblit_kernels.h"

namespace {

// 0x00RRGGBB (the palette's layout, that of a 32-bit pixel) to a format.
uint32_t FromRgb(uint32_t c, int format) {
    switch (format) {
    case 2:
        return ((c >> 12) & 0xF00) | ((c >> 8) & 0xF0) | ((c >> 4) & 0xF);
    case 3:
        return ((c >> 9) & 0x7C00) | ((c >> 6) & 0x3E0) | ((c >> 3) & 0x1F);
    case 4:
        return ((c >> 8) & 0xF800) | ((c >> 5) & 0x7E0) | ((c >> 3) & 0x1F);
    default:
        return c & 0xFFFFFF;
    }
}

} // namespace

void QxBltColorConvert(void* dstV, const void* srcV, int32_t dp, int32_t sp, int df, int sf, int32_t w,
                       int32_t h, const dword* palette, dword* cache, byte* cacheFormat) {
    unsigned char* dst = static_cast<unsigned char*>(dstV);
    const unsigned char* src = static_cast<const unsigned char*>(srcV);
    if (df < 1 || df > 6 || sf < 1 || sf > 6 || w <= 0 || h <= 0) return;
    if (df == 1 && sf != 1) return; // an 8-bit destination keeps its indices
    const int db = df == 1 ? 1 : df <= 4 ? 2 : df == 5 ? 3 : 4;
    if (df == sf) {
        for (int32_t j = 0; j < h; ++j)
            std::memmove(dst + size_t(j) * size_t(dp) * db, src + size_t(j) * size_t(sp) * db,
                         size_t(w) * db);
        return;
    }
    if (sf == 1) {
        if (!palette || !cache || !cacheFormat) return;
        if (*cacheFormat != df) {
            for (int i = 0; i < 256; ++i)
                cache[i] = FromRgb(palette[i] & 0xFFFFFF, df);
            *cacheFormat = byte(df);
        }
        QxKernels().fromIndex[df](dst, src, dp, sp, w, h, cache);
        return;
    }
    QxKernels().convert[df][sf](dst, src, dp, sp, w, h);
}
