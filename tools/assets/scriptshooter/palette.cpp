/*
 * Builds a 256-colour palette with a quick nearest-colour lookup, a palette file holding the
 * colours plus three blend tables, and run-length sprite sets coded against that palette.
 * makePalette fills both the colours and the 64-level cache that nearest reads, so nearest only
 * works on a palette it returned. paletteFile and SpriteSetWriter::add both map colours through
 * nearest. SpriteSetWriter keeps one encoded record per add or addEmpty, and write emits them
 * after a count.
 */
#include <algorithm>

#include "ss_assets.h"

namespace ssa {

namespace {
// Six evenly spaced levels, 51 apart, for the 6 x 6 x 6 colour cube.
const int kCube[6] = {0, 51, 102, 153, 204, 255};

uint8_t searchNearest(const Palette& p, int r, int g, int b) {
    int best = 1 << 30, idx = 0;
    for (int i = 0; i < 256; i++) {
        int dr = p.rgb[i][0] - r, dg = p.rgb[i][1] - g, db = p.rgb[i][2] - b;
        // Squared distance weighted 3, 4, 2 for red, green and blue. The strict comparison keeps
        // the lowest index on ties, so a fixed colour beats an equal cube entry: white resolves to
        // 1 rather than 231.
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < best) {
            best = d;
            idx = i;
        }
    }
    return uint8_t(idx);
}
} // namespace

uint8_t Palette::nearest(int r, int g, int b) const {
    r = std::clamp(r, 0, 255);
    g = std::clamp(g, 0, 255);
    b = std::clamp(b, 0, 255);
    // Keeps the top six bits of each channel, so (255, 128, 0) reads cell 63<<12 | 32<<6 | 0.
    return cache[size_t((r >> 2) << 12 | (g >> 2) << 6 | (b >> 2))];
}

Palette makePalette() {
    Palette p{};
    static const uint8_t fixed[16][3] = {{0, 0, 0},       {255, 255, 255}, {255, 40, 40},   {255, 230, 60},
                                         {80, 240, 255},  {10, 12, 40},    {20, 24, 70},    {40, 30, 90},
                                         {255, 150, 40},  {255, 90, 200},  {120, 255, 120}, {255, 200, 140},
                                         {170, 220, 255}, {90, 100, 140},  {60, 60, 80},    {200, 120, 255}};
    for (int i = 0; i < 16; i++)
        for (int c = 0; c < 3; c++)
            p.rgb[i][c] = fixed[i][c];
    // Indices 16 to 231 hold the cube, with blue varying fastest. Indices 232 to 255 hold 24 greys
    // from 8 to 238.
    int i = 16;
    for (int r = 0; r < 6; r++)
        for (int g = 0; g < 6; g++)
            for (int b = 0; b < 6; b++, i++) {
                p.rgb[i][0] = uint8_t(kCube[r]);
                p.rgb[i][1] = uint8_t(kCube[g]);
                p.rgb[i][2] = uint8_t(kCube[b]);
            }
    for (int k = 0; k < 24; k++, i++)
        p.rgb[i][0] = p.rgb[i][1] = p.rgb[i][2] = uint8_t(8 + k * 10);
    p.cache.resize(64 * 64 * 64);
    // Each of the 262144 cells is matched from its centre value, so cell 63 stands for 254.
    for (int r = 0; r < 64; r++)
        for (int g = 0; g < 64; g++)
            for (int b = 0; b < 64; b++)
                p.cache[size_t(r << 12 | g << 6 | b)] = searchNearest(p, r * 4 + 2, g * 4 + 2, b * 4 + 2);
    // Exact colours of the palette map to themselves.
    for (int k = 0; k < 256; k++)
        p.cache[size_t((p.rgb[k][0] >> 2) << 12 | (p.rgb[k][1] >> 2) << 6 | (p.rgb[k][2] >> 2))] =
            searchNearest(p, p.rgb[k][0], p.rgb[k][1], p.rgb[k][2]);
    return p;
}

std::vector<uint8_t> paletteFile(const Palette& pal) {
    std::vector<uint8_t> out;
    // The exact final size: 768 colour bytes, then three bytes for each of the 65536 (below,
    // source) pairs.
    out.reserve(768 + 256 * 256 * 3);
    for (int i = 0; i < 256; i++)
        for (int c = 0; c < 3; c++)
            out.push_back(pal.rgb[i][c]);
    for (int d = 0; d < 256; d++)
        for (int s = 0; s < 256; s++) {
            const uint8_t* D = pal.rgb[d];
            const uint8_t* S = pal.rgb[s];
            // 0: light added; 1: half and half; 2: a shadow that darkens what lies below.
            out.push_back(pal.nearest(D[0] + S[0], D[1] + S[1], D[2] + S[2]));
            out.push_back(pal.nearest((D[0] + S[0]) / 2, (D[1] + S[1]) / 2, (D[2] + S[2]) / 2));
            // Divides by 400 rather than 255, so even white over white darkens to 162.
            out.push_back(pal.nearest(D[0] * S[0] / 400, D[1] * S[1] / 400, D[2] * S[2] / 400));
        }
    return out;
}

using assetkit::put16;
using assetkit::put32;

void SpriteSetWriter::add(const assetkit::Canvas& c, const Palette& pal, Ink ink) {
    // Each pixel: -1 transparent, else index, with a blend mode (or -1 for literal).
    std::vector<uint8_t> data;
    for (int y = 0; y < c.height(); y++) {
        std::vector<int> idx(size_t(c.width()), -1), mode(size_t(c.width()), -1);
        for (int x = 0; x < c.width(); x++) {
            assetkit::Rgba p = c.get(x, y);
            if (ink == Ink::Opaque) {
                if (p.a >= 128) idx[size_t(x)] = pal.nearest(p.r, p.g, p.b);
            } else if (ink == Ink::Ghost) {
                if (p.a >= 64) {
                    idx[size_t(x)] = pal.nearest(p.r, p.g, p.b);
                    mode[size_t(x)] = 1;
                }
            } else {
                // Glow keeps near-opaque pixels literal. Otherwise the colour is premultiplied by
                // alpha and added. A result that maps to index 0, which is black, adds nothing, so
                // it becomes transparent.
                bool solid = ink == Ink::Glow && p.a >= 200;
                if (solid) {
                    idx[size_t(x)] = pal.nearest(p.r, p.g, p.b);
                } else if (p.a >= 24) {
                    idx[size_t(x)] = pal.nearest(p.r * p.a / 255, p.g * p.a / 255, p.b * p.a / 255);
                    mode[size_t(x)] = 0;
                    if (idx[size_t(x)] == 0) idx[size_t(x)] = -1;
                }
            }
        }
        std::vector<uint8_t> line;
        // Trailing transparent pixels are dropped, so a fully clear row encodes as an empty line
        // of length 0.
        int last = c.width();
        while (last > 0 && idx[size_t(last - 1)] < 0)
            last--;
        int x = 0;
        while (x < last) {
            // Run kinds are 0 for a skip, 1 for index-and-mode pairs and 2 for literal indices.
            // Runs stop at 4095, so the count stays below the flag bits 0x8000 and 0x4000.
            int kind = idx[size_t(x)] < 0 ? 0 : mode[size_t(x)] < 0 ? 2 : 1;
            int n = 0;
            while (x + n < last && n < 4095) {
                int k = idx[size_t(x + n)] < 0 ? 0 : mode[size_t(x + n)] < 0 ? 2 : 1;
                if (k != kind) break;
                n++;
            }
            if (kind == 0) {
                put16(line, 0x8000u | unsigned(n));
            } else if (kind == 1) {
                put16(line, 0x4000u | unsigned(n));
                for (int k = 0; k < n; k++) {
                    line.push_back(uint8_t(idx[size_t(x + k)]));
                    line.push_back(uint8_t(mode[size_t(x + k)]));
                }
            } else {
                put16(line, unsigned(n));
                for (int k = 0; k < n; k++)
                    line.push_back(uint8_t(idx[size_t(x + k)]));
            }
            x += n;
        }
        // Each row is prefixed by its own byte length.
        put16(data, unsigned(line.size()));
        data.insert(data.end(), line.begin(), line.end());
    }
    std::vector<uint8_t> rec;
    put32(rec, uint32_t(c.width()));
    put32(rec, uint32_t(c.height()));
    // A record holds width, height and the data byte count as 32-bit values, followed by the rows.
    put32(rec, uint32_t(data.size()));
    rec.insert(rec.end(), data.begin(), data.end());
    sprites.push_back(rec);
}

void SpriteSetWriter::addEmpty(int w, int h) {
    std::vector<uint8_t> rec;
    put32(rec, uint32_t(w));
    put32(rec, uint32_t(h));
    // Produces the same bytes add makes for a fully clear canvas: one zero length per row.
    put32(rec, uint32_t(h * 2));
    for (int y = 0; y < h; y++)
        put16(rec, 0);
    sprites.push_back(rec);
}

bool SpriteSetWriter::write(const std::string& path) const {
    std::vector<uint8_t> file;
    // A 16-bit sprite count comes first, then the records back to back.
    put16(file, unsigned(sprites.size()));
    for (const auto& s : sprites)
        file.insert(file.end(), s.begin(), s.end());
    return assetkit::writeFile(path, file);
}

} // namespace ssa
