// The eleven sound effects: lasers are falling sweeps, explosions filtered noise over a low thump,
// rewards rising chimes and arpeggios.
#include <algorithm>
#include <cmath>
#include <string>

#include "drevok_assets.h"

using assetkit::Random;
using assetkit::Sound;

namespace drevokassets {

namespace {

constexpr int kRate = 22050;

Sound blank(double seconds) {
    return assetkit::silence(seconds, kRate);
}

// A tone whose frequency glides exponentially from f0 to f1 over the sound, shaped by `wave`.
template <typename Wave>
void sweep(Sound& s, double start, double length, double f0, double f1, double volume, Wave wave) {
    double phase = 0;
    const size_t first = size_t(start * kRate), count = size_t(length * kRate);
    for (size_t i = 0; i < count && first + i < s.samples.size(); ++i) {
        const double t = double(i) / kRate, k = t / length;
        const double f = f0 * std::pow(f1 / f0, k);
        phase += f / kRate;
        const double env = std::min(1.0, t / 0.004) * std::pow(1 - k, 1.5);
        s.samples[first + i] += float(volume * env * wave(phase));
    }
}

// Noise through a low-pass filter whose cut-off falls with time: a blast that rumbles away.
void blast(Sound& s, double length, double volume, double brightness, uint32_t seed) {
    Random rnd(seed);
    double low = 0, lower = 0;
    const size_t count = std::min(s.samples.size(), size_t(length * kRate));
    for (size_t i = 0; i < count; ++i) {
        const double t = double(i) / kRate, k = t / length;
        const double cut = brightness * (1 - 0.85 * k);
        const double white = rnd.unit() * 2 - 1;
        low += cut * (white - low);
        lower += cut * 0.5 * (low - lower);
        const double env = std::min(1.0, t / 0.003) * std::pow(1 - k, 2.2);
        s.samples[i] += float(volume * env * (0.6 * low + 0.8 * lower) * 2.2);
    }
}

// Short notes one after another (MIDI numbers), each a tone with a quick decay.
template <typename Wave>
void arpeggio(Sound& s, double start, double step, std::initializer_list<int> notes, double volume,
              Wave wave) {
    double t0 = start;
    for (int n : notes) {
        const double f = assetkit::noteFrequency(n);
        const size_t first = size_t(t0 * kRate), count = size_t(step * 2.2 * kRate);
        for (size_t i = 0; i < count && first + i < s.samples.size(); ++i) {
            const double t = double(i) / kRate;
            const double env = assetkit::adsr(t, step, 0.003, 0.05, 0.6, step * 1.2);
            s.samples[first + i] += float(volume * env * wave(f * t));
        }
        t0 += step;
    }
}

float softSquare(double phase) {
    return 0.7f * assetkit::square(phase) + 0.3f * assetkit::sine(phase);
}

// Peaks of the effects. The mixer adds every effect that plays to the tune (kTunePeak, music.cpp)
// and cuts what goes beyond full scale; a busy moment of play stacks a ship and two enemy blasts,
// a few shots and a chime on the tune, and these levels keep such a pile below full scale.
constexpr double kBlastPeak = 0.3, kShotPeak = 0.16, kChimePeak = 0.2, kClickPeak = 0.15;

bool save(const std::string& path, Sound s, double peak) {
    assetkit::normalise(s.samples, peak);
    return reportWrite(assetkit::writeWav(path, s, 16), path);
}

} // namespace

bool makeEffects(const std::string& dir) {
    const std::string d = dir + "/sounds/";
    bool ok = true;

    Sound toggle = blank(0.06);
    sweep(toggle, 0, 0.05, 1320, 1100, 0.35, softSquare);
    ok = save(d + "toggle_sound.wav", toggle, kClickPeak) && ok;

    Sound affirm = blank(0.3);
    arpeggio(affirm, 0, 0.07, {76, 83, 88}, 0.35,
             [](double p) { return assetkit::triangle(p) * 0.8f + assetkit::square(p) * 0.2f; });
    ok = save(d + "affirm_sound.wav", affirm, kChimePeak) && ok;

    Sound playerGun = blank(0.16);
    sweep(playerGun, 0, 0.15, 2200, 380, 0.38, [](double p) { return assetkit::square(p, 0.3); });
    sweep(playerGun, 0, 0.12, 1100, 260, 0.2, assetkit::saw);
    ok = save(d + "avatar_gun.wav", playerGun, kShotPeak) && ok;

    Sound shipHit = blank(0.9);
    blast(shipHit, 0.9, 0.55, 0.35, 11);
    sweep(shipHit, 0, 0.5, 160, 38, 0.45, assetkit::sine);
    ok = save(d + "avatar_explode.wav", shipHit, kBlastPeak) && ok;

    Sound enemyGun = blank(0.2);
    sweep(enemyGun, 0, 0.18, 700, 150, 0.3, assetkit::saw);
    sweep(enemyGun, 0, 0.18, 705, 148, 0.2, [](double p) { return assetkit::square(p); });
    ok = save(d + "enemy_gun.wav", enemyGun, kShotPeak) && ok;

    Sound enemyDown = blank(0.5);
    blast(enemyDown, 0.5, 0.55, 0.55, 23);
    sweep(enemyDown, 0, 0.25, 220, 55, 0.35, assetkit::sine);
    ok = save(d + "enemy_explode.wav", enemyDown, kBlastPeak) && ok;

    Sound level2 = blank(0.45);
    arpeggio(level2, 0, 0.06, {60, 64, 67, 72}, 0.35, softSquare);
    ok = save(d + "double_fire.wav", level2, kChimePeak) && ok;

    Sound level3 = blank(0.55);
    arpeggio(level3, 0, 0.055, {67, 71, 74, 79, 83, 86}, 0.35, softSquare);
    ok = save(d + "triple_fire.wav", level3, kChimePeak) && ok;

    Sound points100 = blank(0.3);
    arpeggio(points100, 0, 0.07, {83, 88}, 0.35, [](double p) { return assetkit::square(p, 0.25); });
    ok = save(d + "points_100.wav", points100, kChimePeak) && ok;

    Sound points500 = blank(0.55);
    arpeggio(points500, 0, 0.06, {84, 88, 91, 96, 91, 96}, 0.33,
             [](double p) { return assetkit::square(p, 0.25); });
    ok = save(d + "points_500.wav", points500, kChimePeak) && ok;

    Sound health = blank(0.7);
    arpeggio(health, 0, 0.09, {65, 69, 72, 77, 81}, 0.45,
             [](double p) { return assetkit::sine(p) * 0.8f + assetkit::triangle(2 * p) * 0.2f; });
    ok = save(d + "health_pack.wav", health, kChimePeak) && ok;
    return ok;
}

} // namespace drevokassets
