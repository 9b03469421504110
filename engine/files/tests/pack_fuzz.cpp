// Fuzz target: opens arbitrary bytes as a resource pack, reads every entry, searches, builds the
// name index, and then changes the pack in place, which must refuse or repair what it cannot use.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "qfile.h"
#include "qmemory.h"

namespace {

std::string TempName(const char* suffix) {
    const char* base = getenv("TMPDIR");
    std::string dir = base && *base ? base : "/tmp";
    return dir + "/qarn-pack-fuzz-" + std::to_string(getpid()) + suffix;
}

void ReadAll(ClassQFile& pack) {
    dword count = pack.PackContainFiles();
    for (dword i = 0; i < count && i < 64; ++i) {
        QPK_FILEINFO info;
        pack.PackGetFileInfo(&info, static_cast<int>(i), true);
        byte* data = nullptr;
        dword size = 0;
        // An empty entry is valid and has no last byte to touch.
        if (pack.PackGetFileData(&data, &size, static_cast<int>(i)) == QPK_OK && data && size) {
            // Touch the first and last bytes so that a short block shows up under ASan.
            volatile byte sink = data[0] ^ data[size - 1];
            (void)sink;
        }
        ClassQMemory::DeAlloc(data);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = TempName(".qpk");
    static const std::string temp = path + "_tmp";
    static bool cleanup = [] {
        atexit([] {
            remove(path.c_str());
            remove(temp.c_str());
        });
        return true;
    }();
    (void)cleanup;
    remove(temp.c_str());
    byte choice = size ? data[size - 1] : 0;
    std::string bytes(reinterpret_cast<const char*>(data), size);
    // Half of the inputs get a correct header checksum, so that mutated header fields (count,
    // header size) get past the checksum and reach the checks behind it.
    if ((choice & 0x80) && size >= QPK_HEADER_SIZE) {
        std::string header = bytes.substr(0, QPK_HEADER_SIZE);
        for (int i = 20; i < 24; ++i)
            header[i] = 0;
        dword sum = QFile_QuickChecksum(header.data(), QPK_HEADER_SIZE);
        for (int i = 0; i < 4; ++i)
            bytes[20 + i] = static_cast<char>(sum >> (8 * i));
    }
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) fwrite(bytes.data(), 1, size, f);
    fclose(f);

    ClassQFile pack;
    if (!pack.Open(path.c_str(), QFILE_MODE_READWRITE) || !pack.PackValid()) return 0;
    char vendor[5];
    pack.PackGetVendor(vendor);
    ReadAll(pack);
    dword index;
    pack.PackSearchFile("a", &index);
    if (pack.PackContainFiles() <= 4096) {
        byte* names = pack.PackBuildIndex();
        pack.PackSearchFile(u"levels\\L1.dat", &index);
        pack.PackUseIndex(nullptr);
        ClassQMemory::DeAlloc(names);
    }

    // Change the pack in one of three ways chosen by the input, then read it all again.
    switch (choice % 3) {
    case 0:
        pack.PackDeleteFile(static_cast<int>(choice % 4));
        break;
    case 1:
        pack.PackAddFileData("a", data, size < 300 ? static_cast<dword>(size) : 300, true, choice % 4, 1);
        break;
    default:
        pack.PackChangeVendor("FUZZ");
        break;
    }
    ReadAll(pack);
    return 0;
}
