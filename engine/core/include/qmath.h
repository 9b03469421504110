// The engine's sine and cosine tables (4096 steps a turn, 16.16 fixed point), an integer square
// root and conversions between single-precision bit patterns and fixed point, all in integer
// arithmetic for a processor without floating-point hardware.
#ifndef QARN_CORE_QMATH_H
#define QARN_CORE_QMATH_H

#include "qarn_types.h"

enum { QMATH_QUARTER = 1024, QMATH_TABLE = 5120 };

// The quarter wave: 65536 * sin(i * 3.14 / 2048) truncated for i < 1023, and 65536 at 1023.
const int32_t* QMathQuarterTable();

class ClassQMath {
  public:
    ClassQMath() : sinTable(nullptr), cosTable(nullptr) {}
    ~ClassQMath();
    ClassQMath(const ClassQMath&) = delete;
    ClassQMath& operator=(const ClassQMath&) = delete;

    // Builds the 5120-entry table; the cosine table starts 1024 entries into it.
    void Init();
    int32_t Sin(dword angle) const { return sinTable ? sinTable[angle & 0xFFF] : 0; }
    int32_t Cos(dword angle) const { return cosTable ? cosTable[angle & 0xFFF] : 0; }
    const int32_t* SinTable() const { return sinTable; }
    const int32_t* CosTable() const { return cosTable; }

    static int32_t IntSqrt(int32_t value);
    // value * 2^bits of an IEEE single bit pattern, saturated to +-0x7FFFFFFF when it does not fit.
    static int32_t FloatToFixed(dword bits, int32_t fractionBits);
    // The IEEE single bit pattern of value / 2^bits.
    static dword FixedToFloat(int32_t value, int32_t fractionBits);

  private:
    int32_t* sinTable;
    int32_t* cosTable;
};

#endif
