// Framed packets: the frames a sender writes and the receive ring that takes them apart again.
#include "net_support.h"
#include "qnetframe.h"
#include "qnetstack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

using nettest::frameOf;

namespace {

using Bytes = std::vector<byte>;

struct Popped {
    int result;
    Bytes payload;
};

// Pops everything the ring holds.
std::vector<Popped> drain(QNetStack& s) {
    std::vector<Popped> out;
    for (;;) {
        Bytes room(70000);
        dword n = dword(room.size());
        const dword heldBefore = s.Held();
        int r = s.Pop(room.data(), &n);
        if (r == QNETSTACK_PACKET && n == 0 && s.Held() == heldBefore) break;
        room.resize(n);
        out.push_back({r, room});
    }
    return out;
}

TEST(NetFrame, GoldenFrames) {
    struct Case {
        Bytes payload;
        Bytes frame;
    } cases[] = {
        {{0x01, 0xFF, 0x02},
         {0xFF, 0xFA, 0x0E, 0x00, 0x01, 0xFF, 0xFF, 0x02, 0xFF, 0x02, 0x0B, 0x7D, 0xFF, 0xFB}},
        {{}, {0xFF, 0xFA, 0x08, 0x00, 0x00, 0x7F, 0xFF, 0xFB}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frameOf(c.payload), c.frame);

    Bytes ping(QNETFRAME_PING_REQUEST, QNETFRAME_PING_REQUEST + QNETFRAME_PING_SIZE);
    EXPECT_EQ(ping, (Bytes{0xFF, 0xFA, 0x0A, 0x00, 0xFF, 0xFC, 0xF7, 0x04, 0xFF, 0xFB}));
    Bytes reply(QNETFRAME_PING_REPLY, QNETFRAME_PING_REPLY + QNETFRAME_PING_SIZE);
    EXPECT_EQ(reply, (Bytes{0xFF, 0xFA, 0x0A, 0x00, 0xFF, 0xFD, 0xF9, 0x03, 0xFF, 0xFB}));
    // The check bytes of the unescaped ping payloads follow the same sums.
    byte w, c;
    QNetFrameChecks(QNETFRAME_PING_REQUEST + 4, 2, &w, &c);
    EXPECT_EQ(w, 0xF7);
    EXPECT_EQ(c, 0x04);
}

TEST(NetFrame, LongRunOfFFCarriesTwoEscapes) {
    Bytes payload(300, 0xFF);
    Bytes f = frameOf(payload);
    ASSERT_EQ(f.size(), 314u);
    EXPECT_EQ(f[2], 314 & 0xFF);
    EXPECT_EQ(f[3], 314 >> 8);
    EXPECT_EQ(Bytes(f.begin() + 4, f.begin() + 7), (Bytes{0xFF, 0xFF, 0xFF}));
    // Byte 255 of the payload is preceded by the second escape, announcing the last 45 bytes.
    const size_t second = 4 + 3 + 255;
    EXPECT_EQ(Bytes(f.begin() + second, f.begin() + second + 3), (Bytes{0xFF, 0xFF, 0x2D}));
    EXPECT_EQ(QNetFrameLength(payload.data(), 300), 314u);
}

TEST(NetStack, GoldenFramesComeOutAsSent) {
    QNetStack s;
    ASSERT_TRUE(s.Alloc(4096));
    Bytes stream;
    const Bytes payloads[] = {{0x01, 0xFF, 0x02}, {}, Bytes(300, 0xFF), {0xFF, 0xFC}, {0xFF, 0xFD}};
    for (const Bytes& p : payloads) {
        Bytes f = frameOf(p);
        stream.insert(stream.end(), f.begin(), f.end());
    }
    stream.insert(stream.end(), QNETFRAME_PING_REQUEST, QNETFRAME_PING_REQUEST + QNETFRAME_PING_SIZE);
    ASSERT_TRUE(s.Push(stream.data(), dword(stream.size())));
    EXPECT_EQ(s.Peek(), 3u);
    std::vector<Popped> got = drain(s);
    ASSERT_EQ(got.size(), 6u);
    const int results[] = {1, 1, 1, 2, 3, 2};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(got[i].payload, payloads[i]) << i;
        EXPECT_EQ(got[i].result, results[i]) << i;
    }
    EXPECT_EQ(got[5].result, 2);
    EXPECT_EQ(got[5].payload, (Bytes{0xFF, 0xFC}));
}

TEST(NetStack, EmptyPacketPeeksZeroButPops) {
    QNetStack s;
    ASSERT_TRUE(s.Alloc(64));
    Bytes f = frameOf({});
    ASSERT_TRUE(s.Push(f.data(), dword(f.size())));
    EXPECT_EQ(s.Peek(), 0u);
    byte room[4];
    dword n = sizeof room;
    EXPECT_EQ(s.Pop(room, &n), QNETSTACK_PACKET);
    EXPECT_EQ(n, 0u);
    // The header and payload are gone; the trailer waits for the next Pop.
    EXPECT_EQ(s.Held(), 4u);
    n = sizeof room;
    EXPECT_EQ(s.Pop(room, &n), QNETSTACK_PACKET);
    EXPECT_EQ(n, 0u);
    EXPECT_EQ(s.Held(), 4u);
}

TEST(NetStack, RefusalsTakeNothing) {
    QNetStack s;
    byte room[8];
    dword n = sizeof room;
    EXPECT_FALSE(s.Push("x", 1)); // no ring
    EXPECT_EQ(s.Peek(), 0u);
    EXPECT_EQ(s.Pop(room, &n), QNETSTACK_PACKET);

    ASSERT_TRUE(s.Alloc(32));
    Bytes f = frameOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    ASSERT_TRUE(s.Push(f.data(), dword(f.size())));
    Bytes more(32 - f.size() + 1, 0);
    EXPECT_FALSE(s.Push(more.data(), dword(more.size())));
    EXPECT_EQ(s.Held(), f.size());

    // Too small a destination: nothing taken, and a bigger one still gets the packet.
    n = 4;
    EXPECT_EQ(s.Pop(room, &n), QNETSTACK_SMALL);
    EXPECT_EQ(s.Held(), f.size());
    byte big[16];
    n = sizeof big;
    EXPECT_EQ(s.Pop(big, &n), QNETSTACK_PACKET);
    EXPECT_EQ(Bytes(big, big + n), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

TEST(NetStack, BadFramesAndNoiseAreSkipped) {
    Bytes bad = frameOf({5, 6, 7});
    bad[bad.size() - 3] ^= 0x01; // check byte
    Bytes badWeight = frameOf({5, 6, 7});
    badWeight[badWeight.size() - 4] ^= 0x10;
    Bytes badLength = frameOf({5, 6, 7});
    badLength[2] += 1;
    Bytes good = frameOf({9, 0xFF, 9});
    Bytes stream = {0x00, 0x13, 0xFF, 0x00, 0xFA};
    for (const Bytes* b : {&bad, &badWeight, &badLength, &good})
        stream.insert(stream.end(), b->begin(), b->end());

    QNetStack s;
    ASSERT_TRUE(s.Alloc(256));
    ASSERT_TRUE(s.Push(stream.data(), dword(stream.size())));
    EXPECT_EQ(s.Peek(), 3u);
    byte room[8];
    dword n = sizeof room;
    EXPECT_EQ(s.Pop(room, &n), QNETSTACK_PACKET);
    EXPECT_EQ(Bytes(room, room + n), (Bytes{9, 0xFF, 9}));
    // Noise and bad frames went with the packet; its trailer is what is left.
    EXPECT_EQ(s.Held(), 4u);
}

TEST(NetStack, IncompleteFrameWaitsForTheRest) {
    Bytes f = frameOf({1, 2, 0xFF, 0xFB, 3});
    QNetStack s;
    ASSERT_TRUE(s.Alloc(64));
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(s.Peek(), 0u) << i;
        ASSERT_TRUE(s.Push(&f[i], 1));
    }
    EXPECT_EQ(s.Peek(), 5u);
}

TEST(NetStack, MarkerWithImpossibleLengthIsPassedOver) {
    // A start marker in noise whose length the ring can never hold, or that is shorter than a
    // frame's header and trailer, is no frame: the frames after it still arrive, in one push or
    // byte by byte.
    const Bytes strays[] = {
        {0xFF, 0xFA, 0xFF, 0x7F}, // 32767 bytes, above the 128-byte ring
        {0xFF, 0xFA, 0x81, 0x00}, // 129 bytes, one above the ring
        {0xFF, 0xFA, 0x07, 0x00}, // shorter than a frame
        {0xFF, 0xFA, 0x00, 0x00},
    };
    const Bytes first = frameOf({1, 2, 3});
    const Bytes second = frameOf({0xFF, 9});
    for (const Bytes& stray : strays) {
        Bytes stream = stray;
        stream.insert(stream.end(), first.begin(), first.end());
        stream.insert(stream.end(), second.begin(), second.end());
        for (size_t piece : {stream.size(), size_t(1)}) {
            QNetStack s;
            ASSERT_TRUE(s.Alloc(128));
            std::vector<Popped> got;
            for (size_t at = 0; at < stream.size(); at += piece) {
                ASSERT_TRUE(s.Push(&stream[at], dword(std::min(piece, stream.size() - at))));
                for (const Popped& p : drain(s))
                    got.push_back(p);
            }
            ASSERT_EQ(got.size(), 2u) << int(stray[2]) << " " << piece;
            EXPECT_EQ(got[0].payload, (Bytes{1, 2, 3}));
            EXPECT_EQ(got[1].payload, (Bytes{0xFF, 9}));
        }
    }
}

TEST(NetStack, MarkerWhoseFrameCannotFitFromItsPlaceIsPassedOver) {
    // Noise, then a marker whose length the ring holds but not from where the marker sits (the
    // noise stays in the ring until a packet is taken), then two frames. A frame that ends exactly
    // at the ring's end can still complete: it is waited for until the ring is full, then found
    // bad, and the frames arrive.
    const Bytes first = frameOf({1, 2, 3});
    const Bytes second = frameOf({0xFF, 9});
    const struct {
        dword ring, noise, length;
        bool waits;
    } cases[] = {
        {1024, 10, 1024, false}, // 10 + 1024 > 1024
        {1024, 10, 1015, false}, // one byte beyond the ring's end
        {1024, 10, 1014, true},  // ends exactly at the ring's end
        {1024, 0, 1024, true},   // the whole ring from the first byte
        {64, 30, 40, false},     {64, 3, 61, true},
    };
    for (const auto& c : cases) {
        Bytes stream(c.noise, 0x55);
        const Bytes marker = {0xFF, 0xFA, byte(c.length), byte(c.length >> 8)};
        stream.insert(stream.end(), marker.begin(), marker.end());
        stream.insert(stream.end(), first.begin(), first.end());
        stream.insert(stream.end(), second.begin(), second.end());
        for (size_t piece : {stream.size(), size_t(1)}) {
            QNetStack s;
            ASSERT_TRUE(s.Alloc(c.ring));
            std::vector<Popped> got;
            for (size_t at = 0; at < stream.size(); at += piece) {
                ASSERT_TRUE(s.Push(&stream[at], dword(std::min(piece, stream.size() - at))));
                for (const Popped& p : drain(s))
                    got.push_back(p);
            }
            if (c.waits) {
                EXPECT_TRUE(got.empty()) << c.noise << " " << c.length;
                // Filled up to the frame's end, the false frame is dropped.
                const Bytes fill(c.noise + c.length - stream.size(), 0);
                ASSERT_TRUE(s.Push(fill.data(), dword(fill.size())));
                got = drain(s);
            }
            ASSERT_EQ(got.size(), 2u) << c.noise << " " << c.length << " " << piece;
            EXPECT_EQ(got[0].payload, (Bytes{1, 2, 3}));
            EXPECT_EQ(got[1].payload, (Bytes{0xFF, 9}));
        }
    }
}

TEST(NetStack, FrameInsideAnOversizedOneIsFound) {
    // The oversized frame's marker is passed over, so a valid frame in its payload is taken.
    Bytes inner = frameOf({0x42, 0x43});
    Bytes outer = {0xFF, 0xFA, 0xD0, 0x07}; // 2000 bytes
    outer.insert(outer.end(), inner.begin(), inner.end());
    outer.resize(200, 0x11);
    Bytes after = frameOf({7, 7, 7});
    outer.insert(outer.end(), after.begin(), after.end());
    QNetStack s;
    ASSERT_TRUE(s.Alloc(1024));
    ASSERT_TRUE(s.Push(outer.data(), dword(outer.size())));
    std::vector<Popped> got = drain(s);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].payload, (Bytes{0x42, 0x43}));
    EXPECT_EQ(got[1].payload, (Bytes{7, 7, 7}));
}

TEST(NetStack, ValidFrameAfterManyBadFrames) {
    // 64 KB of frames whose check bytes are wrong, then one valid frame, all held at once.
    Bytes bad = frameOf({});
    bad[5] = 0x7E;
    Bytes stream;
    while (stream.size() < 65536)
        stream.insert(stream.end(), bad.begin(), bad.end());
    Bytes good = frameOf({1, 2, 3, 4});
    stream.insert(stream.end(), good.begin(), good.end());
    QNetStack s;
    ASSERT_TRUE(s.Alloc(1 << 17));
    ASSERT_TRUE(s.Push(stream.data(), dword(stream.size())));
    EXPECT_EQ(s.Peek(), 4u);
    std::vector<Popped> got = drain(s);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].payload, (Bytes{1, 2, 3, 4}));
}

// ---- The ring against a slow, literal model of the scan ---------------------------------------

// Every access modulo the capacity, and the scan restarts from the first byte after each bad
// frame, exactly as the frame format's description reads.
class ModelRing {
  public:
    explicit ModelRing(uint32_t capacity) : ring(capacity), cap(capacity) {}

    bool Push(const byte* d, uint32_t n) {
        if (held + n > cap) return false;
        for (uint32_t k = 0; k < n; ++k)
            ring[(rd + held + k) % cap] = d[k];
        held += n;
        if (!found) scanned = false;
        return true;
    }
    uint32_t Peek() {
        if (!scanned) Scan();
        scanned = true;
        return found ? flen : 0;
    }
    int Pop(byte* out, uint32_t* room) {
        if (!scanned) Scan();
        scanned = true;
        if (!found) {
            *room = 0;
            return 1;
        }
        if (*room < flen) return 0;
        uint32_t in = fstart + 4, written = 0, r = 0;
        while (written < flen) {
            byte b = at(in);
            if (b == 0xFF && r == 0 && at(in + 1) == 0xFF && at(in + 2) != 0) {
                r = at(in + 2) - 1u;
                out[written++] = at(in + 3);
                in += 4;
                continue;
            }
            out[written++] = b;
            ++in;
            if (r) --r;
        }
        rd = (rd + in) % cap;
        held -= in;
        found = false;
        scanned = false;
        *room = flen;
        if (flen == 2 && out[0] == 0xFF && out[1] == 0xFC) return 2;
        if (flen == 2 && out[0] == 0xFF && out[1] == 0xFD) return 3;
        return 1;
    }
    uint32_t Held() const { return held; }

  private:
    byte at(uint32_t i) const { return ring[(rd + i) % cap]; }
    void Scan() {
        found = false;
        flen = 0;
        uint32_t i = 0;
        while (held >= 4 && i < held - 3) {
            if (at(i) != 0xFF || at(i + 1) != 0xFA) {
                ++i;
                continue;
            }
            uint32_t L = at(i + 2) | uint32_t(at(i + 3)) << 8;
            // Nor is a frame that cannot end within the ring from where it starts.
            if (L > cap || L < 8 || i + L > cap) {
                ++i;
                continue;
            }
            if (i + L > held) return;
            uint32_t p = i + 4, count = 4;
            int64_t payload = 0;
            bool end = false;
            while (p < held) {
                if (at(p) == 0xFF && p + 2 < held && at(p + 1) == 0xFF && at(p + 2) != 0) {
                    uint32_t n = at(p + 2);
                    count += n + 3;
                    payload += n;
                    p += n + 3;
                    continue;
                }
                if (at(p) == 0xFF && p + 1 < held && at(p + 1) == 0xFB) {
                    count += 2;
                    payload -= 2;
                    end = true;
                    break;
                }
                ++count;
                ++payload;
                ++p;
            }
            if (!end) return;
            if (count == L) {
                uint32_t w = 0, c = 0;
                for (uint32_t k = i + 4, pos = 1; k < p - 2; ++k, ++pos) {
                    w += pos * at(k);
                    c += at(k) & 0x7F;
                }
                if (at(p - 2) == byte(w) && at(p - 1) == byte(~c & 0x7F)) {
                    found = true;
                    fstart = i;
                    flen = uint32_t(payload);
                    return;
                }
            }
            for (uint32_t k = 0; k < 4; ++k)
                ring[(rd + i + k) % cap] = 0;
            i = 0;
        }
    }

    std::vector<byte> ring;
    uint32_t cap, rd = 0, held = 0, flen = 0, fstart = 0;
    bool found = false, scanned = false;
};

// Payload bytes rich in the bytes the format treats specially.
Bytes randomPayload(std::mt19937& rng, size_t maxLength) {
    static const byte special[] = {0xFF, 0xFF, 0xFF, 0xFA, 0xFB, 0xFC, 0xFD, 0x00, 0x01, 0x08};
    Bytes p(rng() % (maxLength + 1));
    for (byte& b : p)
        b = rng() % 3 ? special[rng() % sizeof special] : byte(rng() % 0x40);
    return p;
}

TEST(NetStack, RandomPayloadsInRandomChunksComeOutEqual) {
    std::mt19937 rng(1234);
    for (int round = 0; round < 20; ++round) {
        std::vector<Bytes> sent;
        Bytes stream;
        for (int k = 0; k < 60; ++k) {
            sent.push_back(randomPayload(rng, k % 10 == 0 ? 900 : 40));
            Bytes f = frameOf(sent.back());
            stream.insert(stream.end(), f.begin(), f.end());
        }
        QNetStack s;
        ASSERT_TRUE(s.Alloc(2048 + (rng() % 4096)));
        std::vector<Bytes> got;
        for (size_t at = 0; at < stream.size();) {
            size_t n = std::min<size_t>(1 + rng() % 700, stream.size() - at);
            ASSERT_TRUE(s.Push(&stream[at], dword(n))) << round << " " << at;
            at += n;
            for (const Popped& p : drain(s))
                got.push_back(p.payload);
        }
        EXPECT_EQ(got, sent) << round;
    }
}

TEST(NetStack, SameAsTheLiteralScanOnMixedStreams) {
    std::mt19937 rng(99);
    size_t delivered = 0;
    for (int round = 0; round < 60; ++round) {
        Bytes stream;
        for (int k = 0; k < 80; ++k) {
            const int kind = int(rng() % 6);
            if (kind == 0) { // noise: no marker bytes
                Bytes noise(1 + rng() % 12);
                for (byte& b : noise)
                    b = byte(rng() % 0xF0);
                stream.insert(stream.end(), noise.begin(), noise.end());
                continue;
            }
            Bytes payload = randomPayload(rng, 60);
            // A start marker inside a damaged frame is a candidate of its own; a long length
            // there would hold the rest of the stream until that many bytes arrive.
            for (size_t i = 0; i + 1 < payload.size(); ++i) {
                if (payload[i] != 0xFF || payload[i + 1] != 0xFA) continue;
                if (i + 3 < payload.size())
                    payload[i + 3] = 0;
                else
                    payload[i + 1] = 0; // the check bytes would be its length
            }
            // Nor may a last 0xFF make a marker with the weighted byte.
            if (!payload.empty() && payload.back() == 0xFF) payload.back() = 0;
            Bytes f = frameOf(payload);
            if (kind == 1) f[f.size() - 3] ^= byte(1 + rng() % 0x7F); // check byte
            if (kind == 2) f[f.size() - 4] ^= byte(1 + rng() % 0xFF); // weighted byte
            if (kind == 3) f[2] = byte(f[2] + 1 + rng() % 5);         // length
            if (kind == 4 && f.size() > 10)
                f.erase(f.begin() + 6 + long(rng() % (f.size() - 10))); // a lost byte
            stream.insert(stream.end(), f.begin(), f.end());
        }
        // A ring as large as the longest frame: no frame is ever too long for it.
        QNetStack s;
        ASSERT_TRUE(s.Alloc(65536));
        ModelRing m(65536);
        for (size_t at = 0; at < stream.size();) {
            size_t n = std::min<size_t>(1 + rng() % 300, stream.size() - at);
            ASSERT_EQ(s.Push(&stream[at], dword(n)), m.Push(&stream[at], uint32_t(n)));
            at += n;
            for (;;) {
                ASSERT_EQ(s.Peek(), m.Peek()) << round << " " << at;
                Bytes a(70000), b(70000);
                dword na = dword(a.size());
                uint32_t nb = uint32_t(b.size());
                const dword heldBefore = s.Held();
                int ra = s.Pop(a.data(), &na);
                int rb = m.Pop(b.data(), &nb);
                ASSERT_EQ(ra, rb) << round << " " << at;
                ASSERT_EQ(na, nb) << round << " " << at;
                a.resize(na);
                b.resize(nb);
                ASSERT_EQ(a, b) << round << " " << at;
                ASSERT_EQ(s.Held(), m.Held()) << round << " " << at;
                if (ra == 1 && na == 0 && s.Held() == heldBefore) break;
                ++delivered;
            }
        }
    }
    // One kind in six is a good frame; most get through, though a damaged frame can hide the
    // one after it.
    EXPECT_GT(delivered, 60u * 80u / 6u / 2u);
}

} // namespace
