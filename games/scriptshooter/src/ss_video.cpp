/*
 * Holds the 8-bit palette video state. LoadPalette fills base_palette and the blend table from one
 * file. InitVideo also sets up the display layer, wraps the host framebuffer as front_surface when
 * it is 320x240 at 8 bits with unpadded lines, and always allocates back_surface for drawing.
 * Present copies back_surface to front_surface. The fades and setters only change cur_palette,
 * which reaches the palette registers through AdjustPalette; LoadPalette clears it, so the screen
 * is black until ResetPalette or FadeIn, then AdjustPalette.
 */
#include "ss_video.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "host.h"
#include "ss_host.h"

namespace ss {

// Only bytes 0 to 2 of each row (red, green, blue) are ever written; the fourth stays zero.
byte base_palette[256][4];
byte cur_palette[256][4];
byte blend_table[256 * 256 * 3];
Surface* front_surface = nullptr;
Surface* back_surface = nullptr;

namespace {
enum { REG_LAYER_CONTROL = 0x28DA, REG_LAYER_LINE = 0x290C, LAYER_8BPP = 0x02AB };
const char* const kFramebufferPath = "/dev/fb0";
// front_surface wraps this mapping without owning it, so CloseVideo never frees it.
byte* framebuffer = nullptr;
HostFbInfo fb_info;
} // namespace

Surface::Surface(int w, int h)
    : owns(true), pixels(new byte[size_t(w) * size_t(h)]), width(w), height(h), size(w * h) {}
Surface::Surface(byte* memory, int w, int h)
    : owns(false), pixels(memory), width(w), height(h), size(w * h) {}
Surface::~Surface() {
    if (owns) delete[] pixels;
}

// The palettes are cleared and the blend table set to pass the source through before the file is
// opened, so every failure leaves that state: blend_table[40 * 768 + 7 * 3 + 2] becomes 7. Success
// fills only base_palette, not cur_palette.
bool LoadPalette(const std::string& path, std::string* why) {
    memset(base_palette, 0, sizeof base_palette);
    memset(cur_palette, 0, sizeof cur_palette);
    // Without a table every blend draws the source colour.
    for (int d = 0; d < 256; d++)
        for (int s = 0; s < 256; s++)
            for (int m = 0; m < 3; m++)
                blend_table[d * 768 + s * 3 + m] = byte(s);
    FILE* fp = fopen(path.c_str(), "rb");
    if (!fp) {
        if (why) *why = "cannot open the palette " + path + ": " + strerror(errno);
        return false;
    }
    // Exactly PALETTE_FILE_SIZE bytes are read: 768 bytes of red, green, blue triples, then the
    // 196608 table bytes; anything after them is ignored.
    std::vector<byte> data(PALETTE_FILE_SIZE);
    size_t got = fread(data.data(), 1, data.size(), fp);
    fclose(fp);
    if (got != data.size()) {
        if (why)
            *why = "the palette " + path + " holds " + std::to_string(got) + " of its " +
                   std::to_string(data.size()) + " bytes";
        return false;
    }
    for (int i = 0; i < 256; i++) {
        base_palette[i][0] = data[size_t(i) * 3];
        base_palette[i][1] = data[size_t(i) * 3 + 1];
        base_palette[i][2] = data[size_t(i) * 3 + 2];
    }
    memcpy(blend_table, data.data() + 768, sizeof blend_table);
    return true;
}

bool InitVideo() {
    bool ok = true;
    std::string pal = GetSpritePath("pal.pal"), why;
    if (!LoadPalette(pal, &why)) {
        // The game still runs, but with every colour black nothing of it can be seen.
        std::string msg = why + "; every colour stays black.";
        fprintf(stderr, "scriptshooter: %s\n", msg.c_str());
        WriteLog(msg.c_str());
        ok = false;
    }
    if (host_regs_open()) {
        host_reg_write16(REG_LAYER_CONTROL, LAYER_8BPP);
        host_reg_write16(REG_LAYER_LINE, SCREEN_W);
    }
    framebuffer = static_cast<byte*>(host_fb_open(&fb_info));
    // line_length must equal SCREEN_W because Surface rows have no gaps; rows beyond SCREEN_H are
    // allowed and never touched.
    if (framebuffer && fb_info.bits_per_pixel == 8 && fb_info.xres == SCREEN_W && fb_info.yres >= SCREEN_H &&
        fb_info.line_length == SCREEN_W) {
        front_surface = new Surface(framebuffer, SCREEN_W, SCREEN_H);
    } else {
        // Present then has nowhere to copy to, but the program still runs its scripts.
        std::string msg = "the framebuffer " + std::string(kFramebufferPath);
        if (!framebuffer)
            msg += " cannot be opened";
        else
            msg += " is " + std::to_string(fb_info.xres) + "x" + std::to_string(fb_info.yres) + " at " +
                   std::to_string(fb_info.bits_per_pixel) + " bits per pixel with lines of " +
                   std::to_string(fb_info.line_length) + " bytes";
        msg += "; the game needs 320x240 at 8 bits per pixel, so nothing is shown.";
        fprintf(stderr, "scriptshooter: %s\n", msg.c_str());
        ok = false;
    }
    // Made on every path, so drawing still works without a display; cleared to index 0.
    back_surface = new Surface(SCREEN_W, SCREEN_H);
    memset(back_surface->pixels, 0, size_t(back_surface->size));
    AdjustPalette();
    return ok;
}

void CloseVideo() {
    delete front_surface;
    front_surface = nullptr;
    delete back_surface;
    back_surface = nullptr;
}

// Sets index 0 once, then sends two words per entry in order: green high with blue low, then red.
// Red 0x12, green 0x34, blue 0x56 gives 0x3456, then 0x0012.
void AdjustPalette() {
    host_reg_write16(HOST_REG_PAL_INDEX, 0);
    for (int i = 0; i < 256; i++) {
        host_reg_write16(HOST_REG_PAL_DATA, uint16_t((cur_palette[i][1] << 8) | cur_palette[i][2]));
        host_reg_write16(HOST_REG_PAL_DATA, cur_palette[i][0]);
    }
}

// Each step moves every channel one unit toward base_palette: from black, 16 steps bring a channel
// whose base is 200 to 16. No register is written here.
void FadeIn(byte steps) {
    for (int n = 0; n < steps; n++)
        for (int i = 0; i < 256; i++)
            for (int c = 0; c < 3; c++) {
                if (cur_palette[i][c] > base_palette[i][c])
                    cur_palette[i][c]--;
                else if (cur_palette[i][c] < base_palette[i][c])
                    cur_palette[i][c]++;
            }
}

void FadeOutBlack(byte steps) {
    for (int n = 0; n < steps; n++)
        for (int i = 0; i < 256; i++)
            for (int c = 0; c < 3; c++)
                if (cur_palette[i][c] != 0) cur_palette[i][c]--;
}

void FadeOutWhite(byte steps) {
    for (int n = 0; n < steps; n++)
        for (int i = 0; i < 256; i++)
            for (int c = 0; c < 3; c++)
                if (cur_palette[i][c] != 255) cur_palette[i][c]++;
}

void ResetPalette() {
    memcpy(cur_palette, base_palette, sizeof cur_palette);
}

void SetPalette(byte r, byte g, byte b) {
    for (int i = 0; i < 256; i++) {
        cur_palette[i][0] = r;
        cur_palette[i][1] = g;
        cur_palette[i][2] = b;
    }
}

// front_surface is null when the framebuffer did not match, so the copy needs both;
// host_fb_present runs either way.
void Present() {
    if (front_surface && back_surface)
        memcpy(front_surface->pixels, back_surface->pixels, size_t(front_surface->size));
    host_fb_present();
}

// Searches base_palette, not cur_palette, by squared distance. The largest, 3 * 255 * 255 =
// 195075, is below the start value, so index 0 is always a candidate; the strict comparison keeps
// the lowest index on ties, and an exact match stops the search.
byte FindNearestColor(byte r, byte g, byte b) {
    int best = 999999, index = 0;
    for (int i = 0; i < 256; i++) {
        int dr = base_palette[i][0] - r, dg = base_palette[i][1] - g, db = base_palette[i][2] - b;
        int d = dr * dr + dg * dg + db * db;
        if (d < best) {
            best = d;
            index = i;
            if (d == 0) break;
        }
    }
    return byte(index);
}

} // namespace ss
