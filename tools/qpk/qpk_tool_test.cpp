// The qpk tool on crafted packs: a stored range listed in many table slots is unpacked once, and
// the distinct entries of one pack unpack to a bounded total.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "files_support.h"
#include "qfile.h"
#include "qmemory.h"

namespace {

using qarn_files_test::Le32s;
using qarn_files_test::Put32;
using qarn_files_test::ReadAll;
using qarn_files_test::TempDir;
using qarn_files_test::WriteAll;

const dword kEntrySize = 4u << 20;

// Sets the entry count and a correct header checksum.
void Seal(std::string& pack, dword count) {
    Put32(pack, 16, count);
    std::string h = pack.substr(0, QPK_HEADER_SIZE);
    Put32(h, 20, 0);
    Put32(pack, 20, QFile_QuickChecksum(h.data(), QPK_HEADER_SIZE));
}

// Runs qpk with the arguments; its status, with its standard error in err.
int Qpk(const std::vector<std::string>& args, std::string* err, const TempDir& dir) {
    std::string command = std::string(QPK_TOOL);
    for (const std::string& a : args)
        command += " '" + a + "'";
    command += " >/dev/null 2>'" + dir.At("err.txt") + "'";
    int status = system(command.c_str());
    *err = ReadAll(dir.At("err.txt"));
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class QpkTool : public ::testing::Test {
  protected:
    // One pack of a single zlib entry of 4 MiB of zeros: its bytes before the table, and the
    // size of the entry (record and stored bytes).
    void SetUp() override {
        static std::string entry;
        if (entry.empty()) {
            std::vector<byte> zeros(kEntrySize, 0);
            ClassQFile pack;
            ASSERT_EQ(pack.PackNew(dir.At("one.qpk").c_str(), nullptr), QPK_OK);
            ASSERT_EQ(pack.PackAddFileData("zeros.bin", zeros.data(), kEntrySize, false, QPK_METHOD_ZLIB, 0),
                      QPK_OK);
            pack.Close();
            std::string one = ReadAll(dir.At("one.qpk"));
            entry = one.substr(QPK_HEADER_SIZE, one.size() - QPK_HEADER_SIZE - 4);
        }
        header = std::string(QPK_HEADER_SIZE, '\0');
        memcpy(&header[0], "QPK2FREE", 8);
        Put32(header, 8, QPK_HEADER_SIZE);
        header[12] = static_cast<char>(QPK_VERSION);
        this->entry = entry;
    }
    TempDir dir;
    std::string header, entry;
};

TEST_F(QpkTool, ARangeListedInManySlotsIsUnpackedOnce) {
    // 1000 slots of one 4 MiB entry: 4 GiB of unpacking when each slot is taken by itself.
    const dword slots = 1000;
    std::string pack = header + entry;
    for (dword i = 0; i < slots; ++i)
        pack += Le32s(QPK_HEADER_SIZE);
    Seal(pack, slots);
    WriteAll(dir.At("many.qpk"), pack);
    std::string err;
    EXPECT_EQ(Qpk({"verify", dir.At("many.qpk")}, &err, dir), 0) << err;
    ASSERT_EQ(mkdir(dir.At("out").c_str(), 0755), 0);
    EXPECT_EQ(Qpk({"extract", dir.At("many.qpk"), "--to", dir.At("out")}, &err, dir), 0) << err;
    struct stat st;
    ASSERT_EQ(stat(dir.At("out/zeros.bin").c_str(), &st), 0);
    EXPECT_EQ(static_cast<dword>(st.st_size), kEntrySize);
}

TEST_F(QpkTool, DistinctEntriesUnpackToABoundedTotal) {
    // n distinct copies of the entry, each at its own place: 256 unpack to 1 GiB, 257 to more
    // (refused before anything is unpacked).
    for (dword n : {2u, 257u}) {
        std::string pack = header, table;
        for (dword i = 0; i < n; ++i) {
            table += Le32s(static_cast<dword>(pack.size()));
            pack += entry;
        }
        pack += table;
        Seal(pack, n);
        WriteAll(dir.At("distinct.qpk"), pack);
        std::string err;
        int status = Qpk({"verify", dir.At("distinct.qpk")}, &err, dir);
        if (n == 2) {
            EXPECT_EQ(status, 0) << err;
        } else {
            EXPECT_EQ(status, 1);
            EXPECT_NE(err.find("distinct.qpk: the entries unpack to more than 1024 MiB"), std::string::npos)
                << err;
            ASSERT_EQ(mkdir(dir.At("out").c_str(), 0755), 0);
            EXPECT_EQ(Qpk({"extract", dir.At("distinct.qpk"), "--to", dir.At("out")}, &err, dir), 1);
            EXPECT_NE(err.find("more than 1024 MiB"), std::string::npos) << err;
            EXPECT_EQ(ReadAll(dir.At("out/zeros.bin")), "") << "nothing extracted";
        }
    }
}

} // namespace
