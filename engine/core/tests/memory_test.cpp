// Memory module: fills, copies, tracked blocks, the one-shot zlib calls and the LZW codec.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include <zlib.h>

#include "lzw_samples.h"
#include "qmemory.h"

namespace {

using Bytes = std::vector<byte>;

// ---- Fills, copies, compare ----

TEST(MemoryFill, WidthsAtEveryAlignmentStayInsideTheirArea) {
    // Pairs a fill width in bytes with the value and the bytes it must leave, low byte first;
    // Set16 keeps the low 16 bits and Set24 the low 24.
    struct Case {
        int width;
        dword value;
        const byte pattern[4];
    };
    const Case cases[] = {
        {1, 0xA5, {0xA5}},
        {2, 0x1234ABCD, {0xCD, 0xAB}},
        {3, 0x00C0FFEE, {0xEE, 0xFF, 0xC0}},
        {4, 0x11223344, {0x44, 0x33, 0x22, 0x11}},
    };
    for (const Case& c : cases) {
        for (int offset = 0; offset < 4; ++offset) {
            // Offsets 0 to 3 from an aligned base and counts including 0 and odd sizes cover every
            // alignment and partial tail.
            for (int n : {0, 1, 2, 5, 17}) {
                byte buffer[128];
                std::memset(buffer, 0x5A, sizeof buffer);
                // Eight 0x5A guard bytes before the area and the rest of the buffer after it catch
                // any write outside n * width bytes.
                byte* p = buffer + 8 + offset;
                switch (c.width) {
                case 1:
                    ClassQMemory::Set(p, byte(c.value), n);
                    break;
                case 2:
                    ClassQMemory::Set16(p, c.value, n);
                    break;
                case 3:
                    ClassQMemory::Set24(p, c.value, n);
                    break;
                default:
                    ClassQMemory::Set32(p, c.value, n);
                    break;
                }
                SCOPED_TRACE("width " + std::to_string(c.width) + " offset " + std::to_string(offset) +
                             " n " + std::to_string(n));
                for (int i = 0; i < int(sizeof buffer); ++i) {
                    int rel = i - (8 + offset);
                    // rel % width picks the pattern byte a position must hold; width 3 at rel 4
                    // expects pattern[1], 0xFF.
                    byte expect = (rel >= 0 && rel < n * c.width) ? c.pattern[rel % c.width] : 0x5A;
                    ASSERT_EQ(buffer[i], expect) << "at byte " << i;
                }
            }
        }
    }
}

TEST(MemoryFill, WordFillCoversOddStartsAndTails) {
    for (int offset = 0; offset < 4; ++offset)
        for (int n = 0; n < 12; ++n) {
            byte buffer[32];
            std::memset(buffer, 0, sizeof buffer);
            // Even with a 32-bit value, n counts bytes: exactly n bytes become 0x77.
            QMemory_Set(buffer + 4 + offset, 0x77777777u, n);
            for (int i = 0; i < 32; ++i) {
                int rel = i - 4 - offset;
                ASSERT_EQ(buffer[i], (rel >= 0 && rel < n) ? 0x77 : 0) << offset << " " << n << " " << i;
            }
        }
}

TEST(MemoryCopy, OverlapInBothDirectionsAndNothingForZero) {
    byte a[16];
    for (int i = 0; i < 16; ++i)
        a[i] = byte(i);
    // Destination 2 above the source: bytes 0..9 land at 2..11 as with memmove, rather than 0, 1
    // repeating.
    ClassQMemory::Copy(a + 2, a, 10, true);
    const byte right[16] = {0, 1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 14, 15};
    EXPECT_EQ(0, std::memcmp(a, right, 16));
    for (int i = 0; i < 16; ++i)
        a[i] = byte(i);
    // Destination 3 below: bytes 3..12 move to 0..9.
    ClassQMemory::Copy(a, a + 3, 10, true);
    const byte left[16] = {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(0, std::memcmp(a, left, 16));
    // A caller that forgets the flag on overlapping areas still gets the right bytes.
    for (int i = 0; i < 16; ++i)
        a[i] = byte(i);
    ClassQMemory::Copy(a + 2, a, 10, false);
    EXPECT_EQ(0, std::memcmp(a, right, 16));
    byte b[4] = {1, 2, 3, 4};
    ClassQMemory::Copy(b, a, 0, false);
    // A zero or negative count copies nothing.
    ClassQMemory::Copy(b, a, -5, false);
    EXPECT_EQ(1, b[0]);
    ClassQMemory::Copy(b, a, 4, false);
    EXPECT_EQ(0, std::memcmp(b, a, 4));
}

TEST(MemoryCompare, UnsignedFirstDifference) {
    struct Case {
        const char* a;
        const char* b;
        int n;
        int expect;
    } cases[] = {
        {"abc", "abc", 3, 0},  {"abc", "abd", 3, -1},    {"abc", "abd", 2, 0},      {"abc", "xyz", 0, 0},
        {"abc", "xyz", -3, 0}, {"\x80", "\x01", 1, 127}, {"\x01", "\xff", 1, -254}, {"azc", "abz", 3, 24},
    };
    // The result is the difference of the first unequal bytes taken as unsigned: 0x80 - 0x01 = 127
    // and 'z' - 'b' = 24. A count of zero or below gives 0.
    for (const Case& c : cases)
        EXPECT_EQ(c.expect, ClassQMemory::Compare(c.a, c.b, c.n)) << c.a << " " << c.b;
}

// ---- Tracked blocks ----

TEST(MemoryTracked, GrowsBySlotsKeepsBlocksAndCountsUse) {
    ClassQMemory m;
    EXPECT_EQ(0u, m.InUse());
    EXPECT_EQ(nullptr, m.AllocList(0));
    std::vector<byte*> blocks;
    for (int i = 0; i < 300; ++i) {
        byte* p = static_cast<byte*>(m.AllocList(dword(i + 1)));
        ASSERT_NE(nullptr, p);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(p) % 16) << "block " << i;
        std::memset(p, i & 0xFF, size_t(i + 1));
        blocks.push_back(p);
    }
    // The slot table, 256 at first as the next test shows, has doubled to 512 to hold 300 blocks.
    EXPECT_EQ(512u, m.SlotCount());
    // 8 per slot plus each block's size and its 4-byte index word.
    dword expect = 8 * 512;
    for (int i = 0; i < 300; ++i)
        expect += dword(i + 1) + 4;
    EXPECT_EQ(expect, m.InUse());
    for (int i = 0; i < 300; ++i)
        for (int j = 0; j <= i; ++j)
            ASSERT_EQ(byte(i & 0xFF), blocks[size_t(i)][j]) << i;

    // A freed slot is the first to be reused.
    m.DeAllocList(blocks[5]);
    // Block 5 was 6 bytes; its release removes those and its index word.
    expect -= 6 + 4;
    EXPECT_EQ(expect, m.InUse());
    byte* again = static_cast<byte*>(m.AllocList(6));
    ASSERT_NE(nullptr, again);
    expect += 6 + 4;
    EXPECT_EQ(expect, m.InUse());
    blocks[5] = again;
    for (byte* p : blocks)
        m.DeAllocList(p);
    // With every block released only the 8 bytes per slot stay counted; the table does not shrink
    // back.
    EXPECT_EQ(8u * 512u, m.InUse());
}

TEST(MemoryTracked, ForeignAndDamagedReleasesAreIgnored) {
    ClassQMemory a, b;
    void* pa = a.AllocList(32);
    void* pb = b.AllocList(32);
    ASSERT_TRUE(pa && pb);
    dword useA = a.InUse(), useB = b.InUse();
    a.DeAllocList(pb); // same slot index, other instance: not ours
    EXPECT_EQ(useA, a.InUse());
    a.DeAllocList(nullptr);
    a.DeAllocList(pa);
    EXPECT_EQ(8u * 256u, a.InUse());
    b.DeAllocList(pb);
    // The 32-byte block plus its 4-byte index word.
    EXPECT_EQ(useB - 36, b.InUse());
    // A block whose index word was overwritten with a slot out of range is left alone.
    byte* pc = static_cast<byte*>(a.AllocList(8));
    dword saved;
    // The index word is read from 16 bytes before the returned pointer.
    std::memcpy(&saved, pc - 16, 4);
    dword bogus = 100000;
    std::memcpy(pc - 16, &bogus, 4);
    a.DeAllocList(pc);
    // The 8-byte block and its index word are still counted, because the damaged release was
    // ignored.
    EXPECT_EQ(8u * 256u + 12u, a.InUse());
    // With the index word restored, the same release takes effect.
    std::memcpy(pc - 16, &saved, 4);
    a.DeAllocList(pc);
    EXPECT_EQ(8u * 256u, a.InUse());
}

// ---- One-shot zlib ----

TEST(MemoryZLib, RoundTripAndSizeKeptOnEveryFailure) {
    Bytes text = lzw_samples::text(20000, 1);
    Bytes packed(text.size() + 64);
    dword size = dword(packed.size());
    ASSERT_TRUE(ClassQMemory::CompressZLib(packed.data(), &size, text.data(), dword(text.size())));
    EXPECT_LT(size, text.size() / 2);
    // zlib format: CMF 0x78 and a valid header check.
    EXPECT_EQ(0x78, packed[0]);
    EXPECT_EQ(0, ((packed[0] << 8) | packed[1]) % 31);
    Bytes out(text.size());
    dword outSize = dword(out.size());
    ASSERT_TRUE(ClassQMemory::UnCompressZLib(out.data(), &outSize, packed.data(), size));
    EXPECT_EQ(text.size(), outSize);
    EXPECT_EQ(text, out);

    // Too small a destination: a failure, and the size is what the caller passed.
    dword small = 100;
    EXPECT_FALSE(ClassQMemory::CompressZLib(packed.data(), &small, text.data(), dword(text.size())));
    EXPECT_EQ(100u, small);
    // One byte short of the unpacked size also fails, and the size stays as passed.
    small = dword(text.size() - 1);
    EXPECT_FALSE(ClassQMemory::UnCompressZLib(out.data(), &small, packed.data(), size));
    EXPECT_EQ(text.size() - 1, small);
    // A truncated and a damaged stream.
    dword s2 = dword(out.size());
    EXPECT_FALSE(ClassQMemory::UnCompressZLib(out.data(), &s2, packed.data(), size / 2));
    EXPECT_EQ(out.size(), s2);
    packed[size / 2] ^= 0xFF;
    packed[size / 2 + 1] ^= 0x55;
    EXPECT_FALSE(ClassQMemory::UnCompressZLib(out.data(), &s2, packed.data(), size));
    EXPECT_EQ(out.size(), s2);
    EXPECT_FALSE(ClassQMemory::UnCompressZLib(out.data(), &s2, nullptr, 10));
}

TEST(MemoryZLib, StreamWrapperMatchesOneShotAndEndsOpenStreams) {
    Bytes data = lzw_samples::binary(5000, 3);
    Bytes packed(8000);
    {
        CZLib z;
        // Level 6, a 15-bit window and memory level 8: a standard zlib stream with header and
        // Adler-32 trailer.
        ASSERT_EQ(Z_OK, z.DeflateInit(6, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY));
        z.SetupInput(data.data(), dword(data.size()));
        z.SetupOutput(packed.data(), dword(packed.size()));
        ASSERT_EQ(Z_STREAM_END, z.Deflate(Z_FINISH));
        EXPECT_EQ(data.size(), z.TotalInput());
        // Adler32(0, nullptr, 0) gives the starting value, and summing the whole input from it
        // must match what the stream computed.
        EXPECT_EQ(CZLib::Adler32(CZLib::Adler32(0, nullptr, 0), data.data(), dword(data.size())), z.Adler());
        dword packedSize = z.TotalOutput();
        // The deflate stream is ended here; the inflate stream below is not.
        EXPECT_EQ(Z_OK, z.DeflateEnd());

        CZLib in;
        ASSERT_EQ(Z_OK, in.InflateInit(15));
        Bytes out(data.size());
        in.SetupInput(packed.data(), packedSize);
        in.SetupOutput(out.data(), dword(out.size()));
        EXPECT_EQ(Z_STREAM_END, in.Inflate(Z_FINISH));
        EXPECT_EQ(data, out);
        // Left open on purpose: the destructor must release zlib's state (the leak checker of
        // the sanitizer build watches this).
    }
    dword size = dword(packed.size());
    EXPECT_EQ(Z_OK, CZLib::Compress(packed.data(), &size, data.data(), dword(data.size()), 9));
    Bytes out(data.size());
    dword outSize = dword(out.size());
    EXPECT_EQ(Z_OK, CZLib::Uncompress(out.data(), &outSize, packed.data(), size));
    EXPECT_EQ(data, out);
    EXPECT_EQ(dword(crc32(0, data.data(), uInt(data.size()))),
              CZLib::Crc32(0, data.data(), dword(data.size())));
}

// ---- LZW ----

// The packer written straight from the block format's rules: a linear dictionary scan with the
// cheap tests first. Compress must produce the very same bytes and the same verdict.
struct ReferenceResult {
    // ok tells whether the block was finished; resets counts how often the dictionary emptied.
    bool ok;
    Bytes block;
    int resets;
};

ReferenceResult referenceCompress(const Bytes& in) {
    // Sized to the larger of the input and 18, plus 4. Bytes 0..15 stay zero except the two size
    // fields written at the end.
    ReferenceResult r{false, Bytes(std::max<size_t>(in.size(), 18) + 4, 0), 0};
    const dword n = dword(in.size());
    // Entry i is the phrase of len[i] bytes at in[start[i]], with code 256 + i; codes below 256
    // are the bytes themselves.
    std::vector<dword> start;
    std::vector<dword> len;
    // w is the code width, starting at 9, and limit the count at which it grows. s is the write
    // position after the 16-byte header, and acc and bits hold a partial byte.
    dword w = 9, limit = 512, s = 16, acc = 0, bits = 0;
    // Appends the w low bits of code, most significant first, writing out each full byte.
    auto emit = [&](dword code) {
        for (int i = int(w) - 1; i >= 0; --i) {
            acc = (acc << 1) | ((code >> i) & 1);
            if (++bits == 8) {
                r.block[s++] = byte(acc);
                acc = 0;
                bits = 0;
            }
        }
    };
    // The current phrase P starts as the first byte, coded as its own value; reading in[0] needs
    // at least one input byte.
    dword pStart = 0, pLen = 1, code = in[0];
    for (dword p = 1; p < n; ++p) {
        dword qLen = pLen + 1; // Q = in[pStart .. p]
        bool hit = false;
        // Only phrases of up to 191 bytes are searched for an extension; a 192-byte Q is added as
        // a new entry and ends the phrase, so no entry exceeds 192 bytes.
        if (qLen <= 191) {
            for (size_t i = 0; i < start.size(); ++i) {
                if (len[i] != qLen) continue;
                if (in[start[i] + qLen - 1] != in[p]) continue;
                if (in[start[i]] != in[pStart]) continue;
                if (std::memcmp(&in[start[i]], &in[pStart], qLen) != 0) continue;
                code = 256 + dword(i);
                pLen = qLen;
                hit = true;
                break;
            }
        }
        // A hit extends P to Q and moves on with no output.
        if (hit) continue;
        // An entry is recorded only while 256 + entries stays within 4000, so there are at most
        // 3745 entries.
        if (start.size() + 256 <= 4000) {
            start.push_back(p - qLen + 1);
            len.push_back(qLen);
        }
        // P's code goes out at the current width, before the reset or widening below applies.
        emit(code);
        // When entries + 255 reach 4000, at 3745 entries, the dictionary empties and the width
        // drops to 9, so the next code is a plain byte.
        if (start.size() + 255 >= 4000) {
            start.clear();
            len.clear();
            w = 9;
            limit = 512;
            ++r.resets;
        }
        // Once the entry with code 512 has been added, 257 + 255 = 512 reaches the limit, so w
        // becomes 10 and limit 1024.
        if (start.size() + 255 >= limit) {
            ++w;
            limit *= 2;
        }
        // The byte that missed starts the next phrase.
        pStart = p;
        pLen = 1;
        code = in[p];
        // Once the write position plus 6 reaches the input size, packing stops with ok false and
        // the block cut to what was written.
        if (s + 6 >= n) {
            r.block.resize(s);
            return r;
        }
    }
    emit(code);
    // The last partial byte is padded with zeros in its low bits.
    if (bits) r.block[s++] = byte(acc << (8 - bits));
    r.block.resize(s);
    // Bytes 8..11 take the block size including the header, and 12..15 the unpacked size, both
    // little-endian.
    for (int i = 0; i < 4; ++i) {
        r.block[8 + i] = byte(s >> (8 * i));
        r.block[12 + i] = byte(n >> (8 * i));
    }
    r.ok = true;
    return r;
}

struct Packed {
    bool ok;
    Bytes block;
};

// Runs the real packer into a buffer filled with 0xEE, so bytes it leaves alone stay visible, and
// cuts the block to the size reported.
Packed pack(const Bytes& in) {
    ClassQMemory m;
    Bytes out(std::max<size_t>(in.size(), 18) + 16, 0xEE);
    dword size = 0;
    bool ok = m.Compress(out.data(), &size, in.data(), dword(in.size()));
    out.resize(size);
    return {ok, out};
}

// Returns the unpacked bytes, or none on failure, and sets *ok to the verdict; a zero size still
// gets a one-byte buffer.
Bytes unpackExact(const Bytes& block, dword unpacked, bool* ok) {
    ClassQMemory m;
    // Exactly the capacity, on the heap, so that the sanitizer build sees any overrun.
    std::unique_ptr<byte[]> out(new byte[unpacked ? unpacked : 1]);
    dword size = unpacked;
    *ok = m.UnCompress(out.get(), &size, block.data(), dword(block.size()));
    return Bytes(out.get(), out.get() + (*ok ? size : 0));
}

struct Sample {
    const char* name;
    Bytes data;
    // The fewest dictionary resets the reference must report for this sample.
    int minResets;
};

std::vector<Sample> samples() {
    Bytes run(40000, 'x');
    Bytes alternating;
    for (int i = 0; i < 3000; ++i)
        alternating.push_back(byte(i % 2 ? 0 : 255));
    return {
        {"text", lzw_samples::text(60000, 7), 2},
        {"binary", lzw_samples::binary(30000, 11), 1},
        {"picture", lzw_samples::picture(320, 240, 5), 1},
        {"run", run, 0},
        {"alternating", alternating, 0},
        {"long matches", lzw_samples::repeats(40000, 13), 0},
        {"small text", lzw_samples::text(200, 9), 0},
    };
}

TEST(MemoryLZW, PackerMatchesTheReferenceByteForByte) {
    for (const Sample& s : samples()) {
        SCOPED_TRACE(s.name);
        ReferenceResult ref = referenceCompress(s.data);
        Packed got = pack(s.data);
        ASSERT_TRUE(ref.ok);
        EXPECT_GE(ref.resets, s.minResets);
        ASSERT_TRUE(got.ok);
        ASSERT_EQ(ref.block.size(), got.block.size());
        // Bytes 0-7 are not written by the packer, nor read by the unpacker.
        EXPECT_TRUE(std::equal(ref.block.begin() + 8, ref.block.end(), got.block.begin() + 8));
        EXPECT_EQ(Bytes(8, 0xEE), Bytes(got.block.begin(), got.block.begin() + 8));
        // Other values in the unused bytes show the unpacker ignores them.
        for (size_t i = 0; i < 8; ++i)
            got.block[i] = byte(0x5A + 31 * i);
        bool ok = false;
        Bytes back = unpackExact(got.block, dword(s.data.size()), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(s.data, back);
    }
}

TEST(MemoryLZW, VerdictOnShortAndIncompressibleInputMatchesTheReference) {
    std::mt19937 rng(42);
    // Sizes 23 to 25 straddle the point where one code already ends the attempt; the kinds are
    // random bytes, three letters and one repeated letter.
    for (dword n : {1u, 2u, 3u, 23u, 24u, 25u, 40u, 100u, 1000u, 5000u}) {
        for (int kind = 0; kind < 3; ++kind) {
            Bytes in(n);
            for (byte& b : in)
                b = kind == 0 ? byte(rng()) : kind == 1 ? byte('a' + rng() % 3) : 'q';
            ReferenceResult ref = referenceCompress(in);
            Packed got = pack(in);
            SCOPED_TRACE("n " + std::to_string(n) + " kind " + std::to_string(kind));
            ASSERT_EQ(ref.ok, got.ok);
            ASSERT_EQ(ref.block.size(), got.block.size());
            // For 2 to 23 bytes, the first 9-bit code leaves s at 17, and 17 + 6 reaches n, so
            // packing stops after that code.
            if (n >= 2 && n <= 23) {
                EXPECT_FALSE(got.ok);
                EXPECT_EQ(17u, got.block.size()); // one code written at offset 16
            }
            if (got.ok) {
                bool ok = false;
                EXPECT_EQ(in, unpackExact(got.block, n, &ok));
                EXPECT_TRUE(ok);
            }
        }
    }
    // A single byte never enters the loop and always packs: one 9-bit code in two bytes, 18 in
    // all.
    Packed one = pack(Bytes{0xC3});
    ASSERT_TRUE(one.ok);
    ASSERT_EQ(18u, one.block.size());
    // 0xC3 in 9 bits, most significant first, zero padded.
    EXPECT_EQ(0x61, one.block[16]);
    EXPECT_EQ(0x80, one.block[17]);
    // Header fields: 18 bytes of block, 1 byte unpacked.
    EXPECT_EQ(18, one.block[8]);
    EXPECT_EQ(1, one.block[12]);
}

TEST(MemoryLZW, RunDecodesThroughTheEntryNotYetDefined) {
    // "aaaa...": the second code is 256, the entry the decoder has not made yet.
    Bytes in(100, 'a');
    Packed got = pack(in);
    ASSERT_TRUE(got.ok);
    // Bytes 17 and 18 hold stream bits 8 to 23; shifting out the low 6 and keeping 9 bits leaves
    // bits 9 to 17, the second code.
    dword second = ((dword(got.block[17]) << 8 | got.block[18]) >> 6) & 0x1FF;
    EXPECT_EQ(256u, second);
    bool ok = false;
    EXPECT_EQ(in, unpackExact(got.block, 100, &ok));
    EXPECT_TRUE(ok);
}

TEST(MemoryLZW, DictionaryEmptiesAtTheSameCodeOnBothSides) {
    // After 3745 entries the packer resets; the code that follows is a plain byte in 9 bits.
    // The reference counts resets, and a round trip through a reset proves the decoder agrees.
    Bytes data = lzw_samples::text(80000, 21);
    ReferenceResult ref = referenceCompress(data);
    ASSERT_TRUE(ref.ok);
    EXPECT_GE(ref.resets, 3);
    bool ok = false;
    EXPECT_EQ(data, unpackExact(ref.block, dword(data.size()), &ok));
    EXPECT_TRUE(ok);
}

TEST(MemoryLZW, HeaderOnlyBlocks) {
    ClassQMemory m;
    // A header alone, with a total size of 16 and an unpacked size of 0.
    byte header[16] = {0};
    header[8] = 16;
    byte out[4] = {9, 9, 9, 9};
    dword size = 4;
    EXPECT_TRUE(m.UnCompress(out, &size, header, 16));
    EXPECT_EQ(0u, size);
    // A header promising data that is not there is a failure (and nothing is written).
    header[12] = 3;
    size = 4;
    EXPECT_FALSE(m.UnCompress(out, &size, header, 16));
    EXPECT_EQ(9, out[0]);
    // Shorter than a header, null or empty source.
    size = 4;
    EXPECT_FALSE(m.UnCompress(out, &size, header, 15));
    EXPECT_EQ(4u, size);
    EXPECT_FALSE(m.UnCompress(out, &size, nullptr, 20));
    EXPECT_FALSE(m.UnCompress(out, &size, header, 0));
    // Compress also refuses a null or empty source.
    EXPECT_FALSE(m.Compress(out, &size, nullptr, 4));
    EXPECT_FALSE(m.Compress(out, &size, header, 0));
}

TEST(MemoryLZW, EveryTruncationAndShortCapacityFailsWithoutOverrun) {
    Bytes data = lzw_samples::text(3000, 4);
    Packed got = pack(data);
    ASSERT_TRUE(got.ok);
    const dword n = dword(data.size());
    // Every prefix of the block, from empty to one byte short, must fail.
    for (size_t cut = 0; cut < got.block.size(); ++cut) {
        Bytes part(got.block.begin(), got.block.begin() + long(cut));
        bool ok = true;
        unpackExact(part, n, &ok);
        ASSERT_FALSE(ok) << "cut at " << cut;
        // The size field still says the whole block: the reader stops at the input's end.
    }
    // A header that claims less than is passed: only the claimed part is read.
    Bytes shortened = got.block;
    // The whole block is passed, but it claims three bytes less, which cuts off its last codes.
    dword claim = dword(got.block.size() - 3);
    for (int i = 0; i < 4; ++i)
        shortened[8 + i] = byte(claim >> (8 * i));
    bool ok = true;
    unpackExact(shortened, n, &ok);
    EXPECT_FALSE(ok);
    // Capacity below the unpacked size.
    for (dword cap : {0u, 1u, n / 2, n - 1}) {
        ClassQMemory m;
        std::unique_ptr<byte[]> out(new byte[cap ? cap : 1]);
        dword size = cap;
        EXPECT_FALSE(m.UnCompress(out.get(), &size, got.block.data(), dword(got.block.size()))) << cap;
    }
}

TEST(MemoryLZW, DamagedStreamsFail) {
    Packed got = pack(lzw_samples::text(2000, 8));
    ASSERT_TRUE(got.ok);
    struct Damage {
        const char* what;
        size_t at;
        byte value;
    } damages[] = {
        {"first code above a byte", 16, 0xFF}, // 9-bit code 0x1FF as the first code
        {"code far beyond the dictionary", 17, 0x7F},
        {"total below the header", 8, 3},
    };
    for (const Damage& d : damages) {
        Bytes bad = got.block;
        bad[d.at] = d.value;
        // For the total-size damage, the upper three bytes are cleared too, making it 3, below the
        // 16-byte header.
        if (d.at == 8) bad[9] = bad[10] = bad[11] = 0;
        bool ok = true;
        unpackExact(bad, 2000, &ok);
        EXPECT_FALSE(ok) << d.what;
    }
}

TEST(MemoryLZW, PhrasesEndAt192Bytes) {
    // A hand-made stream of 9-bit codes: 'a', then each time the entry not yet defined, so the
    // phrases grow by one byte a code. The packer never makes a phrase above 192 bytes; a stream
    // that asks for one is damaged, whatever room the destination has.
    auto chain = [](dword longest) {
        // The 16 header bytes come first, and their size fields are filled in once the stream is
        // complete.
        Bytes block(16, 0);
        dword acc = 0, bits = 0, unpacked = 0;
        // Appends a 9-bit code most significant bit first and keeps only the bits not yet written.
        auto put = [&](dword code) {
            acc = (acc << 9) | code;
            bits += 9;
            while (bits >= 8) {
                bits -= 8;
                block.push_back(byte(acc >> bits));
            }
            acc &= (1u << bits) - 1;
        };
        put('a');
        unpacked = 1;
        for (dword length = 2; length <= longest; ++length) {
            // Code 256 + length - 2 is the entry the decoder is about to make, the previous phrase
            // plus its first byte. So 256 yields "aa", 257 yields "aaa", and each phrase is one
            // 'a' longer.
            put(256 + length - 2);
            unpacked += length;
        }
        if (bits) block.push_back(byte(acc << (8 - bits)));
        for (int i = 0; i < 4; ++i) {
            block[8 + i] = byte(dword(block.size()) >> (8 * i));
            block[12 + i] = byte(unpacked >> (8 * i));
        }
        return std::make_pair(block, unpacked);
    };
    // With longest 193 the last code asks for a 193-byte phrase, one above the largest allowed,
    // and must fail.
    for (dword longest : {191u, 192u, 193u}) {
        SCOPED_TRACE(longest);
        auto made = chain(longest);
        bool ok = false;
        Bytes out = unpackExact(made.first, made.second, &ok);
        EXPECT_EQ(longest <= 192, ok);
        if (ok) {
            EXPECT_EQ(Bytes(made.second, 'a'), out);
        }
    }
}

TEST(MemoryLZW, RandomBlocksNeverReachTheirPromisedSize) {
    std::mt19937 rng(7);
    for (int round = 0; round < 300; ++round) {
        dword n = 16 + rng() % 300;
        Bytes block(n);
        for (byte& b : block)
            b = byte(rng());
        // Each code is at least 9 bits and yields at most 192 bytes: this size is out of reach.
        dword unpacked = n * 200;
        for (int i = 0; i < 4; ++i) {
            // Two rounds in three store the true block size, and the third stores a random one.
            block[8 + i] = byte((round % 3 ? n : rng()) >> (8 * i));
            block[12 + i] = byte(unpacked >> (8 * i));
        }
        bool ok = true;
        unpackExact(block, unpacked, &ok);
        ASSERT_FALSE(ok) << "round " << round;
    }
}

TEST(MemoryLZW, DictionaryStepsOnTheirOwn) {
    ClassQMemory m;
    const byte data[] = "abcabcd";
    // FindString returns one more than the code, or 0 when absent. A single byte is always found,
    // so 'x' gives 121, and the first entry, code 256, gives 257.
    EXPECT_EQ(byte('x') + 1u, m.FindString(data, reinterpret_cast<const byte*>("x"), 1));
    EXPECT_EQ(0u, m.FindString(data, data, 2));
    m.AddCmpString(data, 0, 2);  // "ab"
    m.AddUCmpString(data, 1, 3); // "bca"
    m.AddCmpString(data, 3, 2);  // "ab" again: the lower index wins
    EXPECT_EQ(3u, m.EntryCount());
    EXPECT_EQ(257u, m.FindString(data, reinterpret_cast<const byte*>("ab"), 2));
    EXPECT_EQ(258u, m.FindString(data, reinterpret_cast<const byte*>("bca"), 3));
    EXPECT_EQ(0u, m.FindString(data, reinterpret_cast<const byte*>("bcd"), 3));
    byte out[200];
    dword length = 99;
    // GetString takes the code itself: 257 is the second entry, "bca", and the length comes back
    // through the pointer.
    m.GetString(data, out, &length, 257);
    ASSERT_EQ(3u, length);
    EXPECT_EQ(0, std::memcmp(out, "bca", 3));
    m.GetString(data, out, &length, 'z');
    ASSERT_EQ(1u, length);
    EXPECT_EQ('z', out[0]);
    // 259 lies past the three entries, codes 256 to 258, so it yields an empty string.
    m.GetString(data, out, &length, 259);
    EXPECT_EQ(0u, length);
}

} // namespace
