// The graphics helper: every picture, font and model of the game, loaded step by step from
// "res\gfx.qpk" behind the intro's progress bar, and the drawing calls the modules share.
#ifndef ZYRATH_GRAPHICS_H
#define ZYRATH_GRAPHICS_H

#include "maindata.h"
#include "q2dsurface.h"
#include "q2dsurface_rgba.h"
#include "q3dsurface.h"
#include "qfile.h"

#include <set>
#include <string>
#include <vector>

class ClassQDisplay;

class ClassGraphics {
  public:
    ClassGraphics();
    ~ClassGraphics();
    ClassGraphics(const ClassGraphics&) = delete;
    ClassGraphics& operator=(const ClassGraphics&) = delete;

    void Init(ClassQDisplay* display, MAINDATA* data);

    // ---- Loading
    bool QuickLoadFileSurface(const char* name, Q2DSurface* surface);
    bool QuickLoadFileSurface(const char* name, Q2DSurfaceRGBA* surface);
    bool QuickLoadFileSurface(const char* name, Q3DSurface* surface);
    int ScriptLoad(const wchar16* folder, dword step);
    void LoadBackGround(const wchar16* folder, const char* name);
    void LoadBackDrop(const wchar16* folder, const char* name);

    Q2DSurface& GetBackSurface() { return backSurface; }
    Q2DSurface& GetBackDrop() { return backdrop; }
    Q2DSurface& GetBackGround() { return background; }

    // ---- Drawing (colours 0x00BBGGRR)
    void Clear(Q2DSurface* t, dword colour);
    void DrawBar(Q2DSurface* t, int32_t l, int32_t tp, int32_t r, int32_t b, dword colour);
    void DrawAlphaBar(Q2DSurface* t, int32_t l, int32_t tp, int32_t r, int32_t b, dword colour, byte opacity);
    void DrawRectangle(Q2DSurface* t, int32_t l, int32_t tp, int32_t r, int32_t b, dword colour);
    void DrawLine(Q2DSurface* t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, dword colour);
    void ScreenAlpha(Q2DSurface* t, dword colour, byte opacity);
    void DrawFont(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text);
    void DrawFont(Q2DSurface* t, byte font, int32_t x, int32_t y, int32_t number);
    void DrawFontColor(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text, dword colour);
    void DrawFontColor(Q2DSurface* t, byte font, int32_t x, int32_t y, int32_t number, dword colour);
    void DrawFontAlpha(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text, byte opacity);
    void DrawFontAlpha(Q2DSurface* t, byte font, int32_t x, int32_t y, int32_t number, byte opacity);
    // Draws with the font's own flags (text calls with alignment bits).
    void DrawFontFlags(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text, int32_t flags,
                       dword property);
    int32_t GetFontHeight(byte font);
    int32_t GetFontWidth(byte font);
    int32_t GetFontWidth(byte font, const char* text);
    int32_t GetFontWidth(byte font, int32_t number);
    void DrawHudPic(Q2DSurface* t);
    void DrawQarnBanner(Q2DSurface* t);
    void DrawLogo(Q2DSurface* t, dword time);
    void CaptureBackDrop(Q2DSurface* t);
    void DrawBackDrop(Q2DSurface* t);
    void DrawBackSurface(Q2DSurface* t);
    void DrawBackGround(Q2DSurface* t, int32_t x, int32_t y);
    void DrawLevelBackGround(Q2DSurface* t, int32_t x, int32_t y);
    void DrawBackGround(Q2DSurface* t, int32_t x, int32_t y, int32_t ignored);
    void DrawTile(Q2DSurface* t, int32_t x, int32_t y, byte tile);
    void DrawSprite(Q2DSurface* t, int32_t x, int32_t y, int32_t sheetX, int32_t sheetY, int32_t w, int32_t h,
                    byte flags, dword property);
    bool Transition(Q2DSurface* t, dword ms);
    void ShowFPS(Q2DSurface* t, dword whole, dword hundredths);

    bool CollideTile(int32_t x1, int32_t y1, int32_t sheetX, int32_t sheetY, int32_t w, int32_t h, int32_t x2,
                     int32_t y2, byte tile);
    bool CollideSprite(int32_t x1, int32_t y1, int32_t sx1, int32_t sy1, int32_t w1, int32_t h1, int32_t x2,
                       int32_t y2, int32_t sx2, int32_t sy2, int32_t w2, int32_t h2);

    // ---- On-screen keyboard
    void DrawKeyboard(Q2DSurface* t, dword progress, byte upper);
    void DrawKBChar(Q2DSurface* t, byte col, byte row, byte upper, dword progress, bool atTop,
                    bool highlight);
    void DrawKBKey(Q2DSurface* t, Q2DSurfaceRGBA* key, const tagRECT* rect);

    // The row-wise reveal of a source onto a target, shared by the intro and the title.
    static void RevealRows(Q2DSurface* t, Q2DSurface* source, dword counter);
    // The source rectangle of a sprite: strips wider than the sheet continue a band lower.
    static void SpriteRect(tagRECT* r, int32_t sheetWidth, int32_t sheetX, int32_t sheetY, int32_t w,
                           int32_t h);
    static void TileRect(tagRECT* r, byte tile);

    MAINDATA* mainData;
    ClassQDisplay* display;
    ClassQFile file;
    Q2DSurface backSurface;
    Q2DSurface background;
    Q2DSurface backdrop;
    Q2DSurface sheet;
    Q2DSurface tiles;
    Q2DSurface hudPic;
    Q2DSurface keyFont;
    Q2DSurface keyboard[2];
    Q2DSurface fonts[2];
    Q2DSurfaceRGBA banner;
    Q3DSurface logo;
    char backgroundName[64];
    dword transitionCounter;

    // The title and level pictures, decoded while the pack is open for the loading steps and
    // brightened as LoadBackGround would, so that LoadBackGround only copies one: it does so only
    // while the pack still holds the very entry a picture was made from, on a display of the same
    // format and orientation.
    struct PreparedPicture {
        const char* name = nullptr;
        Q2DSurface surface;
        QPK_FILEINFO record{};
        std::vector<byte> stored; // the entry's bytes as the pack holds them
        uint8_t format = 0;
        int32_t dirX = 0, dirY = 0;
        uint8_t swapXY = 0;
        bool ready = false;
    };
    PreparedPicture prepared[2];

  private:
    Q2DSurface* Font(byte font);
    bool LoadKeyboards();
    void PrepareBackGrounds();
    bool CopyPrepared(const char* name);
    const char* SurfaceLoadProblem(const char* name, Q2DSurface* s);
    void NoBackGround(const char* name, const char* problem);
    void CopyBackGround(Q2DSurface* t, tagRECT r);

    std::set<std::string> unloadable; // pictures named on standard error already
};

#endif
