// The sound kit: what it loads and refuses, mixed levels and saturation, channel choice, music
// channels that sound together, and the virtual-clock rendering into the capture file and what
// ends a capture.
#include "hss.h"

#include "adpcm.h"
#include "asset_kit.h"
#include "host.h"
#include "mod_writer.h"
#include "test_support.h"

#include <SDL/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The kit follows the virtual clock when the host layer starts with it.
const bool kVirtualClock = [] {
    setenv("GP2X_CLOCK", "virtual", 1);
    setenv("GP2X_HEADLESS", "1", 1);
    unsetenv("GP2X_AUDIO_OUT");
    return true;
}();

assetkit::Sound constantSound(float level, int frames, int rate = 44100) {
    assetkit::Sound s;
    s.rate = rate;
    s.samples.assign(size_t(frames), level);
    return s;
}

std::vector<uint8_t> toneModule(int semitone) {
    mod::Song song;
    song.name = "test";
    mod::Sample smp;
    smp.name = "square";
    for (int i = 0; i < 64; ++i)
        smp.data.push_back(int8_t(i < 32 ? 100 : -100));
    smp.loop = true;
    smp.loopStart = 0;
    smp.loopLength = 64;
    song.samples.push_back(smp);
    song.patterns.resize(1);
    song.order = {0};
    song.at(0, 0, 0) = mod::Cell{1, mod::period(2, semitone), 0, 0};
    return mod::encode(song);
}

double energy(const std::vector<int16_t>& s) {
    double e = 0;
    for (int16_t v : s)
        e += double(v) * v;
    return s.empty() ? 0 : e / double(s.size());
}

std::vector<int16_t> readCapture(const std::string& path, uint32_t& rate, uint32_t& channels) {
    std::ifstream f(path, std::ios::binary);
    std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    std::vector<int16_t> out;
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0) return out;
    auto le32 = [&](size_t at) {
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    channels = b[22];
    rate = le32(24);
    uint32_t bytes = le32(40);
    EXPECT_EQ(le32(4), 36 + bytes);
    EXPECT_EQ(bytes + 44, b.size()) << "the header names every byte written";
    for (size_t i = 44; i + 1 < b.size(); i += 2)
        out.push_back(int16_t(b[i] | b[i + 1] << 8));
    return out;
}

TEST(SoundKitLoad, TakesPlayableWavAndTrackerFilesAndRefusesTheRest) {
    auto pcm16 = assetkit::encodeWav(constantSound(0.5f, 100), 16);
    auto pcm8 = assetkit::encodeWav(constantSound(0.5f, 100, 22050), 8);
    auto adpcm = assetkit::encodeWavAdpcm(constantSound(0.25f, 3000, 22050));
    auto badPredictor = adpcm;
    badPredictor[90] = 9; // the first block's predictor index, after the 90-byte header
    auto truncated = pcm16;
    truncated.resize(30);
    auto overlong = pcm16; // the data chunk claims 2 GB
    overlong[40] = 0x20, overlong[41] = 0, overlong[42] = 0, overlong[43] = 0x80;
    auto noData = assetkit::encodeWav(constantSound(0.5f, 0), 16);
    std::vector<uint8_t> garbage(500, 0x41);
    struct Case {
        const char* what;
        const std::vector<uint8_t>& bytes;
        int answer;
    } cases[] = {{"pcm16", pcm16, 0},
                 {"pcm8", pcm8, 0},
                 {"adpcm", adpcm, 0},
                 {"bad predictor", badPredictor, 1},
                 {"truncated", truncated, 1},
                 {"no samples", noData, 1},
                 {"data past the end", overlong, 1},
                 {"garbage", garbage, 1}};
    for (const Case& c : cases) {
        hssSound s;
        EXPECT_EQ(s.load(c.bytes.data(), uint32_t(c.bytes.size())), c.answer) << c.what;
        EXPECT_EQ(s.loaded(), c.answer == 0) << c.what;
    }

    hssSound decoded;
    ASSERT_EQ(decoded.load(adpcm.data(), uint32_t(adpcm.size())), 0);
    auto p = decoded.pcm();
    EXPECT_EQ(p->rate, 22050u);
    EXPECT_GE(p->frames(), 3000u);
    EXPECT_NEAR(p->samples[1500], 0.25 * 32767, 400) << "MS-ADPCM decodes close to the source";

    auto tune = toneModule(0);
    hssMusic m;
    EXPECT_EQ(m.load(tune.data(), uint32_t(tune.size())), 0);
    auto broken = tune;
    std::memcpy(broken.data() + 1080, "XXXX", 4);
    hssMusic refused;
    EXPECT_EQ(refused.load(broken.data(), uint32_t(broken.size())), 1);
    EXPECT_EQ(refused.load(garbage.data(), uint32_t(garbage.size())), 1);
    EXPECT_FALSE(refused.loaded());
}

// The kit decodes effects itself (the handheld has no SDL); what it makes is what SDL's WAV loader
// makes of the same files: 16-bit PCM and MS-ADPCM sample for sample, 8-bit PCM to within the
// rounding of a widening.
// A block may name coefficients of -32768 with both samples at -32768: each product is 2^30 and
// their sum no longer fits 32 bits. The seed file (one mono block, 16 as the step, every code 0)
// decodes as worked out by hand: (-32768 * -32768 * 2) / 256 = 8388608, held at 32767; then
// (32767 * -32768 + -32768 * -32768) / 256 = 128; then -32768 * (128 + 32767) / 256 = -4210560,
// held at -32768; and round again.
TEST(SoundKitLoad, DecodesTheLargestPredictionsWithoutOverflow) {
    std::ifstream f(std::string(QARN_SOURCE_ROOT) +
                        "/platform/soundkit/tests/corpus/sound_kit/adpcm-extreme-coefficients.wav",
                    std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    ASSERT_EQ(bytes.size(), 90u);
    hssSound s;
    ASSERT_EQ(s.load(bytes.data(), uint32_t(bytes.size())), 0);
    const std::vector<int16_t> expected = {-32768, -32768, 32767, 128, -32768, 32767,
                                           128,    -32768, 32767, 128, 128};
    EXPECT_EQ(s.pcm()->samples, expected);
}

TEST(SoundKitLoad, DecodesAsSDLsWavLoaderDoes) {
    assetkit::Sound sweep;
    sweep.rate = 22050;
    uint32_t noise = 1;
    for (int i = 0; i < 5000; ++i) {
        noise = noise * 1103515245u + 12345u;
        const float n = float(int(noise >> 16 & 0x7FFF) - 16384) / 16384.0f;
        sweep.samples.push_back(0.7f * std::sin(float(i) * float(i) * 0.00002f) +
                                (i > 3000 ? 0.3f * n : 0.f));
    }
    sweep.samples[100] = 1.0f, sweep.samples[101] = -1.0f; // full swings
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        int tolerance;
    } cases[] = {{"pcm16", assetkit::encodeWav(sweep, 16), 0},
                 {"pcm8", assetkit::encodeWav(sweep, 8), 256},
                 {"adpcm 512", assetkit::encodeWavAdpcm(sweep), 0},
                 {"adpcm 64", assetkit::encodeWavAdpcm(sweep, 64), 0}};
    ASSERT_EQ(SDL_Init(0), 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hssSound s;
        ASSERT_EQ(s.load(c.bytes.data(), uint32_t(c.bytes.size())), 0);
        auto p = s.pcm();
        SDL_AudioSpec spec;
        Uint8* buffer = nullptr;
        Uint32 length = 0;
        ASSERT_NE(SDL_LoadWAV_RW(SDL_RWFromConstMem(c.bytes.data(), int(c.bytes.size())), 1, &spec, &buffer,
                                 &length),
                  nullptr);
        std::vector<int16_t> sdl;
        if (spec.format == AUDIO_U8) {
            for (Uint32 i = 0; i < length; ++i)
                sdl.push_back(int16_t((int(buffer[i]) - 128) * 256));
        } else {
            ASSERT_EQ(spec.format, AUDIO_S16SYS);
            sdl.resize(length / 2);
            std::memcpy(sdl.data(), buffer, length);
        }
        SDL_FreeWAV(buffer);
        EXPECT_EQ(p->rate, uint32_t(spec.freq));
        EXPECT_EQ(p->channels, uint32_t(spec.channels));
        ASSERT_EQ(p->frames(), sdl.size());
        int worst = 0;
        for (size_t i = 0; i < sdl.size(); ++i)
            worst = std::max(worst, std::abs(int(p->samples[i]) - int(sdl[i])));
        EXPECT_LE(worst, c.tolerance);
        EXPECT_EQ(p->samples.back(), p->samples[p->samples.size() - 2]) << "the last frame once more";
    }
    SDL_Quit();
}

TEST(SoundKitMix, LevelsFollowBothVolumesAndSaturate) {
    auto bytes = assetkit::encodeWav(constantSound(0.5f, 44100), 16);
    hssSound half;
    ASSERT_EQ(half.load(bytes.data(), uint32_t(bytes.size())), 0);
    hssSpeaker sp;
    ASSERT_EQ(sp.open(44100, 16, true, 2, 8), 0);
    std::vector<int16_t> out(200);

    struct Case {
        int speakerVolume, channelVolume, sounds, expected;
    } cases[] = {{64, 64, 1, 16383}, {32, 64, 1, 8191}, {64, 32, 1, 8191}, {0, 64, 1, 0}, {64, 64, 3, 32767}};
    for (const Case& c : cases) {
        for (int h = 2; h < 10; ++h)
            sp.channel(h)->stop();
        sp.volumeSounds(c.speakerVolume);
        for (int i = 0; i < c.sounds; ++i)
            sp.channel(sp.playSound(&half))->volume(c.channelVolume);
        sp.mix(out.data(), 100);
        EXPECT_NEAR(out[100], c.expected, 2) << c.speakerVolume << " " << c.channelVolume << " x" << c.sounds;
        EXPECT_EQ(out[100], out[101]) << "both sides";
    }
}

TEST(SoundKitMix, EffectsTakeAFreeChannelElseTheOldestAndBadHandlesAreInert) {
    auto bytes = assetkit::encodeWav(constantSound(0.1f, 44100), 16);
    hssSound s;
    ASSERT_EQ(s.load(bytes.data(), uint32_t(bytes.size())), 0);
    hssSpeaker sp;
    EXPECT_EQ(sp.playSound(&s), -1) << "closed";
    ASSERT_EQ(sp.open(44100, 16, true, 2, 3), 0);
    EXPECT_NE(sp.open(), 0) << "open already";
    int a = sp.playSound(&s), b = sp.playSound(&s), c = sp.playSound(&s);
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 3);
    EXPECT_EQ(c, 4);
    EXPECT_EQ(sp.playSound(&s), a) << "all busy: the oldest";
    sp.channel(b)->stop();
    EXPECT_EQ(sp.playSound(&s), b) << "a stopped channel is free";

    for (int bad : {-1, 5, 1000}) {
        hssChannel* ch = sp.channel(bad);
        ASSERT_NE(ch, nullptr);
        ch->volume(10);
        ch->stop();
        EXPECT_FALSE(ch->playing());
        EXPECT_EQ(ch->volume(), 64);
    }
    hssSound empty;
    EXPECT_EQ(sp.playSound(&empty), -1);
    EXPECT_EQ(sp.playSound(nullptr), -1);
}

TEST(SoundKitMix, TwoTunesSoundTogetherAndFadeByChannelVolume) {
    auto low = toneModule(0), high = toneModule(7);
    hssMusic a, b;
    ASSERT_EQ(a.load(low.data(), uint32_t(low.size())), 0);
    ASSERT_EQ(b.load(high.data(), uint32_t(high.size())), 0);
    a.loop(true);
    b.loop(true);
    hssSpeaker sp;
    ASSERT_EQ(sp.open(44100, 16, true, 2, 8), 0);
    std::vector<int16_t> out(2 * 4410);

    int ha = sp.playMusic(&a);
    sp.mix(out.data(), 4410);
    double alone = energy(out);
    EXPECT_GT(alone, 1e5);
    int hb = sp.playMusic(&b);
    EXPECT_NE(ha, hb);
    EXPECT_TRUE(sp.channel(ha)->playing() && sp.channel(hb)->playing());
    sp.channel(hb)->volume(0);
    sp.mix(out.data(), 4410);
    EXPECT_NEAR(energy(out), alone, alone * 0.3) << "a silent channel adds nothing";
    sp.channel(hb)->volume(64);
    sp.mix(out.data(), 4410);
    EXPECT_GT(energy(out), alone * 1.3) << "both tunes sound";
    sp.volumeMusics(32);
    sp.mix(out.data(), 4410);
    double halfVolume = energy(out);
    sp.volumeMusics(64);
    sp.mix(out.data(), 4410);
    EXPECT_NEAR(halfVolume * 4, energy(out), energy(out) * 0.3);

    EXPECT_EQ(sp.playMusic(&a), ha) << "both busy: the older one";
    sp.channel(ha)->stop();
    sp.channel(hb)->stop();
    sp.mix(out.data(), 4410);
    EXPECT_EQ(energy(out), 0);
}

TEST(SoundKitClock, RendersWhatTheVirtualTimeOwesAndSuspendStopsTime) {
    std::string dir = testsupport::makeTempDir("hss");
    std::string path = dir + "/out.wav";
    setenv("GP2X_AUDIO_OUT", path.c_str(), 1);
    auto bytes = assetkit::encodeWav(constantSound(0.5f, 4410), 16); // 100 ms
    hssSound s;
    ASSERT_EQ(s.load(bytes.data(), uint32_t(bytes.size())), 0);
    {
        hssSpeaker sp;
        ASSERT_EQ(sp.open(44100, 16, false, 2, 8), 0);
        sp.playSound(&s);
        for (int i = 0; i < 1000; ++i) { // 7 us steps: fractions of a frame carry over
            host_sleep_us(7);
            sp.catchUp();
        }
        uint32_t rate = 0, channels = 0;
        auto got = readCapture(path, rate, channels);
        EXPECT_EQ(rate, 44100u);
        EXPECT_EQ(channels, 1u);
        EXPECT_EQ(got.size(), 308u) << "7000 us at 44100 Hz";

        host_sleep_us(43000); // 50 ms in all
        sp.suspend();
        host_sleep_us(1000000);
        sp.resume();
        host_sleep_us(100000);
        sp.close();
        got = readCapture(path, rate, channels);
        ASSERT_EQ(got.size(), 2205u + 44100u + 4410u);
        EXPECT_NEAR(got[2000], 16383, 2);
        EXPECT_EQ(got[2205 + 20000], 0) << "silence while suspended";
        EXPECT_NEAR(got[2205 + 44100 + 1000], 16383, 2) << "the effect goes on after resume";
        EXPECT_EQ(got[2205 + 44100 + 2300], 0) << "and ends after its 100 ms";
    }
    unsetenv("GP2X_AUDIO_OUT");
    testsupport::removeTree(dir);
}

// The scratch folder of a death test. Each death test's child runs the test again from its start,
// so it takes the folder its parent made, handed down through the environment, rather than make
// one of its own that nobody would remove; the parent removes it.
class DeathTestDir {
  public:
    DeathTestDir() {
        if (const char* inherited = std::getenv(kVariable)) {
            path = inherited;
            return;
        }
        path = testsupport::makeTempDir("hss");
        setenv(kVariable, path.c_str(), 1);
        owner = true;
    }
    ~DeathTestDir() {
        if (!owner) return;
        unsetenv(kVariable);
        testsupport::removeTree(path);
    }
    DeathTestDir(const DeathTestDir&) = delete;
    DeathTestDir& operator=(const DeathTestDir&) = delete;
    std::string path;
    bool owner = false;

  private:
    static constexpr const char* kVariable = "HSS_TEST_DEATH_DIR";
};

// A capture that cannot be written is a bad setting: the reason on standard error, status 2, and
// never a wait on a FIFO or a write into a device.
TEST(SoundKitClockDeathTest, AnUnwritableCaptureIsABadSetting) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DeathTestDir scratch;
    const std::string& dir = scratch.path;
    if (scratch.owner) {
        ASSERT_EQ(mkfifo((dir + "/fifo").c_str(), 0600), 0);
    }
    const struct {
        std::string path, reason;
    } cases[] = {
        {dir + "/missing/out.wav", "No such file or directory"},
        {dir, "Is a directory"},
        {dir + "/fifo", "No such device or address"}, // no reader: refused, not waited on
        {"/dev/null", "not a plain file"},
    };
    for (const auto& c : cases) {
        setenv("GP2X_AUDIO_OUT", c.path.c_str(), 1);
        EXPECT_EXIT(
            {
                hssSpeaker sp;
                sp.open(44100, 16, false, 2, 8);
            },
            ::testing::ExitedWithCode(2), "GP2X_AUDIO_OUT: cannot write the sound capture .*" + c.reason)
            << c.path;
    }
    unsetenv("GP2X_AUDIO_OUT");
}

// Runs body in a child of its own, its standard error a pipe (a death test's goes to a file, which
// a file-size limit would cut): the exit status and what it wrote there.
testsupport::RunResult inChild(const std::function<void()>& body) {
    testsupport::RunResult result;
    int pipefd[2];
    if (pipe(pipefd) != 0) return result;
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(pipefd[1], 2);
        close(pipefd[0]);
        close(pipefd[1]);
        body();
        std::_Exit(0);
    }
    close(pipefd[1]);
    char buf[4096];
    ssize_t n;
    while (pid > 0 && (n = read(pipefd[0], buf, sizeof buf)) > 0)
        result.output.append(buf, size_t(n));
    close(pipefd[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid)
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

// A capture the file system stops part-way (a full disk; here a file-size limit) is no capture
// of the run: it ends as a bad setting too, naming the file and the reason, whether the header
// or the sound after it is refused.
TEST(SoundKitClock, ACaptureCutShortEndsTheRun) {
    const std::string dir = testsupport::makeTempDir("hss");
    const std::string path = dir + "/out.wav";
    setenv("GP2X_AUDIO_OUT", path.c_str(), 1);
    auto bytes = assetkit::encodeWav(constantSound(0.5f, 4410), 16);
    hssSound s;
    ASSERT_EQ(s.load(bytes.data(), uint32_t(bytes.size())), 0);
    for (rlim_t limit : {rlim_t(0), rlim_t(20), rlim_t(4096), rlim_t(1) << 20}) {
        testsupport::RunResult r = inChild([&s, limit] {
            signal(SIGXFSZ, SIG_IGN); // the write fails instead of the signal ending the run
            const rlimit fileSize{limit, limit};
            setrlimit(RLIMIT_FSIZE, &fileSize);
            hssSpeaker sp;
            sp.open(44100, 16, false, 2, 8);
            sp.playSound(&s);
            for (int i = 0; i < 10; ++i) { // 100 ms of sound: 8820 bytes after the 44 of the header
                host_sleep_us(10000);
                sp.catchUp();
            }
            std::fprintf(stderr, "the whole capture was written\n");
        });
        if (limit > 8864) {
            EXPECT_EQ(r.status, 0) << r.output;
            EXPECT_EQ(r.output, "the whole capture was written\n");
            uint32_t rate = 0, channels = 0;
            EXPECT_EQ(readCapture(path, rate, channels).size(), 4410u);
        } else {
            EXPECT_EQ(r.status, 2) << "limit " << limit << "\n" << r.output;
            EXPECT_EQ(r.output, "gp2x: GP2X_AUDIO_OUT: cannot write the sound capture \"" + path +
                                    "\": File too large\n")
                << "limit " << limit;
        }
    }
    unsetenv("GP2X_AUDIO_OUT");
    testsupport::removeTree(dir);
}

} // namespace
