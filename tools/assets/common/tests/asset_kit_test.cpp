// The kit's byte and file helpers every generator's binary formats are built on.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "asset_kit.h"
#include "test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

TEST(AssetKitBytes, IntegersAreLittleEndianAndTruncatedToTheirWidth) {
    Bytes b;
    assetkit::put16(b, 0x1234);
    // 0xABCDE keeps only 0xBCDE, which is written as DE BC in the expected bytes.
    assetkit::put16(b, 0xABCDE); // only the low 16 bits belong to the field
    assetkit::put32(b, 0x89ABCDEFu);
    assetkit::put32(b, 0);
    EXPECT_EQ(b, (Bytes{0x34, 0x12, 0xDE, 0xBC, 0xEF, 0xCD, 0xAB, 0x89, 0, 0, 0, 0}));
}

TEST(AssetKitCanvas, TrimmingDropsOnlyTransparentColumnsAtTheRightAndRowsAtTheBottom) {
    // The transparent fill has non-zero colour, so the pixel check also proves that the colour of
    // transparent pixels survives trimming.
    const assetkit::Rgba clear{9, 9, 9, 0};
    const struct {
        int x, y; // the one visible pixel, or -1 for none
        int w, h; // the trimmed size
    } cases[] = {{3, 2, 4, 3}, {0, 0, 1, 1}, {6, 4, 7, 5}, {-1, -1, 1, 1}, {0, 4, 1, 5}, {6, 0, 7, 1}};
    for (const auto& c : cases) {
        assetkit::Canvas canvas(7, 5, clear);
        // An alpha of 1 already counts as not wholly transparent.
        if (c.x >= 0) canvas.set(c.x, c.y, assetkit::rgb(200, 100, 50, 1));
        const assetkit::Canvas t = canvas.trimmed();
        EXPECT_EQ(t.width(), c.w) << c.x << "," << c.y;
        EXPECT_EQ(t.height(), c.h) << c.x << "," << c.y;
        // What stays is the same pixels at the same places, transparent ones included.
        for (int y = 0; y < t.height(); ++y)
            for (int x = 0; x < t.width(); ++x) {
                const assetkit::Rgba a = t.get(x, y), b = canvas.get(x, y);
                EXPECT_TRUE(a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a) << x << "," << y;
            }
    }
}

TEST(AssetKitFiles, WriteFileReplacesContentsAndReportsFailure) {
    const std::string dir = testsupport::makeTempDir("asset-kit");
    ASSERT_FALSE(dir.empty());
    const std::string path = dir + "/data.bin";
    // The pattern i * 7 + 3 makes a misplaced or dropped byte show up in the comparison.
    Bytes big(70000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 7 + 3);
    ASSERT_TRUE(assetkit::writeFile(path, big));
    EXPECT_EQ(readAll(path), big);
    // A shorter write leaves nothing of the old file behind.
    ASSERT_TRUE(assetkit::writeFile(path, Bytes{1, 2, 3}));
    EXPECT_EQ(readAll(path), (Bytes{1, 2, 3}));
    // Writing an empty buffer still succeeds and leaves an empty file.
    ASSERT_TRUE(assetkit::writeFile(path, Bytes{}));
    EXPECT_TRUE(readAll(path).empty());

    // writeFile does not create the missing parent folder, so the write fails.
    EXPECT_FALSE(assetkit::writeFile(dir + "/missing/data.bin", Bytes{1}));
    EXPECT_FALSE(assetkit::writeFile(dir, Bytes{1})); // a folder, not a file
    // The file goes first because rmdir only removes an empty folder.
    std::remove(path.c_str());
    rmdir(dir.c_str());
}

TEST(AssetKitFiles, ReportWritePassesTheResultThrough) {
    // Capturing stderr checks that success prints nothing at all.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(assetkit::reportWrite(true, "gen", "a.wav"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    EXPECT_FALSE(assetkit::reportWrite(false, "gen", "sounds/a.wav"));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "gen: cannot write sounds/a.wav\n");
}

TEST(AssetKitSound, SilenceHasTheLengthAndRateAsked) {
    struct Case {
        double seconds;
        int rate;
        size_t samples;
    } cases[] = {{0.06, 22050, 1323}, {0.45, 11025, 4961}, {0.0, 22050, 0}, {1.0, 8000, 8000}};
    for (const Case& c : cases) {
        assetkit::Sound s = assetkit::silence(c.seconds, c.rate);
        EXPECT_EQ(s.rate, c.rate);
        // ASSERT stops at a wrong length before the value loop runs over the wrong number of
        // samples.
        ASSERT_EQ(s.samples.size(), c.samples) << c.seconds << " s at " << c.rate;
        for (float v : s.samples)
            ASSERT_EQ(v, 0.0f);
    }
}

} // namespace
