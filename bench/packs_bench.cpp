// Pack reading speed. Each case has its reference in this program, so the ratios hold across
// machines: the name search with the index against without it, and a zlib entry read through the
// pack against zlib's uncompress of the very same stored bytes already in memory (the difference
// is the cost of the file reads).
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "qfile.h"
#include "qmemory.h"

namespace {

const int kEntries = 1000;

std::string Name(int i) {
    char text[32];
    snprintf(text, sizeof(text), "entry%04d.dat", i);
    return text;
}

std::string Text(size_t n) {
    std::string s;
    const char* words[] = {"ship ", "boss ", "laser ", "level ", "score ", "shield "};
    for (size_t i = 0; s.size() < n; ++i)
        s += words[(i * 7 + i / 5) % 6];
    s.resize(n);
    return s;
}

// Two packs made once in a temporary folder: 1000 small raw entries, and one 256 KB zlib entry.
struct Fixture {
    std::string folder, many, big;
    std::vector<std::string> names;
    std::vector<byte> stored; // the zlib entry's stored bytes
    dword unpacked = 0;
    Fixture() {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qarn-packs-bench-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) abort();
        folder = buf.data();
        many = folder + "/many.qpk";
        big = folder + "/big.qpk";
        ClassQFile pack;
        if (pack.PackNew(many.c_str(), nullptr) != QPK_OK) abort();
        for (int i = 0; i < kEntries; ++i) {
            std::string data = Text(64 + (i * 37) % 200);
            names.push_back(Name(i));
            pack.PackAddFileData(names.back().c_str(), data.data(), static_cast<dword>(data.size()), false,
                                 QPK_METHOD_RAW, 0);
        }
        std::string text = Text(256 * 1024);
        unpacked = static_cast<dword>(text.size());
        if (pack.PackNew(big.c_str(), nullptr) != QPK_OK) abort();
        pack.PackAddFileData("big.txt", text.data(), unpacked, false, QPK_METHOD_ZLIB, 0);
        QPK_FILEINFO info;
        if (!pack.PackGetFileInfo(&info, 0) || info.compression != QPK_METHOD_ZLIB) abort();
        stored.resize(info.storedSize);
        pack.Seek(info.dataOffset);
        if (!pack.Read(stored.data(), info.storedSize)) abort();
        pack.Close();
    }
    ~Fixture() {
        remove(many.c_str());
        remove(big.c_str());
        rmdir(folder.c_str());
    }
};

Fixture& Data() {
    static Fixture f;
    return f;
}

void ReadAllByName(benchmark::State& state, bool withIndex) {
    Fixture& f = Data();
    ClassQFile pack;
    if (!pack.Open(f.many.c_str(), QFILE_MODE_READ)) abort();
    byte* index = withIndex ? pack.PackBuildIndex() : nullptr;
    for (auto _ : state) {
        for (const std::string& name : f.names) {
            byte* data = nullptr;
            dword size = 0;
            if (pack.PackGetFileData(&data, &size, name.c_str()) != QPK_OK) abort();
            benchmark::DoNotOptimize(data);
            ClassQMemory::DeAlloc(data);
        }
    }
    state.SetItemsProcessed(state.iterations() * kEntries);
    pack.Close();
    ClassQMemory::DeAlloc(index);
}

void BM_ReadByNameWithoutIndex(benchmark::State& state) {
    ReadAllByName(state, false);
}
void BM_ReadByNameWithIndex(benchmark::State& state) {
    ReadAllByName(state, true);
}

void BM_ZlibEntryThroughPack(benchmark::State& state) {
    Fixture& f = Data();
    ClassQFile pack;
    if (!pack.Open(f.big.c_str(), QFILE_MODE_READ)) abort();
    for (auto _ : state) {
        byte* data = nullptr;
        dword size = 0;
        if (pack.PackGetFileData(&data, &size, 0) != QPK_OK || size != f.unpacked) abort();
        benchmark::DoNotOptimize(data);
        ClassQMemory::DeAlloc(data);
    }
    state.SetBytesProcessed(state.iterations() * f.unpacked);
}

void BM_ZlibUncompressReference(benchmark::State& state) {
    Fixture& f = Data();
    std::vector<byte> out(f.unpacked);
    for (auto _ : state) {
        uLongf size = f.unpacked;
        if (uncompress(out.data(), &size, f.stored.data(), f.stored.size()) != Z_OK) abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * f.unpacked);
}

BENCHMARK(BM_ReadByNameWithoutIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByNameWithIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibEntryThroughPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibUncompressReference)->Unit(benchmark::kMicrosecond);

} // namespace
