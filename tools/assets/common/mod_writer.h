// A small writer of four-channel MOD tracker modules ("M.K."): 8-bit samples, looped or not,
// 64-row patterns of plain cells and an order list.
#ifndef QARN_TOOLS_MOD_WRITER_H
#define QARN_TOOLS_MOD_WRITER_H

#include <cstdint>
#include <string>
#include <vector>

namespace mod {

constexpr int kChannels = 4;
constexpr int kRows = 64;

// The period of a note: octave 1 to 3 (C-1 is 856, C-2 428, C-3 214), semitone 0 to 11.
uint16_t period(int octave, int semitone);

struct Sample {
    std::string name;
    std::vector<int8_t> data; // at most 131070 bytes; an odd length is padded
    uint8_t volume = 64;
    uint8_t finetune = 0;
    bool loop = false;
    uint32_t loopStart = 0, loopLength = 0; // in bytes, even
};

struct Cell {
    uint8_t sample = 0; // 1-based, 0: none
    uint16_t period = 0;
    uint8_t effect = 0, parameter = 0;
};

struct Pattern {
    Cell cells[kRows * kChannels];
};

struct Song {
    std::string name;
    std::vector<uint8_t> order; // 1 to 128 entries
    std::vector<Pattern> patterns;
    std::vector<Sample> samples; // at most 31
    Cell& at(int pattern, int row, int channel) {
        return patterns[size_t(pattern)].cells[row * kChannels + channel];
    }
};

// The module's bytes.
std::vector<uint8_t> encode(const Song& song);

} // namespace mod

#endif
