// Resource packs inside ClassQFile: adding, replacing and deleting entries, converting the old
// format and changing the vendor.
//
// A pack is never changed in place: the changed pack is written beside it under a unique name,
// flushed to the disk and renamed over it, so that a failed write, a full disk or a killed
// process leaves every entry the pack held readable (at worst a stray temporary file stays).
// Before a pack is changed its table is checked to be a proper one (ascending offsets inside
// the entry data), so that a damaged pack is refused instead of being damaged further.
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include "qdevice.h"
#include "qfile.h"
#include "qfile_internal.h"
#include "qmemory.h"
#include "qpack_internal.h"
#include "qstd.h"

using namespace qfile_detail;
using namespace qpack_detail;

namespace {

const byte kMagic[4] = {'Q', 'P', 'K', '2'};
const dword kCopyChunk = 32768;

// The changed pack, written to a temporary file in the pack's folder: created exclusively under a
// unique name (never through an existing file or link), removed again unless committed.
class PackRewrite {
  public:
    PackRewrite(const char* pack, int source) : m_pack(pack), m_source(source) {
        m_temp = m_pack + "_tmpXXXXXX";
        m_fd = mkstemp(&m_temp[0]);
        m_created = m_fd >= 0;
        struct stat st;
        // The new pack gets the old one's permissions.
        if (m_fd >= 0 && fstat(source, &st) == 0) fchmod(m_fd, st.st_mode & 07777);
    }
    ~PackRewrite() {
        if (m_fd >= 0) close(m_fd);
        if (m_created && !m_committed) unlink(m_temp.c_str());
    }
    PackRewrite(const PackRewrite&) = delete;
    PackRewrite& operator=(const PackRewrite&) = delete;

    bool Ok() const { return m_fd >= 0 && m_ok; }
    uint64_t Written() const { return m_at; }

    void Put(const void* data, size_t n) {
        const byte* p = static_cast<const byte*>(data);
        while (Ok() && n) {
            ssize_t w = write(m_fd, p, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                m_ok = false;
                return;
            }
            p += w;
            n -= static_cast<size_t>(w);
            m_at += static_cast<uint64_t>(w);
        }
    }

    // n bytes of the old pack from offset, copied by the kernel where it can.
    void Copy(dword offset, dword n) {
        off_t from = static_cast<off_t>(offset);
        while (Ok() && n) {
            ssize_t c;
            if (m_kernelCopy) {
                c = copy_file_range(m_source, &from, m_fd, nullptr, n, 0);
                if (c < 0 && errno == EINTR) continue;
                if (c < 0 && (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)) {
                    m_kernelCopy = false;
                    continue;
                }
                if (c > 0) m_at += static_cast<uint64_t>(c);
            } else {
                byte chunk[kCopyChunk];
                c = pread(m_source, chunk, n < kCopyChunk ? n : kCopyChunk, from);
                if (c < 0 && errno == EINTR) continue;
                if (c > 0) {
                    from += c;
                    Put(chunk, static_cast<size_t>(c));
                }
            }
            // Nothing copied: the pack is shorter than its table says, or the copy failed.
            if (c <= 0) {
                m_ok = false;
                return;
            }
            n -= static_cast<dword>(c);
        }
    }

    // Flushed to the disk and renamed over the pack.
    bool Commit() {
        if (!Ok()) return false;
        m_ok = fsync(m_fd) == 0;
        m_ok = close(m_fd) == 0 && m_ok;
        m_fd = -1;
        m_committed = m_ok && rename(m_temp.c_str(), m_pack.c_str()) == 0;
        return m_committed;
    }

  private:
    std::string m_pack, m_temp;
    int m_source;
    int m_fd;
    uint64_t m_at = 0;
    bool m_ok = true;
    bool m_kernelCopy = true;
    bool m_created = false;
    bool m_committed = false;
};

void PutTable(PackRewrite& out, const dword* table, dword count) {
    byte raw[4 * 1024];
    for (dword i = 0; i < count && out.Ok();) {
        dword n = 0;
        for (; n < sizeof(raw) / 4 && i < count; ++n, ++i)
            Put32(raw + n * 4, table[i]);
        out.Put(raw, n * 4);
    }
}

} // namespace

// The pack's system name and its descriptor, for a rewrite; false when the pack was not opened
// for writing (a pack opened to read stays unchanged) or its name cannot be given to the system.
bool ClassQFile::PackRewriteSource(char* sys, int* fd) {
    if (!m_file || fflush(m_file) != 0 || !NarrowName(sys, QFILE_MAX_SYSNAME + 1, m_path)) return false;
    *fd = fileno(m_file);
    int fl = fcntl(*fd, F_GETFL);
    return fl >= 0 && (fl & O_ACCMODE) == O_RDWR;
}

// Writes the pack anew with entry target removed (record null), replaced, or appended (target
// equal to the count), then opens the new pack in its place.
int ClassQFile::PackSplice(dword target, const byte* record, const byte* stored, dword storedSize) {
    char sys[QFILE_MAX_SYSNAME + 1];
    int source;
    if (!PackRewriteSource(sys, &source)) return QPK_ERR_FAILED;
    dword count = PackCount();
    dword* table = nullptr;
    dword dataEnd = 0;
    int rc = LoadTable(&table, &dataEnd);
    if (rc != QPK_OK) return rc;
    // The old entry's bytes run from table[target] to table[target + 1] (the slot after the last
    // entry holds the end of the entry data); an appended entry starts at that end.
    dword cut = table[target];
    dword resume = target < count ? table[target + 1] : dataEnd;
    uint64_t entrySize = record ? QPK_RECORD_SIZE + static_cast<uint64_t>(storedSize) : 0;
    dword newCount = !record ? count - 1 : target < count ? count : count + 1;
    uint64_t newDataEnd = static_cast<uint64_t>(dataEnd) - (resume - cut) + entrySize;
    if (newDataEnd + static_cast<uint64_t>(newCount) * 4 > 0xFFFFFFFFu) {
        ClassQMemory::DeAlloc(table);
        return QPK_ERR_FAILED;
    }
    // The new table in place of the old: later entries shift by the change in size.
    int64_t shift = static_cast<int64_t>(entrySize) - static_cast<int64_t>(resume - cut);
    dword* newTable = table;
    if (!record) {
        for (dword i = target; i < count; ++i)
            newTable[i] = static_cast<dword>(table[i + 1] + shift);
    } else {
        for (dword i = count; i > target; --i)
            newTable[i] = static_cast<dword>(table[i] + shift);
        newTable[target] = cut;
    }

    byte h[QPK_HEADER_SIZE];
    MakeHeader(h, kMagic, Get32(m_packHeader + 4), QPK_VERSION, newCount);
    bool ok;
    {
        PackRewrite out(sys, source);
        out.Put(h, QPK_HEADER_SIZE);
        out.Copy(QPK_HEADER_SIZE, cut - QPK_HEADER_SIZE);
        if (record) {
            out.Put(record, QPK_RECORD_SIZE);
            if (storedSize) out.Put(stored, storedSize);
        }
        out.Copy(resume, dataEnd - resume);
        PutTable(out, newTable, newCount);
        ok = out.Written() == newDataEnd + static_cast<uint64_t>(newCount) * 4 && out.Commit();
    }
    ClassQMemory::DeAlloc(table);
    if (!ok) return QPK_ERR_FAILED;
    return ReopenPack() ? QPK_OK : QPK_ERR_FAILED;
}

// After the pack was replaced on disk: the stream still reads the old file, so the new one is
// opened in its place.
bool ClassQFile::ReopenPack() {
    wchar16 pack[QFILE_MAX_PATH];
    memcpy(pack, m_path, sizeof(pack));
    return Open(pack, QFILE_MODE_READWRITE) && PackValid() && !IsOldPack();
}

bool ClassQFile::WritePackHeader(dword count) {
    byte h[QPK_HEADER_SIZE];
    MakeHeader(h, kMagic, Get32(m_packHeader + 4), QPK_VERSION, count);
    Seek(0);
    if (!Write(h, QPK_HEADER_SIZE)) return false;
    memcpy(m_packHeader, h, QPK_HEADER_SIZE);
    return true;
}

// Reads the table into a block with one more slot holding the end of the entry data.
int ClassQFile::LoadTable(dword** table, dword* dataEnd) {
    *table = nullptr;
    dword count = PackCount();
    dword size = Size();
    if (static_cast<uint64_t>(count) * 4 + QPK_HEADER_SIZE > size) return QPK_ERR_FAILED;
    if (count >= 0x3FFFFFFF) return QPK_ERR_FAILED;
    dword end = size - count * 4;
    dword* t = static_cast<dword*>(ClassQMemory::Alloc((count + 1) * 4));
    if (!t) return QPK_ERR_MEMORY;
    if (count) {
        byte* raw = static_cast<byte*>(ClassQMemory::Alloc(count * 4));
        if (!raw) {
            ClassQMemory::DeAlloc(t);
            return QPK_ERR_MEMORY;
        }
        Seek(end);
        bool ok = Read(raw, count * 4);
        for (dword i = 0; ok && i < count; ++i)
            t[i] = Get32(raw + i * 4);
        ClassQMemory::DeAlloc(raw);
        if (!ok) {
            ClassQMemory::DeAlloc(t);
            return QPK_ERR_FAILED;
        }
    }
    t[count] = end;
    // Entries lie back to back from the header on, each at least a record-size word.
    bool sane = count == 0 ? end == QPK_HEADER_SIZE : t[0] == QPK_HEADER_SIZE;
    for (dword i = 0; sane && i < count; ++i)
        sane = t[i + 1] > t[i] && t[i + 1] - t[i] >= 4;
    if (!sane) {
        ClassQMemory::DeAlloc(t);
        return QPK_ERR_FAILED;
    }
    *table = t;
    *dataEnd = end;
    return QPK_OK;
}

int ClassQFile::PackAddFileData(const wchar16* name, const void* data, dword length, bool replace,
                                byte compression, dword time) {
    if (!name) return PackValid() ? QPK_ERR_FAILED : QPK_ERR_NOPACK;
    char store[QPK_NAME_SIZE];
    StoreNameOf(store, name);
    return PackAddFileData(store, data, length, replace, compression, time);
}

int ClassQFile::PackAddFileData(const char* name, const void* data, dword length, bool replace,
                                byte compression, dword time) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    if (IsOldPack() && !ConvertPackFile()) return QPK_ERR_FAILED;
    // The pack is about to change: an attached name index would no longer match it.
    m_packIndex = nullptr;
    if (!name) return QPK_ERR_FAILED;
    if (!data) length = 0;
    // Readers refuse entries beyond this size, so none is written.
    if (length > QPK_MAX_UNPACKED) return QPK_ERR_FAILED;

    QPK_FILEINFO info;
    memset(&info, 0, sizeof(info));
    QFile_CheckStoreName(info.name, name);
    dword count = PackCount();
    dword target;
    bool found = PackSearchFile(info.name, &target);
    if (found && !replace) return QPK_ERR_EXISTS;
    if (!found) target = count;

    // Pack into a work block; the packed form is kept only when it saves more than 4 bytes.
    const byte* stored = static_cast<const byte*>(data);
    dword storedSize = length;
    byte method = QPK_METHOD_RAW;
    byte* work = nullptr;
    if (length && (compression == QPK_METHOD_LZW || compression == QPK_METHOD_ZLIB)) {
        dword capacity = length + length / 100 + 12;
        if (capacity < 18) capacity = 18;
        work = static_cast<byte*>(ClassQMemory::Alloc(capacity));
        if (!work) return QPK_ERR_MEMORY;
        // The LZW packer leaves bytes of its block unset that the reader never looks at; they
        // reach the file all the same, so they must not be whatever the heap held.
        memset(work, 0, capacity);
        dword packed = capacity;
        bool ok;
        if (compression == QPK_METHOD_LZW) {
            ClassQMemory codec;
            ok = codec.Compress(work, &packed, data, length);
        } else {
            ok = ClassQMemory::CompressZLib(work, &packed, data, length);
        }
        if (ok && packed < length - 4) {
            stored = work;
            storedSize = packed;
            method = compression;
        }
    }
    info.recordSize = QPK_RECORD_SIZE;
    info.unpackedSize = length;
    info.storedSize = storedSize;
    info.compression = method;
    info.timeGiven = time;
    ClassQDevice device;
    info.timeWritten = device.TimestampNow(false);

    byte record[QPK_RECORD_SIZE];
    EncodeRecord(record, info);
    int rc = PackSplice(target, record, stored, storedSize);
    ClassQMemory::DeAlloc(work);
    return rc;
}

int ClassQFile::PackAddFile(const wchar16* fileName, bool replace, byte compression) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    if (PackCount() > QPK_MAX_ENTRIES) return QPK_ERR_FULL;
    if (!fileName) return QPK_ERR_NOTFOUND;
    char store[QPK_NAME_SIZE];
    StoreNameOf(store, fileName);
    if (!replace && PackSearchFile(store, nullptr)) return QPK_ERR_EXISTS;
    wchar16 full[QFILE_MAX_PATH];
    if (!Resolve(full, fileName)) return QPK_ERR_NOTFOUND;
    ClassQFile source;
    if (!source.Open(full, QFILE_MODE_READ)) return QPK_ERR_NOTFOUND;
    dword size = source.Size();
    byte* data = nullptr;
    if (size) {
        int rc = ReadBlock(&source, 0, size, &data);
        if (rc != QPK_OK) return rc;
    }
    Q_FILEINFO fi;
    dword time =
        source.GetInformation(&fi, nullptr, false) ? ClassQStd::DateTimeToTimestamp(&fi.modified) : 0;
    source.Close();
    int rc = PackAddFileData(store, data, size, replace, compression, time);
    ClassQMemory::DeAlloc(data);
    return rc;
}

int ClassQFile::PackAddFile(const char* fileName, bool replace, byte compression) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    wchar16 w[QFILE_MAX_PATH];
    if (!fileName || !Widen(w, QFILE_MAX_PATH, fileName)) return QPK_ERR_NOTFOUND;
    return PackAddFile(w, replace, compression);
}

int ClassQFile::PackDeleteFile(int index) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    if (index < 0 || static_cast<dword>(index) >= PackCount()) return QPK_ERR_NOTFOUND;
    if (IsOldPack() && !ConvertPackFile()) return QPK_ERR_FAILED;
    m_packIndex = nullptr;
    return PackSplice(static_cast<dword>(index), nullptr, nullptr, 0);
}

int ClassQFile::PackDeleteFile(const char* name) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    dword index;
    if (!PackSearchFile(name, &index)) return QPK_ERR_NOTFOUND;
    return PackDeleteFile(static_cast<int>(index));
}

int ClassQFile::PackDeleteFile(const wchar16* name) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    dword index;
    if (!PackSearchFile(name, &index)) return QPK_ERR_NOTFOUND;
    return PackDeleteFile(static_cast<int>(index));
}

bool ClassQFile::PackChangeVendor(const char* vendor) {
    if (!PackValid() || !vendor) return false;
    if (IsOldPack() && !ConvertPackFile()) return false;
    Put32(m_packHeader + 4, QFile_LongFCC(vendor));
    return WritePackHeader(PackCount()) && fflush(m_file) == 0;
}

bool ClassQFile::PackChangeVendor(const wchar16* vendor) {
    if (!vendor) return false;
    char v[5];
    QFile_CharFCC(v, QFile_LongFCC(vendor));
    return PackChangeVendor(v);
}

bool ClassQFile::ConvertPackFile() {
    if (!PackValid()) return false;
    if (!IsOldPack()) return true;
    char sys[QFILE_MAX_SYSNAME + 1];
    int source;
    if (!PackRewriteSource(sys, &source)) return false;
    dword count = PackCount();
    dword fileSize = Size();
    byte header[QPK_HEADER_SIZE];
    MakeHeader(header, kMagic, Get32(m_packHeader + 4), QPK_VERSION, count);
    dword* table = count ? static_cast<dword*>(ClassQMemory::Alloc(count * 4)) : nullptr;
    if (count && !table) return false;
    bool ok = true;
    {
        PackRewrite out(sys, source);
        out.Put(header, QPK_HEADER_SIZE);
        for (dword i = 0; ok && out.Ok() && i < count; ++i) {
            QPK_FILEINFO info;
            // The stored bytes must lie inside the old pack, and the new one within 4 GiB.
            ok = PackGetFileInfo(&info, static_cast<int>(i), false) && info.dataOffset <= fileSize &&
                 fileSize - info.dataOffset >= info.storedSize &&
                 out.Written() + QPK_RECORD_SIZE + info.storedSize + uint64_t(count) * 4 <= 0xFFFFFFFFu;
            if (!ok) break;
            table[i] = static_cast<dword>(out.Written());
            byte record[QPK_RECORD_SIZE];
            EncodeRecord(record, info);
            out.Put(record, QPK_RECORD_SIZE);
            out.Copy(info.dataOffset, info.storedSize);
        }
        PutTable(out, table, count);
        ok = ok && out.Commit();
    }
    ClassQMemory::DeAlloc(table);
    return ok && ReopenPack();
}
