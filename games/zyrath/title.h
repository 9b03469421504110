// Module 2: the title screen with its menus, key assignment and the three text screens (help,
// credits, high scores); also the pause menu of a running game.
#ifndef ZYRATH_TITLE_H
#define ZYRATH_TITLE_H

#include "maindata.h"

enum { MENUS = 7, MENU_ITEMS = 8, HELP_LINES = 128, HELP_LINE_SIZE = 64, CREDIT_LINES = 32 };
enum {
    MENU_MAIN = 0,
    MENU_OPTIONS = 1,
    MENU_HELP = 2,
    MENU_CREDITS = 3,
    MENU_KEYS = 4,
    MENU_SCORES = 5,
    MENU_PAUSE = 6
};
enum { TITLE_MENU = 0, TITLE_REVEAL = 1, TITLE_SLIDE_IN = 2, TITLE_SLIDE_OUT = 3 };
// The first row below the title picture's logo (the main menu's first box starts there).
enum { TITLE_LOGO_BOTTOM = 37 };
// What a menu item does (DoAction's code); 0 is nothing. The three key slots follow each other.
enum : byte {
    TITLE_ACT_NONE = 0,
    TITLE_ACT_START_GAME = 1,
    TITLE_ACT_QUIT = 2,
    TITLE_ACT_OPTIONS = 3,
    TITLE_ACT_HIGHSCORES = 4,
    TITLE_ACT_HELP = 5,
    TITLE_ACT_CREDITS = 6,
    TITLE_ACT_AUTOSHOT = 7,
    TITLE_ACT_MUSIC_VOLUME = 8,
    TITLE_ACT_SOUND_VOLUME = 9,
    TITLE_ACT_MUTE = 10,
    TITLE_ACT_ERASE_SCORES = 11,
    TITLE_ACT_ASSIGN_KEYS = 12,
    TITLE_ACT_RETURN = 13,
    TITLE_ACT_SCORES_ERASED = 14,
    TITLE_ACT_SET_FIRE = 15,
    TITLE_ACT_SET_AUTO = 16,
    TITLE_ACT_SET_START = 17,
    TITLE_ACT_RESET_KEYS = 18,
    TITLE_ACT_KEYS_DONE = 19,
    TITLE_ACT_MINIMIZE = 20,
    TITLE_ACT_SPEED = 22
};

// The submission code's fixed values: a build setting with these defaults (it proves nothing
// against a determined cheater; it only keeps typing errors out of the score board).
#ifndef ZYRATH_SUBMIT_TEMPLATE
#define ZYRATH_SUBMIT_TEMPLATE "tcss ccss sscs tsss cssx ssts ssss tscs scss"
#endif
#ifndef ZYRATH_SUBMIT_KEY
#define ZYRATH_SUBMIT_KEY 0x5A7E31C9u
#endif
#ifndef ZYRATH_SUBMIT_GAME
#define ZYRATH_SUBMIT_GAME 3u
#endif
#define ZYRATH_SUBMIT_ADDRESS "scores.example.org"

bool EncodeHighscore(const char* templ, dword key, dword game, dword score, char* output);
bool DecodeHighscore(const char* templ, dword key, dword* game, dword* score, const char* code);
// Word-wraps source into destination (capacity characters with the terminator) for font f of the
// graphics helper (0 or 1; other values count no width) at width maxWidth.
#include <functional>
void CalculateLineFeed(char* destination, size_t capacity, const char* source,
                       const std::function<int32_t(char)>& glyphWidth, int32_t maxWidth);

class ClassTitle {
  public:
    ClassTitle();
    void Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms);
    void UpdateMappings();
    bool SetKey(byte slot, dword key);
    bool PressedKey(dword action, bool repeats);
    void GetMenuStr(char* buffer, byte menu, byte item);
    byte HandleMenuInput(int32_t* input);
    void HandleSlidein(Q2DSurface* back, dword ms);
    void RenderAll(Q2DSurface* back);
    void CalculateHelpLines();
    // Carries out an action code; module and param are the frame's words.
    void DoAction(byte action, dword* module, dword* param, int32_t* input);

    MAINDATA* mainData;
    char helpText[16384];
    char helpLines[HELP_LINES][HELP_LINE_SIZE];
    char menuText[MENUS][MENU_ITEMS][32];
    char credits[CREDIT_LINES][48];
    byte actions[MENUS][MENU_ITEMS];
    byte itemCount[MENUS];
    char submissionCode[32];
    dword workingKeys[3];
    bool helpReady;
    dword counter;
    byte helpLineCount, pageLines, scroll;
    byte currentMenu;
    byte selection;
    byte nextMenu, nextSelection;
    byte state;

  private:
    void SlideOut(byte menu, byte item);
    void RenderMenu(Q2DSurface* back, bool atRest, bool leaving);
    void RenderHelp(Q2DSurface* back);
    void RenderCredits(Q2DSurface* back);
    void RenderScores(Q2DSurface* back);
    byte HandleTextInput(int32_t* input);
    void ItemPosition(byte item, int32_t& x, int32_t& y, bool& shown, bool leaving);
    void DrawItem(Q2DSurface* back, byte item, int32_t x, int32_t y, bool withText);
};

#endif
