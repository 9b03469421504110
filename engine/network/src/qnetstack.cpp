#include "qnetstack.h"

#include "qnetframe.h"

#include <cstring>
#include <new>

QNetStack::QNetStack()
    : scanned(false), buffer(nullptr), readPos(0), capacity(0), held(0), foundLength(0), foundStart(0),
      found(false) {}

QNetStack::~QNetStack() {
    DeAlloc();
}

bool QNetStack::Alloc(dword size) {
    DeAlloc();
    if (size == 0) return false;
    buffer = new (std::nothrow) byte[size];
    if (!buffer) return false;
    capacity = size;
    return true;
}

void QNetStack::DeAlloc() {
    delete[] buffer;
    buffer = nullptr;
    capacity = 0;
    readPos = 0;
    held = 0;
    scanned = false;
    found = false;
    foundLength = 0;
    foundStart = 0;
}

// Offsets count from the read position and stay below held, so one subtraction wraps them.
byte QNetStack::At(dword offset) const {
    dword p = readPos + offset;
    if (p >= capacity || p < readPos) p -= capacity;
    return buffer[p];
}

void QNetStack::SetAt(dword offset, byte value) {
    dword p = readPos + offset;
    if (p >= capacity || p < readPos) p -= capacity;
    buffer[p] = value;
}

void QNetStack::Release(dword n) {
    if (n > held) n = held;
    held -= n;
    readPos = held == 0 ? 0 : dword((uint64_t(readPos) + n) % capacity);
}

bool QNetStack::Push(const void* data, dword n) {
    if (!buffer || (n && !data)) return false;
    const byte* in = static_cast<const byte*>(data);
    if (n > capacity - held) return false;
    dword write = dword((uint64_t(readPos) + held) % capacity);
    dword first = capacity - write;
    if (first > n) first = n;
    std::memcpy(buffer + write, in, first);
    std::memcpy(buffer, in + first, n - first);
    held += n;
    if (!found) scanned = false;
    return true;
}

// First offset at or after from where FF FA and the two length bytes are held; held when none.
dword QNetStack::FindMarker(dword from) const {
    if (held < 4) return held;
    const dword last = held - 3; // markers start below this
    while (from < last) {
        dword p = readPos + from;
        if (p >= capacity || p < readPos) p -= capacity;
        dword span = capacity - p;
        if (span > last - from) span = last - from;
        const void* hit = std::memchr(buffer + p, 0xFF, span);
        if (!hit) {
            from += span;
            continue;
        }
        from += dword(static_cast<const byte*>(hit) - (buffer + p));
        if (At(from + 1) == 0xFA) return from;
        ++from;
    }
    return held;
}

// Follows a candidate frame from its payload to the end marker. *complete is false when the
// bytes held end first; otherwise the answer tells whether the frame has the length it claims,
// with *payload its payload length.
bool QNetStack::Walk(dword frameStart, dword frameLength, dword* payload, bool* complete) const {
    uint64_t pos = uint64_t(frameStart) + 4;
    uint64_t escapes = 0;
    *complete = false;
    while (pos < held) {
        // Runs without 0xFF are plain payload; jump to the next 0xFF.
        dword p = readPos + dword(pos);
        if (p >= capacity || p < readPos) p -= capacity;
        dword span = capacity - p;
        if (span > held - pos) span = dword(held - pos);
        const void* hit = std::memchr(buffer + p, 0xFF, span);
        if (!hit) {
            pos += span;
            continue;
        }
        pos += uint64_t(static_cast<const byte*>(hit) - (buffer + p));
        if (pos + 2 < held && At(dword(pos + 1)) == 0xFF && At(dword(pos + 2)) != 0) {
            pos += 3 + uint64_t(At(dword(pos + 2)));
            ++escapes;
            continue;
        }
        if (pos + 1 < held && At(dword(pos + 1)) == 0xFB) {
            *complete = true;
            uint64_t bytes = pos - frameStart + 2;
            if (bytes != frameLength) return false;
            // The check bytes are counted as payload by the walk.
            uint64_t walked = pos - frameStart - 4;
            if (walked < 3 * escapes + 2) return false;
            *payload = dword(walked - 3 * escapes - 2);
            return true;
        }
        ++pos;
    }
    return false;
}

bool QNetStack::ChecksMatch(dword first, dword n, byte weighted, byte check) const {
    uint32_t w = 0;
    uint32_t c = 0;
    uint32_t position = 1;
    dword p = readPos + first;
    if (p >= capacity || p < readPos) p -= capacity;
    while (n) {
        dword span = capacity - p;
        if (span > n) span = n;
        const byte* b = buffer + p;
        for (dword i = 0; i < span; ++i) {
            w += (position + i) * uint32_t(b[i]);
            c += b[i] & 0x7Fu;
        }
        position += span;
        n -= span;
        p = 0;
    }
    return byte(w) == weighted && byte(~c & 0x7Fu) == check;
}

void QNetStack::Scan() {
    found = false;
    foundLength = 0;
    if (!buffer || held == 0) return;
    dword i = 0;
    for (;;) {
        i = FindMarker(i);
        if (i >= held) return;
        dword length = dword(At(i + 2)) | dword(At(i + 3)) << 8;
        // A length shorter than a frame's header and trailer, or a frame the ring can never hold
        // whole from this place, is no frame: a stray marker in noise must not hold or drop the
        // frames after it. Nothing before the marker leaves the ring until a packet is taken, so
        // its frame must end within the capacity counted from the read position.
        if (length < QNETFRAME_OVERHEAD || uint64_t(i) + length > capacity) {
            ++i;
            continue;
        }
        if (uint64_t(i) + length > held) return; // wait for the rest
        dword payload = 0;
        bool complete = false;
        bool fits = Walk(i, length, &payload, &complete);
        if (!complete) return;
        if (fits) {
            const dword end = i + length - 4; // weighted byte
            if (ChecksMatch(i + 4, end - (i + 4), At(end), At(end + 1))) {
                found = true;
                foundStart = i;
                foundLength = payload;
                return;
            }
        }
        for (dword k = 0; k < 4; ++k)
            SetAt(i + k, 0);
        // Zeroing this header can only have made a marker whose length bytes overlap it.
        i = i >= 3 ? i - 3 : 0;
    }
}

bool QNetStack::ScanQarn(dword* start, dword* length) {
    Scan();
    scanned = true;
    if (start) *start = found ? foundStart : 0;
    if (length) *length = foundLength;
    return found;
}

dword QNetStack::Peek() {
    if (!buffer) return 0;
    if (!scanned) {
        Scan();
        scanned = true;
    }
    return found ? foundLength : 0;
}

int QNetStack::Pop(void* destination, dword* room) {
    if (!buffer || !room) return QNETSTACK_PACKET;
    if (!scanned) {
        Scan();
        scanned = true;
    }
    if (!found) {
        *room = 0;
        return QNETSTACK_PACKET;
    }
    if (*room < foundLength || (foundLength && !destination)) return QNETSTACK_SMALL;
    byte* out = static_cast<byte*>(destination);
    dword in = foundStart + 4;
    dword written = 0;
    dword run = 0; // bytes still to come of an escaped run
    while (written < foundLength && in < held) {
        if (run == 0 && At(in) == 0xFF) {
            if (in + 3 < held && At(in + 1) == 0xFF && At(in + 2) != 0) {
                run = At(in + 2) - 1u;
                out[written++] = At(in + 3);
                in += 4;
            } else {
                out[written++] = 0xFF; // not an escape: data, as in the ping payloads
                ++in;
            }
            continue;
        }
        // Plain bytes: the rest of a run, or up to the next 0xFF, copied a stretch at a time.
        dword want = foundLength - written;
        if (want > held - in) want = held - in;
        if (run && want > run) want = run;
        dword p = readPos + in;
        if (p >= capacity || p < readPos) p -= capacity;
        if (want > capacity - p) want = capacity - p;
        if (!run) {
            const void* hit = std::memchr(buffer + p, 0xFF, want);
            if (hit) want = dword(static_cast<const byte*>(hit) - (buffer + p));
        }
        std::memcpy(out + written, buffer + p, want);
        written += want;
        in += want;
        run -= run ? want : 0;
    }
    const dword length = written;
    Release(in);
    found = false;
    foundLength = 0;
    scanned = false;
    *room = length;
    if (length == 2 && out[0] == 0xFF && out[1] == 0xFC) return QNETSTACK_PING_REQUEST;
    if (length == 2 && out[0] == 0xFF && out[1] == 0xFD) return QNETSTACK_PING_REPLY;
    return QNETSTACK_PACKET;
}
