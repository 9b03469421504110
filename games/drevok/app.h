// Program-wide state of drevok and the small drawing and sound helpers every screen uses.
#ifndef DREVOK_APP_H
#define DREVOK_APP_H

#include <SDL/SDL.h>
#include <SDL/SDL_mixer.h>
#include <SDL/SDL_ttf.h>

#include "highscores.h"

namespace drevok {

// Both fixed when the program is built: effects and music play, and play scrolls the background
// picture (clear: the star field instead).
constexpr bool kSoundOn = true;
constexpr bool kBackgroundMode = true;

constexpr Uint8 kKeyRed = 254, kKeyGreen = 102, kKeyBlue = 254;

struct App {
    SDL_Surface* screen = nullptr;
    TTF_Font* font = nullptr;
    Mix_Chunk* toggleSound = nullptr;
    Mix_Chunk* affirmSound = nullptr;
    Mix_Music* titleMusic = nullptr;
    Mix_Music* currentMusic = nullptr; // whatever a screen loaded last besides the title music
    bool mixerOpen = false;
    HighScoreTable highScores;

    // Program-wide counters of play that outlive a single game.
    long starCounter = 0;
    Uint8 blinkToggle = 0;
};

App& TheApp();

void PrintSerialLine();

void OpenGameFont(App& app, int pointSize);
void DrawText(SDL_Surface* target, TTF_Font* font, const char* text, int x, int y, Uint8 r, Uint8 g, Uint8 b);
void DrawNumber(SDL_Surface* target, TTF_Font* font, int value, int x, int y, Uint8 r, Uint8 g, Uint8 b);
void BlitRect(SDL_Surface* source, SDL_Surface* target, int sx, int sy, int tx, int ty, int w, int h);
// A picture as it is stored (null, and named on standard error, when it cannot be loaded).
SDL_Surface* LoadPicture(const char* path);
SDL_Surface* LoadSprite(const char* path);
// Sets the colour key (254, 102, 254) on a picture, when there is one.
void KeySprite(SDL_Surface* picture);
void FreeSurface(SDL_Surface*& surface);
Mix_Chunk* LoadSound(const char* path);
void FreeSound(Mix_Chunk*& chunk);
void PlayEffect(Mix_Chunk* chunk);
// Halts what plays, frees the current music and loads a new one (null when it cannot be loaded).
Mix_Music* ReplaceCurrentMusic(App& app, const char* path);
void PlayMusicOnce(Mix_Music* music);
void ClearScreen(SDL_Surface* screen);
// One pass of a screen: show it, then let a little time pass so the screens do not spin.
void FlipAndPace(SDL_Surface* screen);

void ShowSplash(App& app);
void ShowInstructions(App& app);
void TitleMenu(App& app);
void WaitForAnyKey(App& app);
void QuitToDeviceMenu(App& app);
void TestSDLTTF(App& app);
void TestInput(App& app);

// One game from start to the return to the title menu.
void RunGame(App& app);
// Offers a final score to the table; runs the name entry when it qualifies.
void OfferHighScore(App& app, int32_t score);
void EnterHighScoreName(App& app, int slot, int32_t score);

// The whole program.
int RunProgram();

} // namespace drevok

#endif
