// Test and benchmark support for the image loaders: a plain recording target, reference decoders
// (libpng, libjpeg, giflib) and encoders that make fixtures in memory.
#ifndef QARN_TESTS_LOADER_SUPPORT_H
#define QARN_TESTS_LOADER_SUPPORT_H

#include "qloader.h"

#include <string>
#include <vector>

// Records what a loader sends, storing pixels the way a surface would: palette runs cut at 256,
// pixels in order from pixelIndex, wrapping at the width, dropped beyond the picture.
struct RecordingSink : QLdr2DSink {
    int32_t createResult = 0;
    int32_t pixelResult = 0;
    int failPixelCall = -1; // answer pixelResult from this call on (-1: never)
    bool store = true;      // false: count only (fuzzing, benchmarks)
    QLDR_2DCALLBACKINFO created{};
    bool wasCreated = false;
    int createCalls = 0, paletteCalls = 0, pixelCalls = 0;
    bool callBeforeCreate = false;
    std::vector<std::pair<dword, dword>> paletteRuns; // first entry, entries sent
    std::vector<dword> palette = std::vector<dword>(256, 0);
    std::vector<dword> pixels;     // index or colour word per pixel
    std::vector<dword> rowIndices; // pixelIndex of every pixel run
    uint64_t pixelsReceived = 0;

    int32_t LdrOnCreate(QLDR_2DCALLBACKINFO* info) override;
    int32_t LdrOnPaletteStream(QLDR_2DCALLBACKINFO* info) override;
    int32_t LdrOnPixelStream(QLDR_2DCALLBACKINFO* info) override;
    // The picture as 0xAABBGGRR words (palette resolved for indexed pictures).
    std::vector<dword> Rgba() const;
};

// A decoded reference picture: 0xAABBGGRR words.
struct RefImage {
    bool ok = false;
    dword width = 0, height = 0;
    std::vector<dword> px;
};

std::vector<unsigned char> ReadFileBytes(const std::string& path);
std::vector<std::string> ListFiles(const std::string& folder, const std::string& suffix);

// libpng, 8 bits a channel, 16-bit samples cut to their high byte, tRNS as alpha, CRCs ignored.
RefImage RefDecodePng(const std::vector<unsigned char>& data);
// libjpeg: accurate integer IDCT, no fancy upsampling, no block smoothing, always YCbCr.
RefImage RefDecodeJpeg(const std::vector<unsigned char>& data);
// giflib: the first image on a cleared logical screen (pixels outside the image 0).
RefImage RefDecodeGif(const std::vector<unsigned char>& data);

// Encoders for fixtures.
struct PngSpec {
    dword width = 8, height = 8;
    int colourType = 2, depth = 8;
    bool interlace = false;
    int filters = 0;                 // libpng filter mask, 0 for its default
    size_t idatSize = 0;             // >0 splits the image data into chunks of this size
    std::vector<unsigned char> trns; // raw tRNS chunk data, when given
};
// Pixels are raw samples in the PNG's own layout (rows of packed samples, no filter bytes).
std::vector<unsigned char> EncodePng(const PngSpec& spec, const std::vector<unsigned char>& samples,
                                     const std::vector<unsigned char>& plte = {});

struct JpegSpec {
    dword width = 16, height = 16;
    int components = 3; // 1 or 3
    int hLuma = 2, vLuma = 2;
    int quality = 90;
    bool progressive = false;
    int restartInterval = 0;    // in MCUs
    bool separateScans = false; // sequential: luminance in one scan, chroma in another
};
// samples: RGB (or grey) bytes, width * height * components.
std::vector<unsigned char> EncodeJpeg(const JpegSpec& spec, const std::vector<unsigned char>& samples);

struct GifFrameSpec {
    int left = 0, top = 0, width = 0, height = 0;
    bool interlace = false;
    std::vector<unsigned char> localTable; // RGB triples; empty: none
    std::vector<unsigned char> indices;
    int transparent = -1;
};
std::vector<unsigned char> EncodeGif(int screenW, int screenH, const std::vector<unsigned char>& globalTable,
                                     const GifFrameSpec& frame);

#endif
