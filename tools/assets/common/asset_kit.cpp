/*
 * Helpers for asset builders: drawing, text, images and sound. A Canvas stores w*h Rgba pixels row
 * by row. Its shape methods all go through blend, which clips to the canvas and composites source
 * over destination, so shapes can be layered; set and fill overwrite instead. Text goes through
 * SDL_ttf, with fonts opened lazily and cached per size and face until the program exits. PNG
 * files are written with libpng, while BMP and WAV bytes are assembled with the little-endian
 * put16 and put32 and saved by writeFile. The waveform and envelope functions produce float
 * samples that encodeWav clamps to -1..1 and quantises.
 */
#include "asset_kit.h"

#include <SDL/SDL_ttf.h>
#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sys/stat.h>

namespace assetkit {

// Interpolates linearly per channel, alpha included: t=0 gives a and t=1 gives b. Halfway from 0
// to 255 gives 127.5, which rounds to 128.
Rgba mix(Rgba a, Rgba b, double t) {
    auto m = [t](int x, int y) { return uint8_t(std::lround(x + (y - x) * t)); };
    return Rgba{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), m(a.a, b.a)};
}

// Multiplies red, green and blue by k and clamps them to 0..255; alpha is kept as it is.
Rgba scale(Rgba c, double k) {
    auto s = [k](int v) { return uint8_t(std::clamp<long>(std::lround(v * k), 0, 255)); };
    return Rgba{s(c.r), s(c.g), s(c.b), c.a};
}

Canvas::Canvas(int w, int h, Rgba fill) : w_(w), h_(h), px_(size_t(w) * h, fill) {}

Rgba Canvas::get(int x, int y) const {
    // Outside the canvas this returns transparent black, so outline treats everything beyond the
    // edge as empty.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return Rgba{0, 0, 0, 0};
    return px_[size_t(y) * w_ + x];
}

void Canvas::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    px_[size_t(y) * w_ + x] = c;
}

// Source-over compositing. An opaque source or a fully transparent destination is copied as is.
// Otherwise the output alpha is a + da(1-a), and each channel is the alpha-weighted sum divided by
// that alpha. For example, half-alpha red over opaque blue gives an opaque mix.
void Canvas::blend(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_ || c.a == 0) return;
    Rgba& d = px_[size_t(y) * w_ + x];
    if (c.a == 255 || d.a == 0) {
        d = c;
        return;
    }
    double a = c.a / 255.0, da = d.a / 255.0, oa = a + da * (1 - a);
    auto ch = [&](int s, int t) { return uint8_t(std::lround((s * a + t * da * (1 - a)) / oa)); };
    d = Rgba{ch(c.r, d.r), ch(c.g, d.g), ch(c.b, d.b), uint8_t(std::lround(oa * 255))};
}

void Canvas::fill(Rgba c) {
    std::fill(px_.begin(), px_.end(), c);
}

// Each pixel is blended, so a translucent colour mixes with what is already there.
void Canvas::rect(int x, int y, int w, int h, Rgba c) {
    for (int j = y; j < y + h; ++j)
        for (int i = x; i < x + w; ++i)
            blend(i, j, c);
}

// Draws a one-pixel border. The top and bottom rows span the full width, and the side columns skip
// those rows, so with a height of at least 2 no corner is blended twice.
void Canvas::frame(int x, int y, int w, int h, Rgba c) {
    for (int i = x; i < x + w; ++i)
        blend(i, y, c), blend(i, y + h - 1, c);
    for (int j = y + 1; j < y + h - 1; ++j)
        blend(x, j, c), blend(x + w - 1, j, c);
}

// Bresenham's integer line, which plots both endpoints.
void Canvas::line(int x0, int y0, int x1, int y1, Rgba c) {
    int dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0), sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    for (;;) {
        blend(x0, y0, c);
        if (x0 == x1 && y0 == y1) break;
        int e2 = 2 * err;
        if (e2 >= dy) err += dy, x0 += sx;
        if (e2 <= dx) err += dx, y0 += sy;
    }
}

void Canvas::ellipse(double cx, double cy, double rx, double ry, Rgba c) {
    if (rx <= 0 || ry <= 0) return;
    // The bounding box is widened by a pixel on each side to take in the antialiased rim.
    int x0 = int(std::floor(cx - rx - 1)), x1 = int(std::ceil(cx + rx + 1));
    int y0 = int(std::floor(cy - ry - 1)), y1 = int(std::ceil(cy + ry + 1));
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            double nx = (x + 0.5 - cx) / rx, ny = (y + 0.5 - cy) / ry;
            double d = std::sqrt(nx * nx + ny * ny);
            // Multiplying the normalised distance by the smaller radius turns it into roughly
            // pixels inside the edge.
            double edge = (1.0 - d) * std::min(rx, ry); // distance inside the edge, in pixels
            if (edge <= -0.5) continue;
            Rgba p = c;
            // Within half a pixel of the edge, the alpha ramps down. A pixel centre exactly on the
            // edge gets half alpha.
            if (edge < 0.5) p.a = uint8_t(std::lround(c.a * (edge + 0.5)));
            blend(x, y, p);
        }
}

// pts is a flat list of x,y pairs; fewer than three points draw nothing. Each pixel row is sampled
// at its centre y+0.5, and spans between sorted pairs of crossings are filled, so the fill follows
// the even-odd rule.
void Canvas::polygon(const std::vector<double>& pts, Rgba c) {
    size_t n = pts.size() / 2;
    if (n < 3) return;
    double ymin = 1e9, ymax = -1e9;
    for (size_t i = 0; i < n; ++i)
        ymin = std::min(ymin, pts[2 * i + 1]), ymax = std::max(ymax, pts[2 * i + 1]);
    for (int y = int(std::floor(ymin)); y <= int(std::ceil(ymax)); ++y) {
        double sy = y + 0.5;
        std::vector<double> xs;
        for (size_t i = 0; i < n; ++i) {
            double ax = pts[2 * i], ay = pts[2 * i + 1];
            double bx = pts[2 * ((i + 1) % n)], by = pts[2 * ((i + 1) % n) + 1];
            // The half-open test counts a shared vertex once and never matches a horizontal edge,
            // so by-ay below is never zero.
            if ((ay <= sy && by > sy) || (by <= sy && ay > sy))
                xs.push_back(ax + (sy - ay) / (by - ay) * (bx - ax));
        }
        std::sort(xs.begin(), xs.end());
        for (size_t k = 0; k + 1 < xs.size(); k += 2)
            for (int x = int(std::lround(xs[k])); x < int(std::lround(xs[k + 1])); ++x)
                blend(x, y, c);
    }
}

void Canvas::gradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
    for (int j = 0; j < h; ++j) {
        // Row j uses t=j/(h-1), so the first row is exactly top and the last exactly bottom. A
        // height of 1 uses top.
        Rgba c = mix(top, bottom, h > 1 ? double(j) / (h - 1) : 0.0);
        for (int i = 0; i < w; ++i)
            blend(x + i, y + j, c);
    }
}

void Canvas::outline(Rgba c) {
    // Results go into a copy, so pixels turned into outline in this pass do not count as solid
    // neighbours for others.
    std::vector<Rgba> out = px_;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            // Only a pixel with alpha below 128 that has a 4-neighbour at 128 or above becomes the
            // outline colour.
            if (get(x, y).a >= 128) continue;
            bool touch = get(x - 1, y).a >= 128 || get(x + 1, y).a >= 128 || get(x, y - 1).a >= 128 ||
                         get(x, y + 1).a >= 128;
            if (touch) out[size_t(y) * w_ + x] = c;
        }
    px_.swap(out);
}

void Canvas::shade(double lx, double ly, double strength) {
    double diag = std::sqrt(double(w_) * w_ + double(h_) * h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x) {
            Rgba& p = px_[size_t(y) * w_ + x];
            if (p.a == 0) continue;
            double d = std::sqrt((x - lx) * (x - lx) + (y - ly) * (y - ly)) / diag; // 0 near the light
            // The factor is 1+strength*(0.45-d), with d the distance to the light divided by the
            // diagonal. With strength 0.5, d=0 gives 1.225 and d=1 gives 0.725; transparent pixels
            // are left alone.
            p = scale(p, 1.0 + strength * (0.45 - d));
        }
}

// Blends src with its top-left corner at x,y; blend clips whatever falls outside.
void Canvas::draw(const Canvas& src, int x, int y) {
    for (int j = 0; j < src.h_; ++j)
        for (int i = 0; i < src.w_; ++i)
            blend(x + i, y + j, src.px_[size_t(j) * src.w_ + i]);
}

// Makes alpha all-or-nothing: alpha below 128 becomes the opaque key colour, and every other pixel
// becomes opaque.
void Canvas::keyTransparent(Rgba key) {
    key.a = 255;
    for (Rgba& p : px_) {
        if (p.a < 128)
            p = key;
        else
            p.a = 255;
    }
}

// Every pixel that is not fully transparent takes white's colour but keeps its own alpha.
Canvas Canvas::flashed(Rgba white) const {
    Canvas c = *this;
    for (Rgba& p : c.px_)
        if (p.a) p = Rgba{white.r, white.g, white.b, p.a};
    return c;
}

Canvas Canvas::flippedX() const {
    Canvas c(w_, h_);
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            c.px_[size_t(y) * w_ + x] = px_[size_t(y) * w_ + (w_ - 1 - x)];
    return c;
}

// Cuts only transparent columns on the right and rows at the bottom; the top-left origin stays
// put. The result is never smaller than 1x1.
Canvas Canvas::trimmed() const {
    int w = 1, h = 1;
    for (int y = 0; y < h_; ++y)
        for (int x = 0; x < w_; ++x)
            if (px_[size_t(y) * w_ + x].a) {
                w = std::max(w, x + 1);
                h = std::max(h, y + 1);
            }
    Canvas c(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            c.px_[size_t(y) * w + x] = px_[size_t(y) * w_ + x];
    return c;
}

// ---- Text ----

std::string fontPath(bool bold) {
    return bold ? QARN_FONT_BOLD : QARN_FONT_REGULAR;
}

namespace {
// Faces: 0 regular, 1 bold, 2 monospaced bold.
std::map<std::pair<int, int>, TTF_Font*>& openFonts() {
    // Cached fonts, keyed by (size, face). A failed open is stored as null, so it is not retried.
    static std::map<std::pair<int, int>, TTF_Font*> fonts;
    return fonts;
}

// The fonts stay open while the builder runs and are closed when it ends.
void closeFonts() {
    for (auto& entry : openFonts())
        if (entry.second) TTF_CloseFont(entry.second);
    openFonts().clear();
    if (TTF_WasInit()) TTF_Quit();
}

// The first call initialises SDL_ttf and registers closeFonts to run at exit.
TTF_Font* font(int size, int face) {
    std::map<std::pair<int, int>, TTF_Font*>& fonts = openFonts();
    if (!TTF_WasInit()) {
        if (TTF_Init() != 0) return nullptr;
        std::atexit(closeFonts);
    }
    auto key = std::make_pair(size, face);
    auto it = fonts.find(key);
    if (it != fonts.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(face == 2 ? QARN_FONT_MONO : fontPath(face == 1).c_str(), size);
    fonts[key] = f;
    return f;
}

// Renders antialiased text and blends it with its top-left corner at x,y, scaling each pixel's
// alpha by colour.a. It returns false for a missing font or a failed render; an empty string draws
// nothing and returns true.
bool draw(TTF_Font* f, Canvas& c, const std::string& text, int x, int y, Rgba colour) {
    if (!f) return false;
    if (text.empty()) return true;
    SDL_Color col = {colour.r, colour.g, colour.b, 0};
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), col);
    if (!s) return false;
    SDL_LockSurface(s);
    for (int j = 0; j < s->h; ++j)
        for (int i = 0; i < s->w; ++i) {
            // Rows are reached through pitch because a surface row may be longer than w pixels.
            Uint32 p = reinterpret_cast<Uint32*>(static_cast<uint8_t*>(s->pixels) + j * s->pitch)[i];
            Uint8 r, g, b, a;
            SDL_GetRGBA(p, s->format, &r, &g, &b, &a);
            c.blend(x + i, y + j, Rgba{r, g, b, uint8_t(a * colour.a / 255)});
        }
    SDL_UnlockSurface(s);
    SDL_FreeSurface(s);
    return true;
}

// Gives 0 for a missing font or when measuring fails.
int width(TTF_Font* f, const std::string& text) {
    int w = 0, h = 0;
    if (!f || TTF_SizeUTF8(f, text.c_str(), &w, &h) != 0) return 0;
    return w;
}
} // namespace

bool drawText(Canvas& c, const std::string& text, int x, int y, int size, Rgba colour, bool bold) {
    return draw(font(size, bold ? 1 : 0), c, text, x, y, colour);
}

int textWidth(const std::string& text, int size, bool bold) {
    return width(font(size, bold ? 1 : 0), text);
}

bool drawMonoText(Canvas& c, const std::string& text, int x, int y, int size, Rgba colour) {
    return draw(font(size, 2), c, text, x, y, colour);
}

int monoTextWidth(const std::string& text, int size) {
    return width(font(size, 2), text);
}

// ---- Images ----

bool writePng(const std::string& path, const Canvas& c, bool alpha) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // libpng jumps back here on any write error; both structs are freed, the file is closed and
    // false is returned.
    if (!png || !info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_set_IHDR(png, info, png_uint_32(c.width()), png_uint_32(c.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The row buffer is sized for RGBA; RGB output uses only the first 3*w bytes.
    std::vector<uint8_t> row(size_t(c.width()) * 4);
    for (int y = 0; y < c.height(); ++y) {
        uint8_t* o = row.data();
        for (int x = 0; x < c.width(); ++x) {
            Rgba p = c.get(x, y);
            *o++ = p.r, *o++ = p.g, *o++ = p.b;
            if (alpha) *o++ = p.a;
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return std::fclose(f) == 0;
}

// Writes little-endian: the low byte comes first.
void put16(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(uint8_t(v)), b.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& b, uint32_t v) {
    put16(b, v & 0xFFFF), put16(b, v >> 16);
}

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector may have no storage at all, and fwrite must not be handed a null buffer.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return (std::fclose(f) == 0) && ok;
}

bool writeProgramName(const std::string& folder, const std::string& name) {
    const std::string line = name + "\n";
    return writeFile(folder + "/name.txt", std::vector<uint8_t>(line.begin(), line.end()));
}

// Prints a message to stderr on failure and passes ok through, so callers can write return
// reportWrite(...).
bool reportWrite(bool ok, const char* program, const std::string& what) {
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", program, what.c_str());
    return ok;
}

namespace {
void bmpHeader(std::vector<uint8_t>& b, int w, int h, int bits, uint32_t paletteBytes, uint32_t imageBytes) {
    // 54 bytes are the 14-byte file header plus the 40-byte info header; pixel data starts after
    // the palette. A positive height stores rows bottom-up.
    uint32_t offset = 54 + paletteBytes;
    b.push_back('B'), b.push_back('M');
    put32(b, offset + imageBytes), put32(b, 0), put32(b, offset);
    put32(b, 40), put32(b, uint32_t(w)), put32(b, uint32_t(h)), put16(b, 1), put16(b, unsigned(bits));
    put32(b, 0), put32(b, imageBytes), put32(b, 2835), put32(b, 2835);
    put32(b, bits == 8 ? 256 : 0), put32(b, 0);
}
} // namespace

bool writeBmp24(const std::string& path, const Canvas& c) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, padded to 16.
    int stride = (c.width() * 3 + 3) & ~3;
    std::vector<uint8_t> b;
    bmpHeader(b, c.width(), c.height(), 24, 0, uint32_t(stride) * c.height());
    // Rows go out bottom-up, each pixel as B, G, R; alpha is dropped.
    for (int y = c.height() - 1; y >= 0; --y) {
        size_t start = b.size();
        for (int x = 0; x < c.width(); ++x) {
            Rgba p = c.get(x, y);
            b.push_back(p.b), b.push_back(p.g), b.push_back(p.r);
        }
        while (b.size() - start < size_t(stride))
            b.push_back(0);
    }
    return writeFile(path, b);
}

// The palette lists distinct RGB values in first-seen order, ignoring alpha. More than 256 returns
// false before any file is written.
bool writeBmp8(const std::string& path, const Canvas& c) {
    std::map<uint32_t, uint8_t> index;
    std::vector<uint32_t> colours;
    for (const Rgba& p : c.pixels()) {
        uint32_t k = uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b;
        if (index.count(k)) continue;
        if (colours.size() == 256) return false;
        index[k] = uint8_t(colours.size());
        colours.push_back(k);
    }
    int stride = (c.width() + 3) & ~3;
    std::vector<uint8_t> b;
    bmpHeader(b, c.width(), c.height(), 8, 1024, uint32_t(stride) * c.height());
    for (size_t i = 0; i < 256; ++i)
        put32(b, i < colours.size() ? colours[i] : 0);
    for (int y = c.height() - 1; y >= 0; --y) {
        size_t start = b.size();
        for (int x = 0; x < c.width(); ++x) {
            Rgba p = c.get(x, y);
            b.push_back(index[uint32_t(p.r) << 16 | uint32_t(p.g) << 8 | p.b]);
        }
        while (b.size() - start < size_t(stride))
            b.push_back(0);
    }
    return writeFile(path, b);
}

// ---- Sound ----

bool writeWav(const std::string& path, const Sound& s, int bits) {
    // Only 8- and 16-bit PCM are accepted.
    if (bits != 8 && bits != 16) return false;
    return writeFile(path, encodeWav(s, bits));
}

std::vector<uint8_t> encodeWav(const Sound& s, int bits) {
    uint32_t bytes = uint32_t(s.samples.size() * size_t(bits / 8));
    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The 36 bytes are "WAVE", the 24-byte fmt chunk and the 8-byte data header.
    put32(b, 36 + bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 16), put16(b, 1), put16(b, 1), put32(b, uint32_t(s.rate)), put32(b, uint32_t(s.rate * bits / 8));
    put16(b, unsigned(bits / 8)), put16(b, unsigned(bits));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, bytes);
    for (float v : s.samples) {
        double x = std::clamp(double(v), -1.0, 1.0);
        // 8-bit output is unsigned and centred on 128, so -1 becomes 1 and 1 becomes 255. 16-bit
        // output is signed.
        if (bits == 8)
            b.push_back(uint8_t(std::lround(128 + x * 127)));
        else
            put16(b, uint16_t(int16_t(std::lround(x * 32767))));
    }
    return b;
}

// Phase is measured in cycles: each whole unit is one period.
float sine(double phase) {
    return float(std::sin(phase * 2 * M_PI));
}
// Gives +1 while the fractional phase is below duty; a duty of 0.25 gives a quarter-cycle high.
float square(double phase, double duty) {
    return (phase - std::floor(phase)) < duty ? 1.0f : -1.0f;
}
float saw(double phase) {
    return float(2 * (phase - std::floor(phase)) - 1);
}
// Starts at -1 at phase 0, rises to +1 at 0.5 and falls back to -1.
float triangle(double phase) {
    double p = phase - std::floor(phase);
    return float(p < 0.5 ? 4 * p - 1 : 3 - 4 * p);
}

// Ramps up linearly over a, decays to s over d, then holds s. Past len, the level fades linearly
// to zero over r. With a=0.1, t=0.05 gives 0.5; t<0 gives 0.
float adsr(double t, double len, double a, double d, double s, double r) {
    if (t < 0) return 0;
    double level;
    if (t < a)
        level = t / a;
    else if (t < a + d)
        level = 1 - (1 - s) * (t - a) / d;
    else
        level = s;
    if (t > len) level *= std::max(0.0, 1 - (t - len) / r);
    return float(level);
}

void normalise(std::vector<float>& samples, double peak) {
    // Starting from a tiny value avoids dividing by zero; all-zero input stays zero.
    float loudest = 1e-9f;
    for (float v : samples)
        loudest = std::max(loudest, std::abs(v));
    const float gain = float(peak) / loudest;
    for (float& v : samples)
        v *= gain;
}

Sound silence(double seconds, int rate) {
    Sound s;
    s.rate = rate;
    // The sample count is truncated: 0.5 s at 22050 Hz gives 11025 samples.
    s.samples.assign(size_t(seconds * rate), 0.0f);
    return s;
}

double noteFrequency(int midiNote) {
    // MIDI note 69 is 440 Hz and twelve notes make an octave, so note 81 is 880 Hz.
    return 440.0 * std::pow(2.0, (midiNote - 69) / 12.0);
}

bool makeFolders(const std::string& path) {
    // Creates each prefix ending before a '/' and then the whole path; folders that already exist
    // are accepted. Starting at position 1 skips the empty prefix of an absolute path.
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos == path.size() || path[pos] == '/') {
            std::string part = path.substr(0, pos);
            if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
    }
    struct stat st {};
    // The final stat confirms that the path ended up as a directory rather than some other
    // existing file.
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace assetkit
