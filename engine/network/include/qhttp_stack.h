// Collects an HTTP response: the application pushes the bytes of its connection's data events,
// the stack finds the end of the header, parses its fields and hands out the body as it arrives.
// The body is passed on as received (no decompression, no chunk decoding).
#ifndef QARN_CORE_QHTTP_STACK_H
#define QARN_CORE_QHTTP_STACK_H

#include "qarn_types.h"

struct QHTTPRESPONSE_INFO {
    char contentEncoding[16];
    char contentType[128];
    char server[256];
    char location[1024];
    char date[48];
    dword contentLength; // saturates at 0xFFFFFFFF
    word statusCode;     // saturates at 65535
};

class QHTTPStack {
  public:
    QHTTPStack();
    ~QHTTPStack();
    QHTTPStack(const QHTTPStack&) = delete;
    QHTTPStack& operator=(const QHTTPStack&) = delete;

    bool Alloc(dword capacity);
    void DeAlloc();
    void Clear();
    // False without a buffer or when the bytes do not fit; nothing is stored then.
    bool Push(const void* data, dword n);
    dword BodySize() const;
    // The body received so far, at most capacity bytes; *length gets the bytes copied.
    bool GetBody(void* destination, dword* length, dword capacity) const;
    bool GetResponseInfo(QHTTPRESPONSE_INFO* info) const;
    // The raw header, its final CR LF replaced by two zeros, cut to capacity bytes (terminated).
    bool GetResponseInfo(char* text, dword capacity) const;
    void ParseHeader();

    bool HeaderComplete() const { return headerLength != 0; }
    bool IsGzip() const { return gzip; }

  private:
    bool CopyField(const char* name, char* field, dword size) const;

    QHTTPRESPONSE_INFO info;
    byte* buffer;
    dword capacity;
    dword held;
    dword headerLength;
    byte crCount;
    byte lfCount;
    bool gzip;
};

#endif
