/*
 * Runs the intro module in three phases: loading, reveal and logo. Loading runs one step of the
 * graphics loader each frame behind a progress bar. Reveal uncovers the banner row by row over a
 * gradient. Logo shows the logo and then hands control to the title module. Manage dispatches on
 * *param: PARAM_LINK must come first to set mainData, PARAM_ENTER resets step and phase, and
 * PARAM_RUN advances. The fields time and wait are shared by ScriptLoad, Manage and RenderAll.
 */
#include "intro.h"

#include "data_check.h"
#include "graphics.h"
#include "sound.h"

namespace {
enum { PHASE_LOADING = 0, PHASE_LOGO = 1, PHASE_REVEAL = 2 };
const dword kMinimumLoadingMs = 3499;
} // namespace

void ClassIntro::Gradient(Q2DSurface& s) {
    tagRECT all{0, 0, s.GetWidth(), s.GetHeight()};
    s.GradientRect(&all, 0xA47354, 0x8E5434, 0xEEDEC6, 0xEEDEC6, 0x40);
}

bool ClassIntro::ScriptLoad(dword ms) {
    // time and wait carry over between runs, so step 0 zeroes them before loading starts.
    if (step == 0) time = wait = 0;
    // A zero result from the graphics loader stops loading; the sound files load only after their
    // step's graphics work succeeds.
    if (!mainData->graphics->ScriptLoad(u"", step)) return false;
    if (step == 16) mainData->sound->LoadSfxFiles(u"");
    if (step == 17) mainData->sound->LoadBgmFiles(u"");
    // Step 3 repeats until 500 ms have built up in wait, and that interval drives the fade-in in
    // RenderAll.
    if (step == 3) {
        wait += ms;
        if (wait >= 500) step = 4;
    } else {
        ++step;
    }
    return true;
}

void ClassIntro::Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms) {
    switch (*param) {
    case PARAM_LINK:
        mainData = reinterpret_cast<MAINDATA*>(input);
        return;
    case PARAM_ENTER:
        step = 0;
        phase = PHASE_LOADING;
        *param = PARAM_RUN;
        return;
    case PARAM_RUN:
        break;
    default:
        return;
    }
    ClassGraphics* g = mainData->graphics;
    if (phase == PHASE_LOADING) {
        time += ms;
        if (step < 32) {
            if (!ScriptLoad(ms)) {
                // The packs read whole, so an entry's picture or model is what cannot be used.
                if (!zdata::ExitStatus())
                    zdata::CannotRun(
                        "res/gfx.qpk",
                        "a picture or model in it is damaged or of a kind the engine cannot read");
                *module = MODULE_QUIT;
                return;
            }
        } else if (time > kMinimumLoadingMs) {
            time = 0;
            Gradient(g->GetBackSurface());
            g->DrawQarnBanner(&g->GetBackSurface());
            g->transitionCounter = 384;
            phase = PHASE_REVEAL;
            mainData->resetFrameTime = 1;
        }
        RenderAll(back);
    } else if (phase == PHASE_REVEAL) {
        // A frame time of 0xFFFFFF restarts the reveal at 384 and draws nothing this frame.
        if (ms == 0xFFFFFF) {
            g->transitionCounter = 384;
            return;
        }
        g->transitionCounter += ms;
        if (g->transitionCounter > 1024) g->transitionCounter = 1024;
        ClassGraphics::RevealRows(back, &g->GetBackSurface(), g->transitionCounter);
        if (g->transitionCounter >= 1024) {
            Gradient(g->GetBackDrop());
            mainData->resetFrameTime = 1;
            phase = PHASE_LOGO;
            mainData->sound->PlaySfx(18);
        }
    } else if (phase == PHASE_LOGO) {
        time += ms;
        // Clamping time to 4096 stops RenderQarnLogo calling DrawLogo on later frames.
        if (time > 4095) {
            time = 4096;
            *module = MODULE_TITLE;
            mainData->resetFrameTime = 1;
            *param = PARAM_ENTER;
        }
        g->DrawBackDrop(back);
        RenderQarnLogo(back);
    }
}

void ClassIntro::RenderQarnLogo(Q2DSurface* target) {
    ClassGraphics* g = mainData->graphics;
    if (time < 4096) g->DrawLogo(target, time);
    g->DrawQarnBanner(target);
}

void ClassIntro::RenderAll(Q2DSurface* target) {
    ClassGraphics* g = mainData->graphics;
    if (step < 2) {
        g->Clear(target, 0);
        return;
    }
    g->DrawBackDrop(target);
    // The bar grows by 240/32 pixels per step; at step 16 its right edge is 40 + 120 = 160.
    g->DrawBar(target, 40, 214, 40 + int32_t(step) * 240 / 32, 225, 0);
    g->DrawRectangle(target, 40, 214, 280, 225, 0);
    // The black overlay fades as wait rises; at wait 250 the opacity is 255 - 127 = 128.
    if (wait < 500) g->ScreenAlpha(target, 0, byte(255 - wait * 255 / 500));
}
