// A small program on the engine for the end-to-end tests: it writes what the frame tells it, one
// line at a time, to the file named by FRAME_APP_LOG, and draws a red bar that moves 10 pixels a
// frame. FRAME_APP_QUIT_ON=<key code> quits from that button's press; FRAME_APP_WIDTH sets the
// logical width it asks for.
#include "qarn.h"
#include "qarn_startup.h"

#include "host.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

class FrameApp : public ClassQarn {
  public:
    explicit FrameApp(const QARNDATA* d) : ClassQarn(d) {
        if (const char* path = std::getenv("FRAME_APP_LOG")) out = std::fopen(path, "w");
        if (const char* q = std::getenv("FRAME_APP_QUIT_ON")) quitOn = dword(std::atoi(q));
    }
    ~FrameApp() override {
        if (errorText[0]) {
            std::string text;
            for (const wchar16* p = errorText; *p; ++p)
                text += char(*p);
            write("error %s", text.c_str());
        }
        write("end");
        if (out) std::fclose(out);
    }

    int OnCreate(QARNCONFIG* c, QARNDATA*) override {
        c->width = 320;
        c->height = 240;
        if (const char* w = std::getenv("FRAME_APP_WIDTH")) c->width = dword(std::atoi(w));
        return 0;
    }
    int OnInit(dword) override {
        Log("started", true);
        return 0;
    }
    int OnNextFrame(ClassQDisplay* d, dword ms) override {
        const dword f = frame();
        write("frame %u next %u", f, ms);
        Q_INPUTEVENT e;
        while (input.GetKeyEvent(&e))
            write("frame %u event %u %u", f, e.code, e.type);
        Q2DSurface* back = d->GetBackBuffer();
        back->Clear(0);
        tagRECT bar;
        SetRect(&bar, int32_t(f * 10), 100, int32_t(f * 10 + 20), 140);
        back->FillRect(&bar, 0x0000FF, 0, 0);
        return 0;
    }
    void OnButtonDown(dword key, QBUTTONLIST*) override {
        write("frame %u down %u", frame(), key);
        if (key == quitOn) Quit();
    }
    void OnButtonUp(dword key, QBUTTONLIST*) override { write("frame %u up %u", frame(), key); }
    void OnExit(dword) override { write("exit"); }

  private:
    // The frame being made: the one the next flip shows.
    static dword frame() { return host_frame_count() + 1; }

    template <typename... A> void write(const char* format, A... args) {
        if (!out) return;
        std::fprintf(out, format, args...);
        std::fputc('\n', out);
        std::fflush(out); // the frame limit ends the program without closing anything
    }

    std::FILE* out = nullptr;
    dword quitOn = 0;
};

} // namespace

int main() {
    return QarnRunProgram<FrameApp>();
}
