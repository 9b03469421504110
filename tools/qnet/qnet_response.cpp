#include "qnet_response.h"

#include "qhttp_request.h"
#include "qnet_deadline.h"

#include <cstring>
#include <vector>

namespace qnet {
namespace {

// A header longer than this is no header a fetch needs; the bytes stop being taken there.
const dword kMaxHeader = 65536;
const size_t kMaxHostName = 255;

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

bool SameName(const std::string& a, const char* b) {
    if (a.size() != std::strlen(b)) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != b[i]) return false;
    return true;
}

std::string Trimmed(const std::string& s) {
    size_t from = 0, to = s.size();
    while (from < to && (s[from] == ' ' || s[from] == '\t'))
        ++from;
    while (to > from && (s[to - 1] == ' ' || s[to - 1] == '\t'))
        --to;
    return s.substr(from, to - from);
}

// Outside text made safe to print: printable ASCII only, cut at max characters.
std::string Printable(const std::string& s, size_t max) {
    std::string out;
    for (char c : s) {
        if (out.size() == max) {
            out += "...";
            break;
        }
        out += c >= 0x20 && c < 0x7F ? c : '?';
    }
    return out;
}

std::string Silence() {
    return "no data arrived for " + std::to_string(Deadline::kSilenceMs / 1000) + " seconds";
}

// Statuses whose reply ends with its header, whatever length it gives.
bool Bodyless(unsigned status) {
    return status < 200 || status == 204 || status == 304;
}

std::string Megabytes(dword bytes) {
    return bytes >= (1u << 20) ? std::to_string(bytes >> 20) + " MB" : std::to_string(bytes) + " bytes";
}

} // namespace

std::string UrlProblem(const char* url) {
    const std::string u = url ? url : "";
    if (u.empty()) return "the URL is empty";
    for (char c : u)
        if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F)
            return "the URL holds a space, a line break or another control character";
    size_t from = 0;
    const size_t scheme = u.find("://");
    if (scheme != std::string::npos) {
        if (!SameName(u.substr(0, scheme), "http")) return "only http:// URLs can be fetched";
        from = scheme + 3;
    }
    // The address is everything before the parameters; the host runs to the path.
    const size_t query = u.rfind('?');
    const size_t addressEnd = query == std::string::npos ? u.size() : query;
    if (addressEnd >= QHTTP_URL_ADDRESS)
        return "the URL's address is longer than " + std::to_string(QHTTP_URL_ADDRESS - 1) + " characters";
    const size_t slash = u.find('/', from);
    const size_t hostEnd = slash == std::string::npos || slash > addressEnd ? addressEnd : slash;
    std::string host = u.substr(from, hostEnd - from);
    if (host.find('@') != std::string::npos)
        return "the URL gives a user name before the host, which qnet does not send";
    // A bracketed address, or a bare one with its many colons.
    if (host.find('[') != std::string::npos || host.find(':') != host.rfind(':'))
        return "the host is an IPv6 address, and qnet connects over IPv4 only";
    const size_t colon = host.find(':');
    if (colon != std::string::npos) {
        const std::string port = host.substr(colon + 1);
        host.resize(colon);
        bool digits = !port.empty() && port.size() <= 5;
        for (char c : port)
            digits = digits && IsDigit(c);
        const unsigned long number = digits ? std::stoul(port) : 0;
        if (number < 1 || number > 65535) return "the port must be a number from 1 to 65535";
    }
    if (host.empty()) return "the URL names no host";
    if (host.size() > kMaxHostName)
        return "the host name is longer than " + std::to_string(kMaxHostName) + " characters";
    return "";
}

Response::Response(dword size) : capacity(size) {
    // The header comes on top of the body's limit.
    allocated = stack.Alloc(capacity + kMaxHeader);
    if (!allocated) Fail("there is not enough memory for the response");
}

void Response::Fail(const std::string& why) {
    if (judged) return;
    judged = true;
    failure = why;
}

void Response::Data(const byte* data, dword n) {
    if (judged) return;
    const auto tooLarge = [this] {
        return "the response is larger than the " + Megabytes(capacity) + " qnet takes";
    };
    if (!stack.Push(data, n)) {
        Fail(tooLarge());
        return;
    }
    received += n;
    if (!stack.HeaderComplete()) {
        if (received > kMaxHeader) Fail("the response header is longer than 64 KB");
        return;
    }
    if (!headerRead) {
        headerRead = true;
        ReadHeader();
        if (judged) return;
        if (Bodyless(status)) {
            // Whatever follows is no body of this reply.
            lengthGiven = true;
            length = 0;
            Finish();
            return;
        }
    }
    const dword body = stack.BodySize();
    if (lengthGiven && body > length)
        Fail("the server sent more than the " + std::to_string(length) +
             " body bytes its Content-Length announced");
    else if (body > capacity)
        Fail(tooLarge());
    else if (lengthGiven && body == length)
        Finish(); // whole: the server need not close the connection
}

void Response::Closed(bool silent) {
    if (judged) return;
    if (!stack.HeaderComplete()) {
        if (silent)
            Fail(Silence());
        else if (received == 0)
            Fail("the server closed the connection without answering");
        else
            Fail("the server closed the connection before the end of the response header");
        return;
    }
    const dword body = stack.BodySize();
    if (lengthGiven && body < length) {
        Fail((silent ? Silence() + " after " : "the connection closed after ") + std::to_string(body) +
             " of the " + std::to_string(length) + " body bytes its Content-Length announced");
        return;
    }
    if (!lengthGiven && silent) {
        // Without a length only the server's close marks the end of the body.
        Fail(Silence());
        return;
    }
    Finish();
}

// The whole reply is in: its status decides.
void Response::Finish() {
    judged = true;
    if (status == 304)
        failure = "the server answered with status 304 (not modified), though qnet's request was not "
                  "conditional";
    else if (status >= 300 && status < 400)
        failure = "the server redirects (status " + std::to_string(status) + ")" +
                  (location.empty() ? std::string() : " to " + Printable(location, 200)) +
                  ", and qnet does not follow redirects";
    else if (status < 200 || status >= 300)
        failure = "the server answered with status " + std::to_string(status);
}

// The status line and the fields that decide what the body is. The stack has ended the header
// at its blank line; lines end at CR or LF. Fields are read as any client reads them, so that no
// spelling hides one: names in any case and with blanks before the colon, and a line that starts
// with a blank continuing the line before it (obsolete folding, read as one space).
void Response::ReadHeader() {
    const dword headerLength = dword(received - stack.BodySize());
    std::vector<char> raw(size_t(headerLength) + 1);
    stack.GetResponseInfo(raw.data(), dword(raw.size()));
    std::vector<std::string> lines;
    bool foldedStatusLine = false;
    std::string line;
    const auto endLine = [&] {
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty()) {
            if (lines.size() == 1)
                foldedStatusLine = true;
            else
                lines.back() += ' ' + Trimmed(line);
        } else {
            lines.push_back(line);
        }
        line.clear();
    };
    for (dword i = 0; i + 2 < headerLength; ++i) {
        const char c = raw[i];
        if (c == '\r' || c == '\n') {
            if (c == '\n' && i > 0 && raw[i - 1] == '\r') continue;
            endLine();
        } else {
            line += c;
        }
    }
    if (!line.empty()) endLine();

    // "HTTP/" digit "." digit, a space and three digits, then a space and the reason or nothing.
    const std::string first = lines.empty() ? std::string() : lines[0];
    const bool statusLine = first.size() >= 12 && first.compare(0, 5, "HTTP/") == 0 && IsDigit(first[5]) &&
                            first[6] == '.' && IsDigit(first[7]) && first[8] == ' ' && IsDigit(first[9]) &&
                            IsDigit(first[10]) && IsDigit(first[11]) &&
                            (first.size() == 12 || first[12] == ' ');
    if (!statusLine) {
        Fail("the server's reply is not an HTTP response");
        return;
    }
    status = unsigned(std::stoul(first.substr(9, 3)));
    if (status < 100) {
        status = 0;
        Fail("the server's reply is not an HTTP response");
        return;
    }
    if (foldedStatusLine) {
        Fail("the response header continues its status line on a folded line");
        return;
    }
    // A reply without a body has no transfer coding or length that matters.
    const bool body = !Bodyless(status);
    for (size_t k = 1; k < lines.size(); ++k) {
        const size_t colon = lines[k].find(':');
        if (colon == std::string::npos) continue;
        const std::string name = Trimmed(lines[k].substr(0, colon));
        const std::string value = Trimmed(lines[k].substr(colon + 1));
        if (body && SameName(name, "transfer-encoding")) {
            Fail("the server sent its body with a transfer coding (" + Printable(value, 40) +
                 "), which an HTTP/1.0 request does not accept");
            return;
        }
        if (SameName(name, "content-type")) contentType = Printable(value, 127);
        if (SameName(name, "location")) location = value;
        if (!body || !SameName(name, "content-length")) continue;
        // Digits only; a repeated field must say the same.
        bool digits = !value.empty();
        uint64_t v = 0;
        bool huge = false;
        for (char c : value) {
            digits = digits && IsDigit(c);
            if (!digits) break;
            if (v > (UINT64_MAX - 9) / 10) huge = true;
            if (!huge) v = v * 10 + uint64_t(c - '0');
        }
        if (!digits) {
            Fail("the Content-Length field is not a number of bytes");
            return;
        }
        if (huge || v > capacity) {
            Fail("the Content-Length field announces more than the " + Megabytes(capacity) + " qnet takes");
            return;
        }
        if (lengthGiven && v != length) {
            Fail("the response gives two different Content-Length fields");
            return;
        }
        lengthGiven = true;
        length = v;
    }
}

dword Response::BodyLength() const {
    const dword body = stack.BodySize();
    return lengthGiven && length < body ? dword(length) : body;
}

bool Response::CopyBody(byte* destination, dword room) const {
    dword n = 0;
    const dword want = BodyLength();
    return room >= want && stack.GetBody(destination, &n, want) && n == want;
}

} // namespace qnet
