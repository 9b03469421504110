// Several quotients by one divisor, as the division operator gives them (rounded towards zero),
// for the set-up of a span or a triangle side, which divides each of its values by the same
// length.
#ifndef QARN_GRAPHICS_QQUOTIENT_H
#define QARN_GRAPHICS_QQUOTIENT_H

#include <cstdint>
#include <type_traits>

#include "qprocessor.h"

// By reciprocal, for processors without a divide instruction: one 32-bit reciprocal per divisor
// serves every quotient whose operands fit in 32 bits, with a multiplication and a correction of
// the remainder. Exact for any divisor and numerator (those out of its range go through the
// operator), whichever processor runs it, so that both builds' tests check it.
class QxReciprocalQuotients {
  public:
    explicit QxReciprocalQuotients(int64_t divisor) : n(divisor) {
        if (divisor > 0 && divisor <= kMaxDivisor) {
            n32 = uint32_t(divisor);
            reciprocal = 0xFFFFFFFFu / n32;
        }
    }

    int64_t operator()(int64_t a) const {
        const uint64_t m = a < 0 ? 0 - uint64_t(a) : uint64_t(a);
        if (!n32 || m > 0xFFFFFFFFu) return a / n;
        // The reciprocal is at most 1 - 1/n short of 2^32/n, so the estimate is at most one below
        // the quotient: the remainder stays below 2 n, inside 32 bits for the divisors taken.
        uint32_t q = uint32_t((m * reciprocal) >> 32);
        uint32_t r = uint32_t(m) - q * n32;
        while (r >= n32) {
            ++q;
            r -= n32;
        }
        return a < 0 ? -int64_t(q) : int64_t(q);
    }

  private:
    static constexpr int64_t kMaxDivisor = int64_t(1) << 30;
    int64_t n;
    uint32_t n32 = 0;
    uint32_t reciprocal = 0;
};

// By the operator where the processor has a divide instruction.
class QxOperatorQuotients {
  public:
    explicit QxOperatorQuotients(int64_t divisor) : n(divisor) {}
    int64_t operator()(int64_t a) const { return a / n; }

  private:
    int64_t n;
};

using QxQuotients = std::conditional_t<kDivideInstruction, QxOperatorQuotients, QxReciprocalQuotients>;

#endif
