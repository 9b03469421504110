/*
 * Fixed-point maths: a sine quarter wave scaled by 65536, built once and shared, which Init
 * unfolds into one table that sinTable and cosTable read a quarter apart, an integer square root,
 * and conversions between single-precision bits and fixed point.
 */
#include "qmath.h"

#include <cmath>
#include <new>

const int32_t* QMathQuarterTable() {
    // Built once in double precision; 3.14 rather than pi is what every stored angle was made with.
    static const struct Table {
        int32_t v[QMATH_QUARTER];
        Table() {
            for (int i = 0; i < QMATH_QUARTER - 1; ++i)
                v[i] = int32_t(65536.0 * std::sin(i * 3.14 / 2048.0));
            v[QMATH_QUARTER - 1] = 65536;
        }
    } table;
    return table.v;
}

ClassQMath::~ClassQMath() {
    delete[] sinTable;
}

void ClassQMath::Init() {
    // Rerunning frees the old table first; a failed allocation leaves both pointers null. cosTable
    // points into that block, so only sinTable is deleted.
    delete[] sinTable;
    sinTable = cosTable = nullptr;
    int32_t* t = new (std::nothrow) int32_t[QMATH_TABLE];
    if (!t) return;
    const int32_t* q = QMathQuarterTable();
    // The quarter and its mirror form the positive half, entries from 2048 its negation, and the
    // quarter copied at 4096 lets cosTable, a quarter in, span a full period.
    for (int i = 0; i < QMATH_QUARTER; ++i) {
        t[i] = q[i];
        t[QMATH_QUARTER + i] = q[QMATH_QUARTER - 1 - i];
        t[4096 + i] = q[i];
    }
    for (int i = 0; i < 2048; ++i)
        t[2048 + i] = -t[i];
    sinTable = t;
    cosTable = t + QMATH_QUARTER;
}

// Binary search for the root's floor: 10 moves r through 16384, ..., 4, 2, 3 and returns 3.
int32_t ClassQMath::IntSqrt(int32_t value) {
    if (value <= 0) return 0;
    const dword v = dword(value);
    // Squares stay below 2^32 because r stays below 65536, so the search holds for every
    // positive 32-bit value.
    dword r = 32768, step = 32768;
    for (;;) {
        dword sq = r * r;
        dword half = step / 2;
        if (sq > v)
            r = r - step + half;
        else if (sq < v)
            r = r + half;
        if (half == 0) break;
        step = half;
    }
    return int32_t(r);
}

int32_t ClassQMath::FloatToFixed(dword bits, int32_t fractionBits) {
    const bool negative = (bits >> 31) != 0;
    const int32_t e = int32_t((bits >> 23) & 0xFF);
    const dword m = (bits & 0x7FFFFF) | 0x800000;
    const int32_t most = negative ? int32_t(0x80000001u) : 0x7FFFFFFF;
    if (e == 255) return (bits & 0x7FFFFF) ? 0 : most;
    // 150 is the bias 127 plus 23 mantissa bits: 1.5f (e 127) with 16 fraction bits shifts
    // 0xC00000 right by 7, giving 98304.
    const int64_t shift = int64_t(e) + fractionBits - 150;
    if (shift < -31) return 0;
    if (shift > 31) return most;
    uint64_t magnitude = shift >= 0 ? uint64_t(m) << shift : uint64_t(m) >> -shift;
    if (magnitude > 0x7FFFFFFFu) return most;
    return negative ? -int32_t(magnitude) : int32_t(magnitude);
}

dword ClassQMath::FixedToFloat(int32_t value, int32_t fractionBits) {
    if (value == 0) return 0;
    const dword sign = value < 0 ? 0x80000000u : 0;
    const dword magnitude = value < 0 ? 0u - dword(value) : dword(value);
    int k = 31;
    while (!(magnitude & (1u << k)))
        --k;
    const int64_t exponent = int64_t(k) - fractionBits + 127;
    // Out of the single format's range: zero or infinity rather than bits spilling into the sign.
    if (exponent <= 0) return sign;
    if (exponent >= 255) return sign | 0x7F800000u;
    // Bits below the top 24 are cut, not rounded.
    const dword mantissa = (k >= 23 ? magnitude >> (k - 23) : magnitude << (23 - k)) & 0x7FFFFF;
    return sign | dword(exponent) << 23 | mantissa;
}
