// Allocation, fills and copies, and the tracked blocks of an instance.
#include "qmemory.h"

#include <malloc.h>

#include <cstdlib>
#include <cstring>

#include "qbyteorder.h"

using qbyteorder::store16;
using qbyteorder::store32;

namespace {

// Tracked blocks carry their slot index in front of the caller's bytes, 16 bytes before them as
// it always was. Blocks start on 64 bytes and so do the caller's bytes, behind a header of 64:
// surface rows whose length is a multiple of 64 bytes then all start on a cache line, where the
// blit loops read and write whole vectors.
const dword kTrackedHeader = 64;
const dword kSlotWordBefore = 16;
const dword kSlotStep = 256;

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

size_t ClassQMemory::Capacity(const void* p) {
    return p ? malloc_usable_size(const_cast<void*>(p)) : 0;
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
