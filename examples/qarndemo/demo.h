// qarndemo, the engine's example program: what the engine draws, one scene at a time. R goes
// to the next scene, L back, START quits; other buttons go to the scene shown.
#ifndef QARNDEMO_DEMO_H
#define QARNDEMO_DEMO_H

#include <memory>
#include <vector>

#include "q2dsurface_rgba.h"
#include "q3dsurface.h"
#include "qarn.h"

// The pictures every scene may draw with, loaded once from the data folder.
struct DemoData {
    Q2DSurface dusk, city;              // 320 x 240 pictures
    Q2DSurface floor;                   // 256 x 256 floor map
    Q2DSurface sprites;                 // two 64 x 64 sprites on the magenta key: ship, rock
    Q2DSurface font;                    // variable-width strip font
    std::vector<unsigned char> wipeMap; // 320 x 240 random thresholds
    Q3DSurface ship, crate;             // 3D models
    Q2DSurface crateTexture;            // 64 x 64 planks
    Q2DSurfaceRGBA banner;              // 256 x 40, soft edges
    Q2DSurfaceRGBA plasma;              // 40 x 40 glowing ball, collides by its alpha
};

// What a scene gets each frame: the display (its back buffer and built-in font), the data, and
// the time and frames since the scene was entered.
struct DemoFrame {
    ClassQDisplay* display;
    DemoData* data;
    dword ms;
    dword frame;
};

class DemoScene {
  public:
    virtual ~DemoScene() = default;
    // The title drawn at the top in the built-in font; null for none.
    virtual const char* Title() const = 0;
    virtual void Draw(const DemoFrame& f, Q2DSurface* screen) = 0;
    // Buttons other than those that switch scenes or quit.
    virtual void OnButtonDown(dword) {}
};

// The scenes in their order; a new scene is one more entry in scenes.cpp.
std::vector<std::unique_ptr<DemoScene>> MakeDemoScenes();

std::unique_ptr<DemoScene> NewPrimitivesScene();
std::unique_ptr<DemoScene> NewFontsScene();
std::unique_ptr<DemoScene> NewTransitionsScene();
std::unique_ptr<DemoScene> NewTransformScene();
std::unique_ptr<DemoScene> NewMasksScene();
std::unique_ptr<DemoScene> New3DScene();

// Colours, texture, light and collision mask of the 3D scene's data, once it is loaded.
void Set3DSceneData(DemoData& data);

// The strip font's characters in glyph order (the asset builder draws them so).
extern const char kDemoFontSet[];

#endif
