// Builds the data of scriptshooter's game into a folder: sprite/ (palette, sprite sets, font)
// and sound/. Everything is drawn and synthesised here, deterministically.
#include <cstdio>

#include "ss_assets.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: %s <data folder>\n", argv[0]);
        return 2;
    }
    std::string root = argv[1];
    if (!root.empty() && root.back() != '/') root += '/';
    if (!assetkit::makeFolders(root + "sprite") || !assetkit::makeFolders(root + "sound")) {
        fprintf(stderr, "scriptshooter assets: cannot create folders in %s\n", root.c_str());
        return 1;
    }
    ssa::Palette pal = ssa::makePalette();
    if (!assetkit::reportWrite(assetkit::writeFile(root + "sprite/pal.pal", ssa::paletteFile(pal)),
                               "scriptshooter assets", "pal.pal"))
        return 1;
    if (!assetkit::reportWrite(assetkit::writeProgramName(root, "NOVA RAID"), "scriptshooter assets",
                               "name.txt"))
        return 1;
    ssa::buildSprites(root + "sprite/", pal);
    ssa::buildSounds(root + "sound/");
    return 0;
}
