// The application frame: a game is one object derived from ClassQarn. The frame owns the engine
// modules, runs start-up, calls the application's callbacks at fixed points of every frame and
// hands control back to the device menu at the end.
#ifndef QARN_CORE_QARN_H
#define QARN_CORE_QARN_H

#include "qarn_types.h"

#include "qconnect.h"
#include "qconsole.h"
#include "qdevice.h"
#include "qdisplay.h"
#include "qfile.h"
#include "qini.h"
#include "qinput.h"
#include "qmath.h"
#include "qmemory.h"
#include "qtimer.h"

// Application status.
enum {
    QSTATUS_RUNNING = 0,
    QSTATUS_BACKGROUND = 1,
    QSTATUS_MINIMIZED = 2,
    QSTATUS_STARTING = 3,
    QSTATUS_QUITTING = 4,
    QSTATUS_EXITED = 255
};

// The frame limiter's schedule, in microseconds: elapsed time T (the sum of the virtual frame
// times), deadline D and the remainder R of the last division of a second by the limit.
struct QFrameLimiter {
    dword elapsed = 0;
    dword deadline = 0;
    dword remainder = 0;

    // Books one frame of deltaMs virtual milliseconds and answers the wait in microseconds.
    dword Step(dword deltaMs, dword fpsLimit, bool idleSleep);
};

// Settings of the tilt emulator; nothing on this device reads them.
struct QTiltEmulator {
    byte on = 0;
    byte b = 0;
    int32_t x = 0; // stored times 32
    int32_t y = 0;
    dword a = 0;
    dword c = 0;
    dword current1 = 0;
    dword current2 = 0;
};

class ClassQarn : public ClassQNetReceiver {
  public:
    explicit ClassQarn(const QARNDATA* data);

    // ---- Callbacks, in slot order. The base versions do nothing and answer 0.
    virtual int OnCreate(QARNCONFIG* config, QARNDATA* data);
    virtual int OnInit(dword instance);
    virtual int OnMinimize();
    virtual int OnRestore();
    virtual int OnPluginLoad(ClassQDisplay* display);
    virtual int OnDisplayInit(dword instance, ClassQDisplay* display);
    virtual int OnNextFrame(ClassQDisplay* display, dword ms);
    virtual void OnExit(dword instance);
    virtual void OnButtonDown(dword key, QBUTTONLIST* buttons);
    virtual void OnButtonUp(dword key, QBUTTONLIST* buttons);
    virtual void OnWheel(int32_t steps);
    virtual void OnStylusUp(tagPOINT p);
    virtual void OnStylusDown(tagPOINT p);
    virtual void OnStylusDouble(tagPOINT p);
    virtual void OnStylusMove(tagPOINT p);
    virtual void OnDeviceTilt(int32_t x, int32_t y);
    virtual int OnMessage(int* window, dword message, int32_t a, int32_t b);
    virtual void OnNetMessage(byte connection, int32_t client, dword type, dword length, byte* data);
    virtual ~ClassQarn();

    ClassQarn(const ClassQarn&) = delete;
    ClassQarn& operator=(const ClassQarn&) = delete;

    // ---- Start-up
    ClassQarn* Start();
    int StartFramework(int unused);
    void Init();
    int Check();
    void SetButtonList();

    // ---- Running
    void Quit() { ChangeAppStatus(QSTATUS_QUITTING); }
    void Minimize() {}
    dword GetFPS() const { return fpsAverage / 100; }
    void GetFPS(dword& whole, dword& hundredths) const {
        whole = fpsAverage / 100;
        hundredths = fpsAverage % 100;
    }
    int* GetWnd() const { return window; }
    byte GetAppStatus() const { return status; }
    void SetErrorMsg(const char* text);
    void SetErrorMsg(const wchar16* text);
    const wchar16* GetErrorMsg() const { return errorText; }
    void SetStatusMsg(const char* text);
    void SetStatusMsg(const wchar16* text);
    void StartTiltEmulator(int16_t x, int16_t y, bool on, dword a, bool b, dword c);

    // ---- The log file "log.txt" in the program's folder
    void NewLogFile();
    void Log(const char* text, bool newline);
    void Log(const wchar16* text, bool newline);

    // ---- The frame
    void ChangeAppStatus(byte request);
    int MainLoop(bool unused);
    void CheckInput();
    void LockFPS();
    void CalculateFPS();
    void SmartFPS() {}

    // Pieces of the frame on their own: the average from a real time in ms, the button word of
    // the three button registers, and the callbacks of one polled word.
    void UpdateFPS(dword nowMs);
    static dword ButtonWord(word dpad, word gpioC, word gpioD);
    void ProcessButtons(dword buttons);

    // ---- State (the game reaches the modules and records directly)
    QCD qcd;
    QARNDATA* data; // the application's own copy below
    int* window;
    QBUTTONLIST buttonList;
    QTiltEmulator tilt;
    QARNCONFIG config;
    QARNDATA startData;

    // The memory module comes first so that it outlives the display, whose surfaces give their
    // tracked blocks back to it when they are destroyed.
    ClassQMemory memory;
    ClassQDisplay display;
    ClassQInput input;
    ClassQVTimer vtimer;
    ClassQMath math;
    ClassQFile file;
    ClassQIni ini;
    ClassQConsole console;
    ClassQDevice device;

    QCONNECTIONTABLE connections;
    wchar16 errorText[256];
    dword previousButtons;
    dword fpsAverage; // frames per second times 100
    int32_t frameCounter;
    dword fpsTime; // real ms of the last average
    QFrameLimiter limiter;
    byte status;
};

#endif
