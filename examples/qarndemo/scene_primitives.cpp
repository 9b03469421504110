// Scene 1: lines, outlines, ovals, flat, translucent and additive triangles, gradients with and
// without dither. Everything is still; the README gives the coordinates.
#include "demo.h"

namespace {

class PrimitivesScene : public DemoScene {
  public:
    const char* Title() const override { return "1 Primitives"; }
    void Draw(const DemoFrame&, Q2DSurface* s) override {
        s->Clear(0x302010);
        // A fan of lines from one corner, the last one additive.
        for (int32_t i = 0; i <= 8; ++i)
            s->DrawLine(10, 96, 10 + 8 * i, 24, 0x40C0FF - 0x100810 * dword(i), i == 8 ? 0x10 : 0, 0);
        tagRECT outer{84, 24, 124, 64}, inner{90, 30, 118, 58};
        s->DrawRect(&outer, 0x00FFFF, 0, 0);
        s->DrawRect(&inner, 0xFF80FF, 0, 0);
        s->FillOval(134, 24, 24, 16, 0x3080FF, 0, 0);
        s->DrawOval(134, 64, 24, 16, 0x80FF80, 0, 0);
        // A flat white right triangle with 60-pixel legs: 1770 pixels.
        s->FillPoly(196, 30, 256, 30, 196, 90, 0xFFFFFF, 0, 0);
        // Translucent green over a red block, additive red over a blue block.
        tagRECT red{262, 30, 314, 90}, blue{10, 104, 100, 170};
        s->FillRect(&red, 0x0000C0, 0, 0);
        s->FillPoly(262, 90, 314, 90, 288, 30, 0x00FF00, 0x08, 128);
        s->FillRect(&blue, 0x800000, 0, 0);
        s->FillPoly(10, 170, 100, 170, 55, 104, 0x0000A0, 0x10, 0);
        // Colour gradients, plain and dithered.
        s->GradientPoly(110, 170, 0x0000FF, 210, 170, 0x00FF00, 160, 104, 0xFF0000, 0);
        s->GradientPoly(220, 170, 0x0000FF, 310, 170, 0x00FF00, 265, 104, 0xFF0000, 0x40);
        tagRECT plain{10, 180, 155, 236}, dithered{165, 180, 310, 236};
        s->GradientRectH(&plain, 0x000000, 0xFFC080, 0);
        s->GradientRectH(&dithered, 0x000000, 0xFFC080, 0x40);
    }
};

} // namespace

std::unique_ptr<DemoScene> NewPrimitivesScene() {
    return std::make_unique<PrimitivesScene>();
}
