// Play: the level module's frames (slide-in, play slices, game over, high-score check and name
// entry), one play step over the pool, and the picture with its HUD and radar.
#include "level.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "config.h"
#include "console.h"
#include "graphics.h"
#include "qinput.h"
#include "sound.h"

namespace {

const int32_t kPlayHeight = 168;
const dword kPanelBlue = 0xff4060;
const dword kBarRed = 0x40ff;
const dword kWhite = 0xffffff;
const dword kMaxSpeed = 16000;

int32_t Px(int32_t fixed) {
    return fixed >> 8;
}

} // namespace

void ClassPlayer::InitReset() {
    lives = 2;
    charge = 3;
    weaponKind = nextWeapon = weaponLevel = 0;
    powerMs = score = livesGiven = 0;
}

void ClassPlayer::LevelReset() {
    respawnMs = 2000;
    scrollSpeed = 16000;
    bossVariant = 0;
    wheelPush = 0;
    difficulty = 0;
    level = 0;
    scrollX = 0;
    slowSteps = 0;
    bossHpTotal = 0;
    bossBarMs = 0;
}

void ClassPlayer::DeathReset() {
    if (lives) --lives;
    if (weaponLevel) --weaponLevel;
    wheelPush = 0;
    slowSteps = 0;
    respawnMs = 3000;
    powerMs = 0;
}

void ClassLevel::LinkPool() {
    for (int i = 0; i < ENTITY_SLOTS; ++i) {
        entities[i].LinkData(maindata, entities, word(i));
        drawList[i] = &entities[i];
    }
    maindata->spawnBuffer = spawnBuffer;
}

void ClassLevel::CheckSoftKeys(int32_t* input) {
    for (int i = INPUT_SOFT_UP; i < INPUT_SOFT_UP + 4; ++i)
        input[i] = 0;
}

void ClassLevel::Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms) {
    switch (*param) {
    case PARAM_LINK:
        maindata = reinterpret_cast<MAINDATA*>(input);
        return;
    case PARAM_ENTER:
        StartGame(back, input);
        *param = PARAM_RUN;
        return;
    case PARAM_FROM + MODULE_TITLE: // the pause menu's Quit ends the game through the score check
        // The screen holds the pause menu; the score check darkens the play picture instead.
        if (back) RenderAll(back);
        state = LEVEL_SCORE_CHECK;
        *param = PARAM_RUN;
        return;
    case PARAM_RESTORE:
        if (state == LEVEL_PLAY) {
            *param = PARAM_FROM + MODULE_LEVEL;
            *module = MODULE_TITLE;
        }
        return;
    case PARAM_RUN:
        break;
    default:
        return;
    }
    switch (state) {
    case LEVEL_PLAY:
    case LEVEL_PLAY_TOO:
    case LEVEL_GAME_OVER:
        RunFrame(back, module, param, input, ms);
        break;
    case LEVEL_SLIDE_IN:
        maindata->graphics->DrawBackDrop(back);
        if (maindata->graphics->Transition(back, ms)) state = LEVEL_PLAY;
        break;
    case LEVEL_SCORE_CHECK:
        ScoreCheck(back, module, param);
        break;
    case LEVEL_NAME_ENTRY:
        NameEntry(back, module, param, ms);
        break;
    default:
        break;
    }
}

void ClassLevel::StartGame(Q2DSurface* back, int32_t* input) {
    ClassGraphics* g = maindata->graphics;
    LinkPool();
    maindata->player->InitReset();
    maindata->player->LevelReset();
    state = LEVEL_SLIDE_IN;
    stateMs = 0;
    shipSlot = ENTITY_TILE;
    Load();
    g->transitionCounter = 384;
    if (back) g->CaptureBackDrop(back);
    g->LoadBackGround(u"", "background.bmp");
    maindata->resetFrameTime = 1;
    // No enemy or pickup starts inside the first view.
    ProcessEntities(input, 0);
    for (ClassEntity& e : entities)
        if (e.group != 0 && e.kind != KIND_SHIP) e.Destroy();
    RenderAll(&g->GetBackSurface());
    timer.Reset();
    timer.SetSpeed(1000);
}

void ClassLevel::RunFrame(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms) {
    ClassQInput* in = maindata->core->input;
    byte* cfg = maindata->config;
    if (ms > 100) ms = 100;
    if (state == LEVEL_GAME_OVER) {
        stateMs += ms;
        bool pressed = false;
        Q_INPUTEVENT e;
        while (in->GetKeyEvent(&e))
            if (e.type == QINPUT_EVENT_DOWN) pressed = true;
        if (stateMs >= 4000 || (stateMs >= 2000 && (pressed || in->ClickHold(0)))) {
            RenderAll(back);
            state = LEVEL_SCORE_CHECK;
            return;
        }
    }
    CheckSoftKeys(input);
    // Play always runs at Normal speed; the saved byte follows.
    cfg[CFG_SPEED] = 1;
    timer.SetSpeed(cfg[CFG_SPEED] == 0 ? 1000 : cfg[CFG_SPEED] == 1 ? 1300 : 1600);
    timer.Increase(ms);
    dword d = timer.RetrieveDelta();
    int type;
    while ((type = in->GetKeyEvent(dword(1))) != 0)
        if (type == QINPUT_EVENT_DOWN) cfg[CFG_AUTOSHOT] = cfg[CFG_AUTOSHOT] ? 0 : 1;
    for (;;) {
        if (d < 36) {
            ProcessEntities(input, d);
            break;
        }
        ProcessEntities(input, 35);
        d -= 35;
        if (d == 0) break;
    }
    RenderAll(back);
    bool pause = false;
    while ((type = in->GetKeyEvent(dword(2))) != 0)
        if (type == QINPUT_EVENT_DOWN) pause = true;
    if (state == LEVEL_PLAY && (pause || (input[INPUT_CLICK] == 1 && input[INPUT_CLICK_Y] > 319))) {
        *param = PARAM_FROM + MODULE_LEVEL;
        *module = MODULE_TITLE;
    }
}

void ClassLevel::StartBosses() {
    ClassPlayer* p = maindata->player;
    int variant = int(segment / 25) - 1;
    if (variant > 2) variant = 2;
    if (variant < 0) variant = 0;
    p->bossVariant = byte(variant);
    p->bossHpTotal = p->bossBarShown = 0;
    p->bossesAlive = 0;
    const int32_t w = maindata->kinds[KIND_BOSS].w;
    const int32_t x = Px(p->scrollX) + 320 + w / 2, y = Px(p->scrollY);
    struct Boss {
        int32_t dy, value;
    };
    const Boss single[1] = {{84, 0}}, pair[2] = {{70, 0}, {97, 1}};
    const Boss* bosses = variant % 2 ? pair : single;
    for (int i = 0; i < (variant % 2 ? 2 : 1); ++i)
        if (entities[0].CreateAt(x, y + bosses[i].dy, KIND_BOSS, bosses[i].value, KIND_BOSS_DOWN, 0) !=
            ENTITY_NONE) {
            ++p->bossesAlive;
            p->scrollSpeed = 0;
        }
    p->bossHpNow = p->bossHpTotal;
    if (p->bossesAlive == 0) {
        p->bossColumn = BOSS_COLUMN_NONE;
        p->scrollSpeed = 1;
    }
}

namespace {

// The ship's slot: a slot that lost its ship is let go and the pool searched in the same step:
// were the search left to the next step, that step would find no ship and make a second one for
// one loss.
void TrackShip(ClassLevel& level) {
    if (level.shipSlot < ENTITY_SLOTS && level.entities[level.shipSlot].kind != KIND_SHIP)
        level.shipSlot = ENTITY_TILE;
    if (level.shipSlot >= ENTITY_SLOTS) {
        for (int i = 0; i < ENTITY_SLOTS; ++i)
            if (level.entities[i].kind == KIND_SHIP) {
                level.shipSlot = word(i);
                break;
            }
    }
}

// A life for every 50000 points.
void AwardLives(ClassPlayer* p, ClassSound* sound) {
    if (p->livesGiven < p->score / 50000) {
        ++p->lives;
        ++p->livesGiven;
        if (sound) sound->PlaySfx(15);
    }
}

// The power-up's time runs out at weapon level 3, which then falls back to 2.
void CountDownPower(ClassPlayer* p, dword ms) {
    if (p->weaponLevel < 3) {
        p->powerMs = 0;
    } else if (p->powerMs > ms) {
        p->powerMs -= ms;
    } else {
        p->powerMs = 0;
        p->weaponLevel = 2;
    }
}

// The scroll speeds up to its top without a boss column and slows down at one; true when it has
// just come to the bosses.
bool ChangeScrollSpeed(ClassPlayer* p, dword ms) {
    // The boss column is tested before "ahead": none compares as ahead.
    const int32_t slow = int32_t(8 * ms);
    if (p->bossColumn == BOSS_COLUMN_NONE) {
        p->scrollSpeed += int32_t(ms);
        if (p->scrollSpeed > int32_t(kMaxSpeed)) p->scrollSpeed = kMaxSpeed;
    } else if ((Px(p->scrollX) + 105) / SUPER_PIXELS < p->bossColumn) {
    } else {
        // Once a step: as a loop the stop would be instant, and a 0 ms step would never end.
        if (p->scrollSpeed > slow) p->scrollSpeed -= slow;
        return p->scrollSpeed > 0 && p->scrollSpeed <= slow;
    }
    return false;
}

// While the scroll stands, the boss bar moves one point every 2 ms toward the bosses' hit points.
void FollowBossBar(ClassPlayer* p, dword ms) {
    if (p->scrollSpeed != 0) return;
    p->bossBarMs += ms;
    for (; p->bossBarMs >= 2; p->bossBarMs -= 2) {
        if (p->bossBarShown < p->bossHpNow)
            ++p->bossBarShown;
        else if (p->bossBarShown > p->bossHpNow)
            --p->bossBarShown;
    }
}

// A new segment of map once the view reaches the last one: every 25th an arena for the bosses,
// the others a path, each harder.
void ExtendMap(ClassLevel& level, ClassPlayer* p) {
    if (Px(p->scrollX) / SUPER_PIXELS < int32_t(level.segment) - 1) return;
    const dword segment = ++level.segment;
    if (segment % 25 == 0) {
        p->bossColumn = int32_t(segment);
        for (dword b = 0; b < 4; ++b) {
            level.pathTypes[b * 4 + segment % 4] = BOSS_ARENA;
            level.DrawSuperTile(segment, b, BOSS_ARENA);
        }
    } else {
        level.CalculatePath(segment);
        p->difficulty = p->difficulty + 2 > 100 ? 100 : p->difficulty + 2;
        p->level = p->difficulty < 20    ? 0
                   : p->difficulty < 40  ? 1
                   : p->difficulty < 65  ? 2
                   : p->difficulty < 100 ? 3
                                         : 4;
    }
}

// Every entity's step; entities created during it wait for the next step to age.
void StepEntities(ClassLevel& level, const ClassPlayer* p, int32_t* input, dword ms) {
    for (ClassEntity& e : level.entities)
        e.fresh = 0;
    for (ClassEntity& e : level.entities) {
        e.CheckBoundaries(p->scrollX, p->scrollY);
        if (!e.fresh) {
            e.aniMs += ms;
            e.hitMs = e.hitMs > int32_t(ms) ? e.hitMs - int32_t(ms) : 0;
        }
        if (e.behaviour) e.Step(input, ms);
    }
}

// The view follows the ship up and down at a speed of the scroll's, inside the world.
void FollowShip(ClassPlayer* p, const ClassEntity& ship, const ENTINFO* kinds, dword ms) {
    const int32_t target = ship.y + (kinds[KIND_SHIP].h / 2 - 84) * 256;
    const int32_t step = int32_t(int64_t(p->scrollSpeed) * ms * 3 / 2500);
    if (p->scrollY < target)
        p->scrollY = p->scrollY + step < target ? p->scrollY + step : target;
    else if (p->scrollY > target)
        p->scrollY = p->scrollY - step > target ? p->scrollY - step : target;
    if (p->scrollY < 0) p->scrollY = 0;
    if (p->scrollY > 756 * 256) p->scrollY = 756 * 256;
}

// Where a new ship comes in: at the middle of the view's height, unless rock lies anywhere on its
// way in there (the view has moved on since the ship it replaces was lost, and the cave with it);
// then at the nearest height where the whole way is open, so that the ship is not lost in the rock
// once its shield ends. Only heights the view surely reaches by the end of the fly-in are taken:
// from then on the ship is kept inside the view, which would pull it back. When the nearest open
// height lies beyond that, the ship comes in as near to it as the view reaches.
int32_t ArrivalY(const ClassLevel& level, const ClassPlayer* p, int32_t cx, int32_t w, int32_t h) {
    const int32_t middle = Px(p->scrollY) + kPlayHeight / 2;
    // The fly-in: 15/256 pixel a millisecond for a second, its last step at most 35 ms long.
    const int32_t wayIn = (15 * (1000 + 35) + 255) / 256;
    auto open = [&](int32_t cy) { return !level.RockIn(cx - w / 2, cy - h / 2, w + wayIn, h); };
    if (w <= 0 || h <= 0 || open(middle)) return middle;
    // The view follows in the same steps as the fly-in, at least a second, at the scroll's speed,
    // which only grows while no boss column is ahead (one may slow it to a stop); it never leaves
    // the world's rows 0 to 756 + 168.
    const int32_t speed = p->bossColumn == BOSS_COLUMN_NONE ? p->scrollSpeed : 0;
    const int32_t follow = std::max(int32_t(int64_t(speed) * 3 * 1000 / 2500 / 256), 0);
    const int32_t highest = std::max(Px(p->scrollY) - follow, 0) + h / 2;
    const int32_t lowest = std::min(Px(p->scrollY) + kPlayHeight + follow, 756 + kPlayHeight) - h + h / 2;
    const int32_t top = h / 2, bottom = 756 + kPlayHeight - h + h / 2;
    for (int32_t d = 1; middle - d >= top || middle + d <= bottom; ++d) {
        if (middle - d >= top && open(middle - d)) return std::max(middle - d, highest);
        if (middle + d <= bottom && open(middle + d)) return std::min(middle + d, lowest);
    }
    return middle;
}

// Without a ship: a new one while lives last and play goes on, else the game is over.
void ReplaceShip(ClassLevel& level, ClassPlayer* p, const ENTINFO* kinds) {
    if (p->lives > 0 && level.state == LEVEL_PLAY &&
        level.entities[0].SearchAvailable(KIND_SHIP) != ENTITY_NONE) {
        p->DeathReset();
        const int32_t w = kinds[KIND_SHIP].w, h = kinds[KIND_SHIP].h;
        const int32_t cx = Px(p->scrollX) - w / 2;
        // The new ship is the ship from now on: the lost one's slot holds its debris.
        level.shipSlot = level.entities[0].CreateAt(cx, ArrivalY(level, p, cx, w, h), KIND_SHIP, 1, 0, 0);
    } else if ((p->lives == 0 || level.state != LEVEL_PLAY) && level.state != LEVEL_SLIDE_IN &&
               level.state != LEVEL_GAME_OVER) {
        level.stateMs = 0;
        p->shield = 0;
        level.state = LEVEL_GAME_OVER;
    }
}

} // namespace

void ClassLevel::ProcessEntities(int32_t* input, dword ms) {
    zentity::SlotSearchScope searches(entities);
    ClassPlayer* p = maindata->player;
    const ENTINFO* kinds = maindata->kinds;
    if (p->slowSteps) --p->slowSteps;
    TrackShip(*this);
    AwardLives(p, maindata->sound);
    CountDownPower(p, ms);
    if (ChangeScrollSpeed(p, ms)) StartBosses();
    FollowBossBar(p, ms);
    p->scrollX += int32_t(int64_t(ms) * p->scrollSpeed * 3 / 8000);
    ExtendMap(*this, p);

    p->bossHpNow = 0;
    CheckBufferEntities(ms, Px(p->scrollX), Px(p->scrollY));
    StepEntities(*this, p, input, ms);
    entities[0].SpriteColission();
    TileColission(input);

    if (shipSlot < ENTITY_SLOTS && entities[shipSlot].kind == KIND_SHIP)
        FollowShip(p, entities[shipSlot], kinds, ms);
    else
        ReplaceShip(*this, p, kinds);
}

// ---- Drawing

void ClassLevel::RenderAll(Q2DSurface* target) {
    ClassGraphics* g = maindata->graphics;
    const ClassPlayer* p = maindata->player;
    tagRECT clip{0, 0, 320, kPlayHeight};
    target->SetClipper(&clip);
    SortDrawEntities();
    g->DrawBackGround(target, Px(p->scrollX) * 36 / 100, (p->scrollY * 36 / 100) / 256, 0);
    RenderTiles(target, Px(p->scrollX), Px(p->scrollY), 0);
    for (ClassEntity* e : drawList)
        if ((e->flags & ENTITY_LAYER) < 0x40) e->Render(target, p->scrollX, p->scrollY);
    RenderTiles(target, Px(p->scrollX), Px(p->scrollY), 1);
    for (ClassEntity* e : drawList)
        if ((e->flags & ENTITY_LAYER) >= 0x40) e->Render(target, p->scrollX, p->scrollY);
    target->SetClipper(nullptr);
    RenderHUD(target);
    if (state == LEVEL_GAME_OVER) RenderGameOver(target);
}

void ClassLevel::RenderGameOver(Q2DSurface* target) {
    ClassGraphics* g = maindata->graphics;
    const dword t = stateMs;
    const int32_t k = t < 1000 ? int32_t(t * 9 / 1000) : 9;
    const int32_t top = 84 - k, bottom = 84 + k;
    g->DrawLine(target, 0, top - 2, 319, top - 2, 0);
    g->DrawLine(target, 0, top - 1, 319, top - 1, kWhite);
    g->DrawAlphaBar(target, 0, top, 320, bottom + 1, kPanelBlue, 128);
    g->DrawLine(target, 0, bottom + 1, 319, bottom + 1, kWhite);
    g->DrawLine(target, 0, bottom + 2, 319, bottom + 2, 0);
    if (t < 750) return;
    const char* text = "Game Over";
    const int32_t tw = g->GetFontWidth(0, text);
    const int32_t full = tw + 160;
    const int32_t travel = t < 1250 ? int32_t(t - 750) * full / 500 : full;
    g->DrawFont(target, 0, travel - tw - tw / 2, 84 - g->GetFontHeight(0) / 2, text);
}

void ClassLevel::RenderHUD(Q2DSurface* target) {
    ClassGraphics* g = maindata->graphics;
    const ClassPlayer* p = maindata->player;
    const ENTINFO* kinds = maindata->kinds;
    if (p->scrollSpeed < 4000) {
        const int32_t k = (3999 - p->scrollSpeed) * 9 / 4000;
        g->DrawAlphaBar(target, 0, kPlayHeight - k, 320, kPlayHeight, kPanelBlue, 128);
        if (p->scrollSpeed == 0) {
            // No fight total (no boss made it in): no bar rather than a division by zero.
            if (p->bossHpTotal)
                g->DrawAlphaBar(target, 0, kPlayHeight - k,
                                int32_t(int64_t(p->bossBarShown) * 320 / p->bossHpTotal), kPlayHeight,
                                kBarRed, 192);
            g->DrawFont(target, 1, 3, kPlayHeight - g->GetFontHeight(1) - k, "BOSS");
        }
        g->DrawAlphaBar(target, 0, kPlayHeight - k, 320, kPlayHeight - k + 1, 0, 128);
        g->DrawLine(target, 0, kPlayHeight - 1 - k, 319, kPlayHeight - 1 - k, kWhite);
        g->DrawLine(target, 0, kPlayHeight - 2 - k, 319, kPlayHeight - 2 - k, 0);
    }
    g->DrawHudPic(target);
    char digits[8];
    std::snprintf(digits, sizeof digits, "%07u", unsigned(p->score % 10000000u));
    g->DrawFont(target, 0, 108, 221, digits);
    g->DrawFont(target, 0, 299, 221, int32_t(p->lives > 9 ? 9 : p->lives));

    // Without kind data the ship has no hit points to measure against: no bar.
    if (kinds[KIND_SHIP].hp)
        g->DrawAlphaBar(target, 106, 187, 106 + int32_t(int64_t(p->shield) * 204 / kinds[KIND_SHIP].hp), 198,
                        kBarRed, 128);

    const ENTINFO& icon = kinds[KIND_WEAPON_ICON];
    const int32_t column = p->weaponLevel >= 3 ? 2 : p->weaponLevel;
    const int32_t ix = icon.sheetX + column * icon.w, iy = icon.sheetY + p->weaponKind * icon.h;
    g->DrawSprite(target, 267, 214, ix, iy, icon.w, icon.h, QBLT_OPACITY | QBLT_ADD, 128);
    if (p->weaponLevel >= 3) {
        const dword m = p->powerMs;
        dword pulse;
        if (m < 2000)
            pulse = m % 250 < 125 ? 2 * (m % 125) : 248 - 2 * (m % 125);
        else
            pulse = m % 1000 < 500 ? (m % 500) / 2 : 249 - (m % 500) / 2;
        g->DrawSprite(target, 267, 214, ix, iy, icon.w, icon.h, QBLT_COLORKEY | QBLT_SOLID | QBLT_OPACITY,
                      (2 * pulse / 3) << 24 | kWhite);
    }
    RenderRadar(target);
}

void ClassLevel::RenderRadar(Q2DSurface* target) {
    ClassGraphics* g = maindata->graphics;
    const ClassPlayer* p = maindata->player;
    const ENTINFO* kinds = maindata->kinds;
    const int32_t vx = Px(p->scrollX), vy = Px(p->scrollY);
    const ENTINFO& blip = kinds[KIND_RADAR_DOTS];
    auto dot = [&](int32_t cx, int32_t cy, word kind) {
        const int32_t rx = (cx - vx - 160) / 16, ry = (cy - vy - 160) / 24;
        const int32_t d = (rx < 0 ? -rx : rx) / 6 + (5 * (ry < 0 ? -ry : ry)) / 24;
        if (d >= 5) return;
        const int32_t row = 3 * d + (kind >= KIND_PICKUP_CHARGER && kind <= KIND_PICKUP_REPAIR ? 15 : 0);
        g->DrawSprite(target, 42 + rx, 202 + ry, blip.sheetX, blip.sheetY + row, 3, 3,
                      QBLT_COLORKEY | QBLT_ADD, 0);
    };
    for (const SPAWNENTRY& s : spawnBuffer) {
        const word kind = s.kind & SPAWN_KIND;
        if (s.kind && kind < ENTITY_KINDS && (kinds[kind].flags & ENTITY_TRACKED)) dot(s.x, s.y, kind);
    }
    for (const ClassEntity& e : entities) {
        if (e.kind == 0) continue;
        if (e.flags & ENTITY_TRACKED) {
            dot(e.CentreX(), e.CentreY(), e.kind);
        } else if (e.kind == KIND_SHIP || e.kind == KIND_BOSS) {
            const ENTINFO& k = kinds[e.kind == KIND_SHIP ? KIND_RADAR_SHIP : KIND_RADAR_BOSS];
            const int32_t rx = (e.CentreX() - vx - 160) / 16, ry = (e.CentreY() - vy - 160) / 24;
            g->DrawSprite(target, 42 + rx, 202 + ry, k.sheetX, k.sheetY, 6, 6, QBLT_COLORKEY | QBLT_ADD, 0);
        }
    }
}

// ---- High scores

void ClassLevel::ScoreCheck(Q2DSurface* back, dword* module, dword* param) {
    ClassGraphics* g = maindata->graphics;
    const byte* cfg = maindata->config;
    const dword score = maindata->player->score;
    // A tie with a table score does not enter.
    rank = 0;
    for (int i = 0; i < CFG_RANKS; ++i)
        if (zcfg::Get32(cfg, CFG_SCORES + 4 * i) >= score) ++rank;
    if (rank >= CFG_RANKS) {
        *module = MODULE_TITLE;
        *param = PARAM_ENTER;
        return;
    }
    nameLen = 0;
    nameText[0] = 0;
    // The play picture without the game-over band: the box is see-through, and the band's text
    // and lines would show through it between the score and the name.
    RenderAll(back);
    g->ScreenAlpha(back, 0, 128);
    const char* title = "New Highscore!";
    g->DrawFont(back, 0, 160 - g->GetFontWidth(0, title) / 2, 42, title);
    g->DrawAlphaBar(back, 88, 60, 232, 108, 0xff8000, 128);
    g->DrawRectangle(back, 87, 59, 233, 109, 0);
    g->DrawRectangle(back, 100, 87, 220, 102, kWhite);
    g->DrawFont(back, 0, 160 - g->GetFontWidth(0, int32_t(score)) / 2, 66, int32_t(score));
    g->CaptureBackDrop(back);
    maindata->console->ShowInput();
    state = LEVEL_NAME_ENTRY;
}

void ClassLevel::NameEntry(Q2DSurface* back, dword* module, dword* param, dword ms) {
    ClassGraphics* g = maindata->graphics;
    stateMs += ms;
    g->DrawBackDrop(back);
    const int32_t w = g->GetFontWidth(0, nameText);
    const int32_t x = 160 - w / 2, y = 94 - g->GetFontHeight(0) / 2;
    g->DrawFont(back, 0, x, y, nameText);
    if (stateMs % 800 < 400) {
        const char cursor[2] = {23, 0};
        g->DrawFont(back, 0, x + w, y, cursor);
    }
    const byte c = byte(maindata->console->GetC());
    if (c >= 32 && c <= 127) {
        if (nameLen < NAME_CHARS) {
            nameText[nameLen++] = char(c);
            nameText[nameLen] = 0;
        }
    } else if (c == 8) {
        if (nameLen > 0) nameText[--nameLen] = 0;
    } else if (c == 7 || c == 13) {
        EnterScore(c == 7);
        maindata->console->HideInput();
        *module = MODULE_TITLE;
        *param = PARAM_ENTER;
    }
}

void ClassLevel::EnterScore(bool cancelled) {
    byte* cfg = maindata->config;
    if (cancelled || nameLen == 0) std::strcpy(nameText, "...");
    // Entries move down from the bottom up, so none is copied over before it moved.
    for (int i = CFG_RANKS - 2; i >= int(rank); --i) {
        zcfg::Set32(cfg, CFG_SCORES + 4 * (i + 1), zcfg::Get32(cfg, CFG_SCORES + 4 * i));
        std::memcpy(cfg + CFG_NAMES + CFG_NAME_SIZE * (i + 1), cfg + CFG_NAMES + CFG_NAME_SIZE * i,
                    CFG_NAME_SIZE);
    }
    zcfg::Set32(cfg, CFG_SCORES + 4 * rank, maindata->player->score);
    std::memset(cfg + CFG_NAMES + CFG_NAME_SIZE * rank, 0, CFG_NAME_SIZE);
    std::memcpy(cfg + CFG_NAMES + CFG_NAME_SIZE * rank, nameText, std::strlen(nameText));
    // A new high score is kept at once: a player who switches off after entering a name keeps it.
    maindata->saveRequest = 1;
}
