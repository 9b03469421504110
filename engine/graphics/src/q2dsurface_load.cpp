// Filling a surface from an image (through the display's loader slots) and saving a surface area
// as a 24-bit BMP file.
#include "q2dsurface.h"

#include <cstdlib>
#include <cstring>

#include "qblit_internal.h"
#include "qdisplay.h"
#include "qdither.h"
#include "qfile.h"
#include "qfile_replace.h"
#include "qloader.h"
#include "qloader_bmp.h"
#include "qloader_slots.h"
#include "qmemory.h"

using namespace qblit;

// The surface side of every loader's Start. Defined here so that a program that uses a loader
// also links the surface's real loader callbacks.
int32_t QLdrSurfaceSink::LdrOnCreate(QLDR_2DCALLBACKINFO* info) {
    return m_target ? (int32_t)m_target->LdrOnCreate(info) : QLDR_ERR_DATA;
}
int32_t QLdrSurfaceSink::LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) {
    return (int32_t)m_target->LdrOnPaletteStream(info);
}
int32_t QLdrSurfaceSink::LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) {
    return (int32_t)m_target->LdrOnPixelStream(info);
}

int Q2DSurface::LoadImage(void* data, dword length, byte fmt, dword flags) {
    if ((flags & QSURF_MEMTYPE_MASK) > QSURF_MEMTYPE_MAX) return QSURF_ERR_ARGUMENT;
    return QxLoaderSlotSearch(qcd, this, data, length, fmt, flags);
}

int Q2DSurface::LoadImage(const wchar16* fileName, byte fmt, dword flags) {
    return QxWithFileData(qcd, fileName,
                          [&](void* data, dword length) { return LoadImage(data, length, fmt, flags); });
}

int Q2DSurface::LdrOnCreate(QLDR_2DCALLBACKINFO* info) {
    int r = Create(info->width, info->height, info->format, info->flags);
    if (r != QSURF_OK) return r;
    // Transparent image pixels are written as 0: keyed blits skip them.
    colorKey = 0;
    return QLDR_OK;
}

int Q2DSurface::LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) {
    if (info->paletteIndex > 255) return QLDR_ERR_PALETTE;
    dword n = info->bytes / 4;
    if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
    if (n) std::memcpy(palette + info->paletteIndex, info->data, n * 4);
    info->paletteIndex += n;
    // The remap belongs to the old palette.
    if (indexRemap) {
        ClassQMemory::DeAlloc(indexRemap);
        indexRemap = nullptr;
    }
    return QLDR_OK;
}

namespace {

// One run of the loader's pixels: palette indices of the image or colour words 0xAABBGGRR.
struct PixelRun {
    bool indexed;
    const byte* index;
    const dword* colour;
    dword count;
    // The image colour of pixel i, through the image palette for indices.
    dword Colour(dword i, const uint32_t* palette) const { return indexed ? palette[index[i]] : colour[i]; }
};

// The colour an opaque black is stored as: the format's lowest non-black grey, so that it does
// not become the key 0 that transparent pixels take.
inline dword StoredBlack(int format) {
    switch (format) {
    case QFMT_RGB444:
        return 0x101010;
    case QFMT_RGB555:
    case QFMT_RGB565:
        return 0x080808;
    default:
        return 0x010101;
    }
}

// An image colour as a colour surface stores it: 0 where the image is not opaque, black raised
// to the stored black, then the format's native value (0x00RRGGBB words: red and blue trade
// places).
inline dword StoredColour(dword c, int format, dword black) {
    if ((c >> 24) < 255)
        c = 0;
    else if ((c & 0xFFFFFF) == 0)
        c = black;
    if (format == QFMT_XRGB8888) return (c & 0x00FF00) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
    return QxColorToNative(c & 0xFFFFFF, format);
}

// Palette match of an 8-bit surface: the remap of the image palette to the display's (indexed
// runs) or the display's colour lookup (colour runs), made once. 0, or the load's error.
int PrepareMatch(Q2DSurface& s, ClassQDisplay* display, bool indexed) {
    if (!display) return QSURF_ERR_FAILED;
    if (indexed && !s.indexRemap) {
        s.indexRemap = static_cast<unsigned char*>(ClassQMemory::Alloc(256));
        if (!s.indexRemap) return QSURF_ERR_MEMORY;
        display->BuildPaletteLookupIndex(s.indexRemap, s.palette);
    } else if (!indexed && !display->BuildPaletteLookup()) {
        return QSURF_ERR_FAILED;
    }
    return QSURF_OK;
}

// The value an 8-bit surface stores for pixel i: 0 where the image is not opaque, else the index
// (matched: the display palette's) or the colour word's low byte (matched: the display's nearest).
inline dword IndexedValue(const Q2DSurface& s, const PixelRun& run, dword i, bool match,
                          const ClassQDisplay* display) {
    if (run.indexed) {
        const dword idx = run.index[i];
        if ((s.palette[idx] >> 24) < 255) return 0;
        return match ? s.indexRemap[idx] : idx;
    }
    const dword c = run.colour[i];
    if ((c >> 24) < 255) return 0;
    if (!match) return c & 0xFF;
    return display->paletteLookup[((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 | ((c >> 3) & 0x1F)];
}

// The native value of a colour word (0xAABBGGRR, alpha ignored) for a colour format known when compiled.
template <int F> inline uint32_t NativeOf(uint32_t c) {
    const uint32_t r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
    if constexpr (F == QFMT_RGB444) return (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    if constexpr (F == QFMT_RGB555) return (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    if constexpr (F == QFMT_RGB565) return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    return r << 16 | g << 8 | b;
}

// Stores n pixels of a run into one row of an unturned colour surface of format F; the first
// pixel lies at row index `phase` (its image x + y). Per pixel this is the rule StoredColour and
// QxDitherColour give, with the channel work done by table look-ups (dithered) or inline shifts:
// a dithered channel keeps no bit of the stored value exactly when it becomes 0, so a colour
// that dithers to black is found by a stored value of 0.
template <int F, bool Dither, bool Indexed>
void StoreRow(unsigned char* dst, const PixelRun& run, dword first, dword n, uint32_t phase,
              const uint32_t* palette, dword black) {
    const uint32_t storedBlack = NativeOf<F>(black);
    const byte* index = run.index + first;
    const dword* colour = run.colour + first;
    auto value = [&](dword i) -> uint32_t {
        const uint32_t c = Indexed ? palette[index[i]] : colour[i];
        if (c < 0xFF000000u) return 0;
        if constexpr (Dither) {
            const uint32_t v =
                QxDitheredPixel<F>(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF, (phase + i) & 15);
            return v ? v : storedBlack;
        } else {
            return (c & 0xFFFFFF) ? NativeOf<F>(c) : storedBlack;
        }
    };
    if constexpr (F == QFMT_RGB888) {
        for (dword i = 0; i < n; i++)
            WriteRaw(dst + size_t(i) * 3, 3, value(i));
    } else if constexpr (F == QFMT_XRGB8888) {
        for (dword i = 0; i < n; i++)
            WriteRaw(dst + size_t(i) * 4, 4, value(i));
    } else if ((reinterpret_cast<uintptr_t>(dst) & 1) == 0) {
        uint16_t* out = reinterpret_cast<uint16_t*>(dst);
        for (dword i = 0; i < n; i++)
            out[i] = uint16_t(value(i));
    } else {
        for (dword i = 0; i < n; i++)
            WriteRaw(dst + size_t(i) * 2, 2, value(i));
    }
}

// An unturned colour surface, dithered or not: the run is written row segment by row segment
// from image position (x, y).
template <int F, bool Dither, bool Indexed>
void StreamStraight(Q2DSurface& s, const PixelRun& run, dword imageW, int32_t x, int32_t y, dword black) {
    const int32_t logicalW = s.GetWidth(), logicalH = s.GetHeight();
    const tagRECT& clip = s.clipper;
    dword i = 0;
    while (i < run.count) {
        dword seg = imageW - (dword)x;
        if (seg > run.count - i) seg = run.count - i;
        int32_t from = x > clip.left ? x : clip.left;
        int32_t to = x + (int32_t)seg;
        if (to > clip.right) to = clip.right;
        if (to > logicalW) to = logicalW;
        if (y >= clip.top && y < clip.bottom && y < logicalH && from < to) {
            unsigned char* row = s.pixels + ((size_t)y * (size_t)s.pitch + (size_t)from) * (size_t)BytesOf(F);
            StoreRow<F, Dither, Indexed>(row, run, i + (dword)(from - x), (dword)(to - from),
                                         (uint32_t)(from + y), s.palette, black);
        }
        i += seg;
        x += (int32_t)seg;
        if (x == (int32_t)imageW) {
            x = 0;
            y++;
        }
    }
}

// Every other case, pixel by pixel from image position (x, y): turned surfaces and 8-bit surfaces
// (with or without the palette match); colours dithered by the image position where asked.
void StreamTurned(Q2DSurface& s, const PixelRun& run, dword imageW, int32_t x, int32_t y,
                  const Orient& orient, bool straight, bool match, bool dither, const ClassQDisplay* display,
                  dword black) {
    const int32_t logicalW = s.GetWidth(), logicalH = s.GetHeight();
    const int bytes = s.bpp / 8;
    const tagRECT& clip = s.clipper;
    for (dword i = 0; i < run.count; i++) {
        if (i) {
            if (++x == (int32_t)imageW) {
                x = 0;
                y++;
            }
        }
        if (x >= logicalW || y >= logicalH) continue;
        int32_t px = x, py = y;
        if (!straight) MapPos(orient, px, py, s.width, s.height);
        if (px < clip.left || px >= clip.right || py < clip.top || py >= clip.bottom) continue;
        dword value;
        if (s.format == QFMT_INDEX8) {
            value = IndexedValue(s, run, i, match, display);
        } else {
            dword c = run.Colour(i, s.palette);
            if (dither) c = QxDitherColour(c, s.format, (dword)(x + y));
            value = StoredColour(c, s.format, black);
        }
        unsigned char* dst = s.pixels + ((size_t)py * (size_t)s.pitch + (size_t)px) * (size_t)bytes;
        if (bytes == 4)
            std::memcpy(dst, &value, 4);
        else
            WriteRaw(dst, bytes, value);
    }
}

} // namespace

int Q2DSurface::LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) {
    if (!IsCreated() || !pixels) return QLDR_ERR_DATA;
    const dword imageW = info->width;
    // The running position is split by the width: a zero width is refused before dividing.
    if (imageW == 0) return QLDR_ERR_DATA;
    ++lockCount;
    const bool indexed = info->indexed != 0;
    const PixelRun run{indexed, static_cast<const byte*>(info->data), static_cast<const dword*>(info->data),
                       indexed ? info->bytes : info->bytes / 4};
    const bool match = format == QFMT_INDEX8 && (info->flags & QSURF_LOAD_MATCHPALETTE);
    const bool dither = format > QFMT_INDEX8 && format < QFMT_RGB888 && (info->flags & QSURF_LOAD_DITHER);
    ClassQDisplay* display = DisplayOf(qcd);
    if (match) {
        if (const int failed = PrepareMatch(*this, display, indexed)) {
            Unlock();
            return failed;
        }
    }
    const Orient orient = OrientOf(qcd);
    const bool straight = !orient.swap && orient.dirX > 0 && orient.dirY > 0;
    const dword p = info->pixelIndex;
    // The image position advances with the run; one division for its start.
    const int32_t x = (int32_t)(p % imageW), y = (int32_t)(p / imageW);
    const dword black = StoredBlack(format);
    if (straight && format > QFMT_INDEX8) {
        WithFormat<QFMT_RGB444>(format, [&](auto tag) {
            constexpr int F = decltype(tag)::value;
            if constexpr (F < QFMT_RGB888) {
                if (dither) {
                    if (indexed)
                        StreamStraight<F, true, true>(*this, run, imageW, x, y, black);
                    else
                        StreamStraight<F, true, false>(*this, run, imageW, x, y, black);
                    return;
                }
            }
            if (indexed)
                StreamStraight<F, false, true>(*this, run, imageW, x, y, black);
            else
                StreamStraight<F, false, false>(*this, run, imageW, x, y, black);
        });
    } else {
        StreamTurned(*this, run, imageW, x, y, orient, straight, match, dither, display, black);
    }
    info->pixelIndex = p + run.count;
    Unlock();
    return QLDR_OK;
}

bool Q2DSurface::BmpArea(const tagRECT* area, tagRECT& r) {
    if (!IsCreated() || !pixels) return false;
    if (area) {
        r = *area;
    } else {
        r.left = 0;
        r.top = 0;
        r.right = (int32_t)GetWidth();
        r.bottom = (int32_t)GetHeight();
    }
    // Only an area that lies on the surface is written.
    if (r.left < 0 || r.top < 0 || r.right <= r.left || r.bottom <= r.top || r.right > GetWidth() ||
        r.bottom > GetHeight())
        return false;
    // The header's 32-bit file size must be able to say how much is written.
    return 54 + QBmpRowBytes24((dword)(r.right - r.left)) * (dword)(r.bottom - r.top) <= 0xFFFFFFFFu;
}

bool Q2DSurface::WriteBmp(const wchar16* fileName, const tagRECT* area) {
    tagRECT r;
    if (!fileName || !BmpArea(area, r)) return false;
    const dword w = (dword)(r.right - r.left), h = (dword)(r.bottom - r.top);
    ++lockCount;
    ClassQFile file;
    bool ok = false;
    if (file.New(fileName)) {
        QLoader_BMP writer;
        ok = writer.WriteHeader(&file, w, h) &&
             writer.WritePixelData(&file, this, r.left, r.top, r.right, r.bottom);
        // The file must hold exactly what its header says, every byte on the disk.
        ok = ok && file.Size() == writer.KeptHeader().fileSize;
        ok = file.Close() && ok;
        if (!ok) file.Delete(fileName);
    }
    Unlock();
    return ok;
}

bool Q2DSurface::WriteBmp(QFileReplace& file, const tagRECT* area) {
    tagRECT r;
    if (!file.Ok() || !BmpArea(area, r)) return false;
    ++lockCount;
    // The same bytes as the writer puts in a named file, handed to the replacement, which writes
    // them only through the file it created.
    QLoader_BMP writer;
    byte header[54];
    writer.MakeHeader((dword)(r.right - r.left), (dword)(r.bottom - r.top), header);
    dword size = 0;
    byte* rows = writer.PackRows(
        [&](dword x, dword y) { return (dword)GetPixel(r.left + (int32_t)x, r.top + (int32_t)y); }, &size);
    const bool ok = rows && file.Write(header, 54) && file.Write(rows, size);
    free(rows);
    Unlock();
    return ok;
}

bool Q2DSurface::WriteBmp(const char* fileName, const tagRECT* area) {
    if (!fileName) return false;
    size_t n = std::strlen(fileName);
    wchar16 local[256];
    wchar16* name = local;
    if (n > 255) {
        name = static_cast<wchar16*>(ClassQMemory::Alloc((dword)((n + 1) * sizeof(wchar16))));
        // Without memory the first 255 characters have to do.
        if (!name) {
            name = local;
            n = 255;
        }
    }
    for (size_t i = 0; i < n; i++)
        name[i] = (wchar16)(unsigned char)fileName[i];
    name[n] = 0;
    bool ok = WriteBmp(name, area);
    if (name != local) ClassQMemory::DeAlloc(name);
    return ok;
}
