// The sound kit's mixer. The reference renders the same two tunes with the module player alone,
// so the ratio is the kit's own cost: channel volumes, the eight resampled effects, saturation.
#include <benchmark/benchmark.h>

#include <xmp.h>

#include <cstdlib>
#include <vector>

#include "asset_kit.h"
#include "hss.h"
#include "mod_writer.h"

namespace {

// Output rate; both cases render kRate frames, one second of stereo audio, per iteration.
const int kRate = 44100;

// The kit mixes on the calling thread only under the virtual clock.
const bool kVirtualClock = [] {
    // Runs during static initialisation, so both variables are set before any benchmark body opens
    // a speaker.
    setenv("GP2X_CLOCK", "virtual", 1);
    setenv("GP2X_HEADLESS", "1", 1);
    return true;
}();

// A one-pattern module in which the semitone argument shifts every note, so Tune(0) and Tune(5)
// differ; each of the four looping 256-byte samples is a ramp repeated s+1 times.
std::vector<uint8_t> Tune(int semitone) {
    mod::Song song;
    song.name = "bench";
    for (int s = 0; s < 4; ++s) {
        mod::Sample smp;
        smp.name = "wave";
        for (int i = 0; i < 256; ++i)
            smp.data.push_back(int8_t(((i * (s + 1)) & 255) - 128));
        smp.loop = true;
        smp.loopLength = 256;
        song.samples.push_back(smp);
    }
    song.patterns.resize(1);
    song.order = {0};
    // Only even rows get cells, one per channel, built from ch+1, 1+ch%3 and (semitone+row)%12.
    for (int row = 0; row < mod::kRows; row += 2)
        for (int ch = 0; ch < mod::kChannels; ++ch)
            song.at(0, row, ch) =
                mod::Cell{uint8_t(ch + 1), mod::period(1 + ch % 3, (semitone + row) % 12), 0, 0};
    return mod::encode(song);
}

// Two seconds of square wave at 11025 or 22050 Hz, alternating with i, scaled by 0.3 and written
// as 16-bit WAV; i=3 gives 22050 Hz with 200+50*3 = 350 in the phase term.
std::vector<uint8_t> Effect(int i) {
    assetkit::Sound s;
    s.rate = i % 2 ? 22050 : 11025;
    for (int k = 0; k < s.rate * 2; ++k)
        s.samples.push_back(assetkit::square(k * (200.0 + 50 * i) / s.rate) * 0.3f);
    return assetkit::encodeWav(s, 16);
}

void BM_KitMixTwoTunesEightEffects(benchmark::State& state) {
    auto a = Tune(0), b = Tune(5);
    hssMusic ma, mb;
    ma.load(a.data(), uint32_t(a.size()));
    mb.load(b.data(), uint32_t(b.size()));
    ma.loop(true);
    mb.loop(true);
    std::vector<hssSound> effects(8);
    for (int i = 0; i < 8; ++i) {
        auto w = Effect(i);
        effects[size_t(i)].load(w.data(), uint32_t(w.size()));
    }
    hssSpeaker sp;
    sp.open(kRate, 16, true, 2, 8);
    sp.playMusic(&ma);
    // Only the second tune's channel gets volume 32.
    sp.channel(sp.playMusic(&mb))->volume(32);
    // Two int16_t per frame for stereo, kRate frames.
    std::vector<int16_t> out(size_t(kRate) * 2);
    for (auto _ : state) {
        // All eight effects are started again before each second of audio is mixed.
        for (auto& e : effects)
            sp.playSound(&e);
        sp.mix(out.data(), kRate);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_KitMixTwoTunesEightEffects)->Unit(benchmark::kMillisecond);

void BM_ModulePlayerTwoTunes(benchmark::State& state) {
    auto a = Tune(0), b = Tune(5);
    xmp_context ca = xmp_create_context(), cb = xmp_create_context();
    xmp_load_module_from_memory(ca, a.data(), long(a.size()));
    xmp_load_module_from_memory(cb, b.data(), long(b.size()));
    xmp_start_player(ca, kRate, 0);
    xmp_start_player(cb, kRate, 0);
    std::vector<int16_t> out(size_t(kRate) * 2);
    for (auto _ : state) {
        // Chunks of 1024 frames, n*4 bytes each for 16-bit stereo; 43 full chunks cover 44032
        // frames and the last has 68. Both players write the same slice, so only the rendering
        // cost counts.
        for (int i = 0; i < kRate; i += 1024) {
            int n = std::min(1024, kRate - i);
            xmp_play_buffer(ca, out.data() + 2 * i, n * 4, 0);
            xmp_play_buffer(cb, out.data() + 2 * i, n * 4, 0);
        }
        benchmark::DoNotOptimize(out.data());
    }
    // Each context is stopped, its module released and the context freed in that order.
    for (auto c : {ca, cb}) {
        xmp_end_player(c);
        xmp_release_module(c);
        xmp_free_context(c);
    }
}
BENCHMARK(BM_ModulePlayerTwoTunes)->Unit(benchmark::kMillisecond);

} // namespace
