// The three tunes, encoded as Ogg Vorbis.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <vorbis/vorbisenc.h>

#include "drevok_assets.h"
#include "tune.h"

namespace drevokassets {

namespace {

constexpr int kRate = 22050;

using assetkit::BassStyle;
using assetkit::kRest;
using assetkit::Tune;

// The mixer adds the tune and every effect playing over it and cuts what goes beyond full scale,
// so the tunes stay well below it (the effects' levels are in effects.cpp).
constexpr double kTunePeak = 0.25;

// Rendered as a one-shot tune, so each file gets the tail and end fades rather than a seamless
// loop.
std::vector<float> render(const Tune& tune) {
    return assetkit::renderTune(tune, kRate, kTunePeak, false);
}

// Encodes mono samples at kRate into an Ogg file as variable-bitrate Vorbis at quality 0.3. Write
// failures only clear ok, so encoding runs on and every libvorbis and libogg state is still
// cleared before the file is closed.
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
    // The three header packets are flushed onto pages of their own before any audio, which is how
    // an Ogg Vorbis stream begins.
    while (ogg_stream_flush(&os, &og))
        writePage(og);

    size_t at = 0;
    bool eos = false;
    while (!eos) {
        // Samples go to the encoder in chunks of at most 1024. Once all have been given, a
        // zero-length write tells it the stream has ended; for an empty tune this happens at once.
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
        // Each analysed block may yield packets, and each packet may complete pages; the page that
        // carries end-of-stream ends the outer loop.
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
        // After the end has been signalled, the loop stops even if no end-of-stream page has come
        // out yet; the flush below writes whatever is left.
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

// 16 bars: the a and b halves, twice. Each bar's lengths sum to 16 sixteenths. At 118 bpm a bar is
// 60 / 118 / 4 × 16 ≈ 2.03 s, so the file lasts about 32.5 s plus the 0.6 s tail.
Tune titleTune() {
    Tune t;
    t.bpm = 118;
    t.key = 69; // A minor
    t.minor = true;
    // Scale degrees of each bar's chord root, repeating every four bars.
    t.chords = {0, 5, 2, 6};
    t.bass = BassStyle::Eighths;
    t.busyDrums = false;
    const std::vector<std::vector<assetkit::Note>> a = {
        {{4, 4}, {2, 2}, {4, 2}, {7, 4}, {6, 4}},
        {{5, 6}, {4, 2}, {2, 4}, {0, 4}},
        {{2, 4}, {4, 4}, {7, 4}, {9, 4}},
        {{8, 8}, {6, 4}, {4, 4}},
    };
    const std::vector<std::vector<assetkit::Note>> b = {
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
    const std::vector<std::vector<assetkit::Note>> a = {
        {{0, 2}, {2, 2}, {4, 2}, {7, 2}, {4, 2}, {2, 2}, {4, 4}},
        {{6, 2}, {4, 2}, {6, 2}, {8, 2}, {6, 4}, {4, 4}},
        {{5, 2}, {7, 2}, {9, 2}, {7, 2}, {5, 4}, {4, 2}, {2, 2}},
        {{1, 4}, {4, 4}, {6, 8}},
    };
    const std::vector<std::vector<assetkit::Note>> b = {
        {{7, 6}, {9, 2}, {11, 4}, {9, 4}},
        {{8, 6}, {6, 2}, {4, 8}},
        {{5, 4}, {7, 4}, {9, 4}, {12, 4}},
        {{11, 8}, {8, 4}, {6, 4}},
    };
    // 24 bars, then a closing bar that holds degree 7 (an octave up) for 12 sixteenths; that bar,
    // index 24, gets chord index 24 % 4 = 0, the root chord.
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
    const std::vector<std::vector<assetkit::Note>> a = {
        {{2, 4}, {0, 4}, {2, 4}, {4, 4}}, {{5, 8}, {4, 4}, {2, 4}},
        {{3, 4}, {5, 4}, {7, 4}, {5, 4}}, {{4, 8}, {1, 8}},
        {{2, 4}, {4, 4}, {7, 4}, {4, 4}}, {{5, 6}, {4, 2}, {2, 8}},
        {{3, 4}, {5, 4}, {4, 4}, {1, 4}}, {{0, 12}, {kRest, 4}},
    };
    // Eight bars played twice, 16 in all, over a four-chord loop.
    for (int r = 0; r < 2; ++r)
        t.bars.insert(t.bars.end(), a.begin(), a.end());
    return t;
}

} // namespace

// Every tune is written even when an earlier one failed.
bool makeMusic(const std::string& dir) {
    const std::string m = dir + "/music/";
    bool ok = true;
    ok = writeOgg(m + "oo.ogg", render(titleTune())) && ok;
    ok = writeOgg(m + "echohall.ogg", render(levelTune())) && ok;
    ok = writeOgg(m + "sfd.ogg", render(nameTune())) && ok;
    return ok;
}

} // namespace drevokassets
