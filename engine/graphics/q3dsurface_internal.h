// 32-bit arithmetic of the 3D object that wraps on overflow, as the fixed-point formats let it,
// written on unsigned values so that the wrap is defined.
#ifndef QARN_Q3DSURFACE_INTERNAL_H
#define QARN_Q3DSURFACE_INTERNAL_H

#include <cstdint>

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

} // namespace q3d

#endif
