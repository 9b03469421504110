// Quotients by reciprocal against the division operator: the handheld's span set-up takes them,
// the PC's build checks them too.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>

#include "qquotient.h"

namespace {

// Checks that a QxReciprocalQuotients object, built once per divisor and then called on a
// numerator, gives exactly the quotient of the built-in division, which truncates toward zero,
// over chosen edge cases and 200000 random pairs.
TEST(ReciprocalQuotients, AgreeWithTheOperatorOnEdgesAndAtRandom) {
    // Powers of two, their neighbours and a few negative divisors; the largest ones need 64-bit
    // numerators to give any quotient but zero.
    const int64_t divisors[] = {1,
                                2,
                                3,
                                7,
                                511,
                                512,
                                1023,
                                65535,
                                65536,
                                163841,
                                (1 << 30) - 1,
                                1 << 30,
                                (1 << 30) + 1,
                                int64_t(1) << 32,
                                int64_t(3) << 40,
                                -1,
                                -512,
                                -(int64_t(1) << 33)};
    // Both signs of each magnitude, because truncation toward zero rounds negative quotients up;
    // INT64_MIN itself is left out, and INT64_MIN + 1 keeps the quotient by -1 in range.
    const int64_t numerators[] = {0,
                                  1,
                                  -1,
                                  511,
                                  -511,
                                  0xFFFFFFFFll,
                                  -0xFFFFFFFFll,
                                  0x100000000ll,
                                  -0x100000000ll,
                                  0x7FFFFFFFll,
                                  -0x80000000ll,
                                  int64_t(255) << 19,
                                  -(int64_t(255) << 19),
                                  INT64_MAX,
                                  INT64_MIN + 1};
    for (int64_t n : divisors) {
        const QxReciprocalQuotients q(n);
        for (int64_t a : numerators)
            ASSERT_EQ(a / n, q(a)) << a << " / " << n;
        // Multiples of the divisor and their neighbours, where an estimate one short shows.
        for (int64_t k : {int64_t(1), int64_t(2), int64_t(1000), int64_t(0xFFFFFFFF) / (n < 0 ? -n : n)})
            for (int64_t d : {-1, 0, 1}) {
                // For the largest divisors the fourth k, 0xFFFFFFFF / |n|, is 0, so only -1, 0 and
                // 1 are tried there; for n = 7 it reaches multiples just under 2^32.
                const int64_t a = k * n + d;
                ASSERT_EQ(a / n, q(a)) << a << " / " << n;
                ASSERT_EQ(-a / n, q(-a)) << -a << " / " << n;
            }
    }
    // A fixed seed keeps any failing pair reproducible.
    std::mt19937_64 rng(28);
    for (int i = 0; i < 200000; ++i) {
        // A shift of 33 to 63 leaves at most 31 random bits, so n runs from 1 to 2^31 with every
        // size of divisor represented.
        const int64_t n = int64_t(rng() >> (33 + rng() % 31)) + 1;
        // An arithmetic shift of a signed value keeps its sign, so numerators of every magnitude
        // come in both signs.
        const int64_t a = int64_t(rng()) >> (rng() % 64);
        const QxReciprocalQuotients q(n);
        ASSERT_EQ(a / n, q(a)) << a << " / " << n;
    }
}

} // namespace
