// The zlib services: the one-shot calls of the memory module and the stream wrapper.
#include "qmemory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include <zlib.h>

namespace {

// zlib's allocation callbacks. Internal to this file, so that they never clash with zlib's own
// symbols of the same purpose.
voidpf zcalloc(voidpf, uInt items, uInt size) {
    // A zero-sized request gets null. calloc also returns null when items times size overflows,
    // and the memory it hands back is zeroed.
    if (items == 0 || size == 0) return nullptr;
    return std::calloc(items, size);
}

void zcfree(voidpf, voidpf p) {
    // The opaque pointer zlib passes in is not used.
    std::free(p);
}

} // namespace

// ---- One-shot zlib ----

bool ClassQMemory::CompressZLib(void* destination, dword* size, const void* source, dword length) {
    // A null source is accepted only when length is 0, which still produces a complete empty zlib
    // stream.
    if (!size || !destination || (!source && length)) return false;
    z_stream s;
    std::memset(&s, 0, sizeof s);
    s.zalloc = zcalloc;
    s.zfree = zcfree;
    s.opaque = nullptr;
    s.next_in = static_cast<Bytef*>(const_cast<void*>(source));
    s.avail_in = length;
    s.next_out = static_cast<Bytef*>(destination);
    // On entry *size is the destination's capacity. It is overwritten only on success.
    s.avail_out = *size;
    // This produces the zlib format with its header and Adler-32 trailer, at the default level.
    if (deflateInit(&s, Z_DEFAULT_COMPRESSION) != Z_OK) return false;
    // A single Z_FINISH call hands zlib all input and all output room at once.
    int result = deflate(&s, Z_FINISH);
    dword produced = dword(s.total_out);
    // The state is released before the result is judged, so no path out of this function leaks it.
    int end = deflateEnd(&s);
    // A plain success without the end of the stream means the output did not fit.
    if (result != Z_STREAM_END || end != Z_OK) return false;
    *size = produced;
    return true;
}

bool ClassQMemory::UnCompressZLib(void* destination, dword* size, const void* source, dword length) {
    // As with compression, *size holds the capacity and changes only on success.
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
    // The input must be a zlib-wrapped stream, not raw deflate and not gzip.
    if (inflateInit(&s) != Z_OK) return false;
    int result = inflate(&s, Z_FINISH);
    dword produced = dword(s.total_out);
    int end = inflateEnd(&s);
    // A destination that is too small, or truncated input, ends without Z_STREAM_END and so fails.
    if (result != Z_STREAM_END || end != Z_OK) return false;
    *size = produced;
    return true;
}

// ---- CZLib ----

CZLib::CZLib() : m_stream(new (std::nothrow) z_stream()), m_open(0) {
    // A failed nothrow allocation leaves m_stream null; every member then returns 0, null or
    // Z_MEM_ERROR. The value-initialised z_stream starts with all fields zeroed.
    if (m_stream) {
        m_stream->zalloc = zcalloc;
        m_stream->zfree = zcfree;
        m_stream->opaque = nullptr;
    }
}

CZLib::~CZLib() {
    // A stream left open would keep zlib's internal state allocated for good.
    if (m_stream) {
        // m_open is 0 when the stream is closed, 1 when it is set up for inflate and 2 when it is
        // set up for deflate.
        if (m_open == 1) inflateEnd(m_stream);
        if (m_open == 2) deflateEnd(m_stream);
    }
    delete m_stream;
}

// Inflate and Deflate advance next_in and reduce avail_in, so they must be set before each call.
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
    // The running count is cut to 32 bits.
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
    // This is the checksum zlib keeps for the stream so far.
    return m_stream ? dword(m_stream->adler) : 0;
}

int CZLib::InflateInit(int windowBits) {
    if (!m_stream) return Z_MEM_ERROR;
    // A stream that is already open must be ended before it is set up again.
    if (m_open) return Z_STREAM_ERROR;
    // windowBits follows inflateInit2: 8..15 for zlib format, a negative value for raw deflate,
    // plus 16 for gzip.
    int r = inflateInit2(m_stream, windowBits);
    if (r == Z_OK) m_open = 1;
    return r;
}
int CZLib::Inflate(int flush) {
    // m_open is nonzero only after a successful init, so m_stream is never null here.
    return m_open == 1 ? inflate(m_stream, flush) : Z_STREAM_ERROR;
}
int CZLib::InflateEnd() {
    if (m_open != 1) return Z_STREAM_ERROR;
    // The wrapper is marked closed before the end call, so it stays closed even if that call
    // fails.
    m_open = 0;
    return inflateEnd(m_stream);
}
int CZLib::InflateSetDictionary(const void* dictionary, dword length) {
    if (m_open != 1) return Z_STREAM_ERROR;
    // This is typically used after Inflate has returned Z_NEED_DICT.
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
    // The source must be open for deflate and this object must be closed; copying onto itself is
    // refused.
    if (!m_stream || !other || other == this || other->m_open != 2) return Z_STREAM_ERROR;
    if (m_open) return Z_STREAM_ERROR;
    int r = deflateCopy(m_stream, other->m_stream);
    // The copy owns separate state, so each object must be ended on its own.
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
    // *size goes in as the capacity and comes back as the produced length, and it is written back
    // even on error.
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
    // A running checksum: pass the previous result to continue it. A fresh Adler-32 starts at 1
    // and a fresh CRC-32 at 0.
    return dword(adler32(adler, static_cast<const Bytef*>(buffer), length));
}

dword CZLib::Crc32(dword crc, const void* buffer, dword length) {
    return dword(crc32(crc, static_cast<const Bytef*>(buffer), length));
}
