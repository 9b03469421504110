// Resource packs inside ClassQFile: adding, replacing and deleting entries in place, converting
// the old format and changing the vendor.
//
// Entries are rewritten in place: the later entries move with MoveData and the table of record
// offsets is written again at the new end. Before a pack is changed its table is checked to be a
// proper one (ascending offsets inside the entry data), so that a damaged pack is refused instead
// of being damaged further.
#include <cstring>

#include "qdevice.h"
#include "qfile.h"
#include "qfile_internal.h"
#include "qmemory.h"
#include "qpack_internal.h"
#include "qstd.h"

using namespace qfile_detail;
using namespace qpack_detail;

namespace {

// Signature of the current format, written into every header that WritePackHeader and
// ConvertPackFile build.
const byte kMagic[4] = {'Q', 'P', 'K', '2'};
// Block size in bytes for MoveData when entries shift, and for the chunked copy of stored bytes in
// ConvertPackFile.
const dword kMoveChunk = 32768;

} // namespace

// Keeps the vendor word from bytes 4 to 7 of the cached header and sets the current version and
// the given count. The cached m_packHeader is updated only after the write succeeds, so on success
// the cache and the file agree.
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
    // The table fills the last count*4 bytes of the file; the product is taken in 64 bits so that
    // a huge count cannot wrap past the check.
    if (static_cast<uint64_t>(count) * 4 + QPK_HEADER_SIZE > size) return QPK_ERR_FAILED;
    // Keeps (count + 1) * 4 within a dword: count below 0x3FFFFFFF gives at most 0xFFFFFFFC bytes
    // for the table block.
    if (count >= 0x3FFFFFFF) return QPK_ERR_FAILED;
    // The entry data ends where the table begins, for example size 1000 and count 3 give end 988.
    dword end = size - count * 4;
    // The extra slot holds the data end, so entry i's size is t[i+1] - t[i] for every entry, the
    // last one included.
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

namespace {

// Writes count table values at offset.
bool WriteTable(ClassQFile* file, const dword* table, dword count, dword offset) {
    // With no entries nothing is written, which is what a pack emptied by PackDeleteFile needs.
    // Only count values are written, so the data-end slot of LoadTable never reaches the file.
    if (count == 0) return true;
    byte* raw = static_cast<byte*>(ClassQMemory::Alloc(count * 4));
    if (!raw) return false;
    for (dword i = 0; i < count; ++i)
        Put32(raw + i * 4, table[i]);
    file->Seek(offset);
    bool ok = file->Write(raw, count * 4);
    ClassQMemory::DeAlloc(raw);
    return ok;
}

} // namespace

int ClassQFile::PackAddFileData(const wchar16* name, const void* data, dword length, bool replace,
                                byte compression, dword time) {
    // A null name is refused as a failure on a valid pack and as no pack otherwise.
    if (!name) return PackValid() ? QPK_ERR_FAILED : QPK_ERR_NOPACK;
    char store[QPK_NAME_SIZE];
    StoreNameOf(store, name);
    return PackAddFileData(store, data, length, replace, compression, time);
}

int ClassQFile::PackAddFileData(const char* name, const void* data, dword length, bool replace,
                                byte compression, dword time) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    // Converting first means every later step works on the current format.
    if (IsOldPack() && !ConvertPackFile()) return QPK_ERR_FAILED;
    // The pack is about to change: an attached name index would no longer match it.
    m_packIndex = nullptr;
    if (!name) return QPK_ERR_FAILED;
    // Without data the entry is stored empty, whatever length was given.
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
    // A replaced entry keeps its place and the count; a new one goes after the last entry.
    if (!found) target = count;
    dword newCount = found ? count : count + 1;

    // Pack into a work block; the packed form is kept only when it saves more than 4 bytes.
    const byte* stored = static_cast<const byte*>(data);
    dword storedSize = length;
    byte method = QPK_METHOD_RAW;
    byte* work = nullptr;
    if (length && (compression == QPK_METHOD_LZW || compression == QPK_METHOD_ZLIB)) {
        // Room for the packer output: length plus one percent plus 12, at least 18. For example a
        // length of 1000 gives 1022; a packer that cannot fit reports failure and the raw bytes
        // are stored.
        dword capacity = length + length / 100 + 12;
        if (capacity < 18) capacity = 18;
        work = static_cast<byte*>(ClassQMemory::Alloc(capacity));
        if (!work) return QPK_ERR_MEMORY;
        dword packed = capacity;
        bool ok;
        if (compression == QPK_METHOD_LZW) {
            // LZW needs an instance for its dictionary tables, and a local one lives only for this
            // call.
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
    // timeGiven comes from the caller, such as the source file's modification time in PackAddFile;
    // timeWritten is always the device's current time.
    info.timeWritten = device.TimestampNow(false);

    dword* table = nullptr;
    dword dataEnd = 0;
    // The table is loaded only after packing; on a refused table the work block is freed before
    // returning.
    int rc = LoadTable(&table, &dataEnd);
    if (rc != QPK_OK) {
        ClassQMemory::DeAlloc(work);
        return rc;
    }
    // Record plus stored bytes, in 64 bits so that the size checks below cannot wrap.
    const uint64_t entrySize = static_cast<uint64_t>(QPK_RECORD_SIZE) + storedSize;
    uint64_t newDataEnd;
    dword start;
    bool ok = true;
    if (found) {
        start = table[target];
        dword oldSize = table[target + 1] - table[target];
        // When replacing, the later entries move by the difference between the new and the old
        // size. For example oldSize 100 and entrySize 60 move the data at table[target+1] to start
        // + 60 and lower every later offset, the data end included, by 40.
        newDataEnd = static_cast<uint64_t>(dataEnd) - oldSize + entrySize;
        if (newDataEnd + static_cast<uint64_t>(newCount) * 4 > 0xFFFFFFFFu) {
            ok = false;
        } else {
            dword from = table[target + 1];
            ok = MoveData(static_cast<dword>(start + entrySize), from, dataEnd - from, kMoveChunk);
            for (dword i = target + 1; i <= count; ++i)
                table[i] = static_cast<dword>(table[i] - oldSize + entrySize);
        }
    } else {
        // A new entry is written where the old table began; that table is written again after it.
        // Reusing the data-end slot table[count] as the new entry's offset makes the first
        // newCount values the new table.
        start = dataEnd;
        newDataEnd = dataEnd + entrySize;
        // Data and table together must still fit in a 32-bit file size.
        if (newDataEnd + static_cast<uint64_t>(newCount) * 4 > 0xFFFFFFFFu) ok = false;
        table[count] = start;
    }
    byte record[QPK_RECORD_SIZE];
    EncodeRecord(record, info);
    if (ok) {
        Seek(start);
        ok = Write(record, QPK_RECORD_SIZE) && (storedSize == 0 || Write(stored, storedSize));
    }
    // The order matters: the table goes at the new data end, then the header with the new count,
    // then the size is set exactly to data plus table. LoadTable finds the table by counting back
    // from the end of the file, so stale bytes left past a shrunk table would break the next load.
    ok = ok && WriteTable(this, table, newCount, static_cast<dword>(newDataEnd));
    ok = ok && WritePackHeader(newCount);
    ok = ok && SetSize(static_cast<dword>(newDataEnd + newCount * 4));
    ClassQMemory::DeAlloc(table);
    ClassQMemory::DeAlloc(work);
    return ok ? QPK_OK : QPK_ERR_FAILED;
}

int ClassQFile::PackAddFile(const wchar16* fileName, bool replace, byte compression) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    // The count is checked before any file is read, and an existing name without replace is
    // refused before the source is opened.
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
        // The whole source file is read into one block for PackAddFileData, which packs it.
        int rc = ReadBlock(&source, 0, size, &data);
        if (rc != QPK_OK) return rc;
    }
    Q_FILEINFO fi;
    // The modification date becomes the entry time; without file information the time is 0.
    dword time =
        source.GetInformation(&fi, nullptr, false) ? ClassQStd::DateTimeToTimestamp(&fi.modified) : 0;
    // The source is closed before the pack is written.
    source.Close();
    int rc = PackAddFileData(store, data, size, replace, compression, time);
    ClassQMemory::DeAlloc(data);
    return rc;
}

int ClassQFile::PackAddFile(const char* fileName, bool replace, byte compression) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    wchar16 w[QFILE_MAX_PATH];
    // A name that does not fit once widened counts as not found.
    if (!fileName || !Widen(w, QFILE_MAX_PATH, fileName)) return QPK_ERR_NOTFOUND;
    return PackAddFile(w, replace, compression);
}

int ClassQFile::PackDeleteFile(int index) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    // The index is checked before conversion; ConvertPackFile copies the entries in their order,
    // so the count and the index stay valid.
    if (index < 0 || static_cast<dword>(index) >= PackCount()) return QPK_ERR_NOTFOUND;
    if (IsOldPack() && !ConvertPackFile()) return QPK_ERR_FAILED;
    m_packIndex = nullptr;
    dword count = PackCount();
    dword* table = nullptr;
    dword dataEnd = 0;
    int rc = LoadTable(&table, &dataEnd);
    if (rc != QPK_OK) return rc;
    dword t = static_cast<dword>(index);
    dword start = table[t], end = table[t + 1], size = end - start;
    // The later entries move down over the deleted one. For example offsets H, H+40, H+100 with
    // end H+130, deleting index 1 of size 60, move the data at H+100 to H+40 and leave the table
    // H, H+40 with end H+70.
    bool ok = MoveData(start, end, dataEnd - end, kMoveChunk);
    for (dword i = t; i < count; ++i)
        table[i] = table[i + 1] - size;
    dword newDataEnd = dataEnd - size;
    ok = ok && WriteTable(this, table, count - 1, newDataEnd);
    ok = ok && WritePackHeader(count - 1);
    ok = ok && SetSize(newDataEnd + (count - 1) * 4);
    ClassQMemory::DeAlloc(table);
    return ok ? QPK_OK : QPK_ERR_FAILED;
}

int ClassQFile::PackDeleteFile(const char* name) {
    if (!PackValid()) return QPK_ERR_NOPACK;
    dword index;
    // The name is looked up first and the index does the rest.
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
    // The cached header is changed before it is written; WritePackHeader writes that vendor word,
    // and the flush pushes the header out of the stdio buffer.
    Put32(m_packHeader + 4, QFile_LongFCC(vendor));
    return WritePackHeader(PackCount()) && fflush(m_file) == 0;
}

bool ClassQFile::PackChangeVendor(const wchar16* vendor) {
    if (!vendor) return false;
    char v[5];
    // The wide vendor goes through the same four-character code that the narrow overload stores,
    // as four characters and a terminator.
    QFile_CharFCC(v, QFile_LongFCC(vendor));
    return PackChangeVendor(v);
}

bool ClassQFile::ConvertPackFile() {
    if (!PackValid()) return false;
    if (!IsOldPack()) return true;
    wchar16 pack[QFILE_MAX_PATH], temp[QFILE_MAX_PATH];
    memcpy(pack, m_path, sizeof(pack));
    ClassQStd::StrCpy(temp, pack, QFILE_MAX_PATH);
    // The temporary file is the pack path with "_tmp" appended; a path with no room for it refuses
    // the conversion.
    if (!ClassQStd::StrCat(temp, u"_tmp", QFILE_MAX_PATH)) return false;
    // A leftover temporary file blocks the conversion until it is removed.
    if (Exists(temp)) return false;

    dword count = PackCount();
    dword fileSize = Size();
    byte header[QPK_HEADER_SIZE];
    // The new header keeps the old vendor and takes the current version.
    MakeHeader(header, kMagic, Get32(m_packHeader + 4), QPK_VERSION, count);
    ClassQFile out;
    if (!out.New(temp)) return false;
    bool ok = out.Write(header, QPK_HEADER_SIZE);
    dword* table = count ? static_cast<dword*>(ClassQMemory::Alloc(count * 4)) : nullptr;
    byte* chunk = static_cast<byte*>(ClassQMemory::Alloc(kMoveChunk));
    if (!chunk || (count && !table)) ok = false;
    for (dword i = 0; ok && i < count; ++i) {
        QPK_FILEINFO info;
        ok = PackGetFileInfo(&info, static_cast<int>(i), false);
        if (!ok) break;
        // The stored bytes must lie inside the old pack.
        if (info.dataOffset > fileSize || fileSize - info.dataOffset < info.storedSize) {
            ok = false;
            break;
        }
        // Entries follow each other from the header on, so each offset is simply the current end
        // of the new file, which matches the rules LoadTable checks.
        table[i] = out.Tell();
        byte record[QPK_RECORD_SIZE];
        EncodeRecord(record, info);
        ok = out.Write(record, QPK_RECORD_SIZE);
        // Stored bytes are copied in chunks, for example 70000 bytes as 32768, 32768 and 4464.
        for (dword done = 0; ok && done < info.storedSize; done += kMoveChunk) {
            dword len = info.storedSize - done < kMoveChunk ? info.storedSize - done : kMoveChunk;
            Seek(info.dataOffset + done);
            ok = Read(chunk, len) && out.Write(chunk, len);
        }
    }
    ok = ok && WriteTable(&out, table, count, out.Tell());
    // A null argument flushes every open output stream, the new file included.
    ok = ok && fflush(nullptr) == 0;
    out.Close();
    ClassQMemory::DeAlloc(table);
    ClassQMemory::DeAlloc(chunk);
    if (!ok) {
        // On failure only the temporary file is removed and the open pack stays as it was.
        out.Delete(temp);
        return false;
    }
    // One rename replaces the pack, so that no failure leaves us without it.
    Close();
    // The pack is reopened whether or not the rename worked; the result is true only when the
    // rename worked and the reopened pack is valid and in the current format.
    bool renamed = Rename(pack, temp);
    if (!renamed) Delete(temp);
    bool reopened = Open(pack, QFILE_MODE_READWRITE);
    return renamed && reopened && PackValid() && !IsOldPack();
}
