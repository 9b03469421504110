// The end of a game's way into the high-score table: insertion and the name-entry screen.
#include "app.h"
#include "host_sdl.h"

namespace drevok {

// A negative slot means the score does not enter the table, and nothing happens. Otherwise the
// slot is opened before the name screen so that Store later fills it.
void OfferHighScore(App& app, int32_t score) {
    const int slot = app.highScores.SlotFor(score);
    if (slot < 0) return;
    app.highScores.OpenSlot(slot);
    EnterHighScoreName(app, slot, score);
}

// Each frame redraws the prompts and the name typed so far, then handles every queued event. This
// repeats until the entry is finished. Only then is the name stored in the slot and the whole
// table saved.
void EnterHighScoreName(App& app, int slot, int32_t score) {
    NameEntry entry;
    PrintSerialLine();
    // The name-entry tune replaces whatever currentMusic held and plays once.
    PlayMusicOnce(ReplaceCurrentMusic(app, "music/sfd.ogg"));
    while (!entry.finished) {
        SDL_Surface* s = app.screen;
        ClearScreen(s);
        DrawText(s, app.font, "You made the leaderboard!", 0, 0, 255, 255, 255);
        DrawText(s, app.font, "Please enter your name.", 0, 20, 255, 255, 255);
        DrawText(s, app.font, "Use up/down to select letter.", 0, 40, 255, 255, 255);
        DrawText(s, app.font, "X to advance, Y to go back.", 0, 60, 255, 255, 255);
        DrawText(s, app.font, "When you're done, press A to exit.", 0, 80, 255, 255, 255);
        DrawText(s, app.font, entry.buffer, 0, 100, 255, 255, 255);
        FlipAndPace(s);

        SDL_Event event;
        while (host_SDL_PollEvent(&event)) {
            int button = -1;
            if (event.type == SDL_JOYBUTTONDOWN) {
                button = event.jbutton.button;
            } else if (event.type == SDL_KEYDOWN) {
                // The keyboard is mapped onto the pad's codes: right acts as Y (advance), left as
                // X (back), and space as A (finish). Other keys leave button at -1.
                switch (event.key.keysym.sym) {
                case SDLK_UP:
                    button = HOST_BTN_UP;
                    break;
                case SDLK_DOWN:
                    button = HOST_BTN_DOWN;
                    break;
                case SDLK_RIGHT:
                    button = HOST_BTN_Y;
                    break;
                case SDLK_LEFT:
                    button = HOST_BTN_X;
                    break;
                case SDLK_SPACE:
                    button = HOST_BTN_A;
                    break;
                default:
                    break;
                }
            }
            switch (button) {
            case HOST_BTN_UP:
                entry.LetterDown();
                break;
            case HOST_BTN_DOWN:
                entry.LetterUp();
                break;
            case HOST_BTN_Y:
                entry.Advance();
                break;
            case HOST_BTN_X:
                entry.Back();
                break;
            case HOST_BTN_A:
                // A gets the affirm sound instead of the toggle sound.
                PlayEffect(app.affirmSound);
                entry.Finish();
                // This continue and the one in default go on to the next event of the while loop,
                // so the toggle sound below is skipped for A, for unmapped keys and for other
                // events.
                continue;
            default:
                continue;
            }
            // Reached only after one of the four letter or cursor actions.
            PlayEffect(app.toggleSound);
        }
    }
    // The name stored is whatever the buffer held when A finished the entry, and it is saved
    // straight away.
    app.highScores.Store(slot, score, entry.buffer);
    app.highScores.SaveHighScores();
}

} // namespace drevok
