// One game's session without its pictures and sounds: the input table of play, the volume steps,
// firing from held buttons, the game-over exits, and drawing when nothing could be loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "game.h"
#include "host_sdl.h"

namespace drevok {
namespace {

// Headless SDL and one 320 by 240, 32-bit screen are set up once for the suite. Each test gets a
// world reset under seed 3 and a fresh GameSession over the fixture's app and world, so the
// session's handling shows up in world fields such as shipSpeed.
class PlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        // The final 0 keeps any GP2X_HEADLESS value already set in the environment.
        setenv("GP2X_HEADLESS", "1", 0);
        host_SDL_Init(SDL_INIT_VIDEO);
        screen = host_SDL_SetVideoMode(320, 240, 32, SDL_FULLSCREEN);
    }
    static void TearDownTestSuite() { host_SDL_Quit(); }

    void SetUp() override {
        // A null screen means the video mode could not be set; the assertion stops the test before
        // anything draws to it.
        ASSERT_NE(screen, nullptr);
        app.screen = screen;
        // Seeding before ResetGame makes the world's random choices repeat from run to run.
        SeedRandom(3);
        world.ResetGame();
        session = std::make_unique<GameSession>(app, world);
    }

    // Builds a press or release of one button on joystick 0, with the event type and the state
    // agreeing.
    static SDL_Event Button(int button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.which = 0;
        e.jbutton.button = Uint8(button);
        e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
    // Only the key symbol is set; every other field stays zero.
    static SDL_Event Key(SDLKey key, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.keysym.sym = key;
        return e;
    }
    void press(int button) { session->HandleEvent(Button(button, true)); }
    void release(int button) { session->HandleEvent(Button(button, false)); }

    static SDL_Surface* screen;
    App app;
    World world;
    std::unique_ptr<GameSession> session;
};

SDL_Surface* PlayTest::screen = nullptr;

// Volume starts at 110 and moves in steps of 10. Button 16 and the l key raise it, stopping at
// 120. Button 17 and the k key lower it: ten k presses from 110 reach 10, the next button 17 press
// reaches 0, and it stays there.
TEST_F(PlayTest, VolumeStepsStopAt120AndAt0) {
    EXPECT_EQ(session->volume(), 110);
    press(16);
    EXPECT_EQ(session->volume(), 120);
    press(16);
    session->HandleEvent(Key(SDLK_l, true));
    EXPECT_EQ(session->volume(), 120);
    press(17);
    for (int i = 0; i < 10; ++i)
        session->HandleEvent(Key(SDLK_k, true));
    EXPECT_EQ(session->volume(), 10);
    press(17);
    EXPECT_EQ(session->volume(), 0);
    press(17);
    EXPECT_EQ(session->volume(), 0);
    release(16); // releases change nothing
    EXPECT_EQ(session->volume(), 0);
}

// Buttons 0 to 7 map to the eight held directions clockwise from up. Each press sets one flag, and
// releasing the same button clears it.
TEST_F(PlayTest, ButtonsAndKeysSetAndClearHeldFlags) {
    const struct {
        int button;
        bool HeldDirections::*flag;
    } directions[] = {{0, &HeldDirections::up},    {1, &HeldDirections::upLeft},
                      {2, &HeldDirections::left},  {3, &HeldDirections::downLeft},
                      {4, &HeldDirections::down},  {5, &HeldDirections::downRight},
                      {6, &HeldDirections::right}, {7, &HeldDirections::upRight}};
    for (const auto& d : directions) {
        press(d.button);
        EXPECT_TRUE(session->held.*d.flag) << d.button;
        release(d.button);
        EXPECT_FALSE(session->held.*d.flag) << d.button;
    }
    session->HandleEvent(Key(SDLK_LEFT, true));
    EXPECT_TRUE(session->held.left);
    session->HandleEvent(Key(SDLK_LEFT, false));
    EXPECT_FALSE(session->held.left);

    // Fire flags: A west, B east, Y (14) north, X (15) south.
    press(12);
    press(13);
    press(14);
    press(15);
    EXPECT_TRUE(session->fireWest && session->fireEast && session->fireNorth && session->fireSouth);
    release(12);
    // Releasing the d key clears fireEast and releasing the s key clears fireSouth, since no fire
    // flag is left set after these four releases.
    session->HandleEvent(Key(SDLK_d, false));
    release(14);
    session->HandleEvent(Key(SDLK_s, false));
    EXPECT_FALSE(session->fireWest || session->fireEast || session->fireNorth || session->fireSouth);
    EXPECT_FALSE(session->endRequested); // firing during play never ends the game

    // R fast, L slow, each back to 2.0 when released.
    press(10);
    EXPECT_EQ(world.shipSpeed, 5.0f);
    release(10);
    EXPECT_EQ(world.shipSpeed, 2.0f);
    // The q key matches the slow button: 1.0 while held, 2.0 after release.
    session->HandleEvent(Key(SDLK_q, true));
    EXPECT_EQ(world.shipSpeed, 1.0f);
    session->HandleEvent(Key(SDLK_q, false));
    EXPECT_EQ(world.shipSpeed, 2.0f);

    // Button 8 and the p key set pauseRequested. The test clears the flag itself between the two
    // checks.
    press(8);
    EXPECT_TRUE(session->pauseRequested);
    session->pauseRequested = false;
    session->HandleEvent(Key(SDLK_p, true));
    EXPECT_TRUE(session->pauseRequested);
}

// Before game over, space leaves endRequested alone. Once gameOver is set, each of the four fire
// buttons and the space key set it, while button 8, a direction button and a button release do
// not.
TEST_F(PlayTest, AfterGameOverAFireButtonOrSpaceEndsTheGame) {
    session->HandleEvent(Key(SDLK_SPACE, true));
    EXPECT_FALSE(session->endRequested);
    world.gameOver = true;
    for (int button : {12, 13, 14, 15}) {
        session->endRequested = false;
        press(button);
        EXPECT_TRUE(session->endRequested) << button;
    }
    session->endRequested = false;
    press(8);
    press(0);
    release(13);
    EXPECT_FALSE(session->endRequested);
    session->HandleEvent(Key(SDLK_SPACE, true));
    EXPECT_TRUE(session->endRequested);
}

// A cooldown of 7 is enough to fire; the world tests show 6.9 is not. East and south together give
// direction 2, and holding up with dt 1 at the default speed 2 moves the ship from 214 to 212.
TEST_F(PlayTest, HeldButtonsMoveAndFireUntilTheGameIsOver) {
    world.fireCooldown = 7;
    session->fireEast = true;
    session->fireSouth = true;
    session->held.up = true;
    world.dt = 1;
    session->AdvanceWorld();
    EXPECT_EQ(world.fireDirection, 2); // B and X: south-east
    EXPECT_TRUE(world.playerShots[0].active);
    EXPECT_EQ(world.shipY, 212);

    // After game over, AdvanceWorld fires nothing, even though the cooldown is reached and
    // fireEast and fireSouth are still set from above.
    world.ResetGame();
    world.gameOver = true;
    world.fireCooldown = 7;
    session->AdvanceWorld();
    EXPECT_FALSE(world.playerShots[0].active);
}

// No pictures or font are given to this session, so each Draw runs without them, with every enemy
// slot, an explosion and a power-up active. The test passes if nothing crashes.
TEST_F(PlayTest, DrawingWithoutPicturesOrFontIsHarmless) {
    for (int i = 0; i < kEnemySlots; ++i)
        world.SpawnEnemy();
    world.SpawnExplosion(10, 40);
    world.SpawnPowerUp(20, 60);
    world.invulnerability = 10;
    session->backgroundOffset = 700;
    session->Draw();
    session->backgroundOffset = 966;
    world.dt = 4;
    session->Draw();
    EXPECT_EQ(session->backgroundOffset, 2); // wrapped to 0, then one step of 4 x 0.5
    world.gameOver = true;
    session->Frame();
}

// Pictures of one solid colour each stand in for the art, so every drawn thing shows where it
// landed; the background's columns carry their own x so the wrap can be read back.
class DrawTest : public PlayTest {
  protected:
    // The surface takes the screen's colour masks, so a colour filled in with SDL_MapRGB reads
    // back unchanged from the screen.
    SDL_Surface* Solid(int w, int h, Uint8 r, Uint8 g, Uint8 b) {
        const SDL_PixelFormat* f = screen->format;
        SDL_Surface* s = SDL_CreateRGBSurface(SDL_SWSURFACE, w, h, 32, f->Rmask, f->Gmask, f->Bmask, 0);
        SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, r, g, b));
        return s;
    }
    // Packs colours as 0xRRGGBB, so expectations do not depend on the screen's pixel format.
    static Uint32 Rgb(Uint8 r, Uint8 g, Uint8 b) { return Uint32(r) << 16 | Uint32(g) << 8 | b; }
    // Encodes a column number as low byte in red and high byte in green, with blue fixed at 0x80.
    // For example, 700 = 2 × 256 + 188 becomes red 188, green 2.
    static Uint32 Column(int x) { return Rgb(Uint8(x & 0xFF), Uint8(x >> 8), 0x80); }
    // Reads one pixel straight from the locked screen: the row is found by pitch and the 32-bit
    // pixel by x, then SDL_GetRGB converts it to the Rgb form. The point must lie inside 320 by
    // 240.
    Uint32 At(int x, int y) {
        SDL_LockSurface(screen);
        const Uint8* row = static_cast<const Uint8*>(screen->pixels) + y * screen->pitch;
        Uint32 pixel = reinterpret_cast<const Uint32*>(row)[x];
        SDL_UnlockSurface(screen);
        Uint8 r, g, b;
        SDL_GetRGB(pixel, screen->format, &r, &g, &b);
        return Rgb(r, g, b);
    }
    // The solid pictures go into the session's assets after PlayTest has built the session, so
    // every Draw below uses them. The background is 966 one-pixel columns, each coloured with the
    // same encoding as Column.
    void SetUp() override {
        PlayTest::SetUp();
        GameAssets& a = session->assets();
        a.ship = Solid(45, 20, 255, 0, 0);
        a.shipInvulnerable = Solid(45, 20, 0, 255, 0);
        a.enemy[0] = Solid(45, 20, 0, 0, 255);
        a.enemyFlash[0] = Solid(45, 20, 255, 255, 255);
        a.playerShot = Solid(70, 50, 255, 255, 0);
        for (int f = 0; f < kExplosionFrames; ++f)
            a.explosion[f] = Solid(45, 20, 0, Uint8(100 + 10 * f), 100);
        a.background = Solid(966, 240, 0, 0, 0);
        for (int x = 0; x < 966; ++x) {
            SDL_Rect column = {Sint16(x), 0, 1, 240};
            SDL_FillRect(a.background, &column,
                         SDL_MapRGB(a.background->format, Uint8(x & 0xFF), Uint8(x >> 8), 0x80));
        }
    }
};

// The ship at 147,214, with its 45 by 20 picture, covers the point 150,216. While invulnerable,
// the two pictures alternate from one Draw to the next, whichever comes first. After game over,
// neither ship picture is drawn there.
TEST_F(DrawTest, TheShipBlinksWhileInvulnerableAndGivesWayToGameOver) {
    const Uint32 ship = Rgb(255, 0, 0), blinking = Rgb(0, 255, 0);
    session->Draw();
    EXPECT_EQ(At(150, 216), ship);
    world.invulnerability = 3;
    session->Draw();
    const Uint32 first = At(150, 216);
    session->Draw();
    const Uint32 second = At(150, 216);
    EXPECT_NE(first, second) << "each drawn frame alternates the two pictures";
    EXPECT_TRUE((first == ship && second == blinking) || (first == blinking && second == ship));
    world.invulnerability = 0;
    session->Draw();
    EXPECT_EQ(At(150, 216), ship);
    world.gameOver = true;
    session->Draw();
    EXPECT_NE(At(150, 216), ship);
    EXPECT_NE(At(150, 216), blinking);
}

// An enemy with flash set is drawn once with its flash picture, and Draw clears flash, so the next
// Draw shows the plain blue picture.
TEST_F(DrawTest, HitEnemiesFlashForOneFrameShotsAndExplosionsSitWhereTheRulesPutThem) {
    Enemy& e = world.enemies[0];
    e.active = true;
    e.type = 0;
    e.x = 100;
    e.y = 100;
    e.width = 45;
    e.height = 20;
    e.flash = true;
    PlayerShot& p = world.playerShots[0];
    p.active = true;
    p.x = 200;
    p.y = 60;
    world.SpawnExplosion(20, 170);
    // Frame 3 is filled with green 100 + 10 × 3 = 130, so the colour identifies which frame was
    // drawn.
    world.explosions[0].frame = 3;

    session->Draw();
    EXPECT_EQ(At(101, 101), Rgb(255, 255, 255));
    EXPECT_FALSE(e.flash);
    // The shot's 70 by 50 picture starts 20 pixels left of and above the shot.
    EXPECT_EQ(At(180, 40), Rgb(255, 255, 0));
    // From the rule, the picture spans x 180 to 249 and y 40 to 89; the pixels just outside it on
    // either side are not yellow.
    EXPECT_EQ(At(249, 89), Rgb(255, 255, 0));
    EXPECT_NE(At(179, 40), Rgb(255, 255, 0));
    EXPECT_NE(At(250, 89), Rgb(255, 255, 0));
    EXPECT_EQ(At(21, 171), Rgb(0, 130, 100)); // explosion picture number 3
    session->Draw();
    EXPECT_EQ(At(101, 101), Rgb(0, 0, 255));
}

// The score line at y 24 stays black. From y 30 down, screen x shows column offset + x, so offset
// 100 puts column 100 at x 0 and column 419 at x 319; the offset then grows by 0.5.
TEST_F(DrawTest, TheBackgroundScrollsBelowTheScoreLineAndWrapsWithoutAGap) {
    session->backgroundOffset = 100;
    session->Draw();
    EXPECT_EQ(At(0, 24), Rgb(0, 0, 0));
    EXPECT_EQ(At(0, 30), Column(100));
    EXPECT_EQ(At(319, 30), Column(419));
    EXPECT_EQ(session->backgroundOffset, 100.5f);

    // From offset 700, x 265 shows column 965, the last one. Then x 266 starts again at column 0
    // and x 319 shows column 53, with no gap between them.
    session->backgroundOffset = 700;
    session->Draw();
    EXPECT_EQ(At(0, 30), Column(700));
    EXPECT_EQ(At(265, 30), Column(965));
    EXPECT_EQ(At(266, 30), Column(0));
    EXPECT_EQ(At(319, 30), Column(53));
}

} // namespace
} // namespace drevok
