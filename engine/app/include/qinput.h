// The input module: device keys mapped to application actions, with held states, key repeat, a
// one-frame event queue, a character queue and readable key names.
//
// Actions 0 to 223 are mapped actions (the engine's default mappings use 160 and up); 224 to 227
// are the four click buttons of a pointer device; states exist up to 239.
#ifndef QARN_CORE_QINPUT_H
#define QARN_CORE_QINPUT_H

#include "qarn_types.h"

#include <cstddef>

enum { QINPUT_EVENT_DOWN = 1, QINPUT_EVENT_DOUBLE = 2, QINPUT_EVENT_REPEAT = 3, QINPUT_EVENT_UP = 4 };

enum {
    QINPUT_MAX_EVENTS = 32,
    QINPUT_MAX_MAPPINGS = 128,
    QINPUT_STATES = 240,
    QINPUT_MAX_CHARS = 32,
    QINPUT_NAMES = 160,
    QINPUT_FIRST_CLICK = 224, // action code of click button 0
    QINPUT_DESCRIPTOR_LINES = 64
};

struct Q_INPUTEVENT {
    int32_t x; // click or pointer position when the event was queued
    int32_t y;
    byte type; // QINPUT_EVENT_*
    byte code; // action 0 to 223, or click button 224 to 227
};

class ClassQInput {
  public:
    ClassQInput();
    ~ClassQInput();
    ClassQInput(const ClassQInput&) = delete;
    ClassQInput& operator=(const ClassQInput&) = delete;

    // ---- Mappings
    bool AddKeyMapping(dword action, dword key);
    // Up to count mappings of the action, one per key code given (key and those after it),
    // stopping at a refusal; false for a count of 0.
    bool AddKeyMapping(dword action, dword count, dword key, ...);
    bool RemoveKeyMapping(dword key);
    bool RemoveActionMapping(dword action);
    void SetDefaultMappings();

    // ---- States
    bool KeyHold(dword action) const;
    bool ClickHold(dword button) const;
    dword GetLastKey() const { return lastKey; }
    void GetClickPosition(int32_t& x, int32_t& y) const;
    void GetTiltAngle(int32_t& x, int32_t& y) const;
    int32_t GetWheelScroll();
    int GetTiltData(QCD* qcd, int32_t* x, int32_t* y);

    // ---- Events
    // Type of the oldest queued event of the action (removed), 0 when there is none.
    int GetKeyEvent(int action) { return GetKeyEvent(dword(action)); }
    int GetKeyEvent(dword action);
    bool GetKeyEvent(Q_INPUTEVENT* event);
    bool GetClickEvent(Q_INPUTEVENT* event);
    wchar16 GetChar(dword* value = nullptr);
    void PutChar(wchar16 c, dword value);
    void ResetEvents();
    void ResetState();

    // ---- Feeding
    void OnKeyDown(dword key);
    void OnKeyUp(dword key);
    void CheckRepeat(dword ms);
    void OnClickDown(int32_t x, int32_t y, dword button);
    void OnClickUp(int32_t x, int32_t y, dword button);
    void OnClickDouble(int32_t x, int32_t y, dword button);
    void OnClickMove(int32_t x, int32_t y);
    void OnWheelScroll(int32_t steps);
    void OnTilt(int32_t x, int32_t y);
    void SetRepeatRates(dword delay, dword interval);

    // ---- Names
    // Writes the key's name ("None", the name, or "#" and the number), cut to fit capacity
    // characters including the terminator. Returns the number of characters written.
    size_t GetKeyName(dword key, char* buffer, size_t capacity) const;
    size_t GetKeyName(dword key, wchar16* buffer, size_t capacity) const;
    // Replaces the key descriptor lines (CR or LF separated). False when no memory was had.
    bool LoadKeyDescriptor(const char* text);
    bool LoadKeyDescriptor(const wchar16* text);

    // Read-only views for the frame and for tests.
    dword GetState(dword code) const { return code < QINPUT_STATES ? state[code] : 0; }
    dword GetMappingCount() const { return mappingCount; }
    dword GetMapping(dword index) const { return index < mappingCount ? mapping[index] : 0; }
    dword GetEventCount() const { return eventCount; }
    dword GetRepeatDelay() const { return repeatDelay; }
    dword GetRepeatInterval() const { return repeatInterval; }

  private:
    void QueueEvent(dword code, byte type);
    void Click(int32_t x, int32_t y, dword button, int type);
    void FreeAction(dword action, dword exceptIndex);
    bool RemoveMappingsWhere(bool byKey, dword value);
    bool TakeEvent(dword lo, dword hi, Q_INPUTEVENT* out);
    const wchar16* NameOf(dword key) const;

    Q_INPUTEVENT event[QINPUT_MAX_EVENTS];
    dword mapping[QINPUT_MAX_MAPPINGS]; // bits 0-7 action, 0x100 down, 16-31 key
    dword state[QINPUT_STATES];         // bits 0-7 held, 8-15 repeat counter, 16-31 hold time
    dword charValue[QINPUT_MAX_CHARS];
    dword nameOffset[QINPUT_NAMES];
    wchar16 charQueue[QINPUT_MAX_CHARS];
    wchar16* nameText;
    int32_t clickX, clickY;
    int32_t tiltX, tiltY;
    int32_t wheel;
    dword repeatDelay;
    dword repeatInterval;
    dword lastKey;
    byte mappingCount;
    byte eventCount;
    byte charCount;
};

#endif
