// Effects of the sound kit: WAV files checked here, decoded by SDL's WAV loader and converted to
// 16-bit frames at their own rate (the mixer resamples).
#include "hss.h"

#include <SDL/SDL.h>

#include <cstring>

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

// SDL's loader trusts the format chunk and the MS-ADPCM block headers; only files whose layout
// is consistent reach it.
bool plausibleWav(const uint8_t* d, uint32_t size) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
    const uint8_t* fmt = nullptr;
    uint32_t fmtLen = 0;
    const uint8_t* data = nullptr;
    uint32_t dataLen = 0;
    uint32_t pos = 12;
    while (pos + 8 <= size) {
        uint32_t len = le32(d + pos + 4);
        const uint8_t* body = d + pos + 8;
        uint32_t avail = size - pos - 8;
        if (std::memcmp(d + pos, "fmt ", 4) == 0 && !fmt) {
            if (len > avail) return false;
            fmt = body;
            fmtLen = len;
        } else if (std::memcmp(d + pos, "data", 4) == 0) {
            // SDL allocates the length the chunk claims before reading it.
            if (!fmt || len > avail) return false;
            data = body;
            dataLen = len;
            break;
        }
        if (len > avail) return false;
        pos += 8 + len + (len & 1);
    }
    if (!fmt || !data || fmtLen < 16 || dataLen == 0) return false;
    uint32_t tag = le16(fmt), channels = le16(fmt + 2), rate = le32(fmt + 4);
    uint32_t blockAlign = le16(fmt + 12), bits = le16(fmt + 14);
    if (channels < 1 || channels > 2 || rate < 1000 || rate > 192000) return false;
    if (tag == 1) return (bits == 8 || bits == 16) && blockAlign == channels * bits / 8;
    if (tag != 2 || bits != 4 || fmtLen < 50) return false;
    uint32_t perBlock = le16(fmt + 18), coefficients = le16(fmt + 20);
    if (coefficients != 7 || blockAlign < 7 * channels + 1 || blockAlign > 8192) return false;
    if (perBlock != (blockAlign - 7 * channels) * 8 / (4 * channels) + 2) return false;
    if (dataLen < blockAlign) return false;
    // Each block starts with one predictor index per channel, an index into the 7 coefficients.
    for (uint32_t b = 0; b + blockAlign <= dataLen; b += blockAlign)
        for (uint32_t c = 0; c < channels; ++c)
            if (data[b + c] > 6) return false;
    return true;
}

} // namespace

int hssSound::load(const void* bytes, uint32_t size, bool) {
    pcm_.reset();
    if (!bytes || !plausibleWav(static_cast<const uint8_t*>(bytes), size)) return 1;
    SDL_RWops* rw = SDL_RWFromConstMem(bytes, int(size));
    if (!rw) return 1;
    SDL_AudioSpec spec;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &spec, &buffer, &length)) return 1;
    auto pcm = std::make_shared<hssPcm>();
    pcm->rate = uint32_t(spec.freq);
    pcm->channels = spec.channels;
    SDL_AudioCVT cvt;
    bool ok = SDL_BuildAudioCVT(&cvt, spec.format, spec.channels, spec.freq, AUDIO_S16SYS, spec.channels,
                                spec.freq) >= 0;
    if (ok) {
        std::vector<uint8_t> work(size_t(length) * size_t(cvt.len_mult > 0 ? cvt.len_mult : 1) + 4);
        std::memcpy(work.data(), buffer, length);
        cvt.buf = work.data();
        cvt.len = int(length);
        ok = SDL_ConvertAudio(&cvt) == 0;
        if (ok) {
            size_t frames = size_t(cvt.len_cvt) / (2 * pcm->channels);
            if (frames > 0) {
                pcm->samples.resize((frames + 1) * pcm->channels);
                std::memcpy(pcm->samples.data(), work.data(), frames * pcm->channels * 2);
                std::memcpy(pcm->samples.data() + frames * pcm->channels,
                            pcm->samples.data() + (frames - 1) * pcm->channels, pcm->channels * 2);
            }
        }
    }
    SDL_FreeWAV(buffer);
    if (!ok || pcm->samples.empty()) return 1;
    pcm_ = std::move(pcm);
    return 0;
}
