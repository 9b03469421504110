// Rectangle fills of the surfaces.
#include "q2dsurface.h"
#include "qblit_internal.h"

void Q2DSurface::FillRectV(const tagRECT*, dword, long, dword, bool) {}
// Every fill goes through FillRectV with the final argument true; the other arguments pass
// unchanged.
void Q2DSurface::FillRect(const tagRECT* rect, dword colour, long flags, dword property) {
    FillRectV(rect, colour, flags, property, true);
}
