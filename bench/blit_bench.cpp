// Blit kernels, fills, format conversion and the flip, each beside memcpy/memset over the same
// bytes so that the ratios hold on any machine. The kernels are measured in both builds: the
// portable loops, which the handheld runs, and the AVX2 ones.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_core.h"
#include "q2dsurface.h"
#include "qarn_types.h"
#include "qblit_kernels.h"
#include "qdisplay.h"
#include "qmemory.h"

namespace {

using Core = BenchCore;

// Function-local static, so the core is built on the first call, and that call only happens inside
// a running benchmark, after the setenv at the end of this namespace. Every surface here links to
// this one core's qcd, and BM_Flip reopens its display.
Core& TheCore() {
    static Core core;
    return core;
}

// Maps a format number to bytes per pixel: 1 gives 1, 2 to 4 give 2, 5 gives 3, and 6 or anything
// else gives 4. These follow kFormatNames' "8", "12", "15", "16", "24", "32"; for example, format
// 3 ("15") takes 2 bytes.
int BytesOf(int f) {
    return f == 1 ? 1 : f <= 4 ? 2 : f == 5 ? 3 : 4;
}

// Writes pseudo-random pixels, the same for a given seed, across the whole pitch rather than just
// the width. The byte offset (y * pitch + x) * b treats pitch as a count of pixels.
void Fill(Q2DSurface& s, unsigned seed, uint32_t key, bool keyed) {
    std::mt19937 rng(seed);
    int b = BytesOf(s.format);
    // Keeps the value within the format's colour bits. Any format not listed, 24-bit and 32-bit
    // alike, gets 24 bits, so the top byte of a 32-bit pixel is always zero.
    uint32_t mask = s.format == QFMT_RGB444   ? 0xFFF
                    : s.format == QFMT_RGB555 ? 0x7FFF
                    : s.format == QFMT_RGB565 ? 0xFFFF
                    : s.format == QFMT_INDEX8 ? 0xFF
                                              : 0xFFFFFF;
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.pitch; ++x) {
            // When keyed, one draw picks the key about one time in four, and a second draw gives
            // the colour otherwise. When unkeyed, the && skips the first draw, so the same seed
            // gives a different sequence keyed and unkeyed.
            uint32_t v = keyed && rng() % 4 == 0 ? key : rng() & mask;
            // Copies the first b bytes of v's storage into the pixel, so an 8-bit pixel gets one
            // byte and a 24-bit pixel gets three.
            std::memcpy(s.pixels + (size_t(y) * s.pitch + x) * b, &v, size_t(b));
        }
}

// A same-sized, same-format destination and source, both linked to the shared core. The source's
// key is set before Fill, so the keyed pixels Fill writes are exactly that key. The destination
// gets unkeyed noise from a different seed.
struct Pair {
    Q2DSurface dst, src;
    Pair(int f, int32_t w, int32_t h, bool keyed) {
        dst.LinkQCD(&TheCore().qcd);
        src.LinkQCD(&TheCore().qcd);
        dst.Create(w, h, uint8_t(f), 1);
        src.Create(w, h, uint8_t(f), 1);
        // Format 2 keeps 12 bits of the key (0x0841 & 0xFFF = 0x841); every other format keeps
        // 0x0841.
        src.colorKey = 0x0841 & (f == 2 ? 0xFFF : 0xFFFF);
        Fill(src, 1, src.colorKey, keyed);
        Fill(dst, 2, 0, false);
    }
};

// memcpy of the bytes one 320x240 blit moves.
void BM_Memcpy(benchmark::State& st) {
    // Bytes in one 320x240 surface at st.range(0) bytes per pixel; for example, 2 gives 153600.
    // ClobberMemory keeps the copy from being removed as unused.
    size_t n = size_t(320) * 240 * size_t(st.range(0));
    std::vector<unsigned char> a(n, 1), b(n, 2);
    for (auto _ : st) {
        std::memcpy(a.data(), b.data(), n);
        benchmark::ClobberMemory();
    }
    // Counted the same way as the blit benchmarks, so the reported throughputs can be compared
    // directly.
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

// memcpy of the bytes of the 319-pixel-wide sub-rectangle, in one block.
void BM_Memcpy319(benchmark::State& st) {
    // 319 * 240 * bpp bytes as one contiguous block: the cost BM_BltRows would have if its rows
    // were not split.
    size_t n = size_t(319) * 240 * size_t(st.range(0));
    std::vector<unsigned char> a(n, 1), b(n, 2);
    for (auto _ : st) {
        std::memcpy(a.data(), b.data(), n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

void BM_Memset(benchmark::State& st) {
    size_t n = size_t(320) * 240 * size_t(st.range(0));
    std::vector<unsigned char> a(n, 1);
    for (auto _ : st) {
        std::memset(a.data(), 0x5A, n);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(n));
}

// BltFast of a whole 320x240 surface with the flags and property.
void BM_Blt(benchmark::State& st, int f, int32_t flags, dword property) {
    // Bit 0 of flags marks the keyed variants in RegisterAll's table, and only those get a source
    // with key pixels in it.
    Pair p(f, 320, 240, (flags & 1) != 0);
    for (auto _ : st) {
        // A null source rect blits the whole source surface to (0, 0).
        benchmark::DoNotOptimize(p.dst.BltFast(0, 0, &p.src, nullptr, flags, property));
        benchmark::ClobberMemory();
    }
    // Bytes are counted at the format's size for the full 320x240 surface.
    st.SetBytesProcessed(int64_t(st.iterations()) * 320 * 240 * BytesOf(f));
}

// A 319-pixel-wide blit (not a whole-row block move), to show the row-by-row copy.
void BM_BltRows(benchmark::State& st, int f, int32_t flags = 0) {
    // Only flags 0 and 0x01 are passed here, so a source with key pixels means the keyed copy.
    Pair p(f, 320, 240, flags != 0);
    // Columns 1 to 320 and rows 0 to 240 of the source: 319 pixels wide. Each row starts one pixel
    // in, so the rows do not form one contiguous block.
    tagRECT r{1, 0, 320, 240};
    for (auto _ : st) {
        benchmark::DoNotOptimize(p.dst.BltFast(0, 0, &p.src, &r, flags, 0));
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 319 * 240 * BytesOf(f));
}

// Fills the whole destination (null rect) with one colour.
void BM_Fill(benchmark::State& st, int f) {
    Pair p(f, 320, 240, false);
    for (auto _ : st) {
        p.dst.FillRect(nullptr, 0x00336699, 0, 0);
        benchmark::ClobberMemory();
    }
    st.SetBytesProcessed(int64_t(st.iterations()) * 320 * 240 * BytesOf(f));
}

// A glyph-sized blit: the cost of mapping, clipping and dispatch.
void BM_Glyph(benchmark::State& st, int f, int32_t flags, dword property) {
    // 64x64 surfaces with a keyed source, so every call goes through the keyed path over an 8x8
    // glyph.
    Pair p(f, 64, 64, true);
    // An 8x8 source rectangle starting at (8, 8).
    tagRECT r{8, 8, 16, 16};
    int32_t x = 0;
    for (auto _ : st) {
        benchmark::DoNotOptimize(p.dst.BltFast(x, 8, &p.src, &r, flags, property));
        // The destination x cycles through 0, 8, 16, 24 and back to 0 ((24 + 8) & 31 = 0), so
        // successive calls land at different offsets.
        x = (x + 8) & 31;
    }
    // Counted in blits rather than bytes, since 128 bytes per call is small next to the per-call
    // overhead.
    st.SetItemsProcessed(int64_t(st.iterations()));
}

// The memcpy equivalent of BM_Glyph: eight rows of 16 bytes (8 pixels at 2 bytes each), from
// column 8 into column x, with a 64-pixel row stride and the same x cycle.
void BM_Memcpy8x8(benchmark::State& st) {
    std::vector<uint16_t> a(64 * 64), b(64 * 64, 3);
    int32_t x = 0;
    for (auto _ : st) {
        for (int row = 0; row < 8; ++row)
            std::memcpy(&a[size_t((8 + row) * 64 + x)], &b[size_t((8 + row) * 64 + 8)], 16);
        benchmark::ClobberMemory();
        x = (x + 8) & 31;
    }
    st.SetItemsProcessed(int64_t(st.iterations()));
}

// BltFast between surfaces of different formats, so each iteration converts the whole 320x240
// source. Only the source is filled, since the destination is overwritten.
void BM_Convert(benchmark::State& st, int df, int sf) {
    Q2DSurface d, s;
    d.LinkQCD(&TheCore().qcd);
    s.LinkQCD(&TheCore().qcd);
    d.Create(320, 240, uint8_t(df), 1);
    s.Create(320, 240, uint8_t(sf), 1);
    Fill(s, 3, 0, false);
    for (auto _ : st) {
        benchmark::DoNotOptimize(d.BltFast(0, 0, &s, nullptr, 0, 0));
        benchmark::ClobberMemory();
    }
    // Bytes are counted at the destination format's size.
    st.SetBytesProcessed(int64_t(st.iterations()) * 320 * 240 * BytesOf(df));
}

// The frame's flip into a 16-bit framebuffer, with a 16-bit or a 32-bit back buffer.
void BM_Flip(benchmark::State& st, int displayMode) {
    // Kept across runs: the display is opened on the first call and again only when the requested
    // mode differs from the last one opened.
    static bool opened = false;
    static int mode = 0;
    Core& core = TheCore();
    if (!opened || mode != displayMode) {
        core.config.displayMode = uint8_t(displayMode);
        core.config.flags = 0x8;
        // On failure, opened stays false, so the next flip benchmark tries to open the display
        // again.
        if (core.display.Open(nullptr, &core.qcd, 32, 320, 240, true) != 0) {
            st.SkipWithError("display did not open");
            return;
        }
        opened = true;
        mode = displayMode;
    }
    // Filled once, before timing, so every Flip copies the same back-buffer contents.
    Fill(core.display.backBuffer, 4, 0, false);
    for (auto _ : st)
        core.display.Flip();
    // Counted as the 2-byte-per-pixel framebuffer written, for both back-buffer depths.
    st.SetBytesProcessed(int64_t(st.iterations()) * 320 * 240 * 2);
}

// Indexed by format number; the registration loops start at 1, so index 0 is not used there.
const char* kFormatNames[] = {"", "8", "12", "15", "16", "24", "32"};

// The kernel builds to measure: the portable loops (what the handheld runs) always, the AVX2
// ones when this processor has them. Each kernel benchmark puts its build in use first.
struct Build {
    const char* name;
    QxFillKernelTables fill;
};

std::vector<Build> Builds() {
    // The portable build is always first; an AVX2 build is added only when QxAvx2Kernels returns a
    // non-null table.
    std::vector<Build> b{{"portable", qpx::FillKernelTables}};
    if (QxFillKernelTables wide = QxAvx2Kernels()) b.push_back({"avx2", wide});
    return b;
}

// Registers one benchmark per build, named name + "/" + build name, for example
// "blt_320x240/copy/fmt16/avx2". The lambda holds copies of fn and the build, and selects the
// build's kernels before fn starts its timed loop, so each run uses its own build whatever ran
// before it.
template <typename Fn> void RegisterPerBuild(const std::string& name, Fn fn) {
    for (const Build& b : Builds()) {
        const std::string full = name + "/" + b.name;
        benchmark::RegisterBenchmark(full.c_str(), [fn, b](benchmark::State& st) {
            QxUseKernels(b.fill);
            fn(st);
        });
    }
}

void RegisterAll() {
    // Arguments 1 to 4 are bytes per pixel.
    benchmark::RegisterBenchmark("memcpy_320x240/bytes_per_pixel", BM_Memcpy)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
    benchmark::RegisterBenchmark("memcpy_319x240/bytes_per_pixel", BM_Memcpy319)
        ->Arg(1)
        ->Arg(2)
        ->Arg(3)
        ->Arg(4);
    benchmark::RegisterBenchmark("memset_320x240/bytes_per_pixel", BM_Memset)->Arg(1)->Arg(2)->Arg(3)->Arg(4);
    // The kernels' flags and property values. Every entry whose name starts with "keyed" has bit 0
    // set, which BM_Blt uses to put key pixels in the source.
    struct K {
        const char* name;
        int32_t flags;
        dword property;
    } kernels[] = {
        {"copy", 0, 0},
        {"keyed_copy", 0x01, 0},
        {"tint", 0x04, 0x00406080},
        {"keyed_tint", 0x05, 0x00406080},
        {"keyed_solid", 0x03, 0x00406080},
        {"colourise", 0x06, 0x00406080},
        {"opacity_100", 0x08, 100},
        {"keyed_opacity_100", 0x09, 100},
        {"opacity_128_shift", 0x08, 128},
        {"keyed_opacity_192_shift", 0x09, 192},
        {"additive", 0x10, 0},
        {"keyed_additive", 0x11, 0},
        {"subtractive", 0x20, 0},
        {"keyed_subtractive", 0x21, 0},
        {"additive_opacity_100", 0x18, 100},
    };
    // Every format from 1 to 6 gets every kernel, the two 319-wide copies and a fill. For example,
    // f = 4 with "tint" registers "blt_320x240/tint/fmt16" once per build.
    for (int f = 1; f <= 6; ++f) {
        for (const K& k : kernels) {
            std::string name = std::string("blt_320x240/") + k.name + "/fmt" + kFormatNames[f];
            RegisterPerBuild(name, [f, k](benchmark::State& st) { BM_Blt(st, f, k.flags, k.property); });
        }
        std::string rows = std::string("blt_319x240_rows/copy/fmt") + kFormatNames[f];
        RegisterPerBuild(rows, [f](benchmark::State& st) { BM_BltRows(st, f); });
        std::string keyedRows = std::string("blt_319x240_rows/keyed_copy/fmt") + kFormatNames[f];
        RegisterPerBuild(keyedRows, [f](benchmark::State& st) { BM_BltRows(st, f, 0x01); });
        // Registered once rather than per build, so it runs with whichever kernels the last
        // per-build benchmark selected.
        std::string fill = std::string("fill_320x240/solid/fmt") + kFormatNames[f];
        benchmark::RegisterBenchmark(fill.c_str(), [f](benchmark::State& st) { BM_Fill(st, f); });
    }
    benchmark::RegisterBenchmark("memcpy_8x8/fmt16", BM_Memcpy8x8);
    // Long literals converted to int32_t, so the names are "flags0", "flags1" and "flags9". Each
    // runs on format 4 with property 100.
    for (int32_t flags : {0L, 1L, 0x09L}) {
        std::string name = "blt_8x8/flags" + std::to_string(flags) + "/fmt16";
        RegisterPerBuild(name, [flags](benchmark::State& st) { BM_Glyph(st, 4, flags, 100); });
    }
    // Every ordered pair of distinct formats with the destination from 2 to 6, so 8-bit is never a
    // destination: 6 x 5 pairs minus the 5 equal ones gives 25, for example
    // "convert_320x240/16_from_32".
    for (int sf = 1; sf <= 6; ++sf)
        for (int df = 2; df <= 6; ++df) {
            if (df == sf) continue;
            std::string name =
                std::string("convert_320x240/") + kFormatNames[df] + "_from_" + kFormatNames[sf];
            RegisterPerBuild(name, [df, sf](benchmark::State& st) { BM_Convert(st, df, sf); });
        }
    benchmark::RegisterBenchmark("flip_320x240/back16_to_fb16",
                                 [](benchmark::State& st) { BM_Flip(st, 32); });
    benchmark::RegisterBenchmark("flip_320x240/back32_to_fb16", [](benchmark::State& st) { BM_Flip(st, 6); });
}

// Runs during static initialisation, before main starts the benchmarks. With overwrite 0, setenv
// keeps a GP2X_HEADLESS value already in the environment. The int itself is not used.
const int registered = (setenv("GP2X_HEADLESS", "1", 0), RegisterAll(), 0);

} // namespace
