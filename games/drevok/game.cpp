/*
 * Runs one game of drevok: loading its pictures and sounds, then a loop that waits for a whole
 * frame unit, advances the world, applies the frame's events, steps and draws the world and flips
 * the screen. A GameSession shares a World with its caller and routes the world's sound requests
 * to its own loaded effects for as long as the session lives. Held directions and fire buttons set
 * by events this frame are read by the next frame's AdvanceWorld, since Run advances the world
 * before polling. RunGame wraps a session with the game music and ends by offering the final score
 * to the high score table.
 */
#include "game.h"

#include <cstdio>
#include <string>

#include <SDL/SDL_image.h>

#include "host_sdl.h"

namespace drevok {

namespace {

// The index is the enemy type: each name gives both sprites/<name>.bmp and its flash picture
// sprites/<name>_white.bmp.
const char* const kEnemyNames[8] = {"classic", "dart",    "arrow",   "saucer",
                                    "iron",    "shuttle", "reptile", "largeen1"};
// The index is a power-up's type, as Draw uses it to pick the picture.
const char* const kPowerUpFiles[4] = {"sprites/firepower.bmp", "sprites/healthpower.bmp",
                                      "sprites/P_100points.bmp", "sprites/P_500points.bmp"};
// Explosion frames play the six pictures up and back down.
const int kExplosionPicture[kExplosionFrames] = {1, 2, 3, 4, 5, 6, 5, 4, 3, 2, 1};
// The order must follow the Sfx values, because the session's sound hook plays sounds[int(s)].
const char* const kSoundFiles[9] = {
    "sounds/avatar_gun.wav",    "sounds/avatar_explode.wav", "sounds/enemy_gun.wav",
    "sounds/enemy_explode.wav", "sounds/double_fire.wav",    "sounds/triple_fire.wav",
    "sounds/points_500.wav",    "sounds/points_100.wav",     "sounds/health_pack.wav"};

// A picture that fails to load stays null here, since KeySprite only keys a picture when there is
// one.
SDL_Surface* LoadKeyed(const char* path) {
    SDL_Surface* s = LoadSprite(path);
    KeySprite(s);
    return s;
}

} // namespace

void GameAssets::LoadPictures() {
    ship = LoadKeyed("sprites/avatar.bmp");
    shipInvulnerable = LoadKeyed("sprites/invavatar.bmp");
    playerShot = LoadPicture("sprites/goodbullet.png");
    enemyShot = LoadPicture("sprites/badbullet.png");
    background = LoadSprite("backgrounds/bg1.bmp");
    star = LoadSprite("backgrounds/star1.bmp");
    for (int t = 0; t < 8; ++t) {
        const std::string base = std::string("sprites/") + kEnemyNames[t];
        // The large enemy is loaded as stored through LoadPicture instead of LoadSprite, then
        // keyed all the same.
        if (t == kLargeEnemyType) {
            enemy[t] = LoadPicture((base + ".bmp").c_str());
            KeySprite(enemy[t]);
        } else {
            enemy[t] = LoadKeyed((base + ".bmp").c_str());
        }
        enemyFlash[t] = LoadKeyed((base + "_white.bmp").c_str());
    }
    for (int f = 0; f < kExplosionFrames; ++f) {
        // Frame f uses picture exp<kExplosionPicture[f]>, so frame 7 loads exp4.bmp; each of the
        // 11 frames gets its own surface, so pictures 1 to 5 are loaded twice.
        const std::string path = "sprites/exp" + std::to_string(kExplosionPicture[f]) + ".bmp";
        explosion[f] = LoadKeyed(path.c_str());
    }
    for (int p = 0; p < 4; ++p)
        powerUp[p] = LoadSprite(kPowerUpFiles[p]);
}

void GameAssets::LoadSounds() {
    for (int i = 0; i < 9; ++i)
        sounds[i] = LoadSound(kSoundFiles[i]);
}

void GameAssets::FreePictures() {
    FreeSurface(ship);
    FreeSurface(shipInvulnerable);
    FreeSurface(playerShot);
    FreeSurface(enemyShot);
    FreeSurface(background);
    FreeSurface(star);
    for (SDL_Surface*& s : enemy)
        FreeSurface(s);
    for (SDL_Surface*& s : enemyFlash)
        FreeSurface(s);
    for (SDL_Surface*& s : explosion)
        FreeSurface(s);
    for (SDL_Surface*& s : powerUp)
        FreeSurface(s);
}

void GameAssets::FreeSounds() {
    // Every channel is halted before the chunks are freed, so no effect is still playing from a
    // freed chunk; nothing is halted when the mixer never opened.
    if (TheApp().mixerOpen) Mix_HaltChannel(-1);
    for (Mix_Chunk*& c : sounds)
        FreeSound(c);
}

GameSession::GameSession(App& app, World& world) : app_(app), world_(world) {
    // The hook captures this session; the destructor clears it before freeing the sounds, so the
    // world cannot reach a destroyed session.
    world_.sound = [this](Sfx s) { PlayEffect(assets_.sounds[int(s)]); };
}

GameSession::~GameSession() {
    world_.sound = nullptr;
    assets_.FreePictures();
    assets_.FreeSounds();
}

void GameSession::LoadAssets() {
    assets_.LoadPictures();
    assets_.LoadSounds();
}

void GameSession::AdvanceWorld() {
    World& w = world_;
    // dt is truncated to whole units and summed; once the sum passes 99 one enemy spawns and the
    // sum restarts, so at one unit per frame an enemy comes every 100 frames.
    spawnTimer += int(w.dt);
    if (spawnTimer > 99) {
        w.SpawnEnemy();
        spawnTimer = 0;
    }
    // The counter lives in App, so it keeps counting across games rather than restarting with each
    // one.
    if (++app_.starCounter >= 50) w.SpawnStar();
    w.UpdateStars();
    w.fireCooldown += w.dt;
    MoveShip(w, held);
    if (!w.gameOver) {
        // Zero means no fire button gives a direction; otherwise the direction is stored before
        // the world fires.
        const int direction = ChooseFireDirection(fireWest, fireEast, fireNorth, fireSouth);
        if (direction != 0) {
            w.fireDirection = direction;
            w.FirePlayerShots();
        }
    }
}

void GameSession::Frame() {
    AdvanceWorld();
    StepAndShow();
}

void GameSession::StepAndShow() {
    World& w = world_;
    w.UpdateShots();
    w.UpdateEnemies();
    w.TickInvulnerability();
    w.UpdateDifficulty();
    w.UpdateExplosions();
    w.UpdatePowerUps();
    Draw();
    host_SDL_Flip(app_.screen);
}

void GameSession::Draw() {
    SDL_Surface* s = app_.screen;
    World& w = world_;
    ClearScreen(s);

    if (kBackgroundMode) {
        const float o = backgroundOffset;
        // A 320-wide strip starting at column o fits while o is below 646 (966 - 320). From 646 on
        // it is split: at o = 800 the first blit copies columns 800 to 965 to x 0 (width 166), the
        // second copies columns 0 to 153 to x 166. The picture sits at y 25, below the score line.
        if (o < 646) {
            BlitRect(assets_.background, s, int(o), 0, 0, 25, 320, 240);
        } else {
            const int width = int(966 - o);
            BlitRect(assets_.background, s, int(o), 0, 0, 25, width, 240);
            // The wrapped part fills exactly what the first part left, so no column stays black.
            BlitRect(assets_.background, s, 0, 0, width, 25, 320 - width, 240);
        }
        // The offset wraps after this frame is drawn, then moves on by dt times the world's scroll
        // speed.
        if (backgroundOffset >= 966) backgroundOffset = 0;
        backgroundOffset += w.dt * w.scrollSpeed;
    } else {
        for (const Star& star : w.stars)
            if (star.active) BlitRect(assets_.star, s, 0, 0, int(star.x), int(star.y), 20, 20);
    }

    if (!w.gameOver) {
        SDL_Surface* ship = assets_.ship;
        // While invulnerable the ship alternates between its two pictures on each drawn frame,
        // using the app-wide blinkToggle.
        if (w.invulnerability > 0) {
            ship = app_.blinkToggle ? assets_.shipInvulnerable : assets_.ship;
            app_.blinkToggle = !app_.blinkToggle;
        }
        BlitRect(ship, s, 0, 0, int(w.shipX), int(w.shipY), kShipWidth, kShipHeight);
    } else {
        DrawText(s, app_.font, "GAME OVER - PRESS X TO EXIT", 50, 100, 255, 255, 255);
    }

    for (const PlayerShot& p : w.playerShots)
        if (p.active) BlitRect(assets_.playerShot, s, 0, 0, int(p.x) - 20, int(p.y) - 20, 70, 50);
    for (const PowerUp& p : w.powerUps)
        if (p.active) BlitRect(assets_.powerUp[p.type], s, 0, 0, int(p.x), int(p.y), 20, 20);
    for (Enemy& e : w.enemies) {
        if (!e.active) continue;
        // Masking to 0..7 keeps any type value inside the eight enemy pictures.
        const int type = e.type & 7;
        const bool large = type == kLargeEnemyType;
        SDL_Surface* picture = e.flash ? assets_.enemyFlash[type] : assets_.enemy[type];
        BlitRect(picture, s, 0, 0, int(e.x), int(e.y), large ? 90 : 45, large ? 40 : 20);
        // The flash lasts one drawn frame unless the world sets it again.
        e.flash = false;
    }
    for (const EnemyShot& shot : w.enemyShots)
        if (shot.active) BlitRect(assets_.enemyShot, s, 0, 0, int(shot.x) - 20, int(shot.y) - 20, 50, 50);
    // Frames outside 0..10 are skipped, so an explosion that has run its course draws nothing.
    for (const Explosion& e : w.explosions)
        if (e.active && e.frame >= 0 && e.frame < kExplosionFrames)
            BlitRect(assets_.explosion[e.frame], s, 0, 0, int(e.x), int(e.y), 45, 20);

    if (!w.gameOver) {
        const std::string score = "Score: " + NineDigits(w.score);
        DrawText(s, app_.font, score.c_str(), 160, 0, 255, 255, 255);
        char lives[] = "Lives: X";
        // The X placeholder at index 7 becomes the lives count as a single character.
        lives[7] = char('0' + w.lives);
        DrawText(s, app_.font, lives, 0, 0, 255, 255, 255);
    }
}

void GameSession::ChangeVolume(int delta) {
    // Steps of 10 between 0 and 120: from the starting 110 one press up gives 120 and further
    // presses keep 120. Without an open mixer the value changes but nothing is applied.
    if (delta > 0 && volume_ < 120) volume_ += 10;
    if (delta < 0 && volume_ > 0) volume_ -= 10;
    if (app_.mixerOpen) {
        Mix_Volume(-1, volume_);
        Mix_VolumeMusic(volume_);
    }
}

void GameSession::HandleEvent(const SDL_Event& event) {
    World& w = world_;
    // Joystick events are handled fully here and return before the keyboard part.
    if (event.type == SDL_JOYBUTTONDOWN || event.type == SDL_JOYBUTTONUP) {
        const bool down = event.type == SDL_JOYBUTTONDOWN;
        switch (event.jbutton.button) {
        case HOST_BTN_UP:
            held.up = down;
            break;
        case HOST_BTN_UPLEFT:
            held.upLeft = down;
            break;
        case HOST_BTN_LEFT:
            held.left = down;
            break;
        case HOST_BTN_DOWNLEFT:
            held.downLeft = down;
            break;
        case HOST_BTN_DOWN:
            held.down = down;
            break;
        case HOST_BTN_DOWNRIGHT:
            held.downRight = down;
            break;
        case HOST_BTN_RIGHT:
            held.right = down;
            break;
        case HOST_BTN_UPRIGHT:
            held.upRight = down;
            break;
        case HOST_BTN_START:
            if (down) pauseRequested = true;
            break;
        case HOST_BTN_L:
            // L and R set the speed while held; releasing either one restores 2, even when the
            // other is still held.
            w.shipSpeed = down ? 5.0f : 2.0f;
            break;
        case HOST_BTN_R:
            w.shipSpeed = down ? 1.0f : 2.0f;
            break;
        case HOST_BTN_A:
            fireWest = down;
            break;
        case HOST_BTN_B:
            fireEast = down;
            break;
        case HOST_BTN_X:
            fireNorth = down;
            break;
        case HOST_BTN_Y:
            fireSouth = down;
            break;
        case HOST_BTN_VOLUP:
            if (down) ChangeVolume(+1);
            break;
        case HOST_BTN_VOLDOWN:
            if (down) ChangeVolume(-1);
            break;
        default:
            break;
        }
        // While the game is over, pressing any button numbered from HOST_BTN_A to HOST_BTN_Y
        // requests the end.
        if (down && w.gameOver && event.jbutton.button >= HOST_BTN_A && event.jbutton.button <= HOST_BTN_Y)
            endRequested = true;
        return;
    }
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP) return;
    const bool down = event.type == SDL_KEYDOWN;
    switch (event.key.keysym.sym) {
    case SDLK_UP:
        held.up = down;
        break;
    case SDLK_DOWN:
        held.down = down;
        break;
    case SDLK_LEFT:
        held.left = down;
        break;
    case SDLK_RIGHT:
        held.right = down;
        break;
    case SDLK_p:
        if (down) pauseRequested = true;
        break;
    case SDLK_e:
        w.shipSpeed = down ? 5.0f : 2.0f;
        break;
    case SDLK_q:
        w.shipSpeed = down ? 1.0f : 2.0f;
        break;
    case SDLK_a:
        fireWest = down;
        break;
    case SDLK_d:
        fireEast = down;
        break;
    case SDLK_w:
        fireNorth = down;
        break;
    case SDLK_s:
        fireSouth = down;
        break;
    case SDLK_SPACE:
        // Space changes nothing in play but falls through to the end check below; keys not listed
        // return at the default and never end the game.
        break;
    case SDLK_l:
        if (down) ChangeVolume(+1);
        break;
    case SDLK_k:
        if (down) ChangeVolume(-1);
        break;
    default:
        return;
    }
    const SDLKey key = event.key.keysym.sym;
    const bool endKey = key == SDLK_a || key == SDLK_d || key == SDLK_w || key == SDLK_s || key == SDLK_SPACE;
    if (down && w.gameOver && endKey) endRequested = true;
}

void GameSession::Pause() {
    for (;;) {
        ClearScreen(app_.screen);
        DrawText(app_.screen, app_.font, "Paused. Press A to resume, Select to quit.", 0, 0, 255, 255, 255);
        FlipAndPace(app_.screen);
        SDL_Event event;
        while (host_SDL_PollEvent(&event)) {
            // Resuming with A restarts the frame clock, so Run's next dt does not count the time
            // spent paused.
            if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button == HOST_BTN_A) {
                last_ = float(host_SDL_GetTicks());
                pauseRequested = false;
            } else if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button == HOST_BTN_SELECT) {
                endRequested = true;
            } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_SPACE) {
                pauseRequested = false;
            } else if (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_q) {
                endRequested = true;
            }
        }
        // An end request wins over a resume seen in the same poll.
        if (endRequested || !pauseRequested) return;
    }
}

void GameSession::Run() {
    World& w = world_;
    last_ = float(host_SDL_GetTicks());
    for (;;) {
        // Wait for at least one whole 16 ms unit; the wait sleeps so the clock can move on.
        float now = float(host_SDL_GetTicks());
        // A dt below 1 means less than one 16 ms unit has passed. The delay is the rest of that
        // unit, 16 - 5 = 11 ms after 5 ms, or 1 ms when the difference is negative or already 16
        // or more.
        w.dt = float(FrameUnits(now, last_));
        if (w.dt < 1) {
            const int waited = int(now - last_);
            host_SDL_Delay(Uint32(waited >= 0 && waited < 16 ? 16 - waited : 1));
            continue;
        }
        // The clock is read again after the wait instead of reusing now.
        last_ = float(host_SDL_GetTicks());

        AdvanceWorld();
        // Both flags start clear each frame, so only this frame's events can pause or end the
        // game.
        pauseRequested = endRequested = false;
        SDL_Event event;
        while (host_SDL_PollEvent(&event))
            HandleEvent(event);
        StepAndShow();

        // Game over is set once, when lives run out, with an explosion at the ship; after that the
        // ship is no longer drawn and the loop runs on until an end input.
        if (w.lives <= 0 && !w.gameOver) {
            w.gameOver = true;
            w.SpawnExplosion(w.shipX, w.shipY);
        }
        // A pause is skipped when the same frame also asked to end.
        if (!endRequested && pauseRequested) Pause();
        if (endRequested) return;
    }
}

void RunGame(App& app) {
    // One World is kept for the whole program and reset at the start of each game.
    static World world;
    ClearScreen(app.screen);
    DrawText(app.screen, app.font, "Loading...", 0, 0, 255, 255, 255);
    world.ResetGame();
    int32_t finalScore = 0;
    {
        // The session's scope ends before the score is offered, so its pictures and sounds are
        // freed and the sound hook is cleared by then.
        GameSession session(app, world);
        session.LoadAssets();
        Mix_Music* music = ReplaceCurrentMusic(app, "music/echohall.ogg");
        if (music) PlayMusicOnce(music);
        session.Run();
        // The score is read from the world while the session still exists; the world itself
        // outlives it as a static.
        if (app.mixerOpen) Mix_HaltMusic();
        finalScore = world.score;
    }
    OfferHighScore(app, finalScore);
}

} // namespace drevok
