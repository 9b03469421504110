// The receive ring against a length-prefixed memcpy ring, a scan over bad frames against
// popping good ones, a framed echo against raw send/recv, and HTTP fetches against libcurl.
// Compare the pairs of one run: NetRing/x vs MemcpyRing/x, PeekBadFrames vs PopGoodFrames,
// FramedEcho vs RawEcho, EngineGet/x vs CurlGet/x.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include "net_support.h"
#include "qconnect.h"
#include "qhttp_request.h"
#include "qhttp_stack.h"
#include "qnetframe.h"
#include "qnetstack.h"

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

using namespace nettest;

namespace {

using Bytes = std::vector<byte>;

// Fills n bytes from a Mersenne Twister seeded with 7, so the same n yields the same bytes on
// every call and in every run; the ring payloads, the echo payload and the HTTP body are therefore
// reproducible.
Bytes payloadOf(size_t n) {
    Bytes p(n);
    std::mt19937 rng(7);
    for (byte& b : p)
        b = byte(rng());
    return p;
}

// ---- Rings ---------------------------------------------------------------------------------------

// The reference: packets stored as a 4-byte length and the bytes, copied in and out.
class MemcpyRing {
  public:
    // The ring's capacity covers the length words as well as the packet bytes, and no write offset
    // is stored: put derives it from rd and held each time.
    explicit MemcpyRing(uint32_t capacity) : ring(capacity) {}
    // Refuses the packet when its 4-byte length and n bytes exceed the free space: with capacity
    // 65543 and 65500 held, a 40-byte packet needs 44 and is refused. The length goes in first, so
    // Peek finds it at rd.
    bool Push(const void* data, uint32_t n) {
        if (held + n + 4 > ring.size()) return false;
        put(&n, 4);
        put(data, n);
        return true;
    }
    // Reads the length word at rd without consuming it, through get so a word straddling the end
    // is joined; fewer than 4 bytes held reports 0.
    uint32_t Peek() const {
        if (held < 4) return 0;
        uint32_t n;
        get(&n, 4, rd);
        return n;
    }
    // The body starts 4 bytes past rd, modulo the size; the caller's buffer must hold at least the
    // length Peek reports.
    uint32_t Pop(void* out) {
        uint32_t n = Peek();
        get(out, n, (rd + 4) % ring.size());
        // Moves rd past the length and body with wrap: capacity 65543, rd 65540 and n 64 give
        // (65540 + 68) % 65543 = 65.
        rd = uint32_t((rd + 4 + n) % ring.size());
        held -= 4 + n;
        return n;
    }

  private:
    // Writes at rd + held, the first free byte, splitting the copy at the end of the buffer: size
    // 65543, w 65540 and n 4 put three bytes at the end and one at offset 0. Raising held here
    // places Push's body right after its length.
    void put(const void* data, uint32_t n) {
        uint32_t w = uint32_t((rd + held) % ring.size());
        uint32_t first = std::min<uint32_t>(n, uint32_t(ring.size()) - w);
        std::memcpy(&ring[w], data, first);
        std::memcpy(&ring[0], static_cast<const byte*>(data) + first, n - first);
        held += n;
    }
    // The same two-part split as put, reading from any offset; it is const so Peek can use it.
    void get(void* out, uint32_t n, uint32_t from) const {
        uint32_t first = std::min<uint32_t>(n, uint32_t(ring.size()) - from);
        std::memcpy(out, &ring[from], first);
        std::memcpy(static_cast<byte*>(out) + first, &ring[0], n - first);
    }
    Bytes ring;
    // rd is the offset of the oldest length word; held counts every byte in use from rd on, length
    // words included.
    uint32_t rd = 0, held = 0;
};

// Each round pushes one framed packet into the engine's ring, peeks it and pops it, so the ring
// stays near empty and the cost is one frame in and out. Bytes processed count only the payload,
// which makes the figure comparable with MemcpyRing at the same argument.
void NetRing(benchmark::State& state) {
    const Bytes payload = payloadOf(size_t(state.range(0)));
    const Bytes frame = frameOf(payload);
    QNetStack s;
    s.Alloc(65536 + 7); // wraps at a different place every round
    Bytes out(payload.size());
    for (auto _ : state) {
        s.Push(frame.data(), dword(frame.size()));
        dword n = s.Peek();
        benchmark::DoNotOptimize(n);
        // Pop takes n by pointer, so it is reset to the buffer's size each round rather than
        // reusing what the last Pop left in it.
        n = dword(out.size());
        s.Pop(out.data(), &n);
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(n);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
BENCHMARK(NetRing)->Arg(64)->Arg(1024);

// Same payload sizes and ring capacity as NetRing, but the payload goes in raw behind its 4-byte
// length, with no frame around it.
void MemcpyRingBench(benchmark::State& state) {
    const Bytes payload = payloadOf(size_t(state.range(0)));
    MemcpyRing r(65536 + 7);
    Bytes out(payload.size());
    for (auto _ : state) {
        r.Push(payload.data(), uint32_t(payload.size()));
        benchmark::DoNotOptimize(r.Peek());
        r.Pop(out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(payload.size()));
}
// The function cannot be named MemcpyRing because the class holds that name, so the registration
// renames it to pair with NetRing.
BENCHMARK(MemcpyRingBench)->Name("MemcpyRing")->Arg(64)->Arg(1024);

// 64 KB of frames with a wrong check byte and one valid frame: one Peek finds it.
void PeekBadFrames(benchmark::State& state) {
    // The bad frames are copies of one empty-payload frame with byte 5 set to 0x7E; they repeat
    // until the stream holds at least 65536 bytes, and the good 4-byte frame goes last, so Peek
    // must get past all of them before it can report 4.
    Bytes bad = frameOf({});
    bad[5] = 0x7E;
    Bytes stream;
    while (stream.size() < 65536)
        stream.insert(stream.end(), bad.begin(), bad.end());
    Bytes good = frameOf({1, 2, 3, 4});
    stream.insert(stream.end(), good.begin(), good.end());
    QNetStack s;
    for (auto _ : state) {
        // Alloc is called every round, inside the timed part, before the whole stream is pushed
        // again; 1 << 17 is 131072 bytes, room for the stream of a little over 64 KB.
        s.Alloc(1 << 17);
        s.Push(stream.data(), dword(stream.size()));
        if (s.Peek() != 4) state.SkipWithError("valid frame not found");
    }
}
BENCHMARK(PeekBadFrames);

// The reference: 64 KB of valid 8-byte frames, all popped.
void PopGoodFrames(benchmark::State& state) {
    // 65536 bytes of 8-byte frames are exactly 8192 frames, the count checked after the loop.
    Bytes good = frameOf({});
    Bytes stream;
    while (stream.size() < 65536)
        stream.insert(stream.end(), good.begin(), good.end());
    QNetStack s;
    for (auto _ : state) {
        s.Alloc(1 << 17);
        s.Push(stream.data(), dword(stream.size()));
        int count = 0;
        for (;;) {
            byte out[4];
            dword n = sizeof out;
            // Pop reports no count of frames, so progress is read from Held: when a Pop leaves it
            // unchanged nothing was taken and the loop ends.
            const dword held = s.Held();
            s.Pop(out, &n);
            if (s.Held() == held) break;
            ++count;
        }
        if (count != 8192) state.SkipWithError("frames lost");
    }
}
BENCHMARK(PopGoodFrames);

// ---- Loopback echo -------------------------------------------------------------------------------

const size_t ECHO_BYTES = 256;

// Server and client share one App and are told apart by the connection byte, the connect IDs set
// below: 0 server, 1 client. Each side pushes received bytes into its own ring and pops at most
// ECHO_BYTES; the server sends what it popped back to the sending client, and the client stores it
// in got, which ends the timed wait.
void FramedEcho(benchmark::State& state) {
    struct App : Recorder {
        QNetStack rings[2];
        Bytes got;
        ClassQConnect* server = nullptr;
        void OnNetMessage(byte connection, int32_t client, dword type, dword length, byte* data) override {
            if (type != QNET_DATA) return;
            rings[connection].Push(data, length);
            Bytes out(ECHO_BYTES);
            dword n = dword(out.size());
            const dword held = rings[connection].Held();
            rings[connection].Pop(out.data(), &n);
            // An unchanged Held means no whole frame was popped, so a frame split across reads
            // stays in the ring until the rest arrives.
            if (rings[connection].Held() == held) return;
            if (connection == 0)
                server->Send(out.data(), n, client);
            else
                got.assign(out.begin(), out.begin() + n);
        }
    } app;
    ClassQConnect server, client;
    server.SetConnectID(0);
    client.SetConnectID(1);
    app.server = &server;
    app.rings[0].Alloc(8192);
    app.rings[1].Alloc(8192);
    server.Init(1, &app);
    client.Init(1, &app);
    server.SearchHost(nullptr, 0);
    // The client's port comes from boundPort on the server's main socket, not from a fixed number.
    client.SearchHost("127.0.0.1", boundPort(server.mainSocket));
    // Polls the server until client slot 0 holds a socket, so the first timed Send has a
    // connection to travel over.
    while (server.clientSocket[0] < 0)
        server.CheckSockets(nullptr);
    const Bytes payload = payloadOf(ECHO_BYTES);
    for (auto _ : state) {
        app.got.clear();
        client.Send(payload.data(), dword(payload.size()), 0);
        // Both ends are polled in turn on this one thread: the server must read and echo, and the
        // client must then read the echo, before got is filled.
        while (app.got.empty()) {
            server.CheckSockets(nullptr);
            client.CheckSockets(nullptr);
        }
    }
    // Only the last round's echo is compared with the payload, after timing.
    if (app.got != payload) state.SkipWithError("echo differs");
}
BENCHMARK(FramedEcho);

// The reference: the same frame's bytes through plain blocking sockets.
void RawEcho(benchmark::State& state) {
    // a and b are the two ends of one loopback connection; each round sends the whole frame from a
    // to b and back.
    uint16_t port = 0;
    int listener = listenLoopback(port);
    int a = connectLoopback(port);
    int b = acceptWithin(listener);
    const Bytes frame = frameOf(payloadOf(ECHO_BYTES));
    Bytes buf(frame.size());
    // Loops because recv may return fewer bytes than asked; returns false on an error or a closed
    // peer, and the callers ignore the result.
    auto readAll = [&](int s) {
        size_t got = 0;
        while (got < buf.size()) {
            ssize_t r = recv(s, buf.data() + got, buf.size() - got, 0);
            if (r <= 0) return false;
            got += size_t(r);
        }
        return true;
    };
    for (auto _ : state) {
        // MSG_NOSIGNAL keeps a write to a closed peer from raising SIGPIPE, which would end the
        // process.
        send(a, frame.data(), frame.size(), MSG_NOSIGNAL);
        readAll(b);
        send(b, buf.data(), buf.size(), MSG_NOSIGNAL);
        readAll(a);
    }
    close(a);
    close(b);
    close(listener);
}
BENCHMARK(RawEcho);

// ---- HTTP ----------------------------------------------------------------------------------------

// Answers every request on its port with the same response, one connection at a time.
class HttpServer {
  public:
    // Content-Length equals the body built from payloadOf(bodySize), so servers of the same size
    // send identical bytes; answering in HTTP/1.0 and closing afterwards lets a client take the
    // close as the end of the response.
    explicit HttpServer(size_t bodySize) {
        Bytes body = payloadOf(bodySize);
        response = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                   std::to_string(bodySize) + "\r\n\r\n" + std::string(body.begin(), body.end());
        listener = listenLoopback(port, 64);
        worker = std::thread([this] {
            while (!stop) {
                // acceptWithin waits a bounded time and gives a negative value when no one
                // connected, so the loop returns to test stop and the destructor's join cannot
                // hang.
                int peer = acceptWithin(listener, 100);
                if (peer < 0) continue;
                std::string got;
                char buf[4096];
                // Reads until the blank line ending the request headers, or until the peer closes
                // or fails; the request is never parsed, so every path gets the same response.
                while (got.find("\r\n\r\n") == std::string::npos) {
                    ssize_t r = recv(peer, buf, sizeof buf, 0);
                    if (r <= 0) break;
                    got.append(buf, size_t(r));
                }
                sendAll(peer, response);
                close(peer);
            }
        });
    }
    // stop is set before the join and the listener is closed only after it, so the worker never
    // waits on a closed descriptor.
    ~HttpServer() {
        stop = true;
        worker.join();
        close(listener);
    }
    // port starts at 0 and receives the listening port from listenLoopback; clients read it from
    // here.
    uint16_t port = 0;
    std::string response;

  private:
    int listener = -1;
    std::atomic<bool> stop{false};
    std::thread worker;
};

// The stack is sized to the whole response plus 1024 bytes, so one response fits without being
// popped. Each round clears it, sends the GET and polls until QNET_CLOSED, which with this
// server's close after each reply means the whole response has arrived.
void EngineGet(benchmark::State& state) {
    HttpServer server(size_t(state.range(0)));
    struct App : Recorder {
        QHTTPStack stack;
        bool done = false;
        void OnNetMessage(byte, int32_t, dword type, dword length, byte* data) override {
            if (type == QNET_DATA) stack.Push(data, length);
            if (type == QNET_CLOSED) done = true;
        }
    } app;
    app.stack.Alloc(dword(server.response.size() + 1024));
    ClassQConnect c;
    c.Init(1, &app);
    QHTTPRequest request;
    std::strcpy(request.host, "127.0.0.1");
    std::strcpy(request.path, "/");
    request.port = server.port;
    for (auto _ : state) {
        app.stack.Clear();
        app.done = false;
        c.SendHTTPGet(&request);
        while (!app.done)
            c.CheckSockets(nullptr);
        // A body of any other size than requested marks the run failed.
        if (app.stack.BodySize() != dword(state.range(0))) state.SkipWithError("short body");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
// Real time is measured because the server works on its own thread, whose effort would not appear
// in this thread's CPU time.
BENCHMARK(EngineGet)->Arg(1024)->Arg(256 * 1024)->UseRealTime();

// One easy handle serves every round; body is cleared each time and the run fails on any curl
// error or a body of the wrong size. HTTP/1.0 matches the server's replies.
void CurlGet(benchmark::State& state) {
    HttpServer server(size_t(state.range(0)));
    std::string url = "http://127.0.0.1:" + std::to_string(server.port) + "/";
    CURL* curl = curl_easy_init();
    std::string body;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION, CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(
        curl, CURLOPT_WRITEFUNCTION, +[](char* p, size_t s, size_t n, void* out) {
            static_cast<std::string*>(out)->append(p, s * n);
            return s * n;
        });
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &body);
    for (auto _ : state) {
        body.clear();
        if (curl_easy_perform(curl) != CURLE_OK || body.size() != size_t(state.range(0)))
            state.SkipWithError("curl failed");
    }
    curl_easy_cleanup(curl);
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(CurlGet)->Arg(1024)->Arg(256 * 1024)->UseRealTime();

} // namespace
