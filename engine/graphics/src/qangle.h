// The engine's sine and cosine (4096 steps a turn, 16.16) for the drawing code: the math module's
// tables when the core has one, else the same tables built once here.
#ifndef QARN_GRAPHICS_QANGLE_H
#define QARN_GRAPHICS_QANGLE_H

#include "qarn_types.h"
#include "qmath.h"

inline const ClassQMath& QxMathOf(const QCD* core) {
    if (core && core->math && core->math->SinTable()) return *core->math;
    static const struct Own {
        ClassQMath m;
        Own() { m.Init(); }
    } own;
    return own.m;
}

#endif
