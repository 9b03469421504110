// BltFast against a per-channel model of the blit rules, golden values, and the format
// conversion table.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "qblit_kernels.h"
#include "surface_fixture.h"

namespace {

// ---- Per-channel model ------------------------------------------------------------------------

struct Chan {
    // Bit position of each channel's lowest bit inside a stored value, in red, green, blue order.
    int shift[3]; // red, green, blue
    // Bits per channel. The model keeps each channel at this native precision and never widens it
    // to 8 bits.
    int width[3];
};

// Format 2 packs 4:4:4, format 3 packs 5:5:5 and format 4 packs 5:6:5. Every other number,
// including the indexed format 1, falls to 8:8:8, so the model's callers handle format 1 before
// they use the channels.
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

// Unpacks a stored value into native channels. For example, 0x8E73 on format 4 gives red 0x8E73 >>
// 11 = 0x11, green (0x8E73 >> 5) & 63 = 0x33 and blue 0x8E73 & 31 = 0x13, the destination channels
// of the 16-bit golden cases.
Rgb Split(uint32_t v, int f) {
    Chan ch = ChanOf(f);
    Rgb o;
    for (int i = 0; i < 3; ++i)
        o.c[i] = int((v >> ch.shift[i]) & ((1u << ch.width[i]) - 1));
    return o;
}

// Packs native channels by shifting and ORing them. Nothing is masked, so a channel value wider
// than its width would set bits of the channel above.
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
    // Red comes from the word's low byte and blue from its third byte, which is the reverse of the
    // stored order of the 8:8:8 formats.
    int c8[3] = {int(w & 0xFF), int((w >> 8) & 0xFF), int((w >> 16) & 0xFF)};
    Rgb o;
    for (int i = 0; i < 3; ++i)
        o.c[i] = c8[i] >> (8 - ch.width[i]);
    return o;
}

// Rounds an opacity down to the format's step: 16 on 12-bit, 8 on 15- and 16-bit, and unchanged
// otherwise. So 7 on format 4 and 15 on format 2 both become 0, and the blit then draws nothing.
int Quantised(int a, int f) {
    return f == 2 ? a & ~15 : (f == 3 || f == 4) ? a & ~7 : a;
}

// Weight scale of a format's weighted rules: (shift of the opacity, final shift).
void Weights(int f, int& pre, int& post) {
    if (f == 2) {
        pre = 4;
        post = 4;
    } else if (f == 3 || f == 4) {
        // For 5-bit formats the opacity 100 weighs the source 100 >> 3 = 12 and the destination
        // (256 - 100) >> 3 = 19, and the sum is shifted right by 5, as in the 16-bit golden case.
        pre = 3;
        post = 5;
    } else {
        pre = 0;
        post = 8;
    }
}

// A surface as plain values: one word per pixel, whatever the format's byte count, indexed by y *
// pitch + x.
struct ModelSurface {
    int format;
    int32_t pitch;
    std::vector<uint32_t> px; // stored values, pitch * height
    uint32_t key;
};

// The fill that a solid blit without key becomes: colour premultiplied at 8 bits, then native.
void ModelFill(ModelSurface& d, int32_t x0, int32_t y0, int32_t w, int32_t h, uint32_t colour, uint32_t flags,
               uint32_t a) {
    const int f = d.format;
    // An additive or subtractive fill with opacity folds the opacity into the colour at 8 bits per
    // channel and drops the opacity bit, so only the effect remains.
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
    // A remaining opacity premultiplies the colour, so each pixel below only adds the
    // destination's share.
    if (flags & 8) {
        uint32_t c = 0;
        for (int i = 0; i < 24; i += 8)
            c |= (((colour >> i) & 0xFF) * a >> 8) << i;
        colour = c;
    }
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) {
            uint32_t& dv = d.px[size_t(y * d.pitch + x)];
            // An indexed destination takes the colour's low byte as its index, whatever the flags.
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
                    // Opacities at fractions of a power of two become a shift n: 128 gives 1, 64
                    // and 192 give 2, 32 and 224 give 3, and 16 and 240 give 4. Every other
                    // opacity keeps n = 0 and takes the weighted rule.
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
                    // On 12-bit at n = 4 the destination's sixteenth drops out. So 240 gives the
                    // premultiplied colour alone, and 16 adds it to the whole destination.
                    if (f == 2 && n == 4) {
                        o.c[i] = a >= 128 ? C.c[i] : D.c[i] + C.c[i];
                    } else if (n) {
                        // The premultiplied colour plus the destination's remaining share. For
                        // example, 192 keeps D >> 2 and 64 keeps D - (D >> 2), and at 128 over
                        // white 5:6:5 this gives C + 15 for red and blue and C + 31 for green.
                        o.c[i] = a >= 128 ? C.c[i] + (D.c[i] >> n) : D.c[i] + C.c[i] - (D.c[i] >> n);
                    } else {
                        int pre, post;
                        Weights(f, pre, post);
                        // The weighted rule: the colour is already premultiplied, so only the
                        // destination is scaled, by (256 - a) >> pre and then >> post.
                        o.c[i] = C.c[i] + ((D.c[i] * int((256 - a) >> pre)) >> post);
                    }
                } else if (flags & 0x10) {
                    // Additive saturates at the channel's maximum, and subtractive (below) stops
                    // at zero.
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
    // An indexed destination takes the source's stored value unchanged, for every flag word.
    if (f == 1) return sv;
    Chan ch = ChanOf(f);
    Rgb S = Split(sv, f), D = Split(dv, f), C;
    // Flags 2 and 4 together colourise: each property channel is scaled by the source's largest
    // channel over the channel range. Green on 5:6:5 is halved first to match the 5-bit channels.
    // For example, at 8 bits P = 0x80 and m = 0xFF give (0x80 * 0xFF) >> 8 = 0x7F.
    if ((flags & 6) == 6) {
        Rgb P = FromWord(property & 0xFFFFFF, f);
        int m = std::max(S.c[0], std::max(f == 4 ? S.c[1] >> 1 : S.c[1], S.c[2]));
        int k = f == 2 ? 4 : (f == 3 || f == 4) ? 5 : 8;
        for (int i = 0; i < 3; ++i)
            C.c[i] = (P.c[i] * m) >> k;
    } else if (flags & 2) {
        // Flag 2 alone replaces the source by the property colour, at the format's precision.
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
    // Additive and subtractive effects with opacity scale the colour before the effect, so the
    // effect needs no further weighting.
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
            // The shift kernel's n, from the same opacity set as the fill. Opacities outside the
            // set never reach this branch, because the caller allows the shift kernel only for
            // that set.
            int n = a == 128 ? 1 : (a == 64 || a == 192) ? 2 : (a == 32 || a == 224) ? 3 : 4;
            // On 12-bit at n = 4 both sixteenths drop. So opacity 16 keeps the destination and 240
            // takes the source, as the golden case at the ends of the range checks.
            int sn = (f == 2 && n == 4) ? 0 : S.c[i] >> n, dn = (f == 2 && n == 4) ? 0 : D.c[i] >> n;
            // Up to 128 the result starts from the destination, and above 128 from the source. For
            // example, 128 on 5-bit red with D = 0x11 and S = 0x07 gives 0x11 + 3 - 8 = 0x0C.
            o.c[i] = a <= 128 ? D.c[i] + sn - dn : S.c[i] + dn - sn;
        } else if (flags & 8)
            o.c[i] = (D.c[i] * int((256 - a) >> pre) + C.c[i] * int(a >> pre)) >> post;
        else
            o.c[i] = C.c[i];
    }
    return Join(o, f);
}

// The whole blit as the rules describe it, on an unturned display with nothing clipped.
int ModelBlt(ModelSurface& d, const ModelSurface& s, bool same, int32_t x, int32_t y, const tagRECT& r,
             uint32_t flags, uint32_t property) {
    const int f = d.format;
    // Only the low byte of the flags selects effects, so 0x130 behaves like 0x30.
    flags &= 0xFF;
    // Add and subtract together cancel each other, so both bits are dropped and the blit becomes a
    // copy or a plain opacity blit.
    if ((flags & 0x30) == 0x30) flags &= ~0x30u;
    if (flags & 8) {
        // When a colour (flag 2 or 4) fills the property's low 24 bits, the opacity is its top
        // byte. Otherwise it is the whole property.
        uint32_t a = (flags & 6) ? property >> 24 : property;
        if (a > 254) {
            flags &= ~8u;
            if (flags & 6) property &= 0xFFFFFF;
        } else {
            // The quantised opacity replaces the top byte, so the fill and the colour rules see
            // the rounded value. A zero result returns 10 with nothing drawn.
            uint32_t q = uint32_t(Quantised(int(a), f));
            if (q == 0) return 10;
            if (flags & 6) property = (property & 0xFFFFFF) | q << 24;
        }
    }
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // A colour without key or colourise never reads the source and becomes a fill of the
    // rectangle's size. It is passed the colour, the flags without bit 2 and the opacity byte.
    if ((flags & 7) == 2) {
        ModelFill(d, x, y, w, h, property & 0xFFFFFF, flags & ~2u, property >> 24);
        return 0;
    }
    // A plain copy goes through a snapshot of the source rectangle, so an overlapping self-copy
    // moves the pixels as they were before the blit.
    if (flags == 0) {
        std::vector<uint32_t> snap(size_t(w * h));
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                snap[size_t(j * w + i)] = s.px[size_t((r.top + j) * s.pitch + r.left + i)];
        for (int32_t j = 0; j < h; ++j)
            for (int32_t i = 0; i < w; ++i)
                d.px[size_t((y + j) * d.pitch + x + i)] = snap[size_t(j * w + i)];
        return 0;
    }
    const uint32_t a = (flags & 6) ? property >> 24 : property;
    // The shift kernel applies when the only bit set besides the key bit is the opacity bit, and
    // the opacity is one of the seven shift values.
    const bool shiftKernel = (flags & 0xFE) == 0x08 &&
                             (a == 16 || a == 32 || a == 64 || a == 128 || a == 192 || a == 224 || a == 240);
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            // Rows top to bottom, columns left to right: a self-blit reads what it wrote.
            const std::vector<uint32_t>& sp = same ? d.px : s.px;
            // In a self-blit the source snapshot was taken from the destination, so s.pitch also
            // indexes d.px.
            uint32_t sv = sp[size_t((r.top + j) * s.pitch + r.left + i)];
            uint32_t& dv = d.px[size_t((y + j) * d.pitch + x + i)];
            // The key is compared with the source's stored value as a whole word.
            if ((flags & 1) && sv == s.key) continue;
            dv = ModelPixel(f, flags, dv, sv, property, a, shiftKernel);
        }
    return 0;
}

// Copies every column up to the pitch, not just up to the width, so writes outside the blitted
// rectangle also show up as differences.
ModelSurface Snapshot(const Q2DSurface& s) {
    ModelSurface m;
    m.format = s.format;
    m.pitch = s.pitch;
    m.px.resize(size_t(s.pitch * s.height));
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.pitch; ++x)
            m.px[size_t(y * s.pitch + x)] = RawAt(s, x, y);
    // The key is kept as the stored word from colorKey, without format conversion.
    m.key = s.colorKey;
    return m;
}

// With keys, about one pixel in four (rng() % 4 == 0) is the key, so keyed paths meet runs of
// keyed and unkeyed pixels.
void Randomise(Q2DSurface& s, std::mt19937& rng, uint32_t key, bool withKeys) {
    for (int32_t y = 0; y < s.height; ++y)
        for (int32_t x = 0; x < s.pitch; ++x)
            SetRawAt(s, x, y, withKeys && rng() % 4 == 0 ? key : RandomPixel(rng, s.format));
}

// Opacities around the quantisation steps (0, 1, 7, 8, 15, 16, 17), the shift values, ordinary
// weights, and 254/255 on either side of the opaque limit.
const uint32_t kOpacities[] = {0, 1, 7, 8, 15, 16, 17, 32, 64, 100, 127, 128, 129, 192, 224, 240, 254, 255};
// Widths below and just above a few pixels, so both odd and even lengths occur.
const int32_t kWidths[] = {1, 2, 3, 4, 5, 17};

// Parameterised by the format number, 1 to 6.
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
    // Every combination of the six low flag bits, including add and subtract together.
    for (uint32_t flags = 0; flags < 0x40; ++flags) {
        for (uint32_t op : kOpacities) {
            // Passes 0 and 1 blit between two surfaces, and passes 2 and 3 blit the destination
            // onto itself.
            for (int pass = 0; pass < 4; ++pass) {
                const bool self = pass >= 2;
                // The width cycles with the count of blits and the flags, so each flag word meets
                // several widths.
                const int32_t w = kWidths[(blits + flags) % 6];
                const int32_t h = 1 + int32_t(rng() % 4);
                const uint32_t key = RandomPixel(rng, f);
                src.colorKey = key;
                // Both surfaces share the key, so a self-blit keys on the same value the model
                // uses.
                dst.colorKey = key;
                Randomise(src, rng, key, true);
                // The destination carries key pixels only when it is also the source.
                Randomise(dst, rng, key, self);
                Q2DSurface& from = self ? dst : src;
                int32_t sl = int32_t(rng() % uint32_t(from.width - w + 1)),
                        st = int32_t(rng() % uint32_t(from.height - h + 1));
                int32_t x = int32_t(rng() % uint32_t(dst.width - w + 1)),
                        y = int32_t(rng() % uint32_t(dst.height - h + 1));
                // Alternate odd and even destination and source columns.
                if ((x & 1) != int32_t(blits & 1)) x = x > 0 ? x - 1 : x + 1;
                // On every other self-blit the destination lies one column right of the source on
                // the same rows, clamped to the surface. The two rectangles then overlap unless
                // the clamp moves them apart.
                if (self && (blits & 2)) { // overlap by a pixel or a row
                    x = std::min(sl + 1, int32_t(dst.width - w));
                    y = st;
                }
                tagRECT r{int32_t(sl), int32_t(st), int32_t(sl + w), int32_t(st + h)};
                uint32_t colour = rng() & 0xFFFFFF;
                // With flag 2 or 4 the opacity goes into the top byte above a random colour.
                // Otherwise the property is the opacity alone.
                uint32_t property = (flags & 6) ? (op << 24 | colour) : op;
                // The model's inputs are snapshots taken before the real blit changes the
                // destination.
                ModelSurface md = Snapshot(dst), ms = Snapshot(from);
                int want = ModelBlt(md, ms, self, x, y, r, flags, property);
                int got = dst.BltFast(x, y, &from, &r, int32_t(flags), property);
                ++blits;
                ModelSurface gd = Snapshot(dst);
                if (got != want || gd.px != md.px) {
                    // Only the first five mismatches are described. The rest only add to the
                    // count.
                    if (++mismatches <= 5) {
                        size_t at = 0;
                        // Finds the first stored value that differs, for the message below.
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

// Runs the model test for each format number from 1 to 6.
INSTANTIATE_TEST_SUITE_P(AllFormats, BltFastModel, ::testing::Values(1, 2, 3, 4, 5, 6));

// Keyed 24-bit rows go through the fast paths only when they are long: rows of many lengths and
// starting columns, a quarter of their pixels the key, against the model.
TEST(BltFastModelWide, KeyedTwentyFourBitRowsOfEveryLength) {
    TestCore core;
    Q2DSurface dst, src;
    dst.LinkQCD(&core.qcd);
    src.LinkQCD(&core.qcd);
    ASSERT_EQ(0, dst.Create(320, 2, QFMT_RGB888, 1));
    ASSERT_EQ(0, src.Create(320, 2, QFMT_RGB888, 1));
    std::mt19937 rng(99);
    int mismatches = 0, blits = 0;
    // Every flag word here includes the key bit: alone, with colour, with colourise, with opacity,
    // and with the effects.
    for (uint32_t flags : {0x01u, 0x03u, 0x05u, 0x07u, 0x09u, 0x11u, 0x19u, 0x21u})
        for (uint32_t op : {100u, 128u, 192u})
            for (int32_t w : {10L, 11L, 12L, 18L, 19L, 20L, 27L, 64L, 255L, 256L, 257L, 300L, 320L}) {
                const uint32_t key = RandomPixel(rng, 5);
                src.colorKey = key;
                Randomise(src, rng, key, true);
                Randomise(dst, rng, key, false);
                // Random source and destination columns that keep the row inside the 320-pixel
                // surfaces.
                const int32_t sl = int32_t(rng() % uint32_t(320 - w + 1)),
                              x = int32_t(rng() % uint32_t(320 - w + 1));
                tagRECT r{int32_t(sl), 0, int32_t(sl + w), 2};
                const uint32_t property = (flags & 6) ? (op << 24 | (rng() & 0xFFFFFF)) : op;
                ModelSurface md = Snapshot(dst), ms = Snapshot(src);
                const int want = ModelBlt(md, ms, false, x, 0, r, flags, property);
                const int got = dst.BltFast(x, 0, &src, &r, int32_t(flags), property);
                ++blits;
                if (got != want || Snapshot(dst).px != md.px)
                    if (++mismatches <= 5)
                        ADD_FAILURE() << "flags 0x" << std::hex << flags << std::dec << " opacity " << op
                                      << " width " << w << " from " << sl << " to " << x;
            }
    EXPECT_EQ(0, mismatches) << "of " << blits << " blits";
}

// 24-bit rows of every short width and of long ones, from and to odd and even columns, with and
// without the key, for the effects whose rows take whole steps of pixels at once (the colourise
// alone and the byte-by-byte ones); the same surface blitted onto itself a row or a pixel away.
TEST(BltFastModelWide, TwentyFourBitRowsOfEveryWidthAndColumn) {
    TestCore core;
    Q2DSurface dst, src;
    dst.LinkQCD(&core.qcd);
    src.LinkQCD(&core.qcd);
    ASSERT_EQ(0, dst.Create(80, 3, QFMT_RGB888, 1));
    ASSERT_EQ(0, src.Create(80, 3, QFMT_RGB888, 1));
    std::vector<int32_t> widths;
    for (int32_t w = 1; w <= 40; ++w)
        widths.push_back(w);
    for (int32_t w : {63L, 64L, 65L, 77L, 80L})
        widths.push_back(w);
    std::mt19937 rng(2024);
    int mismatches = 0, blits = 0;
    // Colourise with and without key, keyed effects, and the opacity and effects without key.
    for (uint32_t flags : {0x06u, 0x07u, 0x09u, 0x11u, 0x19u, 0x21u, 0x29u, 0x08u, 0x10u, 0x20u})
        for (int32_t w : widths)
            for (int pass = 0; pass < 4; ++pass) {
                const bool self = pass >= 2;
                const uint32_t key = RandomPixel(rng, 5);
                src.colorKey = key;
                dst.colorKey = key;
                Randomise(src, rng, key, true);
                Randomise(dst, rng, key, self);
                Q2DSurface& from = self ? dst : src;
                int32_t sl = int32_t(rng() % uint32_t(80 - w + 1)), x = int32_t(rng() % uint32_t(80 - w + 1));
                int32_t st = 0, y = 0;
                // Pass 2 moves the same columns one row down. Pass 3 moves one pixel left or
                // right, clamped to 0 through 80 - w.
                if (self && pass == 2) { // a row down
                    x = sl;
                    y = 1;
                } else if (self) { // a pixel along, either way
                    x = std::min<int32_t>(std::max<int32_t>(sl + ((blits & 1) ? 1 : -1), 0), 80 - w);
                }
                tagRECT r{sl, st, sl + w, st + 2};
                // Opacities 100 and 201 are outside the shift set, so the opacity flag takes the
                // weighted rule.
                const uint32_t op = (blits & 1) ? 100u : 201u;
                const uint32_t property = (flags & 6) ? (op << 24 | (rng() & 0xFFFFFF)) : op;
                ModelSurface md = Snapshot(dst), ms = Snapshot(from);
                const int want = ModelBlt(md, ms, self, x, y, r, flags, property);
                const int got = dst.BltFast(x, y, &from, &r, int32_t(flags), property);
                ++blits;
                if (got != want || Snapshot(dst).px != md.px)
                    if (++mismatches <= 5)
                        ADD_FAILURE()
                            << "flags 0x" << std::hex << flags << std::dec << " width " << w << " from " << sl
                            << " to " << x << "," << y << (self ? " onto itself" : "");
            }
    EXPECT_EQ(0, mismatches) << "of " << blits << " blits";
}

// Keyed and plain copies run whole vectors and finish a row with a step that overlaps the one
// before: rows of every length around the vector sizes, from and to any column, in every
// format, with the loops of each build this processor has, against the model.
TEST(BltFastModelWide, CopiesOfEveryLengthInEachBuild) {
    TestCore core;
    // The baseline tables always run. The AVX2 tables are added when QxAvx2Kernels returns a fill
    // function.
    std::vector<QxFillKernelTables> builds{qpx::FillKernelTables};
    if (QxFillKernelTables wide = QxAvx2Kernels()) builds.push_back(wide);
    std::mt19937 rng(123);
    int mismatches = 0, blits = 0;
    for (QxFillKernelTables build : builds) {
        // Selects the kernels that BltFast uses for the blits below.
        QxUseKernels(build);
        for (int f = 1; f <= 6; ++f) {
            Q2DSurface dst, src;
            dst.LinkQCD(&core.qcd);
            src.LinkQCD(&core.qcd);
            ASSERT_EQ(0, dst.Create(320, 3, uint8_t(f), 1));
            ASSERT_EQ(0, src.Create(320, 3, uint8_t(f), 1));
            for (uint32_t flags : {0x00u, 0x01u})
                for (int32_t w : {1L,  7L,  8L,   9L,   15L,  16L,  17L,  31L,  32L,  33L,  40L,  63L,
                                  64L, 65L, 127L, 128L, 129L, 130L, 200L, 255L, 256L, 257L, 319L, 320L}) {
                    const uint32_t key = RandomPixel(rng, f);
                    src.colorKey = key;
                    Randomise(src, rng, key, true);
                    Randomise(dst, rng, key, false);
                    const int32_t sl = int32_t(rng() % uint32_t(320 - w + 1)),
                                  x = int32_t(rng() % uint32_t(320 - w + 1));
                    tagRECT r{int32_t(sl), 0, int32_t(sl + w), 3};
                    ModelSurface md = Snapshot(dst), ms = Snapshot(src);
                    const int want = ModelBlt(md, ms, false, x, 0, r, flags, 0);
                    const int got = dst.BltFast(x, 0, &src, &r, int32_t(flags), 0);
                    ++blits;
                    if (got != want || Snapshot(dst).px != md.px)
                        if (++mismatches <= 5)
                            ADD_FAILURE() << "format " << f << " flags " << flags << " width " << w
                                          << " from " << sl << " to " << x;
                }
        }
    }
    // The last build in the list stays selected for the tests that follow.
    QxUseKernels(builds.back());
    EXPECT_EQ(0, mismatches) << "of " << blits << " blits";
}

} // namespace

namespace {

// Make creates a destination and a source of the given formats, 4 by 2 unless a size is given.
class BlitGolden : public ::testing::Test {
  protected:
    TestCore core;
    Q2DSurface dst, src;
    void Make(int df, int sf, int32_t w = 4, int32_t h = 2) {
        dst.LinkQCD(&core.qcd);
        src.LinkQCD(&core.qcd);
        ASSERT_EQ(0, dst.Create(w, h, uint8_t(df), 1));
        ASSERT_EQ(0, src.Create(w, h, uint8_t(sf), 1));
    }
};

TEST_F(BlitGolden, SixteenBitOpacities) {
    Make(4, 4);
    // Split on format 4, 0x8E73 gives 0x11, 0x33, 0x13 and 0x39EF gives 0x07, 0x0F, 0x0F.
    const uint32_t d = 0x8E73, s = 0x39EF; // arbitrary 5:6:5 values
    struct Case {
        dword property;
        int result;
        uint32_t r, g, b; // expected channels
    } cases[] = {
        {7, 10, 0x11, 0x33, 0x13},  // quantises to 0: nothing drawn
        {255, 0, 0x07, 0x0F, 0x0F}, // opaque copy
        {128, 0, 0x11 + (0x07 >> 1) - (0x11 >> 1), 0x33 + (0x0F >> 1) - (0x33 >> 1),
         0x13 + (0x0F >> 1) - (0x13 >> 1)},
        {100, 0, (0x11 * 19 + 0x07 * 12) >> 5, (0x33 * 19 + 0x0F * 12) >> 5, (0x13 * 19 + 0x0F * 12) >> 5},
    };
    // Each case restores both pixels, so every blit starts from the same values.
    for (const Case& c : cases) {
        SetRawAt(dst, 1, 0, d);
        SetRawAt(src, 1, 0, s);
        tagRECT r{1, 0, 2, 1};
        EXPECT_EQ(c.result, dst.BltFast(1, 0, &src, &r, 0x08, c.property));
        EXPECT_EQ(c.r << 11 | c.g << 5 | c.b, RawAt(dst, 1, 0)) << "property " << c.property;
    }
    // Blending a colour onto itself darkens by one step: the weights sum to 31.
    SetRawAt(dst, 0, 0, 0xFFFF);
    SetRawAt(src, 0, 0, 0xFFFF);
    tagRECT r{0, 0, 1, 1};
    // Weights 19 and 12 on 31 give 31 * 31 >> 5 = 30. On the 6-bit green they give 63 * 31 >> 5 =
    // 61.
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, &r, 0x08, 100));
    EXPECT_EQ(30u << 11 | 61u << 5 | 30u, RawAt(dst, 0, 0));
}

TEST_F(BlitGolden, SolidBlitFillsWithoutReadingTheSource) {
    // Source formats 1 and 4 give the same result, because the solid blit never reads the source.
    for (int sf : {1, 4}) {
        Make(4, sf);
        dst.Clear(0x00FFFFFF);
        for (int32_t x = 0; x < 4; ++x)
            SetRawAt(src, x, 0, 0x55);
        tagRECT r{0, 0, 2, 1};
        // Flags 0x0A are the colour and opacity bits. The property holds opacity 0x80 in its top
        // byte and blue (0xFF0000 as a colour word) below it.
        EXPECT_EQ(0, dst.BltFast(1, 1, &src, &r, 0x0A, 0x80FF0000));
        // Blue at opacity 128 over white: C + ((dst >> 1) AND 0x7BEF), C blue premultiplied by 128.
        uint32_t want = QxColorToNative(0x007F0000, 4) + ((0xFFFFu >> 1) & 0x7BEF);
        EXPECT_EQ(want, RawAt(dst, 1, 1));
        EXPECT_EQ(want, RawAt(dst, 2, 1));
        // The column past the 2-wide rectangle and the row above it keep the cleared white.
        EXPECT_EQ(0xFFFFu, RawAt(dst, 3, 1));
        EXPECT_EQ(0xFFFFu, RawAt(dst, 1, 0));
        // Without the opacity bit the top byte is not applied, so the fill is opaque 5:6:5 blue,
        // 0x001F.
        EXPECT_EQ(0, dst.BltFast(1, 1, &src, &r, 0x02, 0x80FF0000));
        EXPECT_EQ(0x001Fu, RawAt(dst, 2, 1));
    }
}

TEST_F(BlitGolden, KeyOnTwentyFourBitsMatchesAllThreeBytes) {
    Make(5, 5, 3, 1);
    // The key is given as a colour word. The second pixel differs from it only in the red byte and
    // the third only in the blue byte.
    src.SetColorKey(0x00112233);
    SetRawAt(src, 0, 0, QxColorToNative(0x00112233, 5));
    SetRawAt(src, 1, 0, QxColorToNative(0x00112234, 5));
    SetRawAt(src, 2, 0, QxColorToNative(0x00102233, 5));
    dst.Clear(0x00ABCDEF);
    // A null rectangle blits the whole source. Only the pixel equal to the key in all three bytes
    // is skipped.
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 0x01, 0));
    EXPECT_EQ(0x00ABCDEFu, dst.GetPixel(0, 0));
    EXPECT_EQ(0x00112234u, dst.GetPixel(1, 0));
    EXPECT_EQ(0x00102233u, dst.GetPixel(2, 0));
}

TEST_F(BlitGolden, FlagNormalisation) {
    Make(6, 6, 2, 1);
    SetRawAt(src, 0, 0, 0x00808080);
    SetRawAt(dst, 0, 0, 0x00202020);
    tagRECT r{0, 0, 1, 1};
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, &r, 0x30, 0));
    EXPECT_EQ(0x00808080u, RawAt(dst, 0, 0)); // both effect bits drop: a copy
    SetRawAt(dst, 0, 0, 0x00202020);
    // Opacity with add: the source is scaled first, 0x80 * 64 >> 8 = 0x20, and then added to 0x20.
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, &r, 0x18, 64));
    EXPECT_EQ(0x00404040u, RawAt(dst, 0, 0)); // 0x20 + (0x80 * 64 >> 8)
    SetRawAt(dst, 0, 0, 0x00202020);
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, &r, 0x130, 0));
    EXPECT_EQ(0x00808080u, RawAt(dst, 0, 0)); // bits above the low byte are not effects
}

TEST_F(BlitGolden, TwelveBitShiftOpacitiesAtTheEnds) {
    Make(2, 2, 2, 1);
    SetRawAt(src, 0, 0, 0x0ABC);
    SetRawAt(dst, 0, 0, 0x0123);
    tagRECT r{0, 0, 1, 1};
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, &r, 0x08, 240));
    EXPECT_EQ(0x0ABCu, RawAt(dst, 0, 0));
    SetRawAt(dst, 0, 0, 0x0123);
    // Opacity 16 at n = 4 on 12-bit keeps the destination unchanged, where 240 above gave the
    // source.
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, &r, 0x08, 16));
    EXPECT_EQ(0x0123u, RawAt(dst, 0, 0));
    // Opacity 15 quantises to 0 on 12-bit, so the result is 10 and nothing is drawn.
    EXPECT_EQ(10, dst.BltFast(0, 0, &src, &r, 0x08, 15));
}

TEST_F(BlitGolden, IndexedSourceTakesTheDisplayPalette) {
    Make(4, 1, 2, 1);
    dword pal[2] = {0x00FF0000, 0x0000FF00}; // blue, green as colour words
    // Sets two entries starting at index 7 as colour words, so index 7 is blue and index 8 is
    // green.
    core.display.SetPalette(pal, 7, 2);
    SetRawAt(src, 0, 0, 7);
    SetRawAt(src, 1, 0, 8);
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 0, 0));
    EXPECT_EQ(0x001Fu, RawAt(dst, 0, 0));
    EXPECT_EQ(0x07E0u, RawAt(dst, 1, 0));
    dword red = 0x000000FF;
    // Replacing entry 7 changes what the next blit writes for that index.
    core.display.SetPalette(&red, 7, 1);
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 0, 0));
    EXPECT_EQ(0xF800u, RawAt(dst, 0, 0));
}

TEST_F(BlitGolden, IndexedDestinationKeepsItsPixelsForOtherFormats) {
    Make(1, 4, 2, 1);
    SetRawAt(dst, 0, 0, 9);
    SetRawAt(src, 0, 0, 0xFFFF);
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 0, 0));
    // An indexed destination keeps its index when the source has another format.
    EXPECT_EQ(9u, RawAt(dst, 0, 0));
}

TEST_F(BlitGolden, ResultCodes) {
    Make(4, 4);
    tagRECT outside{10, 10, 12, 12};
    // A source rectangle outside the source, or a destination position off the surface, returns 4.
    EXPECT_EQ(4, dst.BltFast(0, 0, &src, &outside, 0, 0));
    EXPECT_EQ(4, dst.BltFast(100, 0, &src, nullptr, 0, 0));
    Q2DSurface none;
    none.LinkQCD(&core.qcd);
    // A surface that was never created, on either side, or a null source returns 1.
    EXPECT_EQ(1, dst.BltFast(0, 0, &none, nullptr, 0, 0));
    EXPECT_EQ(1, none.BltFast(0, 0, &src, nullptr, 0, 0));
    EXPECT_EQ(1, dst.BltFast(0, 0, static_cast<Q2DSurface*>(nullptr), nullptr, 0, 0));
    // After every early return neither surface remains locked.
    EXPECT_EQ(0, dst.lockCount);
    EXPECT_EQ(0, src.lockCount);
}

// Different formats with effects go pixel by pixel through the single-pixel rules.
TEST_F(BlitGolden, MixedFormatsWithEffectsUseThePixelRules) {
    Make(6, 4, 2, 1);
    src.SetColorKey(0x00FF00FF);
    // 0xF81F is the 5:6:5 value of the key's red and blue at full and green at zero, so it is
    // skipped.
    SetRawAt(src, 0, 0, 0xF81F); // the key
    SetRawAt(src, 1, 0, 0x8410);
    dst.Clear(0x00101010);
    // Flags 0x11 combine the key with add, and the property adds no opacity.
    EXPECT_EQ(0, dst.BltFast(0, 0, &src, nullptr, 0x11, 0));
    EXPECT_EQ(0x00101010u, RawAt(dst, 0, 0));
    // The expected pixel converts the source to a colour word, adds 0x10 to each byte with
    // saturation at 0xFF, and converts the sum to the destination's format.
    uint32_t c = QxNativeToColor(0x8410, 4);
    uint32_t sum = 0;
    for (int i = 0; i < 24; i += 8)
        sum |= std::min(0xFFu, ((c >> i) & 0xFF) + 0x10) << i;
    EXPECT_EQ(QxColorToNative(sum, 6), RawAt(dst, 1, 0));
}

// The key of an 8-bit surface is a palette index: only the low byte of the stored word keys,
// whatever the destination's format and the effect, while the word itself is kept as set.
TEST_F(BlitGolden, IndexedKeyIsThePaletteIndexOnEveryPath) {
    // Keys whose low bytes are 0xFE, 0x78 and 0x00, each with higher bits set.
    const dword keys[] = {0x123FE, 0x12345678, 0xFFFFFF00};
    const int32_t flags[] = {0x01, 0x03, 0x05, 0x09, 0x11, 0x21};
    for (int df = 1; df <= 6; ++df) {
        for (dword key : keys) {
            for (int32_t fl : flags) {
                SCOPED_TRACE(testing::Message()
                             << "format " << df << " key " << std::hex << key << " flags " << fl);
                TestCore c2;
                Q2DSurface d, want, s, plain;
                for (Q2DSurface* x : {&d, &want, &s, &plain})
                    x->LinkQCD(&c2.qcd);
                ASSERT_EQ(0, d.Create(3, 1, uint8_t(df), 1));
                ASSERT_EQ(0, want.Create(3, 1, uint8_t(df), 1));
                ASSERT_EQ(0, s.Create(3, 1, QFMT_INDEX8, 1));
                ASSERT_EQ(0, plain.Create(3, 1, QFMT_INDEX8, 1));
                s.SetColorKey(key);
                EXPECT_EQ(key, s.colorKey);
                EXPECT_EQ(key & 0xFF, s.GetColorKey());
                plain.SetColorKey(key & 0xFF);
                // The first pixel is the key's index, the second the next index, and the third
                // index 3, which differs from each key's low byte.
                const uint32_t index[3] = {key & 0xFF, (key + 1) & 0xFF, key & 0x1FF ? 3u : 4u};
                for (int32_t i = 0; i < 3; ++i) {
                    SetRawAt(s, i, 0, index[i]);
                    SetRawAt(plain, i, 0, index[i]);
                    SetRawAt(d, i, 0, 0x2A);
                    SetRawAt(want, i, 0, 0x2A);
                }
                const dword property = 0x80405060;
                // The same blit from a surface whose key is only the low byte must give the same
                // result code and the same pixels.
                EXPECT_EQ(want.BltFast(0, 0, &plain, nullptr, fl, property),
                          d.BltFast(0, 0, &s, nullptr, fl, property));
                EXPECT_EQ(0x2Au, RawAt(d, 0, 0)) << "the key's pixel is left alone";
                for (int32_t i = 0; i < 3; ++i)
                    EXPECT_EQ(RawAt(want, i, 0), RawAt(d, i, 0)) << i;
            }
        }
    }
}

// Plain copies move overlapping rectangles of one surface like a snapshot, in every direction.
TEST_F(BlitGolden, SelfCopyInEveryDirection) {
    // Offsets in every direction, small enough that the moved 6 by 4 rectangle stays inside the 12
    // by 8 surface.
    const int32_t offs[][2] = {{1, 1}, {-1, -1}, {2, -1}, {-2, 1}, {0, 1}, {0, -2}, {3, 0}, {-3, 0}};
    for (int f : {1, 4, 5, 6}) {
        for (auto& o : offs) {
            TestCore c2;
            Q2DSurface s;
            s.LinkQCD(&c2.qcd);
            ASSERT_EQ(0, s.Create(12, 8, uint8_t(f), 1));
            std::mt19937 rng(7);
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    SetRawAt(s, x, y, RandomPixel(rng, f));
            std::vector<uint32_t> before;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = 0; x < 12; ++x)
                    before.push_back(RawAt(s, x, y));
            tagRECT r{3, 2, 9, 6};
            ASSERT_EQ(0, s.BltFast(3 + o[0], 2 + o[1], &s, &r, 0, 0));
            // Each moved pixel must hold the value its source pixel had before the blit.
            for (int32_t y = 2; y < 6; ++y)
                for (int32_t x = 3; x < 9; ++x)
                    ASSERT_EQ(before[size_t(y * 12 + x)], RawAt(s, x + o[0], y + o[1]))
                        << "format " << f << " offset " << o[0] << "," << o[1];
        }
    }
}

// ---- Format conversion ------------------------------------------------------------------------

uint32_t Convert(int df, int sf, uint32_t v) {
    // The value is laid out little-endian, one pixel wide, in as many bytes as the wider format
    // needs.
    unsigned char s[4] = {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    unsigned char d[4] = {0, 0, 0, 0};
    dword pal[256] = {}, cache[256];
    byte cacheFormat = 0;
    // Converts one pixel with an empty palette, a cache and a cache format of zero, then reads the
    // four destination bytes back as a word.
    QxBltColorConvert(d, s, 1, 1, df, sf, 1, 1, pal, cache, &cacheFormat);
    return uint32_t(d[0]) | uint32_t(d[1]) << 8 | uint32_t(d[2]) << 16 | uint32_t(d[3]) << 24;
}

TEST(FormatConversion, GoldenValues) {
    struct Case {
        int df, sf;
        uint32_t in, out;
    } cases[] = {
        {6, 4, 0xFFFF, 0x00FFFFF8}, // low bits from the channel below
        {6, 3, 0x7FFF, 0x00FFFFF8},     {6, 2, 0x0FFF, 0x00FFFFF0},
        {5, 4, 0xFFFF, 0x00F8FCF8}, // 24-bit targets fill with zeros
        {5, 3, 0x7FFF, 0x00F8F8F8},     {5, 2, 0x0FFF, 0x00F0F0F0},
        {4, 3, 0x7FFF, 0xFFFF},                                 // green's low bit from blue's top
        {4, 3, 0x7FEF, 0xFFCF},         {4, 2, 0x0FFF, 0xFFFE}, // nothing below blue
        {3, 2, 0x0FFF, 0x7FFE},         {3, 4, 0xFFFF, 0x7FFF},
        {2, 4, 0xF81F, 0x0F0F},         {2, 6, 0x00123456, 0x0135},
        {3, 5, 0x00FF8000, 0x7E00},     {4, 6, 0x00FF8040, 0xFC08},
        {6, 5, 0x00ABCDEF, 0x00ABCDEF}, {5, 6, 0xFFABCDEF, 0x00ABCDEF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.out, Convert(c.df, c.sf, c.in))
            << c.df << " from " << c.sf << std::hex << " of 0x" << c.in;
}

// Every pair over every value of the 16-bit sources (a sample of the wider ones): the top bits
// of each channel are the source channel's, and 24-bit targets add nothing below them.
TEST(FormatConversion, ChannelsKeepTheirTopBitsForEveryPair) {
    std::mt19937 rng(99);
    for (int sf = 2; sf <= 6; ++sf) {
        std::vector<uint32_t> values;
        // Sources of 16 bits and fewer are checked at every value. The 24- and 32-bit ones are
        // checked on 20000 random 24-bit values.
        if (sf <= 4)
            for (uint32_t v = 0; v < (sf == 2 ? 0x1000u : sf == 3 ? 0x8000u : 0x10000u); ++v)
                values.push_back(v);
        else
            for (int i = 0; i < 20000; ++i)
                values.push_back(rng() & 0xFFFFFF);
        for (int df = 2; df <= 6; ++df) {
            if (df == sf) continue;
            int bad = 0;
            for (uint32_t v : values) {
                uint32_t out = Convert(df, sf, v);
                Rgb in = Split(v, sf), got = Split(out, df);
                Chan ci = ChanOf(sf), co = ChanOf(df);
                for (int i = 0; i < 3; ++i) {
                    int wi = ci.width[i], wo = co.width[i];
                    int common = std::min(wi, wo);
                    // The top min(wi, wo) bits of each channel must match between source and
                    // result.
                    if ((got.c[i] >> (wo - common)) != (in.c[i] >> (wi - common))) ++bad;
                    // On 24-bit targets the bits a wider channel gains below the source's must be
                    // zero.
                    if (df == 5 && wo > wi && (got.c[i] & ((1 << (wo - wi)) - 1)) != 0) ++bad;
                }
                // On 32-bit targets the top byte must be zero.
                if (df == 6 && (out >> 24) != 0) ++bad;
            }
            EXPECT_EQ(0, bad) << df << " from " << sf;
        }
    }
}

} // namespace

namespace {

// The baseline and the AVX2 builds of every kernel and conversion give the same pixels (only one
// of them runs on a given processor, so compare them directly).
TEST(KernelBuilds, BaselineAndAvx2AgreeOnEveryKernel) {
    const QxFillKernelTables fillWide = QxAvx2Kernels();
    // Skipped when no AVX2 build is available.
    if (!fillWide) GTEST_SKIP() << "no AVX2 here";
    static QxKernelTables base, wide;
    qpx::FillKernelTables(base);
    fillWide(wide);
    std::mt19937 rng(42);
    const int32_t pitch = 40, rows = 3;
    std::vector<unsigned char> src(size_t(pitch * rows * 4)), d1(src.size()), d2(src.size());
    // Runs both kernels with the same arguments on identical copies of a random destination, and
    // returns whether the two results match.
    auto run = [&](QBLTKERNEL k1, QBLTKERNEL k2, int f, uint32_t flags, uint32_t opacity) {
        for (auto& b : src)
            b = uint8_t(rng());
        for (auto& b : d1)
            b = uint8_t(rng());
        d2 = d1;
        QBLTKERNELARGS a{};
        // The destination column ranges over 1 to 3, the source's left column over 0 to 2, and the
        // width over 1 to 33, so starts and lengths vary on each call.
        a.x = 1 + int32_t(rng() % 3);
        a.y = 0;
        a.srcTop = 0;
        a.left = int32_t(rng() % 3);
        a.right = a.left + 1 + int32_t(rng() % 33);
        a.rows = rows;
        a.src = src.data();
        a.dstPitch = a.srcPitch = pitch;
        a.format = f;
        a.bpp = BytesOfFormat(f) * 8;
        a.flags = flags;
        a.key = RandomPixel(rng, f);
        a.opacity = opacity;
        a.colour = RandomPixel(rng, f);
        a.dst = d1.data();
        k1(a);
        a.dst = d2.data();
        k2(a);
        return d1 == d2;
    };
    int bad = 0;
    for (int f = 1; f <= 6; ++f) {
        for (uint32_t flags = 0; flags < 64; ++flags)
            for (uint32_t op : {1u, 100u, 128u, 129u, 254u})
                if (!run(base.generic[f][flags], wide.generic[f][flags], f, flags, op)) ++bad;
        for (int n = 1; n <= 4; ++n)
            for (int hi = 0; hi < 2; ++hi)
                for (int key = 0; key < 2; ++key)
                    if (!run(base.shift[f][n][hi][key], wide.shift[f][n][hi][key], f, 0, 0)) ++bad;
    }
    for (int df = 2; df <= 6; ++df)
        for (int sf = 1; sf <= 6; ++sf) {
            if (sf == df) continue;
            for (auto& b : src)
                b = uint8_t(rng());
            std::fill(d1.begin(), d1.end(), 0);
            std::fill(d2.begin(), d2.end(), 0);
            dword cache[256];
            for (auto& c : cache)
                c = RandomPixel(rng, df);
            // Indexed sources convert through a cache of destination values, and the other pairs
            // through convert[df][sf]. Each call covers 37 pixels over three rows.
            if (sf == 1) {
                base.fromIndex[df](d1.data(), src.data(), pitch, pitch, 37, rows, cache);
                wide.fromIndex[df](d2.data(), src.data(), pitch, pitch, 37, rows, cache);
            } else {
                base.convert[df][sf](d1.data(), src.data(), pitch, pitch, 37, rows);
                wide.convert[df][sf](d2.data(), src.data(), pitch, pitch, 37, rows);
            }
            if (d1 != d2) ++bad;
        }
    EXPECT_EQ(0, bad);
}

// The same with keyed 24-bit rows of many lengths, a quarter of the pixels the key (random
// pixels above almost never are).
TEST(KernelBuilds, BaselineAndAvx2AgreeOnKeyedTwentyFourBitRows) {
    const QxFillKernelTables fillWide = QxAvx2Kernels();
    if (!fillWide) GTEST_SKIP() << "no AVX2 here";
    static QxKernelTables base, wide;
    qpx::FillKernelTables(base);
    fillWide(wide);
    std::mt19937 rng(77);
    const int32_t pitch = 300;
    std::vector<unsigned char> src(size_t(pitch) * 3), d1(src.size()), d2(src.size());
    int bad = 0;
    for (int32_t w : {11L, 19L, 27L, 35L, 100L, 257L, 299L})
        for (uint32_t flags = 1; flags < 64; flags += 2) {
            const uint32_t key = RandomPixel(rng, 5);
            for (int32_t i = 0; i < pitch; ++i) {
                // About a quarter of the pixels are the key, stored three bytes each in increasing
                // byte order.
                const uint32_t v = rng() % 4 == 0 ? key : RandomPixel(rng, 5);
                src[size_t(3 * i)] = uint8_t(v);
                src[size_t(3 * i + 1)] = uint8_t(v >> 8);
                src[size_t(3 * i + 2)] = uint8_t(v >> 16);
            }
            for (auto& b : d1)
                b = uint8_t(rng());
            d2 = d1;
            QBLTKERNELARGS a{};
            a.x = int32_t(rng() % uint32_t(pitch - w + 1));
            a.left = int32_t(rng() % uint32_t(pitch - w + 1));
            a.right = a.left + w;
            a.rows = 1;
            a.src = src.data();
            a.dstPitch = a.srcPitch = pitch;
            a.format = 5;
            a.bpp = 24;
            a.flags = flags;
            a.key = key;
            a.opacity = 100;
            a.colour = RandomPixel(rng, 5);
            a.dst = d1.data();
            base.generic[5][flags](a);
            a.dst = d2.data();
            wide.generic[5][flags](a);
            if (d1 != d2) ++bad;
            for (int n = 1; n <= 4; ++n) {
                // The generic result in d1 is the starting point of both shift kernels. The shift
                // table's third index follows flag 2.
                d2 = d1;
                std::vector<unsigned char> d3 = d1;
                a.dst = d2.data();
                base.shift[5][n][flags & 2 ? 1 : 0][1](a);
                a.dst = d3.data();
                wide.shift[5][n][flags & 2 ? 1 : 0][1](a);
                if (d2 != d3) ++bad;
            }
        }
    EXPECT_EQ(0, bad);
}

} // namespace

namespace {

// An alpha surface as the alpha blit sees it: a created base and its words.
struct AlphaSource {
    Q2DSurfaceBase base;
    std::vector<uint32_t> words;
    int32_t lock = 0;
    AlphaSource(int32_t w, int32_t h) {
        base.state = 1;
        base.width = int32_t(w);
        base.height = int32_t(h);
        // The pitch is rounded up to a multiple of 4 words.
        base.pitch = int32_t((w + 3) & ~3);
        base.clipper = tagRECT{0, 0, int32_t(w), int32_t(h)};
        words.assign(size_t(base.pitch * h), 0);
    }
    // Blits to the destination's top left. The lock counter is passed by pointer, so the tests can
    // check that it returns to zero.
    int Blit(Q2DSurface& dst, int format, bool premultiplied, int32_t flags, dword property) {
        return QxBltFastRGBA(&dst, 0, 0, &base, words.data(), format, premultiplied, &lock, nullptr, flags,
                             property);
    }
};

TEST(AlphaBlit, OpaqueWritesTransparentLeavesInEveryFormat) {
    TestCore core;
    std::mt19937 rng(3);
    for (int f = 1; f <= 6; ++f) {
        Q2DSurface dst;
        dst.LinkQCD(&core.qcd);
        ASSERT_EQ(0, dst.Create(4, 1, uint8_t(f), 1));
        AlphaSource src(4, 1);
        uint32_t c0 = RandomPixel(rng, f), c1 = RandomPixel(rng, f), d = RandomPixel(rng, f);
        for (int32_t x = 0; x < 4; ++x)
            SetRawAt(dst, x, 0, d);
        src.words[0] = 0xFF000000u | c0;
        // Its alpha byte is zero, so in the plain blit the destination keeps its value.
        src.words[1] = c1; // alpha 0
        EXPECT_EQ(0, src.Blit(dst, f, false, 0, 0));
        EXPECT_EQ(c0, RawAt(dst, 0, 0)) << "format " << f;
        EXPECT_EQ(d, RawAt(dst, 1, 0)) << "format " << f;
        // Premultiplied: inverted alpha 0 writes, 255 leaves.
        for (int32_t x = 0; x < 4; ++x)
            SetRawAt(dst, x, 0, d);
        src.words[0] = c0;
        src.words[1] = 0xFF000000u | c1;
        EXPECT_EQ(0, src.Blit(dst, f, true, 0, 0));
        EXPECT_EQ(c0, RawAt(dst, 0, 0)) << "format " << f;
        EXPECT_EQ(d, RawAt(dst, 1, 0)) << "format " << f;
        // Neither the alpha source nor the destination stays locked after the blits.
        EXPECT_EQ(0, src.lock);
        EXPECT_EQ(0, dst.lockCount);
    }
}

TEST(AlphaBlit, PartialAlphaAtEachFormatsPrecision) {
    TestCore core;
    struct Case {
        int format;
        uint32_t d, s, alpha;
        bool premultiplied;
        uint32_t want;
    } cases[] = {
        // 5:6:5: a6 = alpha >> 2 over 64, green included.
        {4, 0xFFFF, 0x0000, 0x80, false, (31u * 32 >> 6) << 11 | (63u * 32 >> 6) << 5 | (31u * 32 >> 6)},
        // 12-bit: a4 = alpha >> 4 over 16.
        {2, 0x0F00, 0x000F, 0x40, false, ((15u * 12) >> 4) << 8 | ((15u * 4) >> 4)},
        // 32-bit: (d (256 - a) + s a) >> 8.
        {6, 0x00FF0000, 0x000000FF, 0x40, false, ((255u * 192) >> 8) << 16 | ((255u * 64) >> 8)},
        // Premultiplied 32-bit: colour + (d i) >> 8.
        {6, 0x00FF00FF, 0x00001000, 0x80, true, ((255u * 128) >> 8) << 16 | 0x1000 | ((255u * 128) >> 8)},
        // Premultiplied 15-bit: i >> 3 over 32.
        {3, 0x7FFF, 0x0000, 0x40, true, (31u * 8 >> 5) << 10 | (31u * 8 >> 5) << 5 | (31u * 8 >> 5)},
    };
    for (const Case& c : cases) {
        Q2DSurface dst;
        dst.LinkQCD(&core.qcd);
        ASSERT_EQ(0, dst.Create(1, 1, uint8_t(c.format), 1));
        SetRawAt(dst, 0, 0, c.d);
        AlphaSource src(1, 1);
        src.words[0] = c.alpha << 24 | c.s;
        EXPECT_EQ(0, src.Blit(dst, c.format, c.premultiplied, 0, 0));
        EXPECT_EQ(c.want, RawAt(dst, 0, 0)) << "format " << c.format << std::hex << " alpha 0x" << c.alpha;
    }
}

// The plain alpha blit of one pixel as the rules state it, channel by channel: no alpha keeps the
// destination and the whole alpha writes the colour, both as they are stored; otherwise the weight
// at the format's precision mixes (plain) or scales the destination under the colour
// (premultiplied, whose channels may carry into the next one's bits as the packing does).
uint32_t AlphaModel(int f, bool premultiplied, uint32_t d, uint32_t word) {
    const uint32_t a = word >> 24, c = word & 0xFFFFFF;
    const uint32_t none = premultiplied ? c : d, whole = premultiplied ? d : c;
    // An indexed destination either keeps its index or takes the word's low byte. The plain rule
    // keeps it at alpha 0, and the premultiplied rule keeps it at alpha 255.
    if (f == 1) return (premultiplied ? a == 255 : a == 0) ? d : c & 0xFF;
    if (a == 0) return none;
    if (a == 255) return whole;
    // Bits of weight per format: 4 for 12-bit, 5 for 15-bit, 6 for 5:6:5 and 8 otherwise. For
    // example, alpha 0x80 on format 4 gives w = 32 of 64.
    const int k = f == 2 ? 4 : f == 3 ? 5 : f == 4 ? 6 : 8;
    const uint32_t w = a >> (8 - k);
    const Chan ch = ChanOf(f);
    const Rgb x = Split(d, f), y = Split(c, f);
    uint32_t out = 0;
    for (int i = 0; i < 3; ++i) {
        const uint32_t v =
            premultiplied ? y.c[i] + ((x.c[i] * w) >> k) : (x.c[i] * ((1u << k) - w) + y.c[i] * w) >> k;
        out |= v << ch.shift[i];
    }
    return out;
}

// The alpha kernels of both builds against the rules, for every alpha, on pixels with every bit
// random (also those outside the channels), rows of many lengths and runs all clear or all solid.
TEST(AlphaBlit, KernelsFollowTheRulesForEveryAlpha) {
    static QxKernelTables base, wide;
    qpx::FillKernelTables(base);
    std::vector<const QxKernelTables*> builds = {&base};
    if (const QxFillKernelTables fillWide = QxAvx2Kernels()) {
        fillWide(wide);
        builds.push_back(&wide);
    }
    std::mt19937 rng(19);
    const int32_t pitch = 67, rows = 8;
    std::vector<uint32_t> words(size_t(pitch) * rows);
    std::vector<unsigned char> start(size_t(pitch) * rows * 4), got;
    int bad = 0;
    for (const QxKernelTables* t : builds)
        for (int f = 1; f <= 6; ++f)
            for (bool pre : {false, true}) {
                const size_t bytes = size_t(BytesOfFormat(f));
                for (int32_t w : {1, 7, 16, 31, 64, 67}) {
                    // Rows of mixed alphas, all clear, all solid, and runs of 16 of each in turn.
                    for (size_t i = 0; i < words.size(); ++i) {
                        // Row % 4 selects the pattern: 0 is mixed alphas, 1 all clear, 2 all
                        // solid, and 3 runs of 16 pixels cycling through clear, solid and mixed.
                        const size_t row = i / size_t(pitch), run = (i % size_t(pitch)) / 16 % 3;
                        // The alpha depends on the index and the width, so each width meets other
                        // alphas.
                        uint32_t a = uint32_t(i * 37 + size_t(w)) & 0xFF;
                        if (row % 4 == 1 || (row % 4 == 3 && run == 0)) a = 0;
                        if (row % 4 == 2 || (row % 4 == 3 && run == 1)) a = 255;
                        words[i] = uint32_t(rng() & 0xFFFFFF) | a << 24;
                    }
                    for (auto& b : start)
                        b = uint8_t(rng());
                    got = start;
                    // Alpha kernels are indexed by format and by whether the alpha is
                    // premultiplied. Each call covers w columns of every row.
                    t->alpha[f][pre](got.data(), words.data(), pitch, pitch, w, rows);
                    for (int32_t j = 0; j < rows; ++j)
                        for (int32_t i = 0; i < pitch; ++i) {
                            const size_t at = (size_t(j) * size_t(pitch) + size_t(i)) * bytes;
                            uint32_t d = 0, out = 0;
                            std::memcpy(&d, &start[at], bytes);
                            std::memcpy(&out, &got[at], bytes);
                            uint32_t want = d;
                            // Columns at and beyond the width must keep their starting bytes.
                            if (i < w) {
                                want = AlphaModel(f, pre, d, words[size_t(j) * size_t(pitch) + size_t(i)]);
                                // The model's value is cut to the format's bytes, since only those
                                // are compared.
                                if (bytes < 4) want &= (1u << (8 * bytes)) - 1;
                            }
                            if (out != want && ++bad <= 5)
                                ADD_FAILURE() << "format " << f << (pre ? " premultiplied" : "") << " width "
                                              << w << " at " << i << "," << j << std::hex << ": 0x" << out
                                              << " for 0x" << want;
                        }
                }
            }
    EXPECT_EQ(0, bad);
}

TEST(AlphaBlit, EffectsWeightedByAlphaAndOtherFormatsThroughThePixelRules) {
    TestCore core;
    Q2DSurface dst;
    dst.LinkQCD(&core.qcd);
    ASSERT_EQ(0, dst.Create(2, 1, QFMT_XRGB8888, 1));
    SetRawAt(dst, 0, 0, 0x00101010);
    SetRawAt(dst, 1, 0, 0x00101010);
    AlphaSource src(2, 1);
    src.words[0] = 0x80000000u | 0x00808080;
    src.words[1] = 0xFF000000u | 0x00808080;
    // Additive: the colour scaled by the alpha, then added.
    EXPECT_EQ(0, src.Blit(dst, 6, false, 0x10, 0));
    EXPECT_EQ(0x00505050u, RawAt(dst, 0, 0));
    // Alpha 255 scales as well: 0x80 * 255 >> 8 = 0x7F, and with 0x10 added this gives 0x8F.
    EXPECT_EQ(0x008F8F8Fu, RawAt(dst, 1, 0)); // weight 255 scales too
    // Opacity 7 on a 16-bit destination quantises to nothing.
    Q2DSurface d16;
    d16.LinkQCD(&core.qcd);
    ASSERT_EQ(0, d16.Create(2, 1, QFMT_RGB565, 1));
    // Opacity 7 quantises to 0 on 5:6:5, so the result is 10.
    EXPECT_EQ(10, src.Blit(d16, 6, false, 0x08, 7));
    // A 32-bit alpha source onto 16 bits: opaque pixels arrive converted, half alpha blends.
    SetRawAt(d16, 0, 0, 0);
    SetRawAt(d16, 1, 0, 0);
    EXPECT_EQ(0, src.Blit(d16, 6, false, 0, 0));
    EXPECT_EQ(QxColorToNative(0x00808080, 4), RawAt(d16, 1, 0));
    // Half alpha over black leaves half of each 0x80 channel, which is 0x40 before conversion.
    EXPECT_EQ(QxColorToNative(0x00404040, 4), RawAt(d16, 0, 0));
}

} // namespace
