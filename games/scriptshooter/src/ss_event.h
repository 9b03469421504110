// The frame counter, the queue of frame-stamped events, and replay recording.
#ifndef SCRIPTSHOOTER_SS_EVENT_H
#define SCRIPTSHOOTER_SS_EVENT_H

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ss_instance.h"

namespace ss {

extern dword frame_count;
extern byte replay_key;

struct Event {
    dword frame = 0;
    virtual void Execute() = 0;
    virtual ~Event() = default;
};

struct ReplayEvent : Event {
    byte key = 0;
    void Execute() override;
};

struct FuncEvent : Event {
    std::string function;
    void Execute() override;
};

struct ITimeEvent : FuncEvent {
    Instance* instance = nullptr;
    void Execute() override;
};

struct InstanceEvent : FuncEvent {
    Object* object = nullptr;
    int x = 0, y = 0, vel = 0;
    byte anim = 0, dir = 0;
    short life = 0;
    ListId list = LAYER0;
    void Execute() override; // spawns into its list with the function as the updater
};

// The queue, by frame; events of one frame stay in the order they were queued (a multimap puts an
// equal key after those already there), so each event is queued in O(log n).
extern std::multimap<dword, Event*> event_list;
extern std::vector<std::pair<dword, byte>> replay_list;

void AddEvent(Event* e);
void ProcessEvents();
void ClearEvent();

void AddTimeEvent(dword delay, const char* f);
void AddInstanceEvent(dword delay, const char* f, Instance* i);
void AddEnemy0Event(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,
                    short life);
void AddEnemy1Event(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,
                    short life);
void AddLayer0Event(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,
                    short life);
void AddLayer1Event(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,
                    short life);
void AddLayer2Event(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,
                    short life);
void AddLayer3Event(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,
                    short life);

void rep(dword t, byte key);
void SaveReplay(dword t, byte key);
// Writes the replay file; names must pass IsSafeName (else std::runtime_error).
void SaveReplayFile(const char* prefix, const char* first, const char* second, int life, int score);
void SetTime(unsigned int t);
dword GetTime();
bool IsOdd();
byte GetRkey();
byte IsRR();
byte IsRDR();
byte IsRD();
byte IsRDL();
byte IsRL();
byte IsRUL();
byte IsRU();
byte IsRUR();
byte IsRA();
byte IsRX();

// The lines a replay may consist of; false (with the line number) for anything else.
bool IsReplayText(const std::string& text, int* bad_line);

// What the replay writer can produce for one game: its two script lines, its three values and a
// record for at most every frame of a game of kMaxReplayMinutes (60 frames a second).
enum { kMaxReplayMinutes = 100, kMaxReplayRunScripts = 2 };
enum { kMaxReplayLines = 5 + kMaxReplayMinutes * 60 * 60 };
// Empty when a replay's text stays within those bounds, else why it does not.
std::string ReplayBoundsError(const std::string& text);

} // namespace ss

#endif
