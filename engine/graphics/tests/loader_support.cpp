/*
 * Implements the test helpers: a sink that records loader callbacks, file reading and listing, and
 * reference decoders and encoders built on libpng, libjpeg and giflib. RecordingSink counts each
 * callback, flags any palette or pixel call that arrives before create, and can refuse the create
 * or the Nth and later pixel calls with chosen codes. The reference decoders turn each format into
 * 0xAABBGGRR words (red in the low byte) in a RefImage, and the encoders build inputs with chosen
 * layouts. Each library reports errors through setjmp/longjmp, which becomes ok=false or an empty
 * buffer.
 */
#include "loader_support.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <csetjmp>
#include <dirent.h>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

// The call is counted even when refused. A non-zero createResult returns before anything is
// recorded, so wasCreated stays false. With store set, the pixel buffer is sized width*height and
// zeroed.
int32_t RecordingSink::LdrOnCreate(QLDR_2DCALLBACKINFO* info) {
    createCalls++;
    if (createResult) return createResult;
    created = *info;
    wasCreated = true;
    if (store) pixels.assign((size_t)info->width * info->height, 0);
    return 0;
}

// An index above 255 is refused. Otherwise the count is clipped to the slots left: index 250 with
// 40 bytes (10 entries) copies 6 and leaves paletteIndex at 256. paletteRuns keeps the requested
// count, bytes/4, before clipping.
int32_t RecordingSink::LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) {
    paletteCalls++;
    if (!wasCreated) callBeforeCreate = true;
    if (info->paletteIndex > 255) return QLDR_ERR_PALETTE;
    dword n = info->bytes / 4;
    if (n > 256 - info->paletteIndex) n = 256 - info->paletteIndex;
    paletteRuns.push_back({info->paletteIndex, info->bytes / 4});
    const dword* src = static_cast<const dword*>(info->data);
    for (dword i = 0; i < n; i++)
        palette[info->paletteIndex + i] = src[i];
    info->paletteIndex += n;
    return 0;
}

// failPixelCall counts from 0 and lasts from that call on: with 2, calls 0 and 1 run and every
// later call returns pixelResult. The counter still advances on refused calls.
int32_t RecordingSink::LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) {
    if (!wasCreated) callBeforeCreate = true;
    int call = pixelCalls++;
    if (failPixelCall >= 0 && call >= failPixelCall) return pixelResult;
    if (store) rowIndices.push_back(info->pixelIndex);
    // An indexed stream carries one byte per pixel; otherwise each pixel is a 4-byte word.
    dword n = info->indexed ? info->bytes : info->bytes / 4;
    pixelsReceived += n;
    if (!store) {
        info->pixelIndex += n;
        return 0;
    }
    const uint64_t total = (uint64_t)info->width * info->height;
    for (dword i = 0; i < n; i++) {
        dword v = info->indexed ? static_cast<const byte*>(info->data)[i]
                                : static_cast<const dword*>(info->data)[i];
        // Writes past width*height are dropped, but pixelIndex still advances, so an overrun shows
        // in the final index.
        if (info->pixelIndex < total) pixels[info->pixelIndex] = v;
        info->pixelIndex++;
    }
    return 0;
}

std::vector<dword> RecordingSink::Rgba() const {
    std::vector<dword> out(pixels.size());
    for (size_t i = 0; i < pixels.size(); i++)
        out[i] = created.indexed ? palette[pixels[i] & 0xFF] : pixels[i];
    return out;
}

// An unreadable path and an empty file both give an empty vector.
std::vector<unsigned char> ReadFileBytes(const std::string& path) {
    std::vector<unsigned char> out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return out;
    unsigned char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return out;
}

// Returns bare names, not joined paths, sorted so test order is stable. A name must be longer than
// the suffix, so a file named just the suffix is skipped.
std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix) {
    std::vector<std::string> out;
    DIR* d = opendir(folder.c_str());
    if (!d) return out;
    while (dirent* e = readdir(d)) {
        std::string n = e->d_name;
        if (n.size() > suffix.size() && n.compare(n.size() - suffix.size(), suffix.size(), suffix) == 0)
            out.push_back(n);
    }
    closedir(d);
    std::sort(out.begin(), out.end());
    return out;
}

// ---- libpng ---------------------------------------------------------------------------------

namespace {
// Read cursor shared by the libpng and giflib readers.
struct MemReader {
    const unsigned char* p;
    size_t left;
};
void PngRead(png_structp png, png_bytep out, png_size_t n) {
    MemReader* r = static_cast<MemReader*>(png_get_io_ptr(png));
    // A short read raises png_error, which PngQuietError turns into a longjmp back to the caller's
    // setjmp.
    if (n > r->left) png_error(png, "short");
    memcpy(out, r->p, n);
    r->p += n;
    r->left -= n;
}
void PngWrite(png_structp png, png_bytep data, png_size_t n) {
    auto* v = static_cast<std::vector<unsigned char>*>(png_get_io_ptr(png));
    v->insert(v->end(), data, data + n);
}
void PngFlush(png_structp) {}
void PngSilent(png_structp, png_const_charp) {}
// libpng requires its error handler not to return, so it jumps to the buffer set by png_jmpbuf.
[[noreturn]] void PngQuietError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
} // namespace

RefImage RefDecodePng(const std::vector<unsigned char>& data) {
    RefImage img;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngSilent);
    png_infop info = png_create_info_struct(png);
    MemReader r{data.data(), data.size()};
    std::vector<png_bytep> rows;
    std::vector<unsigned char> buf;
    // Must run before any libpng call that can fail. rows and buf are declared above it, so the
    // jump never crosses their construction.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        img.ok = false;
        return img;
    }
    png_set_read_fn(png, &r, PngRead);
    // Bad CRCs are ignored and the data is used, so the reference still decodes files with damaged
    // checksums.
    png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
    png_read_info(png, info);
    png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
    // These transforms bring every PNG to 8-bit RGBA: 16-bit samples are cut to 8, palettes,
    // low-depth grey and tRNS are expanded, grey becomes RGB, and an opaque alpha is added where
    // none exists.
    png_set_strip_16(png);
    png_set_expand(png);
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    // Lets png_read_image deliver finished rows for Adam7 images after all passes.
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    buf.resize((size_t)w * h * 4);
    rows.resize(h);
    for (png_uint_32 y = 0; y < h; y++)
        rows[y] = buf.data() + (size_t)y * w * 4;
    png_read_image(png, rows.data());
    png_destroy_read_struct(&png, &info, nullptr);
    img.ok = true;
    img.width = w;
    img.height = h;
    img.px.resize((size_t)w * h);
    // Bytes R,G,B,A become 0xAABBGGRR.
    for (size_t i = 0; i < img.px.size(); i++)
        img.px[i] = (dword)buf[i * 4] | (dword)buf[i * 4 + 1] << 8 | (dword)buf[i * 4 + 2] << 16 |
                    (dword)buf[i * 4 + 3] << 24;
    return img;
}

std::vector<unsigned char> EncodePng(const PngSpec& s, const std::vector<unsigned char>& samples,
                                     const std::vector<unsigned char>& plte) {
    std::vector<unsigned char> out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngQuietError, PngSilent);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &out, PngWrite, PngFlush);
    png_set_IHDR(png, info, s.width, s.height, s.depth, s.colourType,
                 s.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!plte.empty()) {
        std::vector<png_color> pal(plte.size() / 3);
        for (size_t i = 0; i < pal.size(); i++)
            pal[i] = {plte[i * 3], plte[i * 3 + 1], plte[i * 3 + 2]};
        png_set_PLTE(png, info, pal.data(), (int)pal.size());
    }
    if (!s.trns.empty()) {
        // For a palette image tRNS is one alpha byte per index. For other types it is big-endian
        // 16-bit sample values: two bytes for grey, six for RGB, so {0x00,0x80} is grey 128.
        if (s.colourType == 3) {
            png_set_tRNS(png, info, s.trns.data(), (int)s.trns.size(), nullptr);
        } else {
            png_color_16 c{};
            if (s.colourType == 0) {
                c.gray = (png_uint_16)(s.trns[0] << 8 | s.trns[1]);
            } else {
                c.red = (png_uint_16)(s.trns[0] << 8 | s.trns[1]);
                c.green = (png_uint_16)(s.trns[2] << 8 | s.trns[3]);
                c.blue = (png_uint_16)(s.trns[4] << 8 | s.trns[5]);
            }
            png_set_tRNS(png, info, nullptr, 0, &c);
        }
    }
    // Zero keeps libpng's default filter choice, and a zero idatSize keeps the default buffer
    // size, which bounds each IDAT chunk.
    if (s.filters) png_set_filter(png, PNG_FILTER_TYPE_BASE, s.filters);
    if (s.idatSize) png_set_compression_buffer_size(png, s.idatSize);
    png_write_info(png, info);
    // A palette image has 1 channel. Bit 2 means 3 colour channels, else 1, and bit 4 adds alpha,
    // so type 6 gives 4 and type 4 gives 2.
    int channels = s.colourType == 3 ? 1 : (s.colourType & 2 ? 3 : 1) + (s.colourType & 4 ? 1 : 0);
    // Rows are rounded up to whole bytes: 5 one-bit grey pixels give (5+7)/8 = 1 byte. samples
    // must hold rowBytes*height bytes.
    size_t rowBytes = ((size_t)s.width * channels * s.depth + 7) / 8;
    std::vector<png_bytep> rows(s.height);
    for (dword y = 0; y < s.height; y++)
        rows[y] = const_cast<unsigned char*>(samples.data()) + rowBytes * y;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

// ---- libjpeg --------------------------------------------------------------------------------

namespace {
// mgr comes first so the err pointer libjpeg passes back can be cast to JpegErr.
struct JpegErr {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
void JpegFail(j_common_ptr c) {
    // Replaces libjpeg's default error_exit, which ends the process.
    longjmp(reinterpret_cast<JpegErr*>(c->err)->jump, 1);
}
void JpegQuiet(j_common_ptr, int) {}
} // namespace

RefImage RefDecodeJpeg(const std::vector<unsigned char>& data) {
    RefImage img;
    jpeg_decompress_struct c;
    JpegErr err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    err.mgr.emit_message = JpegQuiet;
    std::vector<unsigned char> line;
    // On failure a fresh RefImage is returned, not the partly filled one.
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&c);
        return RefImage();
    }
    jpeg_create_decompress(&c);
    jpeg_mem_src(&c, data.data(), (unsigned long)data.size());
    jpeg_read_header(&c, TRUE);
    // Three-component files are always read as YCbCr, whatever their markers say.
    if (c.num_components == 3) c.jpeg_color_space = JCS_YCbCr;
    c.out_color_space = c.num_components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Pins the integer DCT and turns off fancy upsampling and block smoothing, so the output does
    // not rest on library defaults.
    c.dct_method = JDCT_ISLOW;
    c.do_fancy_upsampling = FALSE;
    c.do_block_smoothing = FALSE;
    jpeg_start_decompress(&c);
    img.width = c.output_width;
    img.height = c.output_height;
    img.px.resize((size_t)img.width * img.height);
    line.resize((size_t)img.width * c.output_components);
    while (c.output_scanline < c.output_height) {
        // Taken before the read, because jpeg_read_scanlines advances output_scanline.
        dword y = c.output_scanline;
        JSAMPROW row = line.data();
        jpeg_read_scanlines(&c, &row, 1);
        for (dword x = 0; x < img.width; x++) {
            // Grey is copied into all three colour bytes by multiplying by 0x010101.
            if (c.output_components == 1)
                img.px[(size_t)y * img.width + x] = 0xFF000000u | line[x] * 0x010101u;
            else
                img.px[(size_t)y * img.width + x] =
                    0xFF000000u | (dword)line[x * 3 + 2] << 16 | (dword)line[x * 3 + 1] << 8 | line[x * 3];
        }
    }
    jpeg_finish_decompress(&c);
    jpeg_destroy_decompress(&c);
    img.ok = true;
    return img;
}

std::vector<unsigned char> EncodeJpeg(const JpegSpec& s, const std::vector<unsigned char>& samples) {
    jpeg_compress_struct c;
    JpegErr err;
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegFail;
    // jpeg_mem_dest allocates this buffer, and it is freed on both the error and success paths.
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        free(mem);
        return {};
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &mem, &size);
    c.image_width = s.width;
    c.image_height = s.height;
    c.input_components = s.components;
    c.in_color_space = s.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // Must follow in_color_space, which jpeg_set_defaults reads.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, s.quality, TRUE);
    if (s.components == 3) {
        c.comp_info[0].h_samp_factor = s.hLuma;
        c.comp_info[0].v_samp_factor = s.vLuma;
    }
    // Zero means no restart markers.
    c.restart_interval = s.restartInterval;
    if (s.progressive) jpeg_simple_progression(&c);
    // Scan 1 holds component 0 alone and scan 2 holds components 1 and 2, each over coefficients 0
    // to 63 with no successive approximation. The array is static because libjpeg keeps the
    // scan_info pointer until compression ends.
    static jpeg_scan_info separate[2] = {{1, {0, 0, 0, 0}, 0, 63, 0, 0}, {2, {1, 2, 0, 0}, 0, 63, 0, 0}};
    // Set after jpeg_simple_progression, so with both options the two-scan script replaces the
    // progressive one.
    if (s.separateScans && s.components == 3) {
        c.scan_info = separate;
        c.num_scans = 2;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row =
            const_cast<unsigned char*>(samples.data()) + (size_t)c.next_scanline * s.width * s.components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::vector<unsigned char> out(mem, mem + size);
    free(mem);
    return out;
}

// ---- giflib ---------------------------------------------------------------------------------

namespace {
int GifReadMem(GifFileType* g, GifByteType* out, int n) {
    MemReader* r = static_cast<MemReader*>(g->UserData);
    // At the end of the data it returns fewer bytes than asked instead of failing, and giflib
    // reports the shortfall.
    size_t k = std::min((size_t)n, r->left);
    memcpy(out, r->p, k);
    r->p += k;
    r->left -= k;
    return (int)k;
}
int GifWriteMem(GifFileType* g, const GifByteType* data, int n) {
    auto* v = static_cast<std::vector<unsigned char>*>(g->UserData);
    v->insert(v->end(), data, data + n);
    return n;
}
} // namespace

RefImage RefDecodeGif(const std::vector<unsigned char>& data) {
    RefImage img;
    MemReader r{data.data(), data.size()};
    int error = 0;
    GifFileType* g = DGifOpen(&r, GifReadMem, &error);
    if (!g) return img;
    // Only the first frame is decoded; a file with no frames counts as a failure.
    if (DGifSlurp(g) != GIF_OK || g->ImageCount < 1) {
        DGifCloseFile(g, &error);
        return img;
    }
    img.width = g->SWidth;
    img.height = g->SHeight;
    img.px.assign((size_t)img.width * img.height, 0);
    SavedImage& s = g->SavedImages[0];
    ColorMapObject* map = s.ImageDesc.ColorMap ? s.ImageDesc.ColorMap : g->SColorMap;
    GraphicsControlBlock gcb;
    // Preset to no transparency, so the value means none if the lookup for image 0 fills nothing.
    gcb.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(g, 0, &gcb);
    const GifImageDesc& d = s.ImageDesc;
    for (int y = 0; y < d.Height; y++)
        for (int x = 0; x < d.Width; x++) {
            int sx = d.Left + x, sy = d.Top + y;
            // Frame pixels beyond the logical screen are skipped.
            if (sx >= (int)img.width || sy >= (int)img.height) continue;
            int idx = s.RasterBits[(size_t)y * d.Width + x];
            dword c = 0;
            // An index past the table, or no table at all, gives opaque black.
            if (map && idx < map->ColorCount) {
                GifColorType col = map->Colors[idx];
                c = 0xFF000000u | (dword)col.Blue << 16 | (dword)col.Green << 8 | col.Red;
            } else {
                c = 0xFF000000u;
            }
            // The transparent index keeps its RGB but gets alpha 0.
            if (idx == gcb.TransparentColor) c &= 0x00FFFFFFu;
            img.px[(size_t)sy * img.width + sx] = c;
        }
    DGifCloseFile(g, &error);
    img.ok = true;
    return img;
}

std::vector<unsigned char> EncodeGif(int screenW, int screenH, const std::vector<unsigned char>& globalTable,
                                     const GifFrameSpec& f) {
    std::vector<unsigned char> out;
    int error = 0;
    GifFileType* g = EGifOpen(&out, GifWriteMem, &error);
    if (!g) return out;
    auto makeMap = [](const std::vector<unsigned char>& t) -> ColorMapObject* {
        if (t.empty()) return nullptr;
        // GIF tables must have a power-of-two size of at least 2, so 5 entries become 8, padded
        // with black.
        int n = (int)t.size() / 3, size = 2;
        while (size < n)
            size *= 2;
        std::vector<GifColorType> cols(size, GifColorType{0, 0, 0});
        for (int i = 0; i < n; i++)
            cols[i] = {t[i * 3], t[i * 3 + 1], t[i * 3 + 2]};
        return GifMakeMapObject(size, cols.data());
    };
    ColorMapObject* global = makeMap(globalTable);
    ColorMapObject* local = makeMap(f.localTable);
    // Marks the file as GIF89a, which extension blocks need.
    EGifSetGifVersion(g, true);
    EGifPutScreenDesc(g, screenW, screenH, 8, 0, global);
    // A negative transparent index writes no graphics control block.
    if (f.transparent >= 0) {
        GraphicsControlBlock gcb{};
        gcb.TransparentColor = f.transparent;
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, (int)n, ext);
    }
    EGifPutImageDesc(g, f.left, f.top, f.width, f.height, f.interlace, local);
    // Rows go out in file order: for an interlaced image, in pass order.
    std::vector<int> order;
    if (f.interlace) {
        // The four interlace passes in file order: height 5 gives rows 0, 4, 2, 1, 3.
        const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
        for (int p = 0; p < 4; p++)
            for (int y = start[p]; y < f.height; y += step[p])
                order.push_back(y);
    } else {
        for (int y = 0; y < f.height; y++)
            order.push_back(y);
    }
    for (int y : order)
        EGifPutLine(g, const_cast<unsigned char*>(f.indices.data()) + (size_t)y * f.width, f.width);
    EGifCloseFile(g, &error);
    GifFreeMapObject(global);
    GifFreeMapObject(local);
    return out;
}
