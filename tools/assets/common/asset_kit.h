// The asset builder's shared kit: a deterministic random source, an RGBA canvas with the shapes
// sprites are drawn from, image writers (PNG, BMP) and sound (a small synthesiser and a WAV
// writer). Every game's generator builds its pictures and sounds from these.
#ifndef QARN_TOOLS_ASSET_KIT_H
#define QARN_TOOLS_ASSET_KIT_H

#include <cstdint>
#include <string>
#include <vector>

namespace assetkit {

// xorshift-based, identical on every machine.
class Random {
  public:
    explicit Random(uint32_t seed) : s_(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        s_ ^= s_ << 13;
        s_ ^= s_ >> 17;
        s_ ^= s_ << 5;
        return s_;
    }
    int range(int lo, int hi) { return lo + int(next() % uint32_t(hi - lo + 1)); } // inclusive
    double unit() { return (next() >> 8) / double(1u << 24); }                     // [0, 1)

  private:
    uint32_t s_;
};

struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 255;
};
inline Rgba rgb(int r, int g, int b, int a = 255) {
    return Rgba{uint8_t(r), uint8_t(g), uint8_t(b), uint8_t(a)};
}
// Linear mix, t in [0, 1].
Rgba mix(Rgba a, Rgba b, double t);
Rgba scale(Rgba c, double k); // brighten (>1) or darken (<1), alpha kept

class Canvas {
  public:
    Canvas(int w, int h, Rgba fill = Rgba{0, 0, 0, 0});
    int width() const { return w_; }
    int height() const { return h_; }
    Rgba get(int x, int y) const;
    void set(int x, int y, Rgba c);   // replaces, clipped
    void blend(int x, int y, Rgba c); // alpha-blends over, clipped
    std::vector<Rgba>& pixels() { return px_; }
    const std::vector<Rgba>& pixels() const { return px_; }

    void fill(Rgba c);
    void rect(int x, int y, int w, int h, Rgba c);
    void frame(int x, int y, int w, int h, Rgba c); // one-pixel outline
    void line(int x0, int y0, int x1, int y1, Rgba c);
    void ellipse(double cx, double cy, double rx, double ry, Rgba c); // filled, anti-aliased edge
    void circle(double cx, double cy, double r, Rgba c) { ellipse(cx, cy, r, r, c); }
    // Filled polygon (even-odd), points as x0,y0,x1,y1,...
    void polygon(const std::vector<double>& pts, Rgba c);
    // Vertical gradient over a rectangle.
    void gradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
    // Draws a dark outline around every opaque pixel that touches a transparent one.
    void outline(Rgba c);
    // Shades opaque pixels: lighter towards (lx, ly), darker away; strength 0..1.
    void shade(double lx, double ly, double strength);
    // Copies another canvas with alpha blending.
    void draw(const Canvas& src, int x, int y);
    // Every pixel with alpha below 128 becomes the key colour, the rest opaque.
    void keyTransparent(Rgba key);
    // A white flash variant: every opaque pixel white, transparency kept.
    Canvas flashed(Rgba white = Rgba{255, 255, 255, 255}) const;
    Canvas flippedX() const;
    // Without the wholly transparent columns at the right and rows at the bottom (at least one
    // pixel stays); the top-left corner keeps its place, so a picture blitted from there shows the
    // same while an alpha blit visits fewer pixels.
    Canvas trimmed() const;

  private:
    int w_, h_;
    std::vector<Rgba> px_;
};

// Text in the DejaVu font of the system's font package, anti-aliased, at a pixel size.
// Answers false when the font cannot be opened.
bool drawText(Canvas& c, const std::string& text, int x, int y, int size, Rgba colour, bool bold = false);
int textWidth(const std::string& text, int size, bool bold = false);
// The same in the monospaced bold face, whose characters all have one width.
bool drawMonoText(Canvas& c, const std::string& text, int x, int y, int size, Rgba colour);
int monoTextWidth(const std::string& text, int size);
// Path of the DejaVu font file (regular or bold).
std::string fontPath(bool bold);

// Image files. PNG keeps alpha (RGBA); BMP is 24-bit bottom-up (alpha dropped) or 8-bit with a
// palette built from the picture's colours (at most 256, else it fails).
bool writePng(const std::string& path, const Canvas& c, bool alpha = true);
bool writeBmp24(const std::string& path, const Canvas& c);
bool writeBmp8(const std::string& path, const Canvas& c);

// Sound. Samples are floats in [-1, 1]; the writers clip.
struct Sound {
    int rate = 22050;
    std::vector<float> samples; // mono
};
bool writeWav(const std::string& path, const Sound& s, int bits /* 8 or 16 */);
// The bytes of a mono PCM WAV file (bits 8 or 16).
std::vector<uint8_t> encodeWav(const Sound& s, int bits);

// Oscillators for a phase in turns (1.0 = one period).
float sine(double phase);
float square(double phase, double duty = 0.5);
float saw(double phase);
float triangle(double phase);
// Attack-decay-sustain-release envelope at time t of a note of length len (seconds).
float adsr(double t, double len, double a, double d, double s, double r);
double noteFrequency(int midiNote);

// Creates every missing folder of a path (like mkdir -p); true when it exists afterwards.
bool makeFolders(const std::string& path);

// Little-endian integers appended to a byte buffer, as every binary format here stores them.
void put16(std::vector<uint8_t>& b, unsigned v);
void put32(std::vector<uint8_t>& b, uint32_t v);
// Writes a whole buffer to a file; false when it cannot be written completely.
bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes);

// The one-line "name.txt" of a program's data folder: the name the device menu shows it by.
bool writeProgramName(const std::string& folder, const std::string& name);

// A silent mono sound of a length in seconds, for effects to be mixed into.
Sound silence(double seconds, int rate);
// Scales samples so that the loudest reaches peak (0 to 1): the level a sound is mixed at is
// chosen, not left to how its parts happened to add up.
void normalise(std::vector<float>& samples, double peak);

// Builders go on after a failed write and fail at the end, so each failure names its file:
// prints "<program>: cannot write <what>" when ok is false, and answers ok.
bool reportWrite(bool ok, const char* program, const std::string& what);

} // namespace assetkit

#endif
