// Scene 5: the ship and the rock pass through each other; while their solid pixels overlap the
// first colliding pixel is marked with a cross and "HIT" shows.
#include <cstdio>

#include "demo.h"

namespace {

class MasksScene : public DemoScene {
  public:
    const char* Title() const override { return "5 Collision masks"; }
    void Draw(const DemoFrame& f, Q2DSurface* s) override {
        DemoData& d = *f.data;
        s->Clear(0x200808);
        const tagRECT ship{0, 0, 64, 64}, rock{64, 0, 128, 64};
        // One pass takes 4.48 seconds: 448 pixels at 100 a second.
        const int32_t travel = int32_t((f.ms / 10) % 448);
        const int32_t shipX = -64 + travel, shipY = 80, rockX = 320 - travel, rockY = 96;
        tagRECT shipBox{shipX, shipY, shipX + 64, shipY + 64}, rockBox{rockX, rockY, rockX + 64, rockY + 64};
        s->DrawRect(&shipBox, 0x606060, 0, 0);
        s->DrawRect(&rockBox, 0x606060, 0, 0);
        s->BltFast(shipX, shipY, &d.sprites, &ship, 0x01, 0);
        s->BltFast(rockX, rockY, &d.sprites, &rock, 0x01, 0);
        tagPOINT hit;
        if (d.sprites.Intersect(shipX, shipY, &ship, rockX, rockY, &rock, &d.sprites, &hit)) {
            s->DrawLine(hit.x - 6, hit.y, hit.x + 6, hit.y, 0x00FFFF, 0, 0);
            s->DrawLine(hit.x, hit.y - 6, hit.x, hit.y + 6, 0x00FFFF, 0, 0);
            char text[40];
            std::snprintf(text, sizeof text, "HIT at %d, %d", int(hit.x), int(hit.y));
            s->DrawFont(160, 200, &f.display->internalFont, text, 0x201, 0);
        }
    }
};

} // namespace

std::unique_ptr<DemoScene> NewMasksScene() {
    return std::make_unique<MasksScene>();
}
