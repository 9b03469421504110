// Resource packs inside ClassQFile: detection, names, reading entries, the name index and extract.
//
// Pack files come from outside and are treated as hostile: every count, offset and size is
// checked against the file before anything is read or allocated for it.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "qdevice.h"
#include "qfile.h"
#include "qfile_internal.h"
#include "qmemory.h"
#include "qpack_internal.h"
#include "qstd.h"

using namespace qfile_detail;

namespace qpack_detail {

// Reads a little-endian word whatever the host's byte order: bytes 01 02 00 00 give 0x201, which
// is 513.
dword Get32(const byte* p) {
    return static_cast<dword>(p[0]) | static_cast<dword>(p[1]) << 8 | static_cast<dword>(p[2]) << 16 |
           static_cast<dword>(p[3]) << 24;
}

// Stores the low byte first, so Get32 on the same four bytes returns v.
void Put32(byte* p, dword v) {
    p[0] = static_cast<byte>(v);
    p[1] = static_cast<byte>(v >> 8);
    p[2] = static_cast<byte>(v >> 16);
    p[3] = static_cast<byte>(v >> 24);
}

// Hashes a copy of the header with the checksum word at offset 20 set to zero, so the stored sum
// never feeds into itself. MakeHeader and DetectPack both use this, so writing and checking agree.
dword HeaderChecksum(const byte* header) {
    byte copy[QPK_HEADER_SIZE];
    memcpy(copy, header, QPK_HEADER_SIZE);
    Put32(copy + 20, 0);
    return QFile_QuickChecksum(copy, QPK_HEADER_SIZE);
}

// Lays out the magic at 0, the vendor at 4, the header size at 8, the version byte at 12 and the
// count at 16. Everything else stays zero. The checksum goes in last because HeaderChecksum reads
// every other byte.
void MakeHeader(byte* header, const byte* magic, dword vendor, byte version, dword count) {
    memset(header, 0, QPK_HEADER_SIZE);
    memcpy(header, magic, 4);
    Put32(header + 4, vendor);
    Put32(header + 8, QPK_HEADER_SIZE);
    header[12] = version;
    Put32(header + 16, count);
    Put32(header + 20, HeaderChecksum(header));
}

// Copies at most QPK_NAME_SIZE - 1 name units, so the zeroed buffer always leaves the stored name
// terminated.
void EncodeRecord(byte* out, const QPK_FILEINFO& info) {
    memset(out, 0, QPK_RECORD_SIZE);
    Put32(out, QPK_RECORD_SIZE);
    for (int i = 0; i < QPK_NAME_SIZE - 1 && info.name[i]; ++i)
        out[4 + i] = info.name[i];
    // The offset field is written as zero; DecodeRecordAt sets the offset from where the record
    // lies instead.
    Put32(out + 68, 0);
    Put32(out + 72, info.unpackedSize);
    Put32(out + 76, info.storedSize);
    out[80] = info.compression;
    Put32(out + 84, info.timeGiven);
    Put32(out + 88, info.timeWritten);
}

// Expects a whole QPK_RECORD_SIZE buffer; DecodeRecordAt pads shorter records with zeros before
// calling this.
void DecodeRecord(const byte* in, QPK_FILEINFO* info) {
    info->recordSize = Get32(in);
    memcpy(info->name, in + 4, QPK_NAME_SIZE);
    info->name[QPK_NAME_SIZE - 1] = 0; // a hostile record may leave the name unterminated
    info->dataOffset = Get32(in + 68);
    info->unpackedSize = Get32(in + 72);
    info->storedSize = Get32(in + 76);
    info->compression = in[80];
    info->reserved1 = in[81];
    info->reserved2 = static_cast<word>(in[82] | in[83] << 8);
    info->timeGiven = Get32(in + 84);
    info->timeWritten = Get32(in + 88);
}

// Folds only ASCII A to Z, so "Data.BIN" equals "data.bin", while other bytes must match exactly.
// Names that agree over all QPK_NAME_SIZE units without a terminator count as equal.
bool NameEqual(const char* a, const char* b) {
    for (int i = 0; i < QPK_NAME_SIZE; ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
        if (x != y) return false;
        if (!x) return true;
    }
    return true;
}

// Reduces a wide name with the same rules as the char form, then copies at most QPK_NAME_SIZE
// units into out.
void StoreNameOf(char* out, const wchar16* name) {
    wchar16 store[QPK_NAME_SIZE];
    QFile_CheckStoreName(store, name);
    ClassQStd::StrCpy(out, store, QPK_NAME_SIZE);
}

// Gives 0 when the offset lies in the header or past the table start, or when fewer than 4 bytes
// are left for the size word. Otherwise it gives a full record, or less just before the table.
// Example: with the table at 1000, a record at 950 gets 50 bytes.
dword RecordSpan(dword at, dword tableStart) {
    if (at < QPK_HEADER_SIZE || at > tableStart || tableStart - at < 4) return 0;
    return tableStart - at < QPK_RECORD_SIZE ? tableStart - at : QPK_RECORD_SIZE;
}

// A size word below 4 or above n is refused, so memcpy never copies more than was read. The data
// is taken to follow the record directly: a record at 100 with size 92 has its data at 192.
bool DecodeRecordAt(const byte* bytes, dword n, dword at, QPK_FILEINFO* info) {
    dword recordSize = Get32(bytes);
    if (recordSize < 4 || recordSize > n) return false;
    byte rec[QPK_RECORD_SIZE];
    memcpy(rec, bytes, recordSize);
    memset(rec + recordSize, 0, QPK_RECORD_SIZE - recordSize);
    DecodeRecord(rec, info);
    info->dataOffset = at + recordSize;
    return true;
}

// On failure nothing stays allocated and *out is null. On success the caller owns *out and frees
// it with ClassQMemory::DeAlloc.
int ReadBlock(ClassQFile* file, dword offset, dword n, byte** out) {
    *out = static_cast<byte*>(ClassQMemory::Alloc(n));
    if (!*out) return QPK_ERR_MEMORY;
    file->Seek(offset);
    if (!file->Read(*out, n)) {
        ClassQMemory::DeAlloc(*out);
        *out = nullptr;
        return QPK_ERR_FAILED;
    }
    return QPK_OK;
}

} // namespace qpack_detail

using namespace qpack_detail;

namespace {

// The first four bytes tell the formats apart. The older format keeps fixed-size records right
// after its header and has no offset table at the file's end.
const byte kMagic[4] = {'Q', 'P', 'K', '2'};
const byte kOldMagic[4] = {'Q', 'P', 'C', 'K'};

// Drops everything up to the last '/' or '\\', so "..\a\b.txt" is stored as "b.txt". Names of up
// to QPK_NAME_SIZE - 1 units are kept whole. The scan stops at QSTD_MAX_LEN units.
template <typename C> void StoreNameOf(C* out, const C* name) {
    out[0] = 0;
    if (!name) return;
    size_t start = 0, len = 0;
    for (; name[len] && len < QSTD_MAX_LEN; ++len)
        if (name[len] == '/' || name[len] == '\\') start = len + 1;
    const C* part = name + start;
    size_t n = len - start;
    if (n < QPK_NAME_SIZE) {
        memcpy(out, part, n * sizeof(C));
        out[n] = 0;
        return;
    }
    // A longer name is cut, and then its last extension (from the last dot, at most 32 units) is
    // copied over the end of the kept part. A cut "some_long_name.png" therefore still ends in
    // ".png".
    const size_t keep = QPK_NAME_SIZE - 1;
    memcpy(out, part, keep * sizeof(C));
    out[keep] = 0;
    size_t dot = n;
    for (size_t i = 0; i < n; ++i)
        if (part[i] == '.') dot = i;
    if (dot == n) return;
    size_t ext = n - dot;
    if (ext > 32) ext = 32;
    memcpy(out + keep - ext, part + dot, ext * sizeof(C));
}

} // namespace

void QFile_CheckStoreName(char* out, const char* name) {
    StoreNameOf(out, name);
}
void QFile_CheckStoreName(wchar16* out, const wchar16* name) {
    StoreNameOf(out, name);
}

// Takes the MD5 text of the data, reads the four bytes at offset 5 of that text as a word, and
// adds QPK_CHECKSUM_ADDEND. The result depends only on the data.
dword QFile_QuickChecksum(const void* data, dword length) {
    char text[QSTD_MD5_TEXT];
    ClassQStd::MD5Data(text, data, length);
    dword v = Get32(reinterpret_cast<const byte*>(text) + 5);
    return v + QPK_CHECKSUM_ADDEND;
}

// ---- Detection and state ----

bool ClassQFile::IsOldPack() const {
    // DetectPack keeps the old magic when it rebuilds an old header, so this test works on
    // m_packHeader for both formats.
    return memcmp(m_packHeader, kOldMagic, 4) == 0;
}

// Both formats keep the count at offset 16, because DetectPack rebuilds old headers in the current
// layout.
dword ClassQFile::PackCount() const {
    return Get32(m_packHeader + 16);
}

// The pack state is cleared first, so any early return leaves the file treated as no pack.
void ClassQFile::DetectPack() {
    m_packValid = 0;
    memset(m_packHeader, 0, sizeof(m_packHeader));
    dword size = Size();
    byte b[QPK_OLD_HEADER_SIZE];
    Seek(0);
    if (!Read(b, 4)) return;
    if (memcmp(b, kOldMagic, 4) == 0) {
        Seek(0);
        if (!Read(b, QPK_OLD_HEADER_SIZE) || memcmp(b, kOldMagic, 4) != 0) return;
        dword count = Get32(b + 16);
        // Every record must lie inside the file.
        if (static_cast<uint64_t>(count) * QPK_OLD_RECORD_SIZE > size - QPK_OLD_HEADER_SIZE) return;
        // The old header is rebuilt in the current layout, so the vendor and count are read at the
        // same offsets whatever the format.
        MakeHeader(m_packHeader, kOldMagic, Get32(b + 4), QPK_OLD_VERSION, count);
        m_packValid = 1;
        return;
    }
    Seek(0);
    // Only 12 bytes are read first, enough to check the magic and the declared header size before
    // the whole header is hashed.
    if (!Read(b, 12) || memcmp(b, kMagic, 4) != 0) return;
    // Only the 28-byte header is hashed and trusted: a larger size field would make the hash
    // run over bytes that are not the header.
    if (Get32(b + 8) != QPK_HEADER_SIZE) return;
    byte h[QPK_HEADER_SIZE];
    Seek(0);
    if (!Read(h, QPK_HEADER_SIZE)) return;
    dword sum = HeaderChecksum(h);
    if (sum != Get32(h + 20)) return;
    // Each entry needs at least a table slot and a record-size word.
    dword count = Get32(h + 16);
    // Counted in 64 bits so a huge count cannot wrap: 8 bytes per entry. A 100-byte file with a
    // 28-byte header allows at most 9 entries.
    if (static_cast<uint64_t>(count) * 8 > size - QPK_HEADER_SIZE) return;
    memcpy(m_packHeader, h, QPK_HEADER_SIZE);
    m_packValid = 1;
}

// True only while a file is open and DetectPack has accepted its header.
bool ClassQFile::PackValid() {
    return m_file && m_packValid;
}

dword ClassQFile::PackContainFiles() {
    return PackValid() ? PackCount() : 0;
}

// The vendor word at header offset 4 is written out as characters by QFile_CharFCC.
bool ClassQFile::PackGetVendor(char* vendor) {
    if (!PackValid() || !vendor) return false;
    QFile_CharFCC(vendor, Get32(m_packHeader + 4));
    return true;
}

bool ClassQFile::PackGetVendor(wchar16* vendor) {
    if (!PackValid() || !vendor) return false;
    QFile_CharFCC(vendor, Get32(m_packHeader + 4));
    return true;
}

// An existing name is refused rather than overwritten. The new pack is a header with count 0 and
// vendor "FREE" when none is given. It is flushed so the header reaches the file, and the file
// stays open at position 0 as a valid empty pack. Any failure closes the file.
int ClassQFile::PackNew(const wchar16* name, const wchar16* vendor) {
    Close();
    if (!name) return QPK_ERR_FAILED;
    if (Exists(name)) return QPK_ERR_EXISTS;
    if (!New(name)) return QPK_ERR_FAILED;
    dword v = vendor ? QFile_LongFCC(vendor) : QFile_LongFCC("FREE");
    byte h[QPK_HEADER_SIZE];
    MakeHeader(h, kMagic, v, QPK_VERSION, 0);
    if (!Write(h, QPK_HEADER_SIZE) || fflush(m_file) != 0) {
        Close();
        return QPK_ERR_FAILED;
    }
    memcpy(m_packHeader, h, QPK_HEADER_SIZE);
    m_packValid = 1;
    Seek(0);
    return QPK_OK;
}

// A char vendor goes through QFile_LongFCC and back through QFile_CharFCC to reach the wide form
// that the wide PackNew takes.
int ClassQFile::PackNew(const char* name, const char* vendor) {
    wchar16 n[QFILE_MAX_PATH], v[8];
    if (!name || !Widen(n, QFILE_MAX_PATH, name)) {
        Close();
        return QPK_ERR_FAILED;
    }
    if (!vendor) return PackNew(n, nullptr);
    dword fcc = QFile_LongFCC(vendor);
    QFile_CharFCC(v, fcc);
    return PackNew(n, v);
}

// ---- Reading ----

// Reads the record at offset in one read; the record and its size word must lie before the
// table. Record sizes below 92 leave the later fields 0.
bool ClassQFile::RecordAt(dword at, dword tableStart, QPK_FILEINFO* info) {
    // The span keeps the single read from crossing into the table, and DecodeRecordAt then checks
    // the size word against it.
    dword n = RecordSpan(at, tableStart);
    if (!n) return false;
    byte rec[QPK_RECORD_SIZE];
    Seek(at);
    return Read(rec, n) && DecodeRecordAt(rec, n, at, info);
}

// The index is checked against the count before any read, so it is below the count in both
// branches.
bool ClassQFile::PackGetFileInfo(QPK_FILEINFO* info, int index, bool local) {
    if (!PackValid() || !info || index < 0 || static_cast<dword>(index) >= PackCount()) return false;
    dword count = PackCount();
    dword size = Size();
    byte rec[QPK_OLD_RECORD_SIZE];
    // Old records are fixed in size: the name first, then the offset and sizes at 128, 132 and 136
    // and the method at 140. The name is terminated at byte 127 and reduced like any stored name.
    // The times stay zero.
    if (IsOldPack()) {
        Seek(QPK_OLD_HEADER_SIZE + static_cast<dword>(index) * QPK_OLD_RECORD_SIZE);
        if (!Read(rec, QPK_OLD_RECORD_SIZE)) return false;
        rec[127] = 0;
        memset(info, 0, sizeof(*info));
        info->recordSize = QPK_RECORD_SIZE;
        QFile_CheckStoreName(info->name, reinterpret_cast<const char*>(rec));
        info->dataOffset = Get32(rec + 128);
        info->unpackedSize = Get32(rec + 132);
        info->storedSize = Get32(rec + 136);
        info->compression = rec[140];
        return true;
    }
    // The table holds count offset words at the file's end. The check runs in 64 bits so count * 4
    // cannot wrap, and tableStart is where records and data must end.
    if (static_cast<uint64_t>(count) * 4 + QPK_HEADER_SIZE > size) return false;
    dword tableStart = size - count * 4;
    Seek(tableStart + static_cast<dword>(index) * 4);
    byte b[4];
    if (!Read(b, 4) || !RecordAt(Get32(b), tableStart, info)) return false;
    // Adds the device's local time offset and clamps a negative result to 0: a given time of 100
    // with an offset of -3600 becomes 0.
    if (local) {
        ClassQDevice device;
        int64_t offset = device.LocalTimeOffset();
        int64_t a = static_cast<int64_t>(info->timeGiven) + offset;
        int64_t w = static_cast<int64_t>(info->timeWritten) + offset;
        info->timeGiven = a < 0 ? 0 : static_cast<dword>(a);
        info->timeWritten = w < 0 ? 0 : static_cast<dword>(w);
    }
    return true;
}

// The name is found first and its index then read again, so the record is read twice.
bool ClassQFile::PackGetFileInfo(QPK_FILEINFO* info, const char* name, bool local) {
    dword index;
    return PackSearchFile(name, &index) && PackGetFileInfo(info, static_cast<int>(index), local);
}

bool ClassQFile::PackGetFileInfo(QPK_FILEINFO* info, const wchar16* name, bool local) {
    dword index;
    return PackSearchFile(name, &index) && PackGetFileInfo(info, static_cast<int>(index), local);
}

// The name is reduced to its stored form first, so a full path finds the entry by its last part.
bool ClassQFile::PackSearchFile(const char* name, dword* index) {
    if (!PackValid() || !name) return false;
    char store[QPK_NAME_SIZE];
    QFile_CheckStoreName(store, name);
    dword count = PackCount();
    // Counts above the largest int are refused, since callers pass the found index on as int.
    if (count > 0x7FFFFFFF) return false;
    if (m_packIndex) return IndexedSearch(store, count, index);
    // Without an index the records are read one by one; the table is read once for all of them.
    dword* table = nullptr;
    dword tableStart = 0;
    if (!IsOldPack()) {
        dword size = Size();
        if (static_cast<uint64_t>(count) * 4 + QPK_HEADER_SIZE > size) return false;
        tableStart = size - count * 4;
        // The table is kept as raw little-endian words and read with Get32 per entry, so the
        // host's byte order does not matter.
        table = count ? static_cast<dword*>(ClassQMemory::Alloc(count * 4)) : nullptr;
        Seek(tableStart);
        if (table && !Read(table, count * 4)) {
            ClassQMemory::DeAlloc(table);
            return false;
        }
    }
    for (dword i = 0; i < count; ++i) {
        bool hit;
        QPK_FILEINFO info;
        // The first matching entry wins when names repeat. A record that fails to decode is
        // skipped, not fatal.
        if (table) {
            hit = RecordAt(Get32(reinterpret_cast<const byte*>(table + i)), tableStart, &info) &&
                  NameEqual(store, info.name);
        } else {
            // Old packs have no table; each fixed record is read through PackGetFileInfo.
            hit = PackGetFileInfo(&info, static_cast<int>(i), false) && NameEqual(store, info.name);
        }
        if (hit) {
            ClassQMemory::DeAlloc(table);
            if (index) *index = i;
            return true;
        }
    }
    ClassQMemory::DeAlloc(table);
    return false;
}

bool ClassQFile::PackSearchFile(const wchar16* name, dword* index) {
    if (!name) return false;
    char store[QPK_NAME_SIZE];
    StoreNameOf(store, name);
    return PackSearchFile(store, index);
}

// *buffer is null on every return other than QPK_OK. An empty entry gives QPK_OK with a null
// buffer and size 0. Otherwise the caller owns the buffer.
int ClassQFile::PackGetFileData(byte** buffer, dword* size, int index) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    if (!buffer || !size) return QPK_ERR_FAILED;
    *buffer = nullptr;
    QPK_FILEINFO info;
    if (!PackGetFileInfo(&info, index, false)) return QPK_ERR_NOTFOUND;
    if (info.unpackedSize == 0) {
        *size = 0;
        return QPK_OK;
    }
    // Entry data ends where the table starts (current format) or with the file (old format).
    dword fileSize = Size();
    // The subtraction cannot wrap here: PackGetFileInfo has already checked that the table fits in
    // the file.
    dword end = IsOldPack() ? fileSize : fileSize - PackCount() * 4;
    if (info.unpackedSize > QPK_MAX_UNPACKED) return QPK_ERR_FAILED;
    if (info.compression == QPK_METHOD_RAW) {
        // Written as a subtraction so offset plus size cannot wrap. With the end at 1000, an
        // offset of 900 and a size of 200, 100 is below 200 and the entry is refused.
        if (info.dataOffset > end || end - info.dataOffset < info.unpackedSize) return QPK_ERR_FAILED;
        byte* out;
        int rc = ReadBlock(this, info.dataOffset, info.unpackedSize, &out);
        if (rc != QPK_OK) return rc;
        *buffer = out;
        *size = info.unpackedSize;
        return QPK_OK;
    }
    if (info.compression != QPK_METHOD_LZW && info.compression != QPK_METHOD_ZLIB) return QPK_ERR_UNPACK;
    if (info.storedSize == 0) return QPK_ERR_UNPACK;
    if (info.dataOffset > end || end - info.dataOffset < info.storedSize) return QPK_ERR_FAILED;
    // Neither codec expands a byte to more than about a thousand: a larger claim is damage, and
    // it must not make us allocate for it.
    if (static_cast<uint64_t>(info.unpackedSize) > static_cast<uint64_t>(info.storedSize) * 1100 + 64)
        return QPK_ERR_UNPACK;
    // By the check above, a stored size of 10 allows at most 11064 unpacked bytes.
    byte* stored;
    int rc = ReadBlock(this, info.dataOffset, info.storedSize, &stored);
    if (rc != QPK_OK) return rc;
    byte* out = static_cast<byte*>(ClassQMemory::Alloc(info.unpackedSize));
    if (!out) {
        ClassQMemory::DeAlloc(stored);
        return QPK_ERR_MEMORY;
    }
    // got goes in as the room in out and comes back as the bytes produced. More than unpackedSize
    // counts as damage. A shorter result is accepted, and size reports got.
    dword got = info.unpackedSize;
    bool ok;
    if (info.compression == QPK_METHOD_LZW) {
        ClassQMemory codec;
        ok = codec.UnCompress(out, &got, stored, info.storedSize);
    } else {
        ok = ClassQMemory::UnCompressZLib(out, &got, stored, info.storedSize);
    }
    ClassQMemory::DeAlloc(stored);
    if (!ok || got > info.unpackedSize) {
        ClassQMemory::DeAlloc(out);
        return QPK_ERR_UNPACK;
    }
    *buffer = out;
    *size = got;
    return QPK_OK;
}

// The buffer is cleared before the lookup, so a name that is not found leaves it null. size is
// left untouched then.
template <typename C> int ClassQFile::PackGetNamedData(byte** buffer, dword* size, const C* name) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    if (buffer) *buffer = nullptr;
    dword index;
    if (!PackSearchFile(name, &index)) return QPK_ERR_NOTFOUND;
    return PackGetFileData(buffer, size, static_cast<int>(index));
}

int ClassQFile::PackGetFileData(byte** buffer, dword* size, const char* name) {
    return PackGetNamedData(buffer, size, name);
}
int ClassQFile::PackGetFileData(byte** buffer, dword* size, const wchar16* name) {
    return PackGetNamedData(buffer, size, name);
}

// ---- Extract ----

int ClassQFile::PackExtractFile(const wchar16* folder, int index, bool overwrite) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    if (index < 0 || static_cast<dword>(index) >= PackCount()) return QPK_ERR_NOTFOUND;
    QPK_FILEINFO info;
    if (!PackGetFileInfo(&info, index, false)) return QPK_ERR_FAILED;
    // The stored name is reduced again, so that no name in a pack can reach outside the folder.
    char store[QPK_NAME_SIZE];
    // Separators are stripped again. The empty name, "." and ".." are refused, since they would
    // name the folder itself or its parent.
    QFile_CheckStoreName(store, info.name);
    if (!store[0] || strcmp(store, ".") == 0 || strcmp(store, "..") == 0) return QPK_ERR_FAILED;
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!folder || !ResolveSys(sys, folder)) return QPK_ERR_FAILED;
    // The file is made inside the folder as opened here, never through a link: a link planted
    // under the entry's name (dangling or not, before or during the extraction) is not followed.
    int dir = open(sys, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return QPK_ERR_FAILED;
    struct stat st;
    // Checked without following links, so even a dangling link under the name counts as existing.
    if (!overwrite && fstatat(dir, store, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        close(dir);
        return QPK_ERR_EXISTS;
    }
    byte* data = nullptr;
    dword size = 0;
    // The entry is unpacked before the folder is touched, so a damaged entry leaves any file
    // already there as it was.
    int rc = PackGetFileData(&data, &size, index);
    if (rc == QPK_OK) {
        // The old name is removed so the exclusive create can succeed. If anything appears under
        // the name in between, the open fails instead of writing through it.
        if (overwrite) unlinkat(dir, store, 0);
        int fd = openat(dir, store, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        bool ok = fd >= 0;
        // Interrupted writes are retried; a write of zero bytes or an error ends the loop as a
        // failure.
        for (dword done = 0; ok && done < size;) {
            ssize_t w = write(fd, data + done, size - done);
            if (w < 0 && errno == EINTR) continue;
            ok = w > 0;
            if (ok) done += static_cast<dword>(w);
        }
        // A failing close counts as a failed write, since buffered data may not have reached the
        // file.
        if (fd >= 0 && close(fd) != 0) ok = false;
        // A cut file is not left behind as if it were the entry.
        if (!ok && fd >= 0) unlinkat(dir, store, 0);
        rc = ok ? QPK_OK : QPK_ERR_FAILED;
    }
    ClassQMemory::DeAlloc(data);
    close(dir);
    return rc;
}

// Widen refuses a folder name that does not fit QFILE_MAX_PATH units.
int ClassQFile::PackExtractFile(const char* folder, int index, bool overwrite) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    wchar16 w[QFILE_MAX_PATH];
    if (!folder || !Widen(w, QFILE_MAX_PATH, folder)) return QPK_ERR_FAILED;
    return PackExtractFile(w, index, overwrite);
}

// Looks the name up in its stored form and extracts the first entry that matches.
template <typename C> int ClassQFile::PackExtractNamed(const C* folder, const C* name, bool overwrite) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    dword index;
    if (!PackSearchFile(name, &index)) return QPK_ERR_NOTFOUND;
    return PackExtractFile(folder, static_cast<int>(index), overwrite);
}

int ClassQFile::PackExtractFile(const wchar16* folder, const wchar16* name, bool overwrite) {
    return PackExtractNamed(folder, name, overwrite);
}
int ClassQFile::PackExtractFile(const char* folder, const char* name, bool overwrite) {
    return PackExtractNamed(folder, name, overwrite);
}
