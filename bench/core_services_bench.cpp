// The engine's LZW codec against zlib at level 6 on the same inputs, and its MD5 against
// OpenSSL's. Throughput counts the unpacked bytes; "ratio" is packed size / unpacked size.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

#include "lzw_samples.h"
#include "qmemory.h"
#include "qstd.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Each input is built once, on first use, from a fixed seed, so every run and every codec sees the
// same bytes: 256 KiB of text, 256 KiB of binary, and a 320x240 picture. Any index other than 0 or
// 1 gives the picture.
const Bytes& input(int which) {
    static const Bytes text = lzw_samples::text(256 * 1024, 1);
    static const Bytes binary = lzw_samples::binary(256 * 1024, 2);
    static const Bytes picture = lzw_samples::picture(320, 240, 3);
    return which == 0 ? text : which == 1 ? binary : picture;
}

const char* inputName(int which) {
    return which == 0 ? "text" : which == 1 ? "binary" : "picture320x240x16";
}

void LzwEncode(benchmark::State& state) {
    const Bytes& in = input(int(state.range(0)));
    // Gives the packed output 64 bytes of room beyond the input's size.
    Bytes out(in.size() + 64);
    dword size = 0;
    ClassQMemory m;
    for (auto _ : state) {
        // Each call rewrites size, and the last iteration's value feeds the ratio. A failed pack
        // marks the benchmark skipped.
        bool ok = m.Compress(out.data(), &size, in.data(), dword(in.size()));
        if (!ok) state.SkipWithError("did not pack");
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    // For example, 65536 packed bytes from a 262144-byte input gives a ratio of 0.25.
    state.counters["ratio"] = double(size) / double(in.size());
    state.SetLabel(inputName(int(state.range(0))));
}

void LzwDecode(benchmark::State& state) {
    const Bytes& in = input(int(state.range(0)));
    Bytes packed(in.size() + 64), out(in.size());
    dword packedSize = 0;
    ClassQMemory m;
    // Packs once, outside the timed loop, so only unpacking is measured.
    m.Compress(packed.data(), &packedSize, in.data(), dword(in.size()));
    for (auto _ : state) {
        // Reset to the full buffer size before every call.
        dword size = dword(out.size());
        if (!m.UnCompress(out.data(), &size, packed.data(), packedSize))
            state.SkipWithError("did not unpack");
        benchmark::DoNotOptimize(out.data());
    }
    // Checks the last iteration's output against the input after timing, so the check adds no time
    // to the loop.
    if (out != in) state.SkipWithError("round trip differs");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["ratio"] = double(packedSize) / double(in.size());
    state.SetLabel(inputName(int(state.range(0))));
}

void ZlibEncode(benchmark::State& state) {
    const Bytes& in = input(int(state.range(0)));
    // compressBound is zlib's worst-case packed size for this input. compress2 reads size as that
    // capacity and replaces it with the packed length, so size is reset on each iteration.
    Bytes out(compressBound(uLong(in.size())));
    uLongf size = 0;
    for (auto _ : state) {
        size = uLongf(out.size());
        compress2(out.data(), &size, in.data(), uLong(in.size()), 6);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["ratio"] = double(size) / double(in.size());
    state.SetLabel(inputName(int(state.range(0))));
}

void ZlibDecode(benchmark::State& state) {
    const Bytes& in = input(int(state.range(0)));
    Bytes packed(compressBound(uLong(in.size()))), out(in.size());
    uLongf packedSize = uLongf(packed.size());
    // Packed once at level 6, the same level ZlibEncode uses, outside the timed loop.
    compress2(packed.data(), &packedSize, in.data(), uLong(in.size()), 6);
    for (auto _ : state) {
        uLongf size = uLongf(out.size());
        uncompress(out.data(), &size, packed.data(), packedSize);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(in.size()));
    state.counters["ratio"] = double(packedSize) / double(in.size());
    state.SetLabel(inputName(int(state.range(0))));
}

const Bytes& megabyte() {
    // 1 MiB of bytes, each the low 8 bits of an mt19937 draw with seed 9, built once by the
    // immediately invoked lambda.
    static const Bytes data = [] {
        Bytes d(1024 * 1024);
        std::mt19937 rng(9);
        for (uint8_t& b : d)
            b = uint8_t(rng());
        return d;
    }();
    return data;
}

void Md5Engine(benchmark::State& state) {
    const Bytes& data = megabyte();
    char text[QSTD_MD5_TEXT];
    for (auto _ : state) {
        ClassQStd::MD5Data(text, data.data(), dword(data.size()));
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

void Md5OpenSSL(benchmark::State& state) {
    const Bytes& data = megabyte();
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    for (auto _ : state) {
        // One-shot MD5 with OpenSSL's default implementation (null engine).
        EVP_Digest(data.data(), data.size(), digest, &length, EVP_md5(), nullptr);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data.size()));
}

} // namespace

// DenseRange(0, 2) runs arguments 0, 1 and 2: the text, binary and picture inputs.
BENCHMARK(LzwEncode)->DenseRange(0, 2);
BENCHMARK(ZlibEncode)->DenseRange(0, 2);
BENCHMARK(LzwDecode)->DenseRange(0, 2);
BENCHMARK(ZlibDecode)->DenseRange(0, 2);
BENCHMARK(Md5Engine);
BENCHMARK(Md5OpenSSL);
