// Surface core: lifecycle, clipping, colour conversion and single-pixel access.
#include "q2dsurface.h"

#include <cstring>

#include "qblit_internal.h"
#include "qdisplay.h"
#include "qloader.h"
#include "qmemory.h"

using namespace qblit;

// ---- Colour words ---------------------------------------------------------------------------

dword QxColorToNative(dword colour, int format) {
    // Colour words carry red in the low byte and blue in bits 16 to 23, and the index format
    // passes them through unchanged. The packed formats keep the top bits of each channel. For
    // example, in 565, r=0xFF, g=0x80, b=0 gives (31<<11)|(32<<5) = 0xFC00.
    if (format == QFMT_INDEX8) return colour;
    uint32_t r = colour & 0xFF, g = (colour >> 8) & 0xFF, b = (colour >> 16) & 0xFF;
    switch (format) {
    case QFMT_RGB444:
        return (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case QFMT_RGB555:
        return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case QFMT_RGB565:
        return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    default:
        // RGB888, XRGB8888 and any other format code land here, with red placed in the high byte.
        return r << 16 | g << 8 | b;
    }
}

// The reverse shift leaves the low bits at zero, so a conversion round trip loses precision. For
// example, a 444 channel of 0xF comes back as 0xF0, not 0xFF.
dword QxNativeToColor(dword v, int format) {
    uint32_t r, g, b;
    switch (format) {
    case QFMT_INDEX8:
        return v;
    case QFMT_RGB444:
        r = ((v >> 8) & 0xF) << 4;
        g = ((v >> 4) & 0xF) << 4;
        b = (v & 0xF) << 4;
        break;
    case QFMT_RGB555:
        r = ((v >> 10) & 0x1F) << 3;
        g = ((v >> 5) & 0x1F) << 3;
        b = (v & 0x1F) << 3;
        break;
    case QFMT_RGB565:
        r = ((v >> 11) & 0x1F) << 3;
        g = ((v >> 5) & 0x3F) << 2;
        b = (v & 0x1F) << 3;
        break;
    default:
        r = (v >> 16) & 0xFF;
        g = (v >> 8) & 0xFF;
        b = v & 0xFF;
        break;
    }
    // The channels are repacked into the colour-word order, red lowest.
    return b << 16 | g << 8 | r;
}

// ---- Q2DSurfaceBase -------------------------------------------------------------------------

Q2DSurfaceBase::Q2DSurfaceBase()
    : qcd(nullptr), clipper{0, 0, 0, 0}, mask(nullptr), pitch(0), height(0), width(0), createFlags(0),
      format(0), bpp(0), state(0) {}

Q2DSurfaceBase::~Q2DSurfaceBase() {}

// The base surface answers every loader callback with a format error.
int Q2DSurfaceBase::LdrOnCreate(QLDR_2DCALLBACKINFO*) {
    return QLDR_ERR_FORMAT;
}
int Q2DSurfaceBase::LdrOnPaletteStream(QLDR_2DCALLBACKINFO*) {
    return QLDR_ERR_FORMAT;
}
int Q2DSurfaceBase::LdrOnPixelStream(QLDR_2DCALLBACKINFO*) {
    return QLDR_ERR_FORMAT;
}

// width and height are physical. When the orientation swaps axes, the logical width is the
// physical height. A surface that is not created reports 0.
int32_t Q2DSurfaceBase::GetWidth() const {
    if (!IsCreated()) return 0;
    return OrientOf(qcd).swap ? height : width;
}

int32_t Q2DSurfaceBase::GetHeight() const {
    if (!IsCreated()) return 0;
    return OrientOf(qcd).swap ? width : height;
}

// The rectangle is half-open. An empty or inverted rectangle, or one entirely outside the clipper,
// fails before it is modified. Otherwise it is clamped in place.
bool Q2DSurfaceBase::ClipRect(tagRECT* r) const {
    if (!r || r->left >= r->right || r->top >= r->bottom) return false;
    if (r->left >= clipper.right || r->top >= clipper.bottom || r->right <= clipper.left ||
        r->bottom <= clipper.top)
        return false;
    if (r->left < clipper.left) r->left = clipper.left;
    if (r->top < clipper.top) r->top = clipper.top;
    if (r->right > clipper.right) r->right = clipper.right;
    if (r->bottom > clipper.bottom) r->bottom = clipper.bottom;
    return r->left < r->right && r->top < r->bottom;
}

// Clips a physical blit (destination position, source rectangle) to the source's size and this
// surface's clipper.
static bool ClipBlit(const tagRECT& clip, int32_t& x, int32_t& y, tagRECT& r, int32_t sw, int32_t sh) {
    // x and y are the physical destination, r is the source rectangle, and sw and sh are the
    // source size. The early tests reject a destination at or past the clipper's right or bottom
    // edge, and a source rectangle that is empty or lies entirely outside the source.
    if (x >= clip.right || y >= clip.bottom) return false;
    if (r.left >= r.right || r.top >= r.bottom || r.right < 0 || r.bottom < 0 || r.left >= sw || r.top >= sh)
        return false;
    int32_t left = r.left, top = r.top, right = r.right, bottom = r.bottom;
    // A negative source edge shifts the destination by the same amount. For example, x=10 with
    // r.left=−4 gives x=14 and left=0.
    if (left < 0) {
        x -= left;
        left = 0;
    }
    if (top < 0) {
        y -= top;
        top = 0;
    }
    // A destination left of the clipper advances the source edge instead. For example, x=−5 with
    // clip.left=0 gives left=5 and x=0.
    if (x < clip.left) {
        left += clip.left - x;
        x = clip.left;
    }
    if (y < clip.top) {
        top += clip.top - y;
        y = clip.top;
    }
    if (right > sw) right = sw;
    if (bottom > sh) bottom = sh;
    // The right and bottom edges are cut first to the source size, then to the room left in the
    // clipper. For example, x=90, clip.right=100, left=0, right=30 gives right=10.
    if (x + (right - left) > clip.right) right = left + (clip.right - x);
    if (y + (bottom - top) > clip.bottom) bottom = top + (clip.bottom - y);
    r.left = int32_t(left);
    r.top = int32_t(top);
    r.right = int32_t(right);
    r.bottom = int32_t(bottom);
    return left < right && top < bottom;
}

// The position and rectangle are used as physical coordinates, with no orientation mapping. A null
// rectangle fails.
bool Q2DSurfaceBase::PrepareBlitRect(int32_t& x, int32_t& y, tagRECT* rect, int32_t sw, int32_t sh) const {
    if (!rect) return false;
    return ClipBlit(clipper, x, y, *rect, sw, sh);
}

// A null sourceRect means the whole logical source. MapRectPos turns the logical position and
// rectangle into physical ones using both surfaces' physical sizes. rectOut receives the clipped
// rectangle even when nothing remains and the call returns QSURF_ERR_ARGUMENT.
int Q2DSurfaceBase::GetBltFastPositions(int32_t& x, int32_t& y, tagRECT* rectOut, const tagRECT* sourceRect,
                                        const Q2DSurfaceBase* source) const {
    if (!IsCreated() || !source || !source->IsCreated()) return QSURF_ERR_FAILED;
    tagRECT r;
    if (sourceRect)
        r = *sourceRect;
    else
        r = tagRECT{0, 0, int32_t(source->GetWidth()), int32_t(source->GetHeight())};
    Orient o = OrientOf(qcd);
    MapRectPos(o, x, y, r, width, height, source->width, source->height);
    bool ok = ClipBlit(clipper, x, y, r, source->width, source->height);
    if (rectOut) *rectOut = r;
    return ok ? QSURF_OK : QSURF_ERR_ARGUMENT;
}

// ---- Q2DSurface lifecycle -------------------------------------------------------------------

Q2DSurface::Q2DSurface()
    : charSet(nullptr), spanLeft(nullptr), spanRight(nullptr), spanLeftValues(nullptr),
      spanRightValues(nullptr), vwfTable(nullptr), pixels(nullptr), indexRemap(nullptr), firstChar(0),
      lastChar(127), fontPadX(0), fontPadY(0), colorKey(0), glyphCount(128), lockCount(0) {
    // These starting values (characters 0 to 127, 128 glyphs, zeroed palette) match what Init
    // resets them to.
    std::memset(palette, 0, sizeof palette);
}

Q2DSurface::~Q2DSurface() {
    Free();
}

// MemoryOf, OrientOf and ConfigOf all read through qcd. Without memory, Create fails with
// QSURF_ERR_MEMORY.
Q2DSurface* Q2DSurface::LinkQCD(QCD* core) {
    qcd = core;
    return this;
}

int32_t Q2DSurface::LineTableRows() const {
    // This is the number of rows in the per-line span tables: the height, or the pitch when axes
    // are swapped and the pitch is larger. For example, width 10 and height 5 under a swap give
    // pitch 12, so 12 rows.
    return (OrientOf(qcd).swap && pitch > height) ? pitch : height;
}

template <typename T> static void ReleaseTracked(ClassQMemory* mem, T*& p) {
    // The pointer is cleared even when no memory object is available, in which case the block is
    // not returned.
    if (p && mem) mem->DeAllocList(p);
    p = nullptr;
}

// The four per-line span tables go together.
static void ReleaseSpans(ClassQMemory* mem, Q2DSurface& s) {
    ReleaseTracked(mem, s.spanLeft);
    ReleaseTracked(mem, s.spanRight);
    ReleaseTracked(mem, s.spanLeftValues);
    ReleaseTracked(mem, s.spanRightValues);
}

int Q2DSurface::Create(dword w, dword h, byte fmt, dword flags) {
    // An unspecified memory type comes from the configuration. Without a configuration it stays 0,
    // and the check below refuses it.
    if ((flags & QSURF_MEMTYPE_MASK) == 0) {
        const QARNCONFIG* cfg = ConfigOf(qcd);
        flags |= cfg ? (cfg->memoryType & QSURF_MEMTYPE_MASK) : 0;
    }
    // A default memory type of 0 would leave no surface behind a success; refuse it like any
    // other bad memory type. Sizes come from files: cap them.
    dword memType = flags & QSURF_MEMTYPE_MASK;
    if (memType == 0 || memType > QSURF_MEMTYPE_MAX || w == 0 || h == 0 || w > Q2DSURFACE_MAXDIM ||
        h > Q2DSURFACE_MAXDIM)
        return QSURF_ERR_ARGUMENT;
    byte wanted = QxFormatOfFlags(flags, fmt);

    // The reuse path needs the same flags, logical size, resolved format and existing pixels. It
    // only clears to colour 0 and drops vwfTable and mask. Init is not called, so the palette,
    // clipper, font settings and span tables are kept.
    if (IsCreated()) {
        // Kept only when the same pixel format is wanted as well (the format argument is not part
        // of the flags word).
        if (flags == createFlags && int32_t(w) == GetWidth() && int32_t(h) == GetHeight() &&
            wanted == format && pixels) {
            FillRectV(nullptr, 0, 0, 0, false);
            ReleaseTracked(MemoryOf(qcd), vwfTable);
            ReleaseTracked(MemoryOf(qcd), mask);
            return QSURF_OK;
        }
    }
    Free();
    createFlags = flags;
    int newBpp;
    switch (wanted) {
    case QFMT_INDEX8:
        newBpp = 8;
        break;
    case QFMT_RGB444:
    case QFMT_RGB555:
    case QFMT_RGB565:
        newBpp = 16;
        break;
    case QFMT_RGB888:
        newBpp = 24;
        break;
    case QFMT_XRGB8888:
        newBpp = 32;
        break;
    default:
        return QSURF_ERR_FAILED;
    }
    ClassQMemory* mem = MemoryOf(qcd);
    if (!mem) return QSURF_ERR_MEMORY;
    format = wanted;
    bpp = byte(newBpp);
    bool swap = OrientOf(qcd).swap;
    // The physical size is stored with the axes swapped when the orientation requires it.
    width = int32_t(swap ? h : w);
    height = int32_t(swap ? w : h);
    // Pitch is counted in pixels and is the width rounded up to a multiple of 4. For example,
    // width 10 gives pitch 12.
    pitch = (width + 3) & ~3;
    // The size is computed in 64 bits, so it cannot wrap before the 32-bit limit that AllocList's
    // dword argument imposes. For example, 12×5 pixels at 24 bpp is 180 bytes.
    uint64_t bytes = uint64_t(pitch) * uint64_t(height) * uint64_t(newBpp / 8);
    if (bytes > 0xFFFFFFFFull) return QSURF_ERR_ARGUMENT;
    pixels = static_cast<unsigned char*>(mem->AllocList(dword(bytes)));
    if (!pixels) return QSURF_ERR_MEMORY;
    // The row padding is never drawn; keep it defined.
    std::memset(pixels, 0, size_t(bytes));
    // If Init fails, the pixels are returned and state becomes 0, so no half-built surface
    // remains.
    if (Init() != QSURF_OK) {
        mem->DeAllocList(pixels);
        pixels = nullptr;
        state = 0;
        return QSURF_ERR_MEMORY;
    }
    // The upper nibble is preserved. Free releases pixels only when the low nibble is 1, which
    // marks a buffer allocated here.
    state = (state & 0xF0) | 1;
    // After Init the clipper covers the whole surface, so the null-rectangle fill clears all of it
    // to colour 0.
    FillRectV(nullptr, 0, 0, 0, false);
    ReleaseTracked(mem, vwfTable);
    ReleaseTracked(mem, mask);
    return QSURF_OK;
}

// Init resets the palette, clipper and font settings, and drops the mask, vwfTable and span tables
// before allocating new ones.
int Q2DSurface::Init() {
    std::memset(palette, 0, sizeof palette);
    clipper = tagRECT{0, 0, width, height};
    firstChar = 0;
    lastChar = 127;
    glyphCount = 128;
    fontPadX = fontPadY = 0;
    ClassQMemory* mem = MemoryOf(qcd);
    ReleaseTracked(mem, mask);
    ReleaseTracked(mem, vwfTable);
    ReleaseSpans(mem, *this);
    if (!mem) return QSURF_ERR_MEMORY;
    // At least one row is allocated. The int16 tables take 2 bytes per row, and the value tables
    // take 16 bytes, or four int32 values, per row.
    dword rows = dword(LineTableRows() > 0 ? LineTableRows() : 1);
    spanLeft = static_cast<int16_t*>(mem->AllocList(rows * 2));
    spanRight = static_cast<int16_t*>(mem->AllocList(rows * 2));
    spanLeftValues = static_cast<int32_t*>(mem->AllocList(rows * 16));
    spanRightValues = static_cast<int32_t*>(mem->AllocList(rows * 16));
    // Allocation is all or nothing: any failure releases all four span tables.
    if (!spanLeft || !spanRight || !spanLeftValues || !spanRightValues) {
        ReleaseSpans(mem, *this);
        return QSURF_ERR_MEMORY;
    }
    return QSURF_OK;
}

// The lock count is reset unconditionally. Without a memory object the pointers are kept, but
// state still becomes 0.
void Q2DSurface::Free() {
    lockCount = 0;
    ClassQMemory* mem = MemoryOf(qcd);
    if (mem) {
        if ((state & 0x0F) == 1) ReleaseTracked(mem, pixels);
        ReleaseTracked(mem, charSet);
        ReleaseTracked(mem, mask);
        ReleaseTracked(mem, vwfTable);
        ReleaseSpans(mem, *this);
        // indexRemap goes back through the static DeAlloc rather than the tracked list.
        if (indexRemap) ClassQMemory::DeAlloc(indexRemap);
        indexRemap = nullptr;
    }
    state = 0;
}

// Lock fills info first, bumps the count and hands out the physical buffer. It returns null,
// leaving the count unchanged, when there are no pixels.
void* Q2DSurface::Lock(Q2DSURFACEINFO* info) {
    if (!IsCreated() || !pixels) return nullptr;
    if (info) GetInfo(info);
    ++lockCount;
    return pixels;
}

void Q2DSurface::Unlock() {
    // The count never drops below zero.
    if (lockCount > 0) --lockCount;
}

// xStep and yStep are byte steps for one logical step in x and y. Under a swap, a logical x step
// crosses physical rows. For example, at 16 bpp with pitch 12 and no swap, with both directions
// +1, xStep is 2 and yStep is 24. origin is the byte offset of logical (0,0) after MapPos.
bool Q2DSurface::GetInfo(Q2DSURFACEINFO* info) const {
    if (!info || !IsCreated()) return false;
    Orient o = OrientOf(qcd);
    int32_t bytes = bpp / 8;
    int32_t pitchBytes = pitch * bpp / 8;
    info->width = uint32_t(GetWidth());
    info->height = uint32_t(GetHeight());
    info->physWidth = uint32_t(width);
    info->physHeight = uint32_t(height);
    info->bitsPerPixel = bpp;
    info->format = format;
    info->pitchBytes = pitchBytes;
    if (o.swap) {
        info->xStep = pitchBytes * o.dirY;
        info->yStep = bytes * o.dirX;
    } else {
        info->xStep = bytes * o.dirX;
        info->yStep = pitchBytes * o.dirY;
    }
    int32_t x = 0, y = 0;
    MapPos(o, x, y, width, height);
    info->origin = int32_t(x * bpp / 8 + y * pitchBytes);
    return true;
}

// The clipper is reported in logical coordinates.
void Q2DSurface::GetClipper(tagRECT* rect) const {
    if (!rect) return;
    *rect = clipper;
    UnmapRect(OrientOf(qcd), *rect, width, height);
}

// A null rectangle resets the clipper to the whole surface. Otherwise the rectangle is mapped to
// physical coordinates and each edge is clamped to the surface. An inverted result is kept, and
// ClipRect then rejects every fill against it.
void Q2DSurface::SetClipper(const tagRECT* rect) {
    if (!IsCreated()) return;
    tagRECT r{0, 0, width, height};
    if (rect) {
        r = *rect;
        MapRect(OrientOf(qcd), r, width, height);
        auto clampTo = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
        r.left = clampTo(r.left, width);
        r.right = clampTo(r.right, width);
        r.top = clampTo(r.top, height);
        r.bottom = clampTo(r.bottom, height);
    }
    clipper = r;
}

// ---- Colour key -----------------------------------------------------------------------------

void Q2DSurface::SetColorKey(dword colour) {
    if (!IsCreated()) return;
    // The key is stored in native form, so reading it back through GetColorKey loses the channels'
    // low bits.
    colorKey = QxColorToNative(colour, format);
}

dword Q2DSurface::GetColorKey() const {
    if (!IsCreated()) return 0;
    return QxNativeToColor(PixelKey(), format);
}

dword Q2DSurface::AutoSetColorKey(int32_t x, int32_t y) {
    if (!IsCreated()) return 0;
    // An out-of-range position reads as 0, which then becomes the key.
    dword c = GetPixel(x, y);
    colorKey = QxColorToNative(c, format);
    return c;
}

// ---- Pixels ---------------------------------------------------------------------------------

dword Q2DSurface::GetPixelRaw(int32_t column, int32_t row, const unsigned char* buf) const {
    // Coordinates here are physical and unchecked. Pitch is in pixels, scaled by bytes per pixel.
    int bytes = bpp / 8;
    const unsigned char* p = buf + (size_t(row) * size_t(pitch) + size_t(column)) * size_t(bytes);
    return QxNativeToColor(ReadRaw(p, bytes), format);
}

dword Q2DSurface::GetPixelV(int32_t column, int32_t row) {
    if (!IsCreated() || !pixels) return 0;
    // Bounds are checked against the whole physical surface, not the clipper.
    if (column < 0 || row < 0 || column >= width || row >= height) return 0;
    ++lockCount;
    dword c = GetPixelRaw(column, row, pixels);
    Unlock();
    return c;
}

dword Q2DSurface::GetPixel(int32_t x, int32_t y) {
    if (!IsCreated() || !pixels) return 0;
    // The logical position is mapped to physical before the bounds check in GetPixelV.
    MapPos(OrientOf(qcd), x, y, width, height);
    return GetPixelV(x, y);
}

void Q2DSurface::PutPixel(int32_t x, int32_t y, dword colour, int32_t flags, dword property) {
    if (!IsCreated() || !pixels) return;
    MapPos(OrientOf(qcd), x, y, width, height);
    // The mapped point must lie inside the clipper, half-open on the right and bottom.
    if (x < clipper.left || x >= clipper.right || y < clipper.top || y >= clipper.bottom) return;
    ++lockCount;
    PutPixelRaw(x, y, colour, flags, property, pixels);
    Unlock();
}

void Q2DSurface::PutPixelRaw(int32_t column, int32_t row, dword colour, int32_t flags, dword property,
                             unsigned char* buf) {
    // The colour effect may rewrite the flags, colour and opacity before anything is drawn.
    const DrawColour dc = ApplyColourEffect(flags, colour, property);
    const uint32_t f = dc.flags, a = dc.opacity;
    colour = dc.colour;

    int bytes = bpp / 8;
    unsigned char* p = buf + (size_t(row) * size_t(pitch) + size_t(column)) * size_t(bytes);
    // The blend bit wins over add and subtract here, unlike GenericPx. An opacity of 255 or more
    // writes the colour straight. One that quantises to 0 for this format writes nothing.
    // Otherwise the weights 256−a and a sum to 256.
    if (f & 0x08) {
        if (a <= 254) {
            if (QuantiseOpacity(a, format) == 0) return;
            uint32_t d = GetPixelRaw(column, row, buf);
            colour = ScaleColor(d, 256 - a) + ScaleColor(colour, a);
        }
    } else if (f & 0x30) {
        uint32_t d = GetPixelRaw(column, row, buf);
        uint32_t out = 0;
        for (int s = 0; s < 24; s += 8) {
            int dc = int((d >> s) & 0xFF), cc = int((colour >> s) & 0xFF);
            // Add saturates at 255 and subtract clamps at 0, each on the 8-bit colour-word
            // channels. For example, 200+100 gives 255, and 50−100 gives 0.
            int v = (f & 0x10) ? (dc + cc > 255 ? 255 : dc + cc) : (cc > dc ? 0 : dc - cc);
            out |= uint32_t(v) << s;
        }
        colour = out;
    }
    WriteRaw(p, bytes, QxColorToNative(colour, format));
}

bool Q2DSurface::ReplaceColor(dword newColour, dword oldColour, bool allOthers) {
    if (!IsCreated() || !pixels) return false;
    ++lockCount;
    int bytes = bpp / 8;
    uint32_t from = QxColorToNative(oldColour, format), to = QxColorToNative(newColour, format);
    // The comparison keeps only the pixel's own bytes: for example 0xFFFF for 2 bytes, or all 32
    // bits for 4.
    uint32_t cmpMask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
    from &= cmpMask;
    // Only the clipper region is scanned. With allOthers set, every pixel not equal to the old
    // colour is replaced instead.
    for (int32_t y = clipper.top; y < clipper.bottom; ++y) {
        unsigned char* p = pixels + (size_t(y) * size_t(pitch) + size_t(clipper.left)) * size_t(bytes);
        for (int32_t x = clipper.left; x < clipper.right; ++x, p += bytes) {
            bool same = ReadRaw(p, bytes) == from;
            if (same != allOthers) WriteRaw(p, bytes, to);
        }
    }
    Unlock();
    return true;
}

void Q2DSurface::Clear(dword colour) {
    if (!IsCreated()) return;
    // The null rectangle means the clipper region, not necessarily the whole surface.
    FillRectV(nullptr, colour, 0, 0, false);
    ClassQMemory* mem = MemoryOf(qcd);
    ReleaseTracked(mem, vwfTable);
    ReleaseTracked(mem, mask);
}
