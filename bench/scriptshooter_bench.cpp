// One Update of scriptshooter with the whole pool of 1000 instances live, each calling a script
// updater, and the run-length blit of a full-screen sprite, against the 16 ms frame budget; and
// the load of the replay the writer makes of a 10-minute game with a new key in every frame.
// References in the same program: 1000 bare script calls, a 76800-byte copy, and the parse of
// the replay's text alone.
#include <benchmark/benchmark.h>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_iterations.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <random>
#include <vector>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}
#include <luabind/luabind.hpp>

#include "host.h"
#include "ss_event.h"
#include "ss_host.h"
#include "ss_instance.h"
#include "ss_script.h"
#include "ss_sprite.h"
#include "ss_video.h"

namespace {

void Put16(std::vector<byte>& v, unsigned x) {
    v.push_back(byte(x));
    v.push_back(byte(x >> 8));
}

// A sprite of w x h with runs of every kind: skips, literals and blended pixels.
ss::Sprite* MakeSprite(int w, int h, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<byte> data;
    for (int y = 0; y < h; y++) {
        std::vector<byte> line;
        int x = 0;
        while (x < w) {
            int n = std::min(w - x, 4 + int(rng() % 40));
            int kind = int(rng() % 4);
            if (kind == 0) {
                Put16(line, 0x8000u | unsigned(n));
            } else if (kind == 1) {
                Put16(line, 0x4000u | unsigned(n));
                for (int i = 0; i < n; i++) {
                    line.push_back(byte(rng()));
                    line.push_back(byte(rng() % 3));
                }
            } else {
                Put16(line, unsigned(n));
                for (int i = 0; i < n; i++)
                    line.push_back(byte(rng()));
            }
            x += n;
        }
        Put16(data, unsigned(line.size()));
        data.insert(data.end(), line.begin(), line.end());
    }
    auto* s = new ss::Sprite;
    s->width = w;
    s->height = h;
    s->size = int(data.size());
    s->data = new byte[data.size()];
    memcpy(s->data, data.data(), data.size());
    return s;
}

void InitRuntime() {
    static bool done = false;
    if (done) return;
    done = true;
    setenv("GP2X_HEADLESS", "1", 1);
    setenv("GP2X_CLOCK", "virtual", 1); // pacing waits cost nothing: only the work is timed
    host_init();
    ss::InitDirTable();
    ss::InitInstancePool();
    ss::back_surface = new ss::Surface(ss::SCREEN_W, ss::SCREEN_H);
    ss::InitScript();
    ss::RegisterInterface(ss::script_state);
    std::mt19937 rng(3);
    for (auto& b : ss::blend_table)
        b = byte(rng());
}

// Every instance of the pool live, spread over the lists, each with an updater; sprites of
// 16x16 so the draw pass has real work.
void Populate() {
    static ss::SpriteSet set;
    static ss::Object obj;
    if (!set.sprites) {
        set.count = 1;
        set.sprites = new ss::Sprite*[1];
        set.sprites[0] = MakeSprite(16, 16, 11);
        obj.SetSpriteSet(&set);
        obj.SetAnimSize(1);
        obj.size = 4;
        obj.cx = 8;
        obj.cy = 8;
    }
    luaL_dostring(ss::script_state,
                  "function upd(me) me.state = me.state + 1 if me.state > 200 then me.state = 0 end end");
    ss::ClearInstance();
    ss::ClearEvent();
    std::mt19937 rng(5);
    struct {
        ss::ListId list;
        int count;
        int y0, y1;
    } plan[] = {{ss::ENEMY0, 200, 0, 100},  {ss::ENEMY1, 100, 0, 100}, {ss::PBULLET, 100, 150, 230},
                {ss::EBULLET, 300, 0, 230}, {ss::LAYER0, 200, 0, 230}, {ss::LAYER1, 100, 0, 230}};
    for (const auto& p : plan)
        for (int i = 0; i < p.count; i++)
            ss::Spawn(p.list, &obj, "upd", int(rng() % 320), p.y0 + int(rng() % unsigned(p.y1 - p.y0)), 0, 0,
                      0, -1);
}

void BM_Update1000Instances(benchmark::State& state) {
    InitRuntime();
    Populate();
    if (ss::CountList(ss::POOL) != 0) state.SkipWithError("pool not fully live");
    for (auto _ : state)
        ss::Update();
    state.counters["budget_ms"] = 16;
}
BENCHMARK(BM_Update1000Instances)->Unit(benchmark::kMillisecond)->Apply(IterationsFromEnvironment);

void BM_Reference1000ScriptCalls(benchmark::State& state) {
    InitRuntime();
    Populate();
    ss::Instance* inst = ss::lists[ss::ENEMY0].front();
    for (auto _ : state)
        for (int i = 0; i < 1000; i++)
            ss::CallScript("upd", inst);
}
BENCHMARK(BM_Reference1000ScriptCalls)->Unit(benchmark::kMillisecond);

void BM_BlitFullScreen(benchmark::State& state) {
    InitRuntime();
    static ss::Sprite* s = MakeSprite(320, 240, 17);
    const int x = int(state.range(0));
    for (auto _ : state) {
        ss::BlitSprite(ss::back_surface, s, x, 0);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 76800);
}
BENCHMARK(BM_BlitFullScreen)->Arg(0)->Arg(-1)->Unit(benchmark::kMicrosecond);

void BM_ReferenceCopyFullScreen(benchmark::State& state) {
    InitRuntime();
    static std::vector<byte> src(76800, 3);
    for (auto _ : state) {
        memcpy(ss::back_surface->pixels, src.data(), src.size());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * 76800);
}
BENCHMARK(BM_ReferenceCopyFullScreen)->Unit(benchmark::kMicrosecond);

// A folder under TMPDIR (default /tmp), removed with everything in it when the program ends.
struct BenchFolder {
    std::string path;
    ~BenchFolder() {
        if (path.empty()) return;
        nftw(
            path.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); }, 16,
            FTW_DEPTH | FTW_PHYS);
    }
};

// The replay of a 10-minute game at 60 frames a second, a record in every frame, as the writer
// makes it; its scripts are empty files. Answers its name.
const char* TenMinuteReplay() {
    static BenchFolder made;
    std::string& folder = made.path;
    if (folder.empty()) {
        const char* base = getenv("TMPDIR");
        std::string pattern = std::string(base && *base ? base : "/tmp") + "/qarn-replay-bench-XXXXXX";
        if (!mkdtemp(&pattern[0])) abort();
        folder = pattern;
        for (const char* sub : {"/script", "/replay", "/sprite", "/sound"})
            mkdir((folder + sub).c_str(), 0755);
        for (const char* script : {"/script/a.lua", "/script/b.lua"})
            fclose(fopen((folder + script).c_str(), "w"));
        ss::SetBaseFolder(folder);
        ss::ClearEvent();
        for (dword t = 0; t < 10 * 60 * 60; t++)
            ss::SaveReplay(t + 1, byte(t % 36));
        ss::SaveReplayFile("rep", "a.lua", "b.lua", 3, 0);
    }
    return "rep_b.lua";
}

void BM_LoadTenMinuteReplay(benchmark::State& state) {
    InitRuntime();
    const char* name = TenMinuteReplay();
    for (auto _ : state) {
        ss::ClearEvent();
        ss::RunReplay(name);
    }
    if (ss::event_list.size() != 36000) state.SkipWithError("the replay did not load whole");
    ss::ClearEvent();
}
BENCHMARK(BM_LoadTenMinuteReplay)->Unit(benchmark::kMillisecond);

void BM_ReferenceParseTenMinuteReplay(benchmark::State& state) {
    InitRuntime();
    std::string text, why;
    if (!ss::ReadPlainFile(ss::GetReplayPath(TenMinuteReplay()), 8 << 20, &text, &why)) abort();
    for (auto _ : state) {
        if (luaL_loadbuffer(ss::script_state, text.data(), text.size(), "replay") != 0) abort();
        lua_pop(ss::script_state, 1);
    }
}
BENCHMARK(BM_ReferenceParseTenMinuteReplay)->Unit(benchmark::kMillisecond);

} // namespace
