// A surface whose pixels carry their own 8-bit alpha beside a colour in a display pixel format,
// for pictures with soft edges that are blended onto ordinary surfaces by the RGBA BltFast.
//
// A pixel is one 32-bit word: the native colour of the surface's colour format in bits 0-23 and
// the alpha in bits 24-31. Premultiplied surfaces (creation flag 0x20) hold each channel times
// the alpha and the alpha inverted, so that blending is one scaled add.
#ifndef QARN_Q2DSURFACE_RGBA_H
#define QARN_Q2DSURFACE_RGBA_H

#include <cstdint>

#include "q2dsurface.h"
#include "qarn_types.h"

class Q2DSurfaceRGBA : public Q2DSurfaceBase {
  public:
    Q2DSurfaceRGBA();
    ~Q2DSurfaceRGBA() override;

    Q2DSurfaceRGBA* LinkQCD(QCD* core);
    // 0, or 2 when the size or format is refused or memory runs out.
    int Create(dword width, dword height, byte format, dword flags);
    void Free();

    int LoadImage(void* data, dword length, byte format, dword flags);
    int LoadImage(const wchar16* fileName, byte format, dword flags);
    int LdrOnCreate(QLDR_2DCALLBACKINFO* info) override;
    int LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) override;
    int LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) override;

    void* Lock(Q2DSURFACEINFO* info);
    void Unlock();
    bool GetInfo(Q2DSURFACEINFO* info) const;

    void GetClipper(tagRECT* rect) const;
    // The rectangle is mapped to physical coordinates and clamped in place.
    void SetClipper(tagRECT* rect);

    // Colours are words 0x00BBGGRR, alpha 0 (clear) to 255 (opaque), whatever the representation.
    void GetPixel(int32_t x, int32_t y, dword& colour, dword& alpha);
    void GetPixelV(int32_t column, int32_t row, dword& colour, dword& alpha);
    // Stores the colour and the alpha as given: a premultiplied surface expects them so already.
    void PutPixel(int32_t x, int32_t y, dword colour, dword alpha);

    bool ReplaceColor(dword newColour, dword oldColour, bool allOthers);
    void BuildTableMask(unsigned char threshold);
    // Empties every pixel; the colour is not used.
    void Clear(dword colour);
    int32_t GetFontWidth(const char* text) const;

    bool IsPremultiplied() const { return (state & 0x20) != 0; }
    // The word of a pixel that shows nothing in this representation.
    uint32_t EmptyPixel() const { return IsPremultiplied() ? 0xFFFFFFFFu : 0u; }

    uint32_t palette[256]; // as the loader delivers it: 0xAABBGGRR
    uint32_t* pixels;
    int32_t lockCount;
    uint8_t nativeFormat;

  private:
    Q2DSurfaceRGBA(const Q2DSurfaceRGBA&) = delete;
    Q2DSurfaceRGBA& operator=(const Q2DSurfaceRGBA&) = delete;
    void FillEmpty();
    void ReleaseMask();
};

#endif
