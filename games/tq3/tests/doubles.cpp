// Stand-ins for the tq3 modules around main.c and textpanel.c (see doubles.h). They also draw a
// little, from the same sheet as the game, so that pictures of a test game show a game.
#include "doubles.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "host_sdl.h"
#include "tq3.h"

namespace {

bool configured = false;
int frameSteps[2];         // own frames of each player in this game
int lastPause = 0;         // pause flag seen by the previous control call
bool lastKeyP = false;     // the last event seen was the p key
Uint32 lastPausedShow = 0; // when the stand-in last showed the paused screen
long controlCalls[2];
// Counts engine_enemy calls since engine_init; it drives the drone and shot positions, and its
// value 1 marks the one settings line of a game.
int gameFrame = 0;
std::string frameLine;

// Splits at commas and converts each item with atoi, so "60,90" gives {60, 90}, a non-number item
// gives 0 and an empty text gives an empty list.
std::vector<int> numbers(const char* text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ','))
        out.push_back(std::atoi(item.c_str()));
    return out;
}

void configure() {
    if (configured) return;
    configured = true;
    Tq3Doubles& d = tq3Doubles();
    // A set variable replaces the default answers whole, so TQ3_MENU=0 leaves a single answer 0.
    if (const char* m = std::getenv("TQ3_MENU")) d.menuAnswers = numbers(m);
    if (const char* n = std::getenv("TQ3_NAMES")) d.nameAnswers = numbers(n);
    if (const char* o = std::getenv("TQ3_OUT")) {
        std::vector<int> v = numbers(o);
        // Only the first two values count; a list with one value leaves player 2's default in
        // place.
        for (size_t i = 0; i < v.size() && i < 2; ++i)
            d.outAfter[i] = v[i];
    }
    if (const char* p = std::getenv("TQ3_POINTS")) {
        std::vector<int> v = numbers(p);
        for (size_t i = 0; i < v.size() && i < 2; ++i)
            d.points[i] = v[i];
    }
    if (const char* l = std::getenv("TQ3_LOG")) d.logPath = l;
}

// Each line goes to the in-memory log and, when TQ3_LOG is set, to that file; vsnprintf cuts text
// longer than 1023 characters.
void logLine(const char* format, ...) {
    configure();
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    Tq3Doubles& d = tq3Doubles();
    d.log.push_back(text);
    if (!d.logPath.empty()) {
        // Appended and closed at once: the program may replace itself with the menu any time.
        if (FILE* f = std::fopen(d.logPath.c_str(), "a")) {
            std::fprintf(f, "%s\n", text);
            std::fclose(f);
        }
    }
}

// Copies a w by h piece of the sheet at (sx, sy) to the screen at (x, y), and does nothing until
// both gfx and screen exist; SDL_UpperBlit clips, so drones above the top are drawn in part.
void blitSprite(int sx, int sy, int w, int h, int x, int y) {
    if (!gfx || !screen) return;
    SDL_Rect src = {Sint16(sx), Sint16(sy), Uint16(w), Uint16(h)};
    SDL_Rect dst = {Sint16(x), Sint16(y), 0, 0};
    SDL_UpperBlit(gfx, &src, screen, &dst);
}

} // namespace

Tq3Doubles& tq3Doubles() {
    static Tq3Doubles d;
    return d;
}

// The settings from the environment stay as they are; only the log and the positions in the answer
// lists start over.
void tq3DoublesReset() {
    configure();
    Tq3Doubles& d = tq3Doubles();
    d.log.clear();
    d.menuNext = d.nameNext = 0;
}

extern "C" {

Player player[2];
int boss;

// settings changes only when all four integers are read; a missing or short file returns 0 and
// leaves it untouched.
int loadCFG(const char* path, int* settings) {
    int v[4];
    int ok = 0;
    if (FILE* f = std::fopen(path, "r")) {
        ok = std::fscanf(f, "%d %d %d %d", &v[0], &v[1], &v[2], &v[3]) == 4;
        std::fclose(f);
    }
    if (ok) std::memcpy(settings, v, sizeof v);
    logLine("loadCFG %s -> %d", path, ok);
    return ok;
}

// The result is 1 only when both the write and the close succeed.
int saveCFG(const char* path, int* settings) {
    int ok = 0;
    if (FILE* f = std::fopen(path, "w")) {
        ok = std::fprintf(f, "%d %d %d %d\n", settings[0], settings[1], settings[2], settings[3]) > 0;
        ok = (std::fclose(f) == 0) && ok;
    }
    logLine("saveCFG %s %d %d %d %d -> %d", path, settings[0], settings[1], settings[2], settings[3], ok);
    return ok;
}

// One line an entry: score, stage, name (possibly empty).
int loadScore(const char* path, Hiscore* table) {
    // The entries are read into a local table and copied out only when exactly TQ3_HISCORES lines
    // parse; a line without two numbers stops reading, and a line without a name leaves the name
    // empty.
    Hiscore read[TQ3_HISCORES] = {};
    int count = 0;
    if (FILE* f = std::fopen(path, "r")) {
        char line[128];
        while (count < TQ3_HISCORES && std::fgets(line, sizeof line, f)) {
            unsigned score = 0, stage = 0;
            char name[64] = "";
            if (std::sscanf(line, "%u %u %63s", &score, &stage, name) < 2) break;
            read[count].score = score;
            read[count].stage = stage;
            std::snprintf(read[count].name, sizeof read[count].name, "%.*s",
                          static_cast<int>(sizeof read[count].name) - 1, name);
            ++count;
        }
        std::fclose(f);
    }
    int ok = count == TQ3_HISCORES;
    if (ok) std::memcpy(table, read, sizeof read);
    logLine("loadScore %s -> %d", path, ok);
    return ok;
}

// Names are written with at most 12 characters, so an empty name gives a line such as "0 0 " with
// its trailing space.
int saveScore(const char* path, Hiscore* table) {
    int ok = 0;
    if (FILE* f = std::fopen(path, "w")) {
        ok = 1;
        for (int i = 0; i < TQ3_HISCORES; ++i)
            if (std::fprintf(f, "%u %u %.12s\n", table[i].score, table[i].stage, table[i].name) < 0) ok = 0;
        ok = (std::fclose(f) == 0) && ok;
    }
    logLine("saveScore %s -> %d", path, ok);
    return ok;
}

int menu(void) {
    configure();
    Tq3Doubles& d = tq3Doubles();
    // Answers are taken in turn; once they are used up, every call returns 0.
    int answer = d.menuNext < d.menuAnswers.size() ? d.menuAnswers[d.menuNext++] : 0;
    logLine("menu -> %d", answer);
    return answer;
}

// Each player starts with energy 10, stage 1 and two lives at x 100 or 196, y 160; the own-frame
// counters are cleared so that TQ3_OUT counts from this game's start.
void engine_init(void) {
    configure();
    for (int i = 0; i < 2; ++i) {
        Player& p = player[i];
        p = Player{};
        p.x = i == 0 ? 100 : 196;
        p.y = 160;
        p.energy = 10;
        p.stage = 1;
        p.lives = 2;
        frameSteps[i] = 0;
        controlCalls[i] = 0;
    }
    gameFrame = 0;
    lastPause = 0;
    lastKeyP = false;
    logLine("engine_init");
}

void engine_release(void) {
    logLine("engine_release");
}

void engine_enemy(void) {
    if (++gameFrame == 1)
        logLine("game sound=%d conf=%d,%d,%d,%d joy=%d,%d playerjoy=%d,%d boss=%d pause=%d", sound, conf[0],
                conf[1], conf[2], conf[3], joy[0] != nullptr, joy[1] != nullptr, player[0].joy, player[1].joy,
                boss, tq3_pause);
    // Numbered host_frame_count() + 1, the same numbering as the "player out" and "paused frame"
    // lines.
    frameLine = "frame " + std::to_string(host_frame_count() + 1) + ": enemy";
    // A wave of four drones sweeping down the screen.
    for (int i = 0; i < 4; ++i) {
        // At gameFrame 10 drone 1 has y = (20 + 50) % 260 - 40 = 30 and x = 40 + 70 + (2 + 7) % 20
        // = 119; i & 1 picks one of two sheet cells.
        int y = (gameFrame * 2 + i * 50) % 260 - 40;
        int x = 40 + i * 70 + ((gameFrame / 4 + i * 7) % 20);
        blitSprite(48 + 20 * (i & 1), 120, 20, 20, x, y);
    }
}

void engine_fire(void) {
    frameLine += " fire";
    boss = 1; // the boss comes at once: main must clear this before the next game
    // Each player with energy left gets three shots that rise 6 pixels a frame, 40 apart, and wrap
    // every 120 pixels.
    for (int i = 0; i < 2; ++i)
        if (player[i].energy)
            for (int k = 0; k < 3; ++k)
                blitSprite(90, 120, 4, 10, player[i].x + 10,
                           player[i].y - 20 - ((gameFrame * 6 + k * 40) % 120));
}

void engine_player(Player* p) {
    // The index comes from p's offset in player, so p must point into that array.
    int i = int(p - player);
    Tq3Doubles& d = tq3Doubles();
    frameLine += " player" + std::to_string(i + 1);
    ++frameSteps[i];
    p->score += d.points[i];
    // A TQ3_OUT value of zero or less counts as 1.
    int out = d.outAfter[i] > 0 ? d.outAfter[i] : 1;
    int left = out - frameSteps[i];
    // Energy falls from 10 in proportion and is rounded up: with out 60, one frame leaves (590 +
    // 59) / 60 = 10, 54 frames leave (60 + 59) / 60 = 1, and 60 frames leave 0.
    p->energy = uint8_t(left <= 0 ? 0 : (left * 10 + out - 1) / out);
    // The weapon cycles 0, 1, 2, changing every 40 own frames.
    p->weapon = uint8_t((frameSteps[i] / 40) % 3);
    // The player sways from 20 pixels left to 19 pixels right of its start.
    p->x = (i == 0 ? 100 : 196) + ((frameSteps[i] / 2) % 40) - 20;
    if (p->energy) blitSprite(24 * i, 120, 24, 24, p->x, p->y);
    // Logged on each call made with energy 0, not only the first.
    if (!p->energy) logLine("player %d out at frame %u", i + 1, host_frame_count() + 1);
}

void engine_obj(void) {
    frameLine += " obj";
}

void engine_vefx(void) {
    frameLine += " vefx";
    // The last step of a frame writes the line; engine_enemy starts the next one afresh.
    logLine("%s", frameLine.c_str());
}

void control_player_joy(SDL_Joystick* joystick, Player* p) {
    int i = int(p - player);
    ++controlCalls[i];
    if (joystick) host_SDL_JoystickGetButton(joystick, 0);
    // The joystick's button 1 arrives as a press of the p key.
    bool keyP = event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_p;
    // Logged only when the state changes, so a held key gives a single line; this line uses
    // host_frame_count() without adding one.
    if (keyP != lastKeyP) {
        lastKeyP = keyP;
        if (keyP) logLine("key p after frame %u", host_frame_count());
    }
    // The log carries the frame and the ticks of each pause change.
    if (tq3_pause != lastPause) {
        lastPause = tq3_pause;
        logLine("pause %d at frame %u ms %u", tq3_pause, host_frame_count(), host_SDL_GetTicks());
    }
    if (tq3_pause && screen) {
        // While the game is paused it shows no frames, yet the scripted pad only moves on
        // when a frame is shown: show the paused screen again every 16 ms.
        host_SDL_Delay(1);
        // The unsigned difference stays correct when the ticks wrap; lastPausedShow is not cleared
        // by engine_init.
        Uint32 now = host_SDL_GetTicks();
        if (now - lastPausedShow >= 16) {
            lastPausedShow = now;
            logLine("paused frame %u", host_frame_count() + 1);
            host_SDL_Flip(screen);
        }
    }
}

int getName(Hiscore* entry, int rank, int number) {
    configure();
    Tq3Doubles& d = tq3Doubles();
    // Answers are taken in turn, then 1; a nonzero answer names the entry after the player, e.g.
    // "player2", while 0 leaves the name as it was.
    int answer = d.nameNext < d.nameAnswers.size() ? d.nameAnswers[d.nameNext++] : 1;
    logLine("getName rank=%d player=%d score=%u stage=%u name='%.12s' -> %d", rank, number, entry->score,
            entry->stage, entry->name, answer);
    if (answer) std::snprintf(entry->name, sizeof entry->name, "player%d", number);
    return answer;
}

void hiscores(void) {
    logLine("hiscores");
}

} // extern "C"
