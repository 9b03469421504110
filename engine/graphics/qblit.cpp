// Fast blits between surfaces and pixel-format conversion.
#include "q2dsurface.h"
#include "qblit_internal.h"

int Q2DSurface::BltFast(long, long, Q2DSurface*, const tagRECT*, long, dword) {
    return 1;
}
