// The display: puts the back buffer on the framebuffer, decides the physical orientation in which
// every surface stores its pixels, keeps the 256-colour palette and owns the loader slots.
#ifndef QARN_QDISPLAY_H
#define QARN_QDISPLAY_H

#include <cstdint>

#include "q2dsurface.h"
#include "qarn_types.h"

class ClassQLoaderBase;
class Q3DSurface;
class Q2DSurfaceRGBA;

enum { QDISPLAY_LOADER_SLOTS = 16 };

class ClassQDisplayBase {
  public:
    ClassQDisplayBase();
    virtual ~ClassQDisplayBase();

    virtual int Open(int* window, QCD* core, byte mode, dword width, dword height, bool unused) = 0;
    virtual void Close() = 0;
    virtual void Suspend();
    virtual void Resume();

    // The display owns a registered loader and deletes it when it is destroyed.
    bool RegisterLoader(ClassQLoaderBase* loader);
    bool UnRegisterLoader(ClassQLoaderBase* loader);

    ClassQLoaderBase* loaders[QDISPLAY_LOADER_SLOTS];
    int32_t dirX;
    int32_t dirY;
    uint8_t swapXY;
    uint8_t option8;
    uint8_t suspended;

  private:
    ClassQDisplayBase(const ClassQDisplayBase&) = delete;
    ClassQDisplayBase& operator=(const ClassQDisplayBase&) = delete;
};

// What a conversion between pixel formats needs of a display: its palette, and the palette
// converted to one format, kept while cacheFormat names that format (0: stale).
struct QDISPLAYCONVERSION {
    const dword* palette;
    dword* cache;
    uint8_t* cacheFormat;
};

class ClassQDisplay : public ClassQDisplayBase {
  public:
    ClassQDisplay();
    ~ClassQDisplay() override;

    int Open(int* window, QCD* core, byte mode, dword width, dword height, bool unused) override;
    void Close() override;
    void Suspend() override;
    void Resume() override;

    int OpenGP2X();
    void Flip(bool unused = false);
    void BackFlip();
    void SetFlipRect(const tagRECT* rect);

    void SetPalette(const dword* colours, dword first, dword count);
    bool BuildPaletteLookup();
    bool BuildPaletteLookupIndex(unsigned char* out, const dword* imagePalette);
    void SetRenderSize(dword size) { renderSize = size; }
    int GetVideoMemory(dword* total, dword* free);
    int GetSystemRotation() const { return 0; }
    void CheckDisplay() { systemRotation = 0; }

    // Logical <-> physical coordinates; W and H are a surface's physical width and height.
    void VirtualPos(int32_t& x, int32_t& y, int32_t w, int32_t h) const;
    void VirtualRect(tagRECT* rect, int32_t w, int32_t h) const;
    void ReVirtualRect(tagRECT* rect, int32_t w, int32_t h) const;
    void VirtualRectPos(int32_t& x, int32_t& y, tagRECT* rect, int32_t dw, int32_t dh, int32_t sw,
                        int32_t sh) const;
    void VirtualRotation(uint16_t& angle) const;
    void VirtualDPad(dword& keyCode, const QBUTTONLIST* buttons) const;
    void VirtualMouse(int32_t& x, int32_t& y) const;
    void VirtualTilt(int32_t& x, int32_t& y) const;

    // Create or load a surface in the display's format.
    int CreateSurface(Q2DSurface* surface, dword width, dword height, dword flags);
    int CreateSurface(Q2DSurface* surface, void* data, dword length, dword flags);
    int CreateSurface(Q2DSurface* surface, const char* fileName, dword flags);
    int CreateSurface(Q2DSurface* surface, const wchar16* fileName, dword flags);
    int CreateSurface(Q3DSurface* surface, dword vertices, dword polygons);
    int CreateSurface(Q3DSurface* surface, void* data, dword length);
    int CreateSurface(Q3DSurface* surface, const char* fileName);
    int CreateSurface(Q3DSurface* surface, const wchar16* fileName);
    int CreateSurface(Q2DSurfaceRGBA* surface, dword width, dword height, dword flags);
    int CreateSurface(Q2DSurfaceRGBA* surface, void* data, dword length, dword flags);
    int CreateSurface(Q2DSurfaceRGBA* surface, const char* fileName, dword flags);
    int CreateSurface(Q2DSurfaceRGBA* surface, const wchar16* fileName, dword flags);

    // Screen transitions: one step of type 0-7 at a 16.16 progress into the destination.
    void Wipe(Q2DSurface* destination, Q2DSurface* from, Q2DSurface* to, dword progress, byte type,
              const void* data, int32_t parameter);
    void StartWipe(byte type, Q2DSurface* surface);
    // Fills width x height bytes with random thresholds (type 0).
    void MapScreenWipe(unsigned char* map, dword width, dword height, byte type);

    // The tables the blits' colour conversion reads and refreshes.
    QDISPLAYCONVERSION Conversion() { return {palette, convCache, &convCacheFormat}; }

    bool IsOpen() const { return format != 0; }
    Q2DSurface* GetBackBuffer() { return &backBuffer; }

    Q2DSurface spare;
    Q2DSurface native;
    int* window;
    tagRECT flipRect;
    QCD* core;
    dword palette[256];           // 0x00RRGGBB
    unsigned char* paletteLookup; // 15-bit colour (B<<10 | G<<5 | R) -> index
    unsigned char* framebuffer;
    dword fbWidth;
    dword fbHeight;
    dword pointerWidth;
    dword pointerHeight;
    dword wipeProgress;
    dword renderSize;
    uint8_t fbBpp;
    uint8_t nativeFormat;
    uint8_t format;
    uint8_t rotation;
    uint8_t systemRotation;
    uint8_t paletteChanged;
    Q2DSurface backBuffer;
    Q2DSurface internalFont;

    dword fbLineLength; // bytes per framebuffer row, as the device maps it
    dword fbVirtualWidth;
    dword convCache[256];
    uint8_t convCacheFormat; // 0: the cache is stale

  private:
    void CloseWork();
    int Initialize();
    void CopyRect(unsigned char* surfacePixels, int32_t surfacePitchBytes, bool toFramebuffer);
};

// Nearest display-palette colour for every 15-bit colour (no palette given) or for every entry of
// a palette of count entries (0x00BBGGRR).
void QDisplay_CreatePaletteLookup(const dword* displayPalette, unsigned char* out, const dword* palette,
                                  dword count);

// Makes the built-in font in a surface (implemented with the font module).
int QDisplay_CreateInternalFont(ClassQDisplay* display, Q2DSurface* surface, ClassQMemory* memory,
                                dword flags);

#endif
