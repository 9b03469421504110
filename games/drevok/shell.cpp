// Start-up, the picture screens, the title menu and the exit to the device menu.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <SDL/SDL_image.h>

#include "app.h"
#include "host_sdl.h"
#include "hss_capture.h"
#include "load_report.h"

namespace drevok {

// A function-local static, so there is one App for the whole run, built on the first call.
// LoadSound reaches the mixer state through this instead of through a parameter.
App& TheApp() {
    static App app;
    return app;
}

void PrintSerialLine() {
    std::printf("If you can read this then your Serial Cable is working!\n");
}

// Any earlier font is closed first, so reopening at another size holds just one. On failure font
// stays null, and DrawText then draws nothing rather than failing.
void OpenGameFont(App& app, int pointSize) {
    if (app.font) TTF_CloseFont(app.font);
    app.font = TTF_OpenFont("fonts/xirod.ttf", pointSize);
    if (!app.font) ReportUnloadable("fonts/xirod.ttf", TTF_GetError());
}

void DrawText(SDL_Surface* target, TTF_Font* font, const char* text, int x, int y, Uint8 r, Uint8 g,
              Uint8 b) {
    // A null target, font or text, or an empty string, draws nothing; a failed render does the
    // same.
    if (!target || !font || !text || !*text) return;
    SDL_Color colour = {r, g, b, 0};
    // Each call renders into a fresh surface, blits it at (x, y) and frees it, so the caller owns
    // nothing afterwards.
    SDL_Surface* rendered = TTF_RenderText_Blended(font, text, colour);
    if (!rendered) return;
    // SDL_Rect takes 16-bit positions, and the blit ignores the width and height of a destination
    // rectangle.
    SDL_Rect at = {Sint16(x), Sint16(y), 0, 0};
    SDL_UpperBlit(rendered, nullptr, target, &at);
    SDL_FreeSurface(rendered);
}

void DrawNumber(SDL_Surface* target, TTF_Font* font, int value, int x, int y, Uint8 r, Uint8 g, Uint8 b) {
    // 16 bytes hold any 32-bit int: "-2147483648" is 11 characters plus the terminator.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    DrawText(target, font, text, x, y, r, g, b);
}

void BlitRect(SDL_Surface* source, SDL_Surface* target, int sx, int sy, int tx, int ty, int w, int h) {
    // Sizes of zero or below draw nothing. Without this check the Uint16 cast below would turn a
    // width of -1 into 65535.
    if (!source || !target || w <= 0 || h <= 0) return;
    SDL_Rect from = {Sint16(sx), Sint16(sy), Uint16(w), Uint16(h)};
    SDL_Rect to = {Sint16(tx), Sint16(ty), 0, 0};
    SDL_UpperBlit(source, &from, target, &to);
}

// The caller owns the returned surface. On failure it gets null after the path has been named
// once.
SDL_Surface* LoadPicture(const char* path) {
    SDL_Surface* loaded = IMG_Load(path);
    if (!loaded) ReportUnloadable(path, IMG_GetError());
    return loaded;
}

// Converting to the screen's format spares a conversion on every blit, which needs the video mode
// set first. The loaded surface is freed whether or not the conversion works, and a failed
// conversion returns null without a report.
SDL_Surface* LoadSprite(const char* path) {
    SDL_Surface* loaded = LoadPicture(path);
    if (!loaded) return nullptr;
    SDL_Surface* converted = SDL_DisplayFormat(loaded);
    SDL_FreeSurface(loaded);
    return converted;
}

void KeySprite(SDL_Surface* picture) {
    if (!picture) return;
    // The key colour is mapped through the picture's own format, so it matches the converted
    // pixels. Pixels of that colour are then skipped by every blit.
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, SDL_MapRGB(picture->format, kKeyRed, kKeyGreen, kKeyBlue));
}

// Taking the pointer by reference and nulling it means a second call for the same surface frees
// nothing.
void FreeSurface(SDL_Surface*& surface) {
    if (surface) SDL_FreeSurface(surface);
    surface = nullptr;
}

Mix_Chunk* LoadSound(const char* path) {
    // With no mixer, the result is null without a report, so a run without sound names no sound
    // files.
    if (!TheApp().mixerOpen) return nullptr;
    SDL_RWops* stream = SDL_RWFromFile(path, "rb");
    if (!stream) {
        ReportUnloadable(path, SDL_GetError());
        return nullptr;
    }
    // The 1 hands the stream to the mixer to close.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(stream, 1);
    if (!chunk) ReportUnloadable(path, Mix_GetError());
    return chunk;
}

void FreeSound(Mix_Chunk*& chunk) {
    if (chunk) Mix_FreeChunk(chunk);
    chunk = nullptr;
}

void PlayEffect(Mix_Chunk* chunk) {
    // kSoundOn silences every effect at once. Channel -1 takes any free channel, 0 extra loops
    // plays it once, and -1 ticks sets no time limit.
    if (kSoundOn && chunk) Mix_PlayChannelTimed(-1, chunk, 0, -1);
}

// The playing tune is halted and freed before the new one loads, so currentMusic never holds more
// than one tune. When loading fails it stays null, and that path is reported.
Mix_Music* ReplaceCurrentMusic(App& app, const char* path) {
    if (!app.mixerOpen) return nullptr;
    Mix_HaltMusic();
    if (app.currentMusic) Mix_FreeMusic(app.currentMusic);
    app.currentMusic = Mix_LoadMUS(path);
    if (!app.currentMusic) ReportUnloadable(path, Mix_GetError());
    return app.currentMusic;
}

void PlayMusicOnce(Mix_Music* music) {
    // A loop count of 1 plays the tune once and then stops.
    if (kSoundOn && music) Mix_PlayMusic(music, 1);
}

void ClearScreen(SDL_Surface* screen) {
    if (screen) SDL_FillRect(screen, nullptr, 0);
}

// The 16 ms pause after each flip keeps the loops near 60 frames a second, plus drawing time.
void FlipAndPace(SDL_Surface* screen) {
    host_SDL_Flip(screen);
    host_SDL_Delay(16);
}

namespace {

// The opened mixer's channel count, set by CaptureTheMix before the post-mix hook is installed.
int captureChannels = 1;

// The byte count is turned into sample frames. With 16-bit mono, 256 bytes are 128 frames; with
// stereo they would be 64.
void CaptureMix(void*, Uint8* stream, int bytes) {
    hsscapture::write(reinterpret_cast<const int16_t*>(stream),
                      uint32_t(bytes) / uint32_t(2 * captureChannels));
}

// With GP2X_AUDIO_OUT set, what the mixer sends to the speaker also goes to that WAV file, as the
// sound kit's output does.
void CaptureTheMix() {
    // Mix_QuerySpec answers 0 when the mixer is not open. Only 16-bit samples in the machine's
    // order are captured, because CaptureMix reads the stream as int16_t.
    int rate = 0, channels = 0;
    Uint16 format = 0;
    if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS) return;
    captureChannels = channels;
    hsscapture::begin(uint32_t(rate), uint32_t(channels));
    Mix_SetPostMix(CaptureMix, nullptr);
}

bool IsGoOnButton(int button) {
    // Every host code from HOST_BTN_START through HOST_BTN_Y, plus the stick click, goes on. Codes
    // outside that range, such as those the end-to-end test checks for the d-pad and volume keys,
    // leave the picture up.
    return (button >= HOST_BTN_START && button <= HOST_BTN_Y) || button == HOST_BTN_CLICK;
}

void ShowPicture(App& app, const char* path) {
    // If the picture fails to load it is null, BlitRect skips it, and the screen stays black while
    // still waiting for a button.
    SDL_Surface* picture = LoadSprite(path);
    PrintSerialLine();
    bool done = false;
    while (!done) {
        ClearScreen(app.screen);
        // 320 by 240 is the whole screen that RunProgram sets up.
        BlitRect(picture, app.screen, 0, 0, 0, 0, 320, 240);
        FlipAndPace(app.screen);
        SDL_Event event;
        while (host_SDL_PollEvent(&event)) {
            const bool goOn = (event.type == SDL_JOYBUTTONDOWN && IsGoOnButton(event.jbutton.button)) ||
                              (event.type == SDL_KEYDOWN && event.key.keysym.sym == SDLK_SPACE);
            // The loop ends only after the current batch of events has been drained, so a second
            // press in the same batch plays the sound twice.
            if (goOn) {
                PlayEffect(app.affirmSound);
                done = true;
            }
        }
    }
    // FreeSurface also copes with a null picture.
    FreeSurface(picture);
}

} // namespace

void ShowSplash(App& app) {
    ShowPicture(app, "backgrounds/splash1.bmp");
}
void ShowInstructions(App& app) {
    ShowPicture(app, "backgrounds/inst1.bmp");
}

void TitleMenu(App& app) {
    PrintSerialLine();
    // The title tune is kept apart from currentMusic, so ReplaceCurrentMusic never frees it. It
    // loads once and is reused on every return to this menu.
    if (app.mixerOpen && !app.titleMusic) {
        app.titleMusic = Mix_LoadMUS("music/oo.ogg");
        if (!app.titleMusic) ReportUnloadable("music/oo.ogg", Mix_GetError());
    }
    PlayMusicOnce(app.titleMusic);
    // The table is reread each time the menu opens, before any score is drawn.
    app.highScores.LoadHighScores();
    // 1 is Start Game and 2 is Quit; the cursor is drawn at y 30 or 42 to match those two lines.
    int selection = 1;
    bool quit = false;
    while (!quit) {
        SDL_Surface* s = app.screen;
        ClearScreen(s);
        DrawText(s, app.font, "Use Up/Down to select, X to begin.", 0, 0, 255, 255, 255);
        DrawText(s, app.font, "Start Game", 20, 30, 255, 255, 255);
        DrawText(s, app.font, "Quit", 20, 42, 255, 255, 255);
        DrawText(s, app.font, "*** HIGH SCORES ***", 20, 54, 255, 255, 255);
        for (int i = 0; i < kHighScoreEntries; ++i) {
            const HighScoreEntry& e = app.highScores.entries[i];
            // Each row is NineDigits of the score, a space and the name, drawn 15 pixels apart
            // from y 80.
            const std::string line = NineDigits(e.score) + " " + e.name;
            DrawText(s, app.font, line.c_str(), 20, 80 + 15 * i, 255, 255, 255);
        }
        DrawText(s, app.font, ">", 10, selection == 1 ? 30 : 42, 255, 255, 255);
        FlipAndPace(s);

        SDL_Event event;
        while (host_SDL_PollEvent(&event)) {
            bool up = false, down = false, act = false;
            if (event.type == SDL_JOYBUTTONDOWN) {
                up = event.jbutton.button == HOST_BTN_UP;
                down = event.jbutton.button == HOST_BTN_DOWN;
                // Y on the pad and space on the keyboard choose the selected entry.
                act = event.jbutton.button == HOST_BTN_Y;
            } else if (event.type == SDL_KEYDOWN) {
                up = event.key.keysym.sym == SDLK_UP;
                down = event.key.keysym.sym == SDLK_DOWN;
                act = event.key.keysym.sym == SDLK_SPACE;
            }
            if (up || down) {
                // Two entries: up and down both flip between them.
                selection = selection == 1 ? 2 : 1;
                PlayEffect(app.toggleSound);
            } else if (act) {
                PlayEffect(app.affirmSound);
                if (selection == 1) {
                    // The game runs inside this loop. Afterwards whatever tune the game left
                    // playing is halted, and the title tune starts again from the beginning.
                    RunGame(app);
                    if (app.mixerOpen) Mix_HaltMusic();
                    PlayMusicOnce(app.titleMusic);
                } else {
                    quit = true;
                }
            }
        }
    }
}

// Releases the tunes, then the mixer, the font and TTF before host_exec_menu. Tunes have to be
// freed before Mix_CloseAudio. Each pointer and flag is cleared, so a second call finds nothing
// left to free.
void QuitToDeviceMenu(App& app) {
    // The screen belongs to the video layer, which frees it itself; only forget it here.
    app.screen = nullptr;
    if (app.mixerOpen) {
        Mix_HaltMusic();
        if (app.currentMusic) Mix_FreeMusic(app.currentMusic);
        if (app.titleMusic) Mix_FreeMusic(app.titleMusic);
        app.currentMusic = app.titleMusic = nullptr;
        Mix_CloseAudio();
        app.mixerOpen = false;
    }
    if (app.font) TTF_CloseFont(app.font);
    app.font = nullptr;
    // TTF_WasInit keeps TTF_Quit from running on a library that was never started or is already
    // shut.
    if (TTF_WasInit()) TTF_Quit();
    host_exec_menu();
    // Still here: the menu could not be started. Everything above is released and forgotten, so
    // the caller only has to end.
}

// Returns only after a key or button was seen and a later poll finds the queue empty, so the
// events of that press are used up. Escape or Clear instead leave for the device menu and end the
// process with status 0.
void WaitForAnyKey(App& app) {
    bool seen = false;
    for (;;) {
        SDL_Event event;
        bool any = false;
        while (host_SDL_PollEvent(&event)) {
            any = true;
            if (event.type == SDL_KEYDOWN) {
                seen = true;
                const SDLKey key = event.key.keysym.sym;
                if (key == SDLK_ESCAPE || key == SDLK_CLEAR) {
                    QuitToDeviceMenu(app);
                    host_SDL_Quit();
                    std::exit(0);
                }
            } else if (event.type == SDL_JOYBUTTONDOWN) {
                seen = true;
            }
        }
        // Example: a key's down and up arrive in one poll, which sets seen; the next poll finds
        // nothing, so any is false and the function returns.
        if (seen && !any) return;
        host_SDL_Delay(10);
    }
}

void TestSDLTTF(App& app) {
    std::printf("TestSDLTTF function started.\n");
    ClearScreen(app.screen);
    DrawText(app.screen, app.font, "SDL_TTF Test", 0, 0, 255, 255, 255);
    DrawText(app.screen, app.font, "SDL_TTF Test", 0, 20, 255, 0, 0);
    DrawText(app.screen, app.font, "SDL_TTF Test", 0, 32, 0, 255, 0);
    DrawText(app.screen, app.font, "SDL_TTF Test", 0, 44, 0, 0, 255);
    DrawText(app.screen, app.font, "Press any key to continue", 0, 215, 255, 0, 0);
    host_SDL_Flip(app.screen);
    WaitForAnyKey(app);
    std::printf("TestSDLTTF function ended.\n");
}

void TestInput(App& app) {
    // Indexed by host button code; a null entry is a code this test does not name.
    static const char* const kButtonNames[HOST_BUTTON_COUNT] = {
        "Joystick UP", nullptr,          "Joystick LEFT", nullptr,          "Joystick DOWN",
        nullptr,       "Joystick RIGHT", nullptr,         "Button START",   "Button SELECT",
        "Button R",    "Button L",       "Button A",      "Button B",       "Button Y",
        "Button X",    "Volume UP",      "Volume DOWN",   "Joystick BUTTON"};
    struct KeyName {
        SDLKey key;
        int button;
    };
    static const KeyName kKeys[] = {
        {SDLK_UP, HOST_BTN_UP},       {SDLK_LEFT, HOST_BTN_LEFT}, {SDLK_DOWN, HOST_BTN_DOWN},
        {SDLK_RIGHT, HOST_BTN_RIGHT}, {SDLK_x, HOST_BTN_START},   {SDLK_z, HOST_BTN_SELECT},
        {SDLK_e, HOST_BTN_L},         {SDLK_q, HOST_BTN_R},       {SDLK_a, HOST_BTN_A},
        {SDLK_d, HOST_BTN_B},         {SDLK_w, HOST_BTN_X},       {SDLK_s, HOST_BTN_Y},
        {SDLK_v, HOST_BTN_VOLUP},     {SDLK_c, HOST_BTN_VOLDOWN}, {SDLK_f, HOST_BTN_CLICK}};
    std::printf("TestInput function started.\n");
    const char* last = " ";
    bool done = false;
    while (!done) {
        ClearScreen(app.screen);
        DrawText(app.screen, app.font, "Input Test", 0, 0, 255, 255, 255);
        DrawText(app.screen, app.font, last, 0, 30, 255, 255, 255);
        DrawText(app.screen, app.font, "Press START to exit", 0, 215, 255, 0, 0);
        FlipAndPace(app.screen);
        SDL_Event event;
        while (host_SDL_PollEvent(&event)) {
            int button = -1;
            // Pad codes at or past HOST_BUTTON_COUNT are dropped, so kButtonNames is never read
            // beyond its end.
            if (event.type == SDL_JOYBUTTONDOWN && event.jbutton.button < HOST_BUTTON_COUNT)
                button = event.jbutton.button;
            if (event.type == SDL_KEYDOWN)
                for (const KeyName& k : kKeys)
                    if (k.key == event.key.keysym.sym) button = k.button;
            // Unmapped keys and unnamed codes leave last unchanged.
            if (button < 0 || !kButtonNames[button]) continue;
            last = kButtonNames[button];
            // START ends the test only after the rest of this batch is handled and one more frame
            // is shown.
            if (button == HOST_BTN_START) done = true;
        }
    }
    std::printf("TestInput function ended.\n");
}

int RunProgram() {
    App& app = TheApp();
    host_SDL_Init(SDL_INIT_TIMER | SDL_INIT_AUDIO | SDL_INIT_VIDEO | SDL_INIT_JOYSTICK);
    SDL_ShowCursor(0);
    // 32-bit fullscreen at 320 by 240, the size that ShowPicture and the end-to-end screenshots
    // assume.
    app.screen = host_SDL_SetVideoMode(320, 240, 32, SDL_FULLSCREEN);
    if (!app.screen) {
        std::printf("SDL_SetVideoMode screen not initialised.\n");
        // Nothing can be shown without a screen; leave for the device menu at once.
        host_SDL_Quit();
        host_exec_menu();
        return 0;
    }
    SDL_WM_SetCaption("Drevok", nullptr);
    host_SDL_JoystickOpen(0);
    TTF_Init();
    // One opening at 24000 Hz mono; the larger format is only a fallback when that one fails, since
    // a second open of an open mixer would reopen it at the other rate.
    app.mixerOpen = Mix_OpenAudio(24000, AUDIO_S16LSB, 1, 128) == 0;
    // The fallback is 22050 Hz stereo with a buffer of 1024.
    if (!app.mixerOpen) app.mixerOpen = Mix_OpenAudio(22050, AUDIO_S16LSB, 2, 1024) == 0;
    if (app.mixerOpen) {
        // 16 channels let that many effects play at once before PlayEffect finds no free one.
        Mix_AllocateChannels(16);
        CaptureTheMix();
    }
    // The font is opened at 8 points before anything draws text.
    OpenGameFont(app, 8);
    PrintSerialLine();
    // LoadSound reads mixerOpen, so the sounds must load after the mixer has been tried.
    app.toggleSound = LoadSound("sounds/toggle_sound.wav");
    app.affirmSound = LoadSound("sounds/affirm_sound.wav");

    // Splash, instructions, then the title menu, which returns only when Quit is chosen.
    ShowSplash(app);
    ShowInstructions(app);
    TitleMenu(app);

    // Every channel is stopped before the chunks it may be playing are freed.
    if (app.mixerOpen) Mix_HaltChannel(-1);
    FreeSound(app.toggleSound);
    FreeSound(app.affirmSound);
    // If the device menu cannot start, QuitToDeviceMenu returns, and the program shuts SDL and
    // ends with 0.
    QuitToDeviceMenu(app);
    host_SDL_Quit();
    return 0;
}

} // namespace drevok
