// Pack writes. The engine writes a changed pack beside the old one and renames it over, so that
// no failure can cost an entry; the reference in this program appends in place (the record and
// data where the table was, then the table and the header), which is cheap but leaves a broken
// pack behind a full disk or a kill. The ratio between the two is the price of the safety.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "qfile.h"

namespace {

const int kSmallEntries = 1000;
// 100u << 20 is 104857600 bytes.
const dword kLargeEntry = 100u << 20;

// Creates one unique folder under TMPDIR, or /tmp when TMPDIR is unset or empty, on the first call
// and returns that path afterwards; mkdtemp rewrites the XXXXXX in place, hence the writable,
// NUL-ended buffer.
std::string Folder() {
    static std::string folder;
    if (folder.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qarn-pack-writes-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back(0);
        if (!mkdtemp(buf.data())) abort();
        folder = buf.data();
    }
    return folder;
}

// Lengths run from 64 to 263 bytes of one letter: i = 10 gives 64 + 370 % 200 = 234 bytes of 'k'.
std::string Small(int i) {
    return std::string(64 + (i * 37) % 200, static_cast<char>('a' + i % 26));
}

void Put32(byte* p, dword v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<byte>(v >> (8 * i));
}

// The top byte is widened to dword before its shift because a promoted int shifted by 24 could
// reach the sign bit.
dword Get32(const byte* p) {
    return p[0] | p[1] << 8 | p[2] << 16 | static_cast<dword>(p[3]) << 24;
}

// The reference: a raw entry appended in place to the pack at path.
void AppendInPlace(const std::string& path, const char* name, const std::string& data) {
    // Layout as read here: a header with the entry count at 16 and a checksum at 20, records with
    // their data, then a table of 4-byte record offsets at the file's end. The new record and data
    // overwrite the table, the table is rewritten after them with the new offset appended, and the
    // header goes last.
    FILE* f = fopen(path.c_str(), "r+b");
    if (!f) abort();
    byte header[QPK_HEADER_SIZE];
    if (fread(header, 1, QPK_HEADER_SIZE, f) != QPK_HEADER_SIZE) abort();
    dword count = Get32(header + 16);
    fseeko(f, 0, SEEK_END);
    // The table is the file's last count * 4 bytes: 10 entries end in a 40-byte table.
    dword tableStart = static_cast<dword>(ftello(f)) - count * 4;
    std::vector<byte> table((count + 1) * 4);
    fseeko(f, tableStart, SEEK_SET);
    if (count && fread(table.data(), 1, count * 4, f) != count * 4) abort();
    Put32(&table[count * 4], tableStart);
    byte record[QPK_RECORD_SIZE] = {};
    Put32(record, QPK_RECORD_SIZE);
    strncpy(reinterpret_cast<char*>(record + 4), name, QPK_NAME_SIZE - 1);
    Put32(record + 72, static_cast<dword>(data.size()));
    Put32(record + 76, static_cast<dword>(data.size()));
    fseeko(f, tableStart, SEEK_SET);
    fwrite(record, 1, QPK_RECORD_SIZE, f);
    fwrite(data.data(), 1, data.size(), f);
    fwrite(table.data(), 1, table.size(), f);
    Put32(header + 16, count + 1);
    // The checksum field is zeroed before the checksum is taken, so the stored value covers the
    // header with that field as zero.
    Put32(header + 20, 0);
    Put32(header + 20, QFile_QuickChecksum(header, QPK_HEADER_SIZE));
    fseeko(f, 0, SEEK_SET);
    fwrite(header, 1, QPK_HEADER_SIZE, f);
    // fclose's result is checked because buffered writes may only fail when they are flushed.
    if (fclose(f) != 0) abort();
}

// Any earlier file at the path is removed first, so each use starts from an empty pack made by
// PackNew.
std::string NewPack(const char* name) {
    std::string path = Folder() + "/" + name;
    remove(path.c_str());
    ClassQFile pack;
    if (pack.PackNew(path.c_str(), nullptr) != QPK_OK) abort();
    return path;
}

// Each round builds a fresh pack and adds all 1000 entries through the engine, so the time covers
// PackNew and every rewrite of the growing pack.
void BM_AddSmallEntriesOneAtATime(benchmark::State& state) {
    for (auto _ : state) {
        std::string path = NewPack("small.qpk");
        ClassQFile pack;
        if (!pack.Open(path.c_str(), QFILE_MODE_READWRITE)) abort();
        for (int i = 0; i < kSmallEntries; ++i) {
            std::string data = Small(i), name = "e" + std::to_string(i);
            if (pack.PackAddFileData(name.c_str(), data.data(), dword(data.size()), false, QPK_METHOD_RAW,
                                     0) != QPK_OK)
                abort();
        }
    }
    state.SetItemsProcessed(state.iterations() * kSmallEntries);
}

void BM_AddSmallEntriesOneAtATimeInPlace(benchmark::State& state) {
    for (auto _ : state) {
        std::string path = NewPack("small-in-place.qpk");
        for (int i = 0; i < kSmallEntries; ++i)
            AppendInPlace(path, ("e" + std::to_string(i)).c_str(), Small(i));
    }
    state.SetItemsProcessed(state.iterations() * kSmallEntries);
}

// A pack holding one 100 MB entry, made once per case.
std::string LargePack(const char* name) {
    std::string path = NewPack(name);
    ClassQFile pack;
    if (!pack.Open(path.c_str(), QFILE_MODE_READWRITE)) abort();
    std::vector<byte> data(kLargeEntry, 0x5A);
    if (pack.PackAddFileData("large.bin", data.data(), kLargeEntry, false, QPK_METHOD_RAW, 0) != QPK_OK)
        abort();
    return path;
}

// The 100 MB pack is made once, before timing; each round adds one small entry, so the time shows
// what the large existing entry adds to a single write.
void BM_SmallAddToALargePack(benchmark::State& state) {
    std::string path = LargePack("large.qpk");
    ClassQFile pack;
    if (!pack.Open(path.c_str(), QFILE_MODE_READWRITE)) abort();
    int i = 0;
    for (auto _ : state) {
        std::string data = Small(i), name = "e" + std::to_string(i++);
        if (pack.PackAddFileData(name.c_str(), data.data(), dword(data.size()), false, QPK_METHOD_RAW, 0) !=
            QPK_OK)
            abort();
    }
    pack.Close();
    remove(path.c_str());
}

void BM_SmallAddToALargePackInPlace(benchmark::State& state) {
    std::string path = LargePack("large-in-place.qpk");
    int i = 0;
    for (auto _ : state) {
        AppendInPlace(path, ("e" + std::to_string(i)).c_str(), Small(i));
        ++i;
    }
    remove(path.c_str());
}

// Fixed iteration counts keep the costly cases short: one round of 1000 adds, and ten adds to each
// large pack.
BENCHMARK(BM_AddSmallEntriesOneAtATime)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_AddSmallEntriesOneAtATimeInPlace)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_SmallAddToALargePack)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SmallAddToALargePackInPlace)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
