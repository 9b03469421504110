// A headless 320 x 240 display with the engine modules a zyrath test or benchmark needs, opened
// once per process.
#ifndef ZYRATH_TESTS_HEADLESS_DISPLAY_H
#define ZYRATH_TESTS_HEADLESS_DISPLAY_H

#include "qarn_startup.h"
#include "qcore_record.h"
#include "zyrath.h"

#include <cstdlib>

namespace headless {

struct Display : QCoreRecord {
    ClassQInput input;
    bool open = false;
    Display() : QCoreRecord(true) {
        setenv("GP2X_HEADLESS", "1", 1);
        setenv("GP2X_CLOCK", "virtual", 1);
        input.SetDefaultMappings();
        qcd.input = &input;
        config.width = 320;
        config.height = 240;
        open = display.Open(nullptr, &qcd, 32, 320, 240, false) == 0;
        if (open) RegisterDisplayLoaders(&display);
    }
};

inline Display& TheDisplay() {
    static Display d;
    return d;
}

} // namespace headless

#endif
