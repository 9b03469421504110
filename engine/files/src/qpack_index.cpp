// The name index of a pack: building it from the records, and searching it through a hash of its
// names so that a lookup costs the same for ten entries as for a hundred thousand.
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "qfile.h"
#include "qmemory.h"
#include "qpack_internal.h"

using namespace qpack_detail;

namespace {

// Records are read through a window: the records of small entries lie close together, so one
// read brings in many of them, and a record far from the last one costs one read of its own.
const dword kWindowBytes = 64 * 1024;

// Hash of a store name as NameEqual sees it: ASCII case folded, up to the terminator or 64 bytes.
dword NameHash(const char* name) {
    dword h = 2166136261u;
    for (int i = 0; i < QPK_NAME_SIZE && name[i]; ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        h = (h ^ static_cast<byte>(c)) * 16777619u;
    }
    return h ^ (h >> 15);
}

const char* NameAt(const byte* index, dword i) {
    return reinterpret_cast<const char*>(index) + static_cast<size_t>(i) * QPK_NAME_SIZE;
}

} // namespace

byte* ClassQFile::PackBuildIndex() {
    if (!PackValid()) return nullptr;
    dword count = PackCount();
    if (count == 0 || count > 0x7FFFFFFF / QPK_NAME_SIZE) return nullptr;
    byte* index = static_cast<byte*>(ClassQMemory::Alloc(count * QPK_NAME_SIZE));
    if (!index) return nullptr;
    memset(index, 0, count * QPK_NAME_SIZE);
    // Built without any index attached, so the records themselves are read. An entry whose record
    // cannot be read keeps an empty name.
    m_packIndex = nullptr;
    dword size = Size();
    if (IsOldPack()) {
        for (dword i = 0; i < count; ++i) {
            QPK_FILEINFO info;
            if (PackGetFileInfo(&info, static_cast<int>(i), false))
                memcpy(index + i * QPK_NAME_SIZE, info.name, QPK_NAME_SIZE);
        }
    } else if (static_cast<uint64_t>(count) * 4 + QPK_HEADER_SIZE <= size) {
        // The table in one read, then the records in file order.
        const dword tableStart = size - count * 4;
        std::vector<byte> table(static_cast<size_t>(count) * 4);
        Seek(tableStart);
        if (Read(table.data(), count * 4)) {
            std::vector<std::pair<dword, dword>> order(count);
            for (dword i = 0; i < count; ++i)
                order[i] = {Get32(&table[static_cast<size_t>(i) * 4]), i};
            std::sort(order.begin(), order.end());
            std::vector<byte> window(kWindowBytes);
            dword windowAt = 0, windowLength = 0;
            for (const auto& [at, i] : order) {
                const dword n = RecordSpan(at, tableStart);
                if (!n) continue;
                if (at < windowAt || at - windowAt > windowLength || windowLength - (at - windowAt) < n) {
                    const dword want = tableStart - at < kWindowBytes ? tableStart - at : kWindowBytes;
                    Seek(at);
                    windowAt = at;
                    windowLength = Read(window.data(), want) ? want : 0;
                }
                QPK_FILEINFO info;
                const bool read = windowLength ? DecodeRecordAt(window.data() + (at - windowAt), n, at, &info)
                                               : RecordAt(at, tableStart, &info);
                if (read) memcpy(index + i * QPK_NAME_SIZE, info.name, QPK_NAME_SIZE);
            }
        }
    }
    PackUseIndex(index);
    return index;
}

void ClassQFile::PackUseIndex(byte* index) {
    m_packIndex = index;
    // The index carries no count of its own: its block's length gives it. One built for this pack
    // before entries were added holds fewer names than the pack has entries.
    const size_t entries = ClassQMemory::Capacity(index) / QPK_NAME_SIZE;
    m_indexEntries = entries > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<dword>(entries);
    // Whatever was hashed before may since have been freed and its memory reused for this one.
    m_hashedIndex = nullptr;
    m_indexSlots.clear();
}

// Answers as a scan of the index's names in entry order would, over the entries both the pack and
// the index have.
bool ClassQFile::IndexedSearch(const char* store, dword packCount, dword* index) {
    const dword count = packCount < m_indexEntries ? packCount : m_indexEntries;
    if (m_hashedIndex != m_packIndex || m_hashedCount != count) {
        // Open addressing over twice as many slots as names; only the first entry of a name gets
        // one, so a search answers the first entry as a scan would.
        size_t slots = 16;
        while (slots < static_cast<size_t>(count) * 2)
            slots *= 2;
        m_indexSlots.assign(slots, 0);
        const size_t mask = slots - 1;
        for (dword i = 0; i < count; ++i) {
            const char* name = NameAt(m_packIndex, i);
            for (size_t s = NameHash(name) & mask;; s = (s + 1) & mask) {
                const dword e = m_indexSlots[s];
                if (!e) {
                    m_indexSlots[s] = i + 1;
                    break;
                }
                if (NameEqual(name, NameAt(m_packIndex, e - 1))) break;
            }
        }
        m_hashedIndex = m_packIndex;
        m_hashedCount = count;
    }
    const size_t mask = m_indexSlots.size() - 1;
    for (size_t s = NameHash(store) & mask;; s = (s + 1) & mask) {
        const dword e = m_indexSlots[s];
        if (!e) return false;
        if (NameEqual(store, NameAt(m_packIndex, e - 1))) {
            if (index) *index = e - 1;
            return true;
        }
    }
}
