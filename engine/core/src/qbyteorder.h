// Little-endian words read from and written to bytes at any alignment, the order of every format
// the engine stores; not part of the engine's interface.
#ifndef QARN_ENGINE_QBYTEORDER_H
#define QARN_ENGINE_QBYTEORDER_H

#include "qarn_types.h"

namespace qbyteorder {

inline void store16(byte* p, dword v) {
    p[0] = byte(v);
    p[1] = byte(v >> 8);
}

inline void store32(byte* p, dword v) {
    p[0] = byte(v);
    p[1] = byte(v >> 8);
    p[2] = byte(v >> 16);
    p[3] = byte(v >> 24);
}

inline dword load32(const byte* p) {
    return dword(p[0]) | (dword(p[1]) << 8) | (dword(p[2]) << 16) | (dword(p[3]) << 24);
}

} // namespace qbyteorder

#endif
