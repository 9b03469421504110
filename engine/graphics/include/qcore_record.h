// A core-data record with its own memory module, configuration and (unopened) display, and the
// maths module when asked for, wired as the application wires its own: for the programs, tests
// and benchmarks that use surfaces and models without running the frame.
#ifndef QARN_QCORE_RECORD_H
#define QARN_QCORE_RECORD_H

#include "qarn_types.h"
#include "qdisplay.h"
#include "qmath.h"
#include "qmemory.h"

struct QCoreRecord {
    ClassQMemory memory;
    QARNCONFIG config;
    ClassQDisplay display;
    ClassQMath math;
    QCD qcd{};

    // Without the maths module the record's math link stays null, as for a core that has none.
    explicit QCoreRecord(bool withMath = false) {
        qcd.display = &display;
        qcd.memory = &memory;
        qcd.config = &config;
        if (withMath) {
            math.Init();
            qcd.math = &math;
        }
    }
    QCoreRecord(const QCoreRecord&) = delete;
    QCoreRecord& operator=(const QCoreRecord&) = delete;
};

#endif
