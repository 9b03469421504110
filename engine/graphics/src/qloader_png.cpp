/*
 * Decodes a PNG held in memory and streams it to a sink, one row at a time. Decode walks the
 * chunks once. It checks the header, fills a 256-entry palette and a transparency key in a heap
 * State, and notes where the IDAT data lies. DecodeImage then gathers and inflates that data into
 * one buffer, undoes the row filters with RevertBytes, turns rows into output pixels with
 * Rasterize and hands them to the sink. Indexed pictures give one palette index per pixel; all
 * others give 32-bit pixels with red in the low byte and alpha in the top byte, and interlaced
 * pictures are assembled whole before any row is sent.
 */
#include "qloader_png.h"

#include <cstdlib>
#include <cstring>

#include "qmemory.h"

// These tables spread 1-, 2- and 4-bit grey levels evenly over 0..255. The same tables scale both
// pixels and the grey transparency key, so the two stay comparable.
static const byte qpng_ldr_c1bit[2] = {0, 255};
static const byte qpng_ldr_c2bit[4] = {0, 85, 170, 255};
static const byte qpng_ldr_c4bit[16] = {0,   17,  34,  51,  68,  85,  102, 119,
                                        136, 153, 170, 187, 204, 221, 238, 255};

// Samples per pixel in the raw stream: one palette index, or grey or RGB plus one when alpha is
// present, so RGBA gives 4.
static dword Channels(bool palette, bool colour, bool alpha) {
    if (palette) return 1;
    return (colour ? 3 : 1) + (alpha ? 1 : 0);
}

// Bytes in one filtered row: the row's bits rounded up to whole bytes, plus the filter-type byte
// at its start. A palette row of 10 pixels at 4 bits is (1*10*4+7)/8+1 = 6.
uint64_t QLoader_PNG_Linesize(uint64_t width, dword depth, bool palette, bool colour, bool alpha) {
    return (Channels(palette, colour, alpha) * width * depth + 7) / 8 + 1;
}

// This is the distance the filters look back: the whole bytes of one pixel, so 8 for 16-bit RGBA.
// Depths below 8 round up to 1.
static dword BytesPerPixel(const QLoader_PNG::State* st) {
    dword b = (Channels(st->palette, st->colour, st->alpha) * st->depth + 7) / 8;
    return b ? b : 1;
}

// Colour type and depth pairs the standard allows.
static bool ValidPair(byte type, byte depth) {
    switch (type) {
    case 0:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16;
    // Indexed pictures exclude 16 bits, so a palette index always fits in one byte.
    case 3:
        return depth == 1 || depth == 2 || depth == 4 || depth == 8;
    case 2:
    case 4:
    case 6:
        return depth == 8 || depth == 16;
    }
    return false;
}

int32_t QLoader_PNG::Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) {
    QLdrSurfaceSink sink(target);
    return Decode(&sink, data, length, format, flags);
}

// QLDR_ERR_FORMAT comes back for a wrong signature or an unknown compression or filter method.
// Other failures are data or memory errors, or the sink's own answer.
int32_t QLoader_PNG::Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags) {
    LinkData(data, length);
    // PNG stores every integer big-endian.
    SetByteOrder(true);
    dword sig0 = 0, sig1 = 0;
    // The fixed eight-byte PNG signature, read as two big-endian words.
    if (!Read32(&sig0) || !Read32(&sig1) || sig0 != 0x89504E47u || sig1 != 0x0D0A1A0Au)
        return QLDR_ERR_FORMAT;

    QLDR_2DCALLBACKINFO info;
    std::memset(&info, 0, sizeof(info));
    info.format = format;
    info.flags = flags;
    // State is zeroed, so idatCount, idatBytes and the flags start at 0. It is freed at done on
    // every path after this point.
    State* st = static_cast<State*>(calloc(1, sizeof(State)));
    if (!st) return QLDR_ERR_MEMORY;
    // Each palette entry starts as opaque black. PLTE replaces only the colour bits and tRNS only
    // the alpha bits, so either chunk may come first.
    for (int i = 0; i < 256; i++)
        st->paletteTable[i] = 0xFF000000u;
    // 0xFF000000 means no key. streamRow skips keying for it, and a masked pixel can never equal
    // it because the mask clears its top byte.
    st->key = 0xFF000000u;
    bool haveHeader = false;
    int32_t result = QLDR_OK;

    while (HaveData()) {
        // start is the chunk's length field. next = start + 12 + len covers the length, type, data
        // and four-byte CRC, so a 13-byte IHDR at offset 8 gives next 33.
        dword start = Tell();
        dword len, type;
        if (!Read32(&len) || !Read32(&type)) break;
        // A chunk that runs past the block (or would wrap the position) ends the walk.
        uint64_t next = (uint64_t)start + 12 + len;
        if (next > m_length) break;
        if (type == 0x49484452u) { // IHDR: only the first counts
            if (!haveHeader) {
                byte colourType = 0;
                if (!Read32(&st->width) || !Read32(&st->height) || !Read8(&st->depth) ||
                    !Read8(&colourType) || !Read8(&st->compression) || !Read8(&st->filter) ||
                    !Read8(&st->interlace))
                    break;
                // Zero sides, unknown methods, invalid type and depth pairs and oversized pictures
                // all stop decoding before the sink is told anything.
                if (st->width == 0 || st->height == 0) {
                    result = QLDR_ERR_DATA;
                    goto done;
                }
                if (st->compression != 0 || st->filter != 0) {
                    result = QLDR_ERR_FORMAT;
                    goto done;
                }
                if (!ValidPair(colourType, st->depth)) {
                    result = QLDR_ERR_DATA;
                    goto done;
                }
                if ((uint64_t)st->width * st->height > QLDR_MAX_PIXELS || st->width > QLDR_MAX_SIDE ||
                    st->height > QLDR_MAX_SIDE) {
                    result = QLDR_ERR_MEMORY;
                    goto done;
                }
                // Colour type bits are 1 palette, 2 colour and 4 alpha. Type 6 sets colour and
                // alpha; type 3 sets palette and colour.
                st->palette = colourType & 1;
                st->colour = (colourType & 2) != 0;
                st->alpha = (colourType & 4) != 0;
                info.width = st->width;
                info.height = st->height;
                info.indexed = st->palette;
                info.paletteIndex = 0;
                info.pixelIndex = 0;
                // A nonzero answer from the sink ends decoding and is returned unchanged.
                result = sink->LdrOnCreate(&info);
                if (result != 0) goto done;
                haveHeader = true;
            }
        } else if (type == 0x504C5445u) { // PLTE
            // At most 256 entries of three bytes each.
            if (len % 3 != 0 || len > 768) {
                result = QLDR_ERR_DATA;
                goto done;
            }
            byte raw[768];
            ReadStream(raw, len);
            dword n = len / 3;
            // Byte 0 of an entry goes to the low byte: raw 10, 20, 30 becomes 0x1E140A, with the
            // alpha bits kept.
            for (dword i = 0; i < n; i++)
                st->paletteTable[i] = (st->paletteTable[i] & 0xFF000000u) | (dword)raw[i * 3 + 2] << 16 |
                                      (dword)raw[i * 3 + 1] << 8 | raw[i * 3];
            // Nothing reaches the target before it exists.
            if (haveHeader && n) {
                info.data = st->paletteTable;
                info.bytes = n * 4;
                info.paletteIndex = 0;
                sink->LdrOnPaletteStream(&info);
            }
        } else if (type == 0x74524E53u) { // tRNS
            if (haveHeader && st->palette) {
                // One alpha byte per palette entry. Bytes past 256 are ignored, and entries beyond
                // the chunk stay opaque.
                dword n = len < 256 ? len : 256;
                byte raw[256];
                ReadStream(raw, n);
                for (dword i = 0; i < n; i++)
                    st->paletteTable[i] = (st->paletteTable[i] & 0x00FFFFFFu) | (dword)raw[i] << 24;
                if (n) {
                    info.data = st->paletteTable;
                    info.bytes = n * 4;
                    info.paletteIndex = 0;
                    sink->LdrOnPaletteStream(&info);
                }
            } else if (haveHeader && st->colour) {
                // Three 16-bit samples. At depth 16 only their high byte is kept, as Rasterize
                // does, and the key is packed with red in the low byte like output pixels.
                word r = 0, g = 0, b = 0;
                if (Read16(&r) && Read16(&g) && Read16(&b)) {
                    if (st->depth == 16) {
                        r >>= 8;
                        g >>= 8;
                        b >>= 8;
                    }
                    st->key = (dword)(r & 0xFF) | (dword)(g & 0xFF) << 8 | (dword)(b & 0xFF) << 16;
                }
            } else if (haveHeader) {
                word g = 0;
                if (Read16(&g)) {
                    dword v;
                    // The grey key is scaled the same way as grey pixels. A 2-bit key of 1 becomes
                    // 85, giving key 0x555555, which matches a rasterized pixel of level 1.
                    switch (st->depth) {
                    case 1:
                        v = qpng_ldr_c1bit[g & 1];
                        break;
                    case 2:
                        v = qpng_ldr_c2bit[g & 3];
                        break;
                    case 4:
                        v = qpng_ldr_c4bit[g & 15];
                        break;
                    case 16:
                        v = g >> 8;
                        break;
                    default:
                        v = g & 0xFF;
                    }
                    st->key = v | v << 8 | v << 16;
                }
            }
        } else if (type == 0x49444154u) { // IDAT
            // Only the first IDAT's position and the totals are kept here; DecodeImage reads the
            // data again from there.
            if (st->idatCount == 0) st->firstIdat = start;
            st->idatCount++;
            st->idatBytes += len;
        }
        // Reading the CRC leaves the position at next, however much of the chunk its handler
        // consumed.
        SeekSet((dword)(next - 4));
        dword crc;
        Read32(&crc);
    }
    // A missing header or missing image data is a data error, even when the walk ended early.
    if (!haveHeader || st->idatCount == 0)
        result = QLDR_ERR_DATA;
    else
        result = DecodeImage(sink, &info, st);
done:
    free(st);
    return result;
}

// Adam7 passes: x0, y0, dx, dy.
static const dword kPass[7][4] = {{0, 0, 8, 8}, {4, 0, 8, 8}, {0, 4, 4, 8}, {2, 0, 4, 4},
                                  {0, 2, 2, 4}, {1, 0, 2, 2}, {0, 1, 1, 2}};

// Pixels in one Adam7 pass, rounded up. For w 5, pass 1 starts at column 4 with step 8, giving
// (5-4+7)/8 = 1. A side no larger than the start gives 0, and that pass is skipped.
static void PassSize(dword pass, dword w, dword h, dword* pw, dword* ph) {
    dword x0 = kPass[pass][0], y0 = kPass[pass][1], dx = kPass[pass][2], dy = kPass[pass][3];
    *pw = w > x0 ? (w - x0 + dx - 1) / dx : 0;
    *ph = h > y0 ? (h - y0 + dy - 1) / dy : 0;
}

// The whole image stream in one call: success only when it ends within the buffer.
static bool Inflate(byte* dst, uint64_t dstSize, const byte* src, uint64_t srcSize) {
    // UnCompressZLib takes 32-bit sizes, so anything larger is refused rather than cut short.
    if (dstSize > 0xFFFFFFFFu || srcSize > 0xFFFFFFFFu) return false;
    dword size = dword(dstSize);
    return ClassQMemory::UnCompressZLib(dst, &size, src, dword(srcSize));
}

int32_t QLoader_PNG::DecodeImage(QLdr2DSink* sink, QLDR_2DCALLBACKINFO* info, State* st) {
    const dword w = st->width, h = st->height;
    uint64_t total = 0;
    // Interlaced data is the seven passes back to back, each a small picture with its own rows and
    // filter bytes.
    if (st->interlace) {
        for (dword p = 0; p < 7; p++) {
            dword pw, ph;
            PassSize(p, w, h, &pw, &ph);
            if (pw && ph)
                total += QLoader_PNG_Linesize(pw, st->depth, st->palette, st->colour, st->alpha) * ph;
        }
    } else {
        total = QLoader_PNG_Linesize(w, st->depth, st->palette, st->colour, st->alpha) * h;
    }
    // 16-bit colour with alpha is 8 bytes a pixel, plus the filter bytes.
    if (total == 0 || total > QLDR_MAX_PIXELS * 8 + QLDR_MAX_PIXELS) return QLDR_ERR_MEMORY;
    byte* raw = static_cast<byte*>(calloc((size_t)total, 1));
    if (!raw) return QLDR_ERR_MEMORY;

    // Gather the compressed stream: only IDAT data, never more than their summed length.
    const byte* zsrc;
    uint64_t zlen;
    byte* gathered = nullptr;
    // A single IDAT is inflated straight from the input, with its length clamped to the bytes left
    // in the block. Several IDATs are first copied into one buffer.
    if (st->idatCount == 1) {
        SeekSet(st->firstIdat);
        dword len = 0, type;
        Read32(&len);
        Read32(&type);
        zsrc = m_data + Tell();
        uint64_t avail = m_length - Tell();
        zlen = len < avail ? len : avail;
    } else {
        gathered = static_cast<byte*>(malloc((size_t)(st->idatBytes ? st->idatBytes : 1)));
        if (!gathered) {
            free(raw);
            return QLDR_ERR_MEMORY;
        }
        uint64_t filled = 0;
        SeekSet(st->firstIdat);
        // Walks the chunks from the first IDAT, copying only IDAT payloads in file order and
        // skipping any chunk between them. It stops once idatBytes are gathered or a chunk runs
        // past the block.
        while (filled < st->idatBytes) {
            dword start = Tell(), len, type;
            if (!Read32(&len) || !Read32(&type)) break;
            uint64_t next = (uint64_t)start + 12 + len;
            if (next > m_length) break;
            if (type == 0x49444154u) {
                uint64_t n = len;
                if (n > st->idatBytes - filled) n = st->idatBytes - filled;
                std::memcpy(gathered + filled, m_data + Tell(), (size_t)n);
                filled += n;
            }
            // Jumps straight to the next chunk without reading the CRC.
            SeekSet((dword)next);
        }
        zsrc = gathered;
        zlen = filled;
    }
    bool ok = Inflate(raw, total, zsrc, zlen);
    free(gathered);
    if (!ok) {
        free(raw);
        return QLDR_ERR_DATA;
    }

    const dword bpp = BytesPerPixel(st);
    // Palette pictures stream one index per pixel; all others stream 4-byte pixels.
    const dword outPixel = st->palette ? 1 : 4;
    int32_t result = QLDR_OK;
    // Sends one finished row to the sink; a colour matching the tRNS key becomes transparent.
    auto streamRow = [&](byte* line, dword y) {
        // Keying compares only the colour bits and clears the alpha byte of each matching pixel.
        if (!st->palette && st->key != 0xFF000000u) {
            dword* px = reinterpret_cast<dword*>(line);
            for (dword x = 0; x < w; x++)
                if ((px[x] & 0x00FFFFFFu) == st->key) px[x] &= 0x00FFFFFFu;
        }
        info->data = line;
        info->bytes = w * outPixel;
        // pixelIndex is the row's first pixel counted over the whole picture, y * w.
        info->pixelIndex = y * w;
        return sink->LdrOnPixelStream(info);
    };
    // Rows are unfiltered all at once in place, because each row's filters read the already
    // decoded row above. Each row is then rasterized into one reused line and sent, stopping at
    // the first nonzero sink answer.
    if (!st->interlace) {
        uint64_t rowBytes = QLoader_PNG_Linesize(w, st->depth, st->palette, st->colour, st->alpha) - 1;
        RevertBytes(raw, rowBytes, h, bpp);
        byte* line = static_cast<byte*>(malloc((size_t)w * outPixel));
        if (!line) {
            free(raw);
            return QLDR_ERR_MEMORY;
        }
        for (dword y = 0; y < h; y++) {
            Rasterize(line, raw + (rowBytes + 1) * y, w, 1, rowBytes, st);
            result = streamRow(line, y);
            if (result != 0) break;
        }
        free(line);
    } else {
        // The whole picture is built first because each pass fills pixels scattered over many
        // rows. Rows are sent only after all seven passes.
        byte* picture = static_cast<byte*>(calloc((size_t)w * h, outPixel));
        if (!picture) {
            free(raw);
            return QLDR_ERR_MEMORY;
        }
        uint64_t offset = 0;
        for (dword p = 0; p < 7 && result == 0; p++) {
            dword pw, ph;
            PassSize(p, w, h, &pw, &ph);
            if (!pw || !ph) continue;
            uint64_t rowBytes = QLoader_PNG_Linesize(pw, st->depth, st->palette, st->colour, st->alpha) - 1;
            // Each pass is unfiltered on its own, so its first row has no row above.
            RevertBytes(raw + offset, rowBytes, ph, bpp);
            byte* pass = static_cast<byte*>(malloc((size_t)pw * ph * outPixel));
            if (!pass) {
                result = QLDR_ERR_MEMORY;
                break;
            }
            Rasterize(pass, raw + offset, pw, ph, rowBytes, st);
            const dword x0 = kPass[p][0], y0 = kPass[p][1], dx = kPass[p][2], dy = kPass[p][3];
            for (dword j = 0; j < ph; j++) {
                // Pass row j lands on picture row y0 + j*dy, and pass column k on x0 + k*dx. In
                // pass 1 of an 8-wide picture, the single pixel of a row goes to column 4.
                size_t row = (size_t)(y0 + j * dy) * w;
                if (outPixel == 1) {
                    for (dword k = 0; k < pw; k++)
                        picture[row + x0 + k * dx] = pass[(size_t)j * pw + k];
                } else {
                    dword* dst = reinterpret_cast<dword*>(picture) + row;
                    const dword* src = reinterpret_cast<const dword*>(pass) + (size_t)j * pw;
                    for (dword k = 0; k < pw; k++)
                        dst[x0 + k * dx] = src[k];
                }
            }
            free(pass);
            // Steps past this pass's rows, filter bytes included, to the start of the next pass.
            offset += (rowBytes + 1) * ph;
        }
        for (dword y = 0; y < h && result == 0; y++)
            result = streamRow(picture + (size_t)y * w * outPixel, y);
        free(picture);
    }
    free(raw);
    return result;
}

// Undoes the row filters in place; each row is one filter byte followed by rowBytes of data. A row
// is fully decoded before it becomes prev, so the next row predicts from reconstructed bytes. On
// the first row prev is null, which acts as a row of zeros.
void QLoader_PNG::RevertBytes(byte* buf, uint64_t rowBytes, dword rows, dword bpp) {
    const byte* prev = nullptr;
    const size_t n = (size_t)rowBytes;
    for (dword y = 0; y < rows; y++) {
        byte* row = buf + (rowBytes + 1) * y;
        byte filter = row[0];
        byte* x = row + 1;
        switch (filter) {
        // Sub: the first bpp bytes have no left neighbour and stay as stored.
        case 1:
            for (size_t i = bpp; i < n; i++)
                x[i] = (byte)(x[i] + x[i - bpp]);
            break;
        // Up: with no row above, the row stays as stored.
        case 2:
            if (prev)
                for (size_t i = 0; i < n; i++)
                    x[i] = (byte)(x[i] + prev[i]);
            break;
        case 3:
            if (prev) {
                for (size_t i = 0; i < bpp && i < n; i++)
                    x[i] = (byte)(x[i] + (prev[i] >> 1));
                for (size_t i = bpp; i < n; i++)
                    x[i] = (byte)(x[i] + ((x[i - bpp] + prev[i]) >> 1));
            } else {
                // Average against a zero row above adds half of the left byte only.
                for (size_t i = bpp; i < n; i++)
                    x[i] = (byte)(x[i] + (x[i - bpp] >> 1));
            }
            break;
        case 4:
            if (prev) {
                for (size_t i = 0; i < bpp && i < n; i++)
                    x[i] = (byte)(x[i] + prev[i]);
                for (size_t i = bpp; i < n; i++) {
                    // Paeth picks whichever of left, above and upper-left is nearest to a+b-c,
                    // with ties favouring left, then above. For a 10, b 20, c 15 the distances are
                    // 5, 5 and 0, so c is chosen.
                    int a = x[i - bpp], b = prev[i], c = prev[i - bpp];
                    int pa = b - c, pb = a - c;
                    int pc = pa + pb;
                    pa = pa < 0 ? -pa : pa;
                    pb = pb < 0 ? -pb : pb;
                    pc = pc < 0 ? -pc : pc;
                    int pred = (pa <= pb && pa <= pc) ? a : (pb <= pc ? b : c);
                    x[i] = (byte)(x[i] + pred);
                }
            } else {
                // Without a row above, Paeth predicts from the left.
                for (size_t i = bpp; i < n; i++)
                    x[i] = (byte)(x[i] + x[i - bpp]);
            }
            break;
        // Filter 0 and unknown types leave the row as stored.
        default:
            break;
        }
        prev = x;
    }
}

// Turns unfiltered rows into output. Palette indices stay one byte each; every other type becomes
// a 32-bit pixel with red in the low byte and alpha in the top byte, opaque when the picture has
// no alpha.
void QLoader_PNG::Rasterize(byte* dst, const byte* src, dword width, dword rows, uint64_t rowBytes,
                            const State* st) {
    const dword d = st->depth;
    for (dword y = 0; y < rows; y++) {
        const byte* s = src + (rowBytes + 1) * y + 1;
        if (st->palette) {
            byte* o = dst + (size_t)width * y;
            if (d == 8) {
                std::memcpy(o, s, width);
            } else {
                // Sub-byte samples are packed with the leftmost pixel in the high bits. At depth
                // 2, pixel 1 of a byte is shifted right by 8-2-2 = 4.
                const dword perByte = 8 / d, mask = (1u << d) - 1;
                for (dword x = 0; x < width; x++) {
                    dword shift = 8 - d - (x % perByte) * d;
                    o[x] = (byte)((s[x / perByte] >> shift) & mask);
                }
            }
            continue;
        }
        dword* o = reinterpret_cast<dword*>(dst) + (size_t)width * y;
        const dword step = d == 16 ? 2 : 1; // 16-bit samples keep their high byte
        if (!st->colour && !st->alpha) {
            if (d >= 8) {
                for (dword x = 0; x < width; x++) {
                    // Multiplying by 0x010101 copies the grey level into all three colour bytes.
                    dword g = s[x * step];
                    o[x] = 0xFF000000u | g * 0x010101u;
                }
            } else {
                // Levels below 8 bits are scaled by the tables, so a 2-bit level 2 becomes 170.
                const byte* table = d == 1 ? qpng_ldr_c1bit : d == 2 ? qpng_ldr_c2bit : qpng_ldr_c4bit;
                const dword perByte = 8 / d, mask = (1u << d) - 1;
                for (dword x = 0; x < width; x++) {
                    dword shift = 8 - d - (x % perByte) * d;
                    dword g = table[(s[x / perByte] >> shift) & mask];
                    o[x] = 0xFF000000u | g * 0x010101u;
                }
            }
        } else if (!st->colour) {
            for (dword x = 0; x < width; x++) {
                // Grey comes before alpha in each pixel. At depth 16 each sample is 2 bytes, and
                // only its first, high byte is read.
                dword g = s[x * 2 * step], a = s[x * 2 * step + step];
                o[x] = a << 24 | g * 0x010101u;
            }
        } else if (!st->alpha) {
            for (dword x = 0; x < width; x++) {
                const byte* p = s + x * 3 * step;
                // Red from p[0] goes to the low byte and blue to bits 16-23.
                o[x] = 0xFF000000u | (dword)p[2 * step] << 16 | (dword)p[step] << 8 | p[0];
            }
        } else {
            for (dword x = 0; x < width; x++) {
                const byte* p = s + x * 4 * step;
                o[x] = (dword)p[3 * step] << 24 | (dword)p[2 * step] << 16 | (dword)p[step] << 8 | p[0];
            }
        }
    }
}
