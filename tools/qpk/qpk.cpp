// qpk: makes, lists, extracts, changes and checks resource packs with the engine's own pack code.
//
//   qpk create PACK FILE... [--method raw|lzw|zlib]
//   qpk add PACK FILE... [--method raw|lzw|zlib]     (an entry of the same name is replaced)
//   qpk list PACK
//   qpk extract PACK [NAME] --to DIR
//   qpk delete PACK NAME
//   qpk verify PACK
//
// Every failure is one line on stderr and exit status 1 (2 for a wrong command line).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "qfile.h"
#include "qmemory.h"
#include "qstd.h"

namespace {

const char kUsage[] =
    "usage: qpk create PACK FILE... [--method raw|lzw|zlib] | add PACK FILE... [--method raw|lzw|zlib] | "
    "list PACK | extract PACK [NAME] --to DIR | delete PACK NAME | verify PACK";

int Fail(const std::string& message) {
    fprintf(stderr, "qpk: %s\n", message.c_str());
    return 1;
}

int Usage(const std::string& message) {
    fprintf(stderr, "qpk: %s (%s)\n", message.c_str(), kUsage);
    return 2;
}

const char* CodeText(int code) {
    switch (code) {
    case QPK_ERR_FAILED:
        return "read or write failed";
    case QPK_ERR_MEMORY:
        return "out of memory";
    case QPK_ERR_NOPACK:
        return "not a valid pack";
    case QPK_ERR_FULL:
        return "the pack is full";
    case QPK_ERR_NOTFOUND:
        return "not found";
    case QPK_ERR_UNPACK:
        return "the entry does not unpack";
    case QPK_ERR_EXISTS:
        return "already exists";
    default:
        return "unknown error";
    }
}

const char* MethodName(byte method) {
    switch (method) {
    case QPK_METHOD_RAW:
        return "raw";
    case QPK_METHOD_LZW:
        return "lzw";
    case QPK_METHOD_ZLIB:
        return "zlib";
    default:
        return "?";
    }
}

std::string TimeText(dword t) {
    Q_DATETIME d;
    ClassQStd::TimestampToDateTime(&d, t);
    char text[32];
    snprintf(text, sizeof(text), "%04u-%02u-%02u %02u:%02u:%02u", static_cast<unsigned>(d.year), d.month,
             d.day, d.hour, d.minute, d.second);
    return text;
}

// The command's arguments with "--method X" and "--to X" taken out.
struct Args {
    std::vector<std::string> plain;
    int method = QPK_METHOD_ZLIB;
    std::string to;
    bool hasTo = false;
    std::string error;
};

Args Parse(int argc, char** argv) {
    Args a;
    for (int i = 2; i < argc; ++i) {
        std::string s = argv[i];
        if (s == "--method" || s == "--to") {
            if (i + 1 >= argc) {
                a.error = s + " needs a value";
                return a;
            }
            std::string v = argv[++i];
            if (s == "--to") {
                a.to = v;
                a.hasTo = true;
            } else if (v == "raw") {
                a.method = QPK_METHOD_RAW;
            } else if (v == "lzw") {
                a.method = QPK_METHOD_LZW;
            } else if (v == "zlib") {
                a.method = QPK_METHOD_ZLIB;
            } else {
                a.error = "unknown method \"" + v + "\"";
                return a;
            }
        } else if (s.size() > 2 && s.compare(0, 2, "--") == 0) {
            a.error = "unknown option \"" + s + "\"";
            return a;
        } else {
            a.plain.push_back(s);
        }
    }
    return a;
}

// Unpacking all distinct entries of one pack may take at most this many bytes in all: a pack
// could otherwise promise far more work than any real one holds.
const uint64_t kMaxPackUnpacked = 1ull << 30;

// The entries to unpack, in order: a stored range listed in several table slots is taken once
// (it unpacks to the same bytes under the same name every time). Fails with a message when an
// entry cannot be read or the distinct entries together unpack to more than the cap.
bool DistinctEntries(ClassQFile& pack, const std::string& name, const std::vector<int>& wanted,
                     std::vector<int>* out, std::string* error) {
    std::set<std::tuple<dword, dword, dword, byte>> seen;
    uint64_t total = 0;
    for (int i : wanted) {
        QPK_FILEINFO info;
        if (!pack.PackGetFileInfo(&info, i, false)) {
            *error = name + ": entry " + std::to_string(i) + " cannot be read";
            return false;
        }
        if (!seen.insert(
                     std::make_tuple(info.dataOffset, info.storedSize, info.unpackedSize, info.compression))
                 .second)
            continue;
        total += info.unpackedSize;
        if (total > kMaxPackUnpacked) {
            *error =
                name + ": the entries unpack to more than " + std::to_string(kMaxPackUnpacked >> 20) + " MiB";
            return false;
        }
        out->push_back(i);
    }
    return true;
}

int OpenPack(ClassQFile& pack, const std::string& name, byte mode) {
    if (!pack.Open(name.c_str(), mode)) return Fail(name + ": cannot open");
    if (!pack.PackValid()) return Fail(name + ": not a valid pack");
    return 0;
}

int AddFiles(ClassQFile& pack, const std::string& name, const std::vector<std::string>& files, int method) {
    for (size_t i = 1; i < files.size(); ++i) {
        if (pack.IsFolder(files[i].c_str())) return Fail(files[i] + ": is a folder");
        int rc = pack.PackAddFile(files[i].c_str(), true, static_cast<byte>(method));
        if (rc == QPK_ERR_NOTFOUND) return Fail(files[i] + ": cannot open");
        if (rc != QPK_OK) return Fail(name + ": adding " + files[i] + ": " + CodeText(rc));
    }
    return 0;
}

int Create(const Args& a) {
    if (a.plain.size() < 2 || a.hasTo) return Usage("create needs a pack and at least one file");
    const std::string& name = a.plain[0];
    ClassQFile pack;
    int rc = pack.PackNew(name.c_str(), nullptr);
    if (rc == QPK_ERR_EXISTS) return Fail(name + ": already exists");
    if (rc != QPK_OK) return Fail(name + ": cannot create");
    int status = AddFiles(pack, name, a.plain, a.method);
    if (status != 0) {
        // No half-made pack is left behind.
        pack.Close();
        pack.Delete(name.c_str());
    }
    return status;
}

int Add(const Args& a) {
    if (a.plain.size() < 2 || a.hasTo) return Usage("add needs a pack and at least one file");
    ClassQFile pack;
    if (int rc = OpenPack(pack, a.plain[0], QFILE_MODE_READWRITE)) return rc;
    return AddFiles(pack, a.plain[0], a.plain, a.method);
}

int List(const Args& a) {
    if (a.plain.size() != 1 || a.hasTo) return Usage("list needs exactly one pack");
    ClassQFile pack;
    if (int rc = OpenPack(pack, a.plain[0], QFILE_MODE_READ)) return rc;
    char vendor[5];
    pack.PackGetVendor(vendor);
    dword count = pack.PackContainFiles();
    printf("%s: %u entries, vendor %s\n", a.plain[0].c_str(), static_cast<unsigned>(count), vendor);
    printf("%-40s %10s %10s %-6s %-19s  %-19s\n", "name", "size", "stored", "method", "time given",
           "time written");
    for (dword i = 0; i < count; ++i) {
        QPK_FILEINFO info;
        if (!pack.PackGetFileInfo(&info, static_cast<int>(i), false))
            return Fail(a.plain[0] + ": entry " + std::to_string(i) + " cannot be read");
        printf("%-40s %10u %10u %-6s %-19s  %-19s\n", info.name, static_cast<unsigned>(info.unpackedSize),
               static_cast<unsigned>(info.storedSize), MethodName(info.compression),
               TimeText(info.timeGiven).c_str(), TimeText(info.timeWritten).c_str());
    }
    return 0;
}

int Extract(const Args& a) {
    if (a.plain.empty() || a.plain.size() > 2 || !a.hasTo) return Usage("extract needs a pack and --to DIR");
    ClassQFile pack;
    if (int rc = OpenPack(pack, a.plain[0], QFILE_MODE_READ)) return rc;
    if (!pack.IsFolder(a.to.c_str())) return Fail(a.to + ": no such folder");
    std::vector<int> wanted, entries;
    if (a.plain.size() == 2) {
        dword index;
        if (!pack.PackSearchFile(a.plain[1].c_str(), &index)) return Fail(a.plain[1] + ": not in the pack");
        wanted.push_back(static_cast<int>(index));
    } else {
        for (dword i = 0; i < pack.PackContainFiles(); ++i)
            wanted.push_back(static_cast<int>(i));
    }
    std::string error;
    if (!DistinctEntries(pack, a.plain[0], wanted, &entries, &error)) return Fail(error);
    for (int i : entries) {
        int rc = pack.PackExtractFile(a.to.c_str(), i, true);
        if (rc == QPK_OK) continue;
        QPK_FILEINFO info;
        std::string entry = pack.PackGetFileInfo(&info, i, false) ? info.name : "entry " + std::to_string(i);
        return Fail(a.plain[0] + ": extracting " + entry + " to " + a.to + ": " + CodeText(rc));
    }
    return 0;
}

int Delete(const Args& a) {
    if (a.plain.size() != 2 || a.hasTo) return Usage("delete needs a pack and a name");
    ClassQFile pack;
    if (int rc = OpenPack(pack, a.plain[0], QFILE_MODE_READWRITE)) return rc;
    int rc = pack.PackDeleteFile(a.plain[1].c_str());
    if (rc == QPK_ERR_NOTFOUND) return Fail(a.plain[1] + ": not in the pack");
    if (rc != QPK_OK) return Fail(a.plain[0] + ": deleting " + a.plain[1] + ": " + CodeText(rc));
    return 0;
}

int Verify(const Args& a) {
    if (a.plain.size() != 1 || a.hasTo) return Usage("verify needs exactly one pack");
    ClassQFile pack;
    if (!pack.Open(a.plain[0].c_str(), QFILE_MODE_READ)) return Fail(a.plain[0] + ": cannot open");
    if (!pack.PackValid()) return Fail(a.plain[0] + ": not a pack, or its header checksum is wrong");
    dword count = pack.PackContainFiles();
    std::vector<int> wanted, entries;
    for (dword i = 0; i < count; ++i)
        wanted.push_back(static_cast<int>(i));
    std::string error;
    if (!DistinctEntries(pack, a.plain[0], wanted, &entries, &error)) return Fail(error);
    for (int i : entries) {
        QPK_FILEINFO info;
        if (!pack.PackGetFileInfo(&info, i, false))
            return Fail(a.plain[0] + ": entry " + std::to_string(i) + " cannot be read");
        byte* data = nullptr;
        dword size = 0;
        int rc = pack.PackGetFileData(&data, &size, i);
        ClassQMemory::DeAlloc(data);
        if (rc != QPK_OK) return Fail(a.plain[0] + ": entry " + info.name + ": " + CodeText(rc));
        if (size != info.unpackedSize)
            return Fail(a.plain[0] + ": entry " + info.name + ": unpacks to " + std::to_string(size) +
                        " bytes, not " + std::to_string(info.unpackedSize));
    }
    printf("%s: %u entries OK\n", a.plain[0].c_str(), static_cast<unsigned>(count));
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    // A command-line tool: the host layer must not look for a display.
    setenv("GP2X_HEADLESS", "1", 0);
    if (argc < 2) return Usage("no command");
    std::string command = argv[1];
    Args a = Parse(argc, argv);
    if (!a.error.empty()) return Usage(a.error);
    if (command == "create") return Create(a);
    if (command == "add") return Add(a);
    if (command == "list") return List(a);
    if (command == "extract") return Extract(a);
    if (command == "delete") return Delete(a);
    if (command == "verify") return Verify(a);
    return Usage("unknown command \"" + command + "\"");
}
