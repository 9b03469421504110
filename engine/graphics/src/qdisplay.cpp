// The display: framebuffer, back buffer, orientation, palette and loader slots.
#include "qdisplay.h"
#include "qstd.h"

#include <cstring>

#include "host.h"
#include "q2dsurface_rgba.h"
#include "q3dsurface.h"
#include "qloader.h"
#include "qmemory.h"
#include "qorient.h"

using namespace qblit;

// ---- ClassQDisplayBase ----------------------------------------------------------------------

ClassQDisplayBase::ClassQDisplayBase() : dirX(1), dirY(1), swapXY(0), option8(0), suspended(0) {
    // Every slot starts empty: RegisterLoader looks for a null slot, and the destructor deletes
    // whatever is non-null.
    for (auto& slot : loaders)
        slot = nullptr;
}

// Loaders still registered at destruction are deleted here. A loader handed over by RegisterLoader
// stays with the display until UnRegisterLoader clears its slot, and that call does not delete it.
ClassQDisplayBase::~ClassQDisplayBase() {
    for (auto& slot : loaders) {
        delete slot;
        slot = nullptr;
    }
}

void ClassQDisplayBase::Suspend() {
    suspended = 1;
}
void ClassQDisplayBase::Resume() {
    suspended = 0;
}

// Takes the first empty slot; false for a null loader or when every slot is taken. The slots are
// not searched for the same loader first, so registering it again fills a second slot.
bool ClassQDisplayBase::RegisterLoader(ClassQLoaderBase* loader) {
    if (!loader) return false;
    for (auto& slot : loaders) {
        if (!slot) {
            slot = loader;
            return true;
        }
    }
    return false;
}

// Clears only the first slot holding this loader and leaves deleting it to the caller; false when
// the loader is null or not found.
bool ClassQDisplayBase::UnRegisterLoader(ClassQLoaderBase* loader) {
    if (!loader) return false;
    for (auto& slot : loaders) {
        if (slot == loader) {
            slot = nullptr;
            return true;
        }
    }
    return false;
}

// ---- ClassQDisplay --------------------------------------------------------------------------

ClassQDisplay::ClassQDisplay()
    : window(nullptr), flipRect{0, 0, 0, 0}, core(nullptr), paletteLookup(nullptr), framebuffer(nullptr),
      fbWidth(0), fbHeight(0), pointerWidth(0), pointerHeight(0), wipeProgress(0), renderSize(0), fbBpp(0),
      nativeFormat(0), format(0), rotation(0), systemRotation(0), paletteChanged(0), fbLineLength(0),
      fbVirtualWidth(0), convCacheFormat(0) {
    std::memset(palette, 0, sizeof palette);
    std::memset(convCache, 0, sizeof convCache);
}

ClassQDisplay::~ClassQDisplay() {
    // Calls CloseWork directly rather than Close, so a mapping or palette lookup is released even
    // when format is already 0.
    CloseWork();
}

void ClassQDisplay::CloseWork() {
    // Resume runs while format is still set, since it does nothing once format is 0; clearing
    // format last marks the display closed for Close, Suspend, Resume and Flip.
    if (suspended) Resume();
    if (framebuffer) host_fb_close();
    framebuffer = nullptr;
    if (paletteLookup) ClassQMemory::DeAlloc(paletteLookup);
    paletteLookup = nullptr;
    format = 0;
}

void ClassQDisplay::Close() {
    // Closing a display that was never opened, or is already closed, does nothing.
    if (!format) return;
    CloseWork();
}

void ClassQDisplay::Suspend() {
    if (format && !suspended) suspended = 1;
}

void ClassQDisplay::Resume() {
    // Acts only while open; the pointer area goes back to the full framebuffer, and
    // systemRotation, which VirtualDPad subtracts from rotation, is cleared.
    if (format && suspended) {
        suspended = 0;
        pointerWidth = fbWidth;
        pointerHeight = fbHeight;
        systemRotation = 0;
    }
}

// The framebuffer's geometry and format, the mapping and the orientation.
int ClassQDisplay::OpenGP2X() {
    HostFbInfo info{};
    void* mem = host_fb_open(&info);
    // A framebuffer that cannot be mapped is a device that cannot be opened.
    if (!mem) return QSURF_ERR_FAILED;
    // The depth picks the native format code: 1 for 8 bits, 4 for 16 bits with a 6-bit green field
    // and 3 otherwise, 5 for 24 bits, 6 for 32.
    switch (info.bits_per_pixel) {
    case 8:
        nativeFormat = 1;
        break;
    // The host layer reports a 16-bit mode with a 5-bit green field as depth 15.
    case 15:
    case 16:
        nativeFormat = info.green_length == 6 ? 4 : 3;
        break;
    case 24:
        nativeFormat = 5;
        break;
    case 32:
        nativeFormat = 6;
        break;
    default:
        // The mapping is released before reporting an unknown depth; framebuffer stays null, so
        // CloseWork will not close it again.
        host_fb_close();
        return QSURF_ERR_FORMAT;
    }
    // Depth 15 still takes two bytes a pixel, and CopyRect divides fbBpp by 8, so it is stored as
    // 16.
    fbBpp = info.bits_per_pixel == 15 ? 16 : byte(info.bits_per_pixel);
    fbWidth = info.xres;
    fbHeight = info.yres;
    // fbVirtualWidth is only used by CopyRect, when the reported line length is 0 or less.
    fbVirtualWidth = info.xres_virtual;
    fbLineLength = info.line_length;
    framebuffer = static_cast<unsigned char*>(mem);
    // Rotation 0 keeps the axes, 1 swaps them with dirY -1, 2 reverses both directions, and 3
    // swaps them with dirX -1.
    swapXY = (rotation == 1 || rotation == 3) ? 1 : 0;
    dirY = (rotation == 1 || rotation == 2) ? -1 : 1;
    dirX = (rotation == 2 || rotation == 3) ? -1 : 1;
    systemRotation = 0;
    return QSURF_OK;
}

int ClassQDisplay::Open(int* wnd, QCD* qcd, byte, dword w, dword h, bool) {
    // Reopening closes first. w and h are only checked for zero; the surfaces take the
    // framebuffer's size.
    if (format) Close();
    if (w == 0 || h == 0) return QSURF_ERR_ARGUMENT;
    core = qcd;
    QARNCONFIG* cfg = qcd ? qcd->config : nullptr;
    if (!cfg) return QSURF_ERR_FAILED;
    // memoryType is masked to its low four bits in the shared config itself, so later readers of
    // the config see the masked value too.
    cfg->memoryType &= 0x0F;
    option8 = cfg->option8;
    // Only the low two bits count, so rotation 5 is taken as 1.
    rotation = cfg->rotation & 3;
    // Orientation is reset here because OpenGP2X derives it from rotation only on success.
    dirX = dirY = 1;
    swapXY = 0;
    suspended = 0;
    int r = OpenGP2X();
    if (r != QSURF_OK) return r;
    byte mode = cfg->displayMode;
    // Mode 32 asks for the native format; 3 becomes 4, 5 becomes 6, and anything outside 1..6
    // falls back to native. Mode 3 on an 8-bit framebuffer gives format 4, which differs from
    // native 1 and makes Initialize build a separate back buffer.
    byte fmt = mode == 32 ? nativeFormat : mode;
    if (fmt == 3) fmt = 4;
    if (fmt == 5) fmt = 6;
    if (fmt < 1 || fmt > 6) fmt = nativeFormat;
    format = fmt;
    window = wnd;
    return Initialize();
}

int ClassQDisplay::Initialize() {
    QARNCONFIG* cfg = core->config;
    // Surfaces are laid out in logical axes: a 320 x 240 framebuffer with swapXY gives 240 x 320
    // surfaces.
    dword lw = swapXY ? fbHeight : fbWidth;
    dword lh = swapXY ? fbWidth : fbHeight;
    // When the requested format is native, the back buffer is itself the native-format surface and
    // native stays uncreated. Otherwise native is built as the stage that Flip and BackFlip
    // convert through, with the native format packed into its flags above QSURF_FORMAT_SHIFT.
    Q2DSurface* first = format == nativeFormat ? &backBuffer : &native;
    first->LinkQCD(core);
    int r = first->Create(lw, lh, nativeFormat, dword(nativeFormat) << QSURF_FORMAT_SHIFT | cfg->memoryType);
    if (r == QSURF_OK && format != nativeFormat) {
        backBuffer.LinkQCD(core);
        r = backBuffer.Create(lw, lh, format, cfg->memoryType);
    }
    // Any failure closes the display, releasing the mapping, and reports QSURF_ERR_FAILED whatever
    // code the surface gave.
    if (r != QSURF_OK) {
        Close();
        return QSURF_ERR_FAILED;
    }
    // Config flag 0x8 skips the built-in font. Its transparent pixels are written as 0xFF00FF,
    // which is why that is the key; characters 32..127 are the ones set up.
    if (!(cfg->flags & 0x8)) {
        if (QDisplay_CreateInternalFont(this, &internalFont, core->memory, cfg->memoryType) != 0) {
            Close();
            return QSURF_ERR_FAILED;
        }
        internalFont.SetColorKey(0xFF00FF);
        internalFont.BuildTableVwf(128);
        internalFont.SetFontCharacters(32, 127);
    }
    // The pointer area and flip rectangle start as the whole framebuffer; renderSize is its
    // shorter side, 240 for 320 x 240.
    pointerWidth = fbWidth;
    pointerHeight = fbHeight;
    flipRect = tagRECT{0, 0, int32_t(fbWidth), int32_t(fbHeight)};
    renderSize = fbWidth < fbHeight ? fbWidth : fbHeight;
    // With config flag 0x10 the back buffer starts with what the framebuffer already shows.
    if (cfg->flags & 0x10) BackFlip();
    return QSURF_OK;
}

// Copies the flip rectangle between a surface and the framebuffer. Rows of the framebuffer are
// addressed by the mapping's own line length, so a virtual width larger than the mapped line
// cannot reach past the mapping.
void ClassQDisplay::CopyRect(unsigned char* surfacePixels, int32_t surfacePitchBytes, bool toFramebuffer) {
    // Pixels are copied as stored with no conversion, so the surface must be in the framebuffer's
    // format and hold fbHeight rows of its pitch.
    int32_t bytes = fbBpp / 8;
    int32_t lineBytes = int32_t(fbLineLength);
    // A reported line length of 0 or less falls back to virtual width times bytes per pixel: 320
    // pixels at 16 bits give 640.
    if (lineBytes <= 0) lineBytes = int32_t(fbVirtualWidth) * bytes;
    tagRECT r = flipRect;
    // The copy is clamped to the framebuffer, and an empty or inverted rectangle copies nothing.
    // At 16 bits, columns 10..20 move 20 bytes a row.
    if (r.left < 0) r.left = 0;
    if (r.top < 0) r.top = 0;
    if (r.right > int32_t(fbWidth)) r.right = int32_t(fbWidth);
    if (r.bottom > int32_t(fbHeight)) r.bottom = int32_t(fbHeight);
    if (r.left >= r.right || r.top >= r.bottom) return;
    size_t rowBytes = size_t(r.right - r.left) * size_t(bytes);
    for (int32_t y = r.top; y < r.bottom; ++y) {
        unsigned char* fb = framebuffer + size_t(y) * size_t(lineBytes) + size_t(r.left) * size_t(bytes);
        unsigned char* sp =
            surfacePixels + size_t(y) * size_t(surfacePitchBytes) + size_t(r.left) * size_t(bytes);
        if (toFramebuffer)
            std::memcpy(fb, sp, rowBytes);
        else
            std::memcpy(sp, fb, rowBytes);
    }
}

void ClassQDisplay::Flip(bool) {
    // Nothing is shown while suspended or closed, or when the back buffer was recreated in a
    // format other than the display's.
    if (suspended || !format || !framebuffer || !backBuffer.IsCreated() || backBuffer.format != format)
        return;
    Q2DSurface* source = &backBuffer;
    // A back buffer in a non-native format is first converted into native by a blit, and native is
    // what reaches the framebuffer.
    if (format != nativeFormat) {
        native.BltFast(0, 0, &backBuffer, nullptr, 0, 0);
        source = &native;
    }
    Q2DSURFACEINFO info;
    unsigned char* p = static_cast<unsigned char*>(source->Lock(&info));
    if (!p) return;
    // With config flag 0x4 this spins until bit 0x10 of the sync register clears, so the copy
    // starts only after that.
    if (core && core->config && (core->config->flags & 0x4)) {
        while (host_reg_read16(HOST_REG_VSYNC) & 0x10) {
        }
    }
    // Only the flip rectangle is copied, and host_fb_present is called after unlocking.
    CopyRect(p, info.pitchBytes, true);
    source->Unlock();
    host_fb_present();
}

void ClassQDisplay::BackFlip() {
    // Works as the reverse of Flip: the framebuffer's flip rectangle is read into the
    // native-format surface, then converted into the back buffer when the formats differ. Nothing
    // is presented.
    if (suspended || !format || !framebuffer || !backBuffer.IsCreated() || backBuffer.format != format)
        return;
    Q2DSurface* target = format != nativeFormat ? &native : &backBuffer;
    Q2DSURFACEINFO info;
    unsigned char* p = static_cast<unsigned char*>(target->Lock(&info));
    if (!p) return;
    CopyRect(p, info.pitchBytes, false);
    target->Unlock();
    if (format != nativeFormat) backBuffer.BltFast(0, 0, &native, nullptr, 0, 0);
}

void ClassQDisplay::SetFlipRect(const tagRECT* rect) {
    // The back buffer's pitch serves as the width, both for the default rectangle and for mapping
    // and clamping.
    int32_t w = backBuffer.pitch, h = backBuffer.height;
    if (!rect) {
        flipRect = tagRECT{0, 0, int32_t(w), int32_t(h)};
        return;
    }
    // The caller's rectangle is in logical coordinates and is turned into physical ones with the
    // display's orientation, since CopyRect works in framebuffer coordinates.
    tagRECT r = *rect;
    Orient o;
    o.swap = swapXY != 0;
    o.dirX = dirX;
    o.dirY = dirY;
    MapRect(o, r, w, h);
    // Clamps to [0, hi]: -5 gives 0, and 400 against 320 gives 320. Each edge is clamped on its
    // own, so a rectangle wholly outside becomes empty.
    auto clampTo = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? int32_t(hi) : v; };
    r.left = clampTo(r.left, w);
    r.right = clampTo(r.right, w);
    r.top = clampTo(r.top, h);
    r.bottom = clampTo(r.bottom, h);
    flipRect = r;
}

// ---- Palette --------------------------------------------------------------------------------

void ClassQDisplay::SetPalette(const dword* colours, dword first, dword count) {
    // Ignored for a null list or a first index past 255. count is cut so the range ends at 256:
    // first 250 with count 10 sets 6.
    if (!colours || first > 255) return;
    if (count > 256 - first) count = 256 - first;
    // The start index is written once; each colour then goes out as two 16-bit writes, the low 16
    // bits first and then the top byte.
    host_reg_write16(HOST_REG_PAL_INDEX, uint16_t(first));
    for (dword i = 0; i < count; ++i) {
        dword c = colours[i];
        // Swaps the low and third bytes: 0x112233 becomes 0x332211, and the palette array keeps
        // the swapped value.
        dword rgb = (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
        palette[first + i] = rgb;
        host_reg_write16(HOST_REG_PAL_DATA, uint16_t(rgb & 0xFFFF));
        host_reg_write16(HOST_REG_PAL_DATA, uint16_t((rgb >> 16) & 0xFF));
    }
    // Marks the 15-bit lookup for rebuilding and clears convCacheFormat.
    paletteChanged = 1;
    convCacheFormat = 0;
}

bool ClassQDisplay::BuildPaletteLookup() {
    // The 32768-byte table holds one entry per 15-bit colour and is allocated on first use. A new
    // table is marked changed, so it is always built once; only a failed allocation returns false.
    if (!paletteLookup) {
        paletteLookup = static_cast<unsigned char*>(ClassQMemory::Alloc(32768));
        if (!paletteLookup) return false;
        std::memset(paletteLookup, 0, 32768);
        paletteChanged = 1;
    }
    if (paletteChanged) {
        QDisplay_CreatePaletteLookup(palette, paletteLookup, nullptr, 0);
        paletteChanged = 0;
    }
    return true;
}

bool ClassQDisplay::BuildPaletteLookupIndex(unsigned char* out, const dword* imagePalette) {
    // Fills 256 entries of out, one per image palette entry, with the nearest display index;
    // always true.
    QDisplay_CreatePaletteLookup(palette, out, imagePalette, 256);
    return true;
}

void QDisplay_CreatePaletteLookup(const dword* displayPalette, unsigned char* out, const dword* pal,
                                  dword count) {
    // Index 0 is never a candidate because the search starts at 1, so only image entry 0, set
    // directly, maps to 0. Among duplicate colours only the lowest index is kept.
    if (!displayPalette || !out) return;
    struct Kept {
        dword colour;
        int index;
        int bright;
        int r, g, b;
    };
    Kept kept[255];
    int n = 0;
    for (int i = 1; i < 256; ++i) {
        dword c = displayPalette[i] & 0xFFFFFF;
        bool seen = false;
        for (int k = 0; k < n && !seen; ++k)
            seen = kept[k].colour == c;
        if (seen) continue;
        int r = (c >> 16) & 0xFF, g = (c >> 8) & 0xFF, b = c & 0xFF;
        // Channels are kept at 5 bits to match the 15-bit index; bright is the channel sum divided
        // by 8.
        kept[n++] = Kept{c, i, (r + g + b) >> 3, r >> 3, g >> 3, b >> 3};
    }
    // One pass of neighbour swaps moves the brightest kept colour to the end. The order matters
    // because nearest keeps the first of equal distances.
    for (int k = 0; k + 1 < n; ++k) {
        if (kept[k].bright > kept[k + 1].bright) {
            Kept t = kept[k];
            kept[k] = kept[k + 1];
            kept[k + 1] = t;
        }
    }
    if (n == 0) return;
    // Distance is the sum of absolute 5-bit channel differences. Entry 1 is always kept, so n is
    // at least 1 and a result always exists.
    auto nearest = [&](int r, int g, int b) {
        int best = 0, bestDist = 1 << 30;
        for (int k = 0; k < n; ++k) {
            int d = (kept[k].r > r ? kept[k].r - r : r - kept[k].r) +
                    (kept[k].g > g ? kept[k].g - g : g - kept[k].g) +
                    (kept[k].b > b ? kept[k].b - b : b - kept[k].b);
            if (d < bestDist) {
                bestDist = d;
                best = k;
            }
        }
        return static_cast<unsigned char>(kept[best].index);
    };
    if (!pal) {
        // Bits 0-4 of the index are compared with bits 16-23 of a palette entry, and bits 10-14
        // with bits 0-7. So 0x7C00 looks for an entry whose low byte is high and whose other bytes
        // are low.
        for (int c = 0; c < 32768; ++c)
            out[c] = nearest(c & 31, (c >> 5) & 31, (c >> 10) & 31);
        return;
    }
    if (count > 256) count = 256;
    if (count > 0) out[0] = 0;
    for (dword k = 1; k < count; ++k) {
        dword c = pal[k];
        // Image entries are read low byte first, the same order as the colours SetPalette receives
        // before its swap.
        out[k] = nearest((c & 0xFF) >> 3, ((c >> 8) & 0xFF) >> 3, ((c >> 16) & 0xFF) >> 3);
    }
}

int ClassQDisplay::GetVideoMemory(dword* total, dword* freeMem) {
    // Reports no video memory and returns QSURF_ERR_FORMAT.
    if (total) *total = 0;
    if (freeMem) *freeMem = 0;
    return QSURF_ERR_FORMAT;
}

// ---- Coordinate mapping ---------------------------------------------------------------------

static Orient OrientFrom(const ClassQDisplayBase& d) {
    // Any negative direction becomes -1 and anything else 1, so the Map helpers only see unit
    // steps.
    Orient o;
    o.swap = d.swapXY != 0;
    o.dirX = d.dirX < 0 ? -1 : 1;
    o.dirY = d.dirY < 0 ? -1 : 1;
    return o;
}

void ClassQDisplay::VirtualPos(int32_t& x, int32_t& y, int32_t w, int32_t h) const {
    MapPos(OrientFrom(*this), x, y, w, h);
}

void ClassQDisplay::VirtualRect(tagRECT* rect, int32_t w, int32_t h) const {
    // A null rectangle is ignored by these wrappers.
    if (rect) MapRect(OrientFrom(*this), *rect, w, h);
}

void ClassQDisplay::ReVirtualRect(tagRECT* rect, int32_t w, int32_t h) const {
    if (rect) UnmapRect(OrientFrom(*this), *rect, w, h);
}

void ClassQDisplay::VirtualRectPos(int32_t& x, int32_t& y, tagRECT* rect, int32_t dw, int32_t dh, int32_t sw,
                                   int32_t sh) const {
    if (rect) MapRectPos(OrientFrom(*this), x, y, *rect, dw, dh, sw, sh);
}

void ClassQDisplay::VirtualRotation(uint16_t& angle) const {
    // Angles run 4096 to a turn. dirX < 0 maps a to -a, dirY < 0 to 2048 - a and swapXY to 1024 -
    // a, each step kept in 12 bits. Rotation 1, which swaps with dirY -1, turns 0 into 2048 and
    // then 3072.
    if (dirX < 0) angle = uint16_t(4096 - (angle & 0xFFF));
    if (dirY < 0) angle = uint16_t(2048 - (angle & 0xFFF));
    if (swapXY) angle = uint16_t(1024 - (angle & 0xFFF));
    angle &= 0xFFF;
}

void ClassQDisplay::VirtualDPad(dword& keyCode, const QBUTTONLIST* buttons) const {
    if (!buttons) return;
    // Clockwise order of the d-pad entries of the button list: up, right, down, left.
    static const int order[4] = {4, 7, 5, 6};
    // The turn is rotation less systemRotation, kept in 0..3 by adding 4. Rotation 1 with
    // systemRotation 0 makes up (key 4) into right (key 7).
    int turn = (int(rotation) - int(systemRotation) + 4) & 3;
    if (turn == 0) return;
    // Only a key matching a d-pad entry changes; the first match wins, and other keys pass
    // through.
    for (int i = 0; i < 4; ++i) {
        if (keyCode == buttons->key[order[i]]) {
            keyCode = buttons->key[order[(i + turn) & 3]];
            return;
        }
    }
}

void ClassQDisplay::VirtualMouse(int32_t& x, int32_t& y) const {
    int32_t ox = x, oy = y;
    // Pointer coordinates turn with rotation against the framebuffer size: rotation 1 with
    // fbHeight 240 sends (10, 20) to (220, 10).
    switch (rotation) {
    case 1:
        x = int32_t(fbHeight) - oy;
        y = ox;
        break;
    case 2:
        x = int32_t(fbWidth) - ox;
        y = int32_t(fbHeight) - oy;
        break;
    case 3:
        x = oy;
        y = int32_t(fbWidth) - ox;
        break;
    default:
        break;
    }
}

void ClassQDisplay::VirtualTilt(int32_t& x, int32_t& y) const {
    int32_t ox = x, oy = y;
    // The same quarter turns as VirtualMouse without the offset, so only signs and axes change.
    switch (rotation) {
    case 1:
        x = -oy;
        y = ox;
        break;
    case 2:
        x = -ox;
        y = -oy;
        break;
    case 3:
        x = oy;
        y = -ox;
        break;
    default:
        break;
    }
}

// ---- Surface creation -----------------------------------------------------------------------

int ClassQDisplay::CreateSurface(Q2DSurface* s, dword w, dword h, dword flags) {
    // Each overload links the surface to core first and creates or loads it in the display's
    // current format, except 3D Create, which takes none. A null surface gives QSURF_ERR_ARGUMENT.
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->Create(w, h, format, flags);
}

int ClassQDisplay::CreateSurface(Q2DSurface* s, void* data, dword length, dword flags) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->LoadImage(data, length, format, flags);
}

// An 8-bit file name as 16-bit text of at most 511 characters.
namespace {
struct WideName {
    wchar16 text[512] = {0};
    explicit WideName(const char* name) {
        // A null name leaves the zero-filled, empty text; StrCpy is given the whole 512-entry
        // size.
        if (name) ClassQStd::StrCpy(text, name, 512);
    }
};
} // namespace

int ClassQDisplay::CreateSurface(Q2DSurface* s, const char* name, dword flags) {
    // The temporary WideName lives to the end of the full expression, so its text stays valid for
    // the whole call.
    return CreateSurface(s, static_cast<const wchar16*>(WideName(name).text), flags);
}

int ClassQDisplay::CreateSurface(Q2DSurface* s, const wchar16* name, dword flags) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->LoadImage(name, format, flags);
}

int ClassQDisplay::CreateSurface(Q2DSurfaceRGBA* s, dword w, dword h, dword flags) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->Create(w, h, format, flags);
}

int ClassQDisplay::CreateSurface(Q2DSurfaceRGBA* s, void* data, dword length, dword flags) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->LoadImage(data, length, format, flags);
}

int ClassQDisplay::CreateSurface(Q2DSurfaceRGBA* s, const char* name, dword flags) {
    return CreateSurface(s, static_cast<const wchar16*>(WideName(name).text), flags);
}

int ClassQDisplay::CreateSurface(Q2DSurfaceRGBA* s, const wchar16* name, dword flags) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->LoadImage(name, format, flags);
}

int ClassQDisplay::CreateSurface(Q3DSurface* s, dword vertices, dword polygons) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->Create(vertices, polygons);
}

int ClassQDisplay::CreateSurface(Q3DSurface* s, void* data, dword length) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->LoadModel(data, length, format);
}

int ClassQDisplay::CreateSurface(Q3DSurface* s, const char* name) {
    return CreateSurface(s, static_cast<const wchar16*>(WideName(name).text));
}

int ClassQDisplay::CreateSurface(Q3DSurface* s, const wchar16* name) {
    if (!s) return QSURF_ERR_ARGUMENT;
    s->LinkQCD(core);
    return s->LoadModel(name, format);
}
