/*
 * Reads uncompressed single-plane BMP pictures of 1, 4, 8 or 24 bits into a 2D sink, and writes
 * 24-bit headers and pixel data. Decode reads the header little-endian and checks it against the
 * loader limits. It then creates the target and, for indexed pictures, sends the palette. Each
 * stored row is then expanded to one byte or one 32-bit word per pixel and streamed to its place
 * counted from the top. WritePixelData only accepts a rectangle whose size matches the header that
 * MakeHeader last kept, so WriteHeader must come first.
 */
#include "qloader_bmp.h"

#include <cstdlib>
#include <cstring>

#if __has_include("q2dsurface.h") && __has_include("qfile.h")
#include "q2dsurface.h"
#include "qfile.h"
#define QBMP_HAVE_FILE_AND_SURFACE 1
#endif

QLoader_BMP::QLoader_BMP() {
    std::memset(&m_header, 0, sizeof(m_header));
}

int32_t QLoader_BMP::Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) {
    QLdrSurfaceSink sink(target);
    return Decode(&sink, data, length, format, flags);
}

int32_t QLoader_BMP::Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags) {
    LinkData(data, length);
    SetByteOrder(false);
    // Fields of a short file stay zero.
    QBmpHeader h;
    std::memset(&h, 0, sizeof(h));
    // 0x4D42 is the bytes 'B' then 'M' read little-endian.
    if (!Read16(&h.type) || h.type != 0x4D42) return QLDR_ERR_FORMAT;
    Read32(&h.fileSize);
    Read32(&h.reserved);
    Read32(&h.pixelOffset);
    Read32(&h.headerSize);
    Read32(&h.width);
    Read32(&h.height);
    Read16(&h.planes);
    Read16(&h.bitsPerPixel);
    Read32(&h.compression);
    Read32(&h.imageSize);
    Read32(&h.xPixelsPerMetre);
    Read32(&h.yPixelsPerMetre);
    Read32(&h.coloursUsed);
    Read32(&h.coloursImportant);
    dword bpp = h.bitsPerPixel;
    if (h.compression != 0 || h.planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24))
        return QLDR_ERR_FORMAT;
    // Top-down bitmaps (negative height) and pictures too large to hold are not read.
    if (h.height & 0x80000000u || h.width & 0x80000000u) return QLDR_ERR_DATA;
    uint64_t width = h.width, height = h.height;
    // Rows are padded to whole 4-byte words. For example, 3 pixels at 24 bits give (72 + 31) >> 5
    // = 3 words, which is 12 bytes (9 of data and 3 of padding), and 10 pixels at 1 bit take 4
    // bytes.
    uint64_t rowSize = ((bpp * width + 31) >> 5) * 4;
    // Expanded rows hold one byte per pixel for indexed pictures and a 32-bit word per pixel for
    // 24-bit ones.
    uint64_t runSize = bpp == 24 ? width * 4 : width;
    // A zero width makes both sizes zero and is refused here.
    if (rowSize == 0 || runSize == 0) return QLDR_ERR_DATA;
    // Done in 64 bits, so a large width times a large height cannot wrap under the limit.
    if (width * height > QLDR_MAX_PIXELS || width > QLDR_MAX_SIDE || height > QLDR_MAX_SIDE)
        return QLDR_ERR_DATA;

    byte* row = static_cast<byte*>(malloc((size_t)rowSize));
    if (!row) return QLDR_ERR_MEMORY;
    byte* run = static_cast<byte*>(malloc((size_t)runSize));
    if (!run) {
        free(row);
        return QLDR_ERR_MEMORY;
    }

    QLDR_2DCALLBACKINFO info;
    std::memset(&info, 0, sizeof(info));
    info.width = h.width;
    info.height = h.height;
    info.indexed = bpp != 24;
    info.format = format;
    info.flags = flags;
    // A nonzero answer from the sink is returned once both buffers are freed.
    int32_t result = sink->LdrOnCreate(&info);
    if (result != 0) {
        free(run);
        free(row);
        return result;
    }

    if (bpp != 24) {
        // The palette always follows a 40-byte info header, whatever the header says.
        dword entries = 1u << bpp;
        byte raw[256 * 4];
        dword pal[256];
        std::memset(raw, 0, sizeof(raw));
        SeekSet(54);
        ReadStream(raw, entries * 4);
        for (dword i = 0; i < entries; i++)
            pal[i] = 0xFF000000u | (dword)raw[i * 4] << 16 | (dword)raw[i * 4 + 1] << 8 | raw[i * 4 + 2];
        info.data = pal;
        info.bytes = entries * 4;
        info.paletteIndex = 0;
        sink->LdrOnPaletteStream(&info);
    }

    // Rows are stored bottom-up, and i counts them in file order.
    for (dword i = 0; i < h.height; i++) {
        // Computed in 64 bits so that a large offset or row count cannot wrap into the data.
        uint64_t at = (uint64_t)h.pixelOffset + rowSize * i;
        if (at < length && length - at >= rowSize) {
            SeekSet((dword)at);
            ReadStream(row, (dword)rowSize);
        } else {
            // Rows beyond the end of a short file read as zero.
            std::memset(row, 0, (size_t)rowSize);
            // A row cut off by the end of the data keeps the bytes that remain, and ReadStream
            // copies only those; the rest stays zero.
            if (at < length) {
                SeekSet((dword)at);
                ReadStream(row, (dword)rowSize);
            }
        }
        const byte* out = run;
        switch (bpp) {
        case 1:
            for (dword x = 0; x < h.width; x++)
                run[x] = (row[x >> 3] >> (7 - (x & 7))) & 1;
            break;
        case 4:
            for (dword x = 0; x < h.width; x++)
                run[x] = (x & 1) ? (row[x >> 1] & 15) : (row[x >> 1] >> 4);
            break;
        case 8:
            // The stored row is sent as it is; only runSize = width bytes of it are passed, so the
            // padding is left out.
            out = row;
            break;
        default: {
            dword* px = reinterpret_cast<dword*>(run);
            const byte* src = row;
            for (dword x = 0; x < h.width; x++, src += 3)
                px[x] = 0xFF000000u | (dword)src[0] << 16 | (dword)src[1] << 8 | src[2];
        }
        }
        info.data = out;
        info.bytes = (dword)runSize;
        // File row i becomes picture row height - 1 - i. With a height of 4, the first stored row
        // lands at index 3 * width.
        info.pixelIndex = h.width * (h.height - 1 - i);
        result = sink->LdrOnPixelStream(&info);
        // The sink's nonzero result stops the rows and is returned.
        if (result != 0) break;
    }
    free(run);
    free(row);
    return result;
}

void QLoader_BMP::MakeHeader(dword width, dword height, byte out[54]) {
    // The product is kept in 64 bits; the header fields take its low 32 bits.
    uint64_t image = QBmpRowBytes24(width) * height;
    m_header.type = 0x4D42;
    m_header.fileSize = (dword)(54 + image);
    m_header.reserved = 0;
    m_header.pixelOffset = 54;
    m_header.headerSize = 40;
    m_header.width = width;
    m_header.height = height;
    m_header.planes = 1;
    m_header.bitsPerPixel = 24;
    m_header.compression = 0;
    m_header.imageSize = (dword)image;
    // 2834 pixels per metre is about 72 per inch.
    m_header.xPixelsPerMetre = 2834;
    m_header.yPixelsPerMetre = 2834;
    m_header.coloursUsed = 0;
    m_header.coloursImportant = 0;
    // Field by field: the header is 54 bytes, not a padded structure.
    byte* p = out;
    auto put16 = [&p](dword v) {
        *p++ = (byte)v;
        *p++ = (byte)(v >> 8);
    };
    auto put32 = [&p](dword v) {
        for (int i = 0; i < 4; i++)
            *p++ = (byte)(v >> (8 * i));
    };
    // 14 bytes of file header, then the 40-byte info header, little-endian: 2 + 3 * 4 + 40 = 54.
    put16(m_header.type);
    put32(m_header.fileSize);
    put32(m_header.reserved);
    put32(m_header.pixelOffset);
    put32(m_header.headerSize);
    put32(m_header.width);
    put32(m_header.height);
    put16(m_header.planes);
    put16(m_header.bitsPerPixel);
    put32(m_header.compression);
    put32(m_header.imageSize);
    put32(m_header.xPixelsPerMetre);
    put32(m_header.yPixelsPerMetre);
    put32(m_header.coloursUsed);
    put32(m_header.coloursImportant);
}

#ifdef QBMP_HAVE_FILE_AND_SURFACE
bool QLoader_BMP::WriteHeader(ClassQFile* file, dword width, dword height) {
    byte out[54];
    MakeHeader(width, height, out);
    // The header is built even when file is null; the call then returns false.
    return file && file->Write(out, 54);
}

bool QLoader_BMP::WritePixelData(ClassQFile* file, Q2DSurface* surface, int32_t left, int32_t top,
                                 int32_t right, int32_t bottom) {
    // One width for the buffer and the loop: the kept header's, which must match the rectangle.
    if (!file || !surface || right <= left || bottom <= top) return false;
    if ((uint64_t)(right - left) != m_header.width || (uint64_t)(bottom - top) != m_header.height)
        return false;
    dword size = 0;
    // Each pixel is read from the surface at the rectangle's offset. The buffer PackRows returns
    // is released with free.
    byte* buf = PackRows(
        [&](dword x, dword y) { return (dword)surface->GetPixel(left + (int32_t)x, top + (int32_t)y); },
        &size);
    if (!buf) return false;
    bool ok = file->Write(buf, size);
    free(buf);
    return ok;
}
#endif
