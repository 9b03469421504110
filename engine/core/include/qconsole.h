// The engine's message console. The handheld has no visible console: every message operation
// accepts its text and discards it, so applications written for the engine run unchanged.
#ifndef QARN_ENGINE_QCONSOLE_H
#define QARN_ENGINE_QCONSOLE_H

#include "qarn_types.h"

class ClassQConsole {
  public:
    ClassQConsole();
    ~ClassQConsole();

    // Keeps the window; nothing is drawn to it.
    void LinkWindow(int* window);
    void Empty();
    // The flag is accepted and has no effect.
    void ShowMsg(const wchar16* text, bool newLine = true);
    void ShowMsg(const char* text, bool newLine = true);
    void ShowMsg(int32_t number, bool newLine = true);
    void MsgWindow(const wchar16* title, const wchar16* text);
    void MsgWindow(const char* title, const char* text);
    void MsgWindow(int32_t number, const char* text);

  private:
    int* m_window;
};

#endif
