// Scene 6: a space ship flat-lit and a wooden crate lit per vertex under a textured pass, both
// with the game's light, over a field of stars; a banner with soft edges blended over them; a
// plasma ball (alpha) and the ship sprite (colour key) colliding below. A shows the two objects
// as wire frames, A again fills them.
#include <cstdio>

#include "demo.h"

namespace {

// Colour words hold blue in the high byte.
constexpr dword Bgr(dword r, dword g, dword b) {
    return b << 16 | g << 8 | r;
}

// By the generated ship's face order: the hull's upper and lower sides with a red band round its
// fourth section, the nose cone red, the tail cone orange, the wings blue and the fin red.
dword ShipColour(dword face) {
    if (face < 80) {
        const bool upper = face % 16 < 8, stripe = face / 16 == 3;
        if (stripe) return upper ? Bgr(220, 60, 40) : Bgr(150, 40, 30);
        return upper ? Bgr(210, 214, 222) : Bgr(130, 136, 150);
    }
    if (face < 96) return face % 2 ? Bgr(255, 150, 40) : Bgr(220, 60, 40);
    if (face < 120) return Bgr(50, 90, 200);
    return Bgr(220, 60, 40);
}

const dword kCrateWood = Bgr(150, 96, 44);

class Scene3D : public DemoScene {
  public:
    Scene3D() {
        // Stars from a fixed sequence: the same sky every run.
        dword seed = 0x2545F491;
        for (Star& s : stars) {
            seed = seed * 1664525 + 1013904223;
            s.x = int32_t(seed >> 8) % 320;
            seed = seed * 1664525 + 1013904223;
            s.y = 14 + int32_t(seed >> 8) % 150;
            s.bright = 96 + (seed >> 4) % 160;
        }
    }
    const char* Title() const override { return "6 3D objects"; }
    void OnButtonDown(dword key) override {
        if (key == QK_A) wireFrame = !wireFrame;
    }

    void Draw(const DemoFrame& f, Q2DSurface* s) override {
        DemoData& d = *f.data;
        s->Clear(Bgr(6, 8, 24));
        for (const Star& star : stars)
            s->PutPixel(star.x, star.y, Bgr(star.bright, star.bright, star.bright), 0, 0);

        // The ship: 1.75 times its model size (at most 387 units from its centre), a turn about
        // the vertical every 8 seconds, tipped towards the viewer.
        const int32_t spin = int32_t((f.ms * 4096 / 8000) & 0xFFF);
        d.ship.Reset();
        d.ship.Scale(0x1C000, 0x1C000, 0x1C000);
        d.ship.Rotate(300, spin, 0);
        s->Render(-48, -30, &d.ship, wireFrame ? QRENDER_WIREFRAME | QRENDER_FLAT : QRENDER_FLAT, 0);

        // The crate tumbles: a turn every 6 seconds about x, every 10 about y.
        d.crate.Reset();
        d.crate.Rotate(int32_t((f.ms * 4096 / 6000) & 0xFFF), int32_t((f.ms * 4096 / 10000) & 0xFFF), 0);
        if (wireFrame) {
            s->Render(100, -44, &d.crate, QRENDER_WIREFRAME, 0);
        } else {
            // Light per vertex on the wood's colour, the planks blended over it at 160 of 255.
            s->Render(100, -44, &d.crate, 0x440, 0);
            s->Render(100, -44, &d.crate, QRENDER_TEXTURED | QBLT_OPACITY, 160);
        }

        s->BltFast(32, 126, &d.banner, nullptr, 0, 0);

        // The ship sprite flies right, the plasma ball left, 100 pixels a second each; one pass
        // takes 4.24 seconds.
        const tagRECT ship{0, 0, 64, 64};
        const int32_t travel = int32_t((f.ms / 10) % 424);
        const int32_t shipX = -64 + travel, shipY = 170, ballX = 320 - travel, ballY = 182;
        s->BltFast(shipX, shipY, &d.sprites, &ship, QBLT_COLORKEY, 0);
        s->BltFast(ballX, ballY, &d.plasma, nullptr, 0, 0);
        tagPOINT hit;
        if (d.sprites.Intersect(shipX, shipY, &ship, ballX, ballY, nullptr, &d.plasma, &hit)) {
            s->DrawLine(hit.x - 6, hit.y, hit.x + 6, hit.y, 0x00FFFF, 0, 0);
            s->DrawLine(hit.x, hit.y - 6, hit.x, hit.y + 6, 0x00FFFF, 0, 0);
            char text[40];
            std::snprintf(text, sizeof text, "HIT at %d, %d", int(hit.x), int(hit.y));
            s->DrawFont(160, 226, &f.display->internalFont, text, 0x201, 0);
        }
    }

  private:
    struct Star {
        int32_t x, y;
        dword bright;
    };
    Star stars[80];
    bool wireFrame = false;
};

} // namespace

void Set3DSceneData(DemoData& d) {
    for (dword n = 0; n < d.ship.polygonCapacity; ++n)
        d.ship.SetColor(n, ShipColour(n));
    d.ship.SetLightSource(128, 128, -128, 48, 32);
    d.crate.SetColor(kCrateWood);
    d.crate.BindTexture(&d.crateTexture);
    d.crate.SetLightSource(128, 128, -128, 48, 32);
    d.plasma.BuildTableMask(128);
}

std::unique_ptr<DemoScene> New3DScene() {
    return std::make_unique<Scene3D>();
}
