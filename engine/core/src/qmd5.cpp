// MD5 digests of the text toolkit (RFC 1321), written as 32 lower-case hexadecimal digits.
#include <cstring>

#include "qbyteorder.h"
#include "qstd.h"

using qbyteorder::load32;

namespace {

// n must be 1 to 31, as every step shift is; 0 would shift by 32, which C++ leaves undefined.
inline dword rotl(dword x, int n) {
    return (x << n) | (x >> (32 - n));
}

// F picks each bit from y where x has a 1 and from z elsewhere, written with xor to save an
// operation; G makes the same choice with z as the selector.
#define QMD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define QMD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define QMD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define QMD5_I(x, y, z) ((y) ^ ((x) | ~(z)))
// Expands to two statements with no braces, so a step must never be the lone body of an if or
// loop; each adds f, the message word and the constant, rotates, then adds b.
#define QMD5_STEP(f, a, b, c, d, x, s, ac)                                                                   \
    a += f(b, c, d) + (x) + dword(ac);                                                                       \
    a = rotl(a, s) + b;

// One 0x80 byte followed by zeros: the single 1 bit that ends the message, then filler.
const byte kPadding[64] = {0x80};

} // namespace

// count is the message length in bits as a 64-bit value, low word first; state is the four running
// registers.
void ClassQStd::MD5Init(dword* count, dword* state) {
    count[0] = count[1] = 0;
    state[0] = 0x67452301u;
    state[1] = 0xefcdab89u;
    state[2] = 0x98badcfeu;
    state[3] = 0x10325476u;
}

// n counts bytes and must be a multiple of 4; each word is written low byte first.
void ClassQStd::MD5Encode(byte* output, const dword* input, dword n) {
    for (dword i = 0, j = 0; j < n; ++i, j += 4) {
        output[j] = byte(input[i]);
        output[j + 1] = byte(input[i] >> 8);
        output[j + 2] = byte(input[i] >> 16);
        output[j + 3] = byte(input[i] >> 24);
    }
}

void ClassQStd::MD5Decode(dword* output, const byte* input, dword n) {
    for (dword i = 0, j = 0; j < n; ++i, j += 4)
        output[i] = load32(input + j);
}

// Folds one 64-byte block into state; the block may sit at any alignment, since words are loaded
// bytewise.
void ClassQStd::MD5Transform(const byte* block, dword* state) {
    dword a = state[0], b = state[1], c = state[2], d = state[3];
    dword x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = load32(block + 4 * i);

    // Four rounds of sixteen steps: the registers change roles each step, and each round reads all
    // 16 words in its own order.
    QMD5_STEP(QMD5_F, a, b, c, d, x[0], 7, 0xd76aa478)
    QMD5_STEP(QMD5_F, d, a, b, c, x[1], 12, 0xe8c7b756)
    QMD5_STEP(QMD5_F, c, d, a, b, x[2], 17, 0x242070db)
    QMD5_STEP(QMD5_F, b, c, d, a, x[3], 22, 0xc1bdceee)
    QMD5_STEP(QMD5_F, a, b, c, d, x[4], 7, 0xf57c0faf)
    QMD5_STEP(QMD5_F, d, a, b, c, x[5], 12, 0x4787c62a)
    QMD5_STEP(QMD5_F, c, d, a, b, x[6], 17, 0xa8304613)
    QMD5_STEP(QMD5_F, b, c, d, a, x[7], 22, 0xfd469501)
    QMD5_STEP(QMD5_F, a, b, c, d, x[8], 7, 0x698098d8)
    QMD5_STEP(QMD5_F, d, a, b, c, x[9], 12, 0x8b44f7af)
    QMD5_STEP(QMD5_F, c, d, a, b, x[10], 17, 0xffff5bb1)
    QMD5_STEP(QMD5_F, b, c, d, a, x[11], 22, 0x895cd7be)
    QMD5_STEP(QMD5_F, a, b, c, d, x[12], 7, 0x6b901122)
    QMD5_STEP(QMD5_F, d, a, b, c, x[13], 12, 0xfd987193)
    QMD5_STEP(QMD5_F, c, d, a, b, x[14], 17, 0xa679438e)
    QMD5_STEP(QMD5_F, b, c, d, a, x[15], 22, 0x49b40821)

    QMD5_STEP(QMD5_G, a, b, c, d, x[1], 5, 0xf61e2562)
    QMD5_STEP(QMD5_G, d, a, b, c, x[6], 9, 0xc040b340)
    QMD5_STEP(QMD5_G, c, d, a, b, x[11], 14, 0x265e5a51)
    QMD5_STEP(QMD5_G, b, c, d, a, x[0], 20, 0xe9b6c7aa)
    QMD5_STEP(QMD5_G, a, b, c, d, x[5], 5, 0xd62f105d)
    QMD5_STEP(QMD5_G, d, a, b, c, x[10], 9, 0x02441453)
    QMD5_STEP(QMD5_G, c, d, a, b, x[15], 14, 0xd8a1e681)
    QMD5_STEP(QMD5_G, b, c, d, a, x[4], 20, 0xe7d3fbc8)
    QMD5_STEP(QMD5_G, a, b, c, d, x[9], 5, 0x21e1cde6)
    QMD5_STEP(QMD5_G, d, a, b, c, x[14], 9, 0xc33707d6)
    QMD5_STEP(QMD5_G, c, d, a, b, x[3], 14, 0xf4d50d87)
    QMD5_STEP(QMD5_G, b, c, d, a, x[8], 20, 0x455a14ed)
    QMD5_STEP(QMD5_G, a, b, c, d, x[13], 5, 0xa9e3e905)
    QMD5_STEP(QMD5_G, d, a, b, c, x[2], 9, 0xfcefa3f8)
    QMD5_STEP(QMD5_G, c, d, a, b, x[7], 14, 0x676f02d9)
    QMD5_STEP(QMD5_G, b, c, d, a, x[12], 20, 0x8d2a4c8a)

    QMD5_STEP(QMD5_H, a, b, c, d, x[5], 4, 0xfffa3942)
    QMD5_STEP(QMD5_H, d, a, b, c, x[8], 11, 0x8771f681)
    QMD5_STEP(QMD5_H, c, d, a, b, x[11], 16, 0x6d9d6122)
    QMD5_STEP(QMD5_H, b, c, d, a, x[14], 23, 0xfde5380c)
    QMD5_STEP(QMD5_H, a, b, c, d, x[1], 4, 0xa4beea44)
    QMD5_STEP(QMD5_H, d, a, b, c, x[4], 11, 0x4bdecfa9)
    QMD5_STEP(QMD5_H, c, d, a, b, x[7], 16, 0xf6bb4b60)
    QMD5_STEP(QMD5_H, b, c, d, a, x[10], 23, 0xbebfbc70)
    QMD5_STEP(QMD5_H, a, b, c, d, x[13], 4, 0x289b7ec6)
    QMD5_STEP(QMD5_H, d, a, b, c, x[0], 11, 0xeaa127fa)
    QMD5_STEP(QMD5_H, c, d, a, b, x[3], 16, 0xd4ef3085)
    QMD5_STEP(QMD5_H, b, c, d, a, x[6], 23, 0x04881d05)
    QMD5_STEP(QMD5_H, a, b, c, d, x[9], 4, 0xd9d4d039)
    QMD5_STEP(QMD5_H, d, a, b, c, x[12], 11, 0xe6db99e5)
    QMD5_STEP(QMD5_H, c, d, a, b, x[15], 16, 0x1fa27cf8)
    QMD5_STEP(QMD5_H, b, c, d, a, x[2], 23, 0xc4ac5665)

    QMD5_STEP(QMD5_I, a, b, c, d, x[0], 6, 0xf4292244)
    QMD5_STEP(QMD5_I, d, a, b, c, x[7], 10, 0x432aff97)
    QMD5_STEP(QMD5_I, c, d, a, b, x[14], 15, 0xab9423a7)
    QMD5_STEP(QMD5_I, b, c, d, a, x[5], 21, 0xfc93a039)
    QMD5_STEP(QMD5_I, a, b, c, d, x[12], 6, 0x655b59c3)
    QMD5_STEP(QMD5_I, d, a, b, c, x[3], 10, 0x8f0ccc92)
    QMD5_STEP(QMD5_I, c, d, a, b, x[10], 15, 0xffeff47d)
    QMD5_STEP(QMD5_I, b, c, d, a, x[1], 21, 0x85845dd1)
    QMD5_STEP(QMD5_I, a, b, c, d, x[8], 6, 0x6fa87e4f)
    QMD5_STEP(QMD5_I, d, a, b, c, x[15], 10, 0xfe2ce6e0)
    QMD5_STEP(QMD5_I, c, d, a, b, x[6], 15, 0xa3014314)
    QMD5_STEP(QMD5_I, b, c, d, a, x[13], 21, 0x4e0811a1)
    QMD5_STEP(QMD5_I, a, b, c, d, x[4], 6, 0xf7537e82)
    QMD5_STEP(QMD5_I, d, a, b, c, x[11], 10, 0xbd3af235)
    QMD5_STEP(QMD5_I, c, d, a, b, x[2], 15, 0x2ad7d2bb)
    QMD5_STEP(QMD5_I, b, c, d, a, x[9], 21, 0xeb86d391)

    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void ClassQStd::MD5Update(const void* data, dword n, dword* count, dword* state, byte* buffer) {
    const byte* input = static_cast<const byte*>(data);
    // Bytes already waiting in buffer: the bit count divided by 8, modulo 64.
    dword index = (count[0] >> 3) & 0x3F;
    // Adds n * 8 to the 64-bit count: a wrapped low word carries one, and n >> 29 holds the bits
    // of n * 8 above 32, so n = 0x20000000 adds 0 low and 1 high.
    dword low = count[0] + (n << 3);
    if (low < count[0]) ++count[1];
    count[0] = low;
    count[1] += n >> 29;

    dword partLength = 64 - index;
    dword i = 0;
    // With 60 bytes buffered and n = 100, 4 bytes complete the buffer's block, bytes 4..67 go
    // straight from input, and the last 32 are kept for later.
    if (n >= partLength) {
        std::memcpy(buffer + index, input, partLength);
        MD5Transform(buffer, state);
        for (i = partLength; i + 63 < n; i += 64)
            MD5Transform(input + i, state);
        index = 0;
    }
    if (n > i) std::memcpy(buffer + index, input + i, n - i);
}

void ClassQStd::MD5Finalize(char* text, byte* buffer, dword* count, dword* state) {
    byte bits[8];
    // The length is taken before padding, because the padding updates count too.
    MD5Encode(bits, count, 8);
    dword index = (count[0] >> 3) & 0x3F;
    // Pads to 56 mod 64 so the 8 length bytes finish a block: index 56 takes 64 bytes of padding,
    // index 10 takes 46.
    dword padLength = index < 56 ? 56 - index : 120 - index;
    MD5Update(kPadding, padLength, count, state, buffer);
    MD5Update(bits, 8, count, state, buffer);
    byte digest[16];
    MD5Encode(digest, state, 16);
    static const char hex[] = "0123456789abcdef";
    for (int i = 0; i < 16; ++i) {
        text[2 * i] = hex[digest[i] >> 4];
        text[2 * i + 1] = hex[digest[i] & 15];
    }
    // text must hold 33 chars: 32 digits and the terminator.
    text[32] = 0;
}

void ClassQStd::MD5Data(char* text, const void* data, dword n) {
    dword count[2], state[4];
    byte buffer[64];
    MD5Init(count, state);
    // An empty input skips the update, so data may be null when n is 0.
    if (n) MD5Update(data, n, count, state, buffer);
    MD5Finalize(text, buffer, count, state);
}

void ClassQStd::MD5Str(char* text, const char* string) {
    MD5Data(text, string, StrLen(string));
}

// Each 16-bit unit is hashed as its low byte then its high byte, staged up to 128 units at a time,
// so the digest equals MD5Data over the text's little-endian bytes without terminator.
void ClassQStd::MD5Str(char* text, const wchar16* string) {
    dword count[2], state[4];
    byte buffer[64];
    MD5Init(count, state);
    dword n = StrLen(string);
    byte pairs[256];
    for (dword i = 0; i < n;) {
        dword chunk = 0;
        for (; chunk < sizeof pairs && i < n; chunk += 2, ++i) {
            pairs[chunk] = byte(string[i]);
            pairs[chunk + 1] = byte(string[i] >> 8);
        }
        MD5Update(pairs, chunk, count, state, buffer);
    }
    MD5Finalize(text, buffer, count, state);
}
