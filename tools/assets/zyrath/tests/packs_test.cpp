// The builder run twice under the virtual clock writes the same packs byte for byte, and the play
// data in them is the kind table's and the level's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "kinds.h"
#include "level_data.h"
#include "qfile.h"
#include "qmemory.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Build() {
    char tmpl[] = "/tmp/zyrath-packs-XXXXXX";
    const char* dir = mkdtemp(tmpl);
    if (!dir) return "";
    const std::string cmd = std::string("GP2X_CLOCK=virtual GP2X_HEADLESS=1 '") + QARN_ZYRATH_ASSETS + "' '" +
                            dir + "/res' > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? std::string(dir) + "/res" : "";
}

Bytes Entry(const std::string& pack, int index) {
    ClassQFile f;
    Bytes out;
    if (!f.Open(pack.c_str(), 1)) return out;
    byte* data = nullptr;
    dword size = 0;
    if (f.PackGetFileData(&data, &size, index) == 0 && data) {
        out.assign(data, data + size);
        ClassQMemory::DeAlloc(data);
    }
    f.Close();
    return out;
}

TEST(ZyrathPacks, TwoBuildsAreByteIdenticalAndHoldThePlayData) {
    const std::string a = Build(), b = Build();
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    for (const char* name : {"gfx.qpk", "sfx.qpk", "bgm.qpk", "misc.qpk", "level.qpk"}) {
        const Bytes x = ReadAll(a + "/" + name), y = ReadAll(b + "/" + name);
        EXPECT_FALSE(x.empty()) << name;
        EXPECT_TRUE(x == y) << name << " differs between two builds";
    }
    EXPECT_EQ(Entry(a + "/misc.qpk", 0), zyrath::EntInfoFile());
    EXPECT_EQ(Entry(a + "/level.qpk", 0), zyrath::LevelFile(zyrath::Level()));
    std::system(("rm -rf '" + a + "/..' '" + b + "/..'").c_str());
}

} // namespace
