// The demo's scenes in the order R walks through them.
#include "demo.h"

const char kDemoFontSet[] = " 0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ-!";

std::vector<std::unique_ptr<DemoScene>> MakeDemoScenes() {
    std::vector<std::unique_ptr<DemoScene>> scenes;
    scenes.push_back(NewPrimitivesScene());
    scenes.push_back(NewFontsScene());
    scenes.push_back(NewTransitionsScene());
    scenes.push_back(NewTransformScene());
    scenes.push_back(NewMasksScene());
    scenes.push_back(New3DScene());
    return scenes;
}
