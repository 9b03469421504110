/*
 * Renders a Tune into mono float samples by summing voices into a double-precision buffer.
 * renderTune walks the bars in order and, for each one, adds the lead notes, a three-note pad, a
 * bass pattern and the drums through Mixer::add. Each voice is a lambda of the time since its own
 * start. Mixer::finish must come last: for a loop it folds any overhang onto the start, then it
 * trims to length, fades a one-shot tune's ends and normalises to the requested peak. All noise
 * comes from one generator seeded from the tempo, so a tune renders the same samples every time.
 */
#include "tune.h"

#include <algorithm>
#include <cmath>

#include "asset_kit.h"

namespace assetkit {

namespace {

// Turns a scale degree into semitones above the key, with seven degrees to an octave. The octave
// is floor division, so negative degrees work. Example: degree -1 in minor gives octave -1 and d
// 6, so -12 + 10 = -2; degree 9 in major gives 12 + 4 = 16.
int scaleStep(bool minor, int degree) {
    static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return octave * 12 + (minor ? kMinor[d] : kMajor[d]);
}

class Mixer {
  public:
    // The extra second of samples past the tune's end holds notes that ring on after it; finish
    // either folds those samples onto the start or drops them.
    Mixer(double seconds, int rate) : rate_(rate), out_(size_t(seconds * rate) + size_t(rate), 0.0) {}

    // Voice receives seconds since the note's own start. Start and length are truncated to whole
    // samples, and samples that would land past the buffer are dropped, not wrapped.
    template <typename Voice> void add(double start, double length, Voice voice) {
        const size_t first = size_t(start * rate_);
        const size_t count = size_t(length * rate_);
        for (size_t i = 0; i < count && first + i < out_.size(); ++i)
            out_[first + i] += voice(double(i) / rate_);
    }

    std::vector<float> finish(double seconds, double peak, bool looped) {
        const size_t length = size_t(seconds * rate_);
        // For a looped tune, each sample past the end is added back at its position modulo the
        // length, so tails sound at the loop's start.
        if (looped)
            for (size_t i = length; i < out_.size(); ++i)
                out_[i % length] += out_[i];
        out_.resize(length);
        std::vector<float> samples(out_.begin(), out_.end());
        // A short fade at both ends so a tune played once starts and stops without a click.
        const size_t fade = looped ? 0 : size_t(rate_ / 50);
        for (size_t i = 0; i < fade && i < samples.size(); ++i) {
            samples[i] *= float(i) / fade;
            samples[samples.size() - 1 - i] *= float(i) / fade;
        }
        // Runs after the fade, so the peak is measured on the faded samples.
        normalise(samples, peak);
        return samples;
    }

  private:
    int rate_;
    std::vector<double> out_;
};

} // namespace

std::vector<float> renderTune(const Tune& tune, int rate, double peak, bool looped) {
    // At 120 bpm a sixteenth is 60 / 120 / 4 = 0.125 s and a bar is 2 s.
    const double sixteenth = 60.0 / tune.bpm / 4;
    const double bar = sixteenth * 16;
    const int bars = int(tune.bars.size());
    // A one-shot tune gets 0.6 s more so its last notes can die away before the fade.
    const double seconds = bar * bars + (looped ? 0 : 0.6);
    Mixer mix(seconds, rate);
    Random noise(int(tune.bpm * 10));

    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        // Chords cycle, so a four-chord loop repeats every four bars however many bars the melody
        // has.
        const int chord = tune.chords[size_t(b) % tune.chords.size()];
        const int root = tune.key + scaleStep(tune.minor, chord);

        // Lead: a soft square with a little vibrato.
        double t = t0;
        // Notes play back to back from the bar's start, and rests still advance the time; nothing
        // here checks that a bar's lengths sum to 16.
        for (const Note& n : tune.bars[size_t(b)]) {
            const double len = n.length * sixteenth;
            if (n.degree != kRest) {
                const double f = noteFrequency(tune.key + scaleStep(tune.minor, n.degree));
                // Each note sounds 0.25 s longer than written so its release can ring into the
                // next note.
                mix.add(t, len + 0.25, [=](double x) {
                    // Vibrato of 0.4 % at 5.5 Hz, faded in over the first 0.2 s; 6.283 stands for
                    // two pi.
                    const double vib = 1 + 0.004 * std::sin(x * 6.283 * 5.5) * std::min(1.0, x / 0.2);
                    const double env = adsr(x, len * 0.9, 0.01, 0.12, 0.7, 0.15);
                    return 0.28 * env * (0.6 * square(f * vib * x, 0.3) + 0.4 * triangle(f * vib * x));
                });
            }
            t += len;
        }

        // Pad: the chord's triad, quiet and slow, so the harmony is always there.
        for (int k = 0; k < 3; ++k) {
            // The triad is degrees chord, chord + 2 and chord + 4, one octave below the key.
            const double f = noteFrequency(tune.key - 12 + scaleStep(tune.minor, chord + 2 * k));
            mix.add(t0, bar + 0.1, [=](double x) {
                const double env = adsr(x, bar, 0.15, 0.2, 0.8, 0.1);
                return 0.05 * env * triangle(f * x);
            });
        }

        // Bass: a plucked saw on the chord root, two octaves below the lead.
        const double bassRoot = noteFrequency(root - 24);
        // The mixer is captured by reference, but each voice lambda copies len and f, so it keeps
        // its own values.
        auto pluck = [&](double start, double len, double f) {
            mix.add(start, len + 0.05, [=](double x) {
                const double env = adsr(x, len * 0.85, 0.005, 0.08, 0.55, 0.04);
                return 0.3 * env * (0.55 * saw(f * x) + 0.45 * sine(f * x));
            });
        };
        switch (tune.bass) {
        // Eighth notes, with the third and seventh an octave up (i % 4 == 2).
        case BassStyle::Eighths:
            for (int i = 0; i < 8; ++i)
                pluck(t0 + i * 2 * sixteenth, 2 * sixteenth, bassRoot * (i % 4 == 2 ? 2 : 1));
            break;
        case BassStyle::Driving:
            for (int i = 0; i < 16; ++i)
                pluck(t0 + i * sixteenth, sixteenth, bassRoot * (i % 2 ? 2 : 1));
            break;
        // The root for half a bar, then the root times 1.5 (a fifth above) for six sixteenths,
        // then the root for the last two: 8 + 6 + 2 = 16.
        case BassStyle::Calm:
            pluck(t0, 8 * sixteenth, bassRoot);
            pluck(t0 + 8 * sixteenth, 6 * sixteenth, bassRoot * 1.5);
            pluck(t0 + 14 * sixteenth, 2 * sixteenth, bassRoot);
            break;
        }

        // Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hats on the eighths.
        for (int beat = 0; beat < 4; ++beat) {
            const double bt = t0 + beat * 4 * sixteenth;
            // With busyDrums the fourth beat gets a kick an eighth late instead of its snare; the
            // second beat keeps its snare.
            if (beat % 2 == 0 || (tune.busyDrums && beat == 3)) {
                const double kt = beat == 3 ? bt + 2 * sixteenth : bt;
                // A sine whose pitch drops from 135 to 45 Hz: the thump of a kick drum.
                mix.add(kt, 0.2, [](double x) {
                    // The phase is the integral of a frequency of 45 + 90·e^(-30x) Hz.
                    const double phase = 45 * x + 90 * (1 - std::exp(-x * 30)) / 30;
                    return 0.7 * std::exp(-x * 14) * std::sin(6.283 * phase);
                });
            } else {
                // Each snare hit draws 0.15 s of fresh noise, so no two hits are identical; the
                // index clamp reuses the last sample if x rounds past the end.
                std::vector<double> burst(size_t(0.15 * rate));
                for (double& v : burst)
                    v = noise.unit() * 2 - 1;
                mix.add(bt, 0.15, [burst, rate](double x) {
                    const size_t i = std::min(burst.size() - 1, size_t(x * rate));
                    return std::exp(-x * 25) * (0.28 * burst[i] + 0.2 * std::sin(6.283 * 190 * x));
                });
            }
        }
        // Busy drums put hats on all sixteen sixteenths, otherwise on the eight eighths;
        // even-numbered hats are louder.
        for (int e = 0; e < (tune.busyDrums ? 16 : 8); ++e) {
            const double step = tune.busyDrums ? sixteenth : 2 * sixteenth;
            std::vector<double> burst(size_t(0.04 * rate));
            double prev = 0;
            for (double& v : burst) {
                const double w = noise.unit() * 2 - 1;
                v = w - prev; // a difference keeps only the hiss
                prev = w;
            }
            const double level = (e % 2 == 0) ? 0.09 : 0.05;
            mix.add(t0 + e * step, 0.04, [burst, level, rate](double x) {
                const size_t i = std::min(burst.size() - 1, size_t(x * rate));
                return level * std::exp(-x * 90) * burst[i];
            });
        }
    }
    return mix.finish(seconds, peak, looped);
}

} // namespace assetkit
