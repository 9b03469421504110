// drevok's asset builder: drevok_assets <data folder>
#include <cstdio>
#include <fstream>

#include "drevok_assets.h"

namespace {

// Answers false when the source cannot be opened or when the destination stream has failed after
// the copy.
bool copyFile(const std::string& from, const std::string& to) {
    std::ifstream in(from, std::ios::binary);
    if (!in) return false;
    std::ofstream out(to, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    return bool(out);
}

} // namespace

int main(int argc, char** argv) {
    // Exit code 2 means wrong usage; 1 means any failure below.
    if (argc != 2) {
        std::fprintf(stderr, "usage: drevok_assets <data folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    // The folders come first because every maker writes below them. Writing `f() && ok` still runs
    // each step after an earlier failure.
    for (const char* sub : {"sprites", "backgrounds", "sounds", "music", "fonts", "records"})
        ok = assetkit::makeFolders(dir + "/" + sub) && ok;
    if (!ok) {
        std::fprintf(stderr, "drevok_assets: cannot make the folders below %s\n", dir.c_str());
        return 1;
    }
    // DREVOK_FONT_SOURCE gives the font's path; a missing font stops the build before anything
    // else is written.
    if (!copyFile(DREVOK_FONT_SOURCE, dir + "/fonts/xirod.ttf")) {
        std::fprintf(stderr, "drevok_assets: cannot copy the font %s\n", DREVOK_FONT_SOURCE);
        return 1;
    }
    ok = assetkit::reportWrite(assetkit::writeProgramName(dir, "DREVOK"), "drevok_assets", "name.txt") && ok;
    ok = drevokassets::makeSprites(dir) && ok;
    ok = drevokassets::makeScreens(dir) && ok;
    ok = drevokassets::makeEffects(dir) && ok;
    ok = drevokassets::makeMusic(dir) && ok;
    if (!ok) {
        std::fprintf(stderr, "drevok_assets: some files could not be written below %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
