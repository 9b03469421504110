// 32-bit arithmetic of the 3D object that wraps on overflow, as the fixed-point formats let it,
// written on unsigned values so that the wrap is defined.
#ifndef QARN_Q3DSURFACE_INTERNAL_H
#define QARN_Q3DSURFACE_INTERNAL_H

#include <cstdint>

#include "qmath.h"

namespace q3d {

inline int32_t Wrap(uint32_t v) {
    return static_cast<int32_t>(v);
}
inline int32_t Add(int32_t a, int32_t b) {
    return Wrap(uint32_t(a) + uint32_t(b));
}
inline int32_t Sub(int32_t a, int32_t b) {
    return Wrap(uint32_t(a) - uint32_t(b));
}
inline int32_t Mul(int32_t a, int32_t b) {
    return Wrap(uint32_t(a) * uint32_t(b));
}
inline int32_t Neg(int32_t a) {
    return Wrap(0u - uint32_t(a));
}
// a * b - c * d
inline int32_t Cross(int32_t a, int32_t b, int32_t c, int32_t d) {
    return Sub(Mul(a, b), Mul(c, d));
}
// Signed division that cannot trap: the one quotient that does not fit wraps.
inline int32_t Div(int32_t a, int32_t b) {
    if (b == -1) return Neg(a);
    return a / b;
}

// Scales a vector to about 256 * 256: IntSqrt of the sum of the squared components shifted down
// by 8 is the length, and each component becomes component * 256 / length (* 256 alone for a
// length of 0).
inline void NormaliseScaled(int32_t v[3]) {
    int32_t sum = 0;
    for (int i = 0; i < 3; ++i)
        sum = Add(sum, Mul(v[i] >> 8, v[i] >> 8));
    const int32_t length = ClassQMath::IntSqrt(sum);
    for (int i = 0; i < 3; ++i)
        v[i] = length ? Div(Mul(v[i], 256), length) : Mul(v[i], 256);
}

// The normal (C - B) x (A - B) of three 24.8 positions, on whole-unit differences, normalised.
inline void TriangleNormal(const int32_t A[3], const int32_t B[3], const int32_t C[3], int32_t out[3]) {
    const int32_t ax = Sub(A[0], B[0]) >> 8, ay = Sub(A[1], B[1]) >> 8, az = Sub(A[2], B[2]) >> 8;
    const int32_t cx = Sub(C[0], B[0]) >> 8, cy = Sub(C[1], B[1]) >> 8, cz = Sub(C[2], B[2]) >> 8;
    out[0] = Cross(az, cy, cz, ay);
    out[1] = Cross(cz, ax, az, cx);
    out[2] = Cross(cx, ay, ax, cy);
    NormaliseScaled(out);
}

// k of the projection of a point at depth z: (0x8000000 / (z + 0x80000)) * R >> 5.
inline int32_t ProjectionScale(int32_t z, uint32_t renderSize) {
    int32_t divisor = Add(z, 0x80000);
    if (divisor == 0) divisor = 1;
    return Mul(Div(0x8000000, divisor), int32_t(renderSize)) >> 5;
}

// A colour word lit by a level of 0 to 256 (256 leaves it as it is).
inline uint32_t LitColour(uint32_t colour, uint32_t level) {
    const uint32_t r = ((colour & 0xFF) * level) >> 8, g = (((colour >> 8) & 0xFF) * level) >> 8,
                   b = (((colour >> 16) & 0xFF) * level) >> 8;
    return b << 16 | g << 8 | r;
}

} // namespace q3d

#endif
