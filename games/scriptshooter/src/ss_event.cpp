/*
 * Keeps the frame clock, a queue of owned events keyed by frame, and the replay data. Scripts
 * queue events with a delay, or at a recorded frame through rep; each ProcessEvents call runs and
 * deletes the events due at frame_count, then advances it. A ReplayEvent sets replay_key, which
 * the IsR queries decode, while SaveReplay collects records that SaveReplayFile writes as a script
 * of RunScript, VAR_ and rep lines. IsReplayText and ReplayBoundsError check a replay's text
 * against those same line forms and sizes.
 */
#include "ss_event.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "ss_host.h"
#include "ss_script.h"

namespace ss {

dword frame_count = 0;
// Bit 0 is read by IsRX and bit 1 by IsRA, and the bits from 2 up hold the direction code the
// other IsR functions compare; ClearEvent resets it to 0.
byte replay_key = 0;
std::multimap<dword, Event*> event_list;
std::vector<std::pair<dword, byte>> replay_list;

void ReplayEvent::Execute() {
    replay_key = key;
}

void FuncEvent::Execute() {
    CallScript(function);
}

void ITimeEvent::Execute() {
    CallScript(function, instance);
}

void InstanceEvent::Execute() {
    Spawn(list, object, function.c_str(), x, y, vel, dir, anim, life);
}

void AddEvent(Event* e) {
    // After every event of the same or an earlier frame.
    event_list.emplace(e->frame, e);
}

// Runs each event stamped with the current frame in queue order and deletes it, then advances the
// clock. An event stamped earlier, left behind when SetTime moved the clock on, is deleted without
// running. The front is read anew on each pass, so an event that an Execute queues with delay 0
// runs in this same call. If an Execute calls ClearEvent, its own event is already off the queue,
// and the clock ends at 1.
void ProcessEvents() {
    while (!event_list.empty()) {
        auto first = event_list.begin();
        Event* e = first->second;
        // The queue is ordered by frame, so the first future event means nothing more is due.
        if (e->frame > frame_count) break;
        // Taken off the queue before it runs: an event whose function is missing or fails is
        // reported once, instead of failing again in every later frame.
        std::unique_ptr<Event> hold(e);
        event_list.erase(first);
        if (e->frame == frame_count) e->Execute();
    }
    frame_count++;
}

void ClearEvent() {
    for (auto& e : event_list)
        delete e.second;
    event_list.clear();
    replay_list.clear();
    replay_key = 0;
    frame_count = 0;
}

void AddTimeEvent(dword delay, const char* f) {
    auto* e = new FuncEvent;
    // Example: at frame_count 120, a delay of 30 stamps frame 150.
    e->frame = frame_count + delay;
    e->function = f ? f : "";
    AddEvent(e);
}

void AddInstanceEvent(dword delay, const char* f, Instance* i) {
    auto* e = new ITimeEvent;
    e->frame = frame_count + delay;
    e->function = f ? f : "";
    e->instance = i;
    AddEvent(e);
}

static void AddSpawnEvent(ListId list, dword delay, Object* o, const char* f, int x, int y, int vel, byte dir,
                          byte anim, short life) {
    auto* e = new InstanceEvent;
    e->frame = frame_count + delay;
    e->function = f ? f : "";
    e->object = o;
    e->x = x;
    e->y = y;
    e->vel = vel;
    e->dir = dir;
    e->anim = anim;
    e->life = life;
    e->list = list;
    AddEvent(e);
}

#define SS_SPAWN_EVENT(name, list)                                                                           \
    void name(dword delay, Object* o, const char* f, int x, int y, int vel, byte dir, byte anim,             \
              short life) {                                                                                  \
        AddSpawnEvent(list, delay, o, f, x, y, vel, dir, anim, life);                                        \
    }
SS_SPAWN_EVENT(AddEnemy0Event, ENEMY0)
SS_SPAWN_EVENT(AddEnemy1Event, ENEMY1)
SS_SPAWN_EVENT(AddLayer0Event, LAYER0)
SS_SPAWN_EVENT(AddLayer1Event, LAYER1)
SS_SPAWN_EVENT(AddLayer2Event, LAYER2)
SS_SPAWN_EVENT(AddLayer3Event, LAYER3)
#undef SS_SPAWN_EVENT

void rep(dword t, byte key) {
    auto* e = new ReplayEvent;
    // An event of frame t - 1 runs in the ProcessEvents call that then moves frame_count to t, so
    // rep(150, k) takes effect in the call after which GetTime returns 150.
    e->frame = t - 1;
    e->key = key;
    AddEvent(e);
}

void SaveReplay(dword t, byte key) {
    replay_list.emplace_back(t, key);
}

void SaveReplayFile(const char* prefix, const char* first, const char* second, int life, int score) {
    // Every way out of this function drops the records, so a refused or failed save leaves none
    // behind for the next game's replay.
    if (!IsSafeName(prefix) || !IsSafeName(first) || !IsSafeName(second)) {
        replay_list.clear();
        throw std::runtime_error("SaveReplayFile: names may hold only letters, digits, '_', '-' and '.'");
    }
    std::string name = std::string(prefix) + "_" + second;
    const std::string path = GetReplayPath(name.c_str());
    FILE* fp = fopen(path.c_str(), "w");
    if (!fp) {
        fprintf(stderr, "scriptshooter: cannot write the replay %s\n", name.c_str());
        replay_list.clear();
        return;
    }
    // The write sits left of && ok, so later lines are still written after one fails, while ok
    // keeps the failure.
    bool ok = fprintf(fp, "RunScript('%s')\n", first) > 0;
    ok = fprintf(fp, "RunScript('%s')\n", second) > 0 && ok;
    ok = fprintf(fp, "VAR_replay=true\n") > 0 && ok;
    ok = fprintf(fp, "VAR_life=%d\n", life) > 0 && ok;
    ok = fprintf(fp, "VAR_score=%d\n", score) > 0 && ok;
    for (const auto& r : replay_list)
        ok = fprintf(fp, "rep(%d,%d)\n", int32_t(r.first), int(r.second)) > 0 && ok;
    // Most of the file is still buffered here: a full disk shows up at the close.
    ok = fclose(fp) == 0 && ok;
    replay_list.clear();
    if (!ok) {
        // A cut replay would play another game: none is better.
        std::remove(path.c_str());
        std::string message = "scriptshooter: cannot write the replay " + name + " (the disk may be full)";
        fprintf(stderr, "%s\n", message.c_str());
        WriteLog(message.c_str());
    }
}

void SetTime(unsigned int t) {
    frame_count = t;
}
dword GetTime() {
    return frame_count;
}
bool IsOdd() {
    return (frame_count & 1) != 0;
}
byte GetRkey() {
    return replay_key;
}
// Codes run from 1 for IsRR to 8 for IsRUR. Example: key 13 is binary 1101, which is code 3, so
// IsRD and IsRX answer 1 and IsRA answers 0.
byte IsRR() {
    return (replay_key >> 2) == 1;
}
byte IsRDR() {
    return (replay_key >> 2) == 2;
}
byte IsRD() {
    return (replay_key >> 2) == 3;
}
byte IsRDL() {
    return (replay_key >> 2) == 4;
}
byte IsRL() {
    return (replay_key >> 2) == 5;
}
byte IsRUL() {
    return (replay_key >> 2) == 6;
}
byte IsRU() {
    return (replay_key >> 2) == 7;
}
byte IsRUR() {
    return (replay_key >> 2) == 8;
}
byte IsRA() {
    return (replay_key >> 1) & 1;
}
byte IsRX() {
    return replay_key & 1;
}

namespace {

// A tiny matcher over one line of a replay.
struct Cursor {
    // Each matcher moves p past what it matched and may stop part-way on failure, so ReplayLine
    // resets p before trying another form. Integer takes an optional minus and one to ten digits
    // without checking the value; Quoted takes either quote mark with no escapes and needs the
    // name to pass IsSafeName.
    const char* p;
    const char* end;
    void Spaces() {
        while (p < end && (*p == ' ' || *p == '\t'))
            p++;
    }
    bool Lit(const char* s) {
        Spaces();
        size_t n = strlen(s);
        if (size_t(end - p) < n || memcmp(p, s, n) != 0) return false;
        p += n;
        return true;
    }
    bool Integer() {
        Spaces();
        if (p < end && *p == '-') p++;
        const char* start = p;
        while (p < end && isdigit(static_cast<unsigned char>(*p)))
            p++;
        return p > start && p - start <= 10;
    }
    bool Quoted() {
        Spaces();
        if (p >= end || (*p != '\'' && *p != '"')) return false;
        char q = *p++;
        const char* start = p;
        while (p < end && *p != q)
            p++;
        if (p >= end) return false;
        std::string name(start, p);
        p++;
        return IsSafeName(name.c_str());
    }
    // Skips no blanks first, so VAR_ and the name must touch.
    bool Identifier() {
        const char* start = p;
        while (p < end && (isalnum(static_cast<unsigned char>(*p)) || *p == '_'))
            p++;
        return p > start;
    }
    bool AtEnd() {
        Spaces();
        if (p < end && *p == ';') p++;
        Spaces();
        return p == end;
    }
};

// Accepts a blank line or the forms SaveReplayFile writes, such as rep(150,13), RunScript('x.lua')
// or VAR_life=3, each with optional blanks and one closing ';'.
bool ReplayLine(const char* b, const char* e) {
    Cursor c{b, e};
    c.Spaces();
    if (c.p == e) return true;
    c.p = b;
    if (c.Lit("rep(")) return c.Integer() && c.Lit(",") && c.Integer() && c.Lit(")") && c.AtEnd();
    c.p = b;
    if (c.Lit("RunScript(")) return c.Quoted() && c.Lit(")") && c.AtEnd();
    c.p = b;
    if (c.Lit("VAR_")) {
        if (!c.Identifier() || !c.Lit("=")) return false;
        const char* v = c.p;
        if (c.Lit("true") && c.AtEnd()) return true;
        c.p = v;
        if (c.Lit("false") && c.AtEnd()) return true;
        c.p = v;
        return c.Integer() && c.AtEnd();
    }
    return false;
}

} // namespace

// Counts lines the way IsReplayText walks them: a final newline adds no empty line, so two lines
// that each end in a newline count as 2. The line bound is 5 + 100 * 3600 = 360005.
std::string ReplayBoundsError(const std::string& text) {
    size_t lines = 0, scripts = 0;
    for (size_t at = 0; at < text.size(); ++lines) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        size_t first = text.find_first_not_of(" \t", at);
        if (first < end && text.compare(first, 10, "RunScript(") == 0) ++scripts;
        at = end + 1;
    }
    if (lines > kMaxReplayLines) return "more lines than a game's replay (" + std::to_string(lines) + ")";
    if (scripts > kMaxReplayRunScripts)
        return "more scripts than a game's replay (" + std::to_string(scripts) + ")";
    return "";
}

// Drops one carriage return before each newline and refuses a line holding a zero byte before
// matching it; bad_line, if not null, gets the 1-based number of the first refused line.
bool IsReplayText(const std::string& text, int* bad_line) {
    const char* p = text.data();
    const char* end = p + text.size();
    int line = 1;
    while (p < end) {
        const char* e = static_cast<const char*>(memchr(p, '\n', size_t(end - p)));
        if (!e) e = end;
        const char* le = e;
        if (le > p && le[-1] == '\r') le--;
        if (memchr(p, '\0', size_t(le - p)) || !ReplayLine(p, le)) {
            if (bad_line) *bad_line = line;
            return false;
        }
        p = e < end ? e + 1 : end;
        line++;
    }
    return true;
}

} // namespace ss
