// Effects of the sound kit: WAV files checked and decoded here into 16-bit frames at their own
// rate (the mixer resamples). The same decoder serves every build, the handheld's without SDL too,
// so an effect is the same samples everywhere.
#include "hss.h"

#include <cstring>

namespace {

uint32_t le16(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8;
}
uint32_t le32(const uint8_t* p) {
    return le16(p) | le16(p + 2) << 16;
}

uint32_t clampDelta(uint32_t d) {
    return d < 16 ? 16 : d > 65535 ? 65535 : d;
}

int16_t clampSample(int32_t v) {
    return int16_t(v > 32767 ? 32767 : v < -32768 ? -32768 : v);
}

struct Wav {
    const uint8_t* fmt = nullptr;
    uint32_t fmtLen = 0;
    const uint8_t* data = nullptr;
    uint32_t dataLen = 0;
};

// Only files whose layout is consistent are decoded: the format chunk, the data chunk inside the
// file and, for MS-ADPCM, block headers that name one of the seven coefficient pairs.
bool plausibleWav(const uint8_t* d, uint32_t size, Wav& w) {
    if (size < 12 || std::memcmp(d, "RIFF", 4) != 0 || std::memcmp(d + 8, "WAVE", 4) != 0) return false;
    const uint8_t*& fmt = w.fmt;
    uint32_t& fmtLen = w.fmtLen;
    const uint8_t*& data = w.data;
    uint32_t& dataLen = w.dataLen;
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

// MS-ADPCM: each block starts with, per channel, the predictor index, the step, the second and
// the first sample; then one 4-bit code a sample, high half of each byte first, the channels in
// turn. Only whole blocks are decoded.
void decodeAdpcm(const Wav& w, uint32_t channels, hssPcm& pcm) {
    const uint32_t blockAlign = le16(w.fmt + 12), perBlock = le16(w.fmt + 18);
    int32_t coefficients[7][2];
    for (int i = 0; i < 7; ++i) {
        coefficients[i][0] = int16_t(le16(w.fmt + 22 + 4 * i));
        coefficients[i][1] = int16_t(le16(w.fmt + 24 + 4 * i));
    }
    static const int32_t adapt[16] = {230, 230, 230, 230, 307, 409, 512, 614,
                                      768, 614, 512, 409, 307, 230, 230, 230};
    const uint32_t blocks = w.dataLen / blockAlign;
    pcm.samples.reserve((size_t(blocks) * perBlock + 1) * channels);
    for (uint32_t b = 0; b < blocks; ++b) {
        const uint8_t* p = w.data + size_t(b) * blockAlign;
        const int32_t* coefficient[2];
        uint32_t delta[2];
        int32_t s1[2], s2[2];
        for (uint32_t c = 0; c < channels; ++c) {
            coefficient[c] = coefficients[p[c]];
            delta[c] = le16(p + channels + 2 * c);
            s1[c] = int16_t(le16(p + 3 * channels + 2 * c));
            s2[c] = int16_t(le16(p + 5 * channels + 2 * c));
        }
        p += 7 * channels;
        for (uint32_t c = 0; c < channels; ++c)
            pcm.samples.push_back(int16_t(s2[c]));
        for (uint32_t c = 0; c < channels; ++c)
            pcm.samples.push_back(int16_t(s1[c]));
        const uint32_t codes = (perBlock - 2) * channels;
        for (uint32_t i = 0; i < codes; ++i) {
            const uint32_t c = i % channels;
            const int32_t code = (i & 1) ? p[i / 2] & 0x0F : p[i / 2] >> 4;
            // Coefficients of -32768 with samples of -32768 sum to 2^31: 64 bits for the sum;
            // the quotient fits 32 again.
            const int32_t predicted =
                int32_t((int64_t(s1[c]) * coefficient[c][0] + int64_t(s2[c]) * coefficient[c][1]) / 256);
            const int16_t v = clampSample(predicted + int32_t(delta[c]) * (code & 8 ? code - 16 : code));
            delta[c] = clampDelta(delta[c] * uint32_t(adapt[code]) / 256);
            s2[c] = s1[c];
            s1[c] = v;
            pcm.samples.push_back(v);
        }
    }
}

} // namespace

int hssSound::load(const void* bytes, uint32_t size, bool) {
    pcm_.reset();
    Wav w;
    if (!bytes || !plausibleWav(static_cast<const uint8_t*>(bytes), size, w)) return 1;
    auto pcm = std::make_shared<hssPcm>();
    const uint32_t tag = le16(w.fmt), bits = le16(w.fmt + 14);
    pcm->channels = le16(w.fmt + 2);
    pcm->rate = le32(w.fmt + 4);
    if (tag == 2) {
        decodeAdpcm(w, pcm->channels, *pcm);
    } else if (bits == 16) {
        const uint32_t n = w.dataLen / 2 / pcm->channels * pcm->channels;
        pcm->samples.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            pcm->samples[i] = int16_t(le16(w.data + 2 * i));
    } else {
        const uint32_t n = w.dataLen / pcm->channels * pcm->channels;
        pcm->samples.resize(n);
        for (uint32_t i = 0; i < n; ++i)
            pcm->samples[i] = int16_t((int32_t(w.data[i]) - 128) * 256);
    }
    if (pcm->samples.empty()) return 1;
    // One more copy of the last frame, for the interpolation at the end.
    for (uint32_t c = 0; c < pcm->channels; ++c)
        pcm->samples.push_back(pcm->samples[pcm->samples.size() - pcm->channels]);
    pcm_ = std::move(pcm);
    return 0;
}
