// qarndemo: loads the demo data, runs the current scene each frame and switches scenes on the
// shoulder buttons.
#include <cstdio>
#include <cstring>

#include "demo.h"
#include "host.h"
#include "qarn_startup.h"
#include "qfile_problem.h"

namespace {

class DemoApp : public ClassQarn {
  public:
    explicit DemoApp(const QARNDATA* d) : ClassQarn(d), scenes(MakeDemoScenes()) {}
    // A demo that could not run ends with a status that says so, unless the device menu takes over.
    ~DemoApp() override {
        if (exitStatus && !host_menu_path()) host_power_off(exitStatus);
    }

    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        c->width = 320;
        c->height = 240;
        c->fpsLimit = 60;
        return 0;
    }

    int OnDisplayInit(dword, ClassQDisplay* d) override {
        // The scenes draw in colours, not through a palette: an 8-bit framebuffer would show black.
        if (d->nativeFormat == 1) {
            std::fprintf(stderr,
                         "qarndemo: the framebuffer has 8 bits per pixel; the demo draws in 15, 16, 24 or 32 "
                         "bits per pixel and cannot run on it\n");
            exitStatus = 2;
            return 1;
        }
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
    // Names every file that cannot be loaded and why; the demo cannot run without any of them.
    int CannotLoad(const char* file) {
        const char* problem = QFileReadProblem(file);
        std::fprintf(stderr, "qarndemo: cannot load %s: %s\n", file,
                     problem ? problem
                             : "the data is damaged, cut short or of a kind the engine cannot read");
        exitStatus = 1;
        return 1;
    }

    void Enter(size_t scene) {
        current = scene;
        sceneMs = 0;
        sceneFrame = 0;
    }

  public:
    static int exitStatus; // non-zero when the demo could not run

  private:
    std::vector<std::unique_ptr<DemoScene>> scenes;
    DemoData data;
    size_t current = 0;
    dword sceneMs = 0;
    dword sceneFrame = 0;
};

int DemoApp::exitStatus = 0;

} // namespace

int main() {
    return QarnRunProgram<DemoApp>();
}
