// One game of drevok: its pictures and sounds, the frame loop, drawing and the pause screen.
#ifndef DREVOK_GAME_H
#define DREVOK_GAME_H

#include "app.h"
#include "world.h"

namespace drevok {

constexpr int kExplosionFrames = 11;

struct GameAssets {
    SDL_Surface* ship = nullptr;
    SDL_Surface* shipInvulnerable = nullptr;
    SDL_Surface* playerShot = nullptr;
    SDL_Surface* enemyShot = nullptr;
    SDL_Surface* background = nullptr;
    SDL_Surface* star = nullptr;
    SDL_Surface* enemy[8] = {};
    SDL_Surface* enemyFlash[8] = {};
    SDL_Surface* explosion[kExplosionFrames] = {};
    SDL_Surface* powerUp[4] = {};
    Mix_Chunk* sounds[9] = {}; // indexed by Sfx

    void LoadPictures();
    void LoadSounds();
    void FreePictures();
    void FreeSounds();
};

// The world, the held inputs and the drawing state of a running game.
class GameSession {
  public:
    GameSession(App& app, World& world);
    ~GameSession();

    void LoadAssets();
    // Steps 2 to 6 and 8 of a frame: spawning, stars, cooldown, ship, fire and the world's steps.
    void AdvanceWorld();
    void Draw();
    // One whole frame as play runs it, without the clock wait and the events.
    void Frame();

    World& world() { return world_; }
    GameAssets& assets() { return assets_; }
    int volume() const { return volume_; }

    // Applies one event of play; sets the pause and end flags.
    void HandleEvent(const SDL_Event& event);
    // Runs until the player ends the game.
    void Run();

    HeldDirections held;
    bool fireWest = false, fireEast = false, fireNorth = false, fireSouth = false;
    bool pauseRequested = false, endRequested = false;
    float backgroundOffset = 0;
    int spawnTimer = 0;

  private:
    // The world's own steps after the events, then drawing and the flip.
    void StepAndShow();
    void Pause();
    void ChangeVolume(int delta);

    App& app_;
    World& world_;
    GameAssets assets_;
    float last_ = 0;
    int volume_ = 110;
};

} // namespace drevok

#endif
