// The sound kit: a speaker that mixes effect channels (WAV sounds) and music channels (tracker
// modules) into the sound device.
//
// Effects are decoded at load time (PCM 8 or 16 bits, MS-ADPCM) into 16-bit frames and resampled
// while mixing; each music channel owns a module player of its own, so two tunes can sound at
// once and cross-fade. Loads copy the bytes they are given.
//
// Output goes to the build's sound device (SDL audio on a PC, OSS "/dev/dsp" on the handheld, a
// silent stand-in elsewhere: hss_output.h), mixed on the output's thread. Under GP2X_CLOCK=virtual
// no audio thread runs: the mixer renders exactly the samples owed to the virtual time whenever a frame is
// shown and before every change of its state, so a run sounds the same every time. GP2X_AUDIO_OUT=FILE also
// writes the mixed stream to a 16-bit WAV file whose header is valid after every write.
#ifndef QARN_PLATFORM_HSS_H
#define QARN_PLATFORM_HSS_H

#include <cstdint>
#include <memory>
#include <vector>

// The decoded frames of one effect: interleaved 16-bit samples, followed by one more copy of the
// last frame so that interpolation never reads past the end.
struct hssPcm {
    std::vector<int16_t> samples;
    uint32_t rate = 0;
    uint32_t channels = 0; // 1 or 2
    uint32_t frames() const {
        return channels && !samples.empty() ? uint32_t(samples.size() / channels) - 1 : 0;
    }
};

class hssSound {
  public:
    // 0 when the bytes hold a WAV file the kit plays (PCM 8/16 bits or MS-ADPCM, mono or stereo),
    // 1 when not; the sound keeps a decoded copy and the bytes may go at once.
    // The reserved flag has no effect.
    int load(const void* data, uint32_t size, bool reserved = false);
    void unload() { pcm_.reset(); }
    bool loaded() const { return pcm_ != nullptr; }
    std::shared_ptr<const hssPcm> pcm() const { return pcm_; }

  private:
    std::shared_ptr<const hssPcm> pcm_;
};

class hssMusic {
  public:
    // 0 when the module player takes the bytes as a tracker module; the music keeps a copy.
    // The reserved flag has no effect.
    int load(const void* data, uint32_t size, bool reserved = false);
    void unload() { bytes_.clear(); }
    bool loaded() const { return !bytes_.empty(); }
    // A looping tune starts over at its end; otherwise its channel falls silent there.
    void loop(bool on) { looping_ = on; }
    bool looping() const { return looping_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

  private:
    std::vector<uint8_t> bytes_;
    bool looping_ = false;
};

class hssSpeaker;

class hssChannel {
  public:
    hssChannel() = default;
    ~hssChannel();
    hssChannel(const hssChannel&) = delete;
    hssChannel& operator=(const hssChannel&) = delete;

    void stop();
    // The channel's own volume 0 to 64, applied on top of the speaker's volume of its kind.
    void volume(int v);
    int volume() const { return volume_; }
    bool playing() const { return active_; }

  private:
    friend class hssSpeaker;
    hssSpeaker* owner_ = nullptr; // null: the inert channel of a bad handle
    bool music_ = false;
    bool active_ = false;
    int volume_ = 64;
    uint64_t started_ = 0; // start order, to take the oldest channel when all are busy
    // Effect playback: position and step in 16.16 source frames.
    std::shared_ptr<const hssPcm> pcm_;
    uint64_t position_ = 0;
    uint64_t step_ = 0;
    // Music playback.
    void* player_ = nullptr; // the module player of this channel
    bool looping_ = false;
    std::vector<int16_t> scratch_;
};

class hssSpeaker {
  public:
    hssSpeaker();
    ~hssSpeaker();
    hssSpeaker(const hssSpeaker&) = delete;
    hssSpeaker& operator=(const hssSpeaker&) = delete;

    // 0 when the device is open: rate in Hz, bits 16 or 8, stereo or mono, up to 8 music and
    // 32 effect channels. Nonzero when it cannot be opened or is open already.
    int open(uint32_t rate = 44100, uint32_t bits = 16, bool stereo = true, uint32_t musicChannels = 2,
             uint32_t soundChannels = 8);
    void close();
    // Output pauses (the device plays silence) and the channels keep their places.
    void suspend();
    void resume();
    bool isOpen() const { return open_; }
    bool isSuspended() const { return suspended_; }

    // Volume 0 to 64 of all effect or all music channels.
    void volumeSounds(int v);
    void volumeMusics(int v);

    // Start on a free channel of the kind, else on the one started longest ago; the answer is the
    // channel's handle, or -1 when the device is closed or the sound or music is not loaded.
    int playSound(const hssSound* sound, uint32_t flags = 0x10000000);
    int playMusic(const hssMusic* music, uint32_t flags = 0x10000000);
    // Never null: a bad handle gives an inert channel that ignores every call.
    hssChannel* channel(int handle);

    // Mixes frames straight into a buffer of the opened format (16-bit samples, one or two a
    // frame), as the device would receive them; the device clock is not involved.
    void mix(int16_t* out, uint32_t frames);
    // Under the virtual clock, or without a sound device while a capture runs: renders the frames
    // owed to the time passed. Called at every frame shown; nothing to do otherwise.
    void catchUp();

    uint32_t rate() const { return rate_; }
    uint32_t outputChannels() const { return stereo_ ? 2 : 1; }

  private:
    friend class hssChannel;
    void lock();
    void unlock();
    void deliver(int16_t* out, uint32_t frames, bool silent); // mix, or silence, then capture
    static void audioCallback(void* self, uint8_t* stream, int len);
    void mixMusic(hssChannel& c, int32_t* acc, uint32_t frames);
    void mixSound(hssChannel& c, int32_t* acc, uint32_t frames);

    bool open_ = false;
    bool suspended_ = false;
    bool virtual_ = false; // mixing follows the frame clock (virtual, or real without a device)
    bool output_ = false;  // the build's sound output is open (hss_output.h)
    uint32_t rate_ = 44100;
    uint32_t bits_ = 16;
    bool stereo_ = true;
    int soundVolume_ = 64;
    int musicVolume_ = 64;
    uint64_t starts_ = 0;
    std::vector<std::unique_ptr<hssChannel>> channels_; // music channels first
    uint32_t musicChannels_ = 0;
    hssChannel inert_;
    std::vector<int32_t> accumulator_;
    std::vector<int32_t> monoBus_;
    bool monoBusUsed_ = false;
    std::vector<int16_t> block_;
    // Virtual clock: frames rendered since baseUs_, counted from baseFrames_.
    uint64_t baseUs_ = 0;
    uint64_t baseFrames_ = 0;
    uint64_t renderedFrames_ = 0;
};

#endif
