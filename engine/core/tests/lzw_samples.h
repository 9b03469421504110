// Deterministic sample data for the codec tests and benchmarks: English-like text, structured
// binary, a 16-bit picture and long repeats.
#ifndef QARN_TESTS_LZW_SAMPLES_H
#define QARN_TESTS_LZW_SAMPLES_H

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace lzw_samples {

// Strings words from the fixed list, mostly split by spaces. About one word in twenty ends a
// sentence, one adds a comma and one is followed by a number below 1000. A given seed always gives
// the same exactly n bytes.
inline std::vector<uint8_t> text(size_t n, uint32_t seed) {
    static const char* const words[] = {
        "the",    "ship",     "fires",  "at",      "enemy",  "waves",    "and",   "shields", "hold",
        "while",  "score",    "rises",  "level",   "boss",   "appears",  "from",  "dark",    "clouds",
        "over",   "city",     "lights", "player",  "moves",  "left",     "right", "power",   "up",
        "bonus",  "points",   "time",   "runs",    "out",    "of",       "a",     "in",      "with",
        "laser",  "missile",  "armour", "engine",  "pilot",  "squadron", "base",  "station", "orbit",
        "planet", "asteroid", "field",  "warning", "danger", "ahead",    "ready"};
    const size_t count = sizeof words / sizeof words[0];
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(n + 16);
    bool capital = true;
    while (out.size() < n) {
        std::string w = words[rng() % count];
        // Subtracting 32 turns the lowercase ASCII initial into its capital; every listed word
        // starts lowercase.
        if (capital) w[0] = char(w[0] - 32);
        capital = false;
        out.insert(out.end(), w.begin(), w.end());
        uint32_t r = rng() % 20;
        if (r == 0) {
            out.push_back('.');
            out.push_back(rng() % 4 ? ' ' : '\n');
            capital = true;
        } else if (r == 1) {
            out.push_back(',');
            out.push_back(' ');
        } else if (r == 2) {
            std::string number = std::to_string(rng() % 1000);
            out.push_back(' ');
            out.insert(out.end(), number.begin(), number.end());
            out.push_back(' ');
        } else {
            out.push_back(' ');
        }
    }
    // The final word and separator can run past n by at most 13 bytes, within the 16 reserved;
    // resize trims to exactly n.
    out.resize(n);
    return out;
}

// Records of small integers, flags and offsets, as in a save file or an executable's tables.
inline std::vector<uint8_t> binary(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(n + 32);
    uint32_t offset = 0x1000;
    while (out.size() < n) {
        uint32_t kind = rng() % 8;
        uint32_t value = rng() % 64;
        // Offsets rise by a multiple of 4 from 4 to 64 per record, so the three little-endian
        // offset bytes change slowly, as in a table.
        offset += 4 * (1 + rng() % 16);
        // Each 16-byte record mixes varying bytes with fixed zeros and a 0xFF pair; byte 8 is zero
        // two times in three.
        const uint8_t record[16] = {uint8_t(kind),
                                    0,
                                    uint8_t(value),
                                    0,
                                    uint8_t(offset),
                                    uint8_t(offset >> 8),
                                    uint8_t(offset >> 16),
                                    0,
                                    uint8_t(rng() % 3 ? 0 : rng()),
                                    0,
                                    0,
                                    0,
                                    0xFF,
                                    0xFF,
                                    uint8_t(kind * 17),
                                    0};
        out.insert(out.end(), record, record + 16);
    }
    out.resize(n);
    return out;
}

// A 16-bit (5-6-5) picture: gradient sky, hills and a few flat-coloured blocks, little-endian.
inline std::vector<uint8_t> picture(int width, int height, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<uint8_t> out;
    out.reserve(size_t(width) * size_t(height) * 2);
    struct Box {
        int x, y, w, h;
        uint16_t colour;
    };
    std::vector<Box> boxes;
    // Twelve boxes at random positions, 8 to 47 wide and 8 to 37 high, in random colours; parts
    // past the picture edge are simply never drawn.
    for (int i = 0; i < 12; ++i)
        boxes.push_back({int(rng() % uint32_t(width)), int(rng() % uint32_t(height)), 8 + int(rng() % 40),
                         8 + int(rng() % 30), uint16_t(rng())});
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The horizon sits 18 rows above two thirds of the height and steps down 12 rows every
            // 16 columns in a cycle of four; for height 240 it is at rows 142, 154, 166 and 178.
            int hill = height * 2 / 3 + int(12 * ((x / 16) % 4)) - 18;
            uint16_t c;
            // Above the horizon red and green rise with the row and blue stays 31; below it the
            // colour is fixed but for a green step of 0 to 2 that changes every 8 along x + y.
            if (y < hill)
                c = uint16_t(((y * 31 / height) << 11) | ((20 + y * 20 / height) << 5) | 31);
            else
                c = uint16_t((4 << 11) | ((30 + ((x + y) / 8) % 3) << 5) | 6);
            // Later boxes overwrite earlier ones where they overlap.
            for (const Box& b : boxes)
                if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) c = b.colour;
            out.push_back(uint8_t(c));
            out.push_back(uint8_t(c >> 8));
        }
    }
    return out;
}

// A random block repeated with small changes: long matching phrases.
inline std::vector<uint8_t> repeats(size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    // The 700-byte block is emitted again and again, with one random byte changed after each copy,
    // so each copy nearly matches the one before.
    std::vector<uint8_t> block(700);
    for (uint8_t& b : block)
        b = uint8_t(rng());
    std::vector<uint8_t> out;
    out.reserve(n + block.size());
    while (out.size() < n) {
        out.insert(out.end(), block.begin(), block.end());
        block[rng() % block.size()] = uint8_t(rng());
    }
    out.resize(n);
    return out;
}

} // namespace lzw_samples

#endif
