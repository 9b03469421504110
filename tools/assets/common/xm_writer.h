// A small writer of XM tracker modules: instruments of one sample each (8 or 16-bit, looped or
// not, with a volume envelope), patterns of plain cells and an order list.
#ifndef QARN_TOOLS_XM_WRITER_H
#define QARN_TOOLS_XM_WRITER_H

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace xm {

// Note numbers as the module stores them: 1 is C-0, 49 is C-4; 97 releases the note.
constexpr uint8_t kNoteOff = 97;
inline uint8_t note(int octave, int semitone) {
    return uint8_t(octave * 12 + semitone + 1);
}

struct Sample {
    std::vector<int16_t> data; // played at 8363 Hz for C-4 plus relativeNote semitones
    bool loop = false;
    uint32_t loopStart = 0, loopLength = 0; // in samples
    uint8_t volume = 64;
    int8_t relativeNote = 0;
    int8_t finetune = 0;
    uint8_t panning = 128;
};

struct Instrument {
    std::string name;
    Sample sample;
    std::vector<std::pair<uint16_t, uint16_t>> volumeEnvelope; // (tick, 0..64), at most 12
    uint16_t fadeout = 0;
};

struct Cell {
    uint8_t note = 0, instrument = 0, volume = 0, effect = 0, parameter = 0;
};
// Volume column value for a volume of 0..64.
inline uint8_t volume(int v) {
    return uint8_t(0x10 + (v < 0 ? 0 : v > 64 ? 64 : v));
}

struct Pattern {
    int rows = 64;
    std::vector<Cell> cells; // rows * channels, row by row
    Pattern(int rowCount, int channels) : rows(rowCount), cells(size_t(rowCount) * channels) {}
};

struct Song {
    std::string name;
    int channels = 4;
    int tempo = 6; // ticks per row
    int bpm = 125;
    int restart = 0;
    std::vector<uint8_t> order;
    std::vector<Pattern> patterns;
    std::vector<Instrument> instruments;
    Cell& at(int pattern, int row, int channel) {
        return patterns[size_t(pattern)].cells[size_t(row) * channels + channel];
    }
};

// The module's bytes.
std::vector<uint8_t> encode(const Song& song);
bool write(const std::string& path, const Song& song);

} // namespace xm

#endif
