// TCP connections on the loopback: client and server events, the send rule, pings and peers
// that misbehave.
#include "host_lookup.h"
#include "net_support.h"
#include "qconnect.h"
#include "qnetframe.h"
#include "qnetstack.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <sys/resource.h>

using namespace nettest;

namespace {

// Elapsed milliseconds on the steady clock, used to bound how long sends, disconnects and connects
// may take.
long long msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t)
        .count();
}

// AtoIPA yields a host-order value with the first part in the top byte; missing parts count as
// zero ("1.2" gives 0x01020000), an oversized part keeps its low byte (300 is 0x12C, so 0x2C), and
// extra parts, letters or spaces give all ones.
TEST(Connect, AddressTexts) {
    struct Case {
        const char* text;
        dword value;
    } cases[] = {
        {"192.168.0.1", 0xC0A80001u}, {"10.0.0.1", 0x0A000001u},
        {"127.0.0.1", 0x7F000001u},   {"", 0},
        {"1.2", 0x01020000u},         {"300.1.1.1", 0x2C010101u},
        {"1.2.3.4.5", 0xFFFFFFFFu},   {"1.2.x.4", 0xFFFFFFFFu},
        {"1 .2.3.4", 0xFFFFFFFFu},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ClassQConnect::AtoIPA(c.text), c.value) << c.text;
    struct Back {
        dword value;
        const char* text;
    } backs[] = {{0xC0A80001u, "192.168.0.1"},
                 {0x0A000001u, "10.0.0.1"},
                 {0, "0.0.0.0"},
                 {0xFFFFFFFFu, "255.255.255.255"}};
    for (const Back& b : backs) {
        char text[16];
        ClassQConnect::IPAtoA(text, b.value);
        EXPECT_STREQ(text, b.text);
    }
}

// host_lookup_ipv4 must answer these without a resolver: numeric forms, the short "127.1"
// included, localhost in any case and this machine's own name all map to loopback; other names
// fail.
TEST(Connect, OfflineLookups) {
    char own[256] = {0};
    // Leaving the last byte zero keeps the name terminated even if gethostname truncates it.
    ASSERT_EQ(gethostname(own, sizeof own - 1), 0);
    struct Case {
        const char* name;
        const char* address; // null: not found
    } cases[] = {
        {"127.1", "127.0.0.1"},
        {"10.1.2.3", "10.1.2.3"},
        {"localhost", "127.0.0.1"},
        {"LocalHost", "127.0.0.1"},
        {own, "127.0.0.1"},
        {"example.com", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        uint32_t found = 0;
        const int ok = host_lookup_ipv4(c.name, &found);
        EXPECT_EQ(ok != 0, c.address != nullptr) << c.name;
        if (!ok || !c.address) continue;
        char text[16];
        // The lookup returns network order, and IPAtoA takes host order.
        ClassQConnect::IPAtoA(text, ntohl(found));
        EXPECT_STREQ(text, c.address) << c.name;
    }
}

TEST(Connect, InitCodesAndUninitialisedState) {
    Recorder app;
    ClassQConnect c;
    c.SetConnectID(20);
    // An id above the range reads back as 15.
    EXPECT_EQ(c.GetConnectID(), 15);
    // Nothing happens on a connection that was never started.
    c.CheckSockets(nullptr);
    c.Send("x", 1, 0);
    c.Disconnect(0);
    EXPECT_FALSE(c.SearchHost("127.0.0.1", 1));
    EXPECT_EQ(c.Startup(false, "127.0.0.1", 1, nullptr, true), 1);
    EXPECT_EQ(c.CreateSocket(), -1);
    EXPECT_EQ(c.GetPingTime(), 0u);

    // The expected codes: 3 for an Init of type 3, 4 for a missing application, 0 for types 2 and
    // 1; a later Init may change the type.
    EXPECT_EQ(c.Init(3, &app), 3);
    EXPECT_EQ(c.Init(1, nullptr), 4);
    EXPECT_EQ(c.Init(2, &app), 0);
    EXPECT_FALSE(c.SearchHost("127.0.0.1", 1));
    EXPECT_EQ(c.CreateSocket(), -1);
    EXPECT_EQ(c.Init(1, &app), 0);
    // Without a lookup there is no address to listen on or connect to.
    EXPECT_EQ(c.Startup(true, "x", 1, nullptr, false), 1);
    EXPECT_EQ(c.Startup(false, "x", 1, nullptr, false), 1);
    // Failed startups leave no socket open.
    EXPECT_EQ(c.mainSocket, -1);
    EXPECT_TRUE(app.events.empty());
}

// Expected event types: 1 when the server listens, 0 when the client connects, 2 when the server
// accepts a client, numbered from 1, and 3 when a client leaves; each carries the peer address as
// text where one applies.
TEST(Connect, ServerAndClientEventsInOrder) {
    Recorder app;
    ClassQConnect server, client;
    server.SetConnectID(3);
    client.SetConnectID(4);
    ASSERT_EQ(server.Init(1, &app), 0);
    ASSERT_EQ(client.Init(1, &app), 0);
    const uint16_t port = freePort();
    ASSERT_TRUE(server.SearchHost(nullptr, port));
    ASSERT_EQ(app.events.size(), 1u);
    EXPECT_EQ(app.events[0].connection, 3);
    EXPECT_EQ(app.events[0].type, 1u);
    EXPECT_EQ(app.events[0].data, "127.0.0.1");

    ASSERT_TRUE(client.SearchHost("localhost", port));
    ASSERT_EQ(app.events.size(), 2u);
    EXPECT_EQ(app.events[1].connection, 4);
    EXPECT_EQ(app.events[1].type, 0u);
    EXPECT_EQ(app.events[1].data, "127.0.0.1");

    ASSERT_TRUE(pollUntil({&server}, [&] { return app.of(2).size() == 1; }));
    EXPECT_EQ(app.of(2)[0].client, 1);
    EXPECT_EQ(app.of(2)[0].data, "127.0.0.1");

    client.Send("\x01\xFF\x02", 3, 9); // the client number means nothing to a client
    // 01, then FF FF 02 announcing the two raw bytes FF 02, then checks 0B 7D: 3 payload bytes
    // plus 8 of framing plus 3 for the escape give 0x0E. The server's raw data is the whole frame,
    // as the connection delivers bytes without taking frames apart.
    const std::string frame =
        bytes({0xFF, 0xFA, 0x0E, 0x00, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0x02, 0x0B, 0x7D, 0xFF, 0xFB});
    ASSERT_TRUE(pollUntil({&server}, [&] { return app.dataOf(1).size() >= frame.size(); }));
    EXPECT_EQ(app.dataOf(1), frame);

    // SendRaw puts the bytes on the wire without framing, so the client reads exactly "back".
    server.SendRaw("back", 4, 1);
    ASSERT_TRUE(pollUntil({&client}, [&] { return app.dataOf(0) == "back"; }));

    // The client leaves: the server sees event 3 for client 1, once.
    client.Disconnect(0);
    ASSERT_TRUE(pollUntil({&server}, [&] { return !app.of(3).empty(); }));
    // A predicate that never holds just keeps polling for 50 ms, so a duplicate end event would be
    // counted.
    pollUntil(
        {&server}, [] { return false; }, 50);
    ASSERT_EQ(app.of(3).size(), 1u);
    EXPECT_EQ(app.of(3)[0].client, 1);
    EXPECT_EQ(app.of(3)[0].connection, 3);
    // Client 1 sits in slot 0: client numbers are slot index plus one, and a leaving client frees
    // its slot.
    EXPECT_EQ(server.clientSocket[0], -1);
}

TEST(Connect, FailedConnectsRaiseNothing) {
    // A name the lookup cannot resolve, and an address where nobody listens.
    for (const char* host : {"no-such-host.invalid", "127.0.0.1"}) {
        Recorder app;
        ClassQConnect c;
        ASSERT_EQ(c.Init(1, &app), 0);
        // Neither the failed lookup nor the refused connect may raise an event or keep a socket.
        EXPECT_FALSE(c.SearchHost(host, freePort())) << host;
        EXPECT_TRUE(app.events.empty()) << host;
        EXPECT_EQ(c.mainSocket, -1) << host;
    }
}

// Seventeen peers connect, but the server holds sixteen clients; the last stays in the listen
// queue until a slot frees, then takes number 5, the lowest free.
TEST(Connect, SixteenClientsThenTheLowestFreeNumber) {
    Recorder app;
    ClassQConnect server;
    ASSERT_EQ(server.Init(1, &app), 0);
    const uint16_t port = freePort();
    ASSERT_TRUE(server.SearchHost(nullptr, port));
    std::vector<int> peers;
    for (int i = 0; i < 17; ++i) {
        peers.push_back(connectLoopback(port));
        ASSERT_GE(peers.back(), 0);
    }
    ASSERT_TRUE(pollUntil({&server}, [&] { return app.of(2).size() == 16; }));
    pollUntil(
        {&server}, [] { return false; }, 100);
    ASSERT_EQ(app.of(2).size(), 16u); // the 17th waits in the queue
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(app.of(2)[size_t(i)].client, i + 1);

    // Broadcast reaches every client; a free slot or a number above 16 reaches nobody.
    server.SendRaw("all", 3, 0);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(readBytes(peers[size_t(i)], 3), "all") << i;
    // There is no client 17, so these bytes must reach no peer.
    server.SendRaw("x", 1, 17);

    close(peers[4]); // client 5
    ASSERT_TRUE(pollUntil({&server}, [&] { return app.of(3).size() == 1; }));
    EXPECT_EQ(app.of(3)[0].client, 5);
    server.SendRaw("y", 1, 5); // free slot: nothing
    ASSERT_TRUE(pollUntil({&server}, [&] { return app.of(2).size() == 17; }));
    EXPECT_EQ(app.of(2)[16].client, 5);
    server.SendRaw("z", 1, 5);
    // Only after the re-accept does client 5 reach the seventeenth peer.
    EXPECT_EQ(readBytes(peers[16], 1), "z");
    for (int i = 0; i < 16; ++i)
        if (i != 4) {
            // A 50 ms read per peer finding nothing shows neither the bytes to client 17 nor those
            // to the free slot went anywhere.
            EXPECT_EQ(readBytes(peers[size_t(i)], 1, 50), "") << i;
        }
    server.Cleanup();
    for (int s : peers)
        close(s);
}

// The peer sends 5000 bytes and closes; every byte must arrive, in data events of at most 1024
// bytes, before a single end event, after which the socket is gone.
TEST(Connect, PeerCloseAfterDataGivesOneEndAfterTheData) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);
    std::string payload(5000, 'q');
    ASSERT_TRUE(sendAll(peer, payload));
    close(peer);
    ASSERT_TRUE(pollUntil({&c}, [&] { return !app.of(3).empty(); }));
    pollUntil(
        {&c}, [] { return false; }, 50);
    EXPECT_EQ(app.dataOf(0), payload);
    ASSERT_EQ(app.of(3).size(), 1u);
    EXPECT_EQ(app.events.back().type, 3u);
    for (const Event& e : app.of(4))
        EXPECT_LE(e.data.size(), 1024u);
    EXPECT_EQ(c.mainSocket, -1);
    close(listener);
}

TEST(Connect, FramesAndPingsOnTheWire) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    ASSERT_GE(peer, 0);

    c.Send("\x01\xFF\x02", 3, 0);
    EXPECT_EQ(readBytes(peer, 14),
              bytes({0xFF, 0xFA, 0x0E, 0x00, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0x02, 0x0B, 0x7D, 0xFF, 0xFB}));
    // An empty payload gives the 8-byte minimum: no escapes, weighted sum 0, check 0x7F.
    c.Send(nullptr, 0, 0);
    EXPECT_EQ(readBytes(peer, 8), bytes({0xFF, 0xFA, 0x08, 0x00, 0x00, 0x7F, 0xFF, 0xFB}));
    std::string ffs(300, '\xFF');
    c.Send(ffs.data(), 300, 0);
    std::string f = readBytes(peer, 314);
    ASSERT_EQ(f.size(), 314u);
    // 300 bytes of 0xFF need escapes of 255 and 45: 300 + 8 + 6 = 314 = 0x013A, and the first
    // escape shows as FF FF followed by the count 255, itself 0xFF.
    EXPECT_EQ(f.substr(0, 7), bytes({0xFF, 0xFA, 0x3A, 0x01, 0xFF, 0xFF, 0xFF}));

    EXPECT_EQ(c.GetPingTime(), 0u);
    c.RequestPing(0);
    EXPECT_EQ(readBytes(peer, 10), std::string(reinterpret_cast<const char*>(QNETFRAME_PING_REQUEST), 10));
    // The first read after a request gives a time under a second; the test expects the next read
    // to give 0.
    EXPECT_LT(c.GetPingTime(), 1000u);
    EXPECT_EQ(c.GetPingTime(), 0u);
    c.SendPingData(0, false);
    EXPECT_EQ(readBytes(peer, 10), std::string(reinterpret_cast<const char*>(QNETFRAME_PING_REPLY), 10));
    // RespondPing and SendPingData without its flag both put the reply frame on the wire.
    c.RespondPing(0);
    EXPECT_EQ(readBytes(peer, 10), std::string(reinterpret_cast<const char*>(QNETFRAME_PING_REPLY), 10));

    // A payload whose frame would not fit the length field is not sent at all.
    std::string huge(70000, 'h');
    // 70000 bytes plus framing exceed the 16-bit length field; the 'k' frame arriving first shows
    // none of it went out.
    c.Send(huge.data(), dword(huge.size()), 0);
    c.Send("k", 1, 0);
    // For 'k' (0x6B) alone: weighted 1 * 0x6B, check 0x7F - 0x6B = 0x14.
    EXPECT_EQ(readBytes(peer, 9), bytes({0xFF, 0xFA, 0x09, 0x00, 'k', 0x6B, 0x14, 0xFF, 0xFB}));
    close(peer);
    close(listener);
}

// The frame arrives one byte per data event and is pushed into a 4096-byte ring; Pop must find the
// whole frame and return the unescaped 01 FF 02 as a packet.
TEST(Connect, PeerOneByteAtATimeThroughTheRing) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    QNetStack ring;
    ASSERT_TRUE(ring.Alloc(4096));
    app.hook = [&](const Event& e) {
        if (e.type == 4) ring.Push(e.data.data(), dword(e.data.size()));
    };
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    const std::string frame =
        bytes({0xFF, 0xFA, 0x0E, 0x00, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0x02, 0x0B, 0x7D, 0xFF, 0xFB});
    int one = 1;
    // Without Nagle's delay each single byte goes out as its own segment instead of being merged
    // with the next.
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    for (char b : frame) {
        ASSERT_TRUE(sendAll(peer, std::string(1, b)));
        size_t before = app.of(4).size();
        // Each byte is sent only after the last one has been delivered, or once the ring holds the
        // whole frame.
        ASSERT_TRUE(
            pollUntil({&c}, [&] { return app.of(4).size() > before || ring.Held() == frame.size(); }));
    }
    ASSERT_TRUE(pollUntil({&c}, [&] { return ring.Held() == frame.size(); }));
    byte out[8];
    dword n = sizeof out;
    EXPECT_EQ(ring.Pop(out, &n), QNETSTACK_PACKET);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), n), bytes({1, 0xFF, 2}));
    close(peer);
    close(listener);
}

// A mebibyte is sent without blocking while the client is polled; the test expects at most one
// event per poll and every byte back in order.
TEST(Connect, FloodingPeerIsReadAKilobyteAFrame) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    std::string flood(1 << 20, 'f');
    // A changing byte pattern, so most lost, doubled or misplaced bytes show in the final
    // comparison.
    for (size_t i = 0; i < flood.size(); ++i)
        flood[i] = char(i * 7);
    size_t sent = 0;
    std::string got;
    app.hook = [&](const Event& e) { got += e.data; };
    // Each poll takes one read at most, so the frame loop keeps its pace.
    while (sent < flood.size() || got.size() < flood.size()) {
        if (sent < flood.size()) {
            ssize_t r = send(peer, flood.data() + sent, flood.size() - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (r > 0) sent += size_t(r);
        }
        size_t before = app.events.size();
        c.CheckSockets(nullptr);
        ASSERT_LE(app.events.size(), before + 1);
        // Sleep briefly only when a poll delivered nothing, to avoid spinning.
        if (app.events.size() == before) usleep(100);
    }
    EXPECT_EQ(got, flood);
    close(peer);
    close(listener);
}

// The peer closes at once; repeated sends then hit a reset connection, and the process must
// survive and report exactly one end event.
TEST(Connect, ClosedPeerDoesNotKillTheSender) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    close(peer);
    // Writing to a reset connection would raise SIGPIPE without the flag on every send.
    std::string block(4096, 'b');
    // The loop stops as soon as the connection has dropped itself.
    for (int i = 0; i < 50 && c.mainSocket >= 0; ++i) {
        c.Send(block.data(), dword(block.size()), 0);
        c.CheckSockets(nullptr);
        usleep(1000);
    }
    ASSERT_TRUE(pollUntil({&c}, [&] { return !app.of(3).empty(); }));
    EXPECT_EQ(app.of(3).size(), 1u);
    close(listener);
}

// A peer that never reads fills the socket buffers; each Send must give up within QCONNECT_SEND_MS
// plus slack, and the connection must then end with one end event.
TEST(Connect, PeerThatNeverReadsIsDroppedWithinTheSendTime) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    std::string block(60000, 'n');
    auto start = std::chrono::steady_clock::now();
    int sends = 0;
    // The 20-second bound only keeps the test from hanging if no end event comes.
    while (app.of(3).empty() && msSince(start) < 20000) {
        auto one = std::chrono::steady_clock::now();
        c.Send(block.data(), dword(block.size()), 0);
        EXPECT_LT(msSince(one), QCONNECT_SEND_MS + 500);
        ++sends;
    }
    ASSERT_EQ(app.of(3).size(), 1u);
    EXPECT_EQ(c.mainSocket, -1);
    // The peer got whole frames and, at most, the start of the one that timed out; nothing
    // follows a cut frame, as the connection ends with it.
    std::string got = readToClose(peer, 3000);
    const std::vector<byte> framed = frameOf(std::vector<byte>(block.begin(), block.end()));
    const std::string frame(framed.begin(), framed.end());
    // At least one whole frame and something after it must have arrived.
    ASSERT_GT(got.size(), frame.size());
    size_t at = 0;
    for (; at + frame.size() <= got.size(); at += frame.size())
        ASSERT_EQ(got.compare(at, frame.size(), frame), 0) << at << " after " << sends << " sends";
    // The tail after the last whole frame must be a prefix of the frame.
    EXPECT_EQ(got.compare(at, std::string::npos, frame, 0, got.size() - at), 0);
    close(peer);
    close(listener);
}

// Disconnect from a peer that never sends must return within 500 ms, and the peer sees the close
// with no bytes.
TEST(Connect, DisconnectFromSilentPeerDoesNotWait) {
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    auto start = std::chrono::steady_clock::now();
    c.Disconnect(0);
    EXPECT_LT(msSince(start), 500);
    EXPECT_EQ(c.mainSocket, -1);
    EXPECT_EQ(readToClose(peer, 1000), "");
    close(peer);
    close(listener);
}

// With a backlog of 0 and four pending connects from a listener that never accepts, SearchHost
// must fail within QCONNECT_CONNECT_MS plus a second and raise no event.
TEST(Connect, FullAcceptQueueFailsWithinTheConnectTime) {
    uint16_t port = 0;
    int listener = listenLoopback(port, 0);
    // Fill the queue of a server that never accepts.
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int s = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in a = loopback(port);
        connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
        fillers.push_back(s);
    }
    // Gives the pending connects time to fill the queue before the client tries.
    usleep(50000);
    Recorder app;
    ClassQConnect c;
    ASSERT_EQ(c.Init(1, &app), 0);
    auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(c.SearchHost("127.0.0.1", port));
    EXPECT_LT(msSince(start), QCONNECT_CONNECT_MS + 1000);
    EXPECT_TRUE(app.events.empty());
    for (int s : fillers)
        close(s);
    close(listener);
}

// For each event, Cleanup from inside its callback must leave type 0 and no socket, and a later
// CheckSockets must do nothing.
TEST(Connect, CallbacksThatCleanUp) {
    // Cleanup from inside events 0, 4 and 3 of a client and 1, 2 of a server: nothing is used
    // after it.
    for (dword when : {0u, 4u, 3u}) {
        uint16_t port = 0;
        int listener = listenLoopback(port);
        Recorder app;
        ClassQConnect c;
        app.hook = [&](const Event& e) {
            if (e.type == when) c.Cleanup();
        };
        ASSERT_EQ(c.Init(1, &app), 0);
        c.SearchHost("127.0.0.1", port);
        int peer = acceptWithin(listener);
        sendAll(peer, "data");
        close(peer);
        pollUntil(
            {&c}, [&] { return c.type == 0; }, 1000);
        EXPECT_EQ(c.type, 0) << when;
        EXPECT_EQ(c.mainSocket, -1) << when;
        c.CheckSockets(nullptr);
        close(listener);
    }
    for (dword when : {1u, 2u}) {
        Recorder app;
        ClassQConnect server;
        app.hook = [&](const Event& e) {
            if (e.type == when) server.Cleanup();
        };
        ASSERT_EQ(server.Init(1, &app), 0);
        const uint16_t port = freePort();
        // Event 1 is raised inside SearchHost itself, so Cleanup runs before it returns.
        server.SearchHost(nullptr, port);
        int peer = connectLoopback(port);
        pollUntil(
            {&server}, [&] { return server.type == 0; }, 1000);
        EXPECT_EQ(server.type, 0) << when;
        if (peer >= 0) close(peer);
    }
}

// An attached capture gets events 0, 4 and 3 instead of the application, and learns its connection
// on attach.
TEST(Connect, CaptureTakesEventsZeroToFour) {
    struct Capture : ClassQNetCapture {
        std::vector<dword> types;
        void OnNetEvent(int32_t, dword type, dword, byte*) override { types.push_back(type); }
    };
    uint16_t port = 0;
    int listener = listenLoopback(port);
    Recorder app;
    ClassQConnect c;
    auto capture = std::make_unique<Capture>();
    c.AttachNetCapture(capture.get());
    EXPECT_EQ(capture->connection, &c);
    ASSERT_EQ(c.Init(1, &app), 0);
    ASSERT_TRUE(c.SearchHost("127.0.0.1", port));
    int peer = acceptWithin(listener);
    sendAll(peer, "x");
    close(peer);
    ASSERT_TRUE(pollUntil({&c}, [&] { return capture->types.size() == 3; }));
    EXPECT_EQ(capture->types, (std::vector<dword>{0, 4, 3}));
    EXPECT_TRUE(app.events.empty());
    // A capture that goes away detaches itself.
    capture.reset();
    // Destroying the capture clears the connection's pointer, so the later DetachNetCapture finds
    // nothing to detach.
    EXPECT_EQ(c.capture, nullptr);
    c.DetachNetCapture();
    close(listener);
}

// Dup'ing /dev/null until descriptor 1030 pushes both sockets above 1024, the usual FD_SETSIZE;
// the connection must still accept, send and receive there.
TEST(Connect, SocketsAboveDescriptor1024) {
    rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_max < 1200) GTEST_SKIP() << "descriptor limit too low";
    rlimit raised = limit;
    raised.rlim_cur = 1200;
    // Only the soft limit rises, to 1200, which stays within the hard limit checked above.
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    std::vector<int> fillers;
    int devnull = open("/dev/null", O_RDONLY | O_CLOEXEC);
    for (int fd = dup(devnull); fd >= 0 && fd < 1030; fd = dup(devnull))
        fillers.push_back(fd);
    {
        Recorder app;
        ClassQConnect server, client;
        ASSERT_EQ(server.Init(1, &app), 0);
        ASSERT_EQ(client.Init(1, &app), 0);
        const uint16_t port = freePort();
        ASSERT_TRUE(server.SearchHost(nullptr, port));
        ASSERT_TRUE(client.SearchHost("127.0.0.1", port));
        EXPECT_GT(server.mainSocket, 1024);
        EXPECT_GT(client.mainSocket, 1024);
        ASSERT_TRUE(pollUntil({&server}, [&] { return app.of(2).size() == 1; }));
        client.Send("ok", 2, 0);
        // "ok" framed is 2 + 8 = 10 bytes.
        ASSERT_TRUE(pollUntil({&server}, [&] { return app.dataOf(1).size() == 10; }));
        server.SendRaw("yes", 3, 0);
        ASSERT_TRUE(pollUntil({&client}, [&] { return app.dataOf(0) == "yes"; }));
    }
    for (int fd : fillers)
        close(fd);
    close(devnull);
    // The original limit is restored only after the fillers are closed, so no open descriptor
    // exceeds it.
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace
