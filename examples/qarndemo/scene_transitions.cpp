// Scene 3: the eight screen transitions from the dusk picture to the city, 64 frames each at
// progress 1024 times the frame within it; the threshold dissolve uses the random map.
#include "demo.h"

namespace {

class TransitionsScene : public DemoScene {
  public:
    const char* Title() const override { return nullptr; }
    void Draw(const DemoFrame& f, Q2DSurface* s) override {
        const byte type = byte((f.frame / 64) % 8);
        const dword progress = 1024 * (f.frame % 64);
        f.display->Wipe(s, &f.data->dusk, &f.data->city, progress, type,
                        type == 7 ? f.data->wipeMap.data() : nullptr, 0);
    }
};

} // namespace

std::unique_ptr<DemoScene> NewTransitionsScene() {
    return std::make_unique<TransitionsScene>();
}
