// The dialog overlay drawn over whatever module runs: a timed message, the on-screen keyboard, a
// volume slider, a yes/no question and the key assignment prompt.
#ifndef ZYRATH_CONSOLE_H
#define ZYRATH_CONSOLE_H

#include "maindata.h"

#include <cstddef>

enum {
    CONSOLE_IDLE = 0,
    CONSOLE_MESSAGE = 1,
    CONSOLE_KEYBOARD_CLOSING = 2,
    CONSOLE_KEYBOARD = 3,
    CONSOLE_SLIDER = 4,
    CONSOLE_SLIDER_CLOSING = 5,
    CONSOLE_QUESTION = 6,
    CONSOLE_ANSWERED_YES = 7,
    CONSOLE_SETKEY = 10
};

class ClassConsole {
  public:
    ClassConsole();

    byte Busy() const { return state; }
    void SetIdle() { state = CONSOLE_IDLE; }
    void SendMessage(const char* text);
    void HideMessage();
    void ShowInput();
    void HideInput();
    void OpenSoundChange(byte which);
    void AskConfirm();
    void OpenSetkey(byte slot);
    char GetC();
    void PutC(char c, bool fromKeyboard);
    void Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms);
    void RenderAll(Q2DSurface* back);
    // The screen area the open dialog's panels take, frames included (right and bottom exclusive);
    // false when it shows none. What a module draws there shows through the panels, so a module
    // leaves it out.
    bool CoveredArea(tagRECT* area);

    MAINDATA* maindata;
    char queue[64];
    char message[64];
    dword timer;
    dword sampleMs;
    dword repeatMs;
    byte volumeWhich;
    byte state;
    byte cursorCol, cursorRow;
    byte shift;

  private:
    void Type(byte code, bool fromKeyboard, bool deviceQueue);
    void ManageKeyboard(dword ms);
    void ManageSlider(dword ms);
    void ManageQuestion();
    void MoveVertical(int direction);
    void MoveHorizontal(int direction);
    byte Volume() const;
    void SetVolume(int v);
    void Panel(Q2DSurface* back, int32_t w, int32_t h, dword colour);
    // The half-sizes of the panel of the open dialog; false when it shows none.
    bool PanelSize(int32_t* w, int32_t* h);
    // The slider's label above its panel of half-height h: the text, its half-width and top row.
    void SliderLabel(int32_t h, char* label, size_t size, int32_t* halfWidth, int32_t* top);
};

#endif
