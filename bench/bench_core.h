// The engine objects a benchmark's surfaces link to: memory, settings, display and the maths
// module, wired together as the frame wires them. A benchmark adjusts the display to its needs.
#ifndef QARN_BENCH_CORE_H
#define QARN_BENCH_CORE_H

#include "qarn_types.h"
#include "qdisplay.h"
#include "qmath.h"
#include "qmemory.h"

struct BenchCore {
    ClassQMemory memory;
    QARNCONFIG config;
    ClassQDisplay display;
    ClassQMath math;
    QCD qcd{};
    BenchCore() {
        qcd.display = &display;
        qcd.memory = &memory;
        qcd.config = &config;
        qcd.math = &math;
        math.Init();
        display.core = &qcd;
    }
};

#endif
