// The display's built-in font as the engine carries it: the 708 x 14 strip of four-bit pixels
// packed with the engine's LZW codec. Generated into the build tree from tools/fontgen.
#ifndef QARN_CORE_QINTERNALFONT_H
#define QARN_CORE_QINTERNALFONT_H

#include "qarn_types.h"

enum { QINTERNALFONT_WIDTH = 708, QINTERNALFONT_HEIGHT = 14, QINTERNALFONT_UNPACKED = 4956 };

extern const dword qinternalfontLength;
extern const unsigned char qinternalfont[];

#endif
