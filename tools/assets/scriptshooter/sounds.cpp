/*
 * Synthesises the scriptshooter sound effects and looping music at 11025 Hz and writes each one as
 * an 8-bit WAV. Each effect starts from a silent buffer made by make and fills it sample by
 * sample, accumulating an oscillator phase and scaling by an envelope. The music instead builds an
 * assetkit::Tune and lets renderTune produce its samples. buildSounds drives the generators with
 * fixed parameters and passes each result to save.
 */
#include <cmath>
#include <cstdlib>

#include "ss_assets.h"
#include "tune.h"

using assetkit::Sound;

namespace ssa {

namespace {

const int kRate = 11025;

Sound make(double seconds) {
    return assetkit::silence(seconds, kRate);
}

void save(const std::string& path, const Sound& s) {
    if (!assetkit::reportWrite(assetkit::writeWav(path, s, 8), "scriptshooter assets", path)) exit(1);
}

// A falling square chirp.
Sound laser() {
    Sound s = make(0.12);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); i++) {
        double t = double(i) / kRate;
        // The phase advances by the current frequency over the rate; the frequency falls linearly
        // from 1400 Hz at the start to 560 Hz at the 0.12 s end.
        phase += (1400.0 - 7000.0 * t) / kRate;
        s.samples[i] = 0.35f * assetkit::square(phase, 0.3) * assetkit::adsr(t, 0.12, 0.002, 0.03, 0.6, 0.05);
    }
    return s;
}

// Filtered noise with a low thump: explosions, longer and deeper when big.
Sound blast(double len, double depth, uint32_t seed) {
    Sound s = make(len);
    assetkit::Random r(seed);
    double low = 0, phase = 0;
    for (size_t i = 0; i < s.samples.size(); i++) {
        double t = double(i) / kRate;
        double noise = r.unit() * 2 - 1;
        // A one-pole low-pass on white noise whose coefficient slides from 0.25 down to 0.05 over
        // the length, so the roar gets duller as it fades.
        low += (noise - low) * (0.25 - 0.2 * t / len);
        // The thump starts at depth Hz and falls to 40% of it: boom goes from 90 Hz down to 36 Hz,
        // and bigboom from 55 Hz down to 22 Hz.
        phase += (depth * (1.0 - 0.6 * t / len)) / kRate;
        double env = std::exp(-t * 4.5 / len);
        s.samples[i] = float((0.7 * low + 0.35 * assetkit::sine(phase)) * env);
    }
    return s;
}

Sound blip(double f1, double f2, double len) {
    Sound s = make(len);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); i++) {
        double t = double(i) / kRate;
        // A linear sweep from f1 to f2 over len: hit falls from 900 to 500 Hz, and select rises
        // from 660 to 990 Hz.
        phase += (f1 + (f2 - f1) * t / len) / kRate;
        s.samples[i] = 0.3f * assetkit::square(phase) * assetkit::adsr(t, len, 0.003, 0.02, 0.7, len * 0.4);
    }
    return s;
}

// A short arpeggio: the start and game-over jingles.
Sound jingle(const std::vector<int>& notes, double step) {
    // The extra 0.25 s leaves room for the last note's tail. The start jingle has 7 notes at a
    // 0.07 s step, so the buffer is 0.74 s, and its last note runs from 0.42 s to 0.532 s.
    Sound s = make(step * notes.size() + 0.25);
    for (size_t n = 0; n < notes.size(); n++) {
        double f = assetkit::noteFrequency(notes[n]);
        size_t start = size_t(n * step * kRate);
        // Each note rings for 1.6 steps, so it overlaps the next note; the samples are summed with
        // += and clipped to the buffer by the loop bound.
        double len = step * 1.6;
        for (size_t i = 0; i < size_t(len * kRate) && start + i < s.samples.size(); i++) {
            double t = double(i) / kRate;
            float v = 0.22f * (assetkit::square(f * t, 0.25) + 0.5f * assetkit::triangle(f * t * 0.5));
            s.samples[start + i] += v * assetkit::adsr(t, len, 0.005, 0.05, 0.5, len * 0.5);
        }
    }
    return s;
}

// The game's tune: a driving minor theme over sixteen bars, about 26 seconds, written to loop.
Sound music() {
    using assetkit::kRest;
    assetkit::Tune t;
    t.bpm = 150;
    t.key = 64; // E minor
    t.minor = true;
    t.chords = {0, 5, 3, 4};
    t.bass = assetkit::BassStyle::Driving;
    t.busyDrums = true;
    const std::vector<std::vector<assetkit::Note>> theme = {
        {{0, 2}, {4, 2}, {7, 4}, {6, 2}, {4, 2}, {2, 4}},
        {{5, 4}, {4, 2}, {2, 2}, {0, 4}, {2, 4}},
        {{3, 2}, {5, 2}, {7, 4}, {9, 2}, {7, 2}, {5, 4}},
        {{4, 8}, {6, 4}, {kRest, 4}},
    };
    const std::vector<std::vector<assetkit::Note>> answer = {
        {{7, 4}, {9, 2}, {10, 2}, {9, 4}, {7, 4}},
        {{8, 6}, {7, 2}, {5, 4}, {3, 4}},
        {{5, 2}, {7, 2}, {8, 4}, {10, 2}, {8, 2}, {7, 4}},
        {{6, 4}, {4, 4}, {1, 4}, {kRest, 4}},
    };
    // Two passes of the four theme bars followed by the four answer bars make up the sixteen bars.
    for (int r = 0; r < 2; ++r) {
        t.bars.insert(t.bars.end(), theme.begin(), theme.end());
        t.bars.insert(t.bars.end(), answer.begin(), answer.end());
    }
    Sound s;
    s.rate = kRate;
    s.samples = assetkit::renderTune(t, kRate, 0.8, true);
    return s;
}

} // namespace

// Each name is appended to dir with no separator, so dir must end with one. save exits on the
// first failure, and the files after it are never written.
void buildSounds(const std::string& dir) {
    save(dir + "shot.wav", laser());
    save(dir + "boom.wav", blast(0.45, 90, 5));
    save(dir + "bigboom.wav", blast(1.1, 55, 9));
    save(dir + "hit.wav", blip(900, 500, 0.05));
    save(dir + "select.wav", blip(660, 990, 0.08));
    save(dir + "start.wav", jingle({60, 64, 67, 72, 76, 79, 84}, 0.07));
    save(dir + "over.wav", jingle({72, 67, 63, 60, 55, 51, 48}, 0.13));
    save(dir + "music.wav", music());
}

} // namespace ssa
