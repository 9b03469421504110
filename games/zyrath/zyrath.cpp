/*
 * Runs the game as one module at a time. moduleTable maps a module number to a wrapper that calls
 * the Manage of the matching member; OnNextFrame calls the current one each frame and then the
 * console, and both can change currentModule and moduleParam. Engine callbacks only write
 * inputState, and the end of each frame ages those values into key repeat and clears one-frame
 * events. configBlock holds the live settings and storedBlock mirrors the file, so changed
 * settings can be saved on demand, on quitting, or at switch-off.
 */
#include "zyrath.h"

#include "data_check.h"
#include "host.h"
#include "qtimer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

void WManageIntro(void* owner, Q2DSurface* b, dword* m, dword* p, int32_t* in, dword ms) {
    static_cast<ClassMain*>(owner)->intro.Manage(b, m, p, in, ms);
}
void WManageTitle(void* owner, Q2DSurface* b, dword* m, dword* p, int32_t* in, dword ms) {
    static_cast<ClassMain*>(owner)->title.Manage(b, m, p, in, ms);
}
void WManageMenu(void* owner, Q2DSurface* b, dword* m, dword* p, int32_t* in, dword ms) {
    static_cast<ClassMain*>(owner)->menu.Manage(b, m, p, in, ms);
}
void WManageLevel(void* owner, Q2DSurface* b, dword* m, dword* p, int32_t* in, dword ms) {
    static_cast<ClassMain*>(owner)->level.Manage(b, m, p, in, ms);
}

enum : dword { ACTION_VOLUME_UP = 164, ACTION_VOLUME_DOWN = 165 };

} // namespace

ClassMain::ClassMain(const QARNDATA* data)
    : ClassQarn(data), player{}, mainData{}, entityKinds{}, behaviours{}, configBlock{}, inputState{},
      currentModule(MODULE_INTRO), moduleParam(PARAM_ENTER), minimized(false), moduleTable{}, storedBlock{} {}

ClassMain::~ClassMain() {
    // Removes the hook set in OnDisplayInit, which carries this object's pointer.
    host_set_power_off_hook(nullptr, this);
    sound.Cleanup();
}

void ClassMain::LoadCfg() {
    zcfg::Load(configBlock);
    // The copy is what SaveChangedCfg compares against.
    std::memcpy(storedBlock, configBlock, CFG_SIZE);
}

void ClassMain::SaveCfg() {
    // A failed save keeps the old picture of the file, so that switching off tries again.
    if (zcfg::Save(configBlock)) std::memcpy(storedBlock, configBlock, CFG_SIZE);
}

void ClassMain::SaveChangedCfg() {
    if (std::memcmp(configBlock, storedBlock, CFG_SIZE) != 0) SaveCfg();
}

int ClassMain::OnCreate(QARNCONFIG* c, QARNDATA*) {
    c->reserved1 = 0;
    c->reserved2 = 0;
    c->fpsLimit = 60;
    c->flags = 0;
    c->width = 320;
    c->height = 240;
    c->screenMode = 32;
    c->rotation = 0;
    c->option2 = 1;
    c->memoryType = 1;
    c->idleSleep = 0;
    c->option5 = 1;
    c->option6 = 0;
    c->option7 = 0;
    c->option8 = 0;
    c->option9 = 1;
    return 0;
}

void ClassMain::LinkData() {
    mainData.graphics = &graphics;
    mainData.sound = &sound;
    mainData.player = &player;
    mainData.console = &console;
    mainData.config = configBlock;
    mainData.buttons = &buttonList;
    mainData.core = &qcd;
    mainData.kinds = entityKinds;
    mainData.behaviours = behaviours;
    mainData.saveRequest = 0;
}

// Modules learn the shared data through the input argument, with PARAM_LINK in the param word, so
// LinkData must run before this.
void ClassMain::Link(ModuleFunction f) {
    dword param = PARAM_LINK;
    f(this, nullptr, nullptr, &param, reinterpret_cast<int32_t*>(&mainData), 0);
}

void ClassMain::AttachModules() {
    moduleTable[MODULE_INTRO] = WManageIntro;
    moduleTable[MODULE_TITLE] = WManageTitle;
    moduleTable[MODULE_MENU] = WManageMenu;
    moduleTable[MODULE_LEVEL] = WManageLevel;
    for (ModuleFunction f : moduleTable)
        if (f) Link(f);
    dword param = PARAM_LINK;
    console.Manage(nullptr, nullptr, &param, reinterpret_cast<int32_t*>(&mainData), 0);
}

void ClassMain::AttachEntityScripts() {
    zentity::AttachBehaviours(behaviours);
}

bool ClassMain::LoadEntityInfo() {
    // Any failure on the way leaves every kind at its defaults; the game still runs.
    const bool read = zentity::LoadKindFile(entityKinds);
    zentity::FillMatrix(mainData.collisionMatrix);
    return read;
}

int ClassMain::OnInit(dword) {
    // A different random seed each run, taken from the timer count.
    std::srand(host_seed(ClassQRTimer::Count()));
    LinkData();
    AttachModules();
    AttachEntityScripts();
    return 0;
}

int ClassMain::OnDisplayInit(dword, ClassQDisplay* d) {
    // The game draws in colours, not through a palette: an 8-bit framebuffer would show black.
    if (d && d->nativeFormat == 1) {
        std::fprintf(stderr,
                     "zyrath: the framebuffer has 8 bits per pixel; the game draws in 15, 16, 24 or 32 bits "
                     "per pixel and cannot run on it\n");
        zdata::EndWith(zdata::STATUS_DISPLAY);
        return 1;
    }
    // Without its pictures the intro ends the game at its first step, saving the settings on the way.
    zdata::CheckPacks();
    // Settings are loaded before the sound starts, because Initialize reads mute and both volumes
    // from them. They are also loaded before the hook is set, so a switch-off compares against the
    // file's contents.
    LoadCfg();
    // Switched off (the power switch, a signal, the window closed) the game ends between two of
    // its calls of the host layer, which then lets it keep changed options.
    host_set_power_off_hook([](void* self) { static_cast<ClassMain*>(self)->SaveChangedCfg(); }, this);
    LoadEntityInfo();
    sound.Initialize(configBlock[CFG_MUTE] != 0, configBlock[CFG_SOUND_VOLUME], configBlock[CFG_MUSIC_VOLUME],
                     &qcd);
    graphics.Init(d, &mainData);
    return 0;
}

// Turns press values into a repeat countdown in ms, for the first eight inputs only. A fresh press
// (1) becomes 350, and each frame subtracts ms until less than ms would remain, when it becomes 2.
// The next frame resets it to 110. For example, with ms=16, 20 becomes 4 and then 2. A module
// therefore sees 1 on the press frame, then 2 after about 350 ms and every 110 ms after that.
void ClassMain::CheckInputRates(int32_t* input, dword ms) {
    for (int i = 0; i <= 7; ++i) {
        int32_t& v = input[i];
        if (v == 1)
            v = 350;
        else if (v == 2)
            v = 110;
        else if (v > 2)
            v = (v - 2 < int32_t(ms)) ? 2 : v - int32_t(ms);
    }
}

// Steps of 8, clamped to 0..64. For example, going up, 55 becomes 63 and 57 becomes 64; going
// down, 5 becomes 0.
void ClassMain::ChangeVolume(int direction) {
    for (int at : {CFG_SOUND_VOLUME, CFG_MUSIC_VOLUME}) {
        byte& v = configBlock[at];
        if (direction > 0)
            v = v > 55 ? 64 : byte(v + 8);
        else
            v = v <= 8 ? 0 : byte(v - 8);
    }
    sound.VolumeSfx(configBlock[CFG_SOUND_VOLUME]);
    sound.VolumeBgm(configBlock[CFG_MUSIC_VOLUME]);
}

int ClassMain::OnNextFrame(ClassQDisplay* d, dword ms) {
    // A zero time step stops module timers from jumping after a long pause.
    if (mainData.resetFrameTime) {
        mainData.resetFrameTime = 0;
        ms = 0;
    }
    if (mainData.saveRequest) {
        SaveCfg();
        mainData.saveRequest = 0;
    }
    // Any module number past the table means the game ends, with the settings saved first.
    if (currentModule >= MODULE_SLOTS) {
        SaveCfg();
        Quit();
        return 0;
    }
    Q2DSurface* back = d ? d->GetBackBuffer() : nullptr;
    if (!moduleTable[currentModule])
        currentModule = MODULE_QUIT;
    else
        moduleTable[currentModule](this, back, &currentModule, &moduleParam, inputState, ms);
    console.Manage(back, &currentModule, &moduleParam, inputState, ms);
    sound.Update(configBlock[CFG_MUTE] != 0);
    CheckInputRates(inputState, ms);
    // A click reads 1 for one frame only, then 2 while it is held. A double tap and the last key
    // last one frame.
    if (inputState[INPUT_CLICK] == 1) inputState[INPUT_CLICK] = 2;
    if (inputState[INPUT_DOUBLE] == 1) inputState[INPUT_DOUBLE] = 0;
    inputState[INPUT_LAST_KEY] = 0;
    inputState[INPUT_WHEEL] = 0;
    if (moduleParam == PARAM_MINIMIZE) {
        Minimize();
        moduleParam = PARAM_RUN;
    }
    int type;
    // Drains the queued events of each volume key. Only down and repeat events change the volume.
    while ((type = input.GetKeyEvent(ACTION_VOLUME_UP)) != 0)
        if (type == QINPUT_EVENT_DOWN || type == QINPUT_EVENT_REPEAT) ChangeVolume(1);
    while ((type = input.GetKeyEvent(ACTION_VOLUME_DOWN)) != 0)
        if (type == QINPUT_EVENT_DOWN || type == QINPUT_EVENT_REPEAT) ChangeVolume(-1);
    return 0;
}

void ClassMain::OnExit(dword) {
    sound.Cleanup();
}

void ClassMain::SetInput(dword key, const QBUTTONLIST* b, int32_t value) {
    bool matched = false;
    // A key matching one of entries 4 to 7 of the engine's list drives inputs 0 to 3 and skips the
    // fire and pause keys from the settings. Entries 16 and 17 drive the soft key in any case.
    for (int i = 0; i < 4 && !matched; ++i)
        if (key == b->key[4 + i]) {
            inputState[i] = value;
            matched = true;
        }
    if (!matched && key == zcfg::Get32(configBlock, CFG_KEY_FIRE))
        inputState[INPUT_FIRE] = value;
    else if (!matched && key == zcfg::Get32(configBlock, CFG_KEY_PAUSE))
        inputState[INPUT_PAUSE] = value;
    if (key == b->key[16] || key == b->key[17]) inputState[INPUT_SOFT_KEY] = value;
}

void ClassMain::OnButtonDown(dword key, QBUTTONLIST* b) {
    SetInput(key, b, 1);
    inputState[INPUT_LAST_KEY] = int32_t(key);
}

void ClassMain::OnButtonUp(dword key, QBUTTONLIST* b) {
    SetInput(key, b, 0);
}

void ClassMain::OnWheel(int32_t steps) {
    inputState[INPUT_WHEEL] = steps;
}

void ClassMain::OnStylusDown(tagPOINT p) {
    inputState[INPUT_CLICK_X] = p.x;
    inputState[INPUT_CLICK_Y] = p.y;
    inputState[INPUT_CLICK] = 1;
}

void ClassMain::OnStylusUp(tagPOINT p) {
    inputState[INPUT_CLICK_X] = p.x;
    inputState[INPUT_CLICK_Y] = p.y;
    inputState[INPUT_CLICK] = 0;
}

void ClassMain::OnStylusDouble(tagPOINT p) {
    inputState[INPUT_CLICK_X] = p.x;
    inputState[INPUT_CLICK_Y] = p.y;
    inputState[INPUT_DOUBLE] = 1;
}

void ClassMain::OnStylusMove(tagPOINT p) {
    inputState[INPUT_CLICK_X] = p.x;
    inputState[INPUT_CLICK_Y] = p.y;
}

int ClassMain::OnMinimize() {
    if (minimized) return 0;
    // Minimizing during the intro quits instead of suspending.
    if (currentModule == MODULE_INTRO) {
        Quit();
        return 0;
    }
    sound.Suspend();
    minimized = true;
    return 0;
}

int ClassMain::OnRestore() {
    if (minimized) {
        // Clears keys held while away so they do not stay pressed.
        std::memset(inputState, 0, sizeof inputState);
        sound.Resume();
        minimized = false;
    }
    if (currentModule < MODULE_SLOTS && moduleTable[currentModule]) {
        // The module is told about the restore through a local word, and only a value it changed
        // replaces moduleParam.
        dword param = PARAM_RESTORE;
        moduleTable[currentModule](this, display.GetBackBuffer(), &currentModule, &param, inputState, 0);
        if (param != PARAM_RESTORE) moduleParam = param;
    }
    return 0;
}
