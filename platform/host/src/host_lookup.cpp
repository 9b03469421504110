/*
 * Turns a host name into an IPv4 address in network byte order and returns 1, or returns 0 and
 * leaves the address untouched. Dotted numeric text is parsed at once. With GP2X_OFFLINE set to
 * anything but "0", only "localhost" or the machine's own name resolve, to loopback. Otherwise the
 * first IPv4 result of getaddrinfo is used.
 */
#include "host_lookup.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Read on every call: tests switch it per process, and a lookup is rare.
bool offline() {
    const char* v = std::getenv("GP2X_OFFLINE");
    return v && v[0] && std::strcmp(v, "0") != 0;
}

bool isOwnName(const char* name) {
    if (strcasecmp(name, "localhost") == 0) return true;
    char own[256];
    if (gethostname(own, sizeof own) != 0) return false;
    // A name that fills the buffer may come back without a terminator, so the last byte is forced
    // to zero.
    own[sizeof own - 1] = 0;
    return own[0] && strcasecmp(name, own) == 0;
}

} // namespace

extern "C" int host_lookup_ipv4(const char* name, uint32_t* address) {
    if (!name || !address || !name[0]) return 0;
    in_addr parsed;
    if (inet_aton(name, &parsed)) {
        *address = parsed.s_addr;
        return 1;
    }
    if (offline()) {
        if (!isOwnName(name)) return 0;
        *address = htonl(INADDR_LOOPBACK);
        return 1;
    }
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || !found) return 0;
    int ok = 0;
    for (addrinfo* a = found; a; a = a->ai_next) {
        // The length is checked before the copy so a short address record is never read past its
        // end.
        if (a->ai_family == AF_INET && a->ai_addrlen >= sizeof(sockaddr_in)) {
            sockaddr_in sa;
            std::memcpy(&sa, a->ai_addr, sizeof sa);
            *address = sa.sin_addr.s_addr;
            ok = 1;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}
