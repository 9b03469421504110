// The engine's own LZW codec and its dictionary.
#include "qmemory.h"

#include <cstring>

#include "qbyteorder.h"

using qbyteorder::load32;
using qbyteorder::store32;

// ---- LZW dictionary ----

namespace {

const dword kFirstWidth = 9;
const dword kFirstLimit = 512;
// Largest code + 1 and the reset points of the two sides (the decoder trails by one entry).
const dword kCodeLimit = 4000;
const dword kDecoderReset = 3744;
const dword kMaxMatch = QMEMORY_LZW_MAX_ENTRY - 1;

} // namespace

bool ClassQMemory::NewTables() {
    FreeTables();
    m_entryStart = static_cast<dword*>(Alloc(QMEMORY_LZW_TABLE * sizeof(dword)));
    m_entryLength = static_cast<byte*>(Alloc(QMEMORY_LZW_TABLE));
    m_entryCount = 0;
    if (!m_entryStart || !m_entryLength) {
        FreeTables();
        return false;
    }
    return true;
}

void ClassQMemory::FreeTables() {
    DeAlloc(m_entryStart);
    DeAlloc(m_entryLength);
    m_entryStart = nullptr;
    m_entryLength = nullptr;
}

void ClassQMemory::AddCmpString(const byte*, dword position, dword length) {
    if (!m_entryStart && !NewTables()) return;
    if (m_entryCount + 256 > kCodeLimit || length == 0 || length > QMEMORY_LZW_MAX_ENTRY) return;
    m_entryStart[m_entryCount] = position;
    m_entryLength[m_entryCount] = byte(length);
    ++m_entryCount;
}

void ClassQMemory::AddUCmpString(const byte* data, dword position, dword length) {
    AddCmpString(data, position, length);
}

dword ClassQMemory::FindString(const byte* data, const byte* phrase, dword length) {
    if (!phrase || length == 0) return 0;
    if (length == 1) return dword(phrase[0]) + 1;
    if (!m_entryStart || !data || length > kMaxMatch) return 0;
    const byte last = phrase[length - 1], first = phrase[0];
    for (dword i = 0; i < m_entryCount; ++i) {
        if (m_entryLength[i] != length) continue;
        const byte* e = data + m_entryStart[i];
        if (e[length - 1] != last || e[0] != first) continue;
        if (std::memcmp(e, phrase, length) == 0) return i + 257;
    }
    return 0;
}

void ClassQMemory::GetString(const byte* data, byte* destination, dword* length, dword code) {
    if (!length) return;
    *length = 0;
    if (!destination || code >= m_entryCount + 256) return;
    if (code < 256) {
        destination[0] = byte(code);
        *length = 1;
        return;
    }
    if (!m_entryStart || !data) return;
    dword i = code - 256;
    std::memcpy(destination, data + m_entryStart[i], m_entryLength[i]);
    *length = m_entryLength[i];
}

// ---- LZW packing ----
//
// The dictionary only ever holds phrases that extend a known phrase by one byte, and every phrase
// up to the match limit is unique in it (a phrase is added only when the search missed). So the
// search for "current phrase + next byte" is the same as a lookup of (code of the current phrase,
// next byte), which a small hash table answers at once; the stored bytes are never compared.

namespace {

const dword kHashBits = 14;
const dword kHashSize = 1u << kHashBits; // four times the dictionary, so probes stay short
const dword kHashEmpty = 0xFFFFFFFFu;

inline dword hashOf(dword key) {
    return (key * 2654435761u) >> (32 - kHashBits);
}

struct BitWriter {
    byte* out;
    dword size; // bytes written
    dword bits; // pending bits, fewer than 8 between codes
    dword pending;

    void put(dword code, dword width) {
        pending = (pending << width) | code;
        bits += width;
        while (bits >= 8) {
            bits -= 8;
            out[size++] = byte(pending >> bits);
        }
        pending &= (1u << bits) - 1;
    }
};

} // namespace

bool ClassQMemory::Compress(void* destination, dword* size, const void* source, dword length) {
    if (!source || length == 0 || !destination || !size) return false;
    if (!NewTables()) return false;
    dword* hash = static_cast<dword*>(Alloc(kHashSize * sizeof(dword)));
    if (!hash) {
        FreeTables();
        return false;
    }
    std::memset(hash, 0xFF, kHashSize * sizeof(dword));

    const byte* in = static_cast<const byte*>(source);
    BitWriter w{static_cast<byte*>(destination), QMEMORY_LZW_HEADER, 0, 0};
    dword entries = 0, width = kFirstWidth, limit = kFirstLimit;
    dword code = in[0], phraseLength = 1;
    bool ok = true;

    for (dword p = 1; p < length; ++p) {
        const byte b = in[p];
        dword key = (code << 8) | b;
        dword h = hashOf(key);
        if (phraseLength < kMaxMatch) {
            dword slot;
            while ((slot = hash[h]) != kHashEmpty) {
                if ((slot >> 12) == key) break;
                h = (h + 1) & (kHashSize - 1);
            }
            if (slot != kHashEmpty) {
                code = 256 + (slot & 0xFFF);
                ++phraseLength;
                continue;
            }
        }
        if (entries + 256 <= kCodeLimit) {
            m_entryStart[entries] = p - phraseLength;
            m_entryLength[entries] = byte(phraseLength + 1);
            // Phrases of the stored maximum are never matched, so they need no lookup slot.
            if (phraseLength < kMaxMatch) hash[h] = (key << 12) | entries;
            ++entries;
        }
        w.put(code, width);
        if (entries + 255 >= kCodeLimit) { // 3745 entries
            entries = 0;
            width = kFirstWidth;
            limit = kFirstLimit;
            std::memset(hash, 0xFF, kHashSize * sizeof(dword));
        }
        if (entries + 255 >= limit) {
            ++width;
            limit *= 2;
        }
        code = b;
        phraseLength = 1;
        if (w.size + 6 >= length) {
            ok = false;
            break;
        }
    }
    if (ok) {
        w.put(code, width);
        if (w.bits) w.out[w.size++] = byte(w.pending << (8 - w.bits));
    }
    m_entryCount = entries;
    DeAlloc(hash);
    FreeTables();
    *size = w.size;
    if (!ok) return false;
    store32(w.out + 8, w.size);
    store32(w.out + 12, length);
    return true;
}

// ---- LZW unpacking ----

bool ClassQMemory::UnCompress(void* destination, dword* size, const void* source, dword length) {
    if (!source || length == 0 || !size) return false;
    // Shorter than the header: nothing trustworthy to report.
    if (length < QMEMORY_LZW_HEADER) return false;
    const byte* in = static_cast<const byte*>(source);
    const dword capacity = *size;
    const dword total = load32(in + 8);
    const dword unpacked = load32(in + 12);
    *size = unpacked;
    if (!NewTables()) return false;
    // The stream ends with the block, or earlier when the caller has less of it; a block that
    // claims less than its own header, or more output than the destination holds, is damaged.
    const dword end = total < length ? total : length;
    if (total < QMEMORY_LZW_HEADER || unpacked > capacity || (unpacked && !destination)) {
        FreeTables();
        return false;
    }
    byte* out = static_cast<byte*>(destination);
    dword* start = m_entryStart;
    byte* lengths = m_entryLength;

    dword entries = 0, width = kFirstWidth, limit = kFirstLimit;
    dword previous = 0, k = 0, pos = QMEMORY_LZW_HEADER;
    uint64_t acc = 0;
    dword bits = 0;
    bool ok = true;

    for (;;) {
        if (bits < width) {
            // Refill a byte at a time; the tail of the stream may hold fewer bits than a code.
            while (bits <= 56 && pos < end) {
                acc = (acc << 8) | in[pos++];
                bits += 8;
            }
            if (bits < width) break;
        }
        bits -= width;
        const dword x = dword(acc >> bits) & ((1u << width) - 1);

        if (previous == 0) {
            if (x >= 256 || k >= unpacked) {
                ok = false;
                break;
            }
            out[k++] = byte(x);
            previous = 1;
            continue;
        }
        if (x < entries + 256) {
            dword from, n;
            if (x < 256) {
                from = 0;
                n = 1;
            } else {
                from = start[x - 256];
                n = lengths[x - 256];
            }
            if (n > unpacked - k || previous + 1 > QMEMORY_LZW_MAX_ENTRY) {
                ok = false;
                break;
            }
            start[entries] = k - previous;
            lengths[entries] = byte(previous + 1);
            ++entries;
            if (x < 256) {
                out[k] = byte(x);
            } else if (n <= 16 && k - from >= 16 && unpacked - k >= 16) {
                std::memcpy(out + k, out + from, 16);
            } else {
                std::memcpy(out + k, out + from, n);
            }
            k += n;
            previous = n;
        } else if (x == entries + 256) {
            // The entry the packer has just made: the previous phrase and its own first byte.
            const dword n = previous + 1;
            if (n > QMEMORY_LZW_MAX_ENTRY || n > unpacked - k) {
                ok = false;
                break;
            }
            const dword from = k - previous;
            std::memcpy(out + k, out + from, previous);
            out[k + previous] = out[from];
            start[entries] = k;
            lengths[entries] = byte(n);
            ++entries;
            k += n;
            previous = n;
        } else {
            ok = false;
            break;
        }
        if (entries >= kDecoderReset) {
            entries = 0;
            width = kFirstWidth;
            limit = kFirstLimit;
            previous = 0;
        }
        if (entries + 256 >= limit) {
            ++width;
            limit *= 2;
        }
    }
    m_entryCount = entries;
    FreeTables();
    // A stream that ends before the promised size is as damaged as one that overruns it.
    return ok && k == unpacked;
}
