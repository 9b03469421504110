// What qnet makes of a fetch: the URL checked before anything is sent, and the response judged
// from the connection's data events and its end. A response is good only when it is a whole
// HTTP response with a success status, no transfer coding (the request is HTTP/1.0), and, where
// it gives a Content-Length, exactly that many body bytes: the response is whole as soon as they
// are in, whether or not the server closes the connection. A reply with status 1xx, 204 or 304
// ends with its header.
#ifndef QARN_TOOLS_QNET_RESPONSE_H
#define QARN_TOOLS_QNET_RESPONSE_H

#include "qhttp_stack.h"

#include <cstdint>
#include <string>

namespace qnet {

// Why the URL cannot be fetched (a sentence that does not repeat the URL), or empty when it can.
std::string UrlProblem(const char* url);

class Response {
  public:
    // capacity: the most body bytes taken (the header may add up to 64 KB); a Content-Length above
    // it is refused as soon as the header is in.
    explicit Response(dword capacity);

    // The bytes of one data event; ignored once the response is judged.
    void Data(const byte* data, dword n);
    // The connection ended (the server closed it, or nothing came for too long: silent).
    void Closed(bool silent = false);
    // Something outside the response ended the fetch; the first reason given stays.
    void Fail(const std::string& why);

    bool Judged() const { return judged; }
    bool Good() const { return judged && failure.empty(); }
    const std::string& Failure() const { return failure; }
    // The header was read and has a proper status line: status, type and body length can be shown.
    bool HasStatus() const { return status != 0; }
    unsigned Status() const { return status; }
    const std::string& ContentType() const { return contentType; }
    // The body: exactly the announced length when one was given.
    dword BodyLength() const;
    bool CopyBody(byte* destination, dword room) const;

  private:
    void ReadHeader();
    void Finish();

    QHTTPStack stack;
    dword capacity;
    bool allocated;
    bool judged = false;
    bool headerRead = false;
    std::string failure;
    unsigned status = 0;
    std::string contentType, location;
    uint64_t received = 0;
    bool lengthGiven = false;
    uint64_t length = 0;
};

} // namespace qnet

#endif
