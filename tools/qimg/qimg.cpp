// qimg: converts an image to a 24-bit BMP through the engine's loaders, or describes it.
//   qimg IN OUT.bmp     load IN into a 32-bit surface and write it with the engine's BMP writer
//   qimg --info IN      print the format, the size and the loader's result; for a 3DS model its
//                       vertex and polygon counts and whether it has texture coordinates
#include "q2dsurface.h"
#include "q3dsurface.h"
#include "qarn_types.h"
#include "qdisplay.h"
#include "qloader_3ds.h"
#include "qloader_bmp.h"
#include "qloader_gif.h"
#include "qloader_jpg.h"
#include "qloader_png.h"
#include "qmath.h"
#include "qmemory.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

int Fail(const char* what, const char* name) {
    std::fprintf(stderr, "qimg: %s: %s\n", name, what);
    return 1;
}

bool ReadAll(const char* name, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(name, "rb");
    if (!f) return false;
    unsigned char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof(buf), f)) > 0)
        out.insert(out.end(), buf, buf + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

const char* FormatName(const ClassQLoaderBase* l) {
    if (dynamic_cast<const QLoader_BMP*>(l)) return "BMP";
    if (dynamic_cast<const QLoader_GIF*>(l)) return "GIF";
    if (dynamic_cast<const QLoader_PNG*>(l)) return "PNG";
    if (dynamic_cast<const QLoader_JPG*>(l)) return "JPEG";
    if (dynamic_cast<const QLoader_3DS*>(l)) return "3DS";
    return "unknown";
}

const char* ResultText(int r) {
    switch (r) {
    case 0:
        return "loaded";
    case 1:
        return "bad or unusable data";
    case 2:
        return "out of memory";
    case 3:
        return "not a supported image or model";
    case 4:
        return "invalid size";
    case 7:
        return "no image in the file";
    default:
        return "failed";
    }
}

} // namespace

int main(int argc, char** argv) {
    bool info = argc == 3 && std::strcmp(argv[1], "--info") == 0;
    if (!info && (argc != 3 || argv[1][0] == '-')) {
        std::fprintf(stderr, "usage: qimg IN OUT.bmp | qimg --info IN\n");
        return 2;
    }
    const char* in = info ? argv[2] : argv[1];
    std::vector<unsigned char> data;
    if (!ReadAll(in, data)) return Fail("cannot read the file", in);
    if (data.empty()) return Fail("the file is empty", in);
    if (data.size() > 0xFFFFFFFFu) return Fail("the file is too large", in);

    ClassQMemory memory;
    QARNCONFIG config;
    ClassQDisplay display;
    QCD core{};
    core.display = &display;
    core.memory = &memory;
    core.config = &config;
    display.RegisterLoader(new QLoader_BMP);
    display.RegisterLoader(new QLoader_GIF);
    display.RegisterLoader(new QLoader_PNG);
    display.RegisterLoader(new QLoader_JPG);
    display.RegisterLoader(new QLoader_3DS);
    ClassQMath math;
    math.Init();
    core.math = &math;

    QLDR_3DSOBJECT object;
    if (QLoader_3DS().FindObject(data.data(), dword(data.size()), &object)) {
        Q3DSurface model;
        model.LinkQCD(&core);
        int result = model.LoadModel(data.data(), dword(data.size()), QFMT_XRGB8888);
        if (!info) return Fail("a model is drawn with --render", in);
        std::printf("3DS model: %u vertices, %u polygons\n", unsigned(model.vertexCapacity),
                    unsigned(model.polygonCapacity));
        std::printf("texture coordinates: %s\n", object.mappingData ? "yes" : "no");
        std::printf("result: %d (%s)\n", result, ResultText(result));
        return result == 0 ? 0 : 1;
    }

    Q2DSurface surface;
    surface.LinkQCD(&core);
    // The slots in order, as a surface load tries them, keeping which one answered.
    int result = 3;
    const ClassQLoaderBase* answered = nullptr;
    for (ClassQLoaderBase* loader : display.loaders) {
        if (!loader) continue;
        result = loader->Start(&surface, data.data(), (dword)data.size(), QFMT_XRGB8888, 1);
        if (result != 3) {
            answered = loader;
            break;
        }
    }
    if (info) {
        std::printf("format: %s\n", answered ? FormatName(answered) : "unknown");
        if (surface.IsCreated())
            std::printf("size: %ldx%ld\n", long(surface.GetWidth()), long(surface.GetHeight()));
        std::printf("result: %d (%s)\n", result, ResultText(result));
        return result == 0 ? 0 : 1;
    }
    if (result != 0) {
        char what[96];
        std::snprintf(what, sizeof(what), "%s (result %d)", ResultText(result), result);
        return Fail(what, in);
    }
    const char* out = argv[2];
    std::remove(out);
    if (!surface.WriteBmp(out, nullptr)) return Fail("cannot write the BMP file", out);
    return 0;
}
