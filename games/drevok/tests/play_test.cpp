// One game's session without its pictures and sounds: the input table of play, the volume steps,
// firing from held buttons, the game-over exits, and drawing when nothing could be loaded.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "game.h"
#include "host.h"

namespace drevok {
namespace {

class PlayTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        setenv("GP2X_HEADLESS", "1", 0);
        host_SDL_Init(SDL_INIT_VIDEO);
        screen = host_SDL_SetVideoMode(320, 240, 32, SDL_FULLSCREEN);
    }
    static void TearDownTestSuite() { host_SDL_Quit(); }

    void SetUp() override {
        ASSERT_NE(screen, nullptr);
        app.screen = screen;
        SeedRandom(3);
        world.ResetGame();
        session = std::make_unique<GameSession>(app, world);
    }

    static SDL_Event Button(int button, bool down) {
        SDL_Event e{};
        e.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
        e.jbutton.which = 0;
        e.jbutton.button = Uint8(button);
        e.jbutton.state = down ? SDL_PRESSED : SDL_RELEASED;
        return e;
    }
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
    session->HandleEvent(Key(SDLK_q, true));
    EXPECT_EQ(world.shipSpeed, 1.0f);
    session->HandleEvent(Key(SDLK_q, false));
    EXPECT_EQ(world.shipSpeed, 2.0f);

    press(8);
    EXPECT_TRUE(session->pauseRequested);
    session->pauseRequested = false;
    session->HandleEvent(Key(SDLK_p, true));
    EXPECT_TRUE(session->pauseRequested);
}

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

    world.ResetGame();
    world.gameOver = true;
    world.fireCooldown = 7;
    session->AdvanceWorld();
    EXPECT_FALSE(world.playerShots[0].active);
}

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

} // namespace
} // namespace drevok
