// The sound kit on the real clock with no sound device to open (a PC without a sound card): a
// program without a capture is told so, while one with GP2X_AUDIO_OUT gets its capture mixed on the
// frame clock.
#include "hss.h"

#include "asset_kit.h"
#include "host.h"
#include "test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace {

// The real clock, and an audio driver that does not exist in place of the headless dummy.
void NoDevice() {
    unsetenv("GP2X_CLOCK");
    setenv("GP2X_HEADLESS", "1", 1);
    host_time_us(); // the host layer starts (and names its dummy driver) first
    setenv("SDL_AUDIODRIVER", "qarn-no-such-driver", 1);
}

TEST(SoundKitWithoutDevice, OpensOnlyForACaptureAndMixesOnTheFrameClock) {
    NoDevice();
    ASSERT_EQ(host_virtual_clock(), 0);
    unsetenv("GP2X_AUDIO_OUT");
    {
        hssSpeaker sp;
        EXPECT_NE(sp.open(44100, 16, false, 2, 8), 0) << "no device and no capture";
    }

    const std::string dir = testsupport::makeTempDir("hss-nodevice");
    const std::string path = dir + "/out.wav";
    setenv("GP2X_AUDIO_OUT", path.c_str(), 1);
    assetkit::Sound tone;
    tone.rate = 44100;
    tone.samples.assign(44100, 0.5f); // one second
    const auto bytes = assetkit::encodeWav(tone, 16);
    hssSound s;
    ASSERT_EQ(s.load(bytes.data(), uint32_t(bytes.size())), 0);
    {
        hssSpeaker sp;
        ASSERT_EQ(sp.open(44100, 16, false, 2, 8), 0) << "a capture opens the kit without a device";
        const uint64_t start = host_time_us();
        EXPECT_GE(sp.playSound(&s), 0);
        for (int i = 0; i < 20; ++i) {
            host_sleep_us(10000);
            sp.catchUp(); // what every frame shown does
        }
        const uint64_t elapsed = host_time_us() - start;
        sp.close();
        std::ifstream f(path, std::ios::binary);
        const std::vector<uint8_t> wav((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        ASSERT_GT(wav.size(), 44u);
        const size_t frames = (wav.size() - 44) / 2;
        EXPECT_GE(frames, size_t(elapsed * 44100 / 1000000) - 2) << "the time that passed, mixed";
        EXPECT_LE(frames, size_t((elapsed + 20000) * 44100 / 1000000));
        const size_t mid = 44 + 2 * (frames / 2);
        EXPECT_NEAR(int16_t(wav[mid] | wav[mid + 1] << 8), 16383, 2) << "the effect sounds in it";
    }
    unsetenv("GP2X_AUDIO_OUT");
    testsupport::removeTree(dir);
}

} // namespace
