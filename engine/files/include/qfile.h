// The engine's file object: one open file (plain or resource pack), one folder listing and a
// current folder that relative names are resolved against.
//
// Names are 16-bit texts inside; every operation that takes a name also has an 8-bit form.
// Slash and backslash both separate folders, so names written for other systems work as they are.
// Plain file and folder operations answer true (1) on success and false (0) on failure; the pack
// operations answer the small result codes QPK_* below (0 is success).
#ifndef QARN_ENGINE_QFILE_H
#define QARN_ENGINE_QFILE_H

#include <dirent.h>

#include <cstddef>
#include <cstdio>
#include <vector>

#include "qarn_types.h"
#include "qstd.h"

// Characters of the path and current-folder buffers, terminator included.
#define QFILE_MAX_PATH 512
// Resolved names go to the system as 8-bit texts of at most this many characters; longer names
// are refused (the operation fails) rather than cut, so that a cut name never opens another file.
#define QFILE_MAX_SYSNAME 255

// Open modes of ClassQFile::Open.
enum {
    QFILE_MODE_READWRITE = 0, // existing file, read and write ("r+b")
    QFILE_MODE_READ = 1,      // existing file, read only ("rb")
    QFILE_MODE_WRITE = 2,     // create or empty, write ("wb")
    QFILE_MODE_READWRITE2 = 3 // as 0
};

// Attribute bits of ClassQFile::GetAttributes.
enum { QFILE_ATTR_EXISTS = 0x01, QFILE_ATTR_READONLY = 0x02, QFILE_ATTR_FOLDER = 0x20 };

// Result codes of the pack operations.
enum {
    QPK_OK = 0,
    QPK_ERR_FAILED = 1,
    QPK_ERR_MEMORY = 2,
    QPK_ERR_NOPACK = 5,
    QPK_ERR_FULL = 6,
    QPK_ERR_NOTFOUND = 7,
    QPK_ERR_UNPACK = 8,
    QPK_ERR_EXISTS = 9
};

// Compression methods of pack entries.
enum { QPK_METHOD_RAW = 0, QPK_METHOD_LZW = 1, QPK_METHOD_ZLIB = 2 };

// Sizes of the pack format.
#define QPK_HEADER_SIZE 28
#define QPK_RECORD_SIZE 92
#define QPK_NAME_SIZE 64
#define QPK_OLD_HEADER_SIZE 32
#define QPK_OLD_RECORD_SIZE 152
#define QPK_VERSION 200
#define QPK_OLD_VERSION 100
// PackAddFile refuses to add to a pack that holds more entries than this.
#define QPK_MAX_ENTRIES 32767
// No entry unpacks to more than this many bytes; a larger size in a record is refused as hostile.
#define QPK_MAX_UNPACKED (256u * 1024u * 1024u)
// The fixed addend of the header checksum; part of the pack format, the same in every reader and
// writer, so it must never change.
#define QPK_CHECKSUM_ADDEND 0x5141524Eu

struct Q_FILEINFO {
    dword attributes;    // as GetAttributes
    Q_DATETIME changed;  // status-change time
    Q_DATETIME modified; // last modification time
};

// One entry's record, as the 92 bytes on disk (little-endian); the engine always converts
// explicitly between the two, so the struct is only the in-memory form.
struct QPK_FILEINFO {
    dword recordSize;         // 92
    char name[QPK_NAME_SIZE]; // store name, zero-terminated and zero-padded
    dword dataOffset;         // 0 on disk; when read: record offset + record size
    dword unpackedSize;
    dword storedSize; // bytes that follow the record
    byte compression; // QPK_METHOD_*
    byte reserved1;
    word reserved2;
    dword timeGiven;   // time given by the writer (seconds since 1970, UTC)
    dword timeWritten; // time of writing (seconds since 1970, UTC)
};

class ClassQFile {
  public:
    ClassQFile();
    ~ClassQFile();
    ClassQFile(const ClassQFile&) = delete;
    ClassQFile& operator=(const ClassQFile&) = delete;

    // ---- Names ----
    // In place: keeps what follows the last slash or backslash.
    static void GetFileName(char* text);
    static void GetFileName(wchar16* text);
    // In place: cuts after the last slash or backslash (it stays) and turns backslashes to slashes.
    static void GetFolderName(char* text);
    static void GetFolderName(wchar16* text);
    // The resolved name of the open file (empty when none was opened).
    const wchar16* GetFilePath() const { return m_path; }

    // ---- Files ----
    bool Open(const wchar16* name, byte mode);
    bool Open(const char* name, byte mode);
    bool New(const wchar16* name);
    bool New(const char* name);
    // False when bytes still buffered could not be written (a full disk): the file is short.
    bool Close();
    bool Read(void* buffer, dword n);
    bool Write(const void* buffer, dword n);
    void Seek(dword offset);
    dword Tell();
    // Null or the open file's own name: the open file's size, position kept.
    dword Size(const wchar16* name = nullptr);
    dword SizeC(const char* name);
    bool SetSize(dword size);
    bool MoveData(dword destination, dword source, dword n, dword chunk);
    bool Delete(const wchar16* name);
    bool Delete(const char* name);
    // Renames the file named by oldName to newName.
    bool Rename(const wchar16* newName, const wchar16* oldName);
    bool Rename(const char* newName, const char* oldName);
    // Null asks about the open file.
    dword GetAttributes(const wchar16* name = nullptr);
    dword GetAttributesC(const char* name);
    bool IsFolder(const wchar16* name);
    bool IsFolder(const char* name);
    bool Exists(const wchar16* name);
    bool Exists(const char* name);
    bool GetInformation(Q_FILEINFO* info, const wchar16* name = nullptr, bool local = false);
    bool GetInformationC(Q_FILEINFO* info, const char* name, bool local = false);

    // ---- Folders ----
    void SetCurrentFolder(const wchar16* name);
    void SetCurrentFolder(const char* name);
    const wchar16* GetCurrentFolder();
    const char* GetCurrentFolderC();
    bool NewFolder(const wchar16* name);
    bool NewFolder(const char* name);
    bool DeleteFolder(const wchar16* name);
    bool DeleteFolder(const char* name);
    bool RenameFolder(const wchar16* newName, const wchar16* oldName);
    bool RenameFolder(const char* newName, const char* oldName);
    // The pattern is accepted but not applied: every entry is listed, "." and ".." included.
    bool OpenFolder(const wchar16* folder, const wchar16* pattern = u"*.*");
    bool OpenFolder(const char* folder, const char* pattern = "*.*");
    // The next entry's name into a buffer of QFILE_MAX_PATH characters; false (and an empty
    // name) at the end, which also closes the listing.
    bool ReadFolder(wchar16* name);
    bool ReadFolder(char* name);
    void CloseFolder();

    // ---- Resource packs ----
    bool PackValid();
    dword PackContainFiles();
    // Four vendor characters and a terminator.
    bool PackGetVendor(char* vendor);
    bool PackGetVendor(wchar16* vendor);
    // Creates an empty pack and leaves it open; vendor null means "FREE".
    int PackNew(const wchar16* name, const wchar16* vendor = nullptr);
    int PackNew(const char* name, const char* vendor = nullptr);
    bool ConvertPackFile();

    bool PackGetFileInfo(QPK_FILEINFO* info, int index, bool local = false);
    bool PackGetFileInfo(QPK_FILEINFO* info, const char* name, bool local = false);
    bool PackGetFileInfo(QPK_FILEINFO* info, const wchar16* name, bool local = false);
    bool PackSearchFile(const char* name, dword* index);
    bool PackSearchFile(const wchar16* name, dword* index);
    // The unpacked entry in a new block from ClassQMemory::Alloc; the caller frees it with
    // ClassQMemory::DeAlloc.
    int PackGetFileData(byte** buffer, dword* size, int index);
    int PackGetFileData(byte** buffer, dword* size, const char* name);
    int PackGetFileData(byte** buffer, dword* size, const wchar16* name);
    int PackExtractFile(const wchar16* folder, int index, bool overwrite);
    int PackExtractFile(const char* folder, int index, bool overwrite);
    int PackExtractFile(const wchar16* folder, const wchar16* name, bool overwrite);
    int PackExtractFile(const char* folder, const char* name, bool overwrite);
    // The name index (count x 64 bytes from ClassQMemory::Alloc) belongs to the caller, who frees
    // it with ClassQMemory::DeAlloc after detaching it (Close, Open, New or a writing operation).
    byte* PackBuildIndex();
    void PackUseIndex(byte* index);

    int PackAddFileData(const wchar16* name, const void* data, dword length, bool replace, byte compression,
                        dword time);
    int PackAddFileData(const char* name, const void* data, dword length, bool replace, byte compression,
                        dword time);
    int PackAddFile(const wchar16* fileName, bool replace, byte compression);
    int PackAddFile(const char* fileName, bool replace, byte compression);
    int PackDeleteFile(int index);
    int PackDeleteFile(const char* name);
    int PackDeleteFile(const wchar16* name);
    bool PackChangeVendor(const char* vendor);
    bool PackChangeVendor(const wchar16* vendor);

  private:
    bool Resolve(wchar16* out, const wchar16* name);
    bool ResolveSys(char* out, const wchar16* name);
    template <typename C> bool ReadFolderInto(C* name);
    template <typename C> int PackGetNamedData(byte** buffer, dword* size, const C* name);
    template <typename C> int PackExtractNamed(const C* folder, const C* name, bool overwrite);
    void DetectPack();
    bool IsOldPack() const;
    dword PackCount() const;
    bool RecordAt(dword at, dword tableStart, QPK_FILEINFO* info);
    bool IndexedSearch(const char* store, dword packCount, dword* index);
    int LoadTable(dword** table, dword* dataEnd);
    bool WritePackHeader(dword count);
    bool PackRewriteSource(char* sys, int* fd);
    int PackSplice(dword target, const byte* record, const byte* stored, dword storedSize);
    bool ReopenPack();

    FILE* m_file;                       // the open file, null when none
    DIR* m_dir;                         // the open folder listing
    byte m_packHeader[QPK_HEADER_SIZE]; // header copy of the open pack
    wchar16 m_path[QFILE_MAX_PATH];     // resolved name of the open file
    wchar16 m_folder[QFILE_MAX_PATH];   // current folder, ending in "/"; empty until needed
    char m_folderC[QFILE_MAX_PATH];     // 8-bit copy, filled by GetCurrentFolderC
    byte* m_packIndex;                  // attached name index, not owned
    // Names the attached index's block can hold: an index attached to a pack that has grown since
    // is never read beyond its own end.
    dword m_indexEntries;
    // Hash slots over the attached index's names (entry + 1, 0 empty; the first entry of each
    // name only), made for m_hashedIndex with m_hashedCount entries.
    std::vector<dword> m_indexSlots;
    const byte* m_hashedIndex;
    dword m_hashedCount;
    byte m_fileOpen;
    byte m_folderOpen;
    byte m_packValid;
    byte m_lastOp; // 1 read, 2 write: a C stream needs a seek between the two; 3 a seek failed
};

// Resolves a name against the current folder (filling it first when empty) into out, which holds
// QFILE_MAX_PATH characters; a null name gives path. False when the result does not fit.
bool QFile_CheckFileName(wchar16* out, const wchar16* name, const wchar16* path, wchar16* folder);
// Four characters as a little-endian 32-bit value, and back (four characters and a terminator).
dword QFile_LongFCC(const char* fcc);
dword QFile_LongFCC(const wchar16* fcc);
void QFile_CharFCC(char* out, dword value);
void QFile_CharFCC(wchar16* out, dword value);
// Reduces a name to its store name in out (QPK_NAME_SIZE characters).
void QFile_CheckStoreName(char* out, const char* name);
void QFile_CheckStoreName(wchar16* out, const wchar16* name);
// The pack header checksum over any data.
dword QFile_QuickChecksum(const void* data, dword length);
// The current folder of the process followed by "/" as 16-bit text, cut to capacity characters with the
// terminator; only "/" when the folder cannot be had or does not fit.
void GetPath(wchar16* out, size_t capacity);

#endif
