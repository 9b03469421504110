// The start-up code of a program on the engine. A game's main() is one line:
//
//     int main() { return QarnRunProgram<ClassMain>(); }
//
// It maps the device through the host layer, runs the application object and ends by replacing
// the program with the device menu.
#ifndef QARN_CORE_QARN_STARTUP_H
#define QARN_CORE_QARN_STARTUP_H

#include "qarn_types.h"

#include <cstddef>

class ClassQarn;
class ClassQDisplayBase;

typedef ClassQarn* (*QarnFactory)(const QARNDATA* data);

// false: maps the I/O registers and answers whether that worked; true: releases them.
bool HandleDevicePtr(bool close);
// Registers the image loaders this build has with the display, in order; true when all were
// taken. A refused loader is deleted and those after it are not made.
bool RegisterDisplayLoaders(ClassQDisplayBase* display);
// Creates the application object from the record and starts it; answers the object.
ClassQarn* QarnMain(const QARNDATA* data, QarnFactory create);
// The whole program: device, start-up record, application, device menu. Returns 0 only when the
// menu could not be started.
int QarnProgramMain(QarnFactory create);

template <class App> int QarnRunProgram() {
    return QarnProgramMain([](const QARNDATA* data) -> ClassQarn* { return new App(data); });
}

// Does nothing; kept for programs that hand it vertex arrays.
class ClassQGL {
  public:
    ClassQGL() {}
    ~ClassQGL() {}
    void DrawVertexArray(void*) {}
};

#endif
