// The 24 effects of "sfx.qpk" and the 4 tunes of "bgm.qpk".
#include "adpcm.h"
#include "mod_writer.h"
#include "zyrath_assets.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using assetkit::Random;
using assetkit::Sound;

namespace zyrath {
namespace {

const int kRate = 22050;

float SquareWave(double phase) {
    return assetkit::square(phase);
}

// A tone gliding from f0 to f1 Hz over its length, shaped by an envelope, optionally with noise.
Sound Sweep(double seconds, double f0, double f1, float (*wave)(double), double noise, uint32_t seed,
            double attack = 0.005, double release = 0.3) {
    Sound s = assetkit::silence(seconds, kRate);
    Random rnd(seed);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = double(i) / kRate, k = t / seconds;
        phase += (f0 + (f1 - f0) * k) / kRate;
        double v = wave(phase) * (1 - noise) + (rnd.unit() * 2 - 1) * noise;
        s.samples[i] =
            float(v * assetkit::adsr(t, seconds, attack, seconds * 0.2, 0.6, seconds * release) * 0.8);
    }
    return s;
}

Sound Mix(const Sound& a, const Sound& b, double offset) {
    Sound s = a;
    size_t at = size_t(offset * kRate);
    if (s.samples.size() < at + b.samples.size()) s.samples.resize(at + b.samples.size(), 0.0f);
    for (size_t i = 0; i < b.samples.size(); ++i)
        s.samples[at + i] = std::clamp(s.samples[at + i] + b.samples[i], -1.0f, 1.0f);
    return s;
}

// A short chime of notes (an arpeggio), each ringing out.
Sound Chime(const std::vector<int>& notes, double step, double ring) {
    Sound s = assetkit::silence(0.01, kRate);
    for (size_t i = 0; i < notes.size(); ++i) {
        double f = assetkit::noteFrequency(notes[i]);
        Sound n = Sweep(ring, f, f, assetkit::sine, 0, 1, 0.003, 0.9);
        Sound o = Sweep(ring, f * 2, f * 2, assetkit::triangle, 0, 1, 0.003, 0.9);
        for (size_t k = 0; k < n.samples.size(); ++k)
            n.samples[k] = n.samples[k] * 0.6f + o.samples[k] * 0.25f;
        s = Mix(s, n, step * double(i));
    }
    return s;
}

Sound Explosion(double seconds, uint32_t seed) {
    Sound s = assetkit::silence(seconds, kRate);
    Random rnd(seed);
    double low = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        double t = double(i) / kRate;
        low += ((rnd.unit() * 2 - 1) - low) * (0.25 - 0.2 * t / seconds); // darker as it fades
        s.samples[i] = float(low * 2.2 * std::exp(-3.5 * t / seconds));
    }
    return s;
}

// A wet, wobbling squelch: a low tone bending down with a fast vibrato and a little noise.
Sound Blob(double seconds) {
    Sound s = assetkit::silence(seconds, kRate);
    Random rnd(19);
    double phase = 0;
    for (size_t i = 0; i < s.samples.size(); ++i) {
        const double t = double(i) / kRate, k = t / seconds;
        const double f = (260 - 170 * k) * (1 + 0.25 * std::sin(2 * 3.14159265 * 28 * t));
        phase += f / kRate;
        const double v =
            assetkit::sine(phase) * 0.8 + assetkit::triangle(phase * 2) * 0.2 + (rnd.unit() - 0.5) * 0.15;
        s.samples[i] = float(v * assetkit::adsr(t, seconds, 0.01, seconds * 0.3, 0.7, seconds * 0.4) * 0.85);
    }
    return s;
}

// Effects peak at half of full scale: the kit adds up to eight of them and the tune, and play
// (a ship lost in a burst of explosions during the tune) must not reach the limit at the volumes
// a player keeps.
const float kEffectPeak = 0.5f;

Sound WithHeadroom(Sound s) {
    float peak = 0;
    for (float v : s.samples)
        peak = std::max(peak, std::fabs(v));
    if (peak > kEffectPeak)
        for (float& v : s.samples)
            v *= kEffectPeak / peak;
    return s;
}

} // namespace

std::vector<Entry> Effects() {
    using assetkit::saw;
    using assetkit::sine;
    using assetkit::triangle;
    struct Made {
        Sound sound;
        bool adpcm;
    };
    std::vector<Made> fx = {
        {Sweep(0.12, 1400, 500, SquareWave, 0.1, 1), false},            // 1 ship shot
        {Sweep(0.18, 900, 200, saw, 0.2, 2), false},                    // 2 spreader
        {Sweep(0.35, 220, 80, SquareWave, 0.35, 3), false},             // 3 rocket launch
        {Sweep(0.25, 300, 1200, triangle, 0.05, 4), false},             // 4 charger charged
        {Explosion(0.45, 5), true},                                     // 5 small explosion
        {Explosion(0.9, 6), true},                                      // 6 large explosion
        {Sweep(0.08, 2000, 1500, SquareWave, 0.5, 7), false},           // 7 hit
        {Sweep(0.2, 600, 1800, sine, 0, 8), false},                     // 8 power-up
        {Chime({72, 76, 79}, 0.06, 0.25), false},                       // 9 weapon pick-up
        {Sweep(0.05, 880, 880, SquareWave, 0, 10, 0.002, 0.5), false},  // 10 menu move
        {Sweep(0.09, 660, 1320, SquareWave, 0, 11, 0.002, 0.4), false}, // 11 accept / type
        {Sweep(0.3, 400, 100, saw, 0.3, 12), false},                    // 12 shield low
        {Sweep(0.15, 180, 120, SquareWave, 0.6, 13), false},            // 13 enemy shot
        {Explosion(1.4, 14), true},                                     // 14 ship destroyed
        {Chime({67, 72, 76, 79, 84}, 0.08, 0.4), true},                 // 15 extra life
        {Sweep(0.6, 100, 400, saw, 0.15, 16), true},                    // 16 boss warning
        {Explosion(1.8, 17), true},                                     // 17 boss destroyed
        {Chime({60, 67, 72, 76, 79, 84}, 0.12, 1.0), true},             // 18 intro chime
        {Blob(0.32), false},                                            // 19 blob grabs the ship
        {Sweep(0.4, 500, 900, sine, 0.05, 20), false},                  // 20 respawn
        {Sweep(0.07, 1200, 1000, triangle, 0, 21), false},              // 21 score tick
        {Chime({76, 72, 67, 60}, 0.15, 0.6), true},                     // 22 game over
        {Sweep(0.2, 1000, 300, sine, 0.1, 23), false},                  // 23 charge release
        {Sweep(0.5, 150, 60, SquareWave, 0.5, 24), true}};              // 24 boss hit
    std::vector<Entry> e;
    for (size_t i = 0; i < fx.size(); ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "sfx%02u.wav", unsigned(i + 1));
        const Sound sound = WithHeadroom(fx[i].sound);
        e.push_back(
            {name, fx[i].adpcm ? assetkit::encodeWavAdpcm(sound, 512) : assetkit::encodeWav(sound, 16)});
    }
    return e;
}

namespace {

std::vector<int8_t> Cycle(int length, float (*wave)(double), double level) {
    std::vector<int8_t> d;
    for (int i = 0; i < length; ++i)
        d.push_back(int8_t(std::lround(wave(double(i) / length) * 127 * level)));
    return d;
}

// Drum samples as played at C-2 (about 8287 Hz).
std::vector<int8_t> Drum(int kind) {
    const double rate = 8287;
    Random rnd(uint32_t(kind + 90));
    int n = kind == 0 ? 2400 : kind == 1 ? 2000 : 600;
    std::vector<int8_t> d;
    double phase = 0;
    for (int i = 0; i < n; ++i) {
        double t = i / rate, v;
        if (kind == 0) { // kick: a falling sine
            phase += (150 * std::exp(-t * 20) + 45) / rate;
            v = std::sin(phase * 2 * M_PI) * std::exp(-t * 9);
        } else if (kind == 1) { // snare: tone and noise
            phase += 190 / rate;
            v = (0.4 * std::sin(phase * 2 * M_PI) + 0.7 * (rnd.unit() * 2 - 1)) * std::exp(-t * 16);
        } else { // closed hat
            v = (rnd.unit() * 2 - 1) * std::exp(-t * 60) * 0.6;
        }
        d.push_back(int8_t(std::lround(std::clamp(v, -1.0, 1.0) * 120)));
    }
    return d;
}

mod::Song Tune(uint32_t seed, int root, const std::vector<int>& chords, int speed) {
    mod::Song s;
    s.name = "zyrath";
    mod::Sample lead{"lead", Cycle(32, SquareWave, 0.55), 44, 0, true, 0, 32};
    mod::Sample bass{"bass", Cycle(64, assetkit::saw, 0.8), 56, 0, true, 0, 64};
    mod::Sample pad{"pad", Cycle(32, assetkit::triangle, 0.9), 30, 0, true, 0, 32};
    mod::Sample kick{"kick", Drum(0), 64, 0, false, 0, 0};
    mod::Sample snare{"snare", Drum(1), 48, 0, false, 0, 0};
    mod::Sample hat{"hat", Drum(2), 30, 0, false, 0, 0};
    s.samples = {lead, bass, pad, kick, snare, hat};
    Random rnd(seed);
    const int scale[7] = {0, 2, 3, 5, 7, 8, 10}; // natural minor
    auto note = [&](int degree, int octave) {
        int semis = scale[((degree % 7) + 7) % 7] + 12 * ((degree < 0 ? degree - 6 : degree) / 7) + root;
        int oct = octave + semis / 12;
        return mod::period(std::clamp(oct, 1, 3), semis % 12);
    };
    const int patterns = 4;
    s.patterns.resize(patterns);
    for (int p = 0; p < patterns; ++p) {
        int degree = rnd.range(0, 4);
        for (int row = 0; row < mod::kRows; ++row) {
            const int chord = chords[size_t((p * 4 + row / 16) % chords.size())];
            if (row == 0 && p == 0) s.at(p, row, 2).effect = 0xF, s.at(p, row, 2).parameter = uint8_t(speed);
            // Melody: eighth notes with rests, a random walk over the scale near the chord.
            if (row % 2 == 0 && (p != 0 || row >= 8) && rnd.range(0, 9) < 7) {
                degree = std::clamp(degree + rnd.range(-2, 2), chord - 2, chord + 6);
                s.at(p, row, 0) = mod::Cell{1, note(degree, 2), 0, 0};
            }
            // Bass: root on the beat, fifth on the off-beat.
            if (row % 4 == 0) s.at(p, row, 1) = mod::Cell{2, note(chord + (row % 8 ? 4 : 0), 1), 0, 0};
            // Drums: kick on 1 and 3, snare on 2 and 4, hats between.
            mod::Cell& d = s.at(p, row, 3);
            if (row % 16 == 0 || row % 16 == 10)
                d = mod::Cell{4, mod::period(2, 0), 0, 0};
            else if (row % 8 == 4)
                d = mod::Cell{5, mod::period(2, 0), 0, 0};
            else if (row % 2 == 0)
                d = mod::Cell{6, mod::period(3, 0), 0, 0};
            // Pad: the chord's third, held per bar.
            if (row % 16 == 0) {
                mod::Cell& c = s.at(p, row, 2);
                c.sample = 3;
                c.period = note(chord + 2, 2);
            }
        }
    }
    s.order = {0, 1, 0, 2, 0, 1, 3, 2};
    return s;
}

} // namespace

std::vector<Entry> Tunes() {
    return {{"title.mod", mod::encode(Tune(101, 9, {0, 5, 3, 4}, 6))},
            {"stage1.mod", mod::encode(Tune(202, 4, {0, 3, 4, 0}, 5))},
            {"stage2.mod", mod::encode(Tune(303, 2, {0, 6, 5, 4}, 5))},
            {"boss.mod", mod::encode(Tune(404, 7, {0, 1, 0, 4}, 4))}};
}

} // namespace zyrath
