// PNG: every colour type and depth of the standard, palette and single-colour transparency, the
// five row filters and Adam7 interlacing. zlib inflates the image data.
#ifndef QARN_GRAPHICS_QLOADER_PNG_H
#define QARN_GRAPHICS_QLOADER_PNG_H

#include "qloader.h"

// Bytes of one row w pixels wide, the leading filter byte included.
uint64_t QLoader_PNG_Linesize(uint64_t width, dword depth, bool palette, bool colour, bool alpha);

class QLoader_PNG : public ClassQLoaderBase {
  public:
    using ClassQLoaderBase::Start;
    int32_t Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) override;
    int32_t Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags);

    // Decoding state of one Start.
    struct State {
        dword width, height;
        byte depth, compression, filter, interlace;
        bool palette, colour, alpha;
        dword paletteTable[256];
        dword key; // 0x00BBGGRR of the transparent colour; 0xFF000000 matches nothing
        dword firstIdat, idatCount;
        uint64_t idatBytes;
    };

    int32_t DecodeImage(QLdr2DSink* sink, QLDR_2DCALLBACKINFO* info, State* st);
    // Undoes the row filters in place; rows are rowBytes + 1 long (filter byte first).
    static void RevertBytes(byte* buf, uint64_t rowBytes, dword rows, dword bytesPerPixel);
    // Turns unfiltered rows into delivered pixels: index bytes for palette pictures, else
    // 0xAABBGGRR words.
    static void Rasterize(byte* dst, const byte* src, dword width, dword rows, uint64_t rowBytes,
                          const State* st);
};

#endif
