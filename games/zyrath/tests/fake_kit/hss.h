// A recording stand-in for the sound kit: the same classes and calls, no sound. Every call that
// changes something is appended to fakekit::calls() as one line of text.
#ifndef ZYRATH_TESTS_FAKE_HSS_H
#define ZYRATH_TESTS_FAKE_HSS_H

#include <cstdint>
#include <string>
#include <vector>

namespace fakekit {
std::vector<std::string>& calls();
// Answers of the next open calls (0 = opened); empty: every open succeeds.
std::vector<int>& openAnswers();
} // namespace fakekit

// A loaded item is known by the first byte of its data; data starting with 'X' is refused.
class hssSound {
  public:
    int load(const void* data, uint32_t size, bool unused = false);
    char id = 0;
};

class hssMusic {
  public:
    int load(const void* data, uint32_t size, bool unused = false);
    void loop(bool on);
    char id = 0;
};

class hssChannel {
  public:
    void stop();
    void volume(int v);
    int handle = -1;
};

class hssSpeaker {
  public:
    int open(uint32_t rate = 44100, uint32_t bits = 16, bool stereo = true, uint32_t musicChannels = 2,
             uint32_t soundChannels = 8);
    void close();
    void suspend();
    void resume();
    void volumeSounds(int v);
    void volumeMusics(int v);
    int playSound(const hssSound* sound, uint32_t flags = 0x10000000);
    int playMusic(const hssMusic* music, uint32_t flags = 0x10000000);
    hssChannel* channel(int handle);

  private:
    hssChannel channels_[10];
    hssChannel inert_;
    int nextMusic_ = 0;
};

#endif
