/*
 * Encodes a sound as a mono MS-ADPCM WAV file. encodeWavAdpcm turns the float samples into 16-bit
 * integers and cuts them into equal blocks. For each block it runs encodeBlock once per predictor
 * without output, keeps the predictor with the least squared error, writes the block header, then
 * runs encodeBlock again to emit the nibbles. encodeBlock picks each nibble with bestNibble and
 * feeds it through decodeStep, so the encoder's state follows exactly what a decoder reconstructs.
 * The block data is then wrapped in RIFF with fmt, fact and data chunks.
 */
#include "adpcm.h"

#include <algorithm>
#include <cmath>

namespace assetkit {
namespace {

// These are predictor coefficient pairs in 1/256 units. The block header stores an index into this
// table, and the same table is copied into the fmt chunk.
const int kCoefficients[7][2] = {{256, 0}, {512, -256}, {0, 0},     {192, 64},
                                 {240, 0}, {460, -208}, {392, -232}};
// Indexed by the raw nibble 0..15. After each step, delta is multiplied by the entry divided by
// 256.
const int kAdapt[16] = {230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230};

// delta is the current step size, s1 the last decoded sample and s2 the one before it.
struct State {
    int delta, s1, s2;
};

// One step as a decoder takes it: the decoded sample for nibble n.
int decodeStep(State& st, int predictor, int nibble) {
    int predicted = (st.s1 * kCoefficients[predictor][0] + st.s2 * kCoefficients[predictor][1]) / 256;
    // The nibble is a 4-bit two's complement number: 9 means -7, and 7 stays 7.
    int signedNibble = nibble & 8 ? nibble - 16 : nibble;
    int v = std::clamp(predicted + st.delta * signedNibble, -32768, 32767);
    // delta never falls below 16, so bestNibble never divides by zero.
    st.delta = std::max(16, st.delta * kAdapt[nibble] / 256);
    st.s2 = st.s1;
    st.s1 = v;
    return v;
}

int bestNibble(const State& st, int predictor, int target) {
    int predicted = (st.s1 * kCoefficients[predictor][0] + st.s2 * kCoefficients[predictor][1]) / 256;
    // This is the number of steps nearest the target. With a gap of 100 and delta 16, 6.25 rounds
    // to 6. The result is clamped to -8..7 and masked to a nibble, so -3 becomes 13.
    int n = int(std::lround(double(target - predicted) / st.delta));
    return std::clamp(n, -8, 7) & 15;
}

// Encodes one block's samples after the two in the header; answers the squared error.
double encodeBlock(const std::vector<int>& x, int predictor, int delta, std::vector<uint8_t>* out) {
    // The block header holds two samples, and x[1] is the newer one.
    State st{delta, x[1], x[0]};
    double error = 0;
    int pending = -1;
    for (size_t i = 2; i < x.size(); ++i) {
        int n = bestNibble(st, predictor, x[i]);
        int v = decodeStep(st, predictor, n);
        error += double(v - x[i]) * double(v - x[i]);
        if (!out) continue;
        if (pending < 0) {
            pending = n;
        } else {
            // Nibbles are packed two per byte, the first in the high half. Each block encodes
            // perBlock-2 samples, an even count, so no nibble is left pending.
            out->push_back(uint8_t(pending << 4 | n));
            pending = -1;
        }
    }
    return error;
}

} // namespace

std::vector<uint8_t> encodeWavAdpcm(const Sound& s, uint32_t blockAlign) {
    // A minimum of 8 leaves at least one data byte after the 7-byte header.
    blockAlign = std::max<uint32_t>(blockAlign, 8);
    // Two samples fit in each byte after the 7-byte header, plus the two header samples. A
    // blockAlign of 512 gives 505*2+2 = 1012 samples per block.
    const uint32_t perBlock = (blockAlign - 7) * 2 + 2;
    std::vector<int> pcm;
    for (float f : s.samples)
        pcm.push_back(int(std::lround(std::clamp(double(f), -1.0, 1.0) * 32767)));
    // There is always at least one block, even for an empty sound; the tail is padded with zeros.
    const size_t blocks = std::max<size_t>(1, (pcm.size() + perBlock - 1) / perBlock);
    pcm.resize(blocks * perBlock, 0);

    std::vector<uint8_t> data;
    for (size_t b = 0; b < blocks; ++b) {
        std::vector<int> x(pcm.begin() + long(b * perBlock), pcm.begin() + long((b + 1) * perBlock));
        // The starting step is half the jump between the two header samples, but never less than
        // 16.
        int delta = std::max(16, std::abs(x[1] - x[0]) / 2);
        int best = 0;
        double bestError = -1;
        for (int p = 0; p < 7; ++p) {
            double e = encodeBlock(x, p, delta, nullptr);
            if (bestError < 0 || e < bestError) bestError = e, best = p;
        }
        data.push_back(uint8_t(best));
        // The header order is: predictor index, delta, the newer sample x[1], then x[0].
        put16(data, unsigned(delta));
        put16(data, uint16_t(int16_t(x[1])));
        put16(data, uint16_t(int16_t(x[0])));
        encodeBlock(x, best, delta, &data);
    }

    std::vector<uint8_t> b;
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size counts "WAVE", the 8+50-byte fmt chunk, the 12-byte fact chunk and the data
    // chunk header plus data.
    put32(b, uint32_t(4 + 8 + 50 + 12 + 8 + data.size()));
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(b, 50);
    // Format tag 2 with one channel.
    put16(b, 2), put16(b, 1), put32(b, uint32_t(s.rate));
    // Average bytes per second: the sample rate times bytes per block, divided by samples per
    // block.
    put32(b, uint32_t(uint64_t(s.rate) * blockAlign / perBlock));
    // Then come the block size, 4 bits per sample, 32 extra format bytes, samples per block and
    // the count of 7 coefficient pairs.
    put16(b, blockAlign), put16(b, 4), put16(b, 32), put16(b, perBlock), put16(b, 7);
    for (const auto& c : kCoefficients)
        put16(b, uint16_t(int16_t(c[0]))), put16(b, uint16_t(int16_t(c[1])));
    b.insert(b.end(), {'f', 'a', 'c', 't'});
    put32(b, 4);
    // fact holds the sample count before padding, so the padded silence is not counted as part of
    // the sound.
    put32(b, uint32_t(s.samples.size()));
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    put32(b, uint32_t(data.size()));
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

} // namespace assetkit
