// Sine table, integer square root and float/fixed conversions.
#include "qmath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

// Gives a float's bit pattern as a dword, the form FloatToFixed takes and FixedToFloat returns;
// memcpy avoids aliasing rules.
dword bitsOf(float f) {
    dword b;
    std::memcpy(&b, &f, 4);
    return b;
}

// The table as a turn: two mirrored quarters, then the negated half.
int32_t referenceSine(int i) {
    // Quarter-wave values in 16.16 fixed point, using 3.14 for pi and truncated toward zero, with
    // index 1023 pinned to exactly 65536.
    auto quarter = [](int k) { return k == 1023 ? 65536 : int32_t(65536.0 * std::sin(k * 3.14 / 2048.0)); };
    int k = i % 2048;
    // The second quarter of each half mirrors the first: 1024 reads quarter(1023) = 65536, and
    // 2047 reads quarter(0) = 0.
    int32_t v = k < 1024 ? quarter(k) : quarter(2047 - k);
    // The second half of each 4096-entry turn negates the first, so 3072 gives -65536.
    return (i % 4096) < 2048 ? v : -v;
}

TEST(Math, QuarterTableTellingEntries) {
    const int32_t* q = QMathQuarterTable();
    const int index[] = {0, 1, 2, 3, 256, 512, 768, 1022, 1023};
    const int32_t value[] = {0, 100, 200, 301, 25067, 46322, 60532, 65535, 65536};
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(q[index[i]], value[i]) << index[i];
}

TEST(Math, SineTableEntries) {
    ClassQMath m;
    // Before Init there is no table, and Sin and Cos return 0.
    EXPECT_EQ(m.Sin(1024), 0); // no table yet
    EXPECT_EQ(m.Cos(0), 0);
    m.Init();
    const int32_t* t = m.SinTable();
    ASSERT_NE(t, nullptr);
    // Cosine reads the sine table a quarter turn, 1024 entries, further on.
    EXPECT_EQ(m.CosTable(), t + 1024);
    const int index[] = {0, 324, 518, 675, 721, 1023, 1024, 2047, 4095, 5119};
    const int32_t value[] = {0, 31232, 46746, 56348, 58566, 65536, 65536, 0, 0, 65536};
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(t[index[i]], value[i]) << index[i];
    // The table holds 5120 entries, a full turn plus a quarter, so CosTable can reach 4096 entries
    // past its start.
    for (int i = 0; i < 5120; ++i)
        ASSERT_EQ(t[i], referenceSine(i % 4096)) << i;
    EXPECT_EQ(t[2048], 0);
    EXPECT_EQ(t[3072], -65536);
}

TEST(Math, SinAndCosWrapTheAngle) {
    ClassQMath m;
    m.Init();
    struct {
        dword angle;
        int32_t sin, cos;
    } cases[] = {{0, 0, 65536},     {1, 100, 65535},         {1023, 65536, 0},       {1024, 65536, 0},
                 {2047, 0, -65536}, {2048, 0, -65536},       {3072, -65536, 0},      {4095, 0, 65536},
                 {4096, 0, 65536},  {4096 + 1024, 65536, 0}, {0xFFFFF000u, 0, 65536}};
    // Angles are taken modulo 4096: 4096 + 1024 reads like 1024, and 0xFFFFF000 is a multiple of
    // 4096, so it reads like 0.
    for (const auto& c : cases) {
        EXPECT_EQ(m.Sin(c.angle), c.sin) << c.angle;
        EXPECT_EQ(m.Cos(c.angle), c.cos) << c.angle;
    }
    m.Init(); // building again replaces the table
    EXPECT_EQ(m.Sin(1024), 65536);
}

TEST(Math, IntSqrtMatchesFloorRoot) {
    EXPECT_EQ(ClassQMath::IntSqrt(0), 0);
    // Negative inputs, INT32_MIN included, give 0.
    EXPECT_EQ(ClassQMath::IntSqrt(-5), 0);
    EXPECT_EQ(ClassQMath::IntSqrt(INT32_MIN), 0);
    EXPECT_EQ(ClassQMath::IntSqrt(1), 1);
    EXPECT_EQ(ClassQMath::IntSqrt(99), 9);
    EXPECT_EQ(ClassQMath::IntSqrt(256), 16);
    EXPECT_EQ(ClassQMath::IntSqrt(65536), 256);
    EXPECT_EQ(ClassQMath::IntSqrt(1000000), 1000);
    // Reference floor root: the double estimate is corrected in both directions, so rounding in
    // sqrt cannot put it off by one.
    auto floorRoot = [](int64_t v) {
        int64_t r = int64_t(std::sqrt(double(v)));
        while (r * r > v)
            --r;
        while ((r + 1) * (r + 1) <= v)
            ++r;
        return int32_t(r);
    };
    for (int32_t v = 1; v <= (1 << 18); ++v)
        ASSERT_EQ(ClassQMath::IntSqrt(v), floorRoot(v)) << v;
    // Probes just below, at and just above each stepped perfect square, plus r*r + r between
    // squares, with r up to 46340, the largest whose square fits in int32.
    for (int64_t r = 512; r <= 46340; r += 7) {
        for (int64_t v : {r * r - 1, r * r, r * r + 1, r * r + r})
            ASSERT_EQ(ClassQMath::IntSqrt(int32_t(v)), floorRoot(v)) << v;
    }
    for (int64_t v = 1 << 18; v <= INT32_MAX; v += 999983)
        ASSERT_EQ(ClassQMath::IntSqrt(int32_t(v)), floorRoot(v)) << v;
    EXPECT_EQ(ClassQMath::IntSqrt(INT32_MAX), 46340);
}

TEST(Math, FloatToFixed) {
    struct {
        dword bits;
        int32_t n;
        int32_t expect;
    } cases[] = {
        {bitsOf(1.5f), 16, 98304},
        {bitsOf(-2.0f), 16, -131072},
        {bitsOf(0.0f), 16, 0},
        {bitsOf(-0.0f), 16, 0},
        {bitsOf(3.75f), 0, 3}, // fraction bits dropped
        {bitsOf(-3.75f), 0, -3},
        {bitsOf(-0.75f), 2, -3},
        {bitsOf(1e-20f), 16, 0},
        {bitsOf(1073741824.0f), 0, 1073741824},
        {0x7F800000u, 16, 0x7FFFFFFF},           // infinity
        {0xFF800000u, 16, int32_t(0x80000001u)}, // minus infinity
        {0x7FC00000u, 16, 0},                    // not a number
        {bitsOf(1e10f), 16, 0x7FFFFFFF},         // far too large
        // Values that fit the shift range but not 32 bits saturate rather than wrap.
        {bitsOf(2147483648.0f), 0, 0x7FFFFFFF},
        {bitsOf(40000.0f), 16, 0x7FFFFFFF},
        {bitsOf(-40000.0f), 16, int32_t(0x80000001u)},
        {bitsOf(32767.5f), 16, 0x7FFF8000},
        {bitsOf(1.0f), 300, 0x7FFFFFFF},
        {bitsOf(1.0f), -300, 0},
    };
    // The second argument counts fraction bits: 1.5 with 16 gives 1.5 * 65536 = 98304. Infinity
    // and overflow saturate to 0x7FFFFFFF or 0x80000001, never INT32_MIN, and NaN gives 0.
    for (const auto& c : cases)
        EXPECT_EQ(ClassQMath::FloatToFixed(c.bits, c.n), c.expect) << std::hex << c.bits;
}

TEST(Math, FixedToFloat) {
    EXPECT_EQ(ClassQMath::FixedToFloat(65536, 16), 0x3F800000u);
    EXPECT_EQ(ClassQMath::FixedToFloat(0, 16), 0u);
    EXPECT_EQ(ClassQMath::FixedToFloat(-98304, 16), bitsOf(-1.5f));
    // Bits below the 24 the format keeps are dropped, not rounded.
    EXPECT_EQ(ClassQMath::FixedToFloat(0x7FFFFFFF, 0), 0x4EFFFFFFu);
    EXPECT_EQ(ClassQMath::FixedToFloat(INT32_MIN, 0), 0xCF000000u);
    EXPECT_EQ(ClassQMath::FixedToFloat(1, 200), 0u);            // below the smallest normal: zero
    EXPECT_EQ(ClassQMath::FixedToFloat(-1, -200), 0xFF800000u); // beyond the largest: infinity
    // Exact for every value of at most 24 significant bits.
    for (int32_t v = -70000; v <= 70000; v += 13)
        for (int32_t n : {0, 8, 16, 24}) {
            if (v == 0) continue;
            ASSERT_EQ(ClassQMath::FixedToFloat(v, n), bitsOf(std::ldexp(float(v), -n))) << v << " " << n;
            // Converting back with the same count returns the start value, so the two conversions
            // invert each other on this range.
            ASSERT_EQ(ClassQMath::FloatToFixed(ClassQMath::FixedToFloat(v, n), n), v);
        }
}

} // namespace
