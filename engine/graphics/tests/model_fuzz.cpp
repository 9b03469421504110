// LoadModel on arbitrary bytes: the 3DS walks and the object's callbacks must stay within the
// data and the arrays whatever the chunk lengths and counts say.
#include "q3dsurface.h"
#include "qdisplay.h"
#include "qloader_3ds.h"
#include "qmath.h"
#include "qmemory.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static ClassQMemory memory;
    static QARNCONFIG config;
    static ClassQMath math;
    static ClassQDisplay* display = [] {
        auto* d = new ClassQDisplay;
        d->RegisterLoader(new QLoader_3DS);
        math.Init();
        return d;
    }();
    QCD core{};
    core.display = display;
    core.memory = &memory;
    core.config = &config;
    core.math = &math;
    std::vector<uint8_t> copy(data, data + size);
    Q3DSurface model;
    model.LinkQCD(&core);
    if (model.LoadModel(copy.data(), dword(copy.size()), 6) == 0) {
        model.Rotate(100, 200, 300);
        model.SetLightSource(128, 128, -128, 48, 32);
        model.PolygonNormals();
    }
    return 0;
}
