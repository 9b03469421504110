// What an HTTP request needs: host, port, path, optional headers and a list of parameters (text
// fields and file parts). ClassQConnect::SendHTTPGet, SendHTTPPost and SendHTTPPostMultipart turn
// it into the request text.
//
// A request whose caller text could change the request's structure is refused when sent: CR or
// LF in a header written as text (user agent, referer, content types), bytes below 0x21 or 0x7F
// in the host, path and parameter names, and double quotes, CR or LF in the names and file names
// of a multipart request.
#ifndef QARN_CORE_QHTTP_REQUEST_H
#define QARN_CORE_QHTTP_REQUEST_H

#include "qarn_types.h"

class ClassQFile;

enum {
    QHTTP_LIST_BLOCK = 32,
    QHTTP_HOST = 512,
    QHTTP_PATH = 512,
    QHTTP_REFERER = 1024,
    QHTTP_FIELD = 128,
    QHTTP_URL_ADDRESS = 768, // an address part of a URL this long or longer is not read
    QHTTP_URL_ITEM = 1024,   // names and values read from a URL keep 1023 characters
    QHTTP_MIME_ENDING = 8,
    QHTTP_MIME_TYPE = 32,
    QHTTP_MIME_ROWS = 36
};

// Connection header of a request.
enum { QHTTP_CONNECTION_NONE = 0, QHTTP_CONNECTION_KEEPALIVE = 1, QHTTP_CONNECTION_CLOSE = 2 };

class QHTTPRequest {
  public:
    QHTTPRequest();
    // Host, port, path and parameters from the URL (see the constructor's notes in the source).
    explicit QHTTPRequest(const char* url);
    ~QHTTPRequest();
    QHTTPRequest(const QHTTPRequest&) = delete;
    QHTTPRequest& operator=(const QHTTPRequest&) = delete;

    void DefaultData();
    bool AddParam(const char* name, const char* text);
    bool AddParam(const char* name, int32_t value);
    // A file part from memory. No file name: "file" and the part's 1-based position. No type:
    // looked up by the file name.
    bool AddData(const char* name, const void* data, dword length, const char* fileName,
                 const char* contentType);
    // A file part of a whole file; the part carries the file's base name, not its local path.
    bool AddFile(const char* name, const char* path, const char* contentType);
    bool AddFile(const char* name, ClassQFile* file, const char* contentType);

    // The content type of a file name by its ending (case-sensitive, first row wins), into a
    // buffer of QHTTP_MIME_TYPE bytes; "application/octet-stream" when none matches.
    static void GetMimeType(char* type, const char* fileName);
    static void GetMimeType(char* type, const wchar16* fileName);
    bool ExpandList(dword blocks);
    static void AddMimeArray(int* row, char (*endings)[QHTTP_MIME_ENDING], char (*types)[QHTTP_MIME_TYPE],
                             const char* ending, const char* type);

    // ---- Parameters, in list order
    dword* valueLengths;
    byte** values;
    char** fileNames; // file parts only
    char** names;
    char** contentTypes; // null for text parameters
    dword count;
    bool gzip;

    // ---- Set by the application
    char host[QHTTP_HOST];
    char path[QHTTP_PATH];
    char referer[QHTTP_REFERER];
    char userAgent[QHTTP_FIELD];
    char userName[QHTTP_FIELD];
    char password[QHTTP_FIELD];
    byte connectionMode;
    dword port;

  private:
    bool Add(const char* name, const void* data, dword length, const char* fileName, const char* contentType,
             bool filePart);
    void ReadURL(const char* url);
    dword capacity; // entries the arrays hold
};

#endif
