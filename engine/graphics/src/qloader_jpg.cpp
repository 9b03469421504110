#include "qloader_jpg.h"

#include "qloader_jpg_decoder.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

int32_t QLoader_JPG::Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) {
    QLdrSurfaceSink sink(target);
    return Decode(&sink, data, length, format, flags);
}

int32_t QLoader_JPG::Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags) {
    std::unique_ptr<jpeg_decoder> dec(new (std::nothrow) jpeg_decoder());
    if (!dec) return QLDR_ERR_MEMORY;
    dec->init(data, length);
    dec->locate_sof_marker();
    // Data without a start marker is not a JPEG: later loaders still get their turn.
    if (dec->error_code() == JPGD_NOT_JPEG) return QLDR_ERR_FORMAT;
    if (dec->error_code()) return QLDR_ERR_DATA;
    // The same picture size limit as every loader's.
    if ((uint64_t)dec->width() * dec->height() > QLDR_MAX_PIXELS) return QLDR_ERR_MEMORY;

    QLDR_2DCALLBACKINFO info;
    std::memset(&info, 0, sizeof(info));
    info.width = dec->width();
    info.height = dec->height();
    info.indexed = 0;
    info.format = format;
    info.flags = flags;
    int32_t result = sink->LdrOnCreate(&info);
    if (result != 0) return result;

    // Set-up errors (unsupported sampling, damaged scans) are failures, not empty pictures.
    if (dec->begin() != 0) return QLDR_ERR_DATA;

    const dword width = dec->width();
    dword* row = static_cast<dword*>(malloc((size_t)width * 4));
    if (!row) return QLDR_ERR_MEMORY;
    const bool grey = dec->components() == 1;
    for (;;) {
        const void* line = nullptr;
        dword bytes = 0;
        int r = dec->decode(&line, &bytes);
        if (r == 1) break;
        if (r != 0) {
            result = QLDR_ERR_DATA;
            break;
        }
        const byte* src = static_cast<const byte*>(line);
        if (grey) {
            for (dword x = 0; x < width; x++)
                row[x] = 0xFF000000u | src[x] * 0x010101u;
        } else {
            // Red, green, blue, 0 in memory order is the word 0x00BBGGRR.
            for (dword x = 0; x < width; x++) {
                dword v;
                std::memcpy(&v, src + (size_t)x * 4, 4);
                row[x] = 0xFF000000u | v;
            }
        }
        // Rows go out top to bottom; the target advances the pixel position.
        info.data = row;
        info.bytes = width * 4;
        if (sink->LdrOnPixelStream(&info) != 0) {
            result = QLDR_ERR_DATA;
            break;
        }
    }
    free(row);
    return result;
}
