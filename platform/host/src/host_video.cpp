// The framebuffer and the registers through the backend, and what happens each time a frame is
// shown.
#include "host_backend.h"

#include <cstdio>
#include <cstring>

namespace host {
namespace {

// Widens 5 bits to 8 by repeating the top bits in the low ones, so 31 gives 255, 0 gives 0, and 5
// gives 40 | 1 = 41.
inline uint8_t expand5(unsigned v) {
    return uint8_t((v << 3) | (v >> 2));
}
// Widens 6 bits to 8 the same way: 63 gives 255, and 32 gives 128 | 2 = 130.
inline uint8_t expand6(unsigned v) {
    return uint8_t((v << 2) | (v >> 4));
}

// The framebuffer of the state in ctx as a person sees it: palette applied, 15/16-bit widened.
void framebufferToRgb(const void* ctx, std::vector<uint8_t>& rgb, int& w, int& h) {
    // Reads the memory the backend returned, with rows line_length bytes apart and 15/16-bit
    // pixels low byte first.
    const State& s = *static_cast<const State*>(ctx);
    const uint8_t* base = s.fbPixels;
    w = int(s.fb.xres);
    h = int(s.fb.yres);
    rgb.resize(size_t(w) * h * 3);
    uint8_t* out = rgb.data();
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = base + size_t(y) * s.fb.line_length;
        for (int x = 0; x < w; ++x, out += 3) {
            uint32_t c = 0;
            switch (s.fb.bits_per_pixel) {
            case 8:
                // 8-bit pixels index the palette, whose entries the palette port stores as
                // 0xRRGGBB.
                c = s.palette[row[x]];
                break;
            case 15: {
                // Uses the 0RRRRRGGGGGBBBBB layout, so 0x7C00 becomes (255, 0, 0).
                unsigned p = row[2 * x] | row[2 * x + 1] << 8;
                c = uint32_t(expand5((p >> 10) & 31)) << 16 | uint32_t(expand5((p >> 5) & 31)) << 8 |
                    expand5(p & 31);
                break;
            }
            case 16: {
                unsigned p = row[2 * x] | row[2 * x + 1] << 8;
                // Uses the RRRRRGGGGGGBBBBB layout, so 0xF800 becomes (255, 0, 0) and 0x07E0
                // becomes (0, 255, 0).
                c = uint32_t(expand5(p >> 11)) << 16 | uint32_t(expand6((p >> 5) & 63)) << 8 |
                    expand5(p & 31);
                break;
            }
            case 24:
                // 24-bit pixels are stored blue, green, red in memory.
                c = uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
                break;
            default:
                // Any other depth is read as a native 32-bit word; memcpy avoids an unaligned
                // load, and the top byte is dropped.
                std::memcpy(&c, row + 4 * x, 4);
                break;
            }
            out[0] = uint8_t(c >> 16);
            out[1] = uint8_t(c >> 8);
            out[2] = uint8_t(c);
        }
    }
}

// Without a shot folder no frame is saved. Otherwise a frame is saved if every frame is wanted or
// its number is listed.
bool wantShot(const State& s, uint32_t frame) {
    if (s.shotDir.empty()) return false;
    return s.shotAll || s.shotFrames.count(frame);
}

} // namespace

// The frame number goes up first, so the hook and the screenshot name use the new number.
// Conversion happens only when the backend shows frames or a shot is due. The frame limit is
// checked after the shot is written, and taps are cleared and the next frame's script applied
// last.
void frameShown(void (*toRgb)(const void*, std::vector<uint8_t>&, int&, int&), const void* ctx) {
    State& s = state();
    ++s.frame;
    if (s.frameHook) s.frameHook(s.frameHookContext);
    std::vector<uint8_t>& rgb = s.frameRgb;
    int w = 0, h = 0;
    bool shot = wantShot(s, s.frame);
    const bool shown = s.backend->showsFrames(s);
    if (shown || shot) toRgb(ctx, rgb, w, h);
    if (shown) s.backend->present(s, rgb, w, h);
    if (shot) {
        char name[64];
        // Frame 3 gives "/frame-000003.png".
        std::snprintf(name, sizeof name, "/frame-%06u.png", s.frame);
        std::string path = s.shotDir + name;
        if (!host_write_png(path.c_str(), rgb.data(), w, h))
            fail("cannot write the screenshot \"" + path + "\"");
    }
    // With a limit of 3, the program is switched off inside the third call, after its picture is
    // shown and saved, so frame 4 never appears.
    if (s.maxFrames && s.frame >= s.maxFrames) switchOff();
    s.keyboardTaps = 0;
    // Events the script names for frame n+1 are applied now, so the program sees them from its
    // first read in that frame.
    applyScript(s.frame + 1);
    host_pump();
}

} // namespace host

using namespace host;

extern "C" {

// ---- Framebuffer ----

void* host_fb_open(HostFbInfo* info) {
    host_init();
    State& s = state();
    void* mem = s.backend->fbOpen(s);
    // On failure nothing is recorded and fbOpen keeps its old value.
    if (!mem) return nullptr;
    s.fbPixels = static_cast<const uint8_t*>(mem);
    s.fbOpen = true;
    if (info) *info = s.fb;
    return mem;
}

void host_fb_close(void) {
    State& s = state();
    if (s.backend) s.backend->fbClose(s);
    s.fbOpen = false;
}

void host_fb_present(void) {
    host_init();
    // Presenting before the framebuffer is open is a no-op and counts no frame.
    if (!state().fbOpen) return;
    frameShown(framebufferToRgb, &state());
}

// ---- Registers ----

int host_regs_open(void) {
    host_init();
    State& s = state();
    if (!s.backend->regsOpen(s)) return 0;
    s.regsOpen = true;
    return 1;
}

void host_regs_close(void) {
    State& s = state();
    if (s.backend) s.backend->regsClose(s);
    s.regsOpen = false;
}

uint16_t host_reg_read16(uint32_t offset) {
    host_init();
    State& s = state();
    // The offset is made even and cut to 16 bits, so 0x10003 reads 0x0002 and stays within the 64
    // KB register block.
    return s.backend->regRead16(s, offset & 0xFFFE);
}

void host_reg_write16(uint32_t offset, uint16_t value) {
    host_init();
    State& s = state();
    s.backend->regWrite16(s, offset & 0xFFFE, value);
}

uint32_t host_reg_read32(uint32_t offset) {
    // A 32-bit access is two 16-bit ones, the low half at the lower offset, in that order.
    return uint32_t(host_reg_read16(offset)) | uint32_t(host_reg_read16(offset + 2)) << 16;
}

void host_reg_write32(uint32_t offset, uint32_t value) {
    host_reg_write16(offset, uint16_t(value));
    host_reg_write16(offset + 2, uint16_t(value >> 16));
}

// Returns the state's own array, which later palette writes change in place.
const uint32_t* host_palette(void) {
    host_init();
    return state().palette;
}

} // extern "C"
