/*
 * A recording sound kit: every call that changes state appends one line of text to a log kept in a
 * function-local static. open takes its answer from the front of a queue of preset answers, and
 * answers 0 once the queue is empty. Loading keeps the data's first byte as the item's id. open
 * gives channels 0 to 9 their own index as handle. channel() hands out an inert channel for any
 * other handle; its handle stays -1, so its stop and volume record nothing.
 */
#include "hss.h"

namespace fakekit {
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}
std::vector<int>& openAnswers() {
    static std::vector<int> a;
    return a;
}
} // namespace fakekit

using fakekit::calls;

int hssSound::load(const void* data, uint32_t size, bool) {
    // An empty buffer gives id 0. Otherwise only the first byte is read, and 'X' makes load answer
    // 1 instead of 0.
    id = size ? static_cast<const char*>(data)[0] : 0;
    return id == 'X' ? 1 : 0;
}

int hssMusic::load(const void* data, uint32_t size, bool) {
    id = size ? static_cast<const char*>(data)[0] : 0;
    return id == 'X' ? 1 : 0;
}

void hssMusic::loop(bool on) {
    calls().push_back(std::string("loop ") + id + (on ? " on" : " off"));
}

void hssChannel::stop() {
    if (handle >= 0) calls().push_back("stop " + std::to_string(handle));
}

void hssChannel::volume(int v) {
    if (handle >= 0) calls().push_back("volume " + std::to_string(handle) + " " + std::to_string(v));
}

int hssSpeaker::open(uint32_t rate, uint32_t bits, bool stereo, uint32_t music, uint32_t sounds) {
    int answer = 0;
    if (!fakekit::openAnswers().empty()) {
        answer = fakekit::openAnswers().front();
        fakekit::openAnswers().erase(fakekit::openAnswers().begin());
    }
    calls().push_back("open " + std::to_string(rate) + " " + std::to_string(bits) + " " +
                      (stereo ? "stereo" : "mono") + " " + std::to_string(music) + " " +
                      std::to_string(sounds) + " -> " + std::to_string(answer));
    for (int i = 0; i < 10; ++i)
        channels_[i].handle = i;
    return answer;
}

void hssSpeaker::close() {
    calls().push_back("close");
}
void hssSpeaker::suspend() {
    calls().push_back("suspend");
}
void hssSpeaker::resume() {
    calls().push_back("resume");
}
void hssSpeaker::volumeSounds(int v) {
    calls().push_back("volumeSounds " + std::to_string(v));
}
void hssSpeaker::volumeMusics(int v) {
    calls().push_back("volumeMusics " + std::to_string(v));
}

int hssSpeaker::playSound(const hssSound* sound, uint32_t) {
    calls().push_back(std::string("playSound ") + sound->id);
    return 2;
}

int hssSpeaker::playMusic(const hssMusic* music, uint32_t) {
    int handle = nextMusic_;
    // This flips between 0 and 1, so successive calls return 0, 1, 0, … whatever the music.
    nextMusic_ ^= 1;
    calls().push_back(std::string("playMusic ") + music->id + " -> " + std::to_string(handle));
    return handle;
}

hssChannel* hssSpeaker::channel(int handle) {
    return handle >= 0 && handle < 10 ? &channels_[handle] : &inert_;
}
