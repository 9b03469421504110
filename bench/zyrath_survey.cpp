// A play survey of zyrath: seeded games on a headless display with the game's own packs, played by
// a test bot or left idle, with what a player would ask of each game: how long it lasted, how many
// ships were lost and whether each cost one life, whether a ship came back in rock or was lost
// soon after its shield ended, and whether the first boss came and fell.
//
//   zyrath_survey [--games N] [--first-seed S] [--seconds T] [--idle] [--quiet] [--data DIR]
//                 [--shots DIR [--every S]]
//
// --data names the game's data folder (the one holding res/), by default the build's own;
// --shots writes a picture of the play every S seconds (10 by default) into a folder.
//
// The bot is a test vehicle, not part of the game: it reads the level's tile ring and the pool,
// plans a way through the passage a column of tiles at a time (the ship climbs or sinks about two
// and a half tiles while the scroll moves one), steers with the soft direction entries and fires
// with auto-shot. Idle games touch nothing: no steering, no fire.
#include "kind_numbers.h"
#include "packed_game.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

const int kRows = 64;          // tile rows of the world
const int kShipTilesWide = 4;  // columns a 33-pixel ship can touch
const int kRowInset = 6;       // the ship's top inside its upper tile row when it rides two rows
const int kClimbPerColumn = 2; // rows the ship surely climbs while the scroll moves one column
const dword kShieldMs = 3000;  // a respawned ship's shield
const dword kSoonMs = 3900;    // three seconds of the player's time: play runs at 1.3 times
const int kBig = 1 << 28;

struct Options {
    int games = 10;
    unsigned firstSeed = 1;
    int seconds = 330;
    bool idle = false;
    bool quiet = false;
    std::string data = QARN_DIST_DIR "/zyrath";
    std::string shots; // a folder for pictures of the play, none when empty
    int every = 10;    // seconds between pictures
};

struct Result {
    unsigned seed = 0;
    double seconds = 0;
    int lost = 0;        // ships that were lost
    int livesSpent = 0;  // lives the respawns took
    int earlyLosses = 0; // ships lost before they were three seconds past their shield
    int inRock = 0;      // ships that ended their fly-in with rock in their box
    int mostShips = 0;   // ships in play at once
    bool gameOver = false;
    bool bossCame = false;
    bool bossBeaten = false;
    int segment = 0;
    dword score = 0;
    // Every lost ship costs one life: the last loss of a finished game finds none left.
    bool FairLives() const { return livesSpent == lost - (gameOver ? 1 : 0) && mostShips <= 1; }
};

class Survey {
  public:
    explicit Survey(const std::string& dataDir) : game(dataDir) {}
    bool Ready() const { return game.ready; }

    Result Play(unsigned seed, const Options& o) {
        Result r;
        r.seed = seed;
        game.Start(seed, !o.idle);
        ClassLevel& l = *game.level;
        ClassPlayer& player = game.player;
        struct Seen {
            bool ship = false;
            int32_t spawnX = 0, spawnY = 0;
            dword ageMs = 0;
            bool flying = false;
        } seen[ENTITY_SLOTS];
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (l.entities[i].kind == KIND_SHIP)
                seen[i] = {true, l.entities[i].spawnX, l.entities[i].spawnY, 0, l.entities[i].value == 1};
        byte lives = player.lives;
        // Ships by slot: a slot that held a ship and now holds something else, or a ship made
        // elsewhere, is a loss; the lives that went without an extra life are spent.
        auto look = [&](dword slice) {
            int ships = 0;
            for (int i = 0; i < ENTITY_SLOTS; ++i) {
                const ClassEntity& e = l.entities[i];
                const bool ship = e.kind == KIND_SHIP;
                ships += ship;
                const bool same =
                    ship && seen[i].ship && e.spawnX == seen[i].spawnX && e.spawnY == seen[i].spawnY;
                if (seen[i].ship && !same) {
                    ++r.lost;
                    if (seen[i].ageMs < kShieldMs + kSoonMs) ++r.earlyLosses;
                }
                if (ship && !same) seen[i] = {true, e.spawnX, e.spawnY, 0, e.value == 1};
                if (ship && seen[i].flying && e.value == 0) {
                    seen[i].flying = false;
                    r.inRock += l.RockIn(e.x >> 8, e.y >> 8, e.w, e.h);
                }
                if (!ship) seen[i].ship = false;
                if (ship) seen[i].ageMs += slice;
            }
            r.mostShips = std::max(r.mostShips, ships);
            if (player.lives < lives) r.livesSpent += lives - player.lives;
            lives = player.lives;
            if (player.bossColumn == 25 && player.scrollSpeed == 0 && player.bossesAlive) r.bossCame = true;
            if (r.bossCame && !r.bossBeaten && player.bossesAlive == 0 && l.segment >= 25)
                r.bossBeaten = true;
        };
        std::function<void()> steer;
        if (!o.idle) steer = [this] { Steer(); };
        dword realMs = 0;
        const dword frames[3] = {17, 17, 16}; // 60 frames a second
        for (int frame = 0; realMs < dword(o.seconds) * 1000; ++frame) {
            realMs += frames[frame % 3];
            game.Frame(frames[frame % 3], steer, look);
            if (!o.shots.empty() && realMs / 1000 % dword(o.every) == 0 &&
                realMs % 1000 < frames[frame % 3]) {
                // A picture of the play, as the level draws it, every so many seconds.
                Q2DSurface* back = game.host.display.GetBackBuffer();
                l.RenderAll(back);
                char name[64];
                std::snprintf(name, sizeof name, "/seed%u-%04u.bmp", seed, unsigned(realMs / 1000));
                back->WriteBmp((o.shots + name).c_str(), nullptr);
            }
            if (l.state == LEVEL_GAME_OVER) {
                r.gameOver = true;
                break;
            }
        }
        r.seconds = realMs / 1000.0;
        r.segment = int(l.segment);
        r.score = player.score;
        return r;
    }

  private:
    bool Open(int row, int col) const {
        if (row < 0 || row >= kRows) return false;
        return level->RingByte(col, row) < 64;
    }
    // The ship's box at tile row r (riding rows r and r + 1) and tile column c is clear of rock.
    bool Fits(int r, int c) const {
        for (int k = 0; k < kShipTilesWide; ++k)
            if (!Open(r, c + k) || !Open(r + 1, c + k)) return false;
        return true;
    }
    // How much rock lies right above and below a place: the bot keeps to the middle.
    int Crowding(int r, int c) const {
        int n = 0;
        for (int k = 0; k < kShipTilesWide; ++k)
            n += !Open(r - 1, c + k) + !Open(r + 2, c + k);
        return n;
    }

    // Danger of a place from foes and their shots near the ship's way.
    int Threat(int r, int c) const {
        const int32_t px = c * TILE_PIXELS, py = r * TILE_PIXELS + kRowInset;
        int n = 0;
        for (const ClassEntity& e : level->entities) {
            if (e.kind == KIND_FREE || e.value < 0) continue;
            if (e.group != 2 && e.group != 5 && e.group != 3 && e.group != 6) continue;
            if (e.kind >= KIND_PICKUP_CHARGER && e.kind <= KIND_PICKUP_REPAIR)
                continue; // pickups are welcome
            const int32_t ex = e.x >> 8, ey = e.y >> 8;
            if (ex + e.w + 10 < px || ex > px + 33 + 10) continue;
            if (ey + e.h + 8 < py || ey > py + 18 + 8) continue;
            n += 6;
        }
        return n;
    }

    void Steer() {
        ClassLevel& l = *level;
        const ClassEntity* ship = nullptr;
        for (const ClassEntity& e : l.entities)
            if (e.kind == KIND_SHIP) {
                ship = &e;
                break;
            }
        if (!ship || ship->value == 1) return;
        const int32_t sx = ship->x >> 8, sy = ship->y >> 8;
        const int32_t viewX = player.scrollX >> 8;
        // Stay a fifth into the view: room to see ahead and to fall back.
        const int32_t wantX = viewX + 64;
        if (sx < wantX - 4) in[INPUT_SOFT_UP + 3] = 1;
        if (sx > wantX + 4) in[INPUT_SOFT_UP + 2] = 1;

        int32_t wantY = sy;
        const ClassEntity* boss = nullptr;
        for (const ClassEntity& e : l.entities)
            if (e.kind == KIND_BOSS && e.value < 1000) boss = &e;
        if (boss && player.scrollSpeed == 0) {
            wantY = boss->CentreY() - ship->h / 2; // face it and fire
            // Out of the way of shots heading at the ship's height.
            for (const ClassEntity& e : l.entities)
                if (e.group == 5 && e.kind != KIND_FREE &&
                    !(e.kind >= KIND_PICKUP_CHARGER && e.kind <= KIND_PICKUP_REPAIR) && (e.x >> 8) > sx &&
                    (e.x >> 8) < sx + 90 && std::abs(e.CentreY() - ship->CentreY()) < 16)
                    wantY = e.CentreY() > ship->CentreY() ? sy - 30 : sy + 30;
        } else {
            const int c0 = sx / TILE_PIXELS;
            const int last = int(l.segment + 1) * 16 - kShipTilesWide; // drawn columns end here
            const int horizon = std::min(last, c0 + 40);
            if (horizon <= c0) return;
            const int n = horizon - c0 + 1;
            std::vector<int> cost(size_t(n) * kRows, kBig), next(size_t(n) * kRows, -1);
            for (int r = 0; r < kRows; ++r)
                if (Fits(r, horizon)) cost[size_t(n - 1) * kRows + r] = 0;
            for (int i = n - 2; i >= 0; --i) {
                const int c = c0 + i;
                for (int r = 0; r < kRows; ++r) {
                    if (!Fits(r, c)) continue;
                    int best = kBig, arg = -1;
                    for (int dr = -kClimbPerColumn; dr <= kClimbPerColumn; ++dr) {
                        const int rr = r + dr;
                        if (rr < 0 || rr >= kRows) continue;
                        const int after = cost[size_t(i + 1) * kRows + rr];
                        if (after >= kBig) continue;
                        bool clear = true;
                        for (int k = std::min(r, rr); k <= std::max(r, rr) && clear; ++k)
                            clear = Fits(k, c) && Fits(k, c + 1);
                        if (!clear) continue;
                        const int v = after + 10 + 3 * Crowding(rr, c + 1) + 2 * std::abs(dr) +
                                      (i < 12 ? Threat(rr, c + 1) : 0);
                        if (v < best) best = v, arg = rr;
                    }
                    cost[size_t(i) * kRows + r] = best;
                    next[size_t(i) * kRows + r] = arg;
                }
            }
            // From the nearest row the ship could be said to ride, follow the plan a few columns.
            const int r0 = (sy - kRowInset + TILE_PIXELS / 2) / TILE_PIXELS;
            int start = -1;
            for (int d = 0; d < kRows && start < 0; ++d)
                for (int r : {r0 - d, r0 + d})
                    if (start < 0 && r >= 0 && r < kRows && cost[size_t(r)] < kBig) start = r;
            if (start < 0) return;
            int r = start;
            for (int i = 0; i < 2 && next[size_t(i) * kRows + r] >= 0; ++i)
                r = next[size_t(i) * kRows + r];
            wantY = r * TILE_PIXELS + kRowInset;
        }
        if (sy > wantY + 1) in[INPUT_SOFT_UP] = 1;
        if (sy < wantY - 1) in[INPUT_SOFT_UP + 1] = 1;
    }

    packed::Game game;
    ClassLevel* const level = game.level.get();
    ClassPlayer& player = game.player;
    int32_t* const in = game.in;
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() { return i + 1 < argc ? std::atoi(argv[++i]) : 0; };
        if (a == "--games")
            o.games = value();
        else if (a == "--first-seed")
            o.firstSeed = unsigned(value());
        else if (a == "--seconds")
            o.seconds = value();
        else if (a == "--idle")
            o.idle = true;
        else if (a == "--quiet")
            o.quiet = true;
        else if (a == "--data" && i + 1 < argc)
            o.data = argv[++i];
        else if (a == "--shots" && i + 1 < argc)
            o.shots = argv[++i];
        else if (a == "--every")
            o.every = value();
        else {
            std::fprintf(stderr,
                         "usage: %s [--games N] [--first-seed S] [--seconds T] [--idle] [--quiet] [--data "
                         "DIR] [--shots DIR [--every S]]\n",
                         argv[0]);
            return 2;
        }
    }
    if (o.games < 1 || o.seconds < 1 || o.every < 1) {
        std::fprintf(stderr, "--games, --seconds and --every take a positive number\n");
        return 2;
    }
    Survey survey(o.data);
    if (!survey.Ready()) {
        std::fprintf(stderr, "zyrath_survey: no display, packs or kinds under %s\n", o.data.c_str());
        return 1;
    }
    std::printf("%s games, seeds %u to %u, at most %d s each\n", o.idle ? "idle" : "bot", o.firstSeed,
                o.firstSeed + unsigned(o.games) - 1, o.seconds);
    if (!o.quiet)
        std::printf("%6s %9s %6s %7s %6s %6s %6s %8s %6s %6s %8s\n", "seed", "seconds", "lost", "lives",
                    "early", "rock", "ships", "segment", "boss", "beaten", "score");
    std::vector<double> seconds;
    int bosses = 0, beaten = 0, lost = 0, early = 0, rock = 0, unfair = 0;
    for (int g = 0; g < o.games; ++g) {
        const Result r = survey.Play(o.firstSeed + unsigned(g), o);
        seconds.push_back(r.seconds);
        bosses += r.bossCame;
        beaten += r.bossBeaten;
        lost += r.lost;
        early += r.earlyLosses;
        rock += r.inRock;
        unfair += !r.FairLives();
        if (!o.quiet)
            std::printf("%6u %9.1f %6d %7d %6d %6d %6d %8d %6s %6s %8u\n", r.seed, r.seconds, r.lost,
                        r.livesSpent, r.earlyLosses, r.inRock, r.mostShips, r.segment,
                        r.bossCame ? "yes" : "no", r.bossBeaten ? "yes" : "no", unsigned(r.score));
        std::fflush(stdout);
    }
    std::printf(
        "total: %d games, median %.1f s, %d ships lost (%d within three seconds after the shield), "
        "%d ships in rock at the end of their fly-in, first boss reached %d, beaten %d, games where a "
        "loss did not cost exactly one life %d\n",
        o.games, Median(seconds), lost, early, rock, bosses, beaten, unfair);
    return 0;
}
