/*
 * Encodes a Song as the bytes of a four-channel "M.K." module. The bytes go in this order: a
 * 20-byte title, 31 sample headers, the order table, every pattern up to the highest the order
 * names, then the sample data in sample order. Two-byte header fields are big-endian, and lengths
 * and loop points are stored in 16-bit words, which is why byte counts are halved. period()
 * supplies the note periods that pattern cells carry.
 */
#include "mod_writer.h"

#include <algorithm>
#include <cmath>

namespace mod {
namespace {

void putBe16(std::vector<uint8_t>& b, unsigned v) {
    b.push_back(uint8_t(v >> 8));
    b.push_back(uint8_t(v));
}
void putText(std::vector<uint8_t>& b, const std::string& s, size_t size) {
    for (size_t i = 0; i < size; ++i)
        b.push_back(i < s.size() ? uint8_t(s[i]) : 0);
}

} // namespace

uint16_t period(int octave, int semitone) {
    // The tracker's own table for octave 1; the higher octaves halve it.
    static const uint16_t octave1[12] = {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453};
    // Out-of-range input is clamped rather than rejected, so octave 5 gives an octave-3 period and
    // semitone -1 gives semitone 0.
    octave = std::clamp(octave, 1, 3);
    semitone = std::clamp(semitone, 0, 11);
    static const uint16_t octave3[12] = {214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113};
    if (octave == 3) return octave3[semitone];
    // Octave 2 is octave 1 halved, e.g. 856 / 2 = 428.
    if (octave == 2) return uint16_t(octave1[semitone] / 2);
    return octave1[semitone];
}

std::vector<uint8_t> encode(const Song& song) {
    std::vector<uint8_t> b;
    putText(b, song.name, 20);
    for (size_t i = 0; i < 31; ++i) {
        Sample s;
        if (i < song.samples.size()) s = song.samples[i];
        // The cap keeps the word count within 16 bits: (131070 + 1) / 2 = 65535.
        size_t bytes = std::min<size_t>(s.data.size(), 131070);
        putText(b, s.name, 22);
        // Rounds up, so 3 bytes are stored as 2 words, matching the pad byte added after odd data
        // below.
        putBe16(b, unsigned((bytes + 1) / 2));
        b.push_back(uint8_t(s.finetune & 15));
        b.push_back(std::min<uint8_t>(s.volume, 64));
        if (s.loop && s.loopLength >= 2) {
            putBe16(b, s.loopStart / 2);
            putBe16(b, s.loopLength / 2);
        } else {
            // An unlooped sample gets loop start 0 and a loop length of one word.
            putBe16(b, 0);
            putBe16(b, 1);
        }
    }
    size_t orders = std::clamp<size_t>(song.order.size(), 1, 128);
    b.push_back(uint8_t(orders));
    b.push_back(127);
    for (size_t i = 0; i < 128; ++i)
        b.push_back(i < song.order.size() ? song.order[i] : 0);
    b.insert(b.end(), {'M', '.', 'K', '.'});
    // Every pattern up to the highest one the order names is stored.
    size_t stored = 0;
    // For order {0, 2}, stored is 3, so pattern 1 is written even though the order never plays it.
    for (size_t i = 0; i < orders && i < song.order.size(); ++i)
        stored = std::max<size_t>(stored, size_t(song.order[i]) + 1);
    for (size_t p = 0; p < stored; ++p) {
        Pattern empty{};
        // A pattern the order names but the song lacks is written as all-zero cells.
        const Pattern& pat = p < song.patterns.size() ? song.patterns[p] : empty;
        for (const Cell& c : pat.cells) {
            // Sample 0x12 with period 428 (0x1AC) packs as 0x11, 0xAC, then 0x20 combined with the
            // effect.
            b.push_back(uint8_t((c.sample & 0xF0) | ((c.period >> 8) & 0x0F)));
            b.push_back(uint8_t(c.period));
            b.push_back(uint8_t(((c.sample & 0x0F) << 4) | (c.effect & 0x0F)));
            b.push_back(c.parameter);
        }
    }
    for (size_t i = 0; i < song.samples.size() && i < 31; ++i) {
        const auto& d = song.samples[i].data;
        size_t bytes = std::min<size_t>(d.size(), 131070);
        for (size_t k = 0; k < bytes; ++k)
            b.push_back(uint8_t(d[k]));
        // Pads odd data so it fills the whole words its header declares.
        if (bytes & 1) b.push_back(0);
    }
    return b;
}

} // namespace mod
