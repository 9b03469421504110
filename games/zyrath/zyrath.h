// The game's application class: owns every object of the game, answers the engine's callbacks and
// runs one module a frame; also "game.cfg", the game's input array with key repeat and the two
// volume keys.
#ifndef ZYRATH_ZYRATH_H
#define ZYRATH_ZYRATH_H

#include "config.h"
#include "console.h"
#include "graphics.h"
#include "intro.h"
#include "level.h"
#include "maindata.h"
#include "qarn.h"
#include "sound.h"
#include "title.h"

class ClassMain : public ClassQarn {
  public:
    explicit ClassMain(const QARNDATA* data);
    ~ClassMain() override;

    int OnCreate(QARNCONFIG* config, QARNDATA* data) override;
    int OnInit(dword instance) override;
    int OnMinimize() override;
    int OnRestore() override;
    int OnDisplayInit(dword instance, ClassQDisplay* display) override;
    int OnNextFrame(ClassQDisplay* display, dword ms) override;
    void OnExit(dword instance) override;
    void OnButtonDown(dword key, QBUTTONLIST* buttons) override;
    void OnButtonUp(dword key, QBUTTONLIST* buttons) override;
    void OnWheel(int32_t steps) override;
    void OnStylusUp(tagPOINT p) override;
    void OnStylusDown(tagPOINT p) override;
    void OnStylusDouble(tagPOINT p) override;
    void OnStylusMove(tagPOINT p) override;

    void ResetCfg() { zcfg::Reset(configBlock); }
    bool ValidCfg() const { return zcfg::Valid(configBlock); }
    void LoadCfg();
    void SaveCfg();
    // Saves the settings when they differ from what was last loaded or saved: what the program
    // does when it is switched off, so that changed options are not lost.
    void SaveChangedCfg();
    void LinkData();
    void AttachModules();
    void AttachEntityScripts();
    bool LoadEntityInfo();
    static void CheckInputRates(int32_t* input, dword ms);
    // One volume key event: the settings' two volumes up (+1) or down (-1), handed to the sound.
    void ChangeVolume(int direction);

    ClassGraphics graphics;
    ClassSound sound;
    ClassPlayer player;
    ClassConsole console;
    MAINDATA mainData;
    ENTINFO entityKinds[ENTITY_KINDS];
    EntityBehaviour behaviours[BEHAVIOURS];
    byte configBlock[CFG_SIZE];
    int32_t inputState[INPUT_COUNT];
    dword currentModule;
    dword moduleParam;
    bool minimized;
    ClassIntro intro;
    ClassTitle title;
    ClassMenu menu;
    ClassLevel level;
    ModuleFunction moduleTable[MODULE_SLOTS];

  private:
    void SetInput(dword key, const QBUTTONLIST* buttons, int32_t value);
    void Link(ModuleFunction f);

    // The settings as "game.cfg" holds them, as far as this program knows.
    byte storedBlock[CFG_SIZE];
};

#endif
