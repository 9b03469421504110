// The display through the host layer: opening every framebuffer depth, flips with and without
// conversion, the orientation mappings, the d-pad, the palette and the loader slots.
//
// The host layer reads its environment once per process, so every case that opens a
// framebuffer runs in a child process with its own GP2X_FB.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "host.h"
#include "qloader.h"
#include "surface_fixture.h"

namespace {

// Runs body in a child with the environment set; the child's failures fail the test.
void InChild(const std::vector<std::pair<std::string, std::string>>& env, const std::function<void()>& body) {
    // Both streams are flushed before forking so that output still buffered in the parent is not
    // copied into the child and printed twice.
    std::fflush(stdout);
    std::fflush(stderr);
    // If fork fails, the ASSERT returns from the parent with a failure, and the body never runs.
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        for (auto& e : env)
            setenv(e.first.c_str(), e.second.c_str(), 1);
        // This is set after the case's own variables with overwrite on, so every child runs
        // headless even if a case lists GP2X_HEADLESS itself.
        setenv("GP2X_HEADLESS", "1", 1);
        body();
        std::fflush(stdout);
        // _exit skips atexit handlers and the stdio flush, hence the explicit flush just before
        // it. The child's only report to the parent is this exit code, which is 1 when any
        // assertion in the body failed.
        _exit(::testing::Test::HasFailure() ? 1 : 0);
    }
    int status = 0;
    // The parent blocks until the child ends. A child killed by a signal fails here, before its
    // exit code is read.
    ASSERT_EQ(pid, waitpid(pid, &status, 0));
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by a signal";
    EXPECT_EQ(0, WEXITSTATUS(status)) << "see the child's failures above";
}

// Each case holds the GP2X_FB value, the displayMode written to the config before Open, and the
// native and back-buffer formats Open is expected to choose.
struct OpenCase {
    const char* fb;
    int displayMode;
    int nativeFormat;
    int format;
};

// Readable and stable names for the cases (the default prints the struct's bytes, pointer and all).
void PrintTo(const OpenCase& c, std::ostream* os) {
    *os << "fb" << c.fb << "_mode" << c.displayMode;
}

class DisplayOpen : public ::testing::TestWithParam<OpenCase> {};

TEST_P(DisplayOpen, ChoosesFormatsAndMakesTheNativeSurfaceOnlyWhenTheyDiffer) {
    const OpenCase c = GetParam();
    InChild({{"GP2X_FB", c.fb}}, [c] {
        TestCore core;
        core.config.displayMode = uint8_t(c.displayMode);
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        EXPECT_EQ(c.nativeFormat, core.display.nativeFormat);
        EXPECT_EQ(c.format, core.display.format);
        EXPECT_EQ(c.format, core.display.backBuffer.format);
        EXPECT_EQ(320, core.display.backBuffer.GetWidth());
        EXPECT_EQ(240, core.display.backBuffer.GetHeight());
        // The separate native surface exists exactly when the two formats differ. For example,
        // "320x240x16" with mode 6 gives native 4 and back buffer 6, so it is created, while mode
        // 32 gives 4 and 4, so it is not.
        EXPECT_EQ(c.format != c.nativeFormat, core.display.native.IsCreated());
        if (core.display.native.IsCreated()) {
            EXPECT_EQ(c.nativeFormat, core.display.native.format);
        }
        // With no rotation, renderSize equals the 240-pixel height passed to Open.
        EXPECT_EQ(240u, core.display.renderSize);
        EXPECT_TRUE(core.display.internalFont.IsCreated());
        core.display.Close();
        EXPECT_FALSE(core.display.IsOpen());
    });
}

// Several cases show the requested mode is not always honoured. The 15-bit framebuffer gets format
// 4 even when mode 3 is asked for, the 24-bit one gets 6, and mode 5 on a 16-bit framebuffer also
// gives 6.
INSTANTIATE_TEST_SUITE_P(Depths, DisplayOpen,
                         ::testing::Values(OpenCase{"320x240x16", 32, 4, 4}, OpenCase{"320x240x16", 6, 4, 6},
                                           OpenCase{"320x240x16", 5, 4, 6}, OpenCase{"320x240x16", 3, 4, 4},
                                           OpenCase{"320x240x15", 32, 3, 4}, OpenCase{"320x240x15", 3, 3, 4},
                                           OpenCase{"320x240x8", 32, 1, 1}, OpenCase{"320x240x24", 32, 5, 6},
                                           OpenCase{"320x240x32", 32, 6, 6}, OpenCase{"320x240x32", 2, 6, 2},
                                           OpenCase{"320x240x16", 1, 4, 1}));

TEST(Display, OpenRefusesZeroSizeAndSkipsTheFontOnRequest) {
    InChild({}, [] {
        TestCore core;
        // A zero width makes Open return 4 and leaves the display closed. The same core is then
        // reused for a successful open.
        EXPECT_EQ(4, core.display.Open(nullptr, &core.qcd, 32, 0, 240, true));
        EXPECT_FALSE(core.display.IsOpen());
        // Flag 0x8 makes Open skip creating the internal font, which is checked below.
        core.config.flags = 0x8;
        core.config.memoryType = 0x31; // the display clears the high bits
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        EXPECT_EQ(1, core.config.memoryType);
        EXPECT_FALSE(core.display.internalFont.IsCreated());
        // Opening again closes first and opens the same way.
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        EXPECT_TRUE(core.display.IsOpen());
    });
}

// The framebuffer as 16-bit words, row by row at its line length.
std::vector<uint16_t> Framebuffer16() {
    HostFbInfo info;
    const unsigned char* p = static_cast<const unsigned char*>(host_fb_open(&info));
    std::vector<uint16_t> out(size_t(info.xres) * info.yres);
    for (uint32_t y = 0; y < info.yres; ++y)
        std::memcpy(&out[size_t(y) * info.xres], p + size_t(y) * info.line_length, info.xres * 2);
    return out;
}

TEST(Display, FlipCopiesTheBackBufferAndCountsAFrame) {
    InChild({{"GP2X_FB", "320x240x16"}}, [] {
        TestCore core;
        core.config.flags = 0x4; // wait for the vertical-sync flag too
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        Q2DSurface& bb = core.display.backBuffer;
        std::mt19937 rng(5);
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x)
                SetRawAt(bb, x, y, rng() & 0xFFFF);
        // The frame counter is sampled before the flip, so the check below proves that exactly one
        // frame was counted.
        uint32_t frames = host_frame_count();
        core.display.Flip();
        EXPECT_EQ(frames + 1, host_frame_count());
        std::vector<uint16_t> fb = Framebuffer16();
        int bad = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x)
                bad += fb[size_t(y * 320 + x)] != RawAt(bb, x, y);
        EXPECT_EQ(0, bad);

        // Suspended: nothing reaches the framebuffer.
        core.display.Suspend();
        // White in format 4 is raw 0xFFFF, which is the value the partial flip below is expected
        // to leave.
        bb.Clear(0x00FFFFFF);
        core.display.Flip();
        EXPECT_EQ(frames + 1, host_frame_count());
        // While suspended, the flip neither counts a frame nor changes a single framebuffer word.
        EXPECT_EQ(fb, Framebuffer16());
        core.display.Resume();

        // A logical flip rectangle copies only its part.
        tagRECT part{10, 20, 30, 25};
        core.display.SetFlipRect(&part);
        core.display.Flip();
        std::vector<uint16_t> after = Framebuffer16();
        EXPECT_EQ(0xFFFF, after[size_t(20 * 320 + 10)]);
        EXPECT_EQ(0xFFFF, after[size_t(24 * 320 + 29)]);
        EXPECT_EQ(fb[size_t(25 * 320 + 10)], after[size_t(25 * 320 + 10)]);
        EXPECT_EQ(fb[size_t(20 * 320 + 30)], after[size_t(20 * 320 + 30)]);
        // Passing null resets the flip rectangle to the full 320 x 240 surface.
        core.display.SetFlipRect(nullptr);
        EXPECT_EQ(320, core.display.flipRect.right);
        EXPECT_EQ(240, core.display.flipRect.bottom);
    });
}

TEST(Display, ThirtyTwoBitBackBufferIsConvertedOnEveryFlip) {
    InChild({{"GP2X_FB", "320x240x16"}}, [] {
        TestCore core;
        // Mode 6 on a 16-bit framebuffer gives a format-6 back buffer over a format-4 native
        // surface, so every flip must convert.
        core.config.displayMode = 6;
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        Q2DSurface& bb = core.display.backBuffer;
        ASSERT_EQ(6, bb.format);
        std::mt19937 rng(9);
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x)
                SetRawAt(bb, x, y, rng() & 0xFFFFFF);
        core.display.Flip();
        std::vector<uint16_t> fb = Framebuffer16();
        int bad = 0;
        for (int32_t y = 0; y < 240; ++y)
            for (int32_t x = 0; x < 320; ++x) {
                uint32_t a = RawAt(bb, x, y);
                // Each channel is truncated to its top 5, 6 and 5 bits, with no rounding. For
                // example, 0x123456 gives 0x1000 | 0x1A0 | 0x0A = 0x11AA, and 0xFFFFFF gives
                // 0xFFFF.
                uint32_t want = ((a >> 8) & 0xF800) | ((a >> 5) & 0x7E0) | ((a >> 3) & 0x1F);
                bad += fb[size_t(y * 320 + x)] != want;
            }
        EXPECT_EQ(0, bad);
    });
}

TEST(Display, BackFlipStartsFromTheFramebuffersPicture) {
    InChild({{"GP2X_FB", "320x240x16"}}, [] {
        HostFbInfo info;
        // The pattern is written straight into the framebuffer before Open, so that Open has a
        // picture to read.
        unsigned char* p = static_cast<unsigned char*>(host_fb_open(&info));
        for (uint32_t y = 0; y < info.yres; ++y)
            for (uint32_t x = 0; x < info.xres; ++x) {
                // x * 131 + y * 7, truncated to 16 bits, gives nearby pixels different values, so
                // a shifted or transposed copy would be caught.
                uint16_t v = uint16_t(x * 131 + y * 7);
                std::memcpy(p + y * info.line_length + 2 * x, &v, 2);
            }
        TestCore core;
        // Flag 0x10 makes Open fill the back buffer from the framebuffer's current picture.
        core.config.flags = 0x10;
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        // The back buffer holds colours, so the expected value is the format-4 native word
        // converted through QxNativeToColor.
        EXPECT_EQ(QxNativeToColor(uint16_t(5 * 131 + 3 * 7), 4), core.display.backBuffer.GetPixel(5, 3));
        EXPECT_EQ(QxNativeToColor(uint16_t(319 * 131 + 239 * 7), 4),
                  core.display.backBuffer.GetPixel(319, 239));
    });
}

// The pixel at (x, y) of an RGB PNG.
struct Png {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    // Rows are packed at w * 3 bytes, and the result is 0xRRGGBB.
    uint32_t At(int x, int y) const {
        const unsigned char* p = &rgb[size_t(y * w + x) * 3];
        return uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
    }
};

bool ReadPng(const std::string& path, Png& out) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    // Either libpng step can fail, and either failure returns false with out possibly half filled.
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    // The format must be set before PNG_IMAGE_SIZE is used, because the buffer size depends on it.
    // A row stride of 0 below means rows are packed.
    image.format = PNG_FORMAT_RGB;
    out.w = int(image.width);
    out.h = int(image.height);
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    return png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) != 0;
}

// The test pattern: four coloured quadrants and a white arrow pointing up in the top-left one.
void DrawPattern(Q2DSurface& s) {
    int32_t w = s.GetWidth(), h = s.GetHeight();
    tagRECT q[4] = {{0, 0, int32_t(w / 2), int32_t(h / 2)},
                    {int32_t(w / 2), 0, int32_t(w), int32_t(h / 2)},
                    {0, int32_t(h / 2), int32_t(w / 2), int32_t(h)},
                    {int32_t(w / 2), int32_t(h / 2), int32_t(w), int32_t(h)}};
    // Surface colours are 0x00BBGGRR, the reverse of the PNG's 0xRRGGBB.
    dword colours[4] = {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00808080}; // red, green, blue, grey
    for (int i = 0; i < 4; ++i)
        s.FillRect(&q[i], colours[i], 0, 0);
    for (int32_t row = 0; row < 40; ++row) { // an arrow head pointing up
        // Row r covers x from 60 - r/2 up to 61 + r/2 at y = 20 + r. For example, row 0 is the
        // single pixel (60, 20) and row 39 spans x 41 to 79.
        tagRECT r{int32_t(60 - row / 2), int32_t(20 + row), int32_t(61 + row / 2), int32_t(21 + row)};
        s.FillRect(&r, 0x00FFFFFF, 0, 0);
    }
    // The shaft spans x 55 to 65 and y 60 to 99, just below the widest row of the head.
    tagRECT shaft{55, 60, 66, 100};
    s.FillRect(&shaft, 0x00FFFFFF, 0, 0);
}

TEST(Display, ScreenshotShowsTheTestPatternUpright) {
    std::string dir = std::string(QARN_BINARY_DIR) + "/display_test_shots";
    // Old frames are removed first, so frame-000001.png can only have come from this run's child.
    std::string mk = "mkdir -p '" + dir + "' && rm -f '" + dir + "'/frame-*.png";
    ASSERT_EQ(0, std::system(mk.c_str()));
    InChild({{"GP2X_FB", "320x240x16"}, {"GP2X_SHOT_DIR", dir}, {"GP2X_SHOTS", "1"}}, [] {
        TestCore core;
        core.config.displayMode = 6;
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 320, 240, true));
        DrawPattern(core.display.backBuffer);
        core.display.Flip();
    });
    // The PNG is read in the parent after the child has exited, once the screenshot file is
    // complete.
    Png png;
    ASSERT_TRUE(ReadPng(dir + "/frame-000001.png", png));
    ASSERT_EQ(320, png.w);
    ASSERT_EQ(240, png.h);
    EXPECT_EQ(0xFF0000u, png.At(5, 5));     // red top left
    EXPECT_EQ(0x00FF00u, png.At(314, 5));   // green top right
    EXPECT_EQ(0x0000FFu, png.At(5, 234));   // blue bottom left
    EXPECT_EQ(0x848284u, png.At(314, 234)); // grey bottom right, as 5:6:5 shows it
    // (60, 21) is arrow row 1, which covers x 60 to 60. Three pixels higher, at (60, 18), is still
    // the red quadrant, so the tip is at the top.
    EXPECT_EQ(0xFFFFFFu, png.At(60, 21));   // the arrow's tip is at the top
    EXPECT_EQ(0xFF0000u, png.At(60, 18));
    EXPECT_EQ(0xFFFFFFu, png.At(60, 90)); // its shaft below
}

TEST(Display, TurnedScreenshotShowsTheLogicalTopOnTheFramebuffersLeft) {
    std::string dir = std::string(QARN_BINARY_DIR) + "/display_test_shots_turned";
    std::string mk = "mkdir -p '" + dir + "' && rm -f '" + dir + "'/frame-*.png";
    ASSERT_EQ(0, std::system(mk.c_str()));
    InChild({{"GP2X_FB", "320x240x16"}, {"GP2X_SHOT_DIR", dir}, {"GP2X_SHOTS", "1"}}, [] {
        TestCore core;
        core.config.rotation = 1;
        // With rotation 1, the logical surface is 240 wide and 320 tall over the 320 x 240
        // framebuffer.
        ASSERT_EQ(0, core.display.Open(nullptr, &core.qcd, 32, 240, 320, true));
        EXPECT_EQ(240, core.display.backBuffer.GetWidth());
        EXPECT_EQ(320, core.display.backBuffer.GetHeight());
        DrawPattern(core.display.backBuffer);
        core.display.Flip();
    });
    Png png;
    ASSERT_TRUE(ReadPng(dir + "/frame-000001.png", png));
    // A quarter turn: logical (x, y) shows at framebuffer (y, 239 - x).
    EXPECT_EQ(0xFF0000u, png.At(5, 234));   // logical top left
    EXPECT_EQ(0x00FF00u, png.At(5, 5));     // logical top right
    EXPECT_EQ(0x0000FFu, png.At(314, 234)); // logical bottom left
    // Logical (60, 21), the arrow's tip row, maps to framebuffer (21, 179), and logical (60, 18)
    // above it is still red.
    EXPECT_EQ(0xFFFFFFu, png.At(21, 239 - 60));
    EXPECT_EQ(0xFF0000u, png.At(18, 239 - 60));
}

// ---- Mappings (no framebuffer needed) ---------------------------------------------------------

TEST(DisplayMapping, RotationsMapLogicalToPhysicalAndBack) {
    struct Case {
        int rotation;
        int32_t px, py; // physical of logical (0, 0) on a surface of 240 x 320 physical (turned) or 320 x 240
    } cases[] = {{0, 0, 0}, {1, 0, 319}, {2, 319, 239}, {3, 239, 0}};
    for (const Case& c : cases) {
        TestCore core;
        // Turn sets the rotation without opening a framebuffer, so these cases run in-process.
        core.Turn(c.rotation);
        ClassQDisplay& d = core.display;
        // Odd rotations swap the width and height passed to the mapping calls.
        int32_t w = c.rotation & 1 ? 240 : 320, h = c.rotation & 1 ? 320 : 240;
        int32_t x = 0, y = 0;
        d.VirtualPos(x, y, w, h);
        EXPECT_EQ(c.px, x) << "rotation " << c.rotation;
        EXPECT_EQ(c.py, y) << "rotation " << c.rotation;
        // Rectangles round-trip and cover the same pixels as their points.
        tagRECT r{3, 5, 11, 9};
        // The converted rectangle must contain the physical point of every logical pixel of the
        // original, and converting it back must restore 3, 5, 11, 9 exactly.
        d.VirtualRect(&r, w, h);
        for (int32_t ly = 5; ly < 9; ++ly)
            for (int32_t lx = 3; lx < 11; ++lx) {
                int32_t qx = lx, qy = ly;
                d.VirtualPos(qx, qy, w, h);
                EXPECT_TRUE(qx >= r.left && qx < r.right && qy >= r.top && qy < r.bottom);
            }
        d.ReVirtualRect(&r, w, h);
        EXPECT_EQ(3, r.left);
        EXPECT_EQ(5, r.top);
        EXPECT_EQ(11, r.right);
        EXPECT_EQ(9, r.bottom);
    }
}

TEST(DisplayMapping, DPadTurnsWithTheScreen) {
    // Slots 4 to 7 of the button list hold up, down, left and right, and the calls below read the
    // d-pad through this list.
    QBUTTONLIST list{};
    list.key[4] = QK_UP;
    list.key[5] = QK_DOWN;
    list.key[6] = QK_LEFT;
    list.key[7] = QK_RIGHT;
    // Up, right, down, left become:
    const dword expect[4][4] = {{QK_UP, QK_RIGHT, QK_DOWN, QK_LEFT},
                                {QK_RIGHT, QK_DOWN, QK_LEFT, QK_UP},
                                {QK_DOWN, QK_LEFT, QK_UP, QK_RIGHT},
                                {QK_LEFT, QK_UP, QK_RIGHT, QK_DOWN}};
    const dword in[4] = {QK_UP, QK_RIGHT, QK_DOWN, QK_LEFT};
    for (int rot = 0; rot < 4; ++rot) {
        TestCore core;
        core.Turn(rot);
        for (int i = 0; i < 4; ++i) {
            dword k = in[i];
            core.display.VirtualDPad(k, &list);
            EXPECT_EQ(expect[rot][i], k) << "rotation " << rot << " key " << in[i];
        }
        // A key that is not a direction passes through unchanged at every rotation.
        dword a = QK_A;
        core.display.VirtualDPad(a, &list);
        EXPECT_EQ(dword(QK_A), a);
    }
}

TEST(DisplayMapping, AnglesTurnWithTheScreen) {
    TestCore core;
    // Rotation 2 adds 2048, so 0 becomes 2048 and 1024 becomes 3072.
    core.Turn(2);
    uint16_t a = 0;
    core.display.VirtualRotation(a);
    EXPECT_EQ(2048, a);
    a = 1024;
    core.display.VirtualRotation(a);
    EXPECT_EQ(3072, a);
    core.Turn(0);
    // At rotation 0, 4100 comes back as 4, so results wrap at 4096.
    a = 4100;
    core.display.VirtualRotation(a);
    EXPECT_EQ(4, a);
}

// ---- Palette ----------------------------------------------------------------------------------

TEST(DisplayPalette, SetPaletteStopsAtTheLastEntryAndReachesThePort) {
    InChild({{"GP2X_FB", "320x240x8"}}, [] {
        TestCore core;
        std::vector<dword> colours(10, 0x00332211);
        // Starting at entry 250 with 10 colours, only entries 250 to 255 are written, and entry
        // 249 keeps its zero.
        core.display.SetPalette(colours.data(), 250, 10);
        EXPECT_EQ(0u, core.display.palette[249]);
        for (int i = 250; i < 256; ++i)
            EXPECT_EQ(0x00112233u, core.display.palette[i]);
        EXPECT_EQ(1, core.display.paletteChanged);
        // Through host_palette, the host layer's palette shows the same values as the display's
        // own copy.
        EXPECT_EQ(0x00112233u, host_palette()[255]);
        EXPECT_EQ(0u, host_palette()[249]);
    });
}

TEST(DisplayPalette, LookupFindsTheNearestKeptColour) {
    dword pal[256] = {};
    // Entries 1 to 255 all black: everything maps to 1.
    std::vector<unsigned char> table(32768, 0xAA);
    // With a null image palette and count 0, the call fills the whole 32768-entry 15-bit table.
    // With all entries equal, the lowest usable index, 1, wins.
    QDisplay_CreatePaletteLookup(pal, table.data(), nullptr, 0);
    for (unsigned char v : table)
        ASSERT_EQ(1, v);

    pal[0] = 0x00FFFFFF; // entry 0 never takes part
    pal[1] = 0x00FF0000; // red (0x00RRGGBB)
    pal[2] = 0x0000FF00;
    pal[3] = 0x000000FF;
    pal[4] = 0x00FF0000; // a repeat: the first one is kept
    for (int i = 5; i < 256; ++i)
        pal[i] = 0x00808080;
    QDisplay_CreatePaletteLookup(pal, table.data(), nullptr, 0);
    EXPECT_EQ(1, table[31]); // red is R in the low bits of the 15-bit key
    EXPECT_EQ(2, table[31 << 5]);
    EXPECT_EQ(3, table[31 << 10]);
    // Key channels of 16 out of 31 are nearest the 0x808080 grey. The first grey, entry 5, is
    // chosen over its repeats up to 255.
    EXPECT_EQ(5, table[16 | 16 << 5 | 16 << 10]); // grey
    EXPECT_EQ(5, table[0x7FFF]);                  // white is nearest grey
    // An image palette (0x00BBGGRR) mapped entry by entry; entry 0 stays 0.
    dword image[3] = {0x00FFFFFF, 0x000000F0, 0x00F00000};
    unsigned char remap[3] = {9, 9, 9};
    QDisplay_CreatePaletteLookup(pal, remap, image, 3);
    EXPECT_EQ(0, remap[0]);
    EXPECT_EQ(1, remap[1]);
    EXPECT_EQ(3, remap[2]);
}

// ---- Loader slots -----------------------------------------------------------------------------

int g_deleted = 0;
struct CountingLoader : ClassQLoaderBase {
    ~CountingLoader() override { ++g_deleted; }
};

// Each loader still registered when the display is destroyed is deleted by it. One that has been
// unregistered is not.
TEST(DisplayLoaders, SixteenSlotsOwnedByTheDisplay) {
    g_deleted = 0;
    CountingLoader* first = nullptr;
    {
        ClassQDisplay d;
        // A null loader is refused.
        EXPECT_FALSE(d.RegisterLoader(nullptr));
        for (int i = 0; i < 16; ++i) {
            auto* l = new CountingLoader;
            if (!first) first = l;
            EXPECT_TRUE(d.RegisterLoader(l));
        }
        auto* seventeenth = new CountingLoader;
        // When all 16 slots are full, a further registration fails without taking ownership.
        EXPECT_FALSE(d.RegisterLoader(seventeenth));
        EXPECT_TRUE(d.UnRegisterLoader(first)); // not deleted: the caller has it back
        EXPECT_FALSE(d.UnRegisterLoader(first));
        // Unregistering empties the slot the loader was in, and a second unregister of the same
        // pointer finds nothing.
        EXPECT_EQ(nullptr, d.loaders[0]);
        EXPECT_TRUE(d.RegisterLoader(seventeenth)); // into the freed slot
        EXPECT_EQ(seventeenth, d.loaders[0]);
        EXPECT_EQ(0, g_deleted);
    }
    // At the display's end, the 15 remaining originals and seventeenth make 16 deletions. first
    // was handed back, so it is deleted here.
    EXPECT_EQ(16, g_deleted);
    delete first;
}

} // namespace
