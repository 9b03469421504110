// The display's built-in font: the packed strip unpacked into a surface of the display's format.
#include "q2dsurface.h"
#include "qdisplay.h"
#include "qinternalfont.h"
#include "qmemory.h"

int QDisplay_CreateInternalFont(ClassQDisplay* display, Q2DSurface* surface, ClassQMemory* memory,
                                dword flags) {
    unsigned char* strip = static_cast<unsigned char*>(ClassQMemory::Alloc(QINTERNALFONT_UNPACKED));
    if (!strip) return QSURF_ERR_MEMORY;
    surface->LinkQCD(display->core);
    int result = surface->Create(QINTERNALFONT_WIDTH, QINTERNALFONT_HEIGHT, display->format, flags);
    if (result == QSURF_OK) {
        dword size = QINTERNALFONT_UNPACKED;
        if (!memory || !memory->UnCompress(strip, &size, qinternalfont, qinternalfontLength) ||
            size != QINTERNALFONT_UNPACKED) {
            result = 1;
        } else {
            // Four bits a pixel, the left one high: 1 white, 2 black, anything else the key.
            for (int32_t y = 0; y < QINTERNALFONT_HEIGHT; ++y)
                for (int32_t x = 0; x < QINTERNALFONT_WIDTH; ++x) {
                    const unsigned char b = strip[y * (QINTERNALFONT_WIDTH / 2) + x / 2];
                    const unsigned v = (x & 1) ? b & 0xF : b >> 4;
                    surface->PutPixel(x, y, v == 1 ? 0xFFFFFF : v == 2 ? 0x000000 : 0xFF00FF, 0, 0);
                }
        }
    }
    ClassQMemory::DeAlloc(strip);
    return result;
}
