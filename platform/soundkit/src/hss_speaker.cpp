// The sound kit's speaker and channels: the mixer, the output's feed and the virtual-clock
// rendering.
#include "hss.h"

#include "hss_capture.h"
#include "hss_output.h"
#include "host.h"

#include <xmp.h>

#include <algorithm>
#include <cstring>

namespace {

// mix works in chunks of this many frames; the accumulator and block buffers hold that many stereo
// frames, and the mono bus holds that many samples.
constexpr uint32_t kBlockFrames = 1024;

// Volumes run from 0 to 64, and 64 is full level: two full volumes multiply to 4096, which is why
// the mixers shift by 12.
int clampVolume(int v) {
    return v < 0 ? 0 : v > 64 ? 64 : v;
}

int16_t saturate(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

// A null player is ignored; the module is released only when one is still loaded, and the context
// is freed in every case.
void releasePlayer(void* player) {
    if (!player) return;
    auto ctx = static_cast<xmp_context>(player);
    if (xmp_get_player(ctx, XMP_PLAYER_STATE) != XMP_STATE_UNLOADED) {
        xmp_end_player(ctx);
        xmp_release_module(ctx);
    }
    xmp_free_context(ctx);
}

// Hook the host calls for each frame shown under the frame clock; it renders the sound owed up to
// that moment.
void frameShown(void* speaker) {
    static_cast<hssSpeaker*>(speaker)->catchUp();
}

} // namespace

// ---- Channels ----

hssChannel::~hssChannel() {
    releasePlayer(player_);
}

// The lock keeps the mixer from seeing a half-stopped channel; a channel without an owner does
// nothing here.
void hssChannel::stop() {
    if (!owner_) return;
    owner_->lock();
    active_ = false;
    pcm_.reset();
    owner_->unlock();
}

void hssChannel::volume(int v) {
    if (!owner_) return;
    owner_->lock();
    volume_ = clampVolume(v);
    owner_->unlock();
}

// ---- Speaker ----

hssSpeaker::hssSpeaker() = default;

hssSpeaker::~hssSpeaker() {
    close();
}

// Under the frame clock no other thread mixes, so catching up first renders the time already
// passed with the old settings before the caller changes them.
void hssSpeaker::lock() {
    if (virtual_)
        catchUp();
    else if (output_)
        hssout::lock();
}

void hssSpeaker::unlock() {
    if (!virtual_ && output_) hssout::unlock();
}

// Refused when already open, for a bit depth other than 8 or 16, a rate outside 8000 to 96000 Hz,
// more than 8 music channels or more than 32 effect channels.
int hssSpeaker::open(uint32_t rate, uint32_t bits, bool stereo, uint32_t musicChannels,
                     uint32_t soundChannels) {
    if (open_ || (bits != 8 && bits != 16) || rate < 8000 || rate > 96000 || musicChannels > 8 ||
        soundChannels > 32)
        return 1;
    rate_ = rate;
    bits_ = bits;
    stereo_ = stereo;
    virtual_ = host_virtual_clock() != 0;
    if (!virtual_) {
        // Without a sound device the capture still wants the sound: the kit then mixes on the
        // frame clock, as under the virtual clock, and only a program without a capture is told
        // that there is no device.
        if (hssout::open(rate, bits, stereo ? 2 : 1, audioCallback, this)) {
            output_ = true;
        } else {
            if (!hsscapture::wanted()) return 1;
            virtual_ = true;
        }
    }
    // Music channels come first, so handles 0 to musicChannels-1 are tunes and the rest are
    // effects.
    channels_.clear();
    musicChannels_ = musicChannels;
    for (uint32_t i = 0; i < musicChannels + soundChannels; ++i) {
        auto c = std::make_unique<hssChannel>();
        c->owner_ = this;
        c->music_ = i < musicChannels;
        channels_.push_back(std::move(c));
    }
    accumulator_.assign(size_t(kBlockFrames) * 2, 0);
    monoBus_.assign(kBlockFrames, 0);
    block_.assign(size_t(kBlockFrames) * 2, 0);
    suspended_ = false;
    starts_ = 0;
    // The frame clock counts frames from this moment; the real clock does not use it.
    baseUs_ = virtual_ ? host_time_us() : 0;
    baseFrames_ = renderedFrames_ = 0;
    hsscapture::begin(rate, outputChannels());
    open_ = true;
    if (virtual_)
        host_set_frame_hook(frameShown, this);
    else
        hssout::start();
    return 0;
}

void hssSpeaker::close() {
    if (!open_) return;
    if (virtual_) {
        // The sound owed up to the close is rendered before the hook is removed, so the capture
        // ends at the close.
        catchUp();
        host_set_frame_hook(nullptr, this);
    } else {
        hssout::close();
    }
    open_ = false;
    output_ = false;
    virtual_ = false;
    // Destroying the channels releases their players.
    channels_.clear();
}

void hssSpeaker::suspend() {
    if (!open_) return;
    lock();
    suspended_ = true;
    unlock();
}

void hssSpeaker::resume() {
    if (!open_) return;
    lock();
    suspended_ = false;
    unlock();
}

void hssSpeaker::volumeSounds(int v) {
    lock();
    soundVolume_ = clampVolume(v);
    unlock();
}

void hssSpeaker::volumeMusics(int v) {
    lock();
    musicVolume_ = clampVolume(v);
    unlock();
}

int hssSpeaker::playSound(const hssSound* sound, uint32_t) {
    if (!open_ || !sound || !sound->loaded()) return -1;
    auto pcm = sound->pcm();
    lock();
    hssChannel* pick = nullptr;
    int handle = -1;
    // Takes the first idle effect channel; when all are busy, the one with the smallest start
    // number, the oldest. With channels 2, 3 and 4 started as 1, 2 and 3, channel 2 is taken.
    // Without effect channels, -1.
    for (size_t i = musicChannels_; i < channels_.size(); ++i) {
        hssChannel* c = channels_[i].get();
        if (!c->active_) {
            pick = c;
            handle = int(i);
            break;
        }
        if (!pick || c->started_ < pick->started_) {
            pick = c;
            handle = int(i);
        }
    }
    if (pick) {
        pick->pcm_ = std::move(pcm);
        pick->position_ = 0;
        // Source frames per output frame in 16.16 fixed point: a 22050 Hz effect on a 44100 Hz
        // speaker gives 32768, half a source frame per output frame.
        pick->step_ = (uint64_t(pick->pcm_->rate) << 16) / rate_;
        pick->volume_ = 64;
        pick->started_ = ++starts_;
        pick->active_ = true;
    }
    unlock();
    return handle;
}

int hssSpeaker::playMusic(const hssMusic* music, uint32_t) {
    if (!open_ || !music || !music->loaded() || musicChannels_ == 0) return -1;
    // The module is loaded into a new player outside the lock; the audio thread only sees the swap.
    xmp_context ctx = xmp_create_context();
    if (!ctx) return -1;
    const auto& bytes = music->bytes();
    if (xmp_load_module_from_memory(ctx, const_cast<uint8_t*>(bytes.data()), long(bytes.size())) != 0) {
        xmp_free_context(ctx);
        return -1;
    }
    if (xmp_start_player(ctx, int(rate_), 0) != 0) {
        xmp_release_module(ctx);
        xmp_free_context(ctx);
        return -1;
    }
    lock();
    // Starts from channel 0, so the first idle music channel wins, else the oldest.
    int handle = 0;
    for (uint32_t i = 0; i < musicChannels_; ++i) {
        if (!channels_[i]->active_) {
            handle = int(i);
            break;
        }
        if (channels_[i]->started_ < channels_[handle]->started_) handle = int(i);
    }
    hssChannel& c = *channels_[size_t(handle)];
    void* old = c.player_;
    c.player_ = ctx;
    c.looping_ = music->looping();
    c.volume_ = 64;
    c.started_ = ++starts_;
    c.active_ = true;
    unlock();
    // Freed outside the lock so the audio thread is not held up.
    releasePlayer(old);
    return handle;
}

hssChannel* hssSpeaker::channel(int handle) {
    // A closed speaker or an out-of-range handle gets the inert channel rather than null.
    if (!open_ || handle < 0 || size_t(handle) >= channels_.size()) return &inert_;
    return channels_[size_t(handle)].get();
}

void hssSpeaker::mixMusic(hssChannel& c, int32_t* acc, uint32_t frames) {
    const int32_t gain = c.volume_ * musicVolume_;
    c.scratch_.resize(size_t(frames) * 2);
    auto ctx = static_cast<xmp_context>(c.player_);
    // The player always renders 16-bit stereo, 4 bytes a frame. A loop count of 0 plays forever
    // and 1 plays once. A nonzero answer means the tune ended, and the channel goes idle.
    if (!ctx || xmp_play_buffer(ctx, c.scratch_.data(), int(frames * 4), c.looping_ ? 0 : 1) != 0) {
        c.active_ = false;
        return;
    }
    // The player has already advanced, so a silenced tune keeps its place.
    if (gain == 0) return;
    const int16_t* s = c.scratch_.data();
    if (stereo_) {
        for (uint32_t i = 0; i < frames * 2; ++i)
            acc[i] += (int32_t(s[i]) * gain) >> 12;
    } else {
        for (uint32_t i = 0; i < frames; ++i)
            acc[i] += ((int32_t(s[2 * i]) + s[2 * i + 1]) * gain) >> 13;
    }
}

void hssSpeaker::mixSound(hssChannel& c, int32_t* acc, uint32_t frames) {
    const hssPcm& p = *c.pcm_;
    const uint64_t end = uint64_t(p.frames()) << 16;
    // Frames left before the position passes the last source frame.
    const uint64_t left = c.position_ >= end ? 0 : (end - c.position_ + c.step_ - 1) / c.step_;
    // Example: 100 source frames at position 0 with step 32768 leave (6553600 + 32767) / 32768 =
    // 200 output frames.
    const uint32_t n = uint32_t(std::min<uint64_t>(frames, left));
    const int32_t gain = c.volume_ * soundVolume_;
    const int16_t* s = p.samples.data();
    uint64_t pos = c.position_;
    const uint64_t step = c.step_;
    if (p.channels == 1 && stereo_) {
        // Mono effects meet on one bus that goes to both sides once all are mixed.
        int32_t* bus = monoBus_.data();
        for (uint32_t i = 0; i < n; ++i, pos += step) {
            const uint32_t at = uint32_t(pos >> 16);
            const int32_t frac = int32_t(pos & 0xFFFF);
            // Linear interpolation reads the next frame; since at is below frames(), at + 1 can be
            // the extra copy of the last frame that the load appends.
            const int32_t v = s[at] + (((s[at + 1] - s[at]) * frac) >> 16);
            // A half-level effect (16383) at volumes 64 and 64 gives 16383 * 4096 >> 12 = 16383.
            bus[i] += (v * gain) >> 12;
        }
        monoBusUsed_ = true;
    } else {
        const uint32_t ch = p.channels;
        for (uint32_t i = 0; i < n; ++i, pos += step) {
            const uint32_t at = uint32_t(pos >> 16) * ch;
            const int32_t frac = int32_t(pos & 0xFFFF);
            const int32_t l = s[at] + (((s[at + ch] - s[at]) * frac) >> 16);
            // A mono source into a mono output uses the same value for both sides.
            const int32_t r = ch == 2 ? s[at + 1] + (((s[at + 3] - s[at + 1]) * frac) >> 16) : l;
            if (stereo_) {
                acc[2 * i] += (l * gain) >> 12;
                acc[2 * i + 1] += (r * gain) >> 12;
            } else {
                // A mono output averages the two sides, so the shift is one larger.
                acc[i] += ((l + r) * gain) >> 13;
            }
        }
    }
    c.position_ = pos;
    // Fewer frames than asked means the source ran out, and the channel is freed.
    if (n < frames) {
        c.active_ = false;
        c.pcm_.reset();
    }
}

// Sums every channel into 32-bit accumulators and saturates only at the end: three half-level
// effects give 49149, which is held at 32767.
void hssSpeaker::mix(int16_t* out, uint32_t frames) {
    const uint32_t ch = outputChannels();
    while (frames > 0) {
        uint32_t n = std::min(frames, kBlockFrames);
        int32_t* acc = accumulator_.data();
        std::fill(acc, acc + n * ch, 0);
        monoBusUsed_ = false;
        std::fill(monoBus_.begin(), monoBus_.begin() + n, 0);
        for (auto& c : channels_) {
            if (!c->active_) continue;
            if (c->music_)
                mixMusic(*c, acc, n);
            else
                mixSound(*c, acc, n);
        }
        if (monoBusUsed_)
            for (uint32_t i = 0; i < n; ++i) {
                // The mono bus goes to both sides at once, after every channel is mixed.
                acc[2 * i] += monoBus_[i];
                acc[2 * i + 1] += monoBus_[i];
            }
        for (uint32_t i = 0; i < n * ch; ++i)
            out[i] = saturate(acc[i]);
        out += n * ch;
        frames -= n;
    }
}

void hssSpeaker::deliver(int16_t* out, uint32_t frames, bool silent) {
    // A suspended speaker still delivers silence, so the capture keeps its timing.
    if (silent)
        std::fill(out, out + frames * outputChannels(), int16_t(0));
    else
        mix(out, frames);
    // Every block reaches the capture, whichever clock drives the mixing.
    hsscapture::write(out, frames);
}

void hssSpeaker::audioCallback(void* self, uint8_t* stream, int len) {
    auto* s = static_cast<hssSpeaker*>(self);
    const uint32_t ch = s->outputChannels();
    // 16-bit output is mixed straight into the stream: len / (2 * channels) frames.
    if (s->bits_ == 16) {
        s->deliver(reinterpret_cast<int16_t*>(stream), uint32_t(len) / (2 * ch), s->suspended_);
        return;
    }
    uint32_t frames = uint32_t(len) / ch;
    while (frames > 0) {
        uint32_t n = std::min(frames, kBlockFrames);
        s->deliver(s->block_.data(), n, s->suspended_);
        for (uint32_t i = 0; i < n * ch; ++i)
            *stream++ = uint8_t((s->block_[i] >> 8) + 128);
        frames -= n;
    }
}

void hssSpeaker::catchUp() {
    if (!open_ || !virtual_) return;
    const uint64_t elapsed = host_time_us() - baseUs_;
    // Derived from the totals, so fractions of a frame carry over: 7000 us at 44100 Hz owes 308
    // frames whatever the steps.
    const uint64_t owed = baseFrames_ + elapsed * rate_ / 1000000u;
    while (renderedFrames_ < owed) {
        uint32_t n = uint32_t(std::min<uint64_t>(owed - renderedFrames_, kBlockFrames));
        deliver(block_.data(), n, suspended_);
        renderedFrames_ += n;
    }
    // Keep the products small on long runs; the remainder stays in the difference.
    if (elapsed >= 1000000u) {
        const uint64_t seconds = elapsed / 1000000u;
        baseUs_ += seconds * 1000000u;
        // Example: after 1.5 s at 44100 Hz the base moves one second and 44100 frames; the other
        // 0.5 s stays in elapsed.
        baseFrames_ += seconds * rate_;
    }
}
