// Uncompressed Windows bitmaps: reading (1, 4, 8 and 24 bits, bottom-up rows) and writing the
// 24-bit files of the engine's BMP export.
#ifndef QARN_GRAPHICS_QLOADER_BMP_H
#define QARN_GRAPHICS_QLOADER_BMP_H

#include "qloader.h"

#include <cstdlib>

class ClassQFile;
class Q2DSurface;

// The 54 header bytes of a BMP file, in file order.
struct QBmpHeader {
    word type;
    dword fileSize;
    dword reserved;
    dword pixelOffset;
    dword headerSize;
    dword width;
    dword height;
    word planes;
    word bitsPerPixel;
    dword compression;
    dword imageSize;
    dword xPixelsPerMetre;
    dword yPixelsPerMetre;
    dword coloursUsed;
    dword coloursImportant;
};

class QLoader_BMP : public ClassQLoaderBase {
  public:
    QLoader_BMP();
    using ClassQLoaderBase::Start;
    int32_t Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) override;
    // The same decode into any sink.
    int32_t Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags);

    // Writer: fills the kept header for a 24-bit picture and packs it into 54 bytes.
    void MakeHeader(dword width, dword height, byte out[54]);
    // Writer: the rows of the kept header's size, bottom row first, each pixel taken from
    // pixel(x, y) as 0x00BBGGRR with y counted from the top. Returns a buffer from malloc
    // (the caller frees it) of *size bytes, or null.
    template <class GetPixel> byte* PackRows(GetPixel pixel, dword* size);

    // Writes the 54-byte header of a 24-bit BMP of width x height to an open file.
    // True when all 54 bytes were handed to the file.
    bool WriteHeader(ClassQFile* file, dword width, dword height);
    // Writes the rows of the rectangle (left, top, right, bottom; right and bottom exclusive,
    // logical coordinates) of the surface; the size comes from the last WriteHeader.
    bool WritePixelData(ClassQFile* file, Q2DSurface* surface, int32_t left, int32_t top, int32_t right,
                        int32_t bottom);

    const QBmpHeader& KeptHeader() const { return m_header; }

  private:
    QBmpHeader m_header;
};

// Rows of 24-bit BMP data are padded to 4 bytes.
inline uint64_t QBmpRowBytes24(uint64_t width) {
    return (width * 3 + 3) & ~(uint64_t)3;
}

template <class GetPixel> byte* QLoader_BMP::PackRows(GetPixel pixel, dword* size) {
    *size = 0;
    uint64_t row = QBmpRowBytes24(m_header.width);
    uint64_t total = row * m_header.height;
    if (total == 0 || (uint64_t)m_header.width * m_header.height > QLDR_MAX_PIXELS) return nullptr;
    byte* buf = static_cast<byte*>(calloc((size_t)total, 1));
    if (!buf) return nullptr;
    for (dword i = 0; i < m_header.height; i++) {
        byte* out = buf + row * i;
        dword y = m_header.height - 1 - i;
        for (dword x = 0; x < m_header.width; x++) {
            dword c = pixel(x, y);
            out[x * 3 + 0] = (byte)(c >> 16);
            out[x * 3 + 1] = (byte)(c >> 8);
            out[x * 3 + 2] = (byte)c;
        }
    }
    *size = (dword)total;
    return buf;
}

#endif
