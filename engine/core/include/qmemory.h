// The engine's memory module: plain and tracked allocation, bulk fills and copies, one-shot zlib
// calls and the engine's own LZW codec.
//
// Ownership: a block from Alloc goes back through DeAlloc; a block from AllocList goes back only
// through DeAllocList of the same instance. Buffers that engine operations hand to their callers
// come from Alloc and the receiver frees them with DeAlloc.
#ifndef QARN_ENGINE_QMEMORY_H
#define QARN_ENGINE_QMEMORY_H

#include <cstddef>

#include "qarn_types.h"

// Bytes of the LZW block header: 8 unused bytes, the block's total size and the unpacked size
// (both 32-bit little-endian).
#define QMEMORY_LZW_HEADER 16
// Longest phrase the LZW dictionary stores; phrases are matched up to one byte less.
#define QMEMORY_LZW_MAX_ENTRY 192
// Number of slots in the LZW dictionary tables.
#define QMEMORY_LZW_TABLE 4096

class ClassQMemory {
  public:
    ClassQMemory();
    ~ClassQMemory();
    ClassQMemory(const ClassQMemory&) = delete;
    ClassQMemory& operator=(const ClassQMemory&) = delete;

    // ---- Static services ----
    // n bytes from the heap, not cleared; null for 0 or when the heap is exhausted.
    static void* Alloc(dword n);
    static void DeAlloc(void* p);
    // Bytes a block from Alloc holds: at least the n asked for (exactly n under the sanitizers and
    // valgrind, which keep the size asked for); 0 for null.
    static size_t Capacity(const void* p);
    static void Set(void* p, byte value, int n);
    // n 16-bit values (low 16 bits of value), little-endian, at any alignment.
    static void Set16(void* p, dword value, int n);
    // n 3-byte values: bits 0-7, 8-15, 16-23.
    static void Set24(void* p, dword value, int n);
    // n 32-bit little-endian values, at any alignment.
    static void Set32(void* p, dword value, int n);
    // With overlap set, overlapping areas are copied correctly; without it they must not overlap.
    static void Copy(void* destination, const void* source, int n, bool overlap);
    // First difference of the bytes as unsigned values (a - b); 0 when equal or n <= 0.
    static int Compare(const void* a, const void* b, int n);
    // One-shot zlib format deflate/inflate. *size is the destination capacity on entry and the
    // produced size after success; on failure it is left unchanged.
    static bool CompressZLib(void* destination, dword* size, const void* source, dword length);
    static bool UnCompressZLib(void* destination, dword* size, const void* source, dword length);

    // ---- Tracked blocks ----
    // n bytes, 16-byte aligned; null for 0 or when memory runs out.
    void* AllocList(dword n);
    // Frees a block of this instance's AllocList; null and foreign pointers are ignored.
    void DeAllocList(void* p);
    // 8 x slot count plus, for each used slot, its size plus 4.
    dword InUse() const;
    dword SlotCount() const { return m_slotCount; }

    // ---- LZW codec ----
    // Packs length bytes into an LZW block. The destination must hold at least
    // max(length, 18) bytes. False when packing would not save more than 6 bytes (the destination
    // then holds a partial stream and *size its byte count), for a null or empty source, or
    // without memory.
    bool Compress(void* destination, dword* size, const void* source, dword length);
    // Unpacks an LZW block of length bytes. *size is the destination capacity on entry; it
    // receives the unpacked size of the header. False for a damaged, truncated or oversized
    // stream, which never writes beyond the capacity.
    bool UnCompress(void* destination, dword* size, const void* source, dword length);

    // Dictionary steps of the codec, usable on their own; the first append makes the tables.
    // Appends the entry (position, length) of data, when there is room.
    void AddCmpString(const byte* data, dword position, dword length);
    void AddUCmpString(const byte* data, dword position, dword length);
    // Code + 1 of phrase: 0 when absent, byte + 1 for one byte, index + 257 for entry index.
    dword FindString(const byte* data, const byte* phrase, dword length);
    // The phrase of code into destination (at most 192 bytes); *length 0 for an unknown code.
    void GetString(const byte* data, byte* destination, dword* length, dword code);
    dword EntryCount() const { return m_entryCount; }

  private:
    bool NewTables();
    void FreeTables();

    void** m_blocks;     // tracked blocks, one per slot
    dword* m_sizes;      // requested size + 4 per slot; 0 marks a free slot
    dword* m_entryStart; // LZW dictionary: where each entry begins
    byte* m_entryLength; // LZW dictionary: each entry's length
    dword m_slotCount;
    dword m_entryCount;
};

// Fills n bytes by storing the word; meant for a word whose four bytes are equal.
void QMemory_Set(void* p, dword word, int n);

struct z_stream_s;

// Thin object wrapper over the zlib stream interface.
class CZLib {
  public:
    CZLib();
    // Ends a stream that is still open, then frees the record.
    ~CZLib();
    CZLib(const CZLib&) = delete;
    CZLib& operator=(const CZLib&) = delete;

    void SetupInput(const void* buffer, dword length);
    void SetupInputBuffer(const void* buffer);
    void SetupInputLength(dword length);
    const byte* NextInput() const;
    dword AvailableInput() const;
    dword TotalInput() const;
    void SetupOutput(void* buffer, dword length);
    void SetupOutputBuffer(void* buffer);
    void SetupOutputLength(dword length);
    byte* NextOutput() const;
    dword AvailableOutput() const;
    dword TotalOutput() const;
    int DataType() const;
    dword Adler() const;

    int InflateInit(int windowBits);
    int Inflate(int flush);
    int InflateEnd();
    int InflateSetDictionary(const void* dictionary, dword length);
    int InflateSync();
    int InflateReset();

    int DeflateInit(int level, int method, int windowBits, int memLevel, int strategy);
    int Deflate(int flush);
    int DeflateEnd();
    int DeflateSetDictionary(const void* dictionary, dword length);
    // Makes this stream a copy of other's deflate stream.
    int DeflateCopy(CZLib* other);
    int DeflateReset();
    int DeflateParams(int level, int strategy);

    // One-shot calls with zlib's own result codes.
    static int Compress(void* destination, dword* size, const void* source, dword length, int level);
    static int Uncompress(void* destination, dword* size, const void* source, dword length);
    static dword Adler32(dword adler, const void* buffer, dword length);
    static dword Crc32(dword crc, const void* buffer, dword length);

  private:
    z_stream_s* m_stream;
    int m_open; // 0 none, 1 inflate, 2 deflate
};

#endif
