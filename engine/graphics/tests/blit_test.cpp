// BltFast against a per-channel model of the blit rules, golden values, and the format
// conversion table.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "surface_fixture.h"

namespace {

// ---- Per-channel model ------------------------------------------------------------------------

struct Chan {
    int shift[3]; // red, green, blue
    int width[3];
};

Chan ChanOf(int f) {
    switch (f) {
    case 2:
        return {{8, 4, 0}, {4, 4, 4}};
    case 3:
        return {{10, 5, 0}, {5, 5, 5}};
    case 4:
        return {{11, 5, 0}, {5, 6, 5}};
    default:
        return {{16, 8, 0}, {8, 8, 8}};
    }
}

struct Rgb {
    int c[3];
};

Rgb Split(uint32_t v, int f) {
    Chan ch = ChanOf(f);
    Rgb o;
    for (int i = 0; i < 3; ++i)
        o.c[i] = int((v >> ch.shift[i]) & ((1u << ch.width[i]) - 1));
    return o;
}

uint32_t Join(const Rgb& p, int f) {
    Chan ch = ChanOf(f);
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i)
        v |= uint32_t(p.c[i]) << ch.shift[i];
    return v;
}

// The colour word 0x00BBGGRR as native channels (top bits of each 8-bit channel).
Rgb FromWord(uint32_t w, int f) {
    Chan ch = ChanOf(f);
    int c8[3] = {int(w & 0xFF), int((w >> 8) & 0xFF), int((w >> 16) & 0xFF)};
    Rgb o;
    for (int i = 0; i < 3; ++i)
        o.c[i] = c8[i] >> (8 - ch.width[i]);
    return o;
}

int Quantised(int a, int f) {
    return f == 2 ? a & ~15 : (f == 3 || f == 4) ? a & ~7 : a;
}

// Weight scale of a format's weighted rules: (shift of the opacity, final shift).
void Weights(int f, int& pre, int& post) {
    if (f == 2) {
        pre = 4;
        post = 4;
    } else if (f == 3 || f == 4) {
        pre = 3;
        post = 5;
    } else {
        pre = 0;
        post = 8;
    }
}

struct ModelSurface {
    int format;
    long pitch;
    std::vector<uint32_t> px; // stored values, pitch * height
    uint32_t key;
};

// The fill that a solid blit without key becomes: colour premultiplied at 8 bits, then native.
void ModelFill(ModelSurface& d, long x0, long y0, long w, long h, uint32_t colour, uint32_t flags,
               uint32_t a) {
    const int f = d.format;
    if ((flags & 8) && (flags & 0x30)) {
        uint32_t c = 0;
        for (int i = 0; i < 24; i += 8)
            c |= (((colour >> i) & 0xFF) * a >> 8) << i;
        colour = c;
        flags &= ~8u;
    } else if (flags & 8) {
        if (a > 254)
            flags &= ~8u;
        else if (Quantised(int(a), f) == 0)
            return;
    }
    if (flags & 8) {
        uint32_t c = 0;
        for (int i = 0; i < 24; i += 8)
            c |= (((colour >> i) & 0xFF) * a >> 8) << i;
        colour = c;
    }
    for (long y = y0; y < y0 + h; ++y)
        for (long x = x0; x < x0 + w; ++x) {
            uint32_t& dv = d.px[size_t(y * d.pitch + x)];
            if (f == 1) {
                dv = colour & 0xFF;
                continue;
            }
            Rgb C = FromWord(colour, f), D = Split(dv, f), o;
            Chan ch = ChanOf(f);
            for (int i = 0; i < 3; ++i) {
                int mx = (1 << ch.width[i]) - 1;
                if (flags & 8) {
                    int n = 0;
                    switch (a) {
                    case 128:
                        n = 1;
                        break;
                    case 64:
                    case 192:
                        n = 2;
                        break;
                    case 32:
                    case 224:
                        n = 3;
                        break;
                    case 16:
                    case 240:
                        n = 4;
                        break;
                    }
                    if (f == 2 && n == 4) {
                        o.c[i] = a >= 128 ? C.c[i] : D.c[i] + C.c[i];
                    } else if (n) {
                        o.c[i] = a >= 128 ? C.c[i] + (D.c[i] >> n) : D.c[i] + C.c[i] - (D.c[i] >> n);
                    } else {
                        int pre, post;
                        Weights(f, pre, post);
                        o.c[i] = C.c[i] + ((D.c[i] * int((256 - a) >> pre)) >> post);
                    }
                } else if (flags & 0x10) {
                    o.c[i] = std::min(D.c[i] + C.c[i], mx);
                } else if (flags & 0x20) {
                    o.c[i] = std::max(D.c[i] - C.c[i], 0);
                } else {
                    o.c[i] = C.c[i];
                }
            }
            dv = Join(o, f);
        }
}

// One pixel of an effect kernel at the format's precision.
uint32_t ModelPixel(int f, uint32_t flags, uint32_t dv, uint32_t sv, uint32_t property, uint32_t a,
                    bool shiftKernel) {
    if (f == 1) return sv;
    Chan ch = ChanOf(f);
    Rgb S = Split(sv, f), D = Split(dv, f), C;
    if ((flags & 6) == 6) {
        Rgb P = FromWord(property & 0xFFFFFF, f);
        int m = std::max(S.c[0], std::max(f == 4 ? S.c[1] >> 1 : S.c[1], S.c[2]));
        int k = f == 2 ? 4 : (f == 3 || f == 4) ? 5 : 8;
        for (int i = 0; i < 3; ++i)
            C.c[i] = (P.c[i] * m) >> k;
    } else if (flags & 2) {
        C = FromWord(property & 0xFFFFFF, f);
    } else if (flags & 4) {
        // Half the property at the format's precision plus half the source.
        for (int i = 0; i < 3; ++i) {
            int p8 = int((property >> (8 * i)) & 0xFF);
            C.c[i] = ((p8 >> 1) >> (8 - ch.width[i])) + (S.c[i] >> 1);
        }
    } else {
        C = S;
    }
    int pre, post;
    Weights(f, pre, post);
    if ((flags & 8) && (flags & 0x30))
        for (int i = 0; i < 3; ++i)
            C.c[i] = (C.c[i] * int(a >> pre)) >> post;
    Rgb o;
    for (int i = 0; i < 3; ++i) {
        int mx = (1 << ch.width[i]) - 1;
        if (flags & 0x10)
            o.c[i] = std::min(D.c[i] + C.c[i], mx);
        else if (flags & 0x20)
            o.c[i] = std::max(D.c[i] - C.c[i], 0);
        else if ((flags & 8) && shiftKernel) {
            int n = a == 128 ? 1 : (a == 64 || a == 192) ? 2 : (a == 32 || a == 224) ? 3 : 4;
            int sn = (f == 2 && n == 4) ? 0 : S.c[i] >> n, dn = (f == 2 && n == 4) ? 0 : D.c[i] >> n;
            o.c[i] = a <= 128 ? D.c[i] + sn - dn : S.c[i] + dn - sn;
        } else if (flags & 8)
            o.c[i] = (D.c[i] * int((256 - a) >> pre) + C.c[i] * int(a >> pre)) >> post;
        else
            o.c[i] = C.c[i];
    }
    return Join(o, f);
}

// The whole blit as the rules describe it, on an unturned display with nothing clipped.
int ModelBlt(ModelSurface& d, const ModelSurface& s, bool same, long x, long y, const tagRECT& r,
             uint32_t flags, uint32_t property) {
    const int f = d.format;
    flags &= 0xFF;
    if ((flags & 0x30) == 0x30) flags &= ~0x30u;
    if (flags & 8) {
        uint32_t a = (flags & 6) ? property >> 24 : property;
        if (a > 254) {
            flags &= ~8u;
            if (flags & 6) property &= 0xFFFFFF;
        } else {
            uint32_t q = uint32_t(Quantised(int(a), f));
            if (q == 0) return 10;
            if (flags & 6) property = (property & 0xFFFFFF) | q << 24;
        }
    }
    const long w = r.right - r.left, h = r.bottom - r.top;
    if ((flags & 7) == 2) {
        ModelFill(d, x, y, w, h, property & 0xFFFFFF, flags & ~2u, property >> 24);
        return 0;
    }
    if (flags == 0) {
        std::vector<uint32_t> snap(size_t(w * h));
        for (long j = 0; j < h; ++j)
            for (long i = 0; i < w; ++i)
                snap[size_t(j * w + i)] = s.px[size_t((r.top + j) * s.pitch + r.left + i)];
        for (long j = 0; j < h; ++j)
            for (long i = 0; i < w; ++i)
                d.px[size_t((y + j) * d.pitch + x + i)] = snap[size_t(j * w + i)];
        return 0;
    }
    const uint32_t a = (flags & 6) ? property >> 24 : property;
    const bool shiftKernel = (flags & 0xFE) == 0x08 &&
                             (a == 16 || a == 32 || a == 64 || a == 128 || a == 192 || a == 224 || a == 240);
    for (long j = 0; j < h; ++j)
        for (long i = 0; i < w; ++i) {
            // Rows top to bottom, columns left to right: a self-blit reads what it wrote.
            const std::vector<uint32_t>& sp = same ? d.px : s.px;
            uint32_t sv = sp[size_t((r.top + j) * s.pitch + r.left + i)];
            uint32_t& dv = d.px[size_t((y + j) * d.pitch + x + i)];
            if ((flags & 1) && sv == s.key) continue;
            dv = ModelPixel(f, flags, dv, sv, property, a, shiftKernel);
        }
    return 0;
}

ModelSurface Snapshot(const Q2DSurface& s) {
    ModelSurface m;
    m.format = s.format;
    m.pitch = s.pitch;
    m.px.resize(size_t(s.pitch * s.height));
    for (long y = 0; y < s.height; ++y)
        for (long x = 0; x < s.pitch; ++x)
            m.px[size_t(y * s.pitch + x)] = RawAt(s, x, y);
    m.key = s.colorKey;
    return m;
}

void Randomise(Q2DSurface& s, std::mt19937& rng, uint32_t key, bool withKeys) {
    for (long y = 0; y < s.height; ++y)
        for (long x = 0; x < s.pitch; ++x)
            SetRawAt(s, x, y, withKeys && rng() % 4 == 0 ? key : RandomPixel(rng, s.format));
}

const uint32_t kOpacities[] = {0, 1, 7, 8, 15, 16, 17, 32, 64, 100, 127, 128, 129, 192, 224, 240, 254, 255};
const long kWidths[] = {1, 2, 3, 4, 5, 17};

class BltFastModel : public ::testing::TestWithParam<int> {};

// Every normalised flag word and opacity, fresh and overlapping self-blits, against the model.
TEST_P(BltFastModel, MatchesPerChannelRulesBitForBit) {
    const int f = GetParam();
    TestCore core;
    Q2DSurface dst, src;
    dst.LinkQCD(&core.qcd);
    src.LinkQCD(&core.qcd);
    ASSERT_EQ(0, dst.Create(28, 6, uint8_t(f), 1));
    ASSERT_EQ(0, src.Create(24, 5, uint8_t(f), 1));
    std::mt19937 rng(1234u + unsigned(f));
    int mismatches = 0, blits = 0;
    for (uint32_t flags = 0; flags < 0x40; ++flags) {
        for (uint32_t op : kOpacities) {
            for (int pass = 0; pass < 2; ++pass) {
                const bool self = pass == 1;
                const long w = kWidths[(blits + flags) % 6];
                const long h = 1 + long(rng() % 4);
                const uint32_t key = RandomPixel(rng, f);
                src.colorKey = key;
                dst.colorKey = key;
                Randomise(src, rng, key, true);
                Randomise(dst, rng, key, self);
                Q2DSurface& from = self ? dst : src;
                long sl = long(rng() % uint32_t(from.width - w + 1)),
                     st = long(rng() % uint32_t(from.height - h + 1));
                long x = long(rng() % uint32_t(dst.width - w + 1)),
                     y = long(rng() % uint32_t(dst.height - h + 1));
                // Alternate odd and even destination and source columns.
                if ((x & 1) != long(blits & 1)) x = x > 0 ? x - 1 : x + 1;
                if (self && (blits & 2)) { // overlap by a pixel or a row
                    x = std::min(sl + 1, long(dst.width - w));
                    y = st;
                }
                tagRECT r{int32_t(sl), int32_t(st), int32_t(sl + w), int32_t(st + h)};
                uint32_t colour = rng() & 0xFFFFFF;
                uint32_t property = (flags & 6) ? (op << 24 | colour) : op;
                ModelSurface md = Snapshot(dst), ms = Snapshot(from);
                int want = ModelBlt(md, ms, self, x, y, r, flags, property);
                int got = dst.BltFast(x, y, &from, &r, long(flags), property);
                ++blits;
                ModelSurface gd = Snapshot(dst);
                if (got != want || gd.px != md.px) {
                    if (++mismatches <= 5) {
                        size_t at = 0;
                        while (at < gd.px.size() && gd.px[at] == md.px[at])
                            ++at;
                        ADD_FAILURE() << "format " << f << " flags 0x" << std::hex << flags << " property 0x"
                                      << property << std::dec << " self " << self << " w " << w << " x " << x
                                      << " result " << got << " want " << want << " first difference at "
                                      << at << std::hex << " got 0x" << (at < gd.px.size() ? gd.px[at] : 0)
                                      << " want 0x" << (at < md.px.size() ? md.px[at] : 0);
                    }
                }
            }
        }
    }
    EXPECT_EQ(0, mismatches) << "of " << blits << " blits";
}

INSTANTIATE_TEST_SUITE_P(AllFormats, BltFastModel, ::testing::Values(1, 2, 3, 4, 5, 6));

} // namespace
