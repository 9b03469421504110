// The RGBA surface: lifecycle, loading, pixel access, clipping, alpha masks, and the RGBA BltFast
// of a 2D surface over the shared alpha kernels.
#include "q2dsurface_rgba.h"

#include <cstring>

#include "qblit_internal.h"
#include "qblit_kernels.h"
#include "qdither.h"
#include "qloader.h"
#include "qloader_slots.h"

using namespace qblit;

Q2DSurfaceRGBA::Q2DSurfaceRGBA() : pixels(nullptr), lockCount(0), nativeFormat(0) {
    std::memset(palette, 0, sizeof palette);
}

Q2DSurfaceRGBA::~Q2DSurfaceRGBA() {
    Free();
}

Q2DSurfaceRGBA* Q2DSurfaceRGBA::LinkQCD(QCD* core) {
    qcd = core;
    return this;
}

// Only the mask is freed. Without a linked memory object the pointer is dropped without being
// freed.
void Q2DSurfaceRGBA::ReleaseMask() {
    ClassQMemory* mem = MemoryOf(qcd);
    if (mask && mem) mem->DeAllocList(mask);
    mask = nullptr;
}

// The count is pitch times height, so the padding columns are filled too.
void Q2DSurfaceRGBA::FillEmpty() {
    const uint32_t empty = EmptyPixel();
    const size_t n = size_t(pitch) * size_t(height);
    for (size_t i = 0; i < n; ++i)
        pixels[i] = empty;
}

int Q2DSurfaceRGBA::Create(dword w, dword h, byte fmt, dword flags) {
    // One memory type only.
    flags = (flags & ~dword(QSURF_MEMTYPE_MASK)) | 1;
    const byte wanted = QxFormatOfFlags(flags, fmt);
    // An existing surface with the same flags, size and format is reused: it is cleared and its
    // mask dropped, with no new allocation.
    if (IsCreated() && pixels && flags == createFlags && int32_t(w) == GetWidth() &&
        int32_t(h) == GetHeight() && wanted == nativeFormat) {
        FillEmpty();
        ReleaseMask();
        return QSURF_OK;
    }
    // The old surface is freed before the size checks, so a refused request leaves the object
    // empty.
    Free();
    createFlags = flags;
    // Sizes come from image files: refuse what no surface can hold.
    if (w == 0 || h == 0 || w > Q2DSURFACE_MAXDIM || h > Q2DSURFACE_MAXDIM || wanted < 1 || wanted > 6)
        return QSURF_ERR_MEMORY;
    ClassQMemory* mem = MemoryOf(qcd);
    if (!mem) return QSURF_ERR_MEMORY;
    const bool swap = OrientOf(qcd).swap;
    // When the orientation swaps axes, the stored buffer is h wide and w tall, while GetWidth and
    // GetHeight report the caller's view.
    const int32_t pw = int32_t(swap ? h : w), ph = int32_t(swap ? w : h);
    // The pitch rounds each row up to a multiple of four pixels: 5 gives 8, and 8 stays 8.
    const int32_t newPitch = (pw + 3) & ~3;
    const uint64_t bytes = uint64_t(newPitch) * uint64_t(ph) * 4u;
    // Each pixel takes four bytes, and a byte count beyond 32 bits cannot be passed to AllocList.
    if (bytes > 0xFFFFFFFFull) return QSURF_ERR_MEMORY;
    pixels = static_cast<uint32_t*>(mem->AllocList(dword(bytes)));
    if (!pixels) return QSURF_ERR_MEMORY;
    width = pw;
    height = ph;
    pitch = newPitch;
    nativeFormat = wanted;
    format = wanted;
    bpp = 32;
    state = byte(flags & 0xFF);
    FillEmpty();
    ReleaseMask();
    // The clipper is kept in stored (physical) coordinates and starts as the whole buffer.
    clipper = tagRECT{0, 0, width, height};
    return QSURF_OK;
}

void Q2DSurfaceRGBA::Free() {
    lockCount = 0;
    if (ClassQMemory* mem = MemoryOf(qcd)) {
        // Pixels are freed only when the low state bits show memory type 1, which Create sets.
        if ((state & 0x0F) == 1 && pixels) mem->DeAllocList(pixels);
        pixels = nullptr;
        ReleaseMask();
    }
    state = 0;
}

// ---- Loading --------------------------------------------------------------------------------

int Q2DSurfaceRGBA::LoadImage(void* data, dword length, byte fmt, dword flags) {
    return QxLoaderSlotSearch(qcd, this, data, length, fmt, flags);
}

int Q2DSurfaceRGBA::LoadImage(const wchar16* fileName, byte fmt, dword flags) {
    return QxWithFileData(qcd, fileName,
                          [&](void* data, dword length) { return LoadImage(data, length, fmt, flags); });
}

int Q2DSurfaceRGBA::LdrOnCreate(QLDR_2DCALLBACKINFO* info) {
    return Create(info->width, info->height, info->format, info->flags);
}

int Q2DSurfaceRGBA::LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) {
    // An index of 256 means the palette is full, so any further palette data is an error.
    if (info->paletteIndex > 255) return QLDR_ERR_PALETTE;
    dword n = info->bytes / 4;
    // Entries are four bytes each and are clamped to the palette's end. For example, index 250
    // with 40 bytes copies 6 entries and leaves the index at 256.
    if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
    if (n) std::memcpy(palette + info->paletteIndex, info->data, n * 4);
    info->paletteIndex += n;
    return QLDR_OK;
}

int Q2DSurfaceRGBA::LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) {
    if (!IsCreated() || !pixels) return QLDR_ERR_DATA;
    // The running position is split by the width: a zero width is refused before dividing.
    if (info->width == 0) return QLDR_ERR_DATA;
    const bool indexed = info->indexed != 0;
    // Indexed data is one palette byte per pixel. Direct data is one 32-bit word per pixel, with
    // alpha in the top byte.
    const dword count = indexed ? info->bytes : info->bytes / 4;
    const byte* runIdx = static_cast<const byte*>(info->data);
    const byte* runCol = static_cast<const byte*>(info->data);
    const bool dither =
        (info->flags & QSURF_LOAD_DITHER) && nativeFormat >= QFMT_RGB444 && nativeFormat <= QFMT_RGB565;
    const bool premultiply = (info->flags & QSURF_PREMULTIPLIED) != 0;
    ++lockCount;
    for (dword i = 0; i < count; ++i, ++info->pixelIndex) {
        dword word;
        if (indexed)
            word = palette[runIdx[i]];
        else
            std::memcpy(&word, runCol + size_t(i) * 4, 4);
        // pixelIndex runs across calls, so rows continue where the previous block ended. With
        // width 100, index 250 is column 50 of row 2.
        const int32_t x = int32_t(info->pixelIndex % info->width),
                      y = int32_t(info->pixelIndex / info->width);
        dword alpha = word >> 24;
        dword colour = word & 0xFFFFFF;
        if (dither) colour = QxDitherColour(colour, nativeFormat, dword(x + y));
        // Premultiplied storage holds the colour scaled by alpha and the alpha inverted (255 -
        // alpha); GetPixelV undoes both.
        if (premultiply) {
            colour = ScaleColor(colour, alpha);
            alpha = 255 - alpha;
        }
        // PutPixel takes the caller's orientation and drops anything outside the clipper.
        PutPixel(x, y, colour, alpha);
    }
    Unlock();
    return QLDR_OK;
}

// ---- Access ---------------------------------------------------------------------------------

void* Q2DSurfaceRGBA::Lock(Q2DSURFACEINFO* info) {
    if (!IsCreated() || !pixels) return nullptr;
    if (info) GetInfo(info);
    // Each Lock is paired with an Unlock, and Unlock never takes the count below zero.
    ++lockCount;
    return pixels;
}

void Q2DSurfaceRGBA::Unlock() {
    if (lockCount > 0) --lockCount;
}

bool Q2DSurfaceRGBA::GetInfo(Q2DSURFACEINFO* info) const {
    if (!info || !IsCreated()) return false;
    const Orient o = OrientOf(qcd);
    const int32_t pitchBytes = pitch * 4;
    info->width = uint32_t(GetWidth());
    info->height = uint32_t(GetHeight());
    info->physWidth = uint32_t(width);
    info->physHeight = uint32_t(height);
    info->bitsPerPixel = 32;
    info->format = nativeFormat;
    info->pitchBytes = pitchBytes;
    // The steps are byte offsets for one pixel of the caller's x and y. With swapped axes, x moves
    // down the stored rows and y moves along them.
    if (o.swap) {
        info->xStep = pitchBytes * o.dirY;
        info->yStep = 4 * o.dirX;
    } else {
        info->xStep = 4 * o.dirX;
        info->yStep = pitchBytes * o.dirY;
    }
    int32_t x = 0, y = 0;
    // origin is the byte offset of the caller's pixel (0, 0) inside the stored buffer, found by
    // mapping that point.
    MapPos(o, x, y, width, height);
    info->origin = x * 4 + y * pitchBytes;
    return true;
}

void Q2DSurfaceRGBA::GetClipper(tagRECT* rect) const {
    if (!rect) return;
    *rect = clipper;
    // The stored clipper is physical, so it is mapped back to the caller's orientation before
    // being returned.
    UnmapRect(OrientOf(qcd), *rect, width, height);
}

void Q2DSurfaceRGBA::SetClipper(tagRECT* rect) {
    if (!rect) {
        clipper = tagRECT{0, 0, width, height};
        return;
    }
    // The caller's rectangle is rewritten in place. Afterwards it holds the stored, clamped
    // coordinates, which are also kept as the clipper.
    MapRect(OrientOf(qcd), *rect, width, height);
    auto clampTo = [](int32_t v, int32_t hi) { return v < 0 ? 0 : v > hi ? hi : v; };
    rect->left = clampTo(rect->left, width);
    rect->right = clampTo(rect->right, width);
    rect->top = clampTo(rect->top, height);
    rect->bottom = clampTo(rect->bottom, height);
    clipper = *rect;
}

// Takes stored coordinates. Anything outside the clipper, or a surface with no pixels, reads as
// colour 0 and alpha 0.
void Q2DSurfaceRGBA::GetPixelV(int32_t column, int32_t row, dword& colour, dword& alpha) {
    colour = 0;
    alpha = 0;
    if (!IsCreated() || !pixels) return;
    if (column < clipper.left || column >= clipper.right || row < clipper.top || row >= clipper.bottom)
        return;
    const uint32_t word = pixels[size_t(row) * size_t(pitch) + size_t(column)];
    colour = QxNativeToColor(word & 0xFFFFFF, nativeFormat);
    alpha = word >> 24;
    if (!IsPremultiplied()) return;
    // Undoes the premultiplied form. The stored alpha is inverted back, and a zero alpha gives
    // black. Each channel is divided back as v = c * 256 / (alpha + 1), capped at 255; for
    // example, alpha 128 with a channel of 64 gives 127.
    alpha = 255 - alpha;
    if (alpha == 0) {
        colour = 0;
        return;
    }
    dword straight = 0;
    for (int k = 0; k < 24; k += 8) {
        const dword v = (((colour >> k) & 0xFF) << 8) / (alpha + 1);
        straight |= (v > 255 ? 255 : v) << k;
    }
    colour = straight;
}

void Q2DSurfaceRGBA::GetPixel(int32_t x, int32_t y, dword& colour, dword& alpha) {
    MapPos(OrientOf(qcd), x, y, width, height);
    GetPixelV(x, y, colour, alpha);
}

void Q2DSurfaceRGBA::PutPixel(int32_t x, int32_t y, dword colour, dword alpha) {
    if (!IsCreated() || !pixels) return;
    MapPos(OrientOf(qcd), x, y, width, height);
    if (x < clipper.left || x >= clipper.right || y < clipper.top || y >= clipper.bottom) return;
    pixels[size_t(y) * size_t(pitch) + size_t(x)] =
        (QxColorToNative(colour, nativeFormat) & 0xFFFFFF) | (alpha & 0xFF) << 24;
}

// Refused for premultiplied surfaces, whose stored colours are scaled by alpha. Only pixels inside
// the clipper are tested, allOthers inverts the match, and each pixel's alpha byte is kept.
bool Q2DSurfaceRGBA::ReplaceColor(dword newColour, dword oldColour, bool allOthers) {
    if (IsPremultiplied() || !IsCreated() || !pixels) return false;
    const uint32_t from = QxColorToNative(oldColour, nativeFormat) & 0xFFFFFF;
    const uint32_t to = QxColorToNative(newColour, nativeFormat) & 0xFFFFFF;
    for (int32_t y = clipper.top; y < clipper.bottom; ++y) {
        uint32_t* p = pixels + size_t(y) * size_t(pitch);
        for (int32_t x = clipper.left; x < clipper.right; ++x)
            if (((p[x] & 0xFFFFFF) == from) != allOthers) p[x] = (p[x] & 0xFF000000u) | to;
    }
    return true;
}

void Q2DSurfaceRGBA::BuildTableMask(unsigned char threshold) {
    if (!IsCreated() || !pixels) return;
    ClassQMemory* mem = MemoryOf(qcd);
    ReleaseMask();
    if (!mem) return;
    // One bit per pixel, with rows padded to whole 32-bit words and the leftmost pixel in the top
    // bit. Pixel 37 of a row is word 1, bit 0x80000000 >> 5.
    const size_t rowWords = (size_t(width) + 31) / 32;
    const uint64_t bytes = uint64_t(rowWords) * uint64_t(height) * 4u;
    mask = static_cast<uint32_t*>(mem->AllocList(dword(bytes)));
    if (!mask) return;
    std::memset(mask, 0, size_t(bytes));
    ++lockCount;
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            dword colour, alpha;
            GetPixelV(x, y, colour, alpha);
            // GetPixelV reads pixels outside the clipper as alpha 0, so those pixels are marked
            // only when threshold is 0.
            if (alpha >= threshold) mask[size_t(y) * rowWords + size_t(x) / 32] |= 0x80000000u >> (x & 31);
        }
    Unlock();
}

// The argument is ignored: the surface always returns to the empty pixel.
void Q2DSurfaceRGBA::Clear(dword) {
    if (!IsCreated() || !pixels) return;
    FillEmpty();
    ReleaseMask();
}

int32_t Q2DSurfaceRGBA::GetFontWidth(const char* text) const {
    if (!IsCreated() || !text) return 0;
    // Each character counts as a fixed cell one 128th of the surface width. Characters up to 15
    // add nothing, CR and LF start a new line, and the widest line is returned. At most 16384
    // characters are read.
    const int32_t each = GetWidth() / 128;
    int32_t widest = 0, line = 0;
    for (int i = 0; i < 16384 && text[i]; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n') {
            line = 0;
        } else if (c > 15) {
            line += each;
            if (line > widest) widest = line;
        }
    }
    return widest;
}

// ---- The RGBA blit of a 2D surface ----------------------------------------------------------

int Q2DSurface::BltFast(int32_t x, int32_t y, Q2DSurfaceRGBA* source, const tagRECT* sourceRect,
                        int32_t flags, dword property) {
    if (!source) return QSURF_ERR_FAILED;
    // The source's pixels, format, premultiplied state and lock count are handed to the shared
    // RGBA blit; only a null source is refused here.
    return QxBltFastRGBA(this, x, y, source, source->pixels, source->nativeFormat, source->IsPremultiplied(),
                         &source->lockCount, sourceRect, flags, property);
}
