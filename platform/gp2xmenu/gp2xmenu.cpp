// The device menu stand-in: lists the programs installed beside it, each as <name>/<name> with its
// data folder, draws the list on the framebuffer, and starts the chosen one in its data folder
// with GP2X_MENU pointing back here. SELECT quits. A program is shown by the name in the first
// line of "name.txt" in its folder when there is one; the menu started again after a program
// comes back with that program selected.
#include "host.h"
#include "host_name.h"

#include <SDL/SDL_ttf.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct Program {
    std::string name;   // the folder's name
    std::string title;  // what the menu shows
    std::string folder; // absolute
    std::string path;   // absolute
};

// Remembers, through the started program and back, which program the menu started last.
constexpr const char* kLastStarted = "GP2XMENU_LAST";

std::string selfPath() {
    char buf[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    buf[n] = 0;
    return buf;
}

std::vector<Program> findPrograms(const std::string& root) {
    std::vector<Program> list;
    DIR* d = opendir(root.c_str());
    if (!d) return list;
    while (dirent* e = readdir(d)) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.') continue;
        std::string folder = root + "/" + name, path = folder + "/" + name;
        struct stat st {};
        if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
            list.push_back({name, host::readProgramName(folder, name), folder, path});
    }
    closedir(d);
    std::sort(list.begin(), list.end(), [](const Program& a, const Program& b) { return a.name < b.name; });
    return list;
}

// A 32-bit canvas of the screen, converted to the framebuffer's format when shown.
struct Canvas {
    int w, h;
    std::vector<uint32_t> px; // 0x00RRGGBB
    void fill(int x0, int y0, int x1, int y1, uint32_t c) {
        for (int y = std::max(0, y0); y < std::min(h, y1); ++y)
            for (int x = std::max(0, x0); x < std::min(w, x1); ++x)
                px[size_t(y) * w + x] = c;
    }
    void text(TTF_Font* font, const char* s, int x, int y, uint32_t c) {
        if (!font || !*s) return;
        SDL_Color col = {Uint8(c >> 16), Uint8(c >> 8), Uint8(c), 0};
        SDL_Surface* t = TTF_RenderUTF8_Blended(font, s, col);
        if (!t) return;
        SDL_LockSurface(t);
        for (int ty = 0; ty < t->h; ++ty)
            for (int tx = 0; tx < t->w; ++tx) {
                int X = x + tx, Y = y + ty;
                if (X < 0 || Y < 0 || X >= w || Y >= h) continue;
                Uint32 p = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(t->pixels) + ty * t->pitch)[tx];
                Uint8 r, g, b, a;
                SDL_GetRGBA(p, t->format, &r, &g, &b, &a);
                uint32_t& d = px[size_t(Y) * w + X];
                auto mix = [a](unsigned dst, unsigned src) { return (src * a + dst * (255 - a)) / 255; };
                d = mix((d >> 16) & 255, r) << 16 | mix((d >> 8) & 255, g) << 8 | mix(d & 255, b);
            }
        SDL_UnlockSurface(t);
        SDL_FreeSurface(t);
    }
};

// Shows rows y0 to y1 (exclusive) of the canvas; the whole picture also sets the 8-bit palette.
void show(const Canvas& c, const HostFbInfo& fb, uint8_t* mem, int y0, int y1) {
    if (y0 == 0 && y1 >= c.h && fb.bits_per_pixel == 8) { // a 3-3-2 palette through the palette port
        host_reg_write16(HOST_REG_PAL_INDEX, 0);
        for (unsigned i = 0; i < 256; ++i) {
            unsigned r = (i >> 5) * 255 / 7, g = ((i >> 2) & 7) * 255 / 7, b = (i & 3) * 255 / 3;
            host_reg_write16(HOST_REG_PAL_DATA, uint16_t(g << 8 | b));
            host_reg_write16(HOST_REG_PAL_DATA, uint16_t(r));
        }
    }
    // One loop a format: the pixel's conversion is chosen once, not at every pixel.
    const int width = std::min(c.w, int(fb.xres));
    for (int y = std::max(0, y0); y < std::min(y1, c.h) && y < int(fb.yres); ++y) {
        uint8_t* row = mem + size_t(y) * fb.line_length;
        const uint32_t* src = c.px.data() + size_t(y) * c.w;
        switch (fb.bits_per_pixel) {
        case 8:
            for (int x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                row[x] = uint8_t((p >> 16 & 0xE0) | (p >> 11 & 0x1C) | (p >> 6 & 0x03));
            }
            break;
        case 15:
            for (int x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                const uint16_t v = uint16_t((p >> 9 & 0x7C00) | (p >> 6 & 0x03E0) | (p >> 3 & 0x001F));
                std::memcpy(row + 2 * x, &v, 2);
            }
            break;
        case 16:
            for (int x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                const uint16_t v = uint16_t((p >> 8 & 0xF800) | (p >> 5 & 0x07E0) | (p >> 3 & 0x001F));
                std::memcpy(row + 2 * x, &v, 2);
            }
            break;
        case 24:
            for (int x = 0; x < width; ++x) {
                const uint32_t p = src[x];
                row[3 * x] = uint8_t(p), row[3 * x + 1] = uint8_t(p >> 8), row[3 * x + 2] = uint8_t(p >> 16);
            }
            break;
        default:
            std::memcpy(row, src, size_t(std::max(width, 0)) * 4);
            break;
        }
    }
}

void background(Canvas& c) {
    for (int y = 0; y < c.h; ++y)
        c.fill(0, y, c.w, y + 1, uint32_t(16 + y / 8) << 8 | uint32_t(40 + y / 4));
}

constexpr int kRowTop = 46, kRowStep = 22;

void drawRow(Canvas& c, TTF_Font* small, const Program& program, int i, bool selected) {
    const int y = kRowTop + i * kRowStep;
    if (selected) {
        c.fill(10, y - 2, c.w - 10, y + 19, 0x2F6FD0);
        c.fill(10, y - 2, 14, y + 19, 0xFFD060);
    }
    c.text(small, program.title.c_str(), 24, y, selected ? 0xFFFFFF : 0xC8D0E0);
}

// The rows of the screen that program i's line owns: its highlight, less what the header and the
// footer (drawn over it) keep. Nothing else draws there while the line's text is no taller
// than its highlight.
void rowBand(const Canvas& c, int i, int& y0, int& y1) {
    y0 = std::max(kRowTop + i * kRowStep - 2, 36);
    y1 = std::min(kRowTop + i * kRowStep + 19, c.h - 22);
}

void draw(Canvas& c, TTF_Font* big, TTF_Font* small, const std::vector<Program>& programs, int sel) {
    background(c);
    c.fill(0, 0, c.w, 34, 0x1A3A6A);
    c.fill(0, 34, c.w, 36, 0x6FA8FF);
    c.text(big, "GP2X", 12, 5, 0xFFFFFF);
    c.text(small, "Programs", 100, 12, 0xBFD8FF);
    if (programs.empty()) c.text(small, "No programs installed.", 20, 60, 0xFFD060);
    for (size_t i = 0; i < programs.size() && i < 8; ++i)
        drawRow(c, small, programs[i], int(i), int(i) == sel);
    c.fill(0, c.h - 22, c.w, c.h, 0x102040);
    c.text(small, "A / START: start     SELECT: quit", 12, c.h - 20, 0xA0B8E0);
}

} // namespace

int main() {
    host_init();
    std::string self = selfPath();
    std::string root = self.substr(0, self.rfind('/'));
    std::vector<Program> programs = findPrograms(root);
    // At most 8 fit the screen; the list is short by nature.
    if (programs.size() > 8) programs.resize(8);

    HostFbInfo fb{};
    uint8_t* mem = static_cast<uint8_t*>(host_fb_open(&fb));
    if (!mem || !host_regs_open()) {
        std::fprintf(stderr, "gp2xmenu: cannot open the framebuffer\n");
        return 1;
    }
    TTF_Init();
    TTF_Font* big = TTF_OpenFont(QARN_MENU_FONT, 20);
    TTF_Font* small = TTF_OpenFont(QARN_MENU_FONT, 13);
    if (!big || !small) std::fprintf(stderr, "gp2xmenu: cannot open the font %s\n", QARN_MENU_FONT);

    Canvas canvas{int(fb.xres), int(fb.yres), std::vector<uint32_t>(size_t(fb.xres) * fb.yres)};
    // A key press changes two lines of the menu: the picture with no line selected and the bare
    // background give both back without drawing and converting the whole screen again.
    Canvas unselected = canvas, bare = canvas;
    draw(unselected, big, small, programs, -1);
    background(bare);
    const bool linesKeepToTheirRows = small && TTF_FontHeight(small) <= 19;
    auto copyRows = [](Canvas& to, const Canvas& from, int y0, int y1) {
        if (y1 > y0)
            std::copy(from.px.begin() + std::ptrdiff_t(y0) * from.w,
                      from.px.begin() + std::ptrdiff_t(y1) * from.w,
                      to.px.begin() + std::ptrdiff_t(y0) * to.w);
    };
    // Each line as it stands selected, made once: a key press then only copies rows.
    std::vector<std::vector<uint32_t>> selectedRows(programs.size());
    if (linesKeepToTheirRows) {
        Canvas scratch = bare;
        for (size_t i = 0; i < programs.size(); ++i) {
            int y0, y1;
            rowBand(scratch, int(i), y0, y1);
            if (y1 <= y0) continue;
            drawRow(scratch, small, programs[i], int(i), true);
            selectedRows[i].assign(scratch.px.begin() + std::ptrdiff_t(y0) * scratch.w,
                                   scratch.px.begin() + std::ptrdiff_t(y1) * scratch.w);
            copyRows(scratch, bare, y0, y1);
        }
    }
    bool shown = false;
    int sel = 0;
    if (const char* last = std::getenv(kLastStarted))
        for (size_t i = 0; i < programs.size(); ++i)
            if (programs[i].name == last) sel = int(i);
    bool changed = true; // the picture on the screen is not the menu's yet
    uint32_t previous = host_pad_state();
    for (;;) {
        uint32_t now = host_pad_state();
        uint32_t pressed = now & ~previous;
        previous = now;
        int n = int(programs.size());
        if (pressed & (1u << HOST_BTN_SELECT)) break;
        const int before = sel;
        if (n && (pressed & (1u << HOST_BTN_UP))) sel = (sel + n - 1) % n;
        if (n && (pressed & (1u << HOST_BTN_DOWN))) sel = (sel + 1) % n;
        changed = changed || sel != before;
        if (n && (pressed & (1u << HOST_BTN_A | 1u << HOST_BTN_START))) {
            const Program& p = programs[size_t(sel)];
            setenv("GP2X_MENU", self.c_str(), 1);
            setenv(kLastStarted, p.name.c_str(), 1);
            if (host_exec_program(p.folder.c_str(), p.path.c_str()) == 1)
                std::fprintf(stderr, "gp2xmenu: cannot enter %s: %s\n", p.folder.c_str(),
                             std::strerror(errno));
            else
                std::fprintf(stderr, "gp2xmenu: cannot start %s: %s\n", p.path.c_str(), std::strerror(errno));
        }
        // Nothing moves on the menu unless a button moves the selection: draw only then.
        if (changed && shown && linesKeepToTheirRows) {
            int b0, b1, s0, s1;
            rowBand(canvas, before, b0, b1);
            rowBand(canvas, sel, s0, s1);
            copyRows(canvas, unselected, b0, b1);
            std::copy(selectedRows[size_t(sel)].begin(), selectedRows[size_t(sel)].end(),
                      canvas.px.begin() + std::ptrdiff_t(s0) * canvas.w);
            show(canvas, fb, mem, b0, b1);
            show(canvas, fb, mem, s0, s1);
            changed = false;
        } else if (changed) {
            draw(canvas, big, small, programs, sel);
            show(canvas, fb, mem, 0, canvas.h);
            changed = false;
            shown = true;
        }
        host_fb_present();
        host_sleep_us(16667);
    }
    if (big) TTF_CloseFont(big);
    if (small) TTF_CloseFont(small);
    TTF_Quit();
    host_fb_close();
    return 0;
}
