/*
 * Builds an HTTP request from target fields (host, path, port, agent, referer, credentials, gzip,
 * connection mode) plus a list of entries held in five parallel arrays that share one index. Add
 * copies each entry's name and bytes, and for file parts its file name and content type, into
 * ClassQMemory blocks that the request owns and the destructor frees. A text parameter has a null
 * file name and content type, while a file part always has both, so a non-null content type marks
 * a file part. ReadURL runs from the url constructor after DefaultData; it fills host, path and
 * port and appends the query's parameters.
 */
#include "qhttp_request.h"

#include "qconnect.h"
#include "qfile.h"
#include "qmemory.h"

#include <cstdio>
#include <cstring>

namespace {

const char DEFAULT_AGENT[] = "Qarn/2.86";

// A null text gives an allocated empty string, not null. Null comes back only when the text is too
// long or allocation fails.
char* copyText(const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    if (n >= 0x7FFFFFFFu) return nullptr;
    char* copy = static_cast<char*>(ClassQMemory::Alloc(dword(n + 1)));
    if (!copy) return nullptr;
    if (n) std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

// The part of a path after its last folder separator.
const char* baseName(const char* path) {
    // Both '/' and '\' count as separators, so "dir/sub\f.txt" gives "f.txt". A path ending in a
    // separator gives the empty text.
    const char* base = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\') base = p + 1;
    return base;
}

} // namespace

QHTTPRequest::QHTTPRequest()
    : valueLengths(nullptr), values(nullptr), fileNames(nullptr), names(nullptr), contentTypes(nullptr),
      count(0), capacity(0) {
    // DefaultData leaves path alone, so it is cleared here.
    path[0] = 0;
    DefaultData();
}

QHTTPRequest::QHTTPRequest(const char* url) : QHTTPRequest() {
    ReadURL(url);
}

QHTTPRequest::~QHTTPRequest() {
    for (dword i = 0; i < count; ++i) {
        ClassQMemory::DeAlloc(values[i]);
        ClassQMemory::DeAlloc(fileNames[i]);
        ClassQMemory::DeAlloc(names[i]);
        ClassQMemory::DeAlloc(contentTypes[i]);
    }
    ClassQMemory::DeAlloc(valueLengths);
    ClassQMemory::DeAlloc(values);
    ClassQMemory::DeAlloc(fileNames);
    ClassQMemory::DeAlloc(names);
    ClassQMemory::DeAlloc(contentTypes);
}

// Resets only the target fields; path and the entry list are kept.
void QHTTPRequest::DefaultData() {
    host[0] = 0;
    referer[0] = 0;
    userName[0] = 0;
    password[0] = 0;
    std::strcpy(userAgent, DEFAULT_AGENT);
    port = 80;
    gzip = false;
    connectionMode = QHTTP_CONNECTION_NONE;
}

bool QHTTPRequest::ExpandList(dword blocks) {
    // The sum is counted in 64 bits so it cannot wrap, and the cap keeps every byte size passed to
    // Alloc within a dword. Starting from capacity 0, one block gives QHTTP_LIST_BLOCK entries.
    const uint64_t entries = uint64_t(capacity) + uint64_t(blocks) * QHTTP_LIST_BLOCK;
    if (blocks == 0 || entries * sizeof(void*) > 0x7FFFFFFFu) return false;
    const dword n = dword(entries);
    dword* lengths = static_cast<dword*>(ClassQMemory::Alloc(n * dword(sizeof(dword))));
    void* arrays[4];
    bool ok = lengths != nullptr;
    for (void*& a : arrays) {
        a = ClassQMemory::Alloc(n * dword(sizeof(void*)));
        ok = ok && a;
    }
    // All five new arrays exist before any old one is freed, so a failure leaves the list
    // unchanged.
    if (!ok) {
        ClassQMemory::DeAlloc(lengths);
        for (void* a : arrays)
            ClassQMemory::DeAlloc(a);
        return false;
    }
    // Slots past count are zeroed, so they hold null pointers until Add fills them.
    std::memset(lengths, 0, n * sizeof(dword));
    for (void* a : arrays)
        std::memset(a, 0, n * sizeof(void*));
    if (count) {
        std::memcpy(lengths, valueLengths, count * sizeof(dword));
        std::memcpy(arrays[0], values, count * sizeof(void*));
        std::memcpy(arrays[1], fileNames, count * sizeof(void*));
        std::memcpy(arrays[2], names, count * sizeof(void*));
        std::memcpy(arrays[3], contentTypes, count * sizeof(void*));
    }
    ClassQMemory::DeAlloc(valueLengths);
    ClassQMemory::DeAlloc(values);
    ClassQMemory::DeAlloc(fileNames);
    ClassQMemory::DeAlloc(names);
    ClassQMemory::DeAlloc(contentTypes);
    valueLengths = lengths;
    values = static_cast<byte**>(arrays[0]);
    fileNames = static_cast<char**>(arrays[1]);
    names = static_cast<char**>(arrays[2]);
    contentTypes = static_cast<char**>(arrays[3]);
    capacity = n;
    return true;
}

bool QHTTPRequest::Add(const char* name, const void* data, dword length, const char* fileName,
                       const char* contentType, bool filePart) {
    if (length && !data) return false;
    // The list grows by one block only when every slot is in use.
    if (count == capacity && !ExpandList(1)) return false;
    char generated[32];
    char type[QHTTP_MIME_TYPE];
    // A zero-length value still gets a one-byte block, so a null value always means a failed
    // allocation.
    byte* value = static_cast<byte*>(ClassQMemory::Alloc(length ? length : 1));
    char* nameCopy = copyText(name);
    char* fileCopy = nullptr;
    char* typeCopy = nullptr;
    if (filePart) {
        // An unnamed part is named after its position: the third entry becomes "file3".
        if (!fileName) std::snprintf(generated, sizeof generated, "file%u", unsigned(count + 1));
        if (!contentType) {
            // With a null fileName the char overload gives application/octet-stream, so a file
            // part's content type is never null.
            GetMimeType(type, fileName);
            contentType = type;
        }
        fileCopy = copyText(fileName ? fileName : generated);
        typeCopy = copyText(contentType);
    }
    // Nothing is stored until every copy exists. On failure all copies are freed and count stays
    // the same.
    if (!value || !nameCopy || (filePart && (!fileCopy || !typeCopy))) {
        ClassQMemory::DeAlloc(value);
        ClassQMemory::DeAlloc(nameCopy);
        ClassQMemory::DeAlloc(fileCopy);
        ClassQMemory::DeAlloc(typeCopy);
        return false;
    }
    if (length) std::memcpy(value, data, length);
    valueLengths[count] = length;
    values[count] = value;
    names[count] = nameCopy;
    fileNames[count] = fileCopy;
    contentTypes[count] = typeCopy;
    ++count;
    return true;
}

bool QHTTPRequest::AddParam(const char* name, const char* text) {
    const size_t n = text ? std::strlen(text) : 0;
    // Keeps the length within the dword that Add takes.
    if (n > 0x7FFFFFFFu) return false;
    return Add(name, text, dword(n), nullptr, nullptr, false);
}

bool QHTTPRequest::AddParam(const char* name, int32_t value) {
    char text[16];
    // Sixteen bytes hold any int32_t in decimal, such as "-2147483648" with its terminator.
    std::snprintf(text, sizeof text, "%d", int(value));
    return AddParam(name, text);
}

bool QHTTPRequest::AddData(const char* name, const void* data, dword length, const char* fileName,
                           const char* contentType) {
    return Add(name, data, length, fileName, contentType, true);
}

bool QHTTPRequest::AddFile(const char* name, const char* filePath, const char* contentType) {
    if (!filePath) return false;
    ClassQFile file;
    const dword size = file.SizeC(filePath);
    // A size of zero is refused before the file is opened.
    if (size == 0 || !file.Open(filePath, 1)) return false;
    byte* data = static_cast<byte*>(ClassQMemory::Alloc(size));
    bool ok = data && file.Read(data, size);
    file.Close();
    // The part names the file, not where it lies on this machine.
    if (ok) ok = AddData(name, data, size, baseName(filePath), contentType);
    // Add keeps its own copy, so the read block is freed whether or not adding worked.
    ClassQMemory::DeAlloc(data);
    return ok;
}

bool QHTTPRequest::AddFile(const char* name, ClassQFile* file, const char* contentType) {
    if (!file) return false;
    const dword size = file->Size();
    if (size == 0) return false;
    char filePath[1024];
    const wchar16* wide = file->GetFilePath();
    size_t i = 0;
    // The wide path is narrowed only to take its base name: at most 1023 characters are kept, and
    // non-ASCII ones become '?'.
    for (; wide && wide[i] && i + 1 < sizeof filePath; ++i)
        filePath[i] = wide[i] < 0x80 ? char(wide[i]) : '?';
    filePath[i] = 0;
    byte* data = static_cast<byte*>(ClassQMemory::Alloc(size));
    // The caller's file is read but not closed here.
    bool ok = data && file->Read(data, size);
    if (ok) ok = AddData(name, data, size, baseName(filePath), contentType);
    ClassQMemory::DeAlloc(data);
    return ok;
}

// The URL: the text after the last "?" holds the parameters (names as they stand, values
// decoded); the text before it the address, split into host and path, with the port cut from
// the host after its first ":". An address part too long for the fields keeps the defaults.
void QHTTPRequest::ReadURL(const char* url) {
    if (!url) return;
    const char* query = std::strrchr(url, '?');
    const size_t addressLength = query ? size_t(query - url) : std::strlen(url);
    // An address too long for the buffer leaves every field as it was.
    if (addressLength >= QHTTP_URL_ADDRESS) return;
    char address[QHTTP_URL_ADDRESS];
    std::memcpy(address, url, addressLength);
    address[addressLength] = 0;
    char newHost[QHTTP_HOST];
    char newPath[QHTTP_PATH];
    // QHTTP_HOST bounds both the host and the path here.
    if (!ClassQConnect::SplitURL(address, newHost, newPath, QHTTP_HOST)) return;
    std::strcpy(host, newHost);
    std::strcpy(path, newPath);

    if (query) {
        char name[QHTTP_URL_ITEM];
        char value[QHTTP_URL_ITEM];
        char decoded[QHTTP_URL_ITEM];
        size_t nameLength = 0;
        size_t valueLength = 0;
        bool inName = true;
        // Ends one pair: only the value is decoded, and the state goes back to reading a name.
        auto flush = [&]() {
            name[nameLength] = 0;
            value[valueLength] = 0;
            ClassQConnect::UrlDecode(decoded, value);
            AddParam(name, decoded);
            nameLength = valueLength = 0;
            inName = true;
        };
        // For "a=1&b=x%20y" this adds a = "1" and b = "x y". Characters beyond QHTTP_URL_ITEM - 1
        // in a name or value are dropped.
        for (const char* p = query + 1; *p; ++p) {
            if (inName) {
                if (*p == '=')
                    inName = false;
                else if (nameLength + 1 < sizeof name)
                    name[nameLength++] = *p;
            } else if (*p == '&') {
                flush();
            } else if (valueLength + 1 < sizeof value) {
                value[valueLength++] = *p;
            }
        }
        // The last pair has no '&' after it. A pair with an empty name is not added here.
        if (nameLength) flush();
    }

    if (char* colon = std::strchr(host, ':')) {
        dword number = 0;
        for (const char* p = colon + 1; *p; ++p)
            if (*p >= '0' && *p <= '9') number = number * 10 + dword(*p - '0');
        *colon = 0;
        // Digits after the colon make the port and any other characters are skipped: "host:8080"
        // gives 8080, while "host:" keeps 80.
        port = number ? number : 80;
    }
}
