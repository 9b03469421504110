#include "qmemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

namespace {

// Tracked blocks carry their slot index in front of the caller's bytes, 16 bytes before them as
// it always was. Blocks start on 64 bytes and so do the caller's bytes, behind a header of 64:
// surface rows whose length is a multiple of 64 bytes then all start on a cache line, where the
// blit loops read and write whole vectors.
const dword kTrackedHeader = 64;
const dword kSlotWordBefore = 16;
const dword kSlotStep = 256;

// zlib's allocation callbacks. Internal to this file, so that they never clash with zlib's own
// symbols of the same purpose.
voidpf zcalloc(voidpf, uInt items, uInt size) {
    if (items == 0 || size == 0) return nullptr;
    return std::calloc(items, size);
}

void zcfree(voidpf, voidpf p) {
    std::free(p);
}

inline void store16(byte* p, dword v) {
    p[0] = byte(v);
    p[1] = byte(v >> 8);
}

inline void store32(byte* p, dword v) {
    p[0] = byte(v);
    p[1] = byte(v >> 8);
    p[2] = byte(v >> 16);
    p[3] = byte(v >> 24);
}

inline dword load32(const byte* p) {
    return dword(p[0]) | (dword(p[1]) << 8) | (dword(p[2]) << 16) | (dword(p[3]) << 24);
}

} // namespace

// ---- Construction ----

ClassQMemory::ClassQMemory()
    : m_blocks(nullptr), m_sizes(nullptr), m_entryStart(nullptr), m_entryLength(nullptr), m_slotCount(0),
      m_entryCount(0) {}

ClassQMemory::~ClassQMemory() {
    DeAlloc(m_blocks);
    DeAlloc(m_sizes);
    m_blocks = nullptr;
    m_sizes = nullptr;
    m_slotCount = 0;
    FreeTables();
}

// ---- Static services ----

void* ClassQMemory::Alloc(dword n) {
    if (n == 0) return nullptr;
    return std::malloc(n);
}

void ClassQMemory::DeAlloc(void* p) {
    std::free(p);
}

void ClassQMemory::Set(void* p, byte value, int n) {
    if (p && n > 0) std::memset(p, value, size_t(n));
}

void ClassQMemory::Set16(void* p, dword value, int n) {
    if (!p || n <= 0) return;
    byte* d = static_cast<byte*>(p);
    if (byte(value) == byte(value >> 8)) {
        std::memset(d, byte(value), size_t(n) * 2);
        return;
    }
    for (int i = 0; i < n; ++i, d += 2)
        store16(d, value);
}

void ClassQMemory::Set24(void* p, dword value, int n) {
    if (!p || n <= 0) return;
    byte* d = static_cast<byte*>(p);
    byte b0 = byte(value), b1 = byte(value >> 8), b2 = byte(value >> 16);
    for (int i = 0; i < n; ++i, d += 3) {
        d[0] = b0;
        d[1] = b1;
        d[2] = b2;
    }
}

void ClassQMemory::Set32(void* p, dword value, int n) {
    if (!p || n <= 0) return;
    byte* d = static_cast<byte*>(p);
    byte pattern[4];
    store32(pattern, value);
    for (int i = 0; i < n; ++i, d += 4)
        std::memcpy(d, pattern, 4);
}

void ClassQMemory::Copy(void* destination, const void* source, int n, bool) {
    // Overlap is handled whether or not the caller announced it: a caller that got it wrong
    // still gets the right bytes instead of undefined behaviour.
    if (n <= 0 || destination == source || !destination || !source) return;
    std::memmove(destination, source, size_t(n));
}

int ClassQMemory::Compare(const void* a, const void* b, int n) {
    if (n <= 0 || a == b) return 0;
    const byte* x = static_cast<const byte*>(a);
    const byte* y = static_cast<const byte*>(b);
    for (int i = 0; i < n; ++i)
        if (x[i] != y[i]) return int(x[i]) - int(y[i]);
    return 0;
}

void QMemory_Set(void* p, dword word, int n) {
    if (!p || n <= 0) return;
    byte* d = static_cast<byte*>(p);
    size_t left = size_t(n);
    if ((reinterpret_cast<uintptr_t>(d) & 1) && left) {
        *d++ = byte(word);
        --left;
    }
    if ((reinterpret_cast<uintptr_t>(d) & 2) && left >= 2) {
        uint16_t h = uint16_t(word);
        std::memcpy(d, &h, 2);
        d += 2;
        left -= 2;
    }
    for (; left >= 4; left -= 4, d += 4)
        std::memcpy(d, &word, 4);
    if (left >= 2) {
        uint16_t h = uint16_t(word);
        std::memcpy(d, &h, 2);
        d += 2;
        left -= 2;
    }
    if (left) *d = byte(word);
}

// ---- One-shot zlib ----

bool ClassQMemory::CompressZLib(void* destination, dword* size, const void* source, dword length) {
    if (!size || !destination || (!source && length)) return false;
    z_stream s;
    std::memset(&s, 0, sizeof s);
    s.zalloc = zcalloc;
    s.zfree = zcfree;
    s.opaque = nullptr;
    s.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    s.avail_in = length;
    s.next_out = static_cast<Bytef*>(destination);
    s.avail_out = *size;
    if (deflateInit(&s, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    int result = deflate(&s, Z_FINISH);
    dword produced = dword(s.total_out);
    int end = deflateEnd(&s);
    // A plain success without the end of the stream means the output did not fit.
    if (result != Z_STREAM_END || end != Z_OK) return false;
    *size = produced;
    return true;
}

bool ClassQMemory::UnCompressZLib(void* destination, dword* size, const void* source, dword length) {
    if (!size || !destination || !source || length == 0) return false;
    z_stream s;
    std::memset(&s, 0, sizeof s);
    s.zalloc = zcalloc;
    s.zfree = zcfree;
    s.opaque = nullptr;
    s.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    s.avail_in = length;
    s.next_out = static_cast<Bytef*>(destination);
    s.avail_out = *size;
    if (inflateInit(&s) != Z_OK) return false;
    int result = inflate(&s, Z_FINISH);
    dword produced = dword(s.total_out);
    int end = inflateEnd(&s);
    if (result != Z_STREAM_END || end != Z_OK) return false;
    *size = produced;
    return true;
}

// ---- Tracked blocks ----

void* ClassQMemory::AllocList(dword n) {
    if (n == 0 || n > 0xFFFFFFFFu - kTrackedHeader) return nullptr;
    dword slot = 0;
    while (slot < m_slotCount && m_sizes[slot] != 0)
        ++slot;
    if (slot == m_slotCount) {
        // No free slot (or no tables yet): grow both tables by one step.
        dword count = m_slotCount + kSlotStep;
        void** blocks = static_cast<void**>(Alloc(count * dword(sizeof(void*))));
        dword* sizes = static_cast<dword*>(Alloc(count * dword(sizeof(dword))));
        if (!blocks || !sizes) {
            DeAlloc(blocks);
            DeAlloc(sizes);
            return nullptr;
        }
        if (m_slotCount) {
            std::memcpy(blocks, m_blocks, m_slotCount * sizeof(void*));
            std::memcpy(sizes, m_sizes, m_slotCount * sizeof(dword));
        }
        std::memset(sizes + m_slotCount, 0, kSlotStep * sizeof(dword));
        DeAlloc(m_blocks);
        DeAlloc(m_sizes);
        m_blocks = blocks;
        m_sizes = sizes;
        slot = m_slotCount;
        m_slotCount = count;
    }
    void* aligned = nullptr;
    if (posix_memalign(&aligned, kTrackedHeader, size_t(n) + kTrackedHeader) != 0) return nullptr;
    byte* block = static_cast<byte*>(aligned);
    std::memcpy(block + kTrackedHeader - kSlotWordBefore, &slot, sizeof slot);
    m_sizes[slot] = n + 4;
    m_blocks[slot] = block;
    return block + kTrackedHeader;
}

void ClassQMemory::DeAllocList(void* p) {
    if (!p) return;
    byte* block = static_cast<byte*>(p) - kTrackedHeader;
    dword slot;
    std::memcpy(&slot, static_cast<byte*>(p) - kSlotWordBefore, sizeof slot);
    // Only a block that this instance handed out is released; anything else is left alone
    // rather than freeing memory that belongs to someone else.
    if (slot >= m_slotCount || m_sizes[slot] == 0 || m_blocks[slot] != block) return;
    m_sizes[slot] = 0;
    m_blocks[slot] = nullptr;
    DeAlloc(block);
}

dword ClassQMemory::InUse() const {
    if (!m_sizes) return 0;
    dword total = 8 * m_slotCount;
    for (dword i = 0; i < m_slotCount; ++i)
        total += m_sizes[i];
    return total;
}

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

// ---- CZLib ----

CZLib::CZLib() : m_stream(new (std::nothrow) z_stream()), m_open(0) {
    if (m_stream) {
        m_stream->zalloc = zcalloc;
        m_stream->zfree = zcfree;
        m_stream->opaque = nullptr;
    }
}

CZLib::~CZLib() {
    // A stream left open would keep zlib's internal state allocated for good.
    if (m_stream) {
        if (m_open == 1) inflateEnd(m_stream);
        if (m_open == 2) deflateEnd(m_stream);
    }
    delete m_stream;
}

void CZLib::SetupInput(const void* buffer, dword length) {
    SetupInputBuffer(buffer);
    SetupInputLength(length);
}
void CZLib::SetupInputBuffer(const void* buffer) {
    if (m_stream) m_stream->next_in = static_cast<Bytef*>(const_cast<void*>(buffer));
}
void CZLib::SetupInputLength(dword length) {
    if (m_stream) m_stream->avail_in = length;
}
const byte* CZLib::NextInput() const {
    return m_stream ? m_stream->next_in : nullptr;
}
dword CZLib::AvailableInput() const {
    return m_stream ? m_stream->avail_in : 0;
}
dword CZLib::TotalInput() const {
    return m_stream ? dword(m_stream->total_in) : 0;
}

void CZLib::SetupOutput(void* buffer, dword length) {
    SetupOutputBuffer(buffer);
    SetupOutputLength(length);
}
void CZLib::SetupOutputBuffer(void* buffer) {
    if (m_stream) m_stream->next_out = static_cast<Bytef*>(buffer);
}
void CZLib::SetupOutputLength(dword length) {
    if (m_stream) m_stream->avail_out = length;
}
byte* CZLib::NextOutput() const {
    return m_stream ? m_stream->next_out : nullptr;
}
dword CZLib::AvailableOutput() const {
    return m_stream ? m_stream->avail_out : 0;
}
dword CZLib::TotalOutput() const {
    return m_stream ? dword(m_stream->total_out) : 0;
}
int CZLib::DataType() const {
    return m_stream ? m_stream->data_type : 0;
}
dword CZLib::Adler() const {
    return m_stream ? dword(m_stream->adler) : 0;
}

int CZLib::InflateInit(int windowBits) {
    if (!m_stream) return Z_MEM_ERROR;
    if (m_open) return Z_STREAM_ERROR;
    int r = inflateInit2(m_stream, windowBits);
    if (r == Z_OK) m_open = 1;
    return r;
}
int CZLib::Inflate(int flush) {
    return m_open == 1 ? inflate(m_stream, flush) : Z_STREAM_ERROR;
}
int CZLib::InflateEnd() {
    if (m_open != 1) return Z_STREAM_ERROR;
    m_open = 0;
    return inflateEnd(m_stream);
}
int CZLib::InflateSetDictionary(const void* dictionary, dword length) {
    if (m_open != 1) return Z_STREAM_ERROR;
    return inflateSetDictionary(m_stream, static_cast<const Bytef*>(dictionary), length);
}
int CZLib::InflateSync() {
    return m_open == 1 ? inflateSync(m_stream) : Z_STREAM_ERROR;
}
int CZLib::InflateReset() {
    return m_open == 1 ? inflateReset(m_stream) : Z_STREAM_ERROR;
}

int CZLib::DeflateInit(int level, int method, int windowBits, int memLevel, int strategy) {
    if (!m_stream) return Z_MEM_ERROR;
    if (m_open) return Z_STREAM_ERROR;
    int r = deflateInit2(m_stream, level, method, windowBits, memLevel, strategy);
    if (r == Z_OK) m_open = 2;
    return r;
}
int CZLib::Deflate(int flush) {
    return m_open == 2 ? deflate(m_stream, flush) : Z_STREAM_ERROR;
}
int CZLib::DeflateEnd() {
    if (m_open != 2) return Z_STREAM_ERROR;
    m_open = 0;
    return deflateEnd(m_stream);
}
int CZLib::DeflateSetDictionary(const void* dictionary, dword length) {
    if (m_open != 2) return Z_STREAM_ERROR;
    return deflateSetDictionary(m_stream, static_cast<const Bytef*>(dictionary), length);
}
int CZLib::DeflateCopy(CZLib* other) {
    if (!m_stream || !other || other == this || other->m_open != 2) return Z_STREAM_ERROR;
    if (m_open) return Z_STREAM_ERROR;
    int r = deflateCopy(m_stream, other->m_stream);
    if (r == Z_OK) m_open = 2;
    return r;
}
int CZLib::DeflateReset() {
    return m_open == 2 ? deflateReset(m_stream) : Z_STREAM_ERROR;
}
int CZLib::DeflateParams(int level, int strategy) {
    return m_open == 2 ? deflateParams(m_stream, level, strategy) : Z_STREAM_ERROR;
}

int CZLib::Compress(void* destination, dword* size, const void* source, dword length, int level) {
    if (!size) return Z_STREAM_ERROR;
    uLongf n = *size;
    int r = compress2(static_cast<Bytef*>(destination), &n, static_cast<const Bytef*>(source), length, level);
    *size = dword(n);
    return r;
}

int CZLib::Uncompress(void* destination, dword* size, const void* source, dword length) {
    if (!size) return Z_STREAM_ERROR;
    uLongf n = *size;
    int r = uncompress(static_cast<Bytef*>(destination), &n, static_cast<const Bytef*>(source), length);
    *size = dword(n);
    return r;
}

dword CZLib::Adler32(dword adler, const void* buffer, dword length) {
    return dword(adler32(adler, static_cast<const Bytef*>(buffer), length));
}

dword CZLib::Crc32(dword crc, const void* buffer, dword length) {
    return dword(crc32(crc, static_cast<const Bytef*>(buffer), length));
}
