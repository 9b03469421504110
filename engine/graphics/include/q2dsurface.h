// Software 2D surfaces of the engine: pixel buffers in one of six pixel formats, stored in the
// framebuffer's physical orientation and addressed in the game's logical coordinates.
#ifndef QARN_Q2DSURFACE_H
#define QARN_Q2DSURFACE_H

#include <cstdint>

#include "qarn_types.h"

struct QLDR_2DCALLBACKINFO;
class Q2DSurfaceRGBA;
class Q3DSurface;
class QFileReplace;

// Pixel formats: 1 palette index (8 bits), 2 0x0RGB (16), 3 1:5:5:5 (16), 4 5:6:5 (16),
// 5 bytes B,G,R (24), 6 word 0x00RRGGBB (32).
enum {
    QFMT_INDEX8 = 1,
    QFMT_RGB444 = 2,
    QFMT_RGB555 = 3,
    QFMT_RGB565 = 4,
    QFMT_RGB888 = 5,
    QFMT_XRGB8888 = 6
};

// Blit-flag bits (low byte of the flags word).
enum {
    QBLT_COLORKEY = 0x01,
    QBLT_SOLID = 0x02,
    QBLT_TINT = 0x04,
    QBLT_COLORIZE = 0x06,
    QBLT_OPACITY = 0x08,
    QBLT_ADD = 0x10,
    QBLT_SUB = 0x20
};

// Gradients: the one flag they read, ordered dither.
enum { QBLT_DITHER = 0x40 };

// Result codes of the surface operations, 0 on success. The loader callbacks answer the loader
// protocol's codes (qloader.h), which have the same values.
enum {
    QSURF_OK = 0,
    QSURF_ERR_FAILED = 1,   // a surface not created, an unsupported pixel format, no pixel data
    QSURF_ERR_MEMORY = 2,   // out of memory
    QSURF_ERR_FORMAT = 3,   // not this format (loader callbacks); a framebuffer depth or a query
                            // the display does not support
    QSURF_ERR_ARGUMENT = 4, // invalid argument (size, memory type), or nothing left after clipping
    QSURF_NOTHING = 10,     // nothing to draw: the opacity quantises to 0
    QSURF_ERR_FORMATS = 11, // source and destination formats differ where they must match
    QSURF_ERR_LOCK = 12     // a surface has no pixel buffer to lock
};

// The flags word of Create and LoadImage: bits 0-3 the memory type (0: the configuration's
// default, 1 to 3 valid), bits 8-15 a pixel format that overrides the format argument when not 0;
// loading also reads the option bits.
enum {
    QSURF_MEMTYPE_MASK = 0x0F,
    QSURF_MEMTYPE_MAX = 3,
    QSURF_FORMAT_SHIFT = 8,
    QSURF_LOAD_DITHER = 0x10,      // ordered dither where the surface has fewer bits per channel
    QSURF_PREMULTIPLIED = 0x20,    // RGBA surfaces: colours premultiplied, alpha inverted
    QSURF_LOAD_MATCHPALETTE = 0x40 // 8-bit surfaces: the picture's colours matched to the display's
};

// The format a flags word asks for: its bits 8-15, or the format argument when they are 0.
inline uint8_t QxFormatOfFlags(uint32_t flags, uint8_t format) {
    const uint8_t wanted = uint8_t((flags >> QSURF_FORMAT_SHIFT) & 0xFF);
    return wanted ? wanted : format;
}

// Render: bits 8-11 choose how each polygon is drawn (the low byte goes to the primitives).
enum {
    QRENDER_WIREFRAME = 0x100, // the three edges as lines; back faces not culled
    QRENDER_FLAT = 0x200,      // flat lit: filled with the lit colour (also the lines' colour)
    QRENDER_GOURAUD = 0x400,   // the base colour shaded per vertex
    QRENDER_TEXTURED = 0x800   // polygons with a texture drawn with it, the others skipped
};

// Largest width or height a surface may have; sizes come from image files, and the per-line
// span tables keep columns in 16 bits.
enum { Q2DSURFACE_MAXDIM = 16384 };

// Parameters of a transformed blit: 16.16 scales, a turn in 4096ths, mirror bits 0x01 (x) and
// 0x02 (y).
struct Q2DBLTFX {
    int32_t flags;
    dword property;
    int32_t scaleX;
    int32_t scaleY;
    dword rotation;
    uint8_t mirror;
};

// A pixel shader: (destination, source, column and row in the rectangle, user value) to the new
// destination pixel, pixels as 0x00RRGGBB.
typedef dword (*QPIXELSHADER)(dword destination, dword source, int32_t column, int32_t row, dword user);

struct Q2DSURFACEINFO {
    int32_t xStep;      // bytes per logical x
    int32_t yStep;      // bytes per logical y
    int32_t pitchBytes; // bytes per stored row
    int32_t origin;     // byte offset of logical (0, 0)
    uint32_t width;     // logical
    uint32_t height;    // logical
    uint32_t physWidth;
    uint32_t physHeight;
    uint8_t bitsPerPixel;
    uint8_t format;
};

class Q2DSurfaceBase {
  public:
    Q2DSurfaceBase();
    virtual ~Q2DSurfaceBase();

    // Loader callbacks (the loader framework calls them on the target of a load).
    virtual int LdrOnCreate(QLDR_2DCALLBACKINFO* info);
    virtual int LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info);
    virtual int LdrOnPixelStream(QLDR_2DCALLBACKINFO* info);

    int32_t GetWidth() const;
    int32_t GetHeight() const;
    bool ClipRect(tagRECT* rect) const;
    bool PrepareBlitRect(int32_t& x, int32_t& y, tagRECT* rect, int32_t sourceWidth,
                         int32_t sourceHeight) const;
    int GetBltFastPositions(int32_t& x, int32_t& y, tagRECT* rectOut, const tagRECT* sourceRect,
                            const Q2DSurfaceBase* source) const;

    bool IsCreated() const { return (state & 0x0F) == 1; }

    // Pixel-exact collision: this surface's rectangle (null: all of it) placed at (x1, y1) on the
    // screen against the other's placed at (x2, y2), through both collision masks (a surface
    // without one collides by its rectangle). The point gets the first colliding pixel, or
    // (-1, -1).
    bool Intersect(int32_t x1, int32_t y1, const tagRECT* rect1, int32_t x2, int32_t y2, const tagRECT* rect2,
                   Q2DSurfaceBase* other, tagPOINT* point);

    QCD* qcd;        // core-data link
    tagRECT clipper; // physical, right and bottom exclusive
    uint32_t* mask;  // collision mask
    int32_t pitch;   // pixels per stored row (multiple of 4)
    int32_t height;  // physical
    int32_t width;   // physical
    uint32_t createFlags;
    uint8_t format;
    uint8_t bpp;
    uint8_t state;
};

class Q2DSurface : public Q2DSurfaceBase {
  public:
    Q2DSurface();
    ~Q2DSurface() override;

    Q2DSurface* LinkQCD(QCD* core);
    // QSURF_OK, or QSURF_ERR_ARGUMENT (size, memory type), QSURF_ERR_FAILED (pixel format),
    // QSURF_ERR_MEMORY.
    int Create(dword width, dword height, byte format, dword flags);
    int Init();
    void Free();

    void* Lock(Q2DSURFACEINFO* info);
    void Unlock();
    bool GetInfo(Q2DSURFACEINFO* info) const;

    void GetClipper(tagRECT* rect) const;
    void SetClipper(const tagRECT* rect);

    void SetColorKey(dword colour);
    dword GetColorKey() const;
    dword AutoSetColorKey(int32_t x, int32_t y);
    // The key as the pixels hold it: an 8-bit surface keys on the palette index alone, whatever
    // else the stored word carries.
    uint32_t PixelKey() const { return format == QFMT_INDEX8 ? colorKey & 0xFF : colorKey; }

    dword GetPixel(int32_t x, int32_t y);
    dword GetPixelV(int32_t column, int32_t row);
    dword GetPixelRaw(int32_t column, int32_t row, const unsigned char* pixels) const;
    void PutPixel(int32_t x, int32_t y, dword colour, int32_t flags, dword property);
    void PutPixelRaw(int32_t column, int32_t row, dword colour, int32_t flags, dword property,
                     unsigned char* pixels);

    bool ReplaceColor(dword newColour, dword oldColour, bool allOthers);
    void Clear(dword colour);

    // Rectangle fill shared by the primitives; physical rectangle unless logical is true.
    void FillRectV(const tagRECT* rect, dword colour, int32_t flags, dword property, bool logical);
    void FillRect(const tagRECT* rect, dword colour, int32_t flags, dword property);

    // Primitives (logical coordinates unless the name ends in V; triangle corners of the V forms
    // in 22.10 fixed point).
    void PutPixelRow(int32_t x, int32_t y, dword length, dword colour, int32_t flags, dword property);
    void PutPixelRowV(int32_t x, int32_t y, dword length, dword colour, int32_t flags, dword property,
                      bool logical);
    void DrawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, dword colour, int32_t flags,
                  dword property);
    void DrawRect(const tagRECT* rect, dword colour, int32_t flags, dword property);
    void FillOval(int32_t x, int32_t y, int32_t rx, int32_t ry, dword colour, int32_t flags, dword property);
    void DrawOval(int32_t x, int32_t y, int32_t rx, int32_t ry, dword colour, int32_t flags, dword property);
    void FillPolyV(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, dword colour,
                   int32_t flags, dword property);
    void FillPoly(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3, dword colour,
                  int32_t flags, dword property);
    void GradientPolyV(int32_t x1, int32_t y1, dword colour1, int32_t x2, int32_t y2, dword colour2,
                       int32_t x3, int32_t y3, dword colour3, int32_t flags);
    void GradientPoly(int32_t x1, int32_t y1, dword colour1, int32_t x2, int32_t y2, dword colour2,
                      int32_t x3, int32_t y3, dword colour3, int32_t flags);
    void GradientRect(const tagRECT* rect, dword topLeft, dword topRight, dword bottomLeft, dword bottomRight,
                      int32_t flags);
    void GradientRectV(const tagRECT* rect, dword top, dword bottom, int32_t flags);
    void GradientRectH(const tagRECT* rect, dword left, dword right, int32_t flags);
    void TexturePolyV(int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2, int32_t y2, int32_t u2,
                      int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3, Q2DSurface* texture,
                      int32_t flags, dword property);
    void TexturePoly(int32_t x1, int32_t y1, int32_t u1, int32_t v1, int32_t x2, int32_t y2, int32_t u2,
                     int32_t v2, int32_t x3, int32_t y3, int32_t u3, int32_t v3, Q2DSurface* texture,
                     int32_t flags, dword property);
    // Transformed blits about a destination centre; the record gets the flags and property as
    // drawn. Pixel shaders combine source and destination per pixel.
    int BltFx(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, Q2DBLTFX* fx);
    int Blt(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, uint16_t rotation,
            dword scale, byte mirror, int32_t flags, dword property);
    int BltPixelShader(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect,
                       QPIXELSHADER shader, int32_t flags, dword user);
    // Perspective floor or ceiling from a map; the area, when given, gets the part drawn.
    void Landscape(tagRECT* area, int32_t height, int32_t x, int32_t y, uint16_t angle, int16_t slope,
                   uint16_t zoom, Q2DSurface* map);
    int GetLandscapePoint(const tagRECT* area, int32_t height, int32_t x, int32_t y, uint16_t angle,
                          int16_t slope, uint16_t zoom, int32_t mapX, int32_t mapY, Q2DSurface* map,
                          QVECTOR3D* out);

    // Bitmap fonts: this surface as a strip of glyphs, or the target of text drawn with one.
    Q2DSurface* SetFontPadding(int32_t x, int32_t y);
    Q2DSurface* SetFontCharacters(uint16_t first, uint16_t last);
    void SetFontCharacterSet(const char* text);
    void SetFontCharacterSet(const wchar16* text);
    void BuildTableVwf(dword count);
    int32_t GetFontWidth(const char* text);
    int32_t GetFontWidth(const wchar16* text);
    int32_t GetFontWidthV(const char* text, bool firstLineOnly);
    int32_t GetFontWidthV(const wchar16* text, bool firstLineOnly);
    int32_t GetFontHeight(const char* text);
    int32_t GetFontHeight(const wchar16* text);
    void DrawFont(int32_t x, int32_t y, Q2DSurface* font, const char* text, int32_t flags, dword property);
    void DrawFont(int32_t x, int32_t y, Q2DSurface* font, const wchar16* text, int32_t flags, dword property);
    void DrawFont(int32_t x, int32_t y, Q2DSurface* font, int32_t number, int32_t flags, dword property);

    // Collision mask: a bit for every pixel that is not the key and averages threshold or more.
    void BuildTableMask(uint8_t threshold);

    // One triangle side (physical 22.10) into the span tables, with no, two or three values.
    void ScanPolyLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void ScanPolyLine(int32_t x1, int32_t y1, int32_t a1, int32_t b1, int32_t x2, int32_t y2, int32_t a2,
                      int32_t b2);
    void ScanPolyLine(int32_t x1, int32_t y1, int32_t a1, int32_t b1, int32_t c1, int32_t x2, int32_t y2,
                      int32_t a2, int32_t b2, int32_t c2);

    // QSURF_OK, or QSURF_ERR_FAILED (a surface not created), QSURF_ERR_ARGUMENT (nothing left after
    // clipping), QSURF_NOTHING (the opacity quantises to 0), QSURF_ERR_LOCK (no pixel buffer).
    int BltFast(int32_t x, int32_t y, Q2DSurface* source, const tagRECT* sourceRect, int32_t flags,
                dword property);
    int BltFast(int32_t x, int32_t y, Q2DSurfaceRGBA* source, const tagRECT* sourceRect, int32_t flags,
                dword property);

    // Draws a 3D object centred on this surface, moved by (x, y) pixels; the QRENDER_ bits of the
    // flags choose the drawing (textured before Gouraud before wire frame before flat), the low
    // byte goes to the primitives.
    int Render(int32_t x, int32_t y, Q3DSurface* object, int32_t flags, dword property);

    // Image loading and BMP export (implemented with the loaders).
    int LoadImage(void* data, dword length, byte format, dword flags);
    int LoadImage(const wchar16* fileName, byte format, dword flags);
    int LdrOnCreate(QLDR_2DCALLBACKINFO* info) override;
    int LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) override;
    int LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) override;
    // False (and no file left) when the picture could not be written whole.
    bool WriteBmp(const wchar16* fileName, const tagRECT* area);
    bool WriteBmp(const char* fileName, const tagRECT* area);
    // The same picture as the contents of a file being replaced (Commit is left to the caller);
    // false when it could not be handed over whole.
    bool WriteBmp(QFileReplace& file, const tagRECT* area);

    // Number of rows in the per-line tables (see Init).
    int32_t LineTableRows() const;

    uint32_t palette[256]; // as the loader delivers it: 0xAABBGGRR
    wchar16* charSet;      // font character set text
    int16_t* spanLeft;     // per-line polygon spans
    int16_t* spanRight;
    int32_t* spanLeftValues; // four arrays of per-line values, one after the other
    int32_t* spanRightValues;
    uint16_t* vwfTable;        // variable-width font table
    unsigned char* pixels;     // pixel buffer
    unsigned char* indexRemap; // image palette index -> display palette index
    uint16_t firstChar;
    uint16_t lastChar;
    int32_t fontPadX;
    int32_t fontPadY;
    uint32_t colorKey; // native value
    int32_t glyphCount;
    int32_t lockCount;

  private:
    // The area a BMP export writes (the whole surface for null): false when it is not on this
    // created surface or too large for the format.
    bool BmpArea(const tagRECT* area, tagRECT& r);
    Q2DSurface(const Q2DSurface&) = delete;
    Q2DSurface& operator=(const Q2DSurface&) = delete;
};

// Colour word (0x00BBGGRR) to the native value of a format and back.
dword QxColorToNative(dword colour, int format);
dword QxNativeToColor(dword value, int format);

// The collision decision on physical input: the two rectangles one after the other.
bool QxMiscIntersect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const tagRECT* rects,
                     const uint32_t* mask1, const uint32_t* mask2, int32_t physWidth1, int32_t physWidth2,
                     tagPOINT* point);

// The shader loops (rectangle physical, pitches in pixels) and the four ready-made shaders.
void MemBlt(QPIXELSHADER shader, int32_t x, int32_t y, unsigned char* dst, const unsigned char* src,
            const tagRECT* rect, int32_t dstPitch, int32_t srcPitch, int format, dword user);
void MemBltColorkey(QPIXELSHADER shader, int32_t x, int32_t y, unsigned char* dst, const unsigned char* src,
                    const tagRECT* rect, int32_t dstPitch, int32_t srcPitch, int format, dword user,
                    dword key);
dword QPShader_AND(dword d, dword s, int32_t column, int32_t row, dword user);
dword QPShader_OR(dword d, dword s, int32_t column, int32_t row, dword user);
dword QPShader_XOR(dword d, dword s, int32_t column, int32_t row, dword user);
dword QPShader_Grayscale(dword d, dword s, int32_t column, int32_t row, dword user);

#endif
