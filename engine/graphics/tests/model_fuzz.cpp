// LoadModel on arbitrary bytes, then the render in three modes: the 3DS walks, the object's
// callbacks and the projection must stay within the data, the arrays and the surface whatever
// the chunk lengths, counts and positions say.
#include "q2dsurface.h"
#include "q3dsurface.h"
#include "qcore_record.h"
#include "qloader_3ds.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {

struct Setup : QCoreRecord {
    Q2DSurface screen;
    Setup() : QCoreRecord(true) {
        display.RegisterLoader(new QLoader_3DS);
        display.renderSize = 240;
        screen.LinkQCD(&qcd);
        screen.Create(80, 60, QFMT_RGB565, 1);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Setup* setup = new Setup;
    std::vector<uint8_t> copy(data, data + size);
    Q3DSurface model;
    model.LinkQCD(&setup->qcd);
    if (model.LoadModel(copy.data(), dword(copy.size()), 6) == 0) {
        model.Rotate(100, 200, 300);
        model.SetLightSource(128, 128, -128, 48, 32);
        for (int32_t flags : {0x200, 0x100, 0x400})
            setup->screen.Render(0, 0, &model, flags, 0);
    }
    return 0;
}
