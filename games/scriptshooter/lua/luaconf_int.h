/*
 * The script language of scriptshooter counts in 32-bit signed integers: literals with a
 * fraction are cut towards zero, '/' is integer division and numbers print as integers.
 *
 * Arithmetic wraps (computed on unsigned values) so that no script can reach undefined
 * behaviour in C; division and modulo by zero and INT_MIN / -1 raise a script error.
 * Included after Lua's own luaconf.h, so every setting here replaces the one there.
 */
#ifndef QARN_LUACONF_INT_H
#define QARN_LUACONF_INT_H

#include <limits.h>
#include <stdlib.h>

#undef LUA_NUMBER_DOUBLE
#undef LUA_NUMBER
#define LUA_NUMBER int
#undef LUAI_UACNUMBER
#define LUAI_UACNUMBER int

#undef LUA_NUMBER_SCAN
#define LUA_NUMBER_SCAN "%d"
#undef LUA_NUMBER_FMT
#define LUA_NUMBER_FMT "%d"
#undef LUAI_MAXNUMBER2STR
#define LUAI_MAXNUMBER2STR 16
#undef lua_number2str
#define lua_number2str(s, n) sprintf((s), LUA_NUMBER_FMT, (n))

/* Literals are read as decimals and cut towards zero; values beyond the range saturate. */
static inline int luai_str2int(const char* s, char** end) {
    double d = strtod(s, end);
    if (d != d) return 0;
    if (d >= (double)INT_MAX) return INT_MAX;
    if (d <= (double)INT_MIN) return INT_MIN;
    return (int)d;
}
#undef lua_str2number
#define lua_str2number(s, p) luai_str2int((s), (p))

/* luabind places C++ objects that need 16-byte alignment inside userdata; the stock union
 * only guarantees 8 on this target. */
#undef LUAI_USER_ALIGNMENT_T
#define LUAI_USER_ALIGNMENT_T \
    union {                   \
        double u;             \
        void* s;              \
        long l;               \
        long double ld;       \
    }

#undef lua_number2int
#define lua_number2int(i, d) ((i) = (int)(d))
#undef lua_number2integer
#define lua_number2integer(i, d) ((i) = (lua_Integer)(d))

#if defined(LUA_CORE)

#define luai_wrap(x) ((int)(unsigned int)(x))
#undef luai_numadd
#define luai_numadd(a, b) luai_wrap((unsigned int)(a) + (unsigned int)(b))
#undef luai_numsub
#define luai_numsub(a, b) luai_wrap((unsigned int)(a) - (unsigned int)(b))
#undef luai_nummul
#define luai_nummul(a, b) luai_wrap((unsigned int)(a) * (unsigned int)(b))
#undef luai_numunm
#define luai_numunm(a) luai_wrap(0u - (unsigned int)(a))

static inline int luai_intpow(int a, int b) {
    unsigned int r = 1, base = (unsigned int)a;
    if (b < 0) return (a == 1) ? 1 : (a == -1) ? ((b & 1) ? -1 : 1) : 0;
    while (b) {
        if (b & 1) r *= base;
        base *= base;
        b >>= 1;
    }
    return luai_wrap(r);
}
#undef luai_numpow
#define luai_numpow(a, b) luai_intpow((a), (b))

/* Floored modulo as Lua defines '%'; the divisor is never 0 or -1 here. */
static inline int luai_intmod_nz(int a, int b) {
    int r = a % b;
    if (r != 0 && ((r ^ b) < 0)) r += b;
    return r;
}

#if defined(lcode_c)
/* Constant folding: the compiler never folds a division by zero; a quotient that overflows is
 * left unfolded (reported as "not a number") so that it raises its error when it runs. */
#undef luai_numdiv
#define luai_numdiv(a, b) (((b) == -1) ? ((a) == INT_MIN ? INT_MIN : -(a)) : (a) / (b))
#undef luai_nummod
#define luai_nummod(a, b) (((b) == -1) ? 0 : luai_intmod_nz((a), (b)))
#undef luai_numisnan
#define luai_numisnan(a) ((a) == INT_MIN)
#else
struct lua_State;
LUAI_FUNC void luaG_runerror(struct lua_State* L, const char* fmt, ...);
static inline int luai_intdiv(struct lua_State* L, int a, int b) {
    if (b == 0) luaG_runerror(L, "integer division by zero");
    if (b == -1) {
        if (a == INT_MIN) luaG_runerror(L, "integer overflow in division");
        return -a;
    }
    return a / b;
}
static inline int luai_intmod(struct lua_State* L, int a, int b) {
    if (b == 0) luaG_runerror(L, "integer modulo by zero");
    if (b == -1) return 0;
    return luai_intmod_nz(a, b);
}
/* Only lvm.c divides at run time, and L is in scope wherever it does. The interpreter loop
 * keeps its instruction pointer in a local 'pc' that the error position needs; elsewhere in
 * lvm.c this null 'pc' stands in (those callers have saved the position already). */
#if defined(lvm_c)
static const void* const pc = 0;
#define luai_savepc() ((pc) ? (void)(L->savedpc = (const Instruction*)(pc)) : (void)0)
#else
#define luai_savepc() ((void)0)
#endif
#undef luai_numdiv
#define luai_numdiv(a, b) (luai_savepc(), luai_intdiv(L, (a), (b)))
#undef luai_nummod
#define luai_nummod(a, b) (luai_savepc(), luai_intmod(L, (a), (b)))
#undef luai_numisnan
#define luai_numisnan(a) 0
#endif

#endif /* LUA_CORE */

#endif
