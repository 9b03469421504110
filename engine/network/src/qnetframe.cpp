/*
 * Builds wire frames: FF FA, a little-endian 16-bit total length, the escaped payload, a weighted
 * and a 7-bit check byte, then FF FB. Each 0xFF in the payload is preceded by FF FF and a count of
 * raw bytes that follow unescaped, the 0xFF first. walkEscapes drives both QNetFrameLength and
 * QNetFrameWrite, so the first sizes the buffer the second fills.
 */
#include "qnetframe.h"

const byte QNETFRAME_PING_REQUEST[QNETFRAME_PING_SIZE] = {0xFF, 0xFA, 0x0A, 0x00, 0xFF,
                                                          0xFC, 0xF7, 0x04, 0xFF, 0xFB};
const byte QNETFRAME_PING_REPLY[QNETFRAME_PING_SIZE] = {0xFF, 0xFA, 0x0A, 0x00, 0xFF,
                                                        0xFD, 0xF9, 0x03, 0xFF, 0xFB};

namespace {

// Visits the escaped payload: escape(n) before an escaped 0xFF, then the plain runs.
template <typename Escape, typename Run> void walkEscapes(const byte* data, dword n, Escape escape, Run run) {
    dword runStart = 0;
    dword i = 0;
    while (i < n) {
        if (data[i] != 0xFF) {
            ++i;
            continue;
        }
        dword left = n - i;
        // A count must fit one byte: 300 0xFF bytes take an escape of 255 at index 0 and a second
        // of 45 at index 255.
        byte count = byte(left > 255 ? 255 : left);
        if (i > runStart) run(data + runStart, i - runStart);
        escape(count);
        // The announced bytes, the 0xFF first, go out without further escapes.
        runStart = i;
        i += count;
    }
    if (n > runStart) run(data + runStart, n - runStart);
}

} // namespace

uint64_t QNetFrameLength(const byte* data, dword n) {
    uint64_t escapes = 0;
    walkEscapes(
        data, n, [&](byte) { ++escapes; }, [](const byte*, dword) {});
    // For {01, FF, 02}: one escape with count 2, so 3 + overhead + 3 gives the 14-byte frame.
    return uint64_t(n) + QNETFRAME_OVERHEAD + 3 * escapes;
}

void QNetFrameChecks(const byte* escaped, dword n, byte* weighted, byte* check) {
    uint32_t w = 0;
    uint32_t c = 0;
    for (dword i = 0; i < n; ++i) {
        // Only the low 8 bits of the weighted sum count, so 32-bit wrapping is harmless.
        w += (i + 1) * uint32_t(escaped[i]);
        c += escaped[i] & 0x7Fu;
    }
    *weighted = byte(w);
    *check = byte(~c & 0x7Fu);
}

dword QNetFrameWrite(byte* out, const byte* data, dword n) {
    // Bytes 0 to 3 stay free for the header, which is written last once the total length is known.
    dword pos = 4;
    walkEscapes(
        data, n,
        [&](byte count) {
            out[pos++] = 0xFF;
            out[pos++] = 0xFF;
            out[pos++] = count;
        },
        [&](const byte* run, dword len) {
            for (dword i = 0; i < len; ++i)
                out[pos + i] = run[i];
            pos += len;
        });
    // The checks cover the escaped bytes from out + 4, not the raw data; ChecksMatch on the
    // reading side sums the same bytes with weights from 1.
    QNetFrameChecks(out + 4, pos - 4, &out[pos], &out[pos + 1]);
    pos += 2;
    out[pos++] = 0xFF;
    out[pos++] = 0xFB;
    out[0] = 0xFF;
    out[1] = 0xFA;
    // pos now counts header, payload, checks and trailer; only its low 16 bits fit the field.
    out[2] = byte(pos);
    out[3] = byte(pos >> 8);
    return pos;
}
