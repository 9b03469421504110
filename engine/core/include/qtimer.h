// Real-time and virtual millisecond clocks. Virtual time runs at a settable speed against real
// time, can be suspended, and is what the frame hands the application every frame.
#ifndef QARN_CORE_QTIMER_H
#define QARN_CORE_QTIMER_H

#include "qarn_types.h"

class ClassQRTimer {
  public:
    ClassQRTimer() : current(0), previous(0) {}

    // The wall clock in milliseconds, wrapping at 2^32.
    static dword Count();
    static dword Delta(dword a, dword b) { return a - b; }

    void Update() {
        previous = current;
        current = Count();
    }
    dword RetrieveDelta() const { return current - previous; }

    dword current;
    dword previous;
};

class ClassQVTimer {
  public:
    ClassQVTimer();

    void Reset() { Reset(ClassQRTimer::Count()); }
    void Reset(dword realNow);
    void SetSpeed(dword s) { speed = s; }
    void Update();
    void Update(dword realNow);
    // Advances by real milliseconds at the current speed without reading the clock.
    void Increase(dword ms);
    dword RetrieveTime() const { return time; }
    dword RetrieveDelta() const { return time - previousTime; }
    void Suspend() { suspended = 1; }
    void Resume() { Resume(ClassQRTimer::Count()); }
    void Resume(dword realNow);

    dword GetSpeed() const { return speed; }
    bool IsSuspended() const { return suspended != 0; }

  private:
    void Advance(dword realNow, dword updateStamp);

    byte suspended;
    dword resetReal;
    dword lastReal;
    dword remainder; // real ms times speed not yet turned into virtual ms (0 to 999)
    dword speed;     // virtual ms per 1000 real ms
    dword previousTime;
    dword time;
    dword updateReal;
    dword updateRealBefore;
};

#endif
