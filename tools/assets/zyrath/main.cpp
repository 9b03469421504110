// Makes zyrath's packs into a folder: "gfx.qpk", "sfx.qpk", "bgm.qpk" and "misc.qpk" (the kind
// table "entinfo.dat") and "level.qpk" (the level file, its only entry).
// Usage: zyrath_assets FOLDER (run under GP2X_CLOCK=virtual so the packs come out the same).
#include "kinds.h"
#include "level_data.h"
#include "qfile.h"
#include "zyrath_assets.h"

#include <cstdio>

namespace {

bool WritePack(const std::string& path, const std::vector<zyrath::Entry>& entries) {
    ClassQFile pack;
    pack.Delete(path.c_str());
    if (pack.PackNew(path.c_str(), nullptr) != 0) return false;
    for (const auto& e : entries)
        if (pack.PackAddFileData(e.name.c_str(), e.bytes.data(), dword(e.bytes.size()), true, QPK_METHOD_ZLIB,
                                 0) != 0) {
            pack.Close();
            return false;
        }
    return pack.Close();
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: zyrath_assets FOLDER [PROGRAM_FOLDER]\n");
        return 2;
    }
    // The packs go into the game's resource folder; the menu reads the name beside the program.
    const std::string dir = argv[1];
    const std::string programDir = argc == 3 ? argv[2] : dir;
    if (!assetkit::makeFolders(dir)) return assetkit::reportWrite(false, "zyrath_assets", dir) ? 0 : 1;
    auto pictures = zyrath::Pictures();
    pictures.push_back({"qarnlogo.3ds", zyrath::LogoModel()});
    bool ok = assetkit::reportWrite(assetkit::writeProgramName(programDir, "ZYRATH"), "zyrath_assets",
                                    programDir + "/name.txt");
    ok &= assetkit::reportWrite(WritePack(dir + "/gfx.qpk", pictures), "zyrath_assets", dir + "/gfx.qpk");
    ok &= assetkit::reportWrite(WritePack(dir + "/sfx.qpk", zyrath::Effects()), "zyrath_assets",
                                dir + "/sfx.qpk");
    ok &= assetkit::reportWrite(WritePack(dir + "/bgm.qpk", zyrath::Tunes()), "zyrath_assets",
                                dir + "/bgm.qpk");
    ok &= assetkit::reportWrite(WritePack(dir + "/misc.qpk", {{"entinfo.dat", zyrath::EntInfoFile()}}),
                                "zyrath_assets", dir + "/misc.qpk");
    ok &= assetkit::reportWrite(
        WritePack(dir + "/level.qpk", {{"level.dat", zyrath::LevelFile(zyrath::Level())}}), "zyrath_assets",
        dir + "/level.qpk");
    return ok ? 0 : 1;
}
