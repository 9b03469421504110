/*
 * Decodes GIF files into an indexed 2D sink. The surface is made at the logical screen's size, and
 * the global colour table is sent. For each image, SearchImageData walks the blocks from a saved
 * position to the next image descriptor, recording transparency and the local table, and leaves
 * the position after that image's data. DecodeImage then runs the LZW decoder into a buffer whose
 * rows are streamed with clipping and interlace order. The dictionary arrays exist only while
 * UnCompress runs, and the loop reads info.lastImage afresh each time; it is 0 unless a callback
 * handed &info changes it.
 */
#include "qloader_gif.h"

#include <cstdlib>
#include <cstring>

QLoader_GIF::QLoader_GIF() : m_offsets(nullptr), m_lengths(nullptr), m_count(0) {}

QLoader_GIF::~QLoader_GIF() {
    free(m_offsets);
    free(m_lengths);
}

int32_t QLoader_GIF::Start(Q2DSurfaceBase* target, const void* data, dword length, byte format, dword flags) {
    QLdrSurfaceSink sink(target);
    return Decode(&sink, data, length, format, flags);
}

// The first of each three bytes lands in bits 0-7 and the third in bits 16-23, with the top byte
// set to 0xFF. A table cut short by the end of the data reads as zero.
static void ReadColourTable(ClassQLoaderBase* r, dword entries, dword* table) {
    byte raw[256 * 3];
    std::memset(raw, 0, sizeof(raw));
    r->ReadStream(raw, entries * 3);
    for (dword i = 0; i < entries; i++)
        table[i] = 0xFF000000u | (dword)raw[i * 3 + 2] << 16 | (dword)raw[i * 3 + 1] << 8 | raw[i * 3];
}

int32_t QLoader_GIF::Decode(QLdr2DSink* sink, const void* data, dword length, byte format, dword flags) {
    LinkData(data, length);
    SetByteOrder(false);
    byte sig[6] = {0, 0, 0, 0, 0, 0};
    ReadStream(sig, 6);
    // The signature must begin "GIF8" with a fifth byte above '6'; the sixth byte is not checked.
    if (sig[0] != 'G' || sig[1] != 'I' || sig[2] != 'F' || sig[3] != '8' || sig[4] <= '6')
        return QLDR_ERR_FORMAT;

    word screenW = 0, screenH = 0;
    byte packed = 0, background = 0, aspect = 0;
    Read16(&screenW);
    Read16(&screenH);
    Read8(&packed);
    Read8(&background);
    Read8(&aspect);
    // The surface is made at the logical screen's size, so the screen is held to the same limit
    // as any picture.
    if ((uint64_t)screenW * screenH > QLDR_MAX_PIXELS || screenW > QLDR_MAX_SIDE || screenH > QLDR_MAX_SIDE)
        return QLDR_ERR_DATA;

    QLDR_2DCALLBACKINFO info;
    std::memset(&info, 0, sizeof(info));
    info.width = screenW;
    info.height = screenH;
    info.indexed = 1;
    info.format = format;
    info.flags = flags;
    info.lastImage = 0;
    int32_t result = sink->LdrOnCreate(&info);
    if (result != 0) return result;

    // Tables are always 256 entries, zero-filled, whatever size the file gives.
    dword global[256];
    std::memset(global, 0, sizeof(global));
    bool haveGlobal = (packed & 0x80) != 0;
    if (haveGlobal) {
        // 2 << n gives 2 to 256 entries: n = 0 gives 2 and n = 7 gives 256.
        dword entries = 2u << (packed & 7);
        ReadColourTable(this, entries, global);
        info.data = global;
        info.bytes = entries * 4;
        info.paletteIndex = 0;
        sink->LdrOnPaletteStream(&info);
    }

    // The search for images starts after the screen descriptor and any global table.
    dword searchPos = Tell();
    ImageInfo* img = static_cast<ImageInfo*>(calloc(1, sizeof(ImageInfo)));
    if (!img) return QLDR_ERR_MEMORY;
    for (dword k = 0; k <= info.lastImage; k++) {
        info.paletteIndex = 0;
        info.pixelIndex = 0;
        // Running out of images, even on the first one, ends with QLDR_ERR_NOIMAGE.
        if (!SearchImageData(img, &searchPos)) {
            result = QLDR_ERR_NOIMAGE;
            break;
        }
        if (img->localEntries) {
            info.data = img->localTable;
            info.bytes = img->localEntries * 4;
            info.paletteIndex = 0;
            sink->LdrOnPaletteStream(&info);
        }
        byte* pixels = DecodeImage(*img);
        if (!pixels) {
            result = QLDR_ERR_DATA;
            break;
        }
        // The alpha byte is cleared in whichever table the image uses, and only that entry is sent
        // again at its index. A cleared global entry stays cleared for the images after it.
        if (img->haveControl && img->transparentValid) {
            dword t = img->transparentIndex;
            dword* table = img->localEntries ? img->localTable : global;
            table[t] &= 0x00FFFFFFu;
            info.data = &table[t];
            info.bytes = 4;
            info.paletteIndex = t;
            sink->LdrOnPaletteStream(&info);
        }
        // Interlaced rows arrive in four passes: every 8th from 0, every 8th from 4, every 4th
        // from 2, every 2nd from 1.
        static const dword passStart[4] = {0, 4, 2, 1};
        static const dword passStep[4] = {8, 8, 4, 2};
        dword pass = 0, d = 0;
        if (img->interlaced)
            while (pass < 4 && passStart[pass] >= img->height)
                pass++;
        if (img->interlaced && pass < 4) d = passStart[pass];
        // Parts of the image outside the logical screen are dropped.
        dword visibleW = img->left >= screenW ? 0 : screenW - img->left;
        if (visibleW > img->width) visibleW = img->width;
        for (dword j = 0; j < img->height; j++) {
            dword dest = img->interlaced ? d : j;
            // Rows landing below the screen are skipped. The sum is taken in 64 bits.
            if (visibleW && (uint64_t)img->top + dest < screenH) {
                info.pixelIndex = (dword)screenW * (img->top + dest) + img->left;
                // Decoded rows are in stream order, so source row j is read while dest gives its
                // place on the screen.
                info.data = pixels + (size_t)img->width * j;
                info.bytes = visibleW;
                result = sink->LdrOnPixelStream(&info);
                if (result != 0) break;
            }
            if (img->interlaced) {
                d += passStep[pass];
                // When a pass runs off the bottom, the next pass that fits starts. For a height of
                // 10 the order is 0, 8, then 4, then 2, 6, then 1, 3, 5, 7, 9.
                while (pass < 4 && d >= img->height) {
                    pass++;
                    if (pass < 4) d = passStart[pass];
                }
            }
        }
        free(pixels);
        if (result != 0) break;
    }
    free(img);
    return result;
}

bool QLoader_GIF::SearchImageData(ImageInfo* img, dword* searchPos) {
    // Reset on each call so that one frame's transparency does not carry into the next.
    img->haveControl = false;
    img->transparentValid = false;
    SeekSet(*searchPos);
    for (;;) {
        byte intro;
        if (!Read8(&intro)) return false;
        if (intro == 0x21) {
            byte label, s;
            if (!Read8(&label) || !Read8(&s)) return false;
            uint64_t p = Tell();
            // This assumes the extension holds one sub-block of s bytes followed by its zero
            // terminator.
            uint64_t next = p + s + 1;
            if (label == 0xF9) {
                byte pk, t, term;
                word delay;
                if (!Read8(&pk) || !Read16(&delay) || !Read8(&t) || !Read8(&term)) return false;
                // A graphic control block must end right after its four bytes.
                if (term != 0) return false;
                img->haveControl = true;
                img->transparentValid = (pk & 1) != 0;
                img->transparentIndex = t;
            } else if (label == 0xFF) {
                byte m;
                if (p + s >= m_length) return false;
                SeekSet((dword)(p + s));
                if (!Read8(&m)) return false;
                // Skips the first sub-block of s bytes, then a second sub-block whose size m is
                // read, then the terminator. For example, s = 11 and m = 3 give p + 16.
                next = p + s + m + 2;
            }
            // A next block at or past the end stops the search.
            if (next >= m_length) return false;
            SeekSet((dword)next);
        } else if (intro == 0x2C) {
            word l, t, w, h;
            byte pk, m;
            if (!Read16(&l) || !Read16(&t) || !Read16(&w) || !Read16(&h) || !Read8(&pk)) return false;
            img->left = l;
            img->top = t;
            img->width = w;
            img->height = h;
            img->interlaced = (pk & 0x40) != 0;
            std::memset(img->localTable, 0, sizeof(img->localTable));
            img->localEntries = 0;
            if (pk & 0x80) {
                img->localEntries = 2u << (pk & 7);
                ReadColourTable(this, img->localEntries, img->localTable);
            }
            if (!Read8(&m)) return false;
            img->minCodeSize = m;
            img->dataPos = Tell();
            // The length runs to the end of the data; the decoder stops at the image's zero-length
            // block.
            img->dataLen = m_length - img->dataPos;
            byte len;
            // The sub-blocks are skipped so that the next search starts after this image's
            // terminator.
            while (Read8(&len) && len)
                SeekRelative(len);
            *searchPos = Tell();
            return true;
        } else if (intro == 0) {
            // A zero byte here also skips the byte after it.
            SeekRelative(1);
        } else {
            // The trailer byte 0x3B, like any unknown byte, ends the search with false.
            return false;
        }
    }
}

byte* QLoader_GIF::DecodeImage(const ImageInfo& img) {
    uint64_t pixels = (uint64_t)img.width * img.height;
    if (pixels == 0 || pixels > QLDR_MAX_PIXELS) return nullptr;
    // The room beyond width * height absorbs streams that overrun.
    uint64_t size = pixels * 10 / 9;
    if (size < pixels) size = pixels;
    byte* out = static_cast<byte*>(calloc((size_t)size, 1));
    if (!out) return nullptr;
    // The data starts at the first sub-block's length byte.
    if (!UnCompress(out, (dword)size, m_data + img.dataPos, img.dataLen, img.minCodeSize)) {
        free(out);
        return nullptr;
    }
    return out;
}

bool QLoader_GIF::UnCompress(byte* out, dword outSize, const byte* in, dword inCount, dword m) {
    if (!in || inCount == 0) return false;
    // Code sizes beyond 11 would need codes wider than 12 bits.
    if (m < 1 || m > 11) return false;
    // 4096 entries cover every 12-bit code. Entry k holds code first + k as an offset and a length
    // within out.
    m_offsets = static_cast<dword*>(malloc(4096 * sizeof(dword)));
    m_lengths = static_cast<dword*>(malloc(4096 * sizeof(dword)));
    if (!m_offsets || !m_lengths) {
        free(m_offsets);
        free(m_lengths);
        m_offsets = m_lengths = nullptr;
        return false;
    }
    // For m = 8 the values are clear 256, end 257 and first 258, with 9-bit codes up to a limit of
    // 512.
    const dword clear = 1u << m, end = clear + 1, first = clear + 2;
    dword width = m + 1, limit = 1u << width, mask = limit - 1;
    m_count = 0;

    // in[0] is the length of the first sub-block.
    dword pos = 1, blockLeft = in[0];
    uint64_t bits = 0;
    dword nbits = 0;
    dword outPos = 0;
    dword prevOff = 0, prevLen = 0;
    bool havePrev = false;
    for (;;) {
        // Refill from the sub-blocks, skipping each length byte.
        while (nbits <= 56) {
            if (blockLeft == 0) {
                if (pos >= inCount) break;
                blockLeft = in[pos++];
                // A zero-length block ends the stream, so no further bytes are read.
                if (blockLeft == 0) {
                    pos = inCount;
                    break;
                }
                continue;
            }
            if (pos >= inCount) break;
            // Take as much of the block as fits in one go.
            while (blockLeft && pos < inCount && nbits <= 56) {
                bits |= (uint64_t)in[pos++] << nbits;
                nbits += 8;
                blockLeft--;
            }
        }
        if (nbits < width) break;
        // Codes are packed least significant bit first.
        dword code = (dword)bits & mask;
        bits >>= width;
        nbits -= width;

        if (code == clear) {
            width = m + 1;
            limit = 1u << width;
            mask = limit - 1;
            m_count = 0;
            havePrev = false;
            continue;
        }
        if (code == end) break;
        // The first code, and the first after a clear, is written as one byte and becomes the
        // previous string without adding an entry.
        if (!havePrev) {
            if (outPos >= outSize) break;
            out[outPos] = (byte)code;
            prevOff = outPos++;
            prevLen = 1;
            havePrev = true;
            continue;
        }
        // next is the code that the entry added now will get.
        dword next = first + m_count;
        dword start = outPos, len;
        if (code < next) {
            len = code < clear ? 1 : m_lengths[code - first];
            // A string that does not fit ends the picture, with its entry.
            if (len > outSize - outPos) break;
            if (code < clear)
                out[outPos] = (byte)code;
            else
                std::memmove(out + outPos, out + m_offsets[code - first], len);
            // A full dictionary stops growing, but decoding goes on with the codes it already
            // holds.
            if (next < 4096) {
                // The previous string plus the first byte of this one, which follows it in the output.
                m_offsets[m_count] = prevOff;
                m_lengths[m_count] = prevLen + 1;
                m_count++;
            }
        } else {
            // Not in the dictionary yet: the previous string plus its own first byte.
            len = prevLen + 1;
            if (len > outSize - outPos) break;
            std::memmove(out + outPos, out + prevOff, prevLen);
            // With a previous string "ab" this writes "ab", then 'a', giving "aba"; the new entry
            // points at that copy.
            out[outPos + prevLen] = out[prevOff];
            if (next < 4096) {
                m_offsets[m_count] = outPos;
                m_lengths[m_count] = len;
                m_count++;
            }
        }
        outPos += len;
        // The string just written becomes the previous string, at its own place in the output.
        prevOff = start;
        prevLen = len;
        // The width grows when the next code reaches the limit, up to 12 bits. For m = 8, the
        // width becomes 10 once entries reach code 511.
        if (first + m_count >= limit && width <= 11) {
            width++;
            limit <<= 1;
            mask = limit - 1;
        }
    }
    // The tables live for one decode only.
    free(m_offsets);
    free(m_lengths);
    m_offsets = m_lengths = nullptr;
    // Ending early on a string that does not fit or on the end of data still returns true; only
    // bad arguments or a failed allocation return false.
    return true;
}
