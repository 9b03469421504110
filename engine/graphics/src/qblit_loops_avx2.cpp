// The blit kernels built for AVX2 (chosen at run time on processors that have it). Everything
// compiled here lives in its own namespace, so no inline function built for AVX2 can stand in
// for the baseline one. Other processors than x86-64 compile nothing here.
#include <cstdint>
#include <cstring>
#include <utility>

#include "qarn_types.h"

#if defined(__x86_64__)

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#define QARN_CLANG_AVX2
#else
#pragma GCC target("avx2")
#endif

#define QPX_NS qpx_avx2
#define QPX_AVX2 1
#include "qblit_loops.h"

#ifdef QARN_CLANG_AVX2
#pragma clang attribute pop
#endif

#endif
