// Stand-ins used until the image-loading and font modules provide the real operations; the
// linker prefers the real definitions.
#include "q2dsurface.h"
#include "qdisplay.h"

__attribute__((weak)) int Q2DSurface::LoadImage(void*, dword, byte, dword) {
    return 3;
}
__attribute__((weak)) int Q2DSurface::LoadImage(const wchar16*, byte, dword) {
    return 1;
}
__attribute__((weak)) int Q2DSurface::LdrOnCreate(QLDR_2DCALLBACKINFO*) {
    return 3;
}
__attribute__((weak)) int Q2DSurface::LdrOnPaletteStream(QLDR_2DCALLBACKINFO*) {
    return 3;
}
__attribute__((weak)) int Q2DSurface::LdrOnPixelStream(QLDR_2DCALLBACKINFO*) {
    return 3;
}
__attribute__((weak)) void Q2DSurface::WriteBmp(const wchar16*, const tagRECT*) {}
__attribute__((weak)) void Q2DSurface::WriteBmp(const char*, const tagRECT*) {}

__attribute__((weak)) int QDisplay_CreateInternalFont(ClassQDisplay* display, Q2DSurface* surface,
                                                      ClassQMemory*, dword flags) {
    surface->LinkQCD(display->core);
    return surface->Create(708, 14, display->format, flags);
}
