// The engine objects a benchmark's surfaces link to: memory, settings, display and the maths
// module, wired together as the frame wires them. A benchmark adjusts the display to its needs.
#ifndef QARN_BENCH_CORE_H
#define QARN_BENCH_CORE_H

#include "qcore_record.h"

struct BenchCore : QCoreRecord {
    BenchCore() : QCoreRecord(true) { display.core = &qcd; }
};

#endif
