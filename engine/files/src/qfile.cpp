// Plain files, names and folders of ClassQFile; the pack operations live in qpack*.cpp.
#include "qfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstring>
#include <ctime>

#include "qfile_internal.h"
#include "qmemory.h"

namespace qfile_detail {

// Copies an 8-bit name into outSize 16-bit units. A length of outSize or more leaves no room for
// the terminator, so the name is refused with an empty out rather than cut. For example, with
// outSize 512 a 511-character name fits and a 512-character one fails.
bool Widen(wchar16* out, size_t outSize, const char* in) {
    if (ClassQStd::StrLen(in, dword(outSize)) >= outSize) {
        out[0] = 0;
        return false;
    }
    ClassQStd::StrCpy(out, in, int32_t(outSize));
    return true;
}

// Copies unit by unit and checks the room for the terminator before each unit. With outSize 256
// (QFILE_MAX_SYSNAME + 1), a 255-unit name fits and a 256-unit name fails with an empty out.
bool NarrowName(char* out, size_t outSize, const wchar16* in) {
    size_t n = 0;
    for (; in[n]; ++n) {
        // A unit beyond 8 bits would name another file once cut down, so such names are refused.
        if (n + 1 >= outSize || in[n] > 0xFF) {
            out[0] = 0;
            return false;
        }
        out[n] = static_cast<char>(in[n]);
    }
    out[n] = 0;
    return true;
}

bool IsSeparator(wchar16 c) {
    return c == u'/' || c == u'\\';
}

// A leading slash or backslash, or a drive form such as "C:/" or "C:\", counts as absolute. The
// name[0] test stops an empty name from being read past its terminator, and "C:" alone is
// relative.
bool IsAbsolute(const wchar16* name) {
    if (IsSeparator(name[0])) return true;
    return name[0] && name[1] == u':' && IsSeparator(name[2]);
}

// Gives a stream over a plain file or null. The descriptor is closed on every failing path.
// O_CLOEXEC keeps it out of programs started later.
FILE* OpenRegular(const char* sys, int flags, const char* mode) {
    // Opened without blocking, so that a FIFO or device under the name cannot stall the caller,
    // and kept only when it is a plain file.
    int fd = open(sys, flags | O_NONBLOCK | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    struct stat st;
    int fl = fcntl(fd, F_GETFL);
    // The check runs on the opened descriptor, not on the name, so the file checked is the file
    // used. O_NONBLOCK is cleared again so that later reads and writes block as usual.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || fl < 0 || fcntl(fd, F_SETFL, fl & ~O_NONBLOCK) != 0) {
        close(fd);
        return nullptr;
    }
    // The stdio mode must agree with the open flags the caller passes; a failed fdopen still
    // releases the descriptor.
    FILE* f = fdopen(fd, mode);
    if (!f) close(fd);
    return f;
}

} // namespace qfile_detail

using namespace qfile_detail;

namespace {

// Fills the current folder lazily, only when it is empty. Once set, it no longer follows the
// process's own folder.
void FillFolder(wchar16* folder) {
    if (!folder[0]) GetPath(folder, QFILE_MAX_PATH);
}

// The zeroed struct is what a failed conversion leaves: year 1900, month 1, day 0, time 00:00:00.
void ToDateTime(Q_DATETIME* out, time_t t, bool local) {
    struct tm tmv;
    memset(&tmv, 0, sizeof(tmv));
    if (local)
        localtime_r(&t, &tmv);
    else
        gmtime_r(&t, &tmv);
    out->year = static_cast<dword>(tmv.tm_year + 1900);
    out->month = static_cast<byte>(tmv.tm_mon + 1);
    out->day = static_cast<byte>(tmv.tm_mday);
    out->hour = static_cast<byte>(tmv.tm_hour);
    out->minute = static_cast<byte>(tmv.tm_min);
    out->second = static_cast<byte>(tmv.tm_sec);
}

// READONLY reflects only the owner's write bit, not whether this process may write. Mode 0444
// gives 0x03, and a folder with mode 0755 gives 0x21.
dword AttributesOf(const struct stat& st) {
    dword a = QFILE_ATTR_EXISTS;
    if (!(st.st_mode & S_IWUSR)) a |= QFILE_ATTR_READONLY;
    if (S_ISDIR(st.st_mode)) a |= QFILE_ATTR_FOLDER;
    return a;
}

// cut is the index after the last separator, and the tail is moved with its terminator. For
// "a/b\c.txt", cut is 4 and i is 9, so 6 units move and "c.txt" remains. A text with no separator
// is left as it is.
template <typename C> void FileNameOf(C* text) {
    size_t cut = 0, i = 0;
    for (; text[i] && i < QSTD_MAX_LEN; ++i)
        if (text[i] == '/' || text[i] == '\\') cut = i + 1;
    if (cut) memmove(text, text + cut, (i - cut + 1) * sizeof(C));
}

// "a\b\c.txt" becomes "a/b/". A text with no separator becomes empty, because cut stays 0.
template <typename C> void FolderNameOf(C* text) {
    size_t cut = 0, i = 0;
    for (; text[i] && i < QSTD_MAX_LEN; ++i) {
        if (text[i] == '\\') text[i] = '/';
        if (text[i] == '/') cut = i + 1;
    }
    text[cut] = 0;
}

} // namespace

// ---- Free functions ----

bool QFile_CheckFileName(wchar16* out, const wchar16* name, const wchar16* path, wchar16* folder) {
    // out is emptied first, so every failing return leaves an empty text. A null name gives the
    // open file's own resolved name.
    out[0] = 0;
    if (!name) {
        size_t n = ClassQStd::StrLen(path, QFILE_MAX_PATH);
        if (n >= QFILE_MAX_PATH) return false;
        memcpy(out, path, n * sizeof(wchar16));
        out[n] = 0;
        return true;
    }
    size_t n = 0;
    // Absolute names are taken as given. Relative names get the current folder, which ends in "/",
    // put in front.
    if (!IsAbsolute(name)) {
        FillFolder(folder);
        n = ClassQStd::StrLen(folder, QFILE_MAX_PATH);
        if (n >= QFILE_MAX_PATH) return false;
        memcpy(out, folder, n * sizeof(wchar16));
    }
    for (size_t i = 0; name[i]; ++i) {
        // n + 1 keeps room for the terminator. For example, folder "/home/" and name "x\y" give
        // "/home/x/y". Backslashes are turned only in the name, not in the folder part.
        if (n + 1 >= QFILE_MAX_PATH) {
            out[0] = 0;
            return false;
        }
        out[n++] = name[i] == u'\\' ? u'/' : name[i];
    }
    out[n] = 0;
    return true;
}

// A text shorter than four characters ends at its terminator; nothing after it is read.
template <typename C> static dword LongFCCOf(const C* fcc) {
    // Each character's low byte fills one byte, first character lowest: "AB" gives 0x4241. 16-bit
    // units lose their high byte.
    dword v = 0;
    for (int i = 0; i < 4 && fcc[i]; ++i)
        v |= static_cast<dword>(fcc[i] & 0xFF) << (8 * i);
    return v;
}

dword QFile_LongFCC(const char* fcc) {
    return LongFCCOf(fcc);
}
dword QFile_LongFCC(const wchar16* fcc) {
    return LongFCCOf(fcc);
}

// Writes five units, always terminated. 0x4241 gives 'A', 'B' and three zeros, which reads as the
// text "AB".
template <typename C> static void CharFCCOf(C* out, dword value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<C>((value >> (8 * i)) & 0xFF);
    out[4] = 0;
}

void QFile_CharFCC(char* out, dword value) {
    CharFCCOf(out, value);
}
void QFile_CharFCC(wchar16* out, dword value) {
    CharFCCOf(out, value);
}

// ---- ClassQFile: life and names ----

ClassQFile::ClassQFile()
    : m_file(nullptr), m_dir(nullptr), m_packIndex(nullptr), m_indexEntries(0), m_hashedIndex(nullptr),
      m_hashedCount(0), m_fileOpen(0), m_folderOpen(0), m_packValid(0), m_lastOp(0) {
    // Every member starts in the closed state, so the destructor's Close and CloseFolder do
    // nothing on an object that never opened anything.
    memset(m_packHeader, 0, sizeof(m_packHeader));
    m_path[0] = 0;
    m_folder[0] = 0;
    m_folderC[0] = 0;
}

// Close's result is dropped here. Callers that must know whether buffered bytes reached the disk
// call Close themselves first.
ClassQFile::~ClassQFile() {
    Close();
    CloseFolder();
}

void ClassQFile::GetFileName(char* text) {
    FileNameOf(text);
}
void ClassQFile::GetFileName(wchar16* text) {
    FileNameOf(text);
}
void ClassQFile::GetFolderName(char* text) {
    FolderNameOf(text);
}
void ClassQFile::GetFolderName(wchar16* text) {
    FolderNameOf(text);
}

bool ClassQFile::Resolve(wchar16* out, const wchar16* name) {
    return QFile_CheckFileName(out, name, m_path, m_folder);
}

// The 255-character limit applies after the current folder is put in front, so a short relative
// name can fail under a deep folder.
bool ClassQFile::ResolveSys(char* out, const wchar16* name) {
    wchar16 full[QFILE_MAX_PATH];
    if (!Resolve(full, name)) return false;
    return NarrowName(out, QFILE_MAX_SYSNAME + 1, full);
}

// 8-bit forms: the name is widened on a local buffer (a null name stays null); a name that does
// not fit fails.
#define QFILE_WIDEN(var, src)                                                                                \
    wchar16 var##Buf[QFILE_MAX_PATH];                                                                        \
    const wchar16* var = nullptr;                                                                            \
    if (src) {                                                                                               \
        if (!Widen(var##Buf, QFILE_MAX_PATH, src)) return false;                                             \
        var = var##Buf;                                                                                      \
    }

// ---- Files ----

bool ClassQFile::Open(const wchar16* name, byte mode) {
    // Modes 0 and 3 share both entries. Only mode 2 creates, so the other modes fail on a missing
    // file.
    static const char* const modes[] = {"r+b", "rb", "wb", "r+b"};
    static const int flags[] = {O_RDWR, O_RDONLY, O_WRONLY | O_CREAT | O_TRUNC, O_RDWR};
    // Closing comes first, so a failed Open still leaves the previous file closed.
    Close();
    if (mode > 3 || !name) return false;
    wchar16 full[QFILE_MAX_PATH];
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!Resolve(full, name) || !NarrowName(sys, sizeof(sys), full)) return false;
    m_file = OpenRegular(sys, flags[mode], modes[mode]);
    if (!m_file) return false;
    m_fileOpen = 1;
    m_lastOp = 0;
    // Copies the whole buffer; full is terminated within it, so m_path holds the resolved name.
    memcpy(m_path, full, sizeof(full));
    DetectPack();
    // Whatever DetectPack did, the caller starts at offset 0 and m_lastOp is reset by the seek.
    Seek(0);
    return true;
}

bool ClassQFile::Open(const char* name, byte mode) {
    // A null or over-long 8-bit name fails inside the macro before the wide form runs.
    QFILE_WIDEN(w, name);
    if (!w) return false;
    return Open(w, mode);
}

bool ClassQFile::New(const wchar16* name) {
    Close();
    if (!name) return false;
    wchar16 full[QFILE_MAX_PATH];
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!Resolve(full, name) || !NarrowName(sys, sizeof(sys), full)) return false;
    // "w+b" lets a newly made file be read back. No pack detection runs, as the file is empty.
    m_file = OpenRegular(sys, O_RDWR | O_CREAT | O_TRUNC, "w+b");
    if (!m_file) return false;
    m_fileOpen = 1;
    m_lastOp = 0;
    memcpy(m_path, full, sizeof(full));
    return true;
}

bool ClassQFile::New(const char* name) {
    QFILE_WIDEN(w, name);
    if (!w) return false;
    return New(w);
}

// The pack index is only detached, not freed; the caller owns it.
bool ClassQFile::Close() {
    // Buffered bytes reach the file only here: a full disk shows up as a failed close.
    bool ok = !m_file || fclose(m_file) == 0;
    m_file = nullptr;
    m_fileOpen = 0;
    m_packValid = 0;
    m_packIndex = nullptr;
    m_lastOp = 0;
    memset(m_packHeader, 0, sizeof(m_packHeader));
    return ok;
}

// A short read answers false, but the bytes already read stay in buffer and the position has
// advanced past them.
bool ClassQFile::Read(void* buffer, dword n) {
    if (!m_file || n == 0 || !buffer || m_lastOp == 3) return false;
    // A C stream needs a positioning call between writing and reading; seeking to the current
    // position satisfies that without moving.
    if (m_lastOp == 2 && fseeko(m_file, 0, SEEK_CUR) != 0) return false;
    m_lastOp = 1;
    return fread(buffer, 1, n, m_file) == n;
}

bool ClassQFile::Write(const void* buffer, dword n) {
    if (!m_file || n == 0 || !buffer || m_lastOp == 3) return false;
    if (m_lastOp == 1 && fseeko(m_file, 0, SEEK_CUR) != 0) return false;
    m_lastOp = 2;
    return fwrite(buffer, 1, n, m_file) == n;
}

void ClassQFile::Seek(dword offset) {
    if (!m_file) return;
    // A seek that failed (it flushes buffered writes first) leaves the position unknown: reads
    // and writes then fail until the next seek succeeds, rather than landing somewhere else.
    m_lastOp = fseeko(m_file, static_cast<off_t>(offset), SEEK_SET) == 0 ? 0 : 3;
}

// An error answers 0, the same as the start of the file.
dword ClassQFile::Tell() {
    if (!m_file) return 0;
    off_t p = ftello(m_file);
    return p < 0 ? 0 : static_cast<dword>(p);
}

// A name that resolves to exactly m_path counts as the open file. The match is textual, so another
// spelling of the same file is opened separately.
dword ClassQFile::Size(const wchar16* name) {
    wchar16 full[QFILE_MAX_PATH];
    bool own = !name;
    if (!own) {
        if (!Resolve(full, name)) return 0;
        dword n = ClassQStd::StrLen(full, QFILE_MAX_PATH);
        own = m_file && n == ClassQStd::StrLen(m_path, QFILE_MAX_PATH) &&
              memcmp(full, m_path, n * sizeof(wchar16)) == 0;
    }
    if (own) {
        if (!m_file) return 0;
        // fstat does not see bytes still in the stream's buffer, so flush them first.
        if (m_lastOp == 2) fflush(m_file);
        struct stat st;
        if (fstat(fileno(m_file), &st) != 0) return 0;
        return static_cast<dword>(st.st_size);
    }
    // Other files go through OpenRegular. A missing file, a folder or a FIFO answers 0, the same
    // as an empty file.
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!NarrowName(sys, sizeof(sys), full)) return 0;
    FILE* f = OpenRegular(sys, O_RDONLY, "rb");
    if (!f) return 0;
    struct stat st;
    dword size = fstat(fileno(f), &st) == 0 ? static_cast<dword>(st.st_size) : 0;
    fclose(f);
    return size;
}

dword ClassQFile::SizeC(const char* name) {
    // A null 8-bit name stays null, so it means the open file.
    QFILE_WIDEN(w, name);
    return Size(w);
}

// With no open file this answers true. Otherwise the file is closed, cut by name and reopened
// read-write, whatever mode Open used; the reopening happens even when the cut failed.
bool ClassQFile::SetSize(dword size) {
    if (!m_file) return true;
    dword pos = Tell();
    char sys[QFILE_MAX_SYSNAME + 1];
    // If the name does not narrow, sys stays empty, so both the cut and the reopening are skipped
    // and the object ends closed.
    NarrowName(sys, sizeof(sys), m_path);
    // Bytes written but still buffered are part of what is cut; losing them is a failure.
    bool closed = fclose(m_file) == 0;
    m_file = nullptr;
    m_lastOp = 0;
    bool cut = closed && sys[0] && truncate(sys, static_cast<off_t>(size)) == 0;
    m_file = sys[0] ? OpenRegular(sys, O_RDWR, "r+b") : nullptr;
    if (!m_file) {
        m_fileOpen = 0;
        m_packValid = 0;
        m_packIndex = nullptr;
        return false;
    }
    // The position is kept inside the new size: with size 100, position 150 becomes 99. A size of
    // 0 keeps the old position.
    if (size > 0 && pos >= size) pos = size - 1;
    Seek(pos);
    return cut;
}

// Copies n bytes within the open file through one chunk-sized block and leaves the position after
// the last write.
bool ClassQFile::MoveData(dword destination, dword source, dword n, dword chunk) {
    if (!m_file) return false;
    if (n == 0 || destination == source) return true;
    // A chunk of 0 would divide by zero below.
    if (chunk == 0) return false;
    if (chunk > n) chunk = n;
    byte* buffer = static_cast<byte*>(ClassQMemory::Alloc(chunk));
    if (!buffer) return false;
    bool ok = true;
    // For example, n 10 and chunk 4 give three chunks at 0, 4 and 8, of lengths 4, 4 and 2. A move
    // toward the end copies them in the order 8, 4, 0.
    dword chunks = (n + chunk - 1) / chunk;
    for (dword k = 0; k < chunks && ok; ++k) {
        // Toward the start: first chunk first; toward the end: last (shortest) chunk first, so
        // that no chunk overwrites bytes still to be moved.
        dword i = destination < source ? k : chunks - 1 - k;
        dword at = i * chunk;
        dword len = n - at < chunk ? n - at : chunk;
        Seek(source + at);
        ok = Read(buffer, len);
        if (ok) {
            Seek(destination + at);
            ok = Write(buffer, len);
        }
    }
    ClassQMemory::DeAlloc(buffer);
    return ok;
}

bool ClassQFile::Delete(const wchar16* name) {
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!name || !ResolveSys(sys, name)) return false;
    // unlink refuses folders; they go through DeleteFolder. The open file is not closed by this.
    return unlink(sys) == 0;
}

bool ClassQFile::Delete(const char* name) {
    QFILE_WIDEN(w, name);
    return w && Delete(w);
}

// The new name comes first. rename replaces an existing file of that name and also moves folders,
// which is why RenameFolder reuses it.
bool ClassQFile::Rename(const wchar16* newName, const wchar16* oldName) {
    char to[QFILE_MAX_SYSNAME + 1], from[QFILE_MAX_SYSNAME + 1];
    if (!newName || !oldName || !ResolveSys(to, newName) || !ResolveSys(from, oldName)) return false;
    return rename(from, to) == 0;
}

bool ClassQFile::Rename(const char* newName, const char* oldName) {
    QFILE_WIDEN(n, newName);
    QFILE_WIDEN(o, oldName);
    return n && o && Rename(n, o);
}

dword ClassQFile::GetAttributes(const wchar16* name) {
    struct stat st;
    if (!name) {
        if (!m_file || fstat(fileno(m_file), &st) != 0) return 0;
        return AttributesOf(st);
    }
    char sys[QFILE_MAX_SYSNAME + 1];
    // stat follows links, so a link reports its target. 0 means the name is missing, cannot be
    // looked at or does not resolve.
    if (!ResolveSys(sys, name) || stat(sys, &st) != 0) return 0;
    return AttributesOf(st);
}

dword ClassQFile::GetAttributesC(const char* name) {
    QFILE_WIDEN(w, name);
    return GetAttributes(w);
}

bool ClassQFile::IsFolder(const wchar16* name) {
    return (GetAttributes(name) & QFILE_ATTR_FOLDER) != 0;
}

bool ClassQFile::IsFolder(const char* name) {
    return (GetAttributesC(name) & QFILE_ATTR_FOLDER) != 0;
}

bool ClassQFile::Exists(const wchar16* name) {
    return GetAttributes(name) != 0;
}
bool ClassQFile::Exists(const char* name) {
    return GetAttributesC(name) != 0;
}

bool ClassQFile::GetInformation(Q_FILEINFO* info, const wchar16* name, bool local) {
    if (!info) return false;
    struct stat st;
    if (!name) {
        if (!m_file || fstat(fileno(m_file), &st) != 0) return false;
    } else {
        char sys[QFILE_MAX_SYSNAME + 1];
        if (!ResolveSys(sys, name) || stat(sys, &st) != 0) return false;
    }
    info->attributes = AttributesOf(st);
    // st_ctime is the time of the last status change, not creation.
    ToDateTime(&info->changed, st.st_ctime, local);
    ToDateTime(&info->modified, st.st_mtime, local);
    return true;
}

bool ClassQFile::GetInformationC(Q_FILEINFO* info, const char* name, bool local) {
    QFILE_WIDEN(w, name);
    return GetInformation(info, w, local);
}

// ---- Folders ----

void ClassQFile::SetCurrentFolder(const wchar16* name) {
    if (!name) return;
    // The buffer is twice the path size, so a full folder joined with a long name cannot overflow
    // before folding. For example, folder "/a/b/" and name "../c\d" give "/a/b/../c/d/", which
    // folds to "/a/c/d/".
    wchar16 text[QFILE_MAX_PATH * 2];
    size_t n = 0;
    if (!IsAbsolute(name)) {
        FillFolder(m_folder);
        n = ClassQStd::StrLen(m_folder, QFILE_MAX_PATH);
        memcpy(text, m_folder, n * sizeof(wchar16));
    }
    for (size_t i = 0; name[i]; ++i) {
        // n + 2 keeps room for the trailing slash and the terminator.
        if (n + 2 >= QFILE_MAX_PATH * 2) return; // far too long: the folder stays as it was
        text[n++] = name[i] == u'\\' ? u'/' : name[i];
    }
    if (n == 0 || text[n - 1] != u'/') text[n++] = u'/';
    text[n] = 0;

    // Fold "./" and "../" segment by segment. The first segment is the root ("" before a
    // leading slash, or a drive such as "C:") and is never removed, so the folder cannot rise
    // above it; runs of slashes count as one separator.
    wchar16 out[QFILE_MAX_PATH * 2];
    size_t starts[QFILE_MAX_PATH * 2];
    size_t segs = 0, o = 0, i = 0;
    // Root segment.
    while (text[i] && text[i] != u'/')
        out[o++] = text[i++];
    out[o++] = u'/';
    starts[segs++] = 0;
    while (text[i]) {
        while (text[i] == u'/')
            ++i;
        if (!text[i]) break;
        size_t b = i;
        while (text[i] && text[i] != u'/')
            ++i;
        size_t len = i - b;
        if (len == 1 && text[b] == u'.') continue;
        if (len == 2 && text[b] == u'.' && text[b + 1] == u'.') {
            // segs > 1 protects the root segment: "/.." stays "/", and "C:/x/../.." becomes "C:/".
            if (segs > 1) o = starts[--segs];
            continue;
        }
        starts[segs++] = o;
        memcpy(out + o, text + b, len * sizeof(wchar16));
        o += len;
        out[o++] = u'/';
    }
    // The folded folder must fit QFILE_MAX_PATH with its terminator; otherwise the current folder
    // is kept.
    if (o >= QFILE_MAX_PATH) return;
    memcpy(m_folder, out, o * sizeof(wchar16));
    m_folder[o] = 0;
}

void ClassQFile::SetCurrentFolder(const char* name) {
    if (!name) return;
    wchar16 w[QFILE_MAX_PATH];
    // A name too long to widen leaves the current folder unchanged.
    if (!Widen(w, QFILE_MAX_PATH, name)) return;
    SetCurrentFolder(w);
}

const wchar16* ClassQFile::GetCurrentFolder() {
    FillFolder(m_folder);
    return m_folder;
}

const char* ClassQFile::GetCurrentFolderC() {
    FillFolder(m_folder);
    // The answer points at m_folderC, which the next call overwrites.
    ClassQStd::StrCpy(m_folderC, m_folder, int32_t(sizeof(m_folderC)));
    return m_folderC;
}

bool ClassQFile::NewFolder(const wchar16* name) {
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!name || !ResolveSys(sys, name)) return false;
    // Folders need search permission to be usable at all.
    return mkdir(sys, 0755) == 0;
}

bool ClassQFile::NewFolder(const char* name) {
    QFILE_WIDEN(w, name);
    return w && NewFolder(w);
}

bool ClassQFile::DeleteFolder(const wchar16* name) {
    char sys[QFILE_MAX_SYSNAME + 1];
    if (!name || !ResolveSys(sys, name)) return false;
    // rmdir removes only an empty folder.
    return rmdir(sys) == 0;
}

bool ClassQFile::DeleteFolder(const char* name) {
    QFILE_WIDEN(w, name);
    return w && DeleteFolder(w);
}

bool ClassQFile::RenameFolder(const wchar16* newName, const wchar16* oldName) {
    return Rename(newName, oldName);
}

bool ClassQFile::RenameFolder(const char* newName, const char* oldName) {
    return Rename(newName, oldName);
}

// Answers true even when the folder cannot be opened (then nothing is listed), and lists every
// entry whatever the pattern: callers that want some names pick them from the listing.
bool ClassQFile::OpenFolder(const wchar16* folder, const wchar16* pattern) {
    (void)pattern;
    CloseFolder();
    char sys[QFILE_MAX_SYSNAME + 1];
    // The listing opens only when the folder is given and resolves; m_folderOpen mirrors whether
    // m_dir is set.
    if (folder && ResolveSys(sys, folder)) {
        m_dir = opendir(sys);
        m_folderOpen = m_dir ? 1 : 0;
    }
    return true;
}

bool ClassQFile::OpenFolder(const char* folder, const char* pattern) {
    (void)pattern;
    wchar16 w[QFILE_MAX_PATH];
    // A null or over-long 8-bit folder closes any listing and answers true, as the wide form does.
    if (!folder || !Widen(w, QFILE_MAX_PATH, folder)) {
        CloseFolder();
        return true;
    }
    return OpenFolder(w);
}

// Entries come in the system's order, unsorted. The end closes the listing, so later calls keep
// answering false until OpenFolder runs again.
template <typename C> bool ClassQFile::ReadFolderInto(C* name) {
    if (!name) return false;
    name[0] = 0;
    struct dirent* e = m_dir ? readdir(m_dir) : nullptr;
    if (!e) {
        CloseFolder();
        return false;
    }
    ClassQStd::StrCpy(name, e->d_name, QFILE_MAX_PATH);
    return true;
}

bool ClassQFile::ReadFolder(wchar16* name) {
    return ReadFolderInto(name);
}
bool ClassQFile::ReadFolder(char* name) {
    return ReadFolderInto(name);
}

// Nothing happens when no listing is open, so the destructor can always call this.
void ClassQFile::CloseFolder() {
    if (m_dir) closedir(m_dir);
    m_dir = nullptr;
    m_folderOpen = 0;
}
