// Filling a surface from an image (through the display's loader slots) and saving a surface area
// as a 24-bit BMP file.
#include "q2dsurface.h"

#include <cstring>

#include "qblit_internal.h"
#include "qdisplay.h"
#include "qdither.h"
#include "qfile.h"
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
    if ((flags & 0xF) > 3) return 4;
    return QxLoaderSlotSearch(qcd, this, data, length, fmt, flags);
}

int Q2DSurface::LoadImage(const wchar16* fileName, byte fmt, dword flags) {
    return QxWithFileData(qcd, fileName,
                          [&](void* data, dword length) { return LoadImage(data, length, fmt, flags); });
}

int Q2DSurface::LdrOnCreate(QLDR_2DCALLBACKINFO* info) {
    int r = Create(info->width, info->height, info->format, info->flags);
    if (r != 0) return r;
    // Transparent image pixels are written as 0: keyed blits skip them.
    colorKey = 0;
    return 0;
}

int Q2DSurface::LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) {
    if (info->paletteIndex > 255) return 10;
    dword n = info->bytes / 4;
    if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
    if (n) std::memcpy(palette + info->paletteIndex, info->data, n * 4);
    info->paletteIndex += n;
    // The remap belongs to the old palette.
    if (indexRemap) {
        ClassQMemory::DeAlloc(indexRemap);
        indexRemap = nullptr;
    }
    return 0;
}

int Q2DSurface::LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) {
    if (!IsCreated() || !pixels) return 1;
    const dword imageW = info->width;
    // The running position is split by the width: a zero width is refused before dividing.
    if (imageW == 0) return 1;
    ++lockCount;
    int result = 0;
    const bool indexed = info->indexed != 0;
    const dword count = indexed ? info->bytes : info->bytes / 4;
    const byte* runIdx = static_cast<const byte*>(info->data);
    const dword* runCol = static_cast<const dword*>(info->data);
    dword black;
    switch (format) {
    case 2:
        black = 0x101010;
        break;
    case 3:
    case 4:
        black = 0x080808;
        break;
    default:
        black = 0x010101;
    }
    const bool match = format == 1 && (info->flags & 0x40);
    const bool dither = format > 1 && format < 5 && (info->flags & 0x10);
    ClassQDisplay* display = DisplayOf(qcd);
    if (match) {
        if (!display) {
            Unlock();
            return 1;
        }
        if (indexed && !indexRemap) {
            indexRemap = static_cast<unsigned char*>(ClassQMemory::Alloc(256));
            if (!indexRemap) {
                Unlock();
                return 2;
            }
            display->BuildPaletteLookupIndex(indexRemap, palette);
        } else if (!indexed && !display->BuildPaletteLookup()) {
            Unlock();
            return 1;
        }
    }
    const Orient orient = OrientOf(qcd);
    const bool straight = !orient.swap && orient.dirX > 0 && orient.dirY > 0;
    const int32_t logicalW = GetWidth(), logicalH = GetHeight();
    const int bytes = bpp / 8;
    dword p = info->pixelIndex;
    // The image position advances with the run; one division for its start.
    int32_t x = (int32_t)(p % imageW), y = (int32_t)(p / imageW);
    if (straight && format > 1 && !dither) {
        // Unturned surfaces: the run is written row segment by row segment.
        dword i = 0;
        while (i < count) {
            dword seg = imageW - (dword)x;
            if (seg > count - i) seg = count - i;
            int32_t from = x > clipper.left ? x : clipper.left;
            int32_t to = x + (int32_t)seg;
            if (to > clipper.right) to = clipper.right;
            if (to > logicalW) to = logicalW;
            if (y >= clipper.top && y < clipper.bottom && y < logicalH && from < to) {
                unsigned char* row = pixels + (size_t)y * (size_t)pitch * (size_t)bytes;
                for (int32_t cx = from; cx < to; cx++) {
                    dword k = i + (dword)(cx - x);
                    dword c = indexed ? palette[runIdx[k]] : runCol[k];
                    if ((c >> 24) < 255)
                        c = 0;
                    else if ((c & 0xFFFFFF) == 0)
                        c = black;
                    if (bytes == 4) {
                        dword v = (c & 0x00FF00) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
                        std::memcpy(row + (size_t)cx * 4, &v, 4);
                    } else {
                        WriteRaw(row + (size_t)cx * (size_t)bytes, bytes,
                                 QxColorToNative(c & 0xFFFFFF, format));
                    }
                }
            }
            i += seg;
            x += (int32_t)seg;
            if (x == (int32_t)imageW) {
                x = 0;
                y++;
            }
        }
        info->pixelIndex = p + count;
        Unlock();
        return result;
    }
    for (dword i = 0; i < count; i++, p++) {
        if (i) {
            if (++x == (int32_t)imageW) {
                x = 0;
                y++;
            }
        }
        if (x >= logicalW || y >= logicalH) continue;
        int32_t px = x, py = y;
        if (!straight) MapPos(orient, px, py, width, height);
        if (px < clipper.left || px >= clipper.right || py < clipper.top || py >= clipper.bottom) continue;
        dword value;
        if (format == 1) {
            if (indexed) {
                dword idx = runIdx[i];
                if ((palette[idx] >> 24) < 255)
                    value = 0;
                else
                    value = match ? indexRemap[idx] : idx;
            } else {
                dword c = runCol[i];
                if ((c >> 24) < 255)
                    value = 0;
                else if (match)
                    value = display->paletteLookup[((c >> 19) & 0x1F) << 10 | ((c >> 11) & 0x1F) << 5 |
                                                   ((c >> 3) & 0x1F)];
                else
                    value = c & 0xFF;
            }
        } else {
            dword c = indexed ? palette[runIdx[i]] : runCol[i];
            if (dither) {
                c = QxDitherColour(c, format, (dword)(x + y));
            }
            if ((c >> 24) < 255)
                c = 0;
            else if ((c & 0xFFFFFF) == 0)
                c = black;
            if (format == 6) {
                // 0x00RRGGBB: red and blue trade places.
                value = (c & 0x00FF00) | (c & 0xFF) << 16 | (c >> 16 & 0xFF);
            } else {
                value = QxColorToNative(c & 0xFFFFFF, format);
            }
        }
        unsigned char* dst = pixels + ((size_t)py * (size_t)pitch + (size_t)px) * (size_t)bytes;
        if (bytes == 4)
            std::memcpy(dst, &value, 4);
        else
            WriteRaw(dst, bytes, value);
    }
    info->pixelIndex = p;
    Unlock();
    return result;
}

bool Q2DSurface::WriteBmp(const wchar16* fileName, const tagRECT* area) {
    if (!fileName || !IsCreated() || !pixels) return false;
    tagRECT r;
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
    const dword w = (dword)(r.right - r.left), h = (dword)(r.bottom - r.top);
    // The header's 32-bit file size must be able to say how much is written.
    if (54 + QBmpRowBytes24(w) * h > 0xFFFFFFFFu) return false;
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
