// Image loaders: the memory reader, the callback protocol, and every format against reference
// decoders and the conformance corpus.
#include "loader_support.h"

#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_jpg_decoder.h"
#include "qloader_png.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

// Root folder of the conformance corpus, given by the build.
const std::string kCorpus = QARN_CORPUS_DIR;

using Bytes = std::vector<unsigned char>;

// Runs loader L once over the whole buffer with the sink. Format 6 and no flags unless given, as
// every small fixture uses.
template <class L> int32_t Load(const Bytes& data, RecordingSink& sink, byte format = 6, dword flags = 0) {
    L loader;
    return loader.Decode(&sink, data.data(), (dword)data.size(), format, flags);
}

// Largest per-channel difference between two pictures of the same size.
int MaxChannelDiff(const std::vector<dword>& a, const std::vector<dword>& b) {
    // Compares all four bytes of each word, alpha included, but only over the shorter length, so a
    // size mismatch is not caught here.
    int worst = 0;
    for (size_t i = 0; i < a.size() && i < b.size(); i++)
        for (int s = 0; s < 32; s += 8) {
            int d = std::abs((int)((a[i] >> s) & 0xFF) - (int)((b[i] >> s) & 0xFF));
            if (d > worst) worst = d;
        }
    return worst;
}

Bytes Pattern(size_t n, unsigned seed) {
    Bytes out(n);
    // Nearby seeds are spread by the multiplication so they give different streams. Each step is a
    // 32-bit linear congruential update with the byte taken from bits 16 to 23, so a seed yields
    // the same bytes on every run.
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; i++) {
        x = x * 1103515245u + 12345u;
        out[i] = (unsigned char)(x >> 16);
    }
    return out;
}

// A smooth picture (JPEG-friendly): gradients with a few edges.
Bytes SmoothRgb(dword w, dword h, int comps) {
    Bytes out((size_t)w * h * comps);
    for (dword y = 0; y < h; y++)
        for (dword x = 0; x < w; x++)
            for (int c = 0; c < comps; c++) {
                // A horizontal ramp scaled by (c + 1) / 3 plus a vertical ramp divided by (c + 1),
                // so the channels differ. The w > 1 and h > 1 guards keep one-pixel pictures from
                // dividing by zero. Example: w 13, x 12, c 0 gives 255 / 3 = 85 from the first
                // ramp.
                int v = (int)(x * 255 / (w > 1 ? w - 1 : 1)) * (c + 1) / 3 +
                        (int)(y * 200 / (h > 1 ? h - 1 : 1)) / (c + 1);
                // Stripes of +60 add edges; v can pass 255 and is wrapped by the mask.
                if ((x / 5 + y / 7) % 3 == 0) v += 60;
                out[((size_t)y * w + x) * comps + c] = (unsigned char)(v & 0xFF);
            }
    return out;
}

// ---- Reader ---------------------------------------------------------------------------------

TEST(LoaderReader, ReadsNeedTheirWholeWidthAndLeaveStateOnFailure) {
    const unsigned char data[7] = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77};
    // Each case seeks, reads one value of the given width and byte order, and states whether the
    // read succeeds and what it yields.
    struct Case {
        dword pos;
        bool big;
        int width;
        int ok;
        dword value;
    } cases[] = {
        {0, false, 32, 1, 0x44332211}, {0, true, 32, 1, 0x11223344}, {3, false, 32, 1, 0x77665544},
        {4, false, 32, 0, 0xDEAD},     {5, false, 16, 1, 0x7766},    {5, true, 16, 1, 0x6677},
        {6, false, 16, 0, 0xDEAD},     {6, false, 8, 1, 0x77},       {7, false, 8, 0, 0xDEAD},
        {9, false, 8, 0, 0xDEAD},
    };
    // Traced: from 4, a 32-bit read needs bytes 4 to 7 but only 4 to 6 exist, so it fails, 0xDEAD
    // stays and the position stays 4. From 5, the bytes 0x66 0x77 read as 0x7766 little-endian or
    // 0x6677 big-endian. From 9, past the end, even one byte fails.
    for (const Case& c : cases) {
        ClassQLoaderBase r;
        r.LinkData(data, sizeof(data));
        r.SetByteOrder(c.big);
        r.SeekSet(c.pos);
        int ok;
        dword value = 0xDEAD;
        if (c.width == 32) {
            ok = r.Read32(&value);
        } else if (c.width == 16) {
            word v = 0xDEAD;
            ok = r.Read16(&v);
            value = v;
        } else {
            byte v = 0xAD;
            ok = r.Read8(&v);
            // A failed Read8 is recorded as 0xDEAD here, so this path does not check whether v is
            // left alone.
            value = ok ? v : 0xDEAD;
        }
        EXPECT_EQ(ok, c.ok) << c.pos << "/" << c.width;
        EXPECT_EQ(value, c.value) << c.pos << "/" << c.width;
        // The position moves by the width in bytes only on success.
        EXPECT_EQ(r.Tell(), c.ok ? c.pos + c.width / 8 : c.pos);
    }
}

TEST(LoaderReader, ReadStreamCopiesWhatIsLeftThenFails) {
    Bytes data = Pattern(30, 1);
    ClassQLoaderBase r;
    r.LinkData(data.data(), 30);
    r.SeekSet(20);
    unsigned char out[100];
    memset(out, 0xEE, sizeof(out));
    // Asking for 100 bytes with 10 left copies those 10, answers 1 and leaves the rest of out
    // untouched.
    EXPECT_EQ(r.ReadStream(out, 100), 1);
    EXPECT_EQ(r.Tell(), 30u);
    EXPECT_EQ(memcmp(out, data.data() + 20, 10), 0);
    EXPECT_EQ(out[10], 0xEE);
    // At the end, a read of even one byte answers 0.
    EXPECT_EQ(r.ReadStream(out, 1), 0);
    EXPECT_FALSE(r.HaveData());
    // A position moved past the end by a wrapping seek never reads.
    r.SeekSet(0xFFFFFFFEu);
    dword v;
    EXPECT_EQ(r.Read32(&v), 0);
    EXPECT_EQ(r.ReadStream(out, 4), 0);
}

TEST(LoaderReader, BaseLoaderAnswersNotThisFormat) {
    ClassQLoaderBase base;
    unsigned char d[4] = {1, 2, 3, 4};
    // Both the 2D and the 3D overload answer QLDR_ERR_FORMAT, here with null surfaces.
    EXPECT_EQ(base.Start(static_cast<Q2DSurfaceBase*>(nullptr), d, 4, 6, 0), QLDR_ERR_FORMAT);
    EXPECT_EQ(base.Start(static_cast<Q3DSurface*>(nullptr), d, 4), QLDR_ERR_FORMAT);
}

// ---- Protocol (shared by every image loader) ------------------------------------------------

struct Fixture {
    // name labels failure messages; load decodes a buffer into a sink with one loader; data is
    // that loader's small file.
    const char* name;
    std::function<int32_t(const Bytes&, RecordingSink&)> load;
    Bytes data;
};

// Fixture builders, defined further down with their own formats.
Bytes SmallBmp8();
Bytes SmallGif();
Bytes SmallPng();
Bytes SmallJpeg();

// Each call builds a fresh list, so every test gets its own fixture bytes.
std::vector<Fixture> SmallFixtures() {
    return {
        {"bmp", [](const Bytes& d, RecordingSink& s) { return Load<QLoader_BMP>(d, s); }, SmallBmp8()},
        {"gif", [](const Bytes& d, RecordingSink& s) { return Load<QLoader_GIF>(d, s); }, SmallGif()},
        {"png", [](const Bytes& d, RecordingSink& s) { return Load<QLoader_PNG>(d, s); }, SmallPng()},
        {"jpeg", [](const Bytes& d, RecordingSink& s) { return Load<QLoader_JPG>(d, s); }, SmallJpeg()},
    };
}

TEST(LoaderProtocol, CreateComesFirstOnceAndItsFailureEndsTheLoad) {
    for (const Fixture& f : SmallFixtures()) {
        RecordingSink ok;
        // A well-formed fixture gives one create before any other call, at least one pixel run,
        // and format 6 handed through.
        EXPECT_EQ(f.load(f.data, ok), 0) << f.name;
        EXPECT_EQ(ok.createCalls, 1) << f.name;
        EXPECT_FALSE(ok.callBeforeCreate) << f.name;
        EXPECT_GT(ok.pixelCalls, 0) << f.name;
        EXPECT_EQ(ok.created.format, 6) << f.name;

        RecordingSink refused;
        // A create answer of 2 becomes the load's result, and no palette or pixel run follows.
        refused.createResult = 2;
        EXPECT_EQ(f.load(f.data, refused), 2) << f.name;
        EXPECT_EQ(refused.paletteCalls + refused.pixelCalls, 0) << f.name;
    }
}

TEST(LoaderProtocol, FormatAndFlagsArePassedThrough) {
    for (const Fixture& f : SmallFixtures()) {
        RecordingSink sink;
        std::unique_ptr<ClassQLoaderBase> keep;
        int32_t r;
        // Each loader is called directly here because the fixture lambdas fix format 6 and flags
        // 0.
        if (std::string(f.name) == "bmp")
            r = Load<QLoader_BMP>(f.data, sink, 4, 0x1234);
        else if (std::string(f.name) == "gif")
            r = Load<QLoader_GIF>(f.data, sink, 4, 0x1234);
        else if (std::string(f.name) == "png")
            r = Load<QLoader_PNG>(f.data, sink, 4, 0x1234);
        else
            r = Load<QLoader_JPG>(f.data, sink, 4, 0x1234);
        EXPECT_EQ(r, 0) << f.name;
        EXPECT_EQ(sink.created.format, 4) << f.name;
        // The flags reach the create info unchanged.
        EXPECT_EQ(sink.created.flags, 0x1234u) << f.name;
    }
}

TEST(LoaderProtocol, RejectedRowIsReportedAsFailure) {
    for (const Fixture& f : SmallFixtures()) {
        RecordingSink sink;
        // Calls count from 0, so the first run is accepted and the second answers 5.
        sink.failPixelCall = 1;
        sink.pixelResult = 5;
        int32_t r = f.load(f.data, sink);
        EXPECT_NE(r, 0) << f.name;
        // Two calls: one accepted, one rejected, and none after it.
        EXPECT_EQ(sink.pixelCalls, 2) << f.name << ": the load stops at the rejected row";
    }
}

TEST(LoaderProtocol, ForeignDataIsNotThisFormatForEveryLoader) {
    Bytes text(600, 'x');
    for (const Fixture& f : SmallFixtures()) {
        RecordingSink sink;
        // Foreign data never reaches create, and an empty buffer counts as foreign too.
        EXPECT_EQ(f.load(text, sink), QLDR_ERR_FORMAT) << f.name;
        EXPECT_EQ(sink.createCalls, 0) << f.name;
        RecordingSink empty;
        EXPECT_EQ(f.load(Bytes(), empty), QLDR_ERR_FORMAT) << f.name;
    }
    // The signature of one format is foreign to the others.
    for (const Fixture& a : SmallFixtures())
        for (const Fixture& b : SmallFixtures()) {
            if (a.name == b.name) continue;
            RecordingSink sink;
            // Each fixture offered to each other loader must be refused as QLDR_ERR_FORMAT.
            EXPECT_EQ(b.load(a.data, sink), QLDR_ERR_FORMAT) << a.name << " offered to " << b.name;
        }
}

// Every prefix of a small file: no crash, nothing outside the picture, and a failure unless
// enough of the file is there for the format's own rules to accept it.
TEST(LoaderProtocol, EveryPrefixOfASmallFileIsSafe) {
    for (const Fixture& f : SmallFixtures()) {
        // n stops one short of the full size, so the complete file is never part of this loop.
        for (size_t n = 0; n < f.data.size(); n++) {
            Bytes prefix(f.data.begin(), f.data.begin() + n);
            RecordingSink sink;
            int32_t r = f.load(prefix, sink);
            // Allowed results are 0 (the format's own rules accept the cut file), 1, 2, 3 and 7;
            // any other code fails the test.
            EXPECT_TRUE(r == 0 || r == 1 || r == 2 || r == 3 || r == 7) << f.name << " " << n << ": " << r;
            EXPECT_FALSE(sink.callBeforeCreate) << f.name << " " << n;
            if (r == 0) {
                // A success implies the target was created.
                EXPECT_TRUE(sink.wasCreated);
            }
            if (n < 8) {
                // No loader accepts fewer than 8 bytes.
                EXPECT_NE(r, 0) << f.name << " " << n;
            }
        }
    }
}

// ---- BMP ------------------------------------------------------------------------------------

// A BMP with the given bits per pixel: header fields in file order, palette at 54.
Bytes MakeBmp(int bpp, dword w, dword h, const std::vector<dword>& palette, const Bytes& rowsBottomUp,
              dword coloursUsed = 0, int32_t height = 0) {
    // Writes little-endian fields in file order: signature, file size, reserved, data offset,
    // 40-byte header size, width, height, one plane, bits per pixel, compression 0, image size,
    // two resolutions of 2834, colours used, important colours 0.
    Bytes out;
    auto put16 = [&](dword v) {
        out.push_back((byte)v);
        out.push_back((byte)(v >> 8));
    };
    auto put32 = [&](dword v) {
        for (int i = 0; i < 4; i++)
            out.push_back((byte)(v >> (8 * i)));
    };
    // Pixel data follows the palette directly; each palette entry is 4 bytes, starting at offset
    // 54.
    dword offset = 54 + (dword)palette.size() * 4;
    // 0x4D42 written low byte first is 'B' then 'M'.
    put16(0x4D42);
    put32(offset + (dword)rowsBottomUp.size());
    put32(0);
    put32(offset);
    put32(40);
    put32(w);
    // A nonzero height argument overrides h, so -1 reaches the file as 0xFFFFFFFF, a top-down
    // picture.
    put32(height ? (dword)height : h);
    put16(1);
    put16(bpp);
    put32(0);
    put32((dword)rowsBottomUp.size());
    put32(2834);
    put32(2834);
    put32(coloursUsed);
    put32(0);
    for (dword c : palette)
        put32(c);
    out.insert(out.end(), rowsBottomUp.begin(), rowsBottomUp.end());
    return out;
}

Bytes SmallBmp8() {
    std::vector<dword> pal(256);
    for (int i = 0; i < 256; i++)
        pal[i] = (dword)(i * 0x010203);
    // 5 index bytes padded to 8 per row, five rows.
    Bytes rows = Pattern(8 * 5, 3); // width 5 -> rows of 8 bytes
    return MakeBmp(8, 5, 5, pal, rows);
}

TEST(LoaderBmp, DepthsDecodeBottomUpWithPaletteFromOffset54) {
    // Width 3: 1-bit rows of 4 bytes, 4-bit rows of 4, 8-bit of 4, 24-bit of 12 (9 + 3 padding).
    struct Case {
        int bpp;
        Bytes rows;              // two rows, bottom first
        std::vector<dword> want; // top row first, resolved to 0xAABBGGRR
    };
    std::vector<dword> pal16(16);
    for (int i = 0; i < 16; i++)
        pal16[i] = (dword)(0x00102030 + i); // B,G,R,0 bytes: 0x30+i, 0x20, 0x10
    auto palColour = [](dword entry) {
        // Turns a B,G,R,0 palette word into an opaque 0xAABBGGRR word: 0x00102031 becomes
        // 0xFF312010.
        return 0xFF000000u | (entry & 0xFF) << 16 | (entry & 0xFF00) | (entry >> 16 & 0xFF);
    };
    // Traced for 1 bit: the bottom row 0xA0 is bits 1 0 1 and the top row 0x40 is 0 1 0, and want
    // starts with the top row. For 4 bits, the bottom row 0x12 0x30 gives 1 2 3 and the top row
    // 0xF0 0xE0 gives 15 0 14. In 24-bit, bytes 1 2 3 are blue, green, red, so 0xFF010203.
    std::vector<Case> cases = {
        {1,
         {0xA0, 0, 0, 0, 0x40, 0, 0, 0},
         {palColour(pal16[0]), palColour(pal16[1]), palColour(pal16[0]), palColour(pal16[1]),
          palColour(pal16[0]), palColour(pal16[1])}},
        {4,
         {0x12, 0x30, 0, 0, 0xF0, 0xE0, 0, 0},
         {palColour(pal16[15]), palColour(pal16[0]), palColour(pal16[14]), palColour(pal16[1]),
          palColour(pal16[2]), palColour(pal16[3])}},
        {8,
         {7, 8, 9, 0, 1, 2, 3, 0},
         {palColour(pal16[1]), palColour(pal16[2]), palColour(pal16[3]), palColour(pal16[7]),
          palColour(pal16[8]), palColour(pal16[9])}},
        {24,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0, 10, 11, 12, 13, 14, 15, 16, 17, 18, 0, 0, 0},
         {0xFF0A0B0C, 0xFF0D0E0F, 0xFF101112, 0xFF010203, 0xFF040506, 0xFF070809}},
    };
    for (const Case& c : cases) {
        std::vector<dword> pal;
        if (c.bpp != 24) {
            // 2, 16 or 256 entries, filled by repeating the 16 colours.
            pal.assign(c.bpp == 1 ? 2 : c.bpp == 4 ? 16 : 256, 0);
            for (size_t i = 0; i < pal.size(); i++)
                pal[i] = pal16[i % 16];
        }
        // A colours-used value of 5 matches none of these palette sizes.
        Bytes file = MakeBmp(c.bpp, 3, 2, pal, c.rows, /*coloursUsed=*/5);
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_BMP>(file, sink), 0) << c.bpp;
        EXPECT_EQ(sink.created.indexed, c.bpp != 24);
        EXPECT_EQ(sink.Rgba(), c.want) << c.bpp;
        // Bottom row first; every run is one row of the picture, padding not sent.
        EXPECT_EQ(sink.rowIndices, (std::vector<dword>{3, 0})) << c.bpp;
        if (c.bpp != 24) {
            ASSERT_EQ(sink.paletteRuns.size(), 1u);
            EXPECT_EQ(sink.paletteRuns[0].second, pal.size()) << "the colours-used field plays no part";
        }
    }
}

TEST(LoaderBmp, HeaderCasesGiveTheirResults) {
    Bytes rows(8, 0);
    // The huge area is 100000 x 100000 = 10^10 pixels; it is refused with 1, as are a zero width,
    // a top-down height and a 0x40000000 width.
    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
        int pixelCalls;
    } cases[] = {
        {"zero height creates and sends nothing", MakeBmp(24, 2, 0, {}, {}), 0, 0},
        {"zero width", MakeBmp(24, 0, 2, {}, rows), 1, 0},
        {"32 bits", MakeBmp(32, 2, 1, {}, rows), 3, 0},
        {"top-down rows", MakeBmp(24, 2, 1, {}, rows, 0, -1), 1, 0},
        {"huge width", MakeBmp(24, 0x40000000, 1, {}, rows), 1, 0},
        {"huge area", MakeBmp(8, 100000, 100000, std::vector<dword>(256), rows), 1, 0},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(Load<QLoader_BMP>(c.file, sink), c.result) << c.what;
        EXPECT_EQ(sink.pixelCalls, c.pixelCalls) << c.what;
    }
    Bytes planes = MakeBmp(24, 2, 1, {}, rows);
    // Byte 26 is the planes field; 2 planes give 3.
    planes[26] = 2;
    RecordingSink sink;
    EXPECT_EQ(Load<QLoader_BMP>(planes, sink), 3);
    Bytes compressed = MakeBmp(8, 2, 1, std::vector<dword>(256), rows);
    // Byte 30 is the low byte of the compression field.
    compressed[30] = 1;
    EXPECT_EQ(Load<QLoader_BMP>(compressed, sink), 3);
}

TEST(LoaderBmp, ShortFileRowsReadAsZero) {
    // Three 2-pixel 24-bit rows: 6 bytes padded to 8, 24 bytes in all.
    Bytes file = MakeBmp(24, 2, 3, {}, Bytes(24, 0x7F));
    // 14 bytes remain: the bottom row and the middle row's six pixel bytes. The top row, last in
    // the file, gets none.
    file.resize(file.size() - 10); // the top row loses most of its bytes
    RecordingSink sink;
    ASSERT_EQ(Load<QLoader_BMP>(file, sink), 0);
    // Pixel 5 is the right pixel of the bottom row, sent as 0x7F in each channel.
    EXPECT_EQ(sink.pixels[5], 0xFF7F7F7Fu); // bottom row intact
    // The top row is read as zero bytes and kept opaque.
    EXPECT_EQ(sink.pixels[1], 0xFF000000u); // top row: beyond the data
}

// Pixels of a 24-bit or 8-bit corpus BMP read straight from the file.
std::vector<dword> PlainBmpPixels(const Bytes& f) {
    // A little-endian 32-bit field at offset o.
    auto u32 = [&](size_t o) {
        return (dword)f[o] | (dword)f[o + 1] << 8 | (dword)f[o + 2] << 16 | (dword)f[o + 3] << 24;
    };
    // Offset 10 holds the data offset, 18 the width, 22 the height, and 28 the low byte of bits
    // per pixel.
    dword off = u32(10), w = u32(18), h = u32(22), bpp = f[28];
    // Rows are padded to 4 bytes: 150 pixels at 24 bits are 450 bytes, rounded up to 452.
    dword row = ((bpp * w + 31) / 32) * 4;
    std::vector<dword> out((size_t)w * h);
    for (dword y = 0; y < h; y++)
        for (dword x = 0; x < w; x++) {
            // File rows run bottom-up, so picture row y is file row h - 1 - y.
            const unsigned char* p = &f[off + (size_t)(h - 1 - y) * row];
            dword b, g, r;
            if (bpp == 24) {
                b = p[x * 3];
                g = p[x * 3 + 1];
                r = p[x * 3 + 2];
            } else {
                // An 8-bit index selects a 4-byte B,G,R,0 entry counted from 54, whatever the
                // header size.
                const unsigned char* e = &f[54 + p[x] * 4];
                b = e[0];
                g = e[1];
                r = e[2];
            }
            out[(size_t)y * w + x] = 0xFF000000u | b << 16 | g << 8 | r;
        }
    return out;
}

TEST(LoaderBmp, Corpus) {
    struct Case {
        const char* file;
        int32_t result;
    } cases[] = {
        {"video-001.bmp", 0},
        {"colormap.bmp", 0}, // 124-byte header: the palette is still read from offset 54
        {"yellow_rose-small.bmp", 3},
        {"yellow_rose-small-v5.bmp", 3},
    };
    for (const Case& c : cases) {
        Bytes f = ReadFileBytes(kCorpus + "/bmp/" + c.file);
        ASSERT_FALSE(f.empty()) << c.file;
        RecordingSink sink;
        // Files refused with 3 are not examined further.
        EXPECT_EQ(Load<QLoader_BMP>(f, sink), c.result) << c.file;
        if (c.result == 0) {
            // The accepted corpus files are 150 x 103.
            EXPECT_EQ(sink.created.width, 150u);
            EXPECT_EQ(sink.created.height, 103u);
            EXPECT_EQ(sink.Rgba(), PlainBmpPixels(f)) << c.file;
        }
    }
}

TEST(LoaderBmp, WriterHeaderAndRows) {
    QLoader_BMP writer;
    byte header[54];
    // Ten pixels of 24 bits are 30 bytes padded to 32, and two rows make 64 bytes. So the file
    // size field is 54 + 64 = 118 and the image size field is 64; 0x0B12 = 2834 is each
    // resolution.
    writer.MakeHeader(10, 2, header);
    const byte want[54] = {'B', 'M', 118,  0,    0, 0, 0,    0,    0, 0, 54, 0, 0, 0, 40, 0, 0,  0,
                           10,  0,   0,    0,    2, 0, 0,    0,    1, 0, 24, 0, 0, 0, 0,  0, 64, 0,
                           0,   0,   0x12, 0x0B, 0, 0, 0x12, 0x0B, 0, 0, 0,  0, 0, 0, 0,  0, 0,  0};
    EXPECT_EQ(memcmp(header, want, 54), 0);
    dword size = 0;
    // The callback's word is written with bits 16 to 23 first, as blue, and its low byte last, as
    // red, as the byte checks below show.
    byte* rows = writer.PackRows([](dword x, dword y) { return (dword)(x | y << 8 | 0x30 << 16); }, &size);
    ASSERT_NE(rows, nullptr);
    // Two padded rows of 32 bytes.
    ASSERT_EQ(size, 64u);
    // File row 0 is the bottom row (y = 1): blue, green, red; padding zero.
    EXPECT_EQ(rows[0], 0x30);
    EXPECT_EQ(rows[1], 1);
    EXPECT_EQ(rows[2], 0);
    // Pixel 9's third byte is red, the x value 9.
    EXPECT_EQ(rows[3 * 9 + 2], 9);
    EXPECT_EQ(rows[30], 0);
    EXPECT_EQ(rows[31], 0);
    // The second file row is y = 0, so its green byte is 0.
    EXPECT_EQ(rows[32 + 1], 0);
    free(rows);

    // What the writer produces, the reader reads back.
    Bytes file(header, header + 54);
    // A 3x3 round trip: 9-byte rows padded to 12.
    writer.MakeHeader(3, 3, header);
    file.assign(header, header + 54);
    rows = writer.PackRows([](dword x, dword y) { return (dword)(x * 40 + y * 3 + 0x100 * y + 0x50000); },
                           &size);
    file.insert(file.end(), rows, rows + size);
    free(rows);
    RecordingSink sink;
    ASSERT_EQ(Load<QLoader_BMP>(file, sink), 0);
    // The reader's 0xAABBGGRR word equals the callback word with alpha added.
    for (dword y = 0; y < 3; y++)
        for (dword x = 0; x < 3; x++)
            EXPECT_EQ(sink.pixels[y * 3 + x], 0xFF000000u | (x * 40 + y * 3 + 0x100 * y + 0x50000));
}

// ---- GIF ------------------------------------------------------------------------------------

std::vector<unsigned char> GreyTable(int n) {
    // The blue byte 255 - i keeps all 256 possible entries distinct; the other two channels wrap
    // for large i.
    std::vector<unsigned char> t;
    for (int i = 0; i < n; i++) {
        t.push_back((unsigned char)(i * 7));
        t.push_back((unsigned char)(i * 3));
        t.push_back((unsigned char)(255 - i));
    }
    return t;
}

Bytes SmallGif() {
    GifFrameSpec f;
    f.width = 6;
    f.height = 5;
    // 30 indices cut to 0 to 15, so they stay inside the 16-entry table.
    f.indices = Pattern(30, 9);
    for (auto& v : f.indices)
        v &= 15;
    return EncodeGif(6, 5, GreyTable(16), f);
}

TEST(LoaderGif, Corpus) {
    const std::vector<std::string> names = ListFiles(kCorpus + "/gif", ".gif");
    // ListFiles finds the corpus files by suffix; an empty list means the corpus folder was not
    // found.
    ASSERT_FALSE(names.empty()) << "no GIF conformance files in " << kCorpus;
    for (const std::string& name : names) {
        Bytes f = ReadFileBytes(kCorpus + "/gif/" + name);
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_GIF>(f, sink), 0) << name;
        RefImage ref = RefDecodeGif(f);
        ASSERT_TRUE(ref.ok) << name;
        EXPECT_EQ(sink.created.width, ref.width);
        EXPECT_EQ(sink.created.height, ref.height);
        EXPECT_EQ(sink.Rgba(), ref.px) << name;
    }
    // The interlaced file holds the same picture.
    RecordingSink a, b;
    Load<QLoader_GIF>(ReadFileBytes(kCorpus + "/gif/video-001.gif"), a);
    Load<QLoader_GIF>(ReadFileBytes(kCorpus + "/gif/video-001.interlaced.gif"), b);
    // Both loads' results are ignored here; only their pictures are compared.
    EXPECT_EQ(a.Rgba(), b.Rgba());
}

TEST(LoaderGif, GeneratedImagesMatchTheReference) {
    // left and top place the image on the screen. local adds a table of colours entries,
    // globalTable false leaves the file without one, and transparent -1 means no transparent
    // index.
    struct Case {
        const char* what;
        int screenW, screenH;
        int left, top, width, height;
        bool interlace, local, globalTable;
        int transparent, colours;
    } cases[] = {
        {"plain", 20, 13, 0, 0, 20, 13, false, false, true, -1, 256},
        {"offset image with a local table", 320, 240, 10, 20, 16, 16, false, true, true, -1, 16},
        {"local table only", 31, 9, 3, 1, 27, 7, false, true, false, -1, 4},
        {"interlaced height 2", 5, 2, 0, 0, 5, 2, true, false, true, -1, 2},
        {"interlaced height 3", 5, 3, 0, 0, 5, 3, true, false, true, -1, 8},
        {"interlaced 17 rows", 9, 17, 0, 0, 9, 17, true, false, true, -1, 64},
        {"transparent, global table", 12, 12, 0, 0, 12, 12, false, false, true, 3, 16},
        {"transparent, local table", 12, 12, 2, 2, 8, 8, false, true, true, 1, 4},
        {"large dictionary", 200, 150, 0, 0, 200, 150, false, false, true, -1, 256},
        {"two colours", 33, 33, 0, 0, 33, 33, false, false, true, -1, 2},
    };
    for (const Case& c : cases) {
        GifFrameSpec f;
        f.left = c.left;
        f.top = c.top;
        f.width = c.width;
        f.height = c.height;
        f.interlace = c.interlace;
        f.transparent = c.transparent;
        f.indices = Pattern((size_t)c.width * c.height, c.width);
        // Three of every seven positions take random indices and the rest take i / 5, so runs
        // repeat and the dictionary fills; everything is then reduced modulo the colour count.
        for (size_t i = 0; i < f.indices.size(); i++)
            f.indices[i] = (unsigned char)((i % 7 < 3 ? f.indices[i] : i / 5) % c.colours);
        if (c.local) f.localTable = GreyTable(c.colours);
        // With a local table the global one has 256 entries, so the local table must win for the
        // colours to match.
        Bytes file = EncodeGif(c.screenW, c.screenH,
                               c.globalTable ? GreyTable(c.local ? 256 : c.colours) : Bytes(), f);
        ASSERT_FALSE(file.empty()) << c.what;
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_GIF>(file, sink), 0) << c.what;
        RefImage ref = RefDecodeGif(file);
        ASSERT_TRUE(ref.ok);
        // The reference leaves the uncovered screen 0, while the sink resolves those positions
        // through its own palette, so they are cleared before comparing.
        std::vector<dword> got = sink.Rgba();
        // Outside the image the screen keeps what the target created it with.
        for (int y = 0; y < c.screenH; y++)
            for (int x = 0; x < c.screenW; x++)
                if (x < c.left || y < c.top || x >= c.left + c.width || y >= c.top + c.height)
                    got[(size_t)y * c.screenW + x] = 0;
        EXPECT_EQ(got, ref.px) << c.what;
        // One pixel run per image row.
        EXPECT_EQ(sink.pixelCalls, c.height) << c.what;
        if (std::string(c.what) == "offset image with a local table") {
            // The first run starts at row 20, column 10 of a 320-wide screen: 6410.
            EXPECT_EQ(sink.rowIndices[0], 20u * 320 + 10);
        }
        if (std::string(c.what) == "interlaced height 3") {
            // Interlace passes on three rows: pass one gives row 0, pass two gives none because it
            // starts at row 4, pass three gives row 2 at 10, and pass four gives row 1 at 5.
            EXPECT_EQ(sink.rowIndices, (std::vector<dword>{0, 10, 5}));
        }
        if (c.transparent >= 0) {
            ASSERT_FALSE(sink.paletteRuns.empty());
            // The transparent entry is sent again last, alone, with alpha 0.
            EXPECT_EQ(sink.paletteRuns.back(), (std::pair<dword, dword>(c.transparent, 1)));
            EXPECT_EQ(sink.palette[c.transparent] >> 24, 0u);
        }
    }
}

// A GIF written by hand: header, screen, table, blocks.
Bytes HandGif(const Bytes& blocks, const char* version = "89a", int tableBits = 1) {
    // A 4x2 screen with a global table: flag 0x80 plus tableBits - 1, background 0, aspect 0.
    Bytes f = {'G',
               'I',
               'F',
               (unsigned char)version[0],
               (unsigned char)version[1],
               (unsigned char)version[2],
               4,
               0,
               2,
               0,
               (unsigned char)(0x80 | (tableBits - 1)),
               0,
               0};
    // 2 << (tableBits - 1) is 2^tableBits entries; entry k gets bytes 120k, 120k + 40 and 120k +
    // 80, wrapping at 256.
    for (int i = 0; i < (2 << (tableBits - 1)) * 3; i++)
        f.push_back((unsigned char)(i * 40));
    f.insert(f.end(), blocks.begin(), blocks.end());
    return f;
}

TEST(LoaderGif, BlockScanAndVersions) {
    // 4x2 image, code size 2: clear, 8 pixels of index 1 written as literal codes, end.
    // Codes (3 bits): 4 (clear), 1,1,1,1,1,1,1,1 then 5 (end); width grows at code 7 -> 4 bits.
    auto image = [](unsigned char minCode) {
        // Image descriptor at 0,0, size 4x2, no local table, then the minimum code size.
        Bytes b = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, minCode};
        // A bit stream written least significant bit first.
        std::vector<std::pair<int, int>> codes = {{4, 3}, {1, 3}, {1, 3}, {1, 3}, {1, 4},
                                                  {1, 4}, {1, 4}, {1, 4}, {1, 4}, {5, 4}};
        Bytes data;
        unsigned acc = 0;
        int n = 0;
        for (auto [code, width] : codes) {
            // Each code is placed above the bits already held, and whole bytes are moved out as
            // they fill.
            acc |= (unsigned)code << n;
            n += width;
            while (n >= 8) {
                data.push_back((unsigned char)acc);
                acc >>= 8;
                n -= 8;
            }
        }
        // The last partial byte, padded with zero bits.
        if (n) data.push_back((unsigned char)acc);
        // All codes fit one sub-block; the zero block and the trailer 0x3B follow.
        b.push_back((unsigned char)data.size());
        b.insert(b.end(), data.begin(), data.end());
        b.push_back(0);
        b.push_back(0x3B);
        return b;
    };
    // A comment extension of three bytes.
    Bytes comment = {0x21, 0xFE, 3, 'a', 'b', 'c', 0};
    // An application extension with an 11-byte identifier and a 3-byte sub-block.
    Bytes app = {0x21, 0xFF, 11, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 3, 1, 0, 0, 0};
    // Control extension: flags 1 set the transparent bit, delay 0, transparent index 1, block
    // terminator 0.
    Bytes gce = {0x21, 0xF9, 4, 1, 0, 0, 1, 0};
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes out;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // An unknown version gives 3. Blocks ending without an image, an unknown introducer 0x44, a
    // control extension whose terminator is 9, and a cut extension all give 7. Minimum code sizes
    // 0 and 12 give 1.
    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
    } cases[] = {
        {"87a", HandGif(image(2), "87a"), 0},
        {"89a with extensions", HandGif(cat({comment, app, gce, image(2)})), 0},
        {"86a", HandGif(image(2), "86a"), 3},
        {"extensions and trailer only", HandGif(cat({comment, app, {0x3B}})), 7},
        {"unknown block", HandGif(cat({{0x44}, image(2)})), 7},
        {"damaged control extension", HandGif(cat({{0x21, 0xF9, 4, 1, 0, 0, 1, 9}, image(2)})), 7},
        {"cut inside an extension", HandGif({0x21, 0xFE, 200, 'a'}), 7},
        {"code size 0", HandGif(image(0)), 1},
        {"code size 12", HandGif(image(12)), 1},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(Load<QLoader_GIF>(c.file, sink), c.result) << c.what;
        if (c.result == 0) {
            // Eight pixels of index 1, kept as indices.
            EXPECT_EQ(sink.pixels, std::vector<dword>(8, 1)) << c.what;
        }
    }
    // Transparency without a local table: the global table, then entry 1 again with alpha 0.
    RecordingSink sink;
    ASSERT_EQ(Load<QLoader_GIF>(HandGif(cat({gce, image(2)})), sink), 0);
    ASSERT_EQ(sink.paletteRuns.size(), 2u);
    // The global table first: 2 entries from index 0.
    EXPECT_EQ(sink.paletteRuns[0], (std::pair<dword, dword>(0, 2)));
    EXPECT_EQ(sink.paletteRuns[1], (std::pair<dword, dword>(1, 1)));
    // Entry 1 is bytes 120, 160, 200: red 0x78, green 0xA0, blue 0xC8, with alpha 0.
    EXPECT_EQ(sink.palette[1], 0x00C8A078u);
}

TEST(LoaderGif, ImageLargerThanTheScreenIsClipped) {
    GifFrameSpec f;
    f.left = 3;
    f.top = 2;
    f.width = 10;
    f.height = 10;
    f.indices = Pattern(100, 4);
    for (auto& v : f.indices)
        v &= 3;
    // A 10x10 image at (3, 2) on an 8x6 screen.
    Bytes file = EncodeGif(8, 6, GreyTable(4), f);
    RecordingSink sink;
    ASSERT_EQ(Load<QLoader_GIF>(file, sink), 0);
    // Rows 2 to 5 and columns 3 to 7 are visible: 4 x 5 pixels.
    EXPECT_EQ(sink.pixelCalls, 4); // rows 2 to 5 of the screen
    EXPECT_EQ(sink.pixelsReceived, 4u * 5);
    // Indices are stored raw; each screen position maps back through the image offset and the
    // image width of 10.
    for (int y = 2; y < 6; y++)
        for (int x = 3; x < 8; x++)
            EXPECT_EQ(sink.pixels[y * 8 + x], f.indices[(y - 2) * 10 + (x - 3)]);
}

// The logical screen sizes the surface, so it is held to the picture limit (16M pixels, 16384 a
// side) like the images in it: a 35-byte file must not ask for a gigabyte.
TEST(LoaderGif, ScreenBeyondThePictureLimitIsRefused) {
    GifFrameSpec f;
    f.width = 1;
    f.height = 1;
    f.indices = {1};
    // 16384 x 16384 passes the side limit but not the area. 65535 fails the side. 4097 x 4096 =
    // 16781312 is just past 16777216. 16384 x 1024 and 4096 x 4096 are exactly 16777216 and
    // accepted.
    const struct {
        int w, h;
        int32_t result;
    } cases[] = {{16384, 16384, QLDR_ERR_DATA},
                 {65535, 1, QLDR_ERR_DATA},
                 {4097, 4096, QLDR_ERR_DATA},
                 {16384, 1024, 0},
                 {4096, 4096, 0}};
    for (const auto& c : cases) {
        Bytes file = EncodeGif(c.w, c.h, GreyTable(4), f);
        RecordingSink sink;
        // Count only, so the accepted sizes allocate no pixels.
        sink.store = false;
        EXPECT_EQ(Load<QLoader_GIF>(file, sink), c.result) << c.w << "x" << c.h;
        // A refused screen is refused before create.
        EXPECT_EQ(sink.createCalls, c.result == 0 ? 1 : 0) << c.w << "x" << c.h;
    }
}

TEST(LoaderGif, DamagedCodesStayInsideTheImage) {
    // Random code streams of every minimum code size: the decoder never writes outside its buffer
    // (sanitizers watch) and always produces a picture.
    for (int m = 1; m <= 11; m++)
        for (unsigned seed = 0; seed < 6; seed++) {
            // 300 pseudo-random bytes serve as code data; 240 of them are used.
            Bytes data = Pattern(300, seed * 31 + m);
            // Image descriptor: 4x2 at 0,0, minimum code size m.
            Bytes b = {0x2C, 0, 0, 0, 0, 4, 0, 2, 0, 0, (unsigned char)m};
            // Two 120-byte sub-blocks, then the zero terminator; no trailer follows.
            for (int blk = 0; blk < 2; blk++) {
                b.push_back(120);
                b.insert(b.end(), data.begin() + blk * 120, data.begin() + blk * 120 + 120);
            }
            b.push_back(0);
            RecordingSink sink;
            // HandGif's table has two entries whatever m is; the result must still be 0.
            EXPECT_EQ(Load<QLoader_GIF>(HandGif(b), sink), 0) << m;
        }
}

// ---- PNG ------------------------------------------------------------------------------------

Bytes SmallPng() {
    // 5x4 8-bit RGB, 60 sample bytes.
    PngSpec s;
    s.width = 5;
    s.height = 4;
    s.colourType = 2;
    return EncodePng(s, Pattern(5 * 4 * 3, 5));
}

// The reference with the loader's documented rule for 16-bit colour keys: the key's high bytes
// are compared with the pixel's high bytes.
std::vector<dword> ExpectedPng(const Bytes& file, const RefImage& ref) {
    std::vector<dword> want = ref.px;
    // Find IHDR depth/type and a tRNS chunk.
    if (file.size() < 33) return want;
    // IHDR's depth and colour type sit at bytes 24 and 25: after 8 signature bytes, 4 length
    // bytes, 4 type bytes and 8 bytes of width and height.
    int depth = file[24], type = file[25];
    // Only 16-bit grey and 16-bit colour pictures have a 16-bit key.
    if (depth != 16 || (type != 0 && type != 2)) return want;
    size_t pos = 8;
    // Chunk walk: 12 bytes of length, type and CRC surround each chunk's data.
    while (pos + 12 <= file.size()) {
        dword len =
            (dword)file[pos] << 24 | (dword)file[pos + 1] << 16 | (dword)file[pos + 2] << 8 | file[pos + 3];
        if (memcmp(&file[pos + 4], "tRNS", 4) == 0) {
            const unsigned char* d = &file[pos + 8];
            // The key is built from the samples' high bytes in 0x00BBGGRR order; a grey key is
            // repeated in all three channels.
            dword key = type == 0 ? d[0] * 0x010101u : (dword)d[0] | (dword)d[2] << 8 | (dword)d[4] << 16;
            // Pixels whose colour equals the key become transparent with their colour kept; every
            // other pixel is made opaque.
            for (dword& p : want)
                p = (p & 0xFFFFFF) == key ? (p & 0xFFFFFF) : (p | 0xFF000000u);
            break;
        }
        pos += 12 + (size_t)len;
    }
    return want;
}

TEST(LoaderPng, CorpusMatchesTheReference) {
    int checked = 0;
    for (const std::string& name : ListFiles(kCorpus + "/png", ".png")) {
        // Files named invalid- are tested separately.
        if (name.rfind("invalid-", 0) == 0) continue;
        Bytes f = ReadFileBytes(kCorpus + "/png/" + name);
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_PNG>(f, sink), 0) << name;
        RefImage ref = RefDecodePng(f);
        ASSERT_TRUE(ref.ok) << name;
        EXPECT_EQ(sink.created.width, ref.width) << name;
        EXPECT_EQ(sink.created.height, ref.height) << name;
        EXPECT_EQ(sink.Rgba(), ExpectedPng(f, ref)) << name;
        checked++;
    }
    // At least 41 files must have been compared.
    EXPECT_GT(checked, 40);
}

TEST(LoaderPng, InvalidCorpusFiles) {
    struct Case {
        const char* file;
        int32_t result;
    } cases[] = {
        {"invalid-crc32.png", 0},   // CRCs are not checked
        {"invalid-noend.png", 0},   // IEND is not needed
        {"invalid-palette.png", 0}, // indices beyond the 255 entries keep the target's colour
        {"invalid-trunc.png", 0},   // only the IEND chunk is cut
        {"invalid-zlib.png", 1},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        Bytes f = ReadFileBytes(kCorpus + "/png/" + c.file);
        EXPECT_EQ(Load<QLoader_PNG>(f, sink), c.result) << c.file;
        RefImage ref = RefDecodePng(f);
        if (c.result == 0 && ref.ok && std::string(c.file) != "invalid-palette.png") {
            EXPECT_EQ(sink.Rgba(), ref.px) << c.file;
        }
    }
}

struct PngKind {
    int type, depth;
};
// Every colour type and depth pairing PNG allows, 15 in all.
const PngKind kPngKinds[] = {{0, 1}, {0, 2}, {0, 4}, {0, 8}, {0, 16}, {2, 8}, {2, 16}, {3, 1},
                             {3, 2}, {3, 4}, {3, 8}, {4, 8}, {4, 16}, {6, 8}, {6, 16}};

Bytes SamplesFor(const PngKind& k, dword w, dword h, unsigned seed) {
    // Channels: 1 for a palette; otherwise 3 when the 2 bit is set or 1 when it is not, plus 1
    // when the 4 bit is set. Type 6 gives 4, type 4 gives 2.
    int channels = k.type == 3 ? 1 : (k.type & 2 ? 3 : 1) + (k.type & 4 ? 1 : 0);
    // Rows round up to whole bytes: 13 one-bit pixels take 2.
    size_t rowBytes = ((size_t)w * channels * k.depth + 7) / 8;
    Bytes s = Pattern(rowBytes * h, seed);
    // Keep runs so that every filter gets chosen somewhere.
    for (size_t i = 0; i < s.size(); i++)
        if ((i / 7) % 3 == 0) s[i] = (unsigned char)(i / 11);
    if (k.type == 3 && k.depth == 8)
        for (auto& v : s)
            v %= 40; // indices inside the palette (smaller depths fill theirs)
    return s;
}

TEST(LoaderPng, EveryKindInterlacedOrNotWithEveryFilterAndSplitData) {
    const dword sizes[][2] = {{1, 1}, {3, 3}, {5, 2}, {13, 11}, {33, 17}};
    const int filters[] = {
        0, PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_AVG, PNG_FILTER_PAETH};
    int n = 0;
    for (const PngKind& k : kPngKinds)
        for (auto& sz : sizes)
            for (int interlace = 0; interlace < 2; interlace++)
                for (int f : filters) {
                    // Filters other than the default are tried only at width 13, and only when n
                    // is even. n still counts the skipped combinations, so seeds and split choices
                    // shift with them.
                    if (f != 0 && (sz[0] != 13 || n % 2)) {
                        n++;
                        continue; // filters on one size keep the table small
                    }
                    PngSpec s;
                    s.width = sz[0];
                    s.height = sz[1];
                    s.colourType = k.type;
                    s.depth = k.depth;
                    s.interlace = interlace;
                    s.filters = f;
                    // Every third case splits the data into 16-byte IDAT chunks.
                    s.idatSize = (n % 3 == 0) ? 16 : 0;
                    // Palette pictures get 40 entries at depth 8 and 2^depth entries otherwise.
                    Bytes file =
                        EncodePng(s, SamplesFor(k, s.width, s.height, n),
                                  k.type == 3 ? GreyTable(k.depth == 8 ? 40 : 1 << k.depth) : Bytes());
                    n++;
                    ASSERT_FALSE(file.empty());
                    RecordingSink sink;
                    ASSERT_EQ(Load<QLoader_PNG>(file, sink), 0)
                        << k.type << "/" << k.depth << " " << sz[0] << "x" << sz[1] << " i" << interlace;
                    RefImage ref = RefDecodePng(file);
                    ASSERT_TRUE(ref.ok);
                    EXPECT_EQ(sink.Rgba(), ref.px) << k.type << "/" << k.depth << " " << sz[0] << "x" << sz[1]
                                                   << " i" << interlace << " f" << f;
                    // Only palette pictures are sent as indexed.
                    EXPECT_EQ(sink.created.indexed, k.type == 3);
                }
}

TEST(LoaderPng, TransparencyChunks) {
    // Palette: the palette goes out opaque, then again with the tRNS alphas.
    {
        PngSpec s;
        s.width = 4;
        s.height = 1;
        s.colourType = 3;
        // Alphas for the first three of the five entries.
        s.trns = {0, 128, 255};
        Bytes file = EncodePng(s, {0, 1, 2, 3}, GreyTable(5));
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_PNG>(file, sink), 0);
        ASSERT_EQ(sink.paletteRuns.size(), 2u);
        // The first run sends all five entries opaque; the second sends the three with tRNS
        // alphas.
        EXPECT_EQ(sink.paletteRuns[0], (std::pair<dword, dword>(0, 5)));
        EXPECT_EQ(sink.paletteRuns[1], (std::pair<dword, dword>(0, 3)));
        EXPECT_EQ(sink.palette[0] >> 24, 0u);
        EXPECT_EQ(sink.palette[1] >> 24, 128u);
        // Entry 3 lies beyond tRNS and keeps 255 from the first run.
        EXPECT_EQ(sink.palette[3] >> 24, 255u);
    }
    // 2-bit grey with key 2: grey 170 becomes transparent.
    {
        PngSpec s;
        s.width = 4;
        s.height = 1;
        s.colourType = 0;
        s.depth = 2;
        s.trns = {0, 2};
        // 0x1B is 00 01 10 11. 2-bit samples scale by 0x55, so sample 2 is 0xAA, the key.
        Bytes file = EncodePng(s, {0x1B}); // samples 0, 1, 2, 3
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_PNG>(file, sink), 0);
        EXPECT_EQ(sink.pixels, (std::vector<dword>{0xFF000000, 0xFF555555, 0x00AAAAAA, 0xFFFFFFFF}));
    }
    // 16-bit colour: the key's high bytes match whatever the low bytes are.
    {
        PngSpec s;
        s.width = 2;
        s.height = 1;
        s.colourType = 2;
        s.depth = 16;
        s.trns = {0x12, 0x00, 0x34, 0x00, 0x56, 0x00};
        // Pixel one is 0x1299, 0x3401, 0x56FF. Its high bytes 12 34 56 match the key, so its alpha
        // is 0. Pixel two's green 0x35 does not match.
        Bytes file = EncodePng(s, {0x12, 0x99, 0x34, 0x01, 0x56, 0xFF, 0x12, 0x00, 0x35, 0x00, 0x56, 0x00});
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_PNG>(file, sink), 0);
        EXPECT_EQ(sink.pixels, (std::vector<dword>{0x00563412, 0xFF563512}));
    }
}

// Chunks assembled by hand (the CRC is never checked, so it is left 0).
Bytes Chunk(const char* type, const Bytes& data) {
    // Length big-endian, then the 4 type characters, the data and four zero CRC bytes.
    Bytes c = {(unsigned char)(data.size() >> 24), (unsigned char)(data.size() >> 16),
               (unsigned char)(data.size() >> 8), (unsigned char)data.size()};
    c.reserve(12 + data.size());
    for (int i = 0; i < 4; ++i)
        c.push_back((unsigned char)type[i]);
    c.insert(c.end(), data.begin(), data.end());
    c.insert(c.end(), 4, 0);
    return c;
}

// The 13-byte IHDR body: width and height big-endian, then depth, colour type, compression, filter
// and interlace.
Bytes Ihdr(dword w, dword h, int depth, int type, int compression = 0, int filter = 0, int interlace = 0) {
    return Chunk("IHDR",
                 {(unsigned char)(w >> 24), (unsigned char)(w >> 16), (unsigned char)(w >> 8),
                  (unsigned char)w, (unsigned char)(h >> 24), (unsigned char)(h >> 16),
                  (unsigned char)(h >> 8), (unsigned char)h, (unsigned char)depth, (unsigned char)type,
                  (unsigned char)compression, (unsigned char)filter, (unsigned char)interlace});
}

Bytes Deflated(const Bytes& raw);

TEST(LoaderPng, HandBuiltFiles) {
    const Bytes sig = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Each row is filter byte 0 then six bytes: (10,20,30) (40,50,60) over (70,80,90)
    // (100,110,120).
    Bytes raw = {0, 10, 20, 30, 40, 50, 60, 0, 70, 80, 90, 100, 110, 120}; // 2x2 RGB, filter 0
    Bytes idat = Deflated(raw);
    auto cat = [&](std::initializer_list<Bytes> parts) {
        Bytes out = sig;
        for (const Bytes& p : parts)
            out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The compressed stream cut in two for the split IDAT case.
    Bytes half1(idat.begin(), idat.begin() + idat.size() / 2),
        half2(idat.begin() + idat.size() / 2, idat.end());
    // A tEXt header claiming 0xFFFFFFF0 bytes, far past the file's end. The walk stops there, and
    // the picture read before it stands.
    Bytes wrap = {0xFF, 0xFF, 0xFF, 0xF0, 't', 'E', 'X', 't'};
    // The first IHDR wins, and chunks after IEND still count. Results of 1: missing IHDR or IDAT,
    // zero width, invalid type and depth pairs, a PLTE length that is not a multiple of 3 or
    // exceeds 768, and data for more rows than declared. Methods other than 0 give 3. Sizes past
    // 16384 a side or 16777216 pixels give 2.
    struct Case {
        const char* what;
        Bytes file;
        int32_t result;
    } cases[] = {
        {"plain", cat({Ihdr(2, 2, 8, 2), Chunk("IDAT", idat), Chunk("IEND", {})}), 0},
        {"split data", cat({Ihdr(2, 2, 8, 2), Chunk("IDAT", half1), Chunk("IDAT", half2), Chunk("IEND", {})}),
         0},
        {"chunks after IEND are read", cat({Ihdr(2, 2, 8, 2), Chunk("IEND", {}), Chunk("IDAT", idat)}), 0},
        {"second IHDR ignored", cat({Ihdr(2, 2, 8, 2), Ihdr(900, 900, 8, 6), Chunk("IDAT", idat)}), 0},
        {"no IDAT", cat({Ihdr(2, 2, 8, 2), Chunk("IEND", {})}), 1},
        {"no IHDR", cat({Chunk("IDAT", idat)}), 1},
        {"zero width", cat({Ihdr(0, 2, 8, 2), Chunk("IDAT", idat)}), 1},
        {"compression 1", cat({Ihdr(2, 2, 8, 2, 1), Chunk("IDAT", idat)}), 3},
        {"filter method 1", cat({Ihdr(2, 2, 8, 2, 0, 1), Chunk("IDAT", idat)}), 3},
        {"colour at depth 4", cat({Ihdr(2, 2, 4, 2), Chunk("IDAT", idat)}), 1},
        {"palette at depth 16", cat({Ihdr(2, 2, 16, 3), Chunk("IDAT", idat)}), 1},
        {"colour type 5", cat({Ihdr(2, 2, 8, 5), Chunk("IDAT", idat)}), 1},
        {"PLTE of 4 bytes", cat({Ihdr(2, 2, 8, 3), Chunk("PLTE", {1, 2, 3, 4}), Chunk("IDAT", idat)}), 1},
        {"PLTE of 771 bytes", cat({Ihdr(2, 2, 8, 3), Chunk("PLTE", Bytes(771, 1)), Chunk("IDAT", idat)}), 1},
        {"too much data", cat({Ihdr(2, 1, 8, 2), Chunk("IDAT", idat)}), 1},
        {"wrapping chunk length ends the walk", cat({Ihdr(2, 2, 8, 2), Chunk("IDAT", idat), wrap}), 0},
        {"huge picture", cat({Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 6), Chunk("IDAT", idat)}), 2},
        {"one very int32_t row", cat({Ihdr(16385, 1, 8, 6), Chunk("IDAT", idat)}), 2},
        {"pixels beyond the limit", cat({Ihdr(8192, 4096, 8, 6), Chunk("IDAT", idat)}), 2},
    };
    for (const Case& c : cases) {
        RecordingSink sink;
        EXPECT_EQ(Load<QLoader_PNG>(c.file, sink), c.result) << c.what;
        if (c.result == 0) {
            // (10, 20, 30) in 0xAABBGGRR is 0xFF1E140A.
            EXPECT_EQ(sink.pixels, (std::vector<dword>{0xFF1E140A, 0xFF3C3228, 0xFF5A5046, 0xFF786E64}))
                << c.what;
        }
    }
}

// ---- JPEG -----------------------------------------------------------------------------------

Bytes SmallJpeg() {
    JpegSpec s;
    s.width = 13;
    s.height = 9;
    // 13x9 with the default 2x2 luminance sampling leaves partial 16x16 MCUs in both directions.
    return EncodeJpeg(s, SmoothRgb(13, 9, 3));
}

TEST(LoaderJpeg, CorpusMatchesTheReferenceWithinOne) {
    const char* files[] = {"video-001.jpeg",
                           "video-001.progressive.jpeg",
                           "video-001.q50.420.jpeg",
                           "video-001.q50.420.progressive.jpeg",
                           "video-001.q50.422.jpeg",
                           "video-001.q50.422.progressive.jpeg",
                           "video-001.q50.440.jpeg",
                           "video-001.q50.440.progressive.jpeg",
                           "video-001.q50.444.jpeg",
                           "video-001.q50.444.progressive.jpeg",
                           "video-001.separate.dc.progression.jpeg",
                           "video-001.separate.dc.progression.progressive.jpeg",
                           "video-001.rgb.jpeg",
                           "video-005.gray.jpeg",
                           "video-005.gray.q50.jpeg",
                           "video-005.gray.q50.progressive.jpeg",
                           "video-005.gray.q50.2x2.jpeg",
                           "video-005.gray.q50.2x2.progressive.jpeg"};
    for (const char* name : files) {
        Bytes f = ReadFileBytes(kCorpus + "/jpeg/" + name);
        ASSERT_FALSE(f.empty()) << name;
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_JPG>(f, sink), 0) << name;
        RefImage ref = RefDecodeJpeg(f);
        ASSERT_TRUE(ref.ok) << name;
        ASSERT_EQ(sink.created.width, ref.width);
        ASSERT_EQ(sink.created.height, ref.height);
        // At most one step per channel away from libjpeg, alpha included.
        EXPECT_LE(MaxChannelDiff(sink.pixels, ref.px), 1) << name;
        // One pixel run per row.
        EXPECT_EQ(sink.pixelCalls, (int)ref.height) << name;
    }
}

TEST(LoaderJpeg, BaselineAndProgressiveTwinsDecodeIdentically) {
    const char* pairs[] = {
        "video-001",         "video-001.q50.420",  "video-001.q50.422",     "video-001.q50.440",
        "video-001.q50.444", "video-005.gray.q50", "video-005.gray.q50.2x2"};
    for (const char* base : pairs) {
        RecordingSink a, b;
        ASSERT_EQ(Load<QLoader_JPG>(ReadFileBytes(kCorpus + "/jpeg/" + base + ".jpeg"), a), 0) << base;
        ASSERT_EQ(Load<QLoader_JPG>(ReadFileBytes(kCorpus + "/jpeg/" + base + ".progressive.jpeg"), b), 0)
            << base;
        // Exact equality here, not within one.
        EXPECT_EQ(a.pixels, b.pixels) << base;
    }
}

TEST(LoaderJpeg, CorpusFilesThatAreRefused) {
    // Sampling other than the four supported luminance layouts, and four components.
    const char* files[] = {"video-001.q50.411.jpeg", "video-001.q50.411.progressive.jpeg",
                           "video-001.q50.410.jpeg", "video-001.q50.410.progressive.jpeg",
                           "video-001.221212.jpeg",  "video-001.cmyk.jpeg"};
    for (const char* name : files) {
        RecordingSink sink;
        // Refused with 1, and no row sent.
        EXPECT_EQ(Load<QLoader_JPG>(ReadFileBytes(kCorpus + "/jpeg/" + name), sink), 1) << name;
        EXPECT_EQ(sink.pixelCalls, 0) << name;
    }
}

TEST(LoaderJpeg, TruncatedDataStillDeliversEveryRow) {
    Bytes f = ReadFileBytes(kCorpus + "/jpeg/video-001.progressive.truncated.jpeg");
    RecordingSink sink;
    ASSERT_EQ(Load<QLoader_JPG>(f, sink), 0);
    // A progressive file cut short still sends a run for every row of its frame.
    EXPECT_EQ(sink.pixelCalls, (int)sink.created.height);
    // A baseline file cut inside its scan as well.
    Bytes base = ReadFileBytes(kCorpus + "/jpeg/video-001.jpeg");
    // Cut at two thirds, inside the entropy data.
    base.resize(base.size() * 2 / 3);
    RecordingSink cut;
    ASSERT_EQ(Load<QLoader_JPG>(base, cut), 0);
    // All 103 rows still arrive.
    EXPECT_EQ(cut.pixelCalls, 103);
}

TEST(LoaderJpeg, GeneratedPicturesMatchTheReference) {
    struct Case {
        dword w, h;
        int comps, hs, vs;
        bool progressive;
        int restart;
        // Width, height, components, horizontal and vertical luminance sampling, progressive,
        // restart interval in MCUs, and separate scans.
        bool separate = false;
    } cases[] = {
        // Sequential pictures whose first scan lacks components are decoded whole.
        {37, 21, 3, 2, 2, false, 0, true}, {37, 21, 3, 1, 1, false, 2, true}, {17, 9, 3, 2, 2, false, 0},
        {17, 9, 3, 2, 2, true, 0},         {33, 31, 3, 2, 1, false, 1},       {33, 31, 3, 1, 2, true, 2},
        {8, 8, 3, 1, 1, false, 0},         {1, 1, 3, 2, 2, false, 0},         {1, 1, 1, 1, 1, true, 0},
        {40, 3, 1, 1, 1, false, 3},        {23, 45, 3, 2, 2, false, 4},       {23, 45, 3, 2, 2, true, 5},
        {100, 7, 3, 1, 1, true, 7},
    };
    for (const Case& c : cases) {
        JpegSpec s;
        s.width = c.w;
        s.height = c.h;
        s.components = c.comps;
        s.hLuma = c.hs;
        s.vLuma = c.vs;
        s.progressive = c.progressive;
        s.restartInterval = c.restart;
        s.separateScans = c.separate;
        Bytes file = EncodeJpeg(s, SmoothRgb(c.w, c.h, c.comps));
        ASSERT_FALSE(file.empty());
        if (c.separate) {
            int scans = 0;
            // Counts start-of-scan markers. Entropy data stuffs a 0x00 after each 0xFF, so it adds
            // none.
            for (size_t i = 0; i + 1 < file.size(); i++)
                scans += file[i] == 0xFF && file[i + 1] == 0xDA;
            EXPECT_EQ(scans, 2);
        }
        RecordingSink sink;
        ASSERT_EQ(Load<QLoader_JPG>(file, sink), 0) << c.w << "x" << c.h << " r" << c.restart;
        RefImage ref = RefDecodeJpeg(file);
        ASSERT_TRUE(ref.ok);
        EXPECT_LE(MaxChannelDiff(sink.pixels, ref.px), 1) << c.w << "x" << c.h << " r" << c.restart;
        if (c.restart) {
            // The same picture without restart markers decodes to the same pixels.
            s.restartInterval = 0;
            RecordingSink plain;
            ASSERT_EQ(Load<QLoader_JPG>(EncodeJpeg(s, SmoothRgb(c.w, c.h, c.comps)), plain), 0);
            // Restart markers must leave the pixels exactly as they are without them.
            EXPECT_EQ(plain.pixels, sink.pixels);
        }
    }
}

// Finds a marker in a JPEG file (the first occurrence).
size_t FindMarker(const Bytes& f, unsigned char m, size_t from = 0) {
    // A plain byte search: the first 0xFF followed by m, or npos.
    for (size_t i = from; i + 1 < f.size(); i++)
        if (f[i] == 0xFF && f[i + 1] == m) return i;
    return std::string::npos;
}

// A progressive grey picture whose frame claims width x height, followed by count DC refinement
// scans without data (one bit per block, all read as 0: valid, and cheap per block).
Bytes ScanFlood(dword width, dword height, int count) {
    JpegSpec s;
    s.components = 1;
    s.progressive = true;
    Bytes small = EncodeJpeg(s, SmoothRgb(16, 16, 1));
    size_t sof = FindMarker(small, 0xC2);
    size_t eoi = FindMarker(small, 0xD9);
    if (sof == std::string::npos || eoi == std::string::npos) return {};
    // Everything before the end marker, keeping the small picture's own scans.
    Bytes out(small.begin(), small.begin() + (long)eoi);
    // SOF fields from the marker: length at +2, precision +4, height +5 and +6, width +7 and +8,
    // component count +9, first component id +10.
    out[sof + 5] = (unsigned char)(height >> 8);
    out[sof + 6] = (unsigned char)height;
    out[sof + 7] = (unsigned char)(width >> 8);
    out[sof + 8] = (unsigned char)width;
    const unsigned char id = small[sof + 10];
    // Start of scan, length 8, one component with this id, tables 0, spectral range 0 to 0, Ah 1
    // Al 0. That is a DC refinement with no entropy bytes after it.
    const unsigned char refine[] = {0xFF, 0xDA, 0x00, 0x08, 0x01, id, 0x00, 0x00, 0x00, 0x10, 0x00};
    for (int i = 0; i < count; i++)
        out.insert(out.end(), refine, refine + sizeof(refine));
    out.push_back(0xFF);
    out.push_back(0xD9);
    return out;
}

// Each scan walks the whole picture, so their number and the blocks they walk in all are
// bounded: a flood of scans is refused after a bounded walk instead of decoding for minutes.
TEST(LoaderJpeg, ScanFloodsAreRefused) {
    // A 4096-square grey frame has 512 x 512 = 262144 blocks per scan, so 100000 scans reach the
    // block bound. For 16 x 16, the count bound lies between 990 and 1001 added scans plus the
    // small picture's own.
    struct Case {
        dword w, h;
        int scans;
        int error;
    } cases[] = {
        {4096, 4096, 100000, JPGD_DECODE_ERROR}, // bounded by the blocks walked
        {16, 16, 1001, JPGD_DECODE_ERROR},       // bounded by the count
        {16, 16, 990, 0},                        // many scans of a small picture still decode
        {1024, 1024, 50, 0},
    };
    for (const Case& c : cases) {
        Bytes file = ScanFlood(c.w, c.h, c.scans);
        ASSERT_FALSE(file.empty());
        jpeg_decoder d(file.data(), (dword)file.size());
        // Construction reads the headers without error; begin walks the scans.
        ASSERT_EQ(d.error_code(), 0);
        // begin answers -1 on failure and 0 otherwise, with the reason in error_code.
        EXPECT_EQ(d.begin(), c.error ? -1 : 0) << c.w << "x" << c.h << ", " << c.scans << " scans";
        EXPECT_EQ(d.error_code(), c.error) << c.w << "x" << c.h << ", " << c.scans << " scans";
    }
}

TEST(LoaderJpeg, DecoderErrorCodes) {
    JpegSpec s;
    s.width = 16;
    s.height = 16;
    Bytes good = EncodeJpeg(s, SmoothRgb(16, 16, 3));
    size_t sof = FindMarker(good, 0xC0);
    ASSERT_NE(sof, std::string::npos);
    auto withByte = [&](size_t at, unsigned char v) {
        Bytes b = good;
        b[at] = v;
        return b;
    };
    // The padding, then the picture, in one buffer reserved at its full size up front.
    auto padded = [&](size_t n) {
        Bytes b;
        b.reserve(n + good.size());
        // n spaces in front of the start marker.
        b.assign(n, 0x20);
        b.insert(b.end(), good.begin(), good.end());
        return b;
    };
    Bytes wide = good;
    // Width bytes 0x20 0x01 are 8193.
    wide[sof + 7] = 0x20;
    wide[sof + 8] = 0x01; // 8193
    // 100 bytes of padding are skipped but 600 are not, so the search for the start marker gives
    // up between the two. The byte at +1 chooses the process (0xC9 arithmetic, 0xC3 lossless), +4
    // sets precision 12, and +9 sets five components.
    struct Case {
        const char* what;
        Bytes data;
        int error;
    } cases[] = {
        {"100 bytes of padding", padded(100), 0},
        {"600 bytes of padding", padded(600), JPGD_NOT_JPEG},
        {"12-bit", withByte(sof + 4, 12), JPGD_BAD_PRECISION},
        {"arithmetic", withByte(sof + 1, 0xC9), JPGD_NO_ARITHMETIC_SUPPORT},
        {"lossless", withByte(sof + 1, 0xC3), JPGD_UNSUPPORTED_MARKER},
        {"8193 wide", wide, JPGD_BAD_WIDTH},
        {"zero height",
         [&] {
             Bytes b = good;
             b[sof + 5] = 0;
             b[sof + 6] = 0;
             return b;
         }(),
         JPGD_BAD_HEIGHT},
        {"five components", withByte(sof + 9, 5), JPGD_TOO_MANY_COMPONENTS},
    };
    for (const Case& c : cases) {
        jpeg_decoder d(c.data.data(), (dword)c.data.size());
        EXPECT_EQ(d.error_code(), c.error) << c.what;
        if (c.error) {
            const void* line;
            dword bytes;
            EXPECT_EQ(d.begin(), -1) << c.what;
            // After an error, begin and decode keep answering -1.
            EXPECT_EQ(d.decode(&line, &bytes), -1) << c.what;
            EXPECT_EQ(d.decode(&line, &bytes), -1) << c.what;
        }
    }
    // Data without a start marker is not this format for the loader; other early errors are 1.
    RecordingSink sink;
    // A buffer without a start marker is 3 for the loader; a bad precision is 1.
    EXPECT_EQ(Load<QLoader_JPG>(padded(600), sink), 3);
    EXPECT_EQ(Load<QLoader_JPG>(withByte(sof + 4, 12), sink), 1);
    // 8192 x 8192 is a valid frame, but beyond the loaders' picture size limit.
    Bytes large = good;
    // 0x2000 = 8192 both ways: 67108864 pixels, past 16777216, so the load is refused with 2
    // before create.
    large[sof + 5] = large[sof + 7] = 0x20;
    large[sof + 6] = large[sof + 8] = 0;
    EXPECT_EQ(Load<QLoader_JPG>(large, sink), 2);
    // The count covers all three loads on this sink, so none of them created.
    EXPECT_EQ(sink.createCalls, 0);
}

TEST(LoaderJpeg, GeometryOfLinesAndMcus) {
    JpegSpec s;
    s.width = 17;
    s.height = 5;
    Bytes colour = EncodeJpeg(s, SmoothRgb(17, 5, 3));
    jpeg_decoder d(colour.data(), (dword)colour.size());
    ASSERT_EQ(d.begin(), 0);
    const void* line;
    dword bytes = 0;
    int lines = 0;
    while (d.decode(&line, &bytes) == 0) {
        // 17 pixels of 4 bytes each per colour line.
        EXPECT_EQ(bytes, 68u);
        lines++;
    }
    EXPECT_EQ(lines, 5);
    // After the last line, decode answers 1.
    EXPECT_EQ(d.decode(&line, &bytes), 1);

    s.components = 1;
    Bytes grey = EncodeJpeg(s, SmoothRgb(17, 5, 1));
    jpeg_decoder g(grey.data(), (dword)grey.size());
    ASSERT_EQ(g.begin(), 0);
    ASSERT_EQ(g.decode(&line, &bytes), 0);
    // One byte per grey pixel.
    EXPECT_EQ(bytes, 17u);
    // The loader makes opaque grey words.
    RecordingSink sink;
    ASSERT_EQ(Load<QLoader_JPG>(grey, sink), 0);
    for (dword p : sink.pixels) {
        EXPECT_EQ(p >> 24, 0xFFu);
        // Each word is opaque, with the grey byte copied into red, green and blue.
        EXPECT_EQ(p & 0xFFFFFF, (p & 0xFF) * 0x010101u);
    }
}

TEST(LoaderJpeg, DamagedScansAreFailures) {
    JpegSpec s;
    s.width = 32;
    s.height = 32;
    // A restart interval of one MCU puts a marker after each 16 x 16 MCU.
    s.restartInterval = 1;
    Bytes good = EncodeJpeg(s, SmoothRgb(32, 32, 3));
    // A restart marker out of sequence.
    Bytes badRestart = good;
    size_t rst = FindMarker(badRestart, 0xD0);
    ASSERT_NE(rst, std::string::npos);
    // RST0 becomes RST3, out of sequence.
    badRestart[rst + 1] = 0xD3;
    jpeg_decoder d(badRestart.data(), (dword)badRestart.size());
    ASSERT_EQ(d.begin(), 0);
    const void* line;
    dword bytes;
    int r;
    // decode runs until it stops answering 0.
    while ((r = d.decode(&line, &bytes)) == 0) {
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(d.error_code(), JPGD_BAD_RESTART_MARKER);
    RecordingSink sink;
    // Rows before the bad marker were sent, yet the load answers 1.
    EXPECT_EQ(Load<QLoader_JPG>(badRestart, sink), 1) << "not success with missing rows";

    // Progressive scan headers: an AC scan over two components, and a refinement with Ah != Al + 1.
    s.restartInterval = 0;
    s.progressive = true;
    Bytes prog = EncodeJpeg(s, SmoothRgb(32, 32, 3));
    size_t sos = FindMarker(prog, 0xDA);
    ASSERT_NE(sos, std::string::npos);
    // First scan: DC of three components. Turn its spectral range into 1..63.
    Bytes acTwo = prog;
    // Scan header: Ns at +4, two bytes per component, then Ss, Se and Ah/Al.
    size_t ns = acTwo[sos + 4];
    size_t ssAt = sos + 5 + 2 * ns;
    acTwo[ssAt] = 1;
    // AC coefficients 1 to 63 over the first scan's three components.
    acTwo[ssAt + 1] = 63;
    jpeg_decoder p(acTwo.data(), (dword)acTwo.size());
    EXPECT_EQ(p.begin(), -1);
    EXPECT_EQ(p.error_code(), JPGD_BAD_SOS_SPECTRAL);
    RecordingSink created;
    EXPECT_EQ(Load<QLoader_JPG>(acTwo, created), 1);
    // The loader creates before this scan header fails, then sends no row and answers 1.
    EXPECT_EQ(created.createCalls, 1);
    EXPECT_EQ(created.pixelCalls, 0);

    Bytes refine = prog;
    // A refinement needs Ah = Al + 1; Ah 2 with Al 0 does not fit.
    refine[ssAt + 2] = 0x20; // Ah 2, Al 0
    jpeg_decoder q(refine.data(), (dword)refine.size());
    EXPECT_EQ(q.begin(), -1);
    EXPECT_EQ(q.error_code(), JPGD_BAD_SOS_SUCCESSIVE);

    // A scan naming one component twice.
    Bytes dup = good;
    size_t sos2 = FindMarker(dup, 0xDA);
    // The second component's id is copied from the first.
    dup[sos2 + 7] = dup[sos2 + 5];
    jpeg_decoder u(dup.data(), (dword)dup.size());
    EXPECT_EQ(u.begin(), -1);
    EXPECT_EQ(u.error_code(), JPGD_BAD_SOS_COMP_ID);
}

TEST(LoaderJpeg, HuffmanTablesMustFitTheirCodeLengths) {
    JpegSpec s;
    Bytes good = EncodeJpeg(s, SmoothRgb(16, 16, 3));
    size_t dht = FindMarker(good, 0xC4);
    ASSERT_NE(dht, std::string::npos);
    // Three codes of length 1 cannot exist.
    Bytes bad = good;
    // DHT layout: marker, length at +2, class and id at +4, then 16 counts of codes per length
    // starting at +5.
    size_t counts = dht + 5;
    int total = 0;
    for (int i = 0; i < 16; i++)
        total += bad[counts + i];
    // At least three codes must exist to move three of them to length 1.
    ASSERT_GE(total, 3);
    for (int i = 0; i < 16; i++)
        bad[counts + i] = 0;
    bad[counts] = 3;
    // The remaining codes go to length 2 so the total stays the same. The symbol list still fits
    // the segment, and only the counts check fails.
    bad[counts + 1] = (unsigned char)(total - 3);
    jpeg_decoder d(bad.data(), (dword)bad.size());
    EXPECT_EQ(d.begin(), -1);
    EXPECT_EQ(d.error_code(), JPGD_BAD_DHT_COUNTS);
}

} // namespace

// zlib for hand-built PNG data.
#include <zlib.h>
namespace {
Bytes Deflated(const Bytes& raw) {
    // compressBound gives the largest output compress can produce; n comes back holding the size
    // used.
    uLongf n = compressBound(raw.size());
    Bytes out(n);
    // compress writes a zlib stream, the form PNG image data uses.
    compress(out.data(), &n, raw.data(), raw.size());
    out.resize(n);
    return out;
}
} // namespace
