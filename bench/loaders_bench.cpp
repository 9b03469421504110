// Image decoding speed of the engine's loaders against libpng, libjpeg-turbo (its SIMD off) and
// giflib, from memory, on a game-sized 320x240 picture and a 2048x2048 one; into a plain row sink
// and into a 32-bit surface.
#include "loader_support.h"
#include "surface_fixture.h"

#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <csetjmp>
#include <map>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

namespace {

// libjpeg-turbo reads this when it first decodes: compare with its portable C code.
[[maybe_unused]] const int kNoSimd = setenv("JSIMD_FORCENONE", "1", 1);

using Bytes = std::vector<unsigned char>;

// A picture like a game's: gradients, flat panels, outlined shapes and some noise.
Bytes GamePicture(dword w, dword h) {
    // Three bytes of RGB per pixel, row by row. Red rises with x and green with y; blue stays 128.
    // For example, x = 160 of 320 gives r = 127.
    Bytes rgb((size_t)w * h * 3);
    unsigned seed = 12345;
    for (dword y = 0; y < h; y++)
        for (dword x = 0; x < w; x++) {
            unsigned char* p = &rgb[((size_t)y * w + x) * 3];
            int r = (int)(x * 255 / w), g = (int)(y * 255 / h), b = 128;
            // One 40x30 cell in four (where the column and row cell numbers sum to a multiple of
            // 4) becomes a flat dark panel.
            if (((x / 40) + (y / 30)) % 4 == 0) r = g = b = 40;
            int32_t dx = (int32_t)(x % 96) - 48, dy = (int32_t)(y % 96) - 48;
            // Each 96x96 tile has a filled disc of squared radius under 900 (radius 30), centred
            // at (48, 48), with a black ring out to a squared radius of 999.
            if (dx * dx + dy * dy < 900) {
                r = 220;
                g = 180;
                b = 30;
            } else if (dx * dx + dy * dy < 1000) {
                r = g = b = 0;
            }
            // A linear congruential step from a fixed seed, so the picture is the same on every
            // run. n takes 3 bits, giving noise from -4 to 3 that is added to all three channels
            // and clamped to 0..255.
            seed = seed * 1103515245u + 12345u;
            int n = (int)((seed >> 16) & 7) - 4;
            p[0] = (unsigned char)std::min(255, std::max(0, r + n));
            p[1] = (unsigned char)std::min(255, std::max(0, g + n));
            p[2] = (unsigned char)std::min(255, std::max(0, b + n));
        }
    return rgb;
}

struct Files {
    Bytes png, jpeg, gif;
};

// Builds and caches the three encoded files per size. A size of 320 means 320x240; any other size
// is square. The returned reference stays valid because std::map does not move its entries when
// others are inserted.
const Files& FilesFor(dword size) {
    static std::map<dword, Files> cache;
    auto it = cache.find(size);
    if (it != cache.end()) return it->second;
    dword w = size == 320 ? 320 : size, h = size == 320 ? 240 : size;
    Bytes rgb = GamePicture(w, h);
    Files f;
    PngSpec ps;
    ps.width = w;
    ps.height = h;
    // Colour type 2 is PNG's RGB without alpha, matching the 3-byte pixels.
    ps.colourType = 2;
    f.png = EncodePng(ps, rgb);
    JpegSpec js;
    js.width = w;
    js.height = h;
    js.quality = 90;
    f.jpeg = EncodeJpeg(js, rgb);
    // 256 colours: 8 red x 8 green x 4 blue levels.
    GifFrameSpec gs;
    gs.width = (int)w;
    gs.height = (int)h;
    gs.indices.resize((size_t)w * h);
    // Index = red's top 3 bits << 5 | green's top 3 bits << 2 | blue's top 2 bits. For example,
    // (220, 180, 30) gives 6 << 5 | 5 << 2 | 0 = 212.
    for (size_t i = 0; i < gs.indices.size(); i++)
        gs.indices[i] =
            (unsigned char)((rgb[i * 3] >> 5) << 5 | (rgb[i * 3 + 1] >> 5) << 2 | rgb[i * 3 + 2] >> 6);
    Bytes table;
    // Entry i maps the index back: red and green levels step by 36 (0 to 252) and blue by 85 (0 to
    // 255). Entry 212 becomes (216, 180, 0).
    for (int i = 0; i < 256; i++) {
        table.push_back((unsigned char)((i >> 5) * 36));
        table.push_back((unsigned char)(((i >> 2) & 7) * 36));
        table.push_back((unsigned char)((i & 3) * 85));
    }
    f.gif = EncodeGif((int)w, (int)h, table, gs);
    // Stores a copy in the cache and returns a reference to that entry.
    return cache[size] = f;
}

enum Fmt { PNG_, JPEG_, GIF_ };

const Bytes& DataOf(Fmt fmt, dword size) {
    const Files& f = FilesFor(size);
    return fmt == PNG_ ? f.png : fmt == JPEG_ ? f.jpeg : f.gif;
}

// ---- The engine's loaders -------------------------------------------------------------------

void OursRows(benchmark::State& state, Fmt fmt) {
    // Each iteration builds a new sink and decoder, so their setup is timed along with the decode.
    // The sink's store flag is cleared, and a nonzero result marks the benchmark skipped.
    const Bytes& data = DataOf(fmt, (dword)state.range(0));
    for (auto _ : state) {
        RecordingSink sink;
        sink.store = false;
        int32_t r;
        if (fmt == PNG_) {
            QLoader_PNG l;
            r = l.Decode(&sink, data.data(), (dword)data.size(), 6, 0);
        } else if (fmt == JPEG_) {
            QLoader_JPG l;
            r = l.Decode(&sink, data.data(), (dword)data.size(), 6, 0);
        } else {
            QLoader_GIF l;
            r = l.Decode(&sink, data.data(), (dword)data.size(), 6, 0);
        }
        if (r != 0) state.SkipWithError("decode failed");
        benchmark::DoNotOptimize(sink.pixelsReceived);
    }
}

// Registers the three loaders with the display, so that Q2DSurface::LoadImage can choose one for
// the data it is given.
struct SurfaceCore : TestCore {
    SurfaceCore() {
        display.RegisterLoader(new QLoader_PNG);
        display.RegisterLoader(new QLoader_JPG);
        display.RegisterLoader(new QLoader_GIF);
    }
};

void OursSurface(benchmark::State& state, Fmt fmt) {
    const Bytes& data = DataOf(fmt, (dword)state.range(0));
    SurfaceCore core;
    for (auto _ : state) {
        Q2DSurface s;
        s.LinkQCD(&core.qcd);
        // Decodes into a 32-bit XRGB8888 surface. A new surface is built every iteration, so its
        // allocation is timed as well. The const_cast is needed because LoadImage takes a
        // non-const pointer.
        if (s.LoadImage(const_cast<unsigned char*>(data.data()), (dword)data.size(), QFMT_XRGB8888, 0) != 0)
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(s.pixels);
    }
}

// ---- Reference decoders into a row buffer ---------------------------------------------------

struct Mem {
    const unsigned char* p;
    size_t left;
};

// libpng's read callback. A request larger than what is left calls png_error, which longjmps back
// to the setjmp in RefPng.
void PngReadMem(png_structp png, png_bytep out, png_size_t n) {
    Mem* m = static_cast<Mem*>(png_get_io_ptr(png));
    if (n > m->left) png_error(png, "short");
    std::memcpy(out, m->p, n);
    m->p += n;
    m->left -= n;
}

// The setjmp must be set before any libpng call that can fail. On an error it destroys the structs
// and leaves the loop, so a failed benchmark does not repeat.
void RefPng(benchmark::State& state) {
    const Bytes& data = DataOf(PNG_, (dword)state.range(0));
    std::vector<unsigned char> row;
    for (auto _ : state) {
        png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        if (setjmp(png_jmpbuf(png))) {
            state.SkipWithError("libpng failed");
            png_destroy_read_struct(&png, &info, nullptr);
            break;
        }
        Mem m{data.data(), data.size()};
        png_set_read_fn(png, &m, PngReadMem);
        // Ignores CRC errors and uses the data, as libpng's quiet-use action does.
        png_set_crc_action(png, PNG_CRC_QUIET_USE, PNG_CRC_QUIET_USE);
        png_read_info(png, info);
        // Adds a fourth byte of 0xFF after each RGB pixel, so the rows come out 4 bytes per pixel
        // like the engine's 32-bit output. The row buffer is sized to match.
        png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
        png_read_update_info(png, info);
        png_uint_32 w = png_get_image_width(png, info), h = png_get_image_height(png, info);
        row.resize((size_t)w * 4);
        for (png_uint_32 y = 0; y < h; y++)
            png_read_row(png, row.data(), nullptr);
        benchmark::DoNotOptimize(row.data());
        png_destroy_read_struct(&png, &info, nullptr);
    }
}

// mgr must stay the first member: libjpeg holds a pointer to it, and JFail casts that pointer back
// to the whole JErr to reach the jump buffer.
struct JErr {
    jpeg_error_mgr mgr;
    jmp_buf jump;
};
// Replaces libjpeg's error_exit, which must not return, with a longjmp to RefJpeg's setjmp.
void JFail(j_common_ptr c) {
    longjmp(reinterpret_cast<JErr*>(c->err)->jump, 1);
}

void RefJpeg(benchmark::State& state) {
    const Bytes& data = DataOf(JPEG_, (dword)state.range(0));
    std::vector<unsigned char> row;
    for (auto _ : state) {
        jpeg_decompress_struct c;
        JErr err;
        c.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = JFail;
        if (setjmp(err.jump)) {
            state.SkipWithError("libjpeg failed");
            jpeg_destroy_decompress(&c);
            break;
        }
        jpeg_create_decompress(&c);
        jpeg_mem_src(&c, data.data(), (unsigned long)data.size());
        jpeg_read_header(&c, TRUE);
        // The accurate integer DCT and plain upsampling. RGBX output, a libjpeg-turbo colour
        // space, gives 4 bytes per pixel, like the PNG path.
        c.dct_method = JDCT_ISLOW;
        c.do_fancy_upsampling = FALSE;
        c.out_color_space = JCS_EXT_RGBX;
        jpeg_start_decompress(&c);
        row.resize((size_t)c.output_width * 4);
        // Each call decodes the next scanline into the same one-row buffer, until all
        // output_height rows have been read.
        while (c.output_scanline < c.output_height) {
            JSAMPROW r = row.data();
            jpeg_read_scanlines(&c, &r, 1);
        }
        benchmark::DoNotOptimize(row.data());
        jpeg_finish_decompress(&c);
        jpeg_destroy_decompress(&c);
    }
}

// giflib's read callback. It copies at most what is left and returns the number of bytes copied,
// which is less than n near the end of the data.
int GifReadMem(GifFileType* g, GifByteType* out, int n) {
    Mem* m = static_cast<Mem*>(g->UserData);
    size_t k = std::min((size_t)n, m->left);
    std::memcpy(out, m->p, k);
    m->p += k;
    m->left -= k;
    return (int)k;
}

void RefGif(benchmark::State& state) {
    const Bytes& data = DataOf(GIF_, (dword)state.range(0));
    std::vector<unsigned char> row;
    for (auto _ : state) {
        Mem m{data.data(), data.size()};
        int error = 0;
        GifFileType* g = DGifOpen(&m, GifReadMem, &error);
        GifRecordType type;
        bool done = false;
        // Walks records until the first image is decoded. Extensions are skipped by reading their
        // sub-blocks until ext comes back null, and any other record, such as the trailer, stops
        // the walk.
        while (g && !done && DGifGetRecordType(g, &type) == GIF_OK) {
            if (type == IMAGE_DESC_RECORD_TYPE) {
                DGifGetImageDesc(g);
                row.resize((size_t)g->Image.Width);
                for (int y = 0; y < g->Image.Height; y++)
                    DGifGetLine(g, row.data(), g->Image.Width);
                done = true;
            } else if (type == EXTENSION_RECORD_TYPE) {
                int code;
                GifByteType* ext;
                DGifGetExtension(g, &code, &ext);
                while (ext)
                    DGifGetExtensionNext(g, &ext);
            } else {
                break;
            }
        }
        // Marks the benchmark skipped if no image was decoded, whether the open, a record or the
        // walk failed.
        if (!done) state.SkipWithError("giflib failed");
        benchmark::DoNotOptimize(row.data());
        DGifCloseFile(g, &error);
    }
}

} // namespace

// Argument: 320 (a 320x240 picture) or 2048 (2048x2048).
BENCHMARK_CAPTURE(OursRows, png, PNG_)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
// Each line registers one benchmark per size argument, for example "OursSurface/png/320" and
// "OursSurface/png/2048".
BENCHMARK_CAPTURE(OursSurface, png, PNG_)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefPng)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursRows, jpeg, JPEG_)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursSurface, jpeg, JPEG_)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefJpeg)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursRows, gif, GIF_)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(OursSurface, gif, GIF_)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
BENCHMARK(RefGif)->Arg(320)->Arg(2048)->Unit(benchmark::kMicrosecond);
