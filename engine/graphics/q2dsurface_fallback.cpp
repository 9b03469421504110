// The built-in font belongs to the font module; until that module provides it, the display
// makes an empty strip of the font's size so that it still opens. The linker prefers the real
// definition.
#include "q2dsurface.h"
#include "qdisplay.h"

__attribute__((weak)) int QDisplay_CreateInternalFont(ClassQDisplay* display, Q2DSurface* surface,
                                                      ClassQMemory*, dword flags) {
    surface->LinkQCD(display->core);
    return surface->Create(708, 14, display->format, flags);
}
