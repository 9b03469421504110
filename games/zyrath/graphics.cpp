/*
 * Loads every picture, font, model and on-screen keyboard from one pack file and draws with them
 * onto the display's surfaces. Loading runs as numbered steps of ScriptLoad: step 1 opens the pack
 * held in file, the later steps read from it, and step 10 prepares background copies and closes
 * it, so the steps must come in that order. Backgrounds load later on demand, each load opening
 * and closing the pack. A title or level picture prepared at start-up is copied instead of decoded
 * when the display and the pack entry are unchanged. Sprites and tiles come from two sheets
 * through SpriteRect and TileRect, which the collision tests use too.
 */
#include "graphics.h"

#include "data_check.h"
#include "keyboard_layout.h"
#include "qdisplay.h"
#include "qfile_problem.h"
#include "qmemory.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>

namespace {

// Pixels of this colour are the transparent key for the fonts, the sheets, the HUD picture and the
// back surface.
const dword kKey = 0xFF00FF;
// The path as opened; the slash form appears only in messages.
const char* const kPack = "res\\gfx.qpk";
const char* const kPackFile = "res/gfx.qpk"; // as the pack is named on standard error

// The 70 red polygons of the logo model, as index ranges.
const int kLogoRed[][2] = {{0, 1},   {4, 5},   {10, 11}, {22, 23},   {28, 33},  {40, 41},
                           {44, 85}, {90, 91}, {96, 97}, {100, 103}, {112, 115}};

tagRECT Whole(Q2DSurfaceBase& s) {
    return tagRECT{0, 0, s.GetWidth(), s.GetHeight()};
}

void NumberText(int32_t number, char* out, size_t size) {
    std::snprintf(out, size, "%d", int(number));
}

// The level picture is shown 0x20 brighter per channel than the file holds it.
void BrightenIfLevel(const char* name, Q2DSurface& s) {
    if (strcasecmp(name, "background.bmp") != 0) return;
    tagRECT all = Whole(s);
    s.FillRect(&all, 0x202020, 0x10, 0);
}

// The record and stored bytes of an entry of the open pack; false when either cannot be read.
bool StoredEntry(ClassQFile& file, const char* name, QPK_FILEINFO* record, std::vector<byte>* stored) {
    dword index = 0;
    // Raw entries are read at their unpacked size, all others at their stored size.
    if (!file.PackSearchFile(name, &index) || !file.PackGetFileInfo(record, int(index), false)) return false;
    const dword n = record->compression == QPK_METHOD_RAW ? record->unpackedSize : record->storedSize;
    const dword size = file.Size();
    // The bounds are checked before the resize, as size - offset, so a damaged record can neither
    // overflow the sum nor ask for more bytes than the pack holds.
    if (record->dataOffset > size || size - record->dataOffset < n) return false;
    stored->resize(n);
    file.Seek(record->dataOffset);
    // An empty entry needs no read.
    return n == 0 || file.Read(stored->data(), n);
}

bool SameEntry(const QPK_FILEINFO& a, const std::vector<byte>& aBytes, const QPK_FILEINFO& b,
               const std::vector<byte>& bBytes) {
    // Two entries are the same only if the method, both sizes and every stored byte agree.
    return a.compression == b.compression && a.unpackedSize == b.unpackedSize &&
           a.storedSize == b.storedSize && aBytes == bBytes;
}

} // namespace

ClassGraphics::ClassGraphics() : mainData(nullptr), display(nullptr), backgroundName{}, transitionCounter(0) {
    // The two pictures PrepareBackGrounds may keep; CopyPrepared looks them up by these names.
    prepared[0].name = "title.bmp";
    prepared[1].name = "background.bmp";
}

ClassGraphics::~ClassGraphics() = default;

void ClassGraphics::Init(ClassQDisplay* d, MAINDATA* data) {
    display = d;
    mainData = data;
}

// ---- Loading ----

// Why an entry of the open pack cannot be made into a surface; null when it was.
template <class Make> static const char* LoadProblem(ClassQFile& file, const char* name, Make make) {
    dword index = 0;
    if (!file.PackSearchFile(name, &index)) return "the pack does not hold it";
    byte* bytes = nullptr;
    dword size = 0;
    // The entry's bytes arrive in a buffer that is freed once make has used them, whether it
    // worked or not.
    if (file.PackGetFileData(&bytes, &size, int(index)) != 0 || !bytes)
        return "it cannot be read: the pack is cut short or damaged";
    // make returns 0 on success.
    const bool ok = make(bytes, size) == 0;
    ClassQMemory::DeAlloc(bytes);
    return ok ? nullptr : "damaged, or a picture of a kind the engine cannot read";
}

template <class Surface, class Make> static bool LoadFromPack(ClassQFile& file, const char* name, Make make) {
    return LoadProblem(file, name, make) == nullptr;
}

// Why the open pack's entry cannot be made into the surface; null when it was.
const char* ClassGraphics::SurfaceLoadProblem(const char* name, Q2DSurface* s) {
    if (!display) return "there is no display";
    return LoadProblem(file, name, [&](byte* b, dword n) { return display->CreateSurface(s, b, n, 0x51); });
}

bool ClassGraphics::QuickLoadFileSurface(const char* name, Q2DSurface* s) {
    return SurfaceLoadProblem(name, s) == nullptr;
}

bool ClassGraphics::QuickLoadFileSurface(const char* name, Q2DSurfaceRGBA* s) {
    if (!display) return false;
    return LoadFromPack<Q2DSurfaceRGBA>(file, name,
                                        [&](byte* b, dword n) { return display->CreateSurface(s, b, n, 0); });
}

bool ClassGraphics::QuickLoadFileSurface(const char* name, Q3DSurface* s) {
    if (!display) return false;
    if (!LoadFromPack<Q3DSurface>(file, name,
                                  [&](byte* b, dword n) { return display->CreateSurface(s, b, n); }))
        return false;
    // The logo model is first made all white, then the listed polygon ranges get the other colour.
    if (std::strcmp(name, "qarnlogo.3ds") == 0) {
        for (dword p = 0; p < 120; ++p)
            s->SetColor(p, 0xFFFFFF);
        for (const auto& range : kLogoRed)
            for (int p = range[0]; p <= range[1]; ++p)
                s->SetColor(dword(p), 0x0000FF);
    }
    s->SetLightSource(128, 128, -128, 48, 32);
    return true;
}

// Each step returns 1 when done, or when it has nothing to do, and 0 when a load fails. Steps 2 to
// 9 need the pack that step 1 opened.
int ClassGraphics::ScriptLoad(const wchar16*, dword step) {
    switch (step) {
    case 1:
        return file.Open(kPack, 1) ? 1 : 0;
    case 2:
        return QuickLoadFileSurface("logo.bmp", &backdrop) ? 1 : 0;
    case 4:
        if (!QuickLoadFileSurface("qarnlogo.3ds", &logo) || !QuickLoadFileSurface("qarnbanner.png", &banner))
            return 0;
        // The 320×240 back surface is made here, but a failure to make it does not fail the step.
        if (display && display->CreateSurface(&backSurface, 320, 240, 0) == 0) backSurface.SetColorKey(kKey);
        return 1;
    case 5: {
        if (!QuickLoadFileSurface("font.bmp", &fonts[0]) ||
            !QuickLoadFileSurface("smallfont.bmp", &fonts[1]) ||
            !QuickLoadFileSurface("keyfont.bmp", &keyFont))
            return 0;
        for (Q2DSurface* f : {&fonts[0], &fonts[1], &keyFont})
            f->SetColorKey(kKey);
        // The small and key fonts get variable-width tables. Font 0 keeps 128 fixed cells, which
        // is why GetFontWidth(byte) divides its width by 128.
        keyFont.SetFontPadding(1, 0);
        fonts[1].BuildTableVwf(128);
        keyFont.BuildTableVwf(128);
        fonts[0].SetFontCharacters(0, 127);
        return 1;
    }
    case 6:
        return LoadKeyboards() ? 1 : 0;
    case 7:
    case 9: {
        Q2DSurface& s = step == 7 ? sheet : tiles;
        if (!QuickLoadFileSurface(step == 7 ? "sheet.bmp" : "tiles.bmp", &s)) return 0;
        s.SetColorKey(kKey);
        // The collision mask is built from the picture as loaded, before the sheet is blitted onto
        // itself with the colour-key and add flags: 0x101010 for sprites, 0x202020 for tiles.
        s.BuildTableMask(0);
        s.BltFast(0, 0, &s, nullptr, QBLT_COLORKEY | QBLT_SOLID | QBLT_ADD, step == 7 ? 0x101010 : 0x202020);
        return 1;
    }
    case 8:
        if (!QuickLoadFileSurface("hudpic.bmp", &hudPic)) return 0;
        hudPic.SetColorKey(kKey);
        return 1;
    case 10:
        // Backgrounds are prepared while the pack is still open; then it is closed.
        PrepareBackGrounds();
        file.Close();
        return 1;
    default:
        return 1;
    }
}

bool ClassGraphics::LoadKeyboards() {
    Q2DSurfaceRGBA key; // only for this step
    if (!display) return false;
    for (Q2DSurface& k : keyboard)
        if (display->CreateSurface(&k, 320, 96, 0) != 0) return false;
    for (Q2DSurface& k : keyboard) {
        tagRECT all{0, 0, 320, 96};
        k.GradientRect(&all, 0x808080, 0xE0E0E0, 0xA0A0A0, 0xFFFFFF, 0x40);
        for (int i = 0; i < 4; ++i) {
            // A bevel four pixels deep, fading inward: rings 0, 1 and 2 get opacity 191, 127 and
            // 63, and ring 3 gets 0 and is skipped. Top and left use mode 0x18, bottom and right
            // 0x28.
            const dword o = dword(765 - 255 * i) / 4;
            if (o == 0) continue;
            k.DrawLine(i, i, 319 - i, i, 0x404040, 0x18, o);
            k.DrawLine(i, i + 1, i, 95 - i, 0x404040, 0x18, o);
            k.DrawLine(i + 1, 95 - i, 319 - i, 95 - i, 0x404040, 0x28, o);
            k.DrawLine(319 - i, i + 1, 319 - i, 94 - i, 0x404040, 0x28, o);
        }
    }
    if (!QuickLoadFileSurface("kbkey.png", &key)) return false;
    for (int layout = 0; layout < 2; ++layout) {
        const byte* cells = KeyboardLayout(layout);
        for (int r = 0; r < KB_ROWS; ++r) {
            int s = 0;
            // Neighbouring cells with the same code form one key, drawn when the run ends. c runs
            // up to KB_COLS so the last run is closed too, and code 0 leaves a gap.
            for (int c = 1; c <= KB_COLS; ++c) {
                if (c < KB_COLS && cells[r * KB_COLS + c] == cells[r * KB_COLS + c - 1]) continue;
                if (cells[r * KB_COLS + s]) {
                    // Keys are 8 pixels wide per cell and 16 high per row, from (52, 5): a run
                    // over cells 0 and 1 of row 0 spans x 52..68.
                    tagRECT rect{52 + 8 * s, 5 + 16 * r, 52 + 8 * c, 21 + 16 * r};
                    DrawKBKey(&keyboard[layout], &key, &rect);
                    // The label is baked in as if at the keyboard's top, so progress does not
                    // matter here.
                    DrawKBChar(&keyboard[layout], byte(s), byte(r), byte(layout), 0, true, false);
                }
                s = c;
            }
        }
    }
    return true;
}

void ClassGraphics::PrepareBackGrounds() {
    // An 8-bit picture is matched to the display's palette of the moment: those are not kept.
    if (!display || display->format <= QFMT_INDEX8) return;
    for (PreparedPicture& p : prepared) {
        p.ready = false;
        if (!StoredEntry(file, p.name, &p.record, &p.stored)) continue;
        // Only a 24-bit BMP is kept: its load leaves the surface's palette alone, and so does
        // the copy.
        p.ready = LoadFromPack<Q2DSurface>(file, p.name, [&](byte* b, dword n) {
            // Only a 24-bit BMP passes: the header starts with "BM", and bytes 28 and 29 hold the
            // bit count, little-endian. Returning 1 counts as a failure.
            if (n < 30 || b[0] != 'B' || b[1] != 'M' || (b[28] | b[29] << 8) != 24) return 1;
            return display->CreateSurface(&p.surface, b, n, 0x51);
        });
        if (!p.ready) {
            p.surface.Free();
            continue;
        }
        // The brightening is applied once, here, so LoadBackGround does not apply it again to a
        // copy.
        BrightenIfLevel(p.name, p.surface);
        // The display's format and orientation are recorded; CopyPrepared refuses the copy if any
        // of them has changed.
        p.format = display->format;
        p.dirX = display->dirX;
        p.dirY = display->dirY;
        p.swapXY = display->swapXY;
    }
}

// The background as the picture's load would leave it, from the prepared copy: the same
// creation, the key the loader sets, and the rows.
bool ClassGraphics::CopyPrepared(const char* name) {
    for (PreparedPicture& p : prepared) {
        if (!p.ready || std::strcmp(p.name, name) != 0) continue;
        if (display->format != p.format || display->dirX != p.dirX || display->dirY != p.dirY ||
            display->swapXY != p.swapXY)
            return false;
        QPK_FILEINFO record;
        std::vector<byte> stored;
        // The pack entry is read again and compared byte for byte, so a picture whose pack entry
        // has changed since start-up is loaded normally.
        if (!StoredEntry(file, name, &record, &stored) || !SameEntry(record, stored, p.record, p.stored))
            return false;
        const Q2DSurface& from = p.surface;
        // The new surface must match the kept one in size and format, or the copy is refused and
        // the normal load runs.
        if (display->CreateSurface(&background, dword(from.GetWidth()), dword(from.GetHeight()), 0x51) != 0 ||
            background.width != from.width || background.height != from.height ||
            background.format != from.format)
            return false;
        // A load writes only inside the clipper a kept surface may carry.
        const tagRECT& clip = background.clipper;
        if (clip.left != 0 || clip.top != 0 || clip.right != background.width ||
            clip.bottom != background.height)
            return false;
        // The key is set to 0 and the rows are copied with no flags, so every pixel comes across,
        // the key colour included.
        background.colorKey = 0;
        background.BltFast(0, 0, &p.surface, nullptr, 0, 0);
        return true;
    }
    return false;
}

void ClassGraphics::LoadBackGround(const wchar16*, const char* name) {
    // A name already shown is never reloaded. The name is recorded even after a failure, so a
    // failed picture is not tried again until another one has been asked for.
    if (std::strcmp(name, backgroundName) == 0) return;
    if (!file.Open(kPack, 1)) {
        const char* problem = QFileReadProblem(kPackFile);
        NoBackGround(name, problem ? problem : "its pack cannot be opened");
        return;
    }
    // Without a display no copy is tried, and SurfaceLoadProblem then reports that there is no
    // display.
    const bool copied = display && CopyPrepared(name);
    const char* problem = copied ? nullptr : SurfaceLoadProblem(name, &background);
    file.Close();
    if (problem)
        NoBackGround(name, problem);
    else if (!copied)
        BrightenIfLevel(name, background);
    std::snprintf(backgroundName, sizeof backgroundName, "%s", name);
}

// A picture that does not load leaves no other one in its place: the background is emptied (the
// draws then show black), and the file is named once with the reason.
void ClassGraphics::NoBackGround(const char* name, const char* problem) {
    background.Free();
    // The background is emptied on every failure, but each name is reported only the first time.
    if (!unloadable.insert(name).second) return;
    const std::string file = std::string(name) + " in " + kPackFile;
    zdata::CannotLoad(file.c_str(), problem);
}

void ClassGraphics::LoadBackDrop(const wchar16*, const char* name) {
    // A backdrop that fails to load leaves the old one in place and reports nothing.
    if (!file.Open(kPack, 1)) return;
    QuickLoadFileSurface(name, &backdrop);
    file.Close();
}

// ---- Drawing ----

void ClassGraphics::Clear(Q2DSurface* t, dword colour) {
    tagRECT all = Whole(*t);
    t->FillRect(&all, colour, 0, 0);
}

void ClassGraphics::DrawBar(Q2DSurface* t, int32_t l, int32_t tp, int32_t r, int32_t b, dword colour) {
    tagRECT rect{l, tp, r, b};
    t->FillRect(&rect, colour, 0, 0);
}

void ClassGraphics::DrawAlphaBar(Q2DSurface* t, int32_t l, int32_t tp, int32_t r, int32_t b, dword colour,
                                 byte opacity) {
    tagRECT rect{l, tp, r, b};
    t->FillRect(&rect, colour, 0x08, opacity);
}

void ClassGraphics::DrawRectangle(Q2DSurface* t, int32_t l, int32_t tp, int32_t r, int32_t b, dword colour) {
    tagRECT rect{l, tp, r, b};
    t->DrawRect(&rect, colour, 0, 0);
}

void ClassGraphics::DrawLine(Q2DSurface* t, int32_t x1, int32_t y1, int32_t x2, int32_t y2, dword colour) {
    t->DrawLine(x1, y1, x2, y2, colour, 0, 0);
}

void ClassGraphics::ScreenAlpha(Q2DSurface* t, dword colour, byte opacity) {
    tagRECT all = Whole(*t);
    t->FillRect(&all, colour, 0x08, opacity);
}

Q2DSurface* ClassGraphics::Font(byte font) {
    // Fonts 0 and 1, and the key font as 2; any other number draws nothing.
    return font == 0 ? &fonts[0] : font == 1 ? &fonts[1] : font == 2 ? &keyFont : nullptr;
}

void ClassGraphics::DrawFont(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text) {
    if (Q2DSurface* f = Font(font)) t->DrawFont(x, y, f, text, font == 2 ? 0x21 : 0x01, 0);
}

void ClassGraphics::DrawFont(Q2DSurface* t, byte font, int32_t x, int32_t y, int32_t number) {
    char text[16];
    NumberText(number, text, sizeof text);
    DrawFont(t, font, x, y, text);
}

void ClassGraphics::DrawFontFlags(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text,
                                  int32_t flags, dword property) {
    if (Q2DSurface* f = Font(font)) t->DrawFont(x, y, f, text, flags, property);
}

void ClassGraphics::DrawFontColor(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text,
                                  dword colour) {
    // Coloured and faded text exist only for fonts 0 and 1.
    if (font <= 1) t->DrawFont(x, y, &fonts[font], text, 0x07, colour);
}

void ClassGraphics::DrawFontColor(Q2DSurface* t, byte font, int32_t x, int32_t y, int32_t number,
                                  dword colour) {
    char text[16];
    NumberText(number, text, sizeof text);
    DrawFontColor(t, font, x, y, text, colour);
}

void ClassGraphics::DrawFontAlpha(Q2DSurface* t, byte font, int32_t x, int32_t y, const char* text,
                                  byte opacity) {
    if (font <= 1) t->DrawFont(x, y, &fonts[font], text, 0x09, opacity);
}

void ClassGraphics::DrawFontAlpha(Q2DSurface* t, byte font, int32_t x, int32_t y, int32_t number,
                                  byte opacity) {
    char text[16];
    NumberText(number, text, sizeof text);
    DrawFontAlpha(t, font, x, y, text, opacity);
}

int32_t ClassGraphics::GetFontHeight(byte font) {
    return font <= 1 ? fonts[font].GetFontHeight(static_cast<const char*>(nullptr)) : 0;
}

int32_t ClassGraphics::GetFontWidth(byte font) {
    // Font 0 has 128 equal cells across its sheet, so this is one cell's width.
    return font <= 1 ? fonts[font].GetWidth() / 128 : 0;
}

int32_t ClassGraphics::GetFontWidth(byte font, const char* text) {
    return font <= 1 ? fonts[font].GetFontWidth(text) : 0;
}

int32_t ClassGraphics::GetFontWidth(byte font, int32_t number) {
    char text[16];
    NumberText(number, text, sizeof text);
    return GetFontWidth(font, text);
}

void ClassGraphics::DrawHudPic(Q2DSurface* t) {
    // The HUD picture sits on the bottom edge of the 240-row screen.
    t->BltFast(0, 240 - hudPic.GetHeight(), &hudPic, nullptr, QBLT_COLORKEY, 0);
}

void ClassGraphics::DrawQarnBanner(Q2DSurface* t) {
    t->BltFast(160 - banner.GetWidth() / 2, 200, &banner, nullptr, 0, 0);
}

void ClassGraphics::DrawLogo(Q2DSurface* t, dword time) {
    // Time 0 draws no logo.
    if (time == 0) return;
    const int32_t d = int32_t(time) - 2048;
    int32_t k = 0, s = 0;
    // Within 512 of 2048 the logo stays full size and in place. Outside, k is the distance to 1536
    // or 2560: time 1000 gives k 536, a scale of 65536 - 42 × 536 = 43024, a shift of -42880
    // sideways and 8576 down.
    if (std::abs(d) >= 512) {
        const int32_t centre = d < 0 ? 1536 : 2560;
        k = std::abs(int32_t(time) - centre);
        s = (int32_t(time) - centre) * 80;
    }
    logo.Reset();
    const int32_t scale = 65536 - 42 * k;
    logo.Scale(scale, scale, scale);
    // At time 2048 the y angle is 1536; it turns faster with distance from the middle.
    logo.Rotate(2488, 1536 - ((k + 512) * d) / 512, 0);
    logo.Translate(s, 16 * k, 0);
    // The top bit rides along as the logo's flags always had it; the renderer reads the mode bits.
    t->Render(0, -20, &logo, int32_t(0x80000000u | QRENDER_FLAT), 0);
}

void ClassGraphics::CaptureBackDrop(Q2DSurface* t) {
    // Copies what the target holds into the backdrop, so DrawBackDrop can show it again.
    backdrop.BltFast(0, 0, t, nullptr, 0, 0);
}

void ClassGraphics::DrawBackDrop(Q2DSurface* t) {
    t->BltFast(0, 0, &backdrop, nullptr, 0, 0);
}

void ClassGraphics::DrawBackSurface(Q2DSurface* t) {
    t->BltFast(0, 0, &backSurface, nullptr, 0, 0);
}

void ClassGraphics::DrawBackGround(Q2DSurface* t, int32_t x, int32_t y) {
    // A 320×240 window of the background at (x, y); the level form takes 320 rows.
    CopyBackGround(t, tagRECT{x, y, x + 320, y + 240});
}

void ClassGraphics::DrawLevelBackGround(Q2DSurface* t, int32_t x, int32_t y) {
    CopyBackGround(t, tagRECT{x, y, x + 320, y + 320});
}

// Where the background does not reach (none loaded, or smaller than asked for) the target shows
// black rather than what it held.
void ClassGraphics::CopyBackGround(Q2DSurface* t, tagRECT r) {
    // The target is cleared only when the window reaches outside the picture.
    if (r.left < 0 || r.top < 0 || background.GetWidth() < r.right || background.GetHeight() < r.bottom)
        Clear(t, 0);
    t->BltFast(0, 0, &background, &r, 0, 0);
}

void ClassGraphics::DrawBackGround(Q2DSurface* t, int32_t x, int32_t y, int32_t) {
    const int32_t w = background.GetWidth(), h = background.GetHeight();
    if (w <= 0 || h <= 0) {
        Clear(t, 0);
        return;
    }
    // The start offsets are wrapped into the picture even for negative positions: x -10 with a
    // 64-wide picture gives 54.
    const int32_t ox = ((x % w) + w) % w, oy = ((y % h) + h) % h;
    // Enough copies to cover 320×320, with a partial one at each end; every piece is clipped to
    // that area.
    for (int32_t j = 0; j < 320 / h + 2; ++j) {
        const int32_t py = j * h - oy;
        if (py >= 320) break;
        for (int32_t i = 0; i < 320 / w + 2; ++i) {
            const int32_t px = i * w - ox;
            if (px >= 320) break;
            tagRECT src{0, 0, w, h};
            int32_t dx = px, dy = py;
            if (dx < 0) src.left = -dx, dx = 0;
            if (dy < 0) src.top = -dy, dy = 0;
            if (px + w > 320) src.right = 320 - px;
            if (py + h > 320) src.bottom = 320 - py;
            if (src.left < src.right && src.top < src.bottom) t->BltFast(dx, dy, &background, &src, 0, 0);
        }
    }
}

void ClassGraphics::TileRect(tagRECT* r, byte tile) {
    // Tiles are 15 pixels square, 16 to a sheet row: tile 0x23 is at (45, 30).
    const int32_t x = 15 * (tile & 15), y = 15 * (tile >> 4);
    *r = tagRECT{x, y, x + 15, y + 15};
}

void ClassGraphics::DrawTile(Q2DSurface* t, int32_t x, int32_t y, byte tile) {
    // Tile 0 is empty.
    if (tile == 0) return;
    tagRECT r;
    TileRect(&r, tile);
    t->BltFast(x, y, &tiles, &r, QBLT_COLORKEY, 0);
}

void ClassGraphics::SpriteRect(tagRECT* r, int32_t sheetWidth, int32_t sheetX, int32_t sheetY, int32_t w,
                               int32_t h) {
    // A sheet with no width gives an empty rectangle.
    if (sheetWidth <= 0) {
        *r = tagRECT{0, 0, 0, 0};
        return;
    }
    // Floor division, so a negative x wraps to the band above.
    int32_t band = sheetX / sheetWidth, column = sheetX % sheetWidth;
    // A frame past the sheet's width continues one band of height h down. With width 256, sheetX
    // 300 gives column 44 one band down, and sheetX -16 gives column 240 one band up.
    if (column < 0) column += sheetWidth, --band;
    const int32_t y = sheetY + h * band;
    *r = tagRECT{column, y, column + w, y + h};
}

void ClassGraphics::DrawSprite(Q2DSurface* t, int32_t x, int32_t y, int32_t sheetX, int32_t sheetY, int32_t w,
                               int32_t h, byte flags, dword property) {
    tagRECT r;
    SpriteRect(&r, sheet.GetWidth(), sheetX, sheetY, w, h);
    // With both opacity and add asked for, the sprite is blitted twice: first solid, with 255 -
    // property in the top byte, then with the remaining flags.
    if ((flags & QBLT_OPACITY) && (flags & QBLT_ADD)) {
        t->BltFast(x, y, &sheet, &r, QBLT_COLORKEY | QBLT_SOLID | QBLT_OPACITY, (255 - property) << 24);
        t->BltFast(x, y, &sheet, &r, flags & ~QBLT_OPACITY, property);
    } else {
        t->BltFast(x, y, &sheet, &r, flags, property);
    }
}

void ClassGraphics::RevealRows(Q2DSurface* t, Q2DSurface* source, dword counter) {
    // The counter is scaled by 320/512: the start value 384 gives a shift of 240, and 1024 gives
    // 640.
    const int32_t shift = int32_t((counter * 320) >> 9);
    for (int32_t y = 0; y < 240; ++y) {
        // Each row opens from the middle out, spanning x to 320 - x, with its start staggered by
        // 10 pixels per row modulo 320. At shift 240, row 0 shows 80..240 while row 10 (x 180)
        // shows nothing yet.
        const int32_t x = 320 + ((10 * y) % 320) - shift;
        if (x >= 160) continue;
        tagRECT r{x, y, 320 - x, y + 1};
        t->BltFast(x, y, source, &r, 0, 0);
    }
}

bool ClassGraphics::Transition(Q2DSurface* t, dword ms) {
    // 0xFFFFFF starts a transition at 384 instead of advancing it.
    if (ms == 0xFFFFFF) {
        transitionCounter = 384;
        return false;
    }
    transitionCounter += ms;
    // Capped at 1024, where the whole screen is shown and true is returned.
    if (transitionCounter > 1024) transitionCounter = 1024;
    RevealRows(t, &backSurface, transitionCounter);
    return transitionCounter >= 1024;
}

void ClassGraphics::ShowFPS(Q2DSurface* t, dword whole, dword hundredths) {
    char w[16], f[8];
    std::snprintf(w, sizeof w, "%u", unsigned(whole));
    std::snprintf(f, sizeof f, "%02u", unsigned(hundredths % 100));
    // Right-aligned at x 318 and drawn from the right: whole 59 and hundredths 7 read 59.07.
    int32_t x = 318 - GetFontWidth(0, f);
    DrawFont(t, 0, x, 2, f);
    x -= GetFontWidth(0, ".");
    DrawFont(t, 0, x, 2, ".");
    x -= GetFontWidth(0, w);
    DrawFont(t, 0, x, 2, w);
}

bool ClassGraphics::CollideTile(int32_t x1, int32_t y1, int32_t sheetX, int32_t sheetY, int32_t w, int32_t h,
                                int32_t x2, int32_t y2, byte tile) {
    tagRECT a, b;
    // The rectangles are the same ones drawn, so collisions are tested on the frames as shown.
    SpriteRect(&a, sheet.GetWidth(), sheetX, sheetY, w, h);
    TileRect(&b, tile);
    return sheet.Intersect(x1, y1, &a, x2, y2, &b, &tiles, nullptr);
}

bool ClassGraphics::CollideSprite(int32_t x1, int32_t y1, int32_t sx1, int32_t sy1, int32_t w1, int32_t h1,
                                  int32_t x2, int32_t y2, int32_t sx2, int32_t sy2, int32_t w2, int32_t h2) {
    tagRECT a, b;
    SpriteRect(&a, sheet.GetWidth(), sx1, sy1, w1, h1);
    SpriteRect(&b, sheet.GetWidth(), sx2, sy2, w2, h2);
    return sheet.Intersect(x1, y1, &a, x2, y2, &b, &sheet, nullptr);
}

// ---- On-screen keyboard ----

void ClassGraphics::DrawKeyboard(Q2DSurface* t, dword progress, byte upper) {
    Q2DSurface& k = keyboard[upper ? 1 : 0];
    const int32_t h = k.GetHeight();
    // The keyboard slides up over 250 ms: at height 96, progress 125 shows the top 48 rows at y
    // 192.
    const int32_t shown = int32_t(h * (progress < 250 ? progress : 250) / 250);
    if (shown <= 0) return;
    tagRECT r{0, 0, k.GetWidth(), shown};
    t->BltFast(0, 240 - shown, &k, &r, 0, 0);
}

void ClassGraphics::DrawKBChar(Q2DSurface* t, byte col, byte row, byte upper, dword progress, bool atTop,
                               bool highlight) {
    // Nothing is drawn outside 5 rows, 27 columns or 2 layouts.
    if (row > 4 || col > 26 || upper > 1) return;
    int first, n;
    KeyboardKey(upper, col, row, first, n);
    byte glyph = KeyboardCell(upper, col, row);
    // Cell codes 7 to 12 are drawn with other glyphs of the key font; 11 and 12 also differ by
    // layout.
    switch (glyph) {
    case 7:
        glyph = 28;
        break;
    case 8:
        glyph = 31;
        break;
    case 9:
        glyph = 30;
        break;
    case 10:
        glyph = 29;
        break;
    case 11:
        glyph = byte(24 + upper);
        break;
    case 12:
        glyph = byte(26 + upper);
        break;
    default:
        break;
    }
    const int32_t h = keyboard[upper].GetHeight();
    // The label follows the sliding keyboard, unless atTop puts it at the surface's top, as when
    // keys are baked in.
    const int32_t y0 = atTop ? 0 : 240 - int32_t(h * (progress < 250 ? progress : 250) / 250);
    const char text[2] = {char(glyph), 0};
    // The label is centred on the key: x = 52 + 8 × first + 4 × n.
    const int32_t x = 52 + 4 * (2 * first + n), y = y0 + 16 * row + 12;
    if (!highlight) {
        t->DrawFont(x, y, &keyFont, text, 0xa21, 0);
        return;
    }
    // A highlighted key gets a dark bar over it before its label.
    tagRECT r{52 + 8 * first, y0 + 16 * row + 5, 52 + 8 * (first + n), y0 + 16 * row + 20};
    t->FillRect(&r, 0, 0x08, 192);
    t->DrawFont(x, y, &keyFont, text, 0xa11, 0);
}

void ClassGraphics::DrawKBKey(Q2DSurface* t, Q2DSurfaceRGBA* key, const tagRECT* rect) {
    const int32_t W = key->GetWidth(), H = key->GetHeight();
    // The key image must be at least 24×24; ex is its margin on each side and ey its margin below.
    if (W < 24 || H < 24) return;
    const int32_t ex = (W - 24) / 2, ey = H - 24;
    // Destination area with the image's margins around the rectangle.
    const int32_t left = rect->left - ex, top = rect->top, right = rect->right + ex,
                  bottom = rect->bottom + ey;
    const int32_t rw = rect->right - rect->left, rh = rect->bottom - rect->top;
    // Corners are 8 pixels, or half the key for keys smaller than 16.
    const int32_t cw = (rw < 16 ? rw / 2 : 8), ch = (rh < 16 ? rh / 2 : 8);
    // Source columns: left corner, repeated middle, right corner (margins go with the corners).
    const int32_t sl = ex + cw, sr = W - ex - cw, st = ch, sb = H - ey - ch;
    const int32_t dl = left + sl, dr = right - (W - sr), dt = top + st, db = bottom - (H - sb);
    auto piece = [&](int32_t dx, int32_t dy, int32_t sx, int32_t sy, int32_t w, int32_t h) {
        if (w <= 0 || h <= 0) return;
        tagRECT s{sx, sy, sx + w, sy + h};
        t->BltFast(dx, dy, key, &s, 0, 0);
    };
    auto row = [&](int32_t dy, int32_t sy, int32_t h) {
        piece(left, dy, 0, sy, sl, h);
        for (int32_t x = dl; x < dr; x += 8)
            piece(x, dy, sl, sy, std::min<int32_t>(8, std::min(dr - x, sr - sl)), h);
        piece(dr, dy, sr, sy, W - sr, h);
    };
    row(top, 0, st);
    for (int32_t y = dt; y < db; y += 8)
        row(y, st, std::min<int32_t>(8, std::min(db - y, sb - st)));
    row(db, sb, H - sb);
}
