// A loader's pixel runs into surfaces: every colour format, with and without ordered dithering,
// from colour words and from palette indices, against the per-pixel rule, and the unturned
// display's row writers against the turned displays' pixel-by-pixel path.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "qdither.h"
#include "qloader.h"
#include "surface_fixture.h"

namespace {

const dword kW = 37, kH = 11; // odd sizes: rows do not line up with the runs or the dither period

// What a colour surface stores for an image colour 0xAABBGGRR at image position (x, y): dithered
// by x + y when asked (16-bit formats), 0 when not opaque, black raised to the format's lowest
// grey so that it stays apart from the key 0. The dither is the engine's own per-pixel one, so the
// tests through this model are differential; dither_test holds the tables to their written steps.
uint32_t ModelStored(uint32_t c, int format, bool dither, dword x, dword y) {
    if (dither && format < QFMT_RGB888) c = QxDitherColour(c, format, x + y);
    if ((c >> 24) < 255) return 0;
    c &= 0xFFFFFF;
    if (c == 0) c = format == QFMT_RGB444 ? 0x101010 : format <= QFMT_RGB565 ? 0x080808 : 0x010101;
    return QxColorToNative(c, format);
}

// Colours that reach every branch: transparent and half-transparent ones, black, near-black
// channels that dither down to black or up from it, saturated channels, and random ones.
uint32_t TestColour(std::mt19937& rng) {
    const uint32_t alpha = rng() % 8 == 0 ? (rng() % 2 ? 0u : 0x80000000u) : 0xFF000000u;
    switch (rng() % 6) {
    case 0:
        return alpha;
    case 1:
        return alpha | (rng() & 0x070707);
    case 2:
        return alpha | (rng() & 0x0F0F0F) | 0xF0F0F0 * (rng() % 2);
    default:
        return alpha | (rng() & 0xFFFFFF);
    }
}

struct Image {
    std::vector<dword> palette;
    std::vector<byte> index;   // palette indices, for indexed runs
    std::vector<dword> colour; // the colour of each pixel (through the palette when indexed)
};

Image MakeImage(std::mt19937& rng) {
    Image im;
    for (int i = 0; i < 256; ++i)
        im.palette.push_back(TestColour(rng));
    for (dword i = 0; i < kW * kH; ++i) {
        im.index.push_back(byte(rng()));
        im.colour.push_back(TestColour(rng));
    }
    return im;
}

// Loads the image into a surface through the loader callbacks, in runs of uneven lengths that
// start inside rows, under the clipper when one is given (logical).
void Stream(Q2DSurface& s, const Image& im, bool indexed, int format, bool dither, const tagRECT* clip) {
    QLDR_2DCALLBACKINFO info{};
    info.width = kW;
    info.height = kH;
    info.indexed = indexed ? 1 : 0;
    info.format = byte(format);
    info.flags = 1 | (dither ? 0x10u : 0u);
    ASSERT_EQ(s.LdrOnCreate(&info), 0);
    if (clip) s.SetClipper(clip);
    if (indexed) {
        info.data = im.palette.data();
        info.bytes = 256 * 4;
        info.paletteIndex = 0;
        ASSERT_EQ(s.LdrOnPaletteStream(&info), 0);
    }
    const dword lengths[] = {1, 5, 36, 37, 38, 80, 13};
    dword at = 0;
    for (int k = 0; at < kW * kH; ++k) {
        const dword n = std::min(lengths[k % 7], kW * kH - at);
        info.pixelIndex = at;
        if (indexed) {
            info.data = im.index.data() + at;
            info.bytes = n;
        } else {
            info.data = im.colour.data() + at;
            info.bytes = n * 4;
        }
        ASSERT_EQ(s.LdrOnPixelStream(&info), 0);
        ASSERT_EQ(info.pixelIndex, at + n);
        at += n;
    }
    EXPECT_EQ(s.lockCount, 0);
}

TEST(PixelStream, EveryColourFormatStoresThePerPixelRuleDifferential) {
    std::mt19937 rng(28);
    const tagRECT clip{3, 2, 31, 9};
    for (int round = 0; round < 4; ++round) {
        const Image im = MakeImage(rng);
        for (int format = QFMT_RGB444; format <= QFMT_XRGB8888; ++format)
            for (bool dither : {false, true})
                for (bool indexed : {false, true})
                    for (const tagRECT* c : {static_cast<const tagRECT*>(nullptr), &clip}) {
                        TestCore core;
                        Q2DSurface s;
                        s.LinkQCD(&core.qcd);
                        Stream(s, im, indexed, format, dither, c);
                        for (dword y = 0; y < kH; ++y)
                            for (dword x = 0; x < kW; ++x) {
                                const bool inside = !c || (int32_t(x) >= c->left && int32_t(x) < c->right &&
                                                           int32_t(y) >= c->top && int32_t(y) < c->bottom);
                                const dword i = y * kW + x;
                                const uint32_t colour = indexed ? im.palette[im.index[i]] : im.colour[i];
                                const uint32_t want = inside ? ModelStored(colour, format, dither, x, y) : 0;
                                ASSERT_EQ(RawAt(s, int32_t(x), int32_t(y)), want)
                                    << "format " << format << " dither " << dither << " indexed " << indexed
                                    << " clip " << (c != nullptr) << " at " << x << "," << y;
                            }
                    }
    }
}

TEST(PixelStream, TurnedDisplaysStoreTheSamePictures) {
    std::mt19937 rng(5);
    const Image im = MakeImage(rng);
    const tagRECT clip{1, 1, 30, 10};
    for (int format = QFMT_RGB444; format <= QFMT_XRGB8888; ++format)
        for (bool dither : {false, true})
            for (bool indexed : {false, true}) {
                TestCore straightCore;
                Q2DSurface straight;
                straight.LinkQCD(&straightCore.qcd);
                Stream(straight, im, indexed, format, dither, &clip);
                for (int rotation = 1; rotation < 4; ++rotation) {
                    TestCore core;
                    core.Turn(rotation);
                    Q2DSurface turned;
                    turned.LinkQCD(&core.qcd);
                    Stream(turned, im, indexed, format, dither, &clip);
                    for (int32_t y = 0; y < int32_t(kH); ++y)
                        for (int32_t x = 0; x < int32_t(kW); ++x)
                            ASSERT_EQ(turned.GetPixel(x, y), straight.GetPixel(x, y))
                                << "format " << format << " dither " << dither << " indexed " << indexed
                                << " rotation " << rotation << " at " << x << "," << y;
                }
            }
}

} // namespace
