// qarndemo: loads the demo data, runs the current scene each frame and switches scenes on the
// shoulder buttons.
#include <cstdio>
#include <cstring>

#include "demo.h"
#include "qarn_startup.h"

namespace {

class DemoApp : public ClassQarn {
  public:
    explicit DemoApp(const QARNDATA* d) : ClassQarn(d), scenes(MakeDemoScenes()) {}

    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        c->width = 320;
        c->height = 240;
        c->fpsLimit = 60;
        return 0;
    }

    int OnDisplayInit(dword, ClassQDisplay* d) override {
        const struct {
            Q2DSurface* surface;
            const char* file;
        } files[] = {{&data.dusk, "dusk.bmp"},   {&data.city, "city.bmp"},
                     {&data.floor, "floor.bmp"}, {&data.sprites, "sprites.bmp"},
                     {&data.font, "font.bmp"},   {&data.crateTexture, "crate.bmp"}};
        for (const auto& f : files) {
            if (d->CreateSurface(f.surface, f.file, 0) != 0) return CannotLoad(f.file);
        }
        const struct {
            Q3DSurface* model;
            const char* file;
        } models[] = {{&data.ship, "ship.3ds"}, {&data.crate, "crate.3ds"}};
        for (const auto& m : models)
            if (d->CreateSurface(m.model, m.file) != 0) return CannotLoad(m.file);
        // The banner keeps its colours premultiplied by its alpha; the ball plain.
        if (d->CreateSurface(&data.banner, "banner.png", 0x30) != 0) return CannotLoad("banner.png");
        if (d->CreateSurface(&data.plasma, "plasma.png", 0x10) != 0) return CannotLoad("plasma.png");
        Set3DSceneData(data);
        data.sprites.SetColorKey(0xFF00FF);
        data.sprites.BuildTableMask(0);
        data.font.SetColorKey(0xFF00FF);
        data.font.SetFontCharacterSet(kDemoFontSet);
        data.font.BuildTableVwf(dword(std::strlen(kDemoFontSet)));
        data.wipeMap.resize(320 * 240);
        d->MapScreenWipe(data.wipeMap.data(), 320, 240, 0);
        return 0;
    }

    int OnNextFrame(ClassQDisplay* d, dword ms) override {
        DemoScene& scene = *scenes[current];
        Q2DSurface* screen = d->GetBackBuffer();
        scene.Draw(DemoFrame{d, &data, sceneMs, sceneFrame}, screen);
        if (const char* title = scene.Title()) screen->DrawFont(4, 2, &d->internalFont, title, 0x01, 0);
        sceneMs += ms;
        ++sceneFrame;
        return 0;
    }

    void OnButtonDown(dword key, QBUTTONLIST*) override {
        const size_t n = scenes.size();
        if (key == QK_R) Enter((current + 1) % n);
        if (key == QK_L) Enter((current + n - 1) % n);
        if (key == QK_START) Quit();
        if (key != QK_R && key != QK_L && key != QK_START) scenes[current]->OnButtonDown(key);
    }

  private:
    int CannotLoad(const char* file) {
        char text[96];
        std::snprintf(text, sizeof text, "qarndemo: cannot load %s", file);
        Log(text, true);
        return 1;
    }

    void Enter(size_t scene) {
        current = scene;
        sceneMs = 0;
        sceneFrame = 0;
    }

    std::vector<std::unique_ptr<DemoScene>> scenes;
    DemoData data;
    size_t current = 0;
    dword sceneMs = 0;
    dword sceneFrame = 0;
};

} // namespace

int main() {
    return QarnRunProgram<DemoApp>();
}
