// Pack reading speed. Each case has its reference in this program, so the ratios hold across
// machines: the name search with the index against without it, and a zlib entry read through the
// pack against zlib's uncompress of the very same stored bytes already in memory (the difference
// is the cost of the file reads).
#include <benchmark/benchmark.h>
#include <strings.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qfile.h"
#include "qmemory.h"

namespace {

const int kEntries = 1000;

// Zero-padded to four digits: 7 gives entry0007.dat.
std::string Name(int i) {
    char text[32];
    snprintf(text, sizeof(text), "entry%04d.dat", i);
    return text;
}

// Word indices come from (i * 7 + i / 5) % 6: i = 0, 1, 2 give ship, boss, laser. The result is
// cut to exactly n bytes, possibly mid-word.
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
    // The zlib entry's original size, 262144 bytes; both zlib cases check against it.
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
        // The stored bytes are read straight from the file at dataOffset, so the reference
        // decompresses exactly what the pack holds; the abort ensures entry 0 really is zlib.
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

// Built on the first call, before any timed loop, and destroyed at program exit.
Fixture& Data() {
    static Fixture f;
    return f;
}

// Each round reads all 1000 entries by name. With withIndex, PackBuildIndex runs on the open pack
// first and its buffer is kept until after Close.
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
            // Every entry's buffer comes from PackGetFileData and is freed here, so allocation and
            // release are part of each round's time.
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
        // Entry 0 is taken by number rather than by name; a size other than the 262144 original
        // bytes aborts.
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
        // size is reset every round because uncompress overwrites it with the length produced.
        uLongf size = f.unpacked;
        if (uncompress(out.data(), &size, f.stored.data(), f.stored.size()) != Z_OK) abort();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * f.unpacked);
}

// A pack of 100,000 one-byte entries, written directly (adding them one by one rewrites the table
// each time): the name index's build and one lookup through it, beside a scan of the index's
// names, which is what a lookup costs without the hash.
const dword kLarge = 100000;

// Six zero-padded digits cover 0 to 99999: 42 gives level000042.dat.
std::string LargeName(dword i) {
    char text[32];
    snprintf(text, sizeof(text), "level%06u.dat", i);
    return text;
}

// Header: the 8-byte magic at 0, header size at 8, version at 12, entry count at 16, checksum at
// 20. Each entry is a record whose first word is its size, its name at 4 and both sizes at 72 and
// 76 set to 1, followed by one data byte 'x'; the table of record offsets goes last.
const std::string& LargePack() {
    static const std::string path = [] {
        std::string p = Data().folder + "/large.qpk";
        std::string bytes(QPK_HEADER_SIZE, '\0'), table;
        auto put32 = [](std::string& s, size_t at, dword v) {
            for (int i = 0; i < 4; ++i)
                s[at + i] = char(v >> (8 * i));
        };
        memcpy(&bytes[0], "QPK2FREE", 8);
        put32(bytes, 8, QPK_HEADER_SIZE);
        bytes[12] = char(QPK_VERSION);
        put32(bytes, 16, kLarge);
        std::string word(4, '\0');
        for (dword i = 0; i < kLarge; ++i) {
            std::string rec(QPK_RECORD_SIZE, '\0');
            put32(rec, 0, QPK_RECORD_SIZE);
            const std::string name = LargeName(i);
            memcpy(&rec[4], name.data(), name.size());
            put32(rec, 72, 1);
            put32(rec, 76, 1);
            // The offset is taken before the record is appended, so it is where this record
            // begins: the first is QPK_HEADER_SIZE, the next QPK_HEADER_SIZE + QPK_RECORD_SIZE +
            // 1.
            put32(word, 0, dword(bytes.size()));
            table += word;
            bytes += rec + 'x';
        }
        bytes += table;
        // The checksum is taken over a copy of the header with its field zeroed, then written into
        // the real header.
        std::string h = bytes.substr(0, QPK_HEADER_SIZE);
        put32(h, 20, 0);
        put32(bytes, 20, QFile_QuickChecksum(h.data(), QPK_HEADER_SIZE));
        FILE* f = fopen(p.c_str(), "wb");
        if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) abort();
        fclose(f);
        return p;
    }();
    return path;
}

// Each round builds a new index, does one lookup through it so the first use is counted, and
// detaches it with PackUseIndex(nullptr) before freeing it.
void BM_BuildIndex100k(benchmark::State& state) {
    ClassQFile pack;
    if (!pack.Open(LargePack().c_str(), QFILE_MODE_READ)) abort();
    for (auto _ : state) {
        byte* index = pack.PackBuildIndex();
        if (!index) abort();
        dword found = 0; // the first lookup through a new index
        // The name is upper case while the entries were written lower case, so this also requires
        // the lookup to ignore case.
        if (!pack.PackSearchFile("LEVEL000000.DAT", &found)) abort();
        pack.PackUseIndex(nullptr);
        ClassQMemory::DeAlloc(index);
    }
    pack.Close();
}

void BM_LookupWithIndex100k(benchmark::State& state) {
    ClassQFile pack;
    if (!pack.Open(LargePack().c_str(), QFILE_MODE_READ)) abort();
    byte* index = pack.PackBuildIndex();
    std::vector<std::string> names;
    // Every 7919th entry, 0 to 95028: thirteen names spread across the table, visited in turn.
    for (dword i = 0; i < kLarge; i += 7919)
        names.push_back(LargeName(i));
    size_t k = 0;
    for (auto _ : state) {
        dword found = 0;
        if (!pack.PackSearchFile(names[k].c_str(), &found)) abort();
        benchmark::DoNotOptimize(found);
        k = (k + 1) % names.size();
    }
    pack.Close();
    ClassQMemory::DeAlloc(index);
}

// The reference: a scan over the 64-byte names of the index for the middle of the table.
void BM_ScanIndexNames100k(benchmark::State& state) {
    // The pack is closed right after the build, since only the index buffer is scanned, each name
    // at a 64-byte stride; strcasecmp ignores case like the lookup. The target is entry 50000, so
    // each round compares 50001 names.
    ClassQFile pack;
    if (!pack.Open(LargePack().c_str(), QFILE_MODE_READ)) abort();
    byte* index = pack.PackBuildIndex();
    pack.Close();
    const std::string name = LargeName(kLarge / 2);
    for (auto _ : state) {
        dword i = 0;
        while (i < kLarge && strcasecmp(reinterpret_cast<char*>(index) + size_t(i) * 64, name.c_str()) != 0)
            ++i;
        benchmark::DoNotOptimize(i);
    }
    ClassQMemory::DeAlloc(index);
}

BENCHMARK(BM_ReadByNameWithoutIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadByNameWithIndex)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibEntryThroughPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZlibUncompressReference)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BuildIndex100k)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LookupWithIndex100k)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ScanIndexNames100k)->Unit(benchmark::kMicrosecond);

} // namespace
