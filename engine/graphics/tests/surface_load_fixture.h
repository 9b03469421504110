// What the surface-loading tests share: a display with the four picture loaders registered, and
// an RGBA PNG made from 0xAABBGGRR words.
#pragma once

#include "loader_support.h"
#include "surface_fixture.h"

#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"

#include <vector>

struct LoadCore : TestCore {
    LoadCore() {
        display.RegisterLoader(new QLoader_BMP);
        display.RegisterLoader(new QLoader_GIF);
        display.RegisterLoader(new QLoader_PNG);
        display.RegisterLoader(new QLoader_JPG);
    }
};

inline std::vector<unsigned char> RgbaPng(dword w, dword h, const std::vector<dword>& px) {
    PngSpec s;
    s.width = w;
    s.height = h;
    s.colourType = 6;
    std::vector<unsigned char> samples;
    for (dword c : px)
        for (int i = 0; i < 4; i++)
            samples.push_back((unsigned char)(c >> (8 * i)));
    return EncodePng(s, samples);
}
