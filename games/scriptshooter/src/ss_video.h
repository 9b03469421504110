// 8-bit palette video: the palette file with its blend table, the two palettes, the display
// registers and the front and back surfaces.
#ifndef SCRIPTSHOOTER_SS_VIDEO_H
#define SCRIPTSHOOTER_SS_VIDEO_H

#include <string>

#include "ss_types.h"

namespace ss {

// A rectangle of palette indices, rows top to bottom without gaps.
struct Surface {
    bool owns;
    byte* pixels;
    int width;
    int height;
    int size;

    Surface(int w, int h);               // owns its (uninitialised) pixels
    Surface(byte* memory, int w, int h); // wraps memory it does not own
    ~Surface();
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;
};

enum { SCREEN_W = 320, SCREEN_H = 240, PALETTE_FILE_SIZE = 768 + 256 * 256 * 3 };

extern byte base_palette[256][4];
extern byte cur_palette[256][4];
// blend_table[dst * 768 + src * 3 + mode]: the index that src drawn with mode over dst gives.
extern byte blend_table[256 * 256 * 3];
extern Surface* front_surface;
extern Surface* back_surface;

// Reads a palette file; false when it is missing or short (the palettes stay black and the
// blend table draws the source colour), with the reason in why when it is given.
bool LoadPalette(const std::string& path, std::string* why = nullptr);
bool InitVideo();
void CloseVideo();

void AdjustPalette();
void FadeIn(byte steps);
void FadeOutBlack(byte steps);
void FadeOutWhite(byte steps);
void ResetPalette();
void SetPalette(byte r, byte g, byte b);
void Present();
byte FindNearestColor(byte r, byte g, byte b);

} // namespace ss

#endif
