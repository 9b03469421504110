// The three tunes: a written melody over a chord loop, a bass line and a small drum kit, mixed to
// mono and encoded as Ogg Vorbis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "drevok_assets.h"

using assetkit::Random;

namespace drevokassets {

namespace {

constexpr int kRate = 22050;
constexpr int kRest = -99;

struct Note {
    int degree; // scale step from the key's root; 7 is an octave up; kRest is silence
    int length; // in sixteenths
};

enum class BassStyle { Eighths, Driving, Calm };

struct Tune {
    double bpm;
    int key; // MIDI note of the root, in the lead's octave
    bool minor;
    std::vector<int> chords;             // scale step of each bar's chord root
    std::vector<std::vector<Note>> bars; // the melody, one list a bar (16 sixteenths)
    BassStyle bass;
    bool busyDrums;
};

int scaleStep(bool minor, int degree) {
    static const int kMinor[7] = {0, 2, 3, 5, 7, 8, 10};
    static const int kMajor[7] = {0, 2, 4, 5, 7, 9, 11};
    int octave = degree >= 0 ? degree / 7 : -((-degree + 6) / 7);
    int d = degree - octave * 7;
    return octave * 12 + (minor ? kMinor[d] : kMajor[d]);
}

class Mixer {
  public:
    explicit Mixer(double seconds) : out_(size_t(seconds * kRate) + kRate, 0.0) {}

    template <typename Voice> void add(double start, double length, Voice voice) {
        const size_t first = size_t(start * kRate);
        const size_t count = size_t(length * kRate);
        for (size_t i = 0; i < count && first + i < out_.size(); ++i)
            out_[first + i] += voice(double(i) / kRate);
    }

    std::vector<float> finish(double seconds) {
        out_.resize(size_t(seconds * kRate));
        double peak = 1e-9;
        for (double v : out_)
            peak = std::max(peak, std::abs(v));
        std::vector<float> samples(out_.size());
        const double gain = 0.85 / peak;
        // A short fade at both ends so the loop starts and stops without a click.
        const size_t fade = kRate / 50;
        for (size_t i = 0; i < out_.size(); ++i) {
            double g = gain;
            if (i < fade) g *= double(i) / fade;
            if (out_.size() - i < fade) g *= double(out_.size() - i) / fade;
            samples[i] = float(out_[i] * g);
        }
        return samples;
    }

  private:
    std::vector<double> out_;
};

std::vector<float> render(const Tune& tune) {
    const double sixteenth = 60.0 / tune.bpm / 4;
    const double bar = sixteenth * 16;
    const int bars = int(tune.bars.size());
    const double seconds = bar * bars + 0.6;
    Mixer mix(seconds);
    Random noise(int(tune.bpm * 10));

    for (int b = 0; b < bars; ++b) {
        const double t0 = b * bar;
        const int chord = tune.chords[size_t(b) % tune.chords.size()];
        const int root = tune.key + scaleStep(tune.minor, chord);

        // Lead: a soft square with a little vibrato.
        double t = t0;
        for (const Note& n : tune.bars[size_t(b)]) {
            const double len = n.length * sixteenth;
            if (n.degree != kRest) {
                const double f = assetkit::noteFrequency(tune.key + scaleStep(tune.minor, n.degree));
                mix.add(t, len + 0.25, [=](double x) {
                    const double vib = 1 + 0.004 * std::sin(x * 6.283 * 5.5) * std::min(1.0, x / 0.2);
                    const double env = assetkit::adsr(x, len * 0.9, 0.01, 0.12, 0.7, 0.15);
                    return 0.28 * env *
                           (0.6 * assetkit::square(f * vib * x, 0.3) + 0.4 * assetkit::triangle(f * vib * x));
                });
            }
            t += len;
        }

        // Pad: the chord's triad, quiet and slow, so the harmony is always there.
        for (int k = 0; k < 3; ++k) {
            const double f = assetkit::noteFrequency(tune.key - 12 + scaleStep(tune.minor, chord + 2 * k));
            mix.add(t0, bar + 0.1, [=](double x) {
                const double env = assetkit::adsr(x, bar, 0.15, 0.2, 0.8, 0.1);
                return 0.05 * env * assetkit::triangle(f * x);
            });
        }

        // Bass: a plucked saw on the chord root, two octaves below the lead.
        const double bassRoot = assetkit::noteFrequency(root - 24);
        auto pluck = [&](double start, double len, double f) {
            mix.add(start, len + 0.05, [=](double x) {
                const double env = assetkit::adsr(x, len * 0.85, 0.005, 0.08, 0.55, 0.04);
                return 0.3 * env * (0.55 * assetkit::saw(f * x) + 0.45 * assetkit::sine(f * x));
            });
        };
        switch (tune.bass) {
        case BassStyle::Eighths:
            for (int i = 0; i < 8; ++i)
                pluck(t0 + i * 2 * sixteenth, 2 * sixteenth, bassRoot * (i % 4 == 2 ? 2 : 1));
            break;
        case BassStyle::Driving:
            for (int i = 0; i < 16; ++i)
                pluck(t0 + i * sixteenth, sixteenth, bassRoot * (i % 2 ? 2 : 1));
            break;
        case BassStyle::Calm:
            pluck(t0, 8 * sixteenth, bassRoot);
            pluck(t0 + 8 * sixteenth, 6 * sixteenth, bassRoot * 1.5);
            pluck(t0 + 14 * sixteenth, 2 * sixteenth, bassRoot);
            break;
        }

        // Drums: kick on 1 and 3, snare on 2 and 4, closed hi-hats on the eighths.
        for (int beat = 0; beat < 4; ++beat) {
            const double bt = t0 + beat * 4 * sixteenth;
            if (beat % 2 == 0 || (tune.busyDrums && beat == 3)) {
                const double kt = beat == 3 ? bt + 2 * sixteenth : bt;
                // A sine whose pitch drops from 135 to 45 Hz: the thump of a kick drum.
                mix.add(kt, 0.2, [](double x) {
                    const double phase = 45 * x + 90 * (1 - std::exp(-x * 30)) / 30;
                    return 0.7 * std::exp(-x * 14) * std::sin(6.283 * phase);
                });
            } else {
                std::vector<double> burst(size_t(0.15 * kRate));
                for (double& v : burst)
                    v = noise.unit() * 2 - 1;
                mix.add(bt, 0.15, [burst](double x) {
                    const size_t i = std::min(burst.size() - 1, size_t(x * kRate));
                    return std::exp(-x * 25) * (0.28 * burst[i] + 0.2 * std::sin(6.283 * 190 * x));
                });
            }
        }
        for (int e = 0; e < (tune.busyDrums ? 16 : 8); ++e) {
            const double step = tune.busyDrums ? sixteenth : 2 * sixteenth;
            std::vector<double> burst(size_t(0.04 * kRate));
            double prev = 0;
            for (double& v : burst) {
                const double w = noise.unit() * 2 - 1;
                v = w - prev; // a difference keeps only the hiss
                prev = w;
            }
            const double level = (e % 2 == 0) ? 0.09 : 0.05;
            mix.add(t0 + e * step, 0.04, [burst, level](double x) {
                const size_t i = std::min(burst.size() - 1, size_t(x * kRate));
                return level * std::exp(-x * 90) * burst[i];
            });
        }
    }
    return mix.finish(seconds);
}

bool writeOgg(const std::string& path, const std::vector<float>& samples) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return reportWrite(false, path);
    vorbis_info vi;
    vorbis_info_init(&vi);
    if (vorbis_encode_init_vbr(&vi, 1, kRate, 0.3f) != 0) {
        vorbis_info_clear(&vi);
        std::fclose(f);
        return false;
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_comment_add_tag(&vc, "ENCODER", "drevok_assets");
    vorbis_dsp_state vd;
    vorbis_block vb;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 0x44524556); // a fixed serial number keeps the file the same every build
    ogg_packet header, comments, codebooks;
    vorbis_analysis_headerout(&vd, &vc, &header, &comments, &codebooks);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comments);
    ogg_stream_packetin(&os, &codebooks);
    ogg_page og;
    bool ok = true;
    auto writePage = [&](const ogg_page& page) {
        ok = std::fwrite(page.header, 1, size_t(page.header_len), f) == size_t(page.header_len) && ok;
        ok = std::fwrite(page.body, 1, size_t(page.body_len), f) == size_t(page.body_len) && ok;
    };
    while (ogg_stream_flush(&os, &og))
        writePage(og);

    size_t at = 0;
    bool eos = false;
    while (!eos) {
        const size_t chunk = std::min<size_t>(1024, samples.size() - at);
        if (chunk == 0) {
            vorbis_analysis_wrote(&vd, 0);
        } else {
            float** buffer = vorbis_analysis_buffer(&vd, int(chunk));
            for (size_t i = 0; i < chunk; ++i)
                buffer[0][i] = samples[at + i];
            vorbis_analysis_wrote(&vd, int(chunk));
            at += chunk;
        }
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet op;
            while (vorbis_bitrate_flushpacket(&vd, &op)) {
                ogg_stream_packetin(&os, &op);
                while (ogg_stream_pageout(&os, &og)) {
                    writePage(og);
                    if (ogg_page_eos(&og)) eos = true;
                }
            }
        }
        if (chunk == 0) eos = true;
    }
    while (ogg_stream_flush(&os, &og))
        writePage(og);
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    ok = std::fclose(f) == 0 && ok;
    return reportWrite(ok, path);
}

Tune titleTune() {
    Tune t;
    t.bpm = 118;
    t.key = 69; // A minor
    t.minor = true;
    t.chords = {0, 5, 2, 6};
    t.bass = BassStyle::Eighths;
    t.busyDrums = false;
    const std::vector<std::vector<Note>> a = {
        {{4, 4}, {2, 2}, {4, 2}, {7, 4}, {6, 4}},
        {{5, 6}, {4, 2}, {2, 4}, {0, 4}},
        {{2, 4}, {4, 4}, {7, 4}, {9, 4}},
        {{8, 8}, {6, 4}, {4, 4}},
    };
    const std::vector<std::vector<Note>> b = {
        {{4, 4}, {2, 2}, {4, 2}, {7, 4}, {9, 4}},
        {{10, 6}, {9, 2}, {7, 4}, {5, 4}},
        {{6, 4}, {7, 4}, {9, 4}, {6, 4}},
        {{7, 12}, {kRest, 4}},
    };
    for (int r = 0; r < 2; ++r) {
        t.bars.insert(t.bars.end(), a.begin(), a.end());
        t.bars.insert(t.bars.end(), b.begin(), b.end());
    }
    return t;
}

Tune levelTune() {
    Tune t;
    t.bpm = 138;
    t.key = 62; // D minor
    t.minor = true;
    t.chords = {0, 6, 5, 6};
    t.bass = BassStyle::Driving;
    t.busyDrums = true;
    const std::vector<std::vector<Note>> a = {
        {{0, 2}, {2, 2}, {4, 2}, {7, 2}, {4, 2}, {2, 2}, {4, 4}},
        {{6, 2}, {4, 2}, {6, 2}, {8, 2}, {6, 4}, {4, 4}},
        {{5, 2}, {7, 2}, {9, 2}, {7, 2}, {5, 4}, {4, 2}, {2, 2}},
        {{1, 4}, {4, 4}, {6, 8}},
    };
    const std::vector<std::vector<Note>> b = {
        {{7, 6}, {9, 2}, {11, 4}, {9, 4}},
        {{8, 6}, {6, 2}, {4, 8}},
        {{5, 4}, {7, 4}, {9, 4}, {12, 4}},
        {{11, 8}, {8, 4}, {6, 4}},
    };
    for (int r = 0; r < 3; ++r) {
        t.bars.insert(t.bars.end(), a.begin(), a.end());
        t.bars.insert(t.bars.end(), b.begin(), b.end());
    }
    t.bars.push_back({{7, 12}, {kRest, 4}});
    return t;
}

Tune nameTune() {
    Tune t;
    t.bpm = 100;
    t.key = 72; // C major
    t.minor = false;
    t.chords = {0, 5, 3, 4};
    t.bass = BassStyle::Calm;
    t.busyDrums = false;
    const std::vector<std::vector<Note>> a = {
        {{2, 4}, {0, 4}, {2, 4}, {4, 4}}, {{5, 8}, {4, 4}, {2, 4}},
        {{3, 4}, {5, 4}, {7, 4}, {5, 4}}, {{4, 8}, {1, 8}},
        {{2, 4}, {4, 4}, {7, 4}, {4, 4}}, {{5, 6}, {4, 2}, {2, 8}},
        {{3, 4}, {5, 4}, {4, 4}, {1, 4}}, {{0, 12}, {kRest, 4}},
    };
    for (int r = 0; r < 2; ++r)
        t.bars.insert(t.bars.end(), a.begin(), a.end());
    return t;
}

} // namespace

bool makeMusic(const std::string& dir) {
    const std::string m = dir + "/music/";
    bool ok = true;
    ok = writeOgg(m + "oo.ogg", render(titleTune())) && ok;
    ok = writeOgg(m + "echohall.ogg", render(levelTune())) && ok;
    ok = writeOgg(m + "sfd.ogg", render(nameTune())) && ok;
    return ok;
}

} // namespace drevokassets
