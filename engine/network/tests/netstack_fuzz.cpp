// Feeds the receive ring hostile byte streams: the first byte picks the ring size, then chunks
// of the input are pushed and packets popped with varying destination sizes.
//
// Then the same input as noise followed by valid frames: every frame must come out, in order and
// unchanged. The noise keeps its start markers except those whose frame could still complete in
// the ring (those are waited for, as they may be real): a marker that can never hold a frame must
// not hold up the frames after it.
#include "qnetframe.h"
#include "qnetstack.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace {

void HostileStream(const uint8_t* data, size_t size) {
    QNetStack s;
    if (!s.Alloc(16u + dword(data[0]) * 64u)) return;
    size_t at = 1;
    static byte room[70000];
    while (at < size) {
        size_t n = 1 + data[at] % 97;
        ++at;
        if (n > size - at) n = size - at;
        s.Push(data + at, dword(n));
        at += n;
        s.Peek();
        dword want = n & 1 ? sizeof room : dword(n * 3);
        const int r = s.Pop(room, &want);
        if (r != 0 && want > sizeof room) __builtin_trap();
        if (s.Held() > s.Capacity()) __builtin_trap();
    }
}

// Pops every packet held into got.
void Drain(QNetStack& s, std::vector<std::vector<byte>>& got) {
    static byte room[70000];
    for (;;) {
        dword n = sizeof room;
        const dword heldBefore = s.Held();
        const int r = s.Pop(room, &n);
        if (r == QNETSTACK_SMALL) __builtin_trap();
        if (r == QNETSTACK_PACKET && n == 0 && s.Held() == heldBefore) return;
        const bool ping = n == 2 && room[0] == 0xFF && (room[1] == 0xFC || room[1] == 0xFD);
        if (ping != (r != QNETSTACK_PACKET)) __builtin_trap();
        got.emplace_back(room, room + n);
    }
}

void NoiseThenFrames(const uint8_t* data, size_t size) {
    if (size < 4) return;
    const dword capacity = 16u + dword(data[0]) * 64u;
    size_t at = 3;
    size_t noiseLength = (size_t(data[1]) | size_t(data[2]) << 8) % (capacity / 2 + 1);
    if (noiseLength > size - at) noiseLength = size - at;
    std::vector<byte> noise(data + at, data + at + noiseLength);
    at += noiseLength;
    // Defusing a marker can change the length of one before it: again until none is left.
    for (bool changed = true; changed;) {
        changed = false;
        for (size_t i = 0; i + 3 < noise.size(); ++i) {
            if (noise[i] != 0xFF || noise[i + 1] != 0xFA) continue;
            const dword length = dword(noise[i + 2]) | dword(noise[i + 3]) << 8;
            if (length >= QNETFRAME_OVERHEAD && i + length <= capacity) {
                noise[i + 1] = 0;
                changed = true;
            }
        }
    }
    // A marker cut by the noise's end takes the first frame's FF FA as its length, which no
    // ring here holds.

    // Payloads cut from the rest of the input; each frame must fit beside the noise (or the
    // trailer a popped frame leaves).
    const size_t room = capacity - (noiseLength > 4 ? noiseLength : 4);
    std::vector<std::vector<byte>> sent;
    std::vector<byte> stream(noise);
    while (at < size) {
        size_t n = data[at] % 64 == 63 ? size_t(data[at]) * 4 : data[at] % 64;
        ++at;
        if (n > size - at) n = size - at;
        std::vector<byte> payload(data + at, data + at + n);
        at += n;
        if (QNetFrameLength(payload.data(), dword(n)) > room) continue;
        std::vector<byte> frame(size_t(QNetFrameLength(payload.data(), dword(n))));
        QNetFrameWrite(frame.data(), payload.data(), dword(n));
        stream.insert(stream.end(), frame.begin(), frame.end());
        sent.push_back(payload);
    }

    QNetStack s;
    if (!s.Alloc(capacity)) return;
    std::vector<std::vector<byte>> got;
    size_t piece = 1 + data[1] % 61;
    for (size_t k = 0; k < stream.size();) {
        const size_t n = piece < stream.size() - k ? piece : stream.size() - k;
        if (s.Push(&stream[k], dword(n))) {
            k += n;
            Drain(s, got);
        } else {
            // The piece reaches past a frame that does not fit yet beside the noise or trailer
            // and the frame before it: byte by byte, each frame taken as soon as it is whole.
            for (size_t end = k + n; k < end; ++k) {
                if (!s.Push(&stream[k], 1)) __builtin_trap();
                Drain(s, got);
            }
        }
        piece = 1 + (piece * 7 + 3) % 61;
    }
    Drain(s, got);
    if (got != sent) __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    HostileStream(data, size);
    NoiseThenFrames(data, size);
    return 0;
}
