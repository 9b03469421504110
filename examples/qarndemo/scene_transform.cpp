// Scene 4: a turning ship, a growing and shrinking rock, a mirrored ship, a textured triangle,
// a grey-scale copy of part of a picture beside the original, and the landscape floor.
#include "demo.h"

namespace {

class TransformScene : public DemoScene {
  public:
    const char* Title() const override { return "4 Transforms"; }
    void Draw(const DemoFrame& f, Q2DSurface* s) override {
        DemoData& d = *f.data;
        s->Clear(0x301818);
        const tagRECT ship{0, 0, 64, 64}, rock{64, 0, 128, 64};
        const uint16_t turn = uint16_t((f.ms * 4096 / 4000) & 0xFFF); // a turn in four seconds
        s->Blt(44, 60, &d.sprites, &ship, turn, 0x10000, 0, 0x01, 0);
        const dword grow = dword(0xC000 + (f.display->core->math->Sin(dword(f.ms * 4096 / 2000)) >> 2));
        s->Blt(116, 60, &d.sprites, &rock, 0, grow, 0, 0x01, 0);
        s->Blt(188, 60, &d.sprites, &ship, 0, 0x10000, 0x01, 0x01, 0);
        s->TexturePoly(222, 20, 0, 0, 316, 20, 255, 0, 269, 106, 128, 255, &d.floor, 0, 0);
        const tagRECT strip{0, 100, 150, 136};
        s->BltPixelShader(6, 112, &d.dusk, &strip, QPShader_Grayscale, 0, 0);
        s->BltFast(164, 112, &d.dusk, &strip, 0, 0);
        tagRECT area{0, 150, 320, 240};
        const uint16_t heading = uint16_t((f.ms * 4096 / 20000) & 0xFFF);
        s->Landscape(&area, 100, 2048, int32_t(2048 + f.ms / 4), heading, 3072, 256, &d.floor);
    }
};

} // namespace

std::unique_ptr<DemoScene> NewTransformScene() {
    return std::make_unique<TransformScene>();
}
