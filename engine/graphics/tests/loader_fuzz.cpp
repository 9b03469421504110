// libFuzzer target of one image loader (chosen by QLDR_FUZZ_FORMAT): any input must decode or be
// refused without touching memory outside the loader's and the target's buffers.
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {
// Stores what it receives like a surface would, for pictures up to a modest size, and checks
// the protocol's order.
struct FuzzSink : QLdr2DSink {
    bool created = false;
    std::vector<dword> pixels;
    dword palette[256];
    int32_t LdrOnCreate(QLDR_2DCALLBACKINFO* info) override {
        if (created) abort();
        created = true;
        uint64_t n = (uint64_t)info->width * info->height;
        if (n <= (1u << 16)) pixels.assign((size_t)n, 0);
        return 0;
    }
    int32_t LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) override {
        if (!created) abort();
        if (info->paletteIndex > 255) return QLDR_ERR_PALETTE;
        dword n = info->bytes / 4;
        if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
        memcpy(palette + info->paletteIndex, info->data, n * 4);
        info->paletteIndex += n;
        return 0;
    }
    int32_t LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) override {
        if (!created) abort();
        dword n = info->indexed ? info->bytes : info->bytes / 4;
        const byte* b = static_cast<const byte*>(info->data);
        const dword* w = static_cast<const dword*>(info->data);
        for (dword i = 0; i < n; i++) {
            dword v = info->indexed ? b[i] : w[i];
            if (info->pixelIndex < pixels.size()) pixels[info->pixelIndex] = v;
            info->pixelIndex++;
        }
        return 0;
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzSink sink;
#if QLDR_FUZZ_FORMAT == 1
    QLoader_BMP loader;
#elif QLDR_FUZZ_FORMAT == 2
    QLoader_GIF loader;
#elif QLDR_FUZZ_FORMAT == 3
    QLoader_PNG loader;
#else
    QLoader_JPG loader;
#endif
    loader.Decode(&sink, data, (dword)size, 6, 0);
    return 0;
}
