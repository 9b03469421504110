// The framed packet written on a connection's byte stream: FF FA, the frame length L (16-bit
// little-endian, both markers included), the payload with its 0xFF bytes escaped, a weighted and
// a check byte over the escaped payload, FF FB.
//
// Escaping: a 0xFF met outside a run is preceded by FF FF n, n = the bytes from that 0xFF to the
// payload's end (at most 255), which then follow without further escapes.
#ifndef QARN_CORE_QNETFRAME_H
#define QARN_CORE_QNETFRAME_H

#include "qarn_types.h"

#include <cstdint>

enum {
    QNETFRAME_OVERHEAD = 8, // markers, length and check bytes
    QNETFRAME_MAX = 65535,  // longest frame the length field holds
    QNETFRAME_PING_SIZE = 10
};

// The two ping frames, whose payloads FF FC (request) and FF FD (reply) go unescaped.
extern const byte QNETFRAME_PING_REQUEST[QNETFRAME_PING_SIZE];
extern const byte QNETFRAME_PING_REPLY[QNETFRAME_PING_SIZE];

// Length of the frame of n payload bytes; may exceed QNETFRAME_MAX, in which case no frame
// can carry the payload.
uint64_t QNetFrameLength(const byte* data, dword n);
// Writes the whole frame of n payload bytes into out, which holds QNetFrameLength bytes, and
// answers its length. Only for payloads whose frame fits QNETFRAME_MAX.
dword QNetFrameWrite(byte* out, const byte* data, dword n);
// The weighted and check bytes of n escaped payload bytes starting at position 1.
void QNetFrameChecks(const byte* escaped, dword n, byte* weighted, byte* check);

#endif
