/*
 * Implements the connection over non-blocking IPv4 TCP sockets. SearchHost resolves the address
 * (or this host's own, for a server) and calls Startup, which either binds and listens or connects
 * with a bounded wait, and then hands out and sends a queued HTTP request. CheckSockets polls the
 * listener and each socket without waiting and turns what it finds into events through
 * CallNetMessage. Framed and raw sends go through SendByRule to SendAll, which has a fixed time
 * budget; a peer that misses it is closed through Lost. Because every callback may disconnect, the
 * generation counter, bumped by each Disconnect(0) and Cleanup, is compared after callbacks so
 * that loops stop once the connection they were working on has ended.
 */
#include "qconnect.h"

#include "host_lookup.h"
#include "qmemory.h"
#include "qnetframe.h"
#include "qtimer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Milliseconds from the monotonic clock, cut to 32 bits; SendAll only subtracts two readings, so
// the unsigned difference stays right when the count wraps.
dword monotonicMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return dword(uint64_t(t.tv_sec) * 1000u + uint64_t(t.tv_nsec) / 1000000u);
}

// Waits at most ms for one of events on the socket; the answer is poll's revents (0: none).
short waitFor(int socket, short events, int ms) {
    // An interrupted poll starts again with the full ms, so the total wait can be longer than ms
    // when signals arrive.
    pollfd p;
    p.fd = socket;
    p.events = events;
    p.revents = 0;
    for (;;) {
        int r = poll(&p, 1, ms);
        if (r > 0) return p.revents;
        if (r == 0 || errno != EINTR) return 0;
    }
}

// Hang-up and error count as readable, so that PollData's recv sees the end or the error and
// reports the connection closed.
bool readable(int socket) {
    return (waitFor(socket, POLLIN, 0) & (POLLIN | POLLHUP | POLLERR)) != 0;
}

dword textLength(const char* text) {
    return dword(std::strlen(text));
}

} // namespace

// Keeps the connection from holding a pointer to a capture that no longer exists.
ClassQNetCapture::~ClassQNetCapture() {
    if (connection) connection->DetachNetCapture();
}

// A socket of -1 marks a free slot, and type 0 means not initialised; most methods return at once
// while type is 0.
ClassQConnect::ClassQConnect()
    : mainSocket(-1), lookedUp(false), lookupAddress(0), application(nullptr), capture(nullptr), connectId(0),
      pending(nullptr), pendingLength(0), pingTime(0), type(0), pingState(0), server(false),
      established(false), generation(0) {
    for (int& s : clientSocket)
        s = -1;
    std::memset(&address, 0, sizeof address);
    std::memset(receive, 0, sizeof receive);
}

ClassQConnect::~ClassQConnect() {
    Cleanup();
    DetachNetCapture();
}

// Calling it again first tears down the old connection. The second transport is accepted here, but
// Startup later answers 3 for it.
int ClassQConnect::Init(word newType, ClassQNetReceiver* app) {
    if (type != 0) Cleanup();
    if (newType != QCONNECT_TCPIP && newType != QCONNECT_SECOND) return 3;
    if (!app) return 4;
    type = newType;
    application = app;
    for (int& s : clientSocket)
        s = -1;
    mainSocket = -1;
    pingState = 0;
    lookedUp = false;
    return 0;
}

void ClassQConnect::Cleanup() {
    if (type == 0) return;
    // Done while type is still set, because DisconnectKeeping does nothing once type is 0.
    Disconnect(0);
    established = false;
    FreePending();
    type = 0;
    application = nullptr;
    ++generation;
}

void ClassQConnect::FreePending() {
    ClassQMemory::DeAlloc(pending);
    pending = nullptr;
    pendingLength = 0;
}

bool ClassQConnect::SearchHost(const char* host, word port) {
    return SearchHostKeeping(host, port, false);
}

// With keepPending the queued HTTP request survives the disconnect that opens every new search.
bool ClassQConnect::SearchHostKeeping(const char* host, word port, bool keepPending) {
    if (type == 0) return false;
    DisconnectKeeping(0, keepPending);
    pingState = 0;
    server = host == nullptr;
    in_addr parsed;
    parsed.s_addr = 0;
    bool known = false;
    if (!server) {
        known = inet_aton(host, &parsed) != 0;
        if (!known) parsed.s_addr = INADDR_NONE;
    }
    // The second transport stops here, after the old connection has already been closed.
    if (type == QCONNECT_SECOND) return false;
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr = parsed;
    established = true;

    char text[QCONNECT_BUFFER];
    const char* passed = host;
    if (server || !known) {
        char name[256];
        const char* query = host;
        if (server) {
            if (gethostname(name, sizeof name) != 0) return false;
            // gethostname need not terminate a name it truncates.
            name[sizeof name - 1] = 0;
            query = name;
        }
        uint32_t found = 0;
        if (!host_lookup_ipv4(query, &found)) return false;
        lookedUp = true;
        lookupAddress = found;
        IPAtoA(text, ntohl(found));
        passed = text;
        address.sin_addr.s_addr = found;
    }
    // A name that had to be looked up goes in with addressKnown false, so Startup takes the
    // address from lookupAddress.
    return Startup(server, passed, port, nullptr, known) == 0;
}

// One non-blocking socket is created on demand and reused until EndSocket closes it.
int ClassQConnect::CreateSocket() {
    if (type == 0 || type == QCONNECT_SECOND) return -1;
    if (mainSocket < 0) mainSocket = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return mainSocket;
}

int ClassQConnect::Startup(bool asServer, const char* text, word port, int*, bool addressKnown) {
    if (type == 0) return 1;
    if (mainSocket < 0) {
        if (type == QCONNECT_SECOND || CreateSocket() < 0) return 1;
    }
    if (type == QCONNECT_SECOND) {
        Disconnect(0);
        return 3;
    }
    server = asServer;
    // The event texts live in a copy: the caller's text may be the receive buffer itself.
    char shown[64];
    // A text of more than 63 characters is cut to 63 in the event.
    std::snprintf(shown, sizeof shown, "%s", text ? text : "");
    // Saved so that a disconnect made by the event callbacks below can be noticed.
    const dword generationBefore = generation;
    if (asServer) {
        // The bind address is the answer of the last lookup, so a server started without one
        // fails.
        if (!lookedUp) {
            Disconnect(0);
            return 1;
        }
        sockaddr_in local;
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_port = htons(port);
        local.sin_addr.s_addr = lookupAddress;
        if (bind(mainSocket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
            listen(mainSocket, 128) != 0) {
            Disconnect(0);
            return 1;
        }
        CallNetMessage(0, QNET_LISTENING, textLength(shown), reinterpret_cast<byte*>(shown));
        return 0;
    }

    if (!addressKnown) {
        if (!lookedUp) {
            Disconnect(0);
            return 1;
        }
        address.sin_addr.s_addr = lookupAddress;
    }
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    int r = connect(mainSocket, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // A non-blocking connect answers EINPROGRESS; writability within 3000 ms means it finished,
    // and SO_ERROR then gives its outcome. With no answer in time, error stays ETIMEDOUT and the
    // connect fails.
    if (r != 0 && errno == EINPROGRESS) {
        int error = ETIMEDOUT;
        if (waitFor(mainSocket, POLLOUT, QCONNECT_CONNECT_MS)) {
            socklen_t n = sizeof error;
            if (getsockopt(mainSocket, SOL_SOCKET, SO_ERROR, &error, &n) != 0) error = errno;
        }
        r = error == 0 ? 0 : -1;
    }
    if (r != 0) {
        Disconnect(0);
        return 1;
    }
    CallNetMessage(0, QNET_CONNECTED, textLength(shown), reinterpret_cast<byte*>(shown));
    // The callback of event 0 may have disconnected or cleaned up; the queued request is then not
    // touched.
    if (type == 0 || generation != generationBefore) return 0;
    // Event 255 goes straight to the application, even with a capture attached, and the request
    // text then goes out unframed.
    if (pending) {
        // Detached first, so that a callback that disconnects cannot free it under us.
        byte* request = pending;
        dword length = pendingLength;
        pending = nullptr;
        pendingLength = 0;
        if (application) application->OnNetMessage(connectId, 0, QNET_HTTP_REQUEST, length, request);
        // It is sent only if the callback left the same connection open; it is freed either way.
        if (type != 0 && generation == generationBefore && mainSocket >= 0)
            SendTo(mainSocket, 0, request, length);
        ClassQMemory::DeAlloc(request);
    }
    return 0;
}

// ---- Polling -----------------------------------------------------------------------------------

void ClassQConnect::CheckSockets(int*) {
    if (type == 0 || mainSocket < 0) return;
    const dword generationBefore = generation;
    if (!server) {
        PollData(0);
        return;
    }
    PollListener();
    // Checked before each slot because the data or closing callbacks of the previous slot may have
    // ended the connection.
    for (int k = 1; k <= QCONNECT_CLIENTS; ++k) {
        if (type == 0 || generation != generationBefore || mainSocket < 0) return;
        if (clientSocket[k - 1] >= 0) PollData(k);
    }
}

void ClassQConnect::PollListener() {
    // At most one client is accepted per call; slot index k becomes client k + 1.
    if (!readable(mainSocket)) return;
    int slot = 0;
    while (slot < QCONNECT_CLIENTS && clientSocket[slot] >= 0)
        ++slot;
    if (slot == QCONNECT_CLIENTS) return; // the peer waits in the system's queue
    sockaddr_in peer;
    socklen_t n = sizeof peer;
    std::memset(&peer, 0, sizeof peer);
    int s = accept4(mainSocket, reinterpret_cast<sockaddr*>(&peer), &n, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (s < 0) return;
    clientSocket[slot] = s;
    // The accepted peer's address text is written into the receive buffer, which the event's data
    // then points to.
    IPAtoA(reinterpret_cast<char*>(receive), ntohl(peer.sin_addr.s_addr));
    CallNetMessage(slot + 1, QNET_ACCEPTED, textLength(reinterpret_cast<char*>(receive)), receive);
}

void ClassQConnect::PollData(int slot) {
    // A reference, so that ending the connection through Lost sets this very slot to -1.
    int& s = slot ? clientSocket[slot - 1] : mainSocket;
    if (!readable(s)) return;
    // One read of at most 1024 bytes per poll and socket; more waits for the next frame.
    ssize_t r = recv(s, receive, sizeof receive, MSG_DONTWAIT);
    if (r > 0) {
        CallNetMessage(server ? slot : 0, QNET_DATA, dword(r), receive);
        return;
    }
    // Transient errors leave the connection as it is; a read of 0 bytes or any other error ends
    // it.
    if (r < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
    if (server) {
        Lost(slot);
        return;
    }
    // Client mode makes up to 1024 more reads and delivers any bytes they bring before reporting
    // the end. It stops early when a callback cleaned up, disconnected or replaced the socket,
    // which the compare with mainSocket catches.
    const dword generationBefore = generation;
    const int socket = mainSocket;
    for (int i = 0; i < 1024; ++i) {
        r = recv(socket, receive, sizeof receive, MSG_DONTWAIT);
        if (r <= 0) break;
        CallNetMessage(0, QNET_DATA, dword(r), receive);
        if (type == 0 || generation != generationBefore || mainSocket != socket) return;
    }
    Lost(0);
}

// The connection to client (or, in client mode, to the server) has ended: close it and say so.
void ClassQConnect::Lost(int32_t client) {
    // Closed before the event, so the callback already sees the connection ended; in client mode
    // this also frees the queued request.
    Disconnect(server ? client : 0);
    CallNetMessage(server ? client : 0, QNET_CLOSED, 0, nullptr);
}

// ---- Sending -----------------------------------------------------------------------------------

// Sends everything within the send time. False when the peer did not take it all.
bool ClassQConnect::SendAll(int socket, const byte* data, dword length) {
    // Partial sends move on through the data. When the socket is full, it waits only for what is
    // left of the budget: after 400 ms spent, at most 600 ms more.
    const dword start = monotonicMs();
    while (length) {
        ssize_t r = send(socket, data, length, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (r > 0) {
            data += r;
            length -= dword(r);
            continue;
        }
        if (r < 0 && errno == EINTR) continue;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return false;
        dword spent = monotonicMs() - start;
        if (spent >= QCONNECT_SEND_MS) return false;
        waitFor(socket, POLLOUT, int(QCONNECT_SEND_MS - spent));
    }
    return true;
}

// Only a negative socket is skipped; in server mode Lost(client) closes the same slot that socket
// refers to.
void ClassQConnect::SendTo(int& socket, int32_t client, const byte* data, dword length) {
    if (socket < 0) return;
    // A peer that does not take the bytes in time would hold the frame loop or leave part of a
    // frame on the line: it is dropped as if it had closed.
    if (!SendAll(socket, data, length)) Lost(client);
}

void ClassQConnect::SendByRule(const void* data, dword length, int32_t client) {
    if (type == 0 || mainSocket < 0) return;
    const byte* bytes = static_cast<const byte*>(data);
    if (!server) {
        SendTo(mainSocket, 0, bytes, length);
        return;
    }
    // Client numbers below 0 or above 16 send nothing.
    if (client < 0 || client > QCONNECT_CLIENTS) return;
    if (client > 0) {
        SendTo(clientSocket[client - 1], client, bytes, length);
        return;
    }
    const dword generationBefore = generation;
    // A dropped client's event callback may disconnect everything, which the generation check
    // catches.
    for (int k = 1; k <= QCONNECT_CLIENTS; ++k) {
        if (type == 0 || generation != generationBefore) return;
        SendTo(clientSocket[k - 1], k, bytes, length);
    }
}

// The bytes go out as given, without framing.
void ClassQConnect::SendRaw(const void* data, dword length, int32_t client) {
    if (length && !data) return;
    SendByRule(data, length, client);
}

void ClassQConnect::Send(const void* data, dword length, int32_t client) {
    if (type == 0 || mainSocket < 0 || (length && !data)) return;
    if (server && (client < 0 || client > QCONNECT_CLIENTS)) return;
    dword frameLength = 0;
    // The measuring call fills frameLength, which the second call must match before it sends.
    QarnSend(client, data, length, frameLength, true);
    QarnSend(client, data, length, frameLength, false);
}

void ClassQConnect::QarnSend(int32_t client, const void* data, dword length, dword& frameLength,
                             bool measure) {
    if (length && !data) return;
    const byte* payload = static_cast<const byte*>(data);
    const uint64_t needed = QNetFrameLength(payload, length);
    if (measure) {
        // Saturates: a frame of more than 0xFFFFFFFF bytes reports 0xFFFFFFFF.
        frameLength = needed > 0xFFFFFFFFu ? 0xFFFFFFFFu : dword(needed);
        return;
    }
    // A longer frame's length field would wrap and let the receiver take a frame hidden in the
    // payload; such a payload is not sent at all.
    if (needed > QNETFRAME_MAX || needed != frameLength) return;
    // Frames of up to 2048 bytes are built on the stack; longer ones are built in a heap block
    // that is freed after sending.
    byte local[2048];
    byte* frame = needed <= sizeof local ? local : static_cast<byte*>(ClassQMemory::Alloc(dword(needed)));
    if (!frame) return;
    // One send for the whole frame: piece by piece, small sends wait on the peer's acknowledgements.
    const dword n = QNetFrameWrite(frame, payload, length);
    SendByRule(frame, n, client);
    if (frame != local) ClassQMemory::DeAlloc(frame);
}

void ClassQConnect::RequestPing(int32_t client) {
    // pingTime holds the timer count at sending, and pingState 2 lets GetPingTime answer once.
    pingTime = ClassQRTimer::Count();
    SendByRule(QNETFRAME_PING_REQUEST, QNETFRAME_PING_SIZE, client);
    pingState = 2;
}

void ClassQConnect::RespondPing(int32_t client) {
    pingTime = ClassQRTimer::Count();
    SendByRule(QNETFRAME_PING_REPLY, QNETFRAME_PING_SIZE, client);
    pingState = 2;
}

void ClassQConnect::SendPingData(int32_t client, bool request) {
    SendByRule(request ? QNETFRAME_PING_REQUEST : QNETFRAME_PING_REPLY, QNETFRAME_PING_SIZE, client);
    pingState = 2;
}

dword ClassQConnect::GetPingTime() {
    if (pingState != 2) return 0;
    pingState = 0;
    // Half the time since the last ping was sent; the state is then reset, so a second call
    // answers 0 until the next ping.
    return dword(ClassQRTimer::Count() - pingTime) / 2;
}

// ---- Ending ------------------------------------------------------------------------------------

void ClassQConnect::EndSocket(int& socket) {
    if (socket < 0) return;
    const int s = socket;
    // The slot is cleared before any other step, so anything that looks during the close finds it
    // already free.
    socket = -1;
    // Ends only the sending half, so the peer sees the end while bytes already on their way can
    // still be read and thrown away.
    shutdown(s, SHUT_WR);
    // Only what has already arrived: a peer that neither sends nor closes must not hold us. The
    // bytes go to a scratch block, as a callback may still be reading the receive buffer.
    byte scratch[QCONNECT_BUFFER];
    for (int i = 0; i < 1024; ++i)
        if (recv(s, scratch, sizeof scratch, MSG_DONTWAIT) <= 0) break;
    close(s);
}

void ClassQConnect::CloseSocket(int& socket) {
    EndSocket(socket);
}

void ClassQConnect::Disconnect(int32_t client) {
    DisconnectKeeping(client, false);
}

void ClassQConnect::DisconnectKeeping(int32_t client, bool keepPending) {
    if (type == 0) return;
    // A client number in client mode, or a number out of range, closes nothing.
    if (client >= 1 && client <= QCONNECT_CLIENTS) {
        if (server) EndSocket(clientSocket[client - 1]);
        return;
    }
    if (client != 0) return;
    // Tells loops that are calling back that everything they were working on has gone.
    ++generation;
    if (server)
        for (int& s : clientSocket)
            EndSocket(s);
    EndSocket(mainSocket);
    if (!keepPending) FreePending();
}

// ---- Events ------------------------------------------------------------------------------------

void ClassQConnect::CallNetMessage(int32_t client, dword eventType, dword length, byte* data) {
    // An attached capture takes every event but 255; only the application gets the connection ID.
    if (capture && eventType != QNET_HTTP_REQUEST) {
        capture->OnNetEvent(client, eventType, length, data);
        return;
    }
    if (application) application->OnNetMessage(connectId, client, eventType, length, data);
}

void ClassQConnect::AttachNetCapture(ClassQNetCapture* newCapture) {
    DetachNetCapture();
    if (!newCapture) return;
    // A capture serves one connection at a time: attaching it here detaches it from any other.
    if (newCapture->connection && newCapture->connection != this) newCapture->connection->DetachNetCapture();
    capture = newCapture;
    capture->connection = this;
}

void ClassQConnect::DetachNetCapture() {
    if (capture) capture->connection = nullptr;
    capture = nullptr;
}

// ---- Address texts -----------------------------------------------------------------------------

void ClassQConnect::IPAtoA(char* text, dword value) {
    if (!text) return;
    // text needs 16 bytes; the value is in host order, highest byte first.
    std::snprintf(text, 16, "%u.%u.%u.%u", unsigned(value >> 24), unsigned((value >> 16) & 0xFF),
                  unsigned((value >> 8) & 0xFF), unsigned(value & 0xFF));
}

// Answers host order. Each part is taken mod 256 at every digit, so "300" gives 3, 30, then 300 &
// 0xFF = 44. Missing parts stay 0: "10.1" gives 0x0A010000. An empty text gives 0, and more than
// three dots or any other character gives 0xFFFFFFFF.
dword ClassQConnect::AtoIPA(const char* text) {
    if (!text || !text[0]) return 0;
    dword parts[4] = {0, 0, 0, 0};
    int dots = 0;
    for (const char* p = text; *p; ++p) {
        if (*p == '.') {
            if (++dots > 3) return 0xFFFFFFFFu;
        } else if (*p >= '0' && *p <= '9') {
            parts[dots] = (parts[dots] * 10 + dword(*p - '0')) & 0xFF;
        } else {
            return 0xFFFFFFFFu;
        }
    }
    return parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3];
}
