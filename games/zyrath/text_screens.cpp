// The title's text screens (help, credits, high scores), its tables, and the submission code.
#include "config.h"
#include "console.h"
#include "graphics.h"
#include "qinput.h"
#include "title.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// The same four action numbers are declared in title.cpp. PressedKey reads key events by these
// numbers.
enum : dword { ACTION_MENU_UP = 192, ACTION_MENU_DOWN = 193, ACTION_CONFIRM = 196, ACTION_BACK = 197 };

// The constructor joins these parts into helpText. For CalculateLineFeed, "\n" is a break that
// merges with a break just before it, while "\r" always adds one. So "\n" followed by "\r" leaves
// one blank line, and a lone "\n" puts a heading on its own line.
const char* const kHelp[] = {
    "Welcome to Zyrath",
    "\n",
    "\r",
    "Zyrath is a horizontal space shooter: survive as long as you can and reach the highest score. Watch the "
    "radar for enemies and power-ups while you shoot your way through the enemy waves, and upgrade your "
    "weapons "
    "on the way.",
    "\n",
    "\r",
    "Your radar",
    "\n",
    "The radar sits in the bottom-left corner of the screen and shows enemies and power-ups around you: your "
    "own "
    "ship is the large white dot, enemies are red and power-ups blue. Use it wisely.",
    "\n",
    "\r",
    "Weapons and powerups",
    "\n",
    "Weapons and power-ups can be collected. Picking up the weapon you already carry upgrades it, another "
    "weapon "
    "replaces it. Power-ups raise your score and restore your shield. The weapons are:",
    "\n",
    "Rocket: strong rockets, powerful but very slow.",
    "\n",
    "Spreader: small bullets whose range grows with every upgrade.",
    "\n",
    "Charger: large bullets charged by holding 'fire'; with auto-shot on, 'fire' switches their strength.",
    "\n",
    "\r",
    "Controls",
    "\n",
    "The ship is steered with the directional pad, 'fire' and 'start' (or a stylus where there is one). Move "
    "with "
    "the pad or by tapping, fire with 'fire', pause or quit with 'start'.",
    "\n",
    "'fire' and 'start' can be changed on the 'Assign Keys' screen.",
    "\n",
    "\r",
    "Good luck and have fun!",
    "\r"};

// These 32 lines match the 32 * h that RenderCredits uses to decide when the scroll starts over.
const char* const kCredits[CREDIT_LINES] = {"ZYRATH CREDITS",
                                            "",
                                            "Programming:",
                                            "The Zyrath team",
                                            "",
                                            "Graphics:",
                                            "The asset builder",
                                            "Drawn in code",
                                            "",
                                            "Level Design:",
                                            "The endless map",
                                            "",
                                            "Sound & Music:",
                                            "Our own synthesiser",
                                            "",
                                            "Quality Assurance:",
                                            "The test suite",
                                            "",
                                            "Director:",
                                            "The lead",
                                            "",
                                            "Used Engines:",
                                            "Qarn",
                                            "Hekkus Sound System",
                                            "",
                                            "Made with SDL, zlib,",
                                            "libpng and libxmp.",
                                            "Pictures, sounds and",
                                            "tunes are generated",
                                            "by our own tools.",
                                            "Thanks for playing!",
                                            ""};

// Rows are indexed by menu number, and an empty row is a menu without items. Labels ending in ": "
// are completed by GetMenuStr with an on/off state or a key name. The rows of this table, kActions
// and kCounts must line up item for item.
const char* const kMenuText[MENUS][MENU_ITEMS] = {
    {"Start Game", "Options", "Assign Keys", "Highscores", "Help", "Credits", "Quit Game"},
    {"Autoshot: ", "Music Volume", "Sound Volume", "Mute: ", "Erase Scores", "Return"},
    {},
    {},
    {"Fire:  ", "Auto:  ", "Start: ", "Reset Defaults", "Done"},
    {},
    {"Resume", "Autoshot: ", "Mute: ", "Quit"}};
// For each item, the action that HandleMenuInput returns when the item is confirmed. DoAction then
// applies it.
const byte kActions[MENUS][MENU_ITEMS] = {
    {TITLE_ACT_START_GAME, TITLE_ACT_OPTIONS, TITLE_ACT_ASSIGN_KEYS, TITLE_ACT_HIGHSCORES, TITLE_ACT_HELP,
     TITLE_ACT_CREDITS, TITLE_ACT_QUIT},
    {TITLE_ACT_AUTOSHOT, TITLE_ACT_MUSIC_VOLUME, TITLE_ACT_SOUND_VOLUME, TITLE_ACT_MUTE,
     TITLE_ACT_ERASE_SCORES, TITLE_ACT_RETURN},
    {},
    {},
    {TITLE_ACT_SET_FIRE, TITLE_ACT_SET_AUTO, TITLE_ACT_SET_START, TITLE_ACT_RESET_KEYS, TITLE_ACT_KEYS_DONE},
    {},
    {TITLE_ACT_RETURN, TITLE_ACT_AUTOSHOT, TITLE_ACT_MUTE, TITLE_ACT_QUIT}};
// The constructor copies only this many labels and actions per menu. HandleMenuInput and
// ItemPosition also use the count for wrap-around and layout.
const byte kCounts[MENUS] = {7, 6, 0, 0, 5, 0, 4};

// The template without spaces, lower case; false unless it holds 36 letters.
bool Letters(const char* templ, char out[37]) {
    // The limit is checked before each write, so out never receives more than 36 characters plus
    // the terminator. A longer template fails early, and a shorter one fails at the end.
    // Characters other than spaces are kept, only lower-cased.
    int n = 0;
    for (const char* p = templ; *p; ++p) {
        if (*p == ' ') continue;
        if (n >= 36) return false;
        out[n++] = char(std::tolower(static_cast<unsigned char>(*p)));
    }
    out[n] = 0;
    return n == 36;
}

} // namespace

// The tables are copied with snprintf, so each entry is cut to its buffer and terminated. helpText
// starts zeroed, and each strncat appends only into the room left after the current text and its
// terminator. helpLineCount and pageLines hold 20 and 10 until CalculateHelpLines replaces them.
ClassTitle::ClassTitle()
    : mainData(nullptr), helpText{}, helpLines{}, menuText{}, credits{}, actions{}, itemCount{},
      submissionCode{}, workingKeys{}, helpReady(false), counter(0), helpLineCount(20), pageLines(10),
      scroll(0), currentMenu(0), selection(0), nextMenu(0), nextSelection(0), state(0) {
    for (int m = 0; m < MENUS; ++m) {
        itemCount[m] = kCounts[m];
        for (int i = 0; i < kCounts[m]; ++i) {
            std::snprintf(menuText[m][i], sizeof menuText[m][i], "%s", kMenuText[m][i]);
            actions[m][i] = kActions[m][i];
        }
    }
    for (const char* part : kHelp)
        std::strncat(helpText, part, sizeof helpText - std::strlen(helpText) - 1);
    for (int i = 0; i < CREDIT_LINES; ++i)
        std::snprintf(credits[i], sizeof credits[i], "%s", kCredits[i]);
}

// Copies s into d, dropping control bytes and bytes above 127, and inserts breaks so that a line's
// glyph widths stay below maxWidth. At the limit, a space just written becomes the break.
// Otherwise the break moves back to the last space on the line, or, with no space, is inserted
// after the current character. A line longer than 61 characters is also broken.
void CalculateLineFeed(char* d, size_t capacity, const char* s,
                       const std::function<int32_t(char)>& glyphWidth, int32_t maxWidth) {
    if (capacity == 0) return;
    size_t o = 0;
    int32_t n = 0, w = 0;
    for (; *s; ++s) {
        // One pass can write a character plus an inserted break, and d[o] must still hold the
        // terminator. So with capacity 10 the copy stops once o reaches 8.
        if (o + 3 > capacity) break; // a character, a possible inserted break and the terminator
        const unsigned char c = static_cast<unsigned char>(*s);
        if (c == '\n') {
            // A break right after another break is dropped, so runs of "\n" collapse into one.
            if (o > 0 && d[o - 1] == '\n') continue;
            d[o++] = '\n';
            n = w = 0;
            continue;
        }
        if (c == '\r') {
            d[o++] = '\n';
            n = w = 0;
            continue;
        }
        if (c < 32 || c > 127) continue;
        d[o++] = char(c);
        ++n;
        w += glyphWidth(char(c));
        if (w >= maxWidth) {
            if (c == ' ') {
                d[o - 1] = '\n';
                n = w = 0;
            } else {
                // Walks back to the start of the line or to its last space. For example, if "hello
                // wor" reaches the limit at 'r', the space before "wor" becomes the break. n and w
                // are then recounted from "wor", giving 3 characters.
                size_t j = o - 1;
                while (j > 1 && d[j - 1] != '\n' && d[j - 1] != ' ')
                    --j;
                if (j > 1 && d[j - 1] == ' ') {
                    d[j - 1] = '\n';
                    n = w = 0;
                    for (size_t k = j; k < o; ++k) {
                        ++n;
                        w += glyphWidth(d[k]);
                    }
                } else {
                    d[o++] = '\n';
                    n = w = 0;
                }
            }
        }
        // Applies even to narrow glyphs: after 62 characters, a break is forced whatever the
        // width.
        if (n > 61) {
            d[o++] = '\n';
            n = w = 0;
        }
    }
    d[o] = 0;
}

void ClassTitle::CalculateHelpLines() {
    // Wrapping runs only once, because it rewrites helpText in place.
    if (helpReady) return;
    // Wrapping writes into helpText while reading the text, and inserted breaks can move the
    // output ahead of the input. So the source is read from this separate copy.
    static char copy[sizeof helpText];
    std::memcpy(copy, helpText, sizeof helpText);
    copy[sizeof copy - 1] = 0;
    ClassGraphics* g = mainData ? mainData->graphics : nullptr;
    int32_t lineHeight = g ? g->GetFontHeight(1) : 0;
    // A missing graphics object or a zero font height falls back to 1, so the division stays
    // defined. With a height of 9, 234 / 9 gives 26 lines per page.
    if (lineHeight <= 0) lineHeight = 1;
    pageLines = byte(234 / lineHeight > 255 ? 255 : 234 / lineHeight);
    CalculateLineFeed(
        helpText, sizeof helpText, copy,
        [g](char c) {
            const char t[2] = {c, 0};
            return g ? g->GetFontWidth(1, t) : 0;
        },
        308);
    std::memset(helpLines, 0, sizeof helpLines);
    int count = 1;
    size_t len = 0;
    // Each break starts a new row. A row that fills HELP_LINE_SIZE - 1 characters also starts a
    // new row, and the character that filled it opens the next row. Rows left unwritten stay
    // zeroed by the memset.
    for (const char* p = helpText; *p && count < HELP_LINES; ++p) {
        if (*p == '\n' || len >= HELP_LINE_SIZE - 1) {
            ++count;
            len = 0;
            if (count > HELP_LINES) break;
            if (*p == '\n') continue;
        }
        if (count > HELP_LINES) break;
        helpLines[count - 1][len++] = *p;
    }
    if (count > 2) count -= 2;
    helpLineCount = byte(count);
    helpReady = true;
}

// Serves help, credits and scores alike. All queued up/down presses are drained, and scroll stays
// within 0 .. lines - page + 1. On the help screen, holding a click right of x 313 maps y to a
// scroll position and returns at once, so the drag does not also close the screen. Confirm, back
// or a new click returns TITLE_ACT_RETURN.
byte ClassTitle::HandleTextInput(int32_t*) {
    ClassQInput* in = mainData->core->input;
    const int32_t lines = helpLineCount, page = pageLines;
    while (PressedKey(ACTION_MENU_UP, true))
        if (scroll > 0) --scroll;
    while (PressedKey(ACTION_MENU_DOWN, true))
        if (scroll < lines - page + 1) ++scroll;
    if (currentMenu == MENU_HELP && lines > page) {
        const int32_t n = lines - page;
        int32_t x, y;
        in->GetClickPosition(x, y);
        if (in->ClickHold(0) && x > 313 && 198 / n > 0) {
            int32_t s = (y - 30) / (198 / n);
            scroll = byte(s < 0 ? 0 : s > n + 1 ? n + 1 : s);
            return TITLE_ACT_NONE;
        }
    }
    bool back = PressedKey(ACTION_CONFIRM, false) || PressedKey(ACTION_BACK, false);
    Q_INPUTEVENT e;
    while (in->GetClickEvent(&e))
        if (e.type == QINPUT_EVENT_DOWN) back = true;
    return back ? TITLE_ACT_RETURN : TITLE_ACT_NONE;
}

// The backdrop is darkened, then the scroll bar is drawn at x 314..320. The thumb is 42 pixels
// tall and starts at 198 * scroll / (n + 1), except at scroll n + 1, where it fills y 198..240.
// Example: n 14, scroll 5 gives top 66 and bottom 108. When everything fits on one page, the thumb
// spans the whole height.
void ClassTitle::RenderHelp(Q2DSurface* back) {
    ClassGraphics* g = mainData->graphics;
    g->ScreenAlpha(back, 0, 192);
    g->DrawAlphaBar(back, 314, 0, 320, 240, 0x808080, 128);
    const int32_t lines = helpLineCount, page = pageLines;
    int32_t top = 0, bottom = 240;
    if (lines > page) {
        const int32_t n = lines - page;
        if (scroll == n + 1) {
            top = 198;
        } else {
            top = 198 * scroll / (n + 1);
            bottom = top + 42;
        }
    }
    g->DrawBar(back, 314, top, 320, bottom, 0xA0A0A0);
    g->DrawRectangle(back, 314, top, 320, bottom, 0xFFFFFF);
    const int32_t h = g->GetFontHeight(1);
    // Draws at most one page of rows, starting at row scroll, each h pixels below the last from y
    // 3.
    for (int32_t j = 0; j < page; ++j) {
        const int32_t line = scroll + j;
        if (line >= lines || line >= HELP_LINES) break;
        g->DrawFont(back, 1, 3, 3 + j * h, helpLines[line]);
    }
}

// counter grows by ms in Manage while credits show, so rise is 3 pixels per 128 ms: 1000 ms gives
// 23 pixels. Line k starts at y 240 + k * h and moves up with rise. It is clipped to the strip
// between TITLE_LOGO_BOTTOM and the top of the version band.
void ClassTitle::RenderCredits(Q2DSurface* back) {
    ClassGraphics* g = mainData->graphics;
    const int32_t h = g->GetFontHeight(0);
    const int32_t rise = int32_t(3 * counter / 128);
    // The lines scroll between the title picture's logo and the version band, neither of which
    // they may cross: the band is see-through.
    const tagRECT scroll{0, TITLE_LOGO_BOTTOM, 320, 235 - h};
    back->SetClipper(&scroll);
    for (int k = 0; k < CREDIT_LINES; ++k)
        g->DrawFont(back, 0, 160 - g->GetFontWidth(0, credits[k]) / 2, 240 + k * h - rise, credits[k]);
    back->SetClipper(nullptr);
    // Once the 32nd line has risen above the top, counter restarts from 0. With h 8 the total is
    // 32 * 8 + 240 = 496, so the credits restart when rise exceeds 496, after about 21.2 s.
    if (32 * h - rise + 240 < 0) counter = 0;
    g->DrawAlphaBar(back, 0, 237 - h, 320, 240, 0xFF4060, 128);
    g->DrawLine(back, 0, 236 - h, 320, 236 - h, 0xFFFFFF);
    g->DrawLine(back, 0, 235 - h, 320, 235 - h, 0x000000);
    const char* version = "Version: 1.30";
    g->DrawFont(back, 0, 160 - g->GetFontWidth(0, version) / 2, 239 - h, version);
}

// counter drives both effects. The darkening is 3 * counter / 4, which reaches 192 at 256 ms. The
// slide offset s = 320 - counter * 320 / 1000 goes from 320 to 0 over 1000 ms, after which counter
// is held at 1000. When leaving, HandleSlidein counts counter back down and calls this, so the
// same slide plays in reverse.
void ClassTitle::RenderScores(Q2DSurface* back) {
    ClassGraphics* g = mainData->graphics;
    const byte* cfg = mainData->config;
    const int32_t h = g->GetFontHeight(0);
    g->ScreenAlpha(back, 0, byte(counter < 256 ? 3 * counter / 4 : 192));
    int32_t s = 0;
    if (counter < 1000)
        s = 320 - int32_t(counter * 320 / 1000);
    else
        counter = 1000;
    const int32_t comma = g->GetFontWidth(0, ", ");
    for (int i = 0; i < CFG_RANKS; ++i) {
        const int32_t y = 120 - 8 * h + (3 * h * i) / 2;
        // Even rows are offset left by s and odd rows right, so they come in from opposite sides.
        // Rows are 1.5 h apart, starting 8 h above the middle. Each score is right-aligned against
        // the comma at x 144, and the name starts at x 144.
        const int32_t d = i % 2 == 0 ? s : -s;
        char score[16], name[CFG_NAME_SIZE];
        std::snprintf(score, sizeof score, "%u", unsigned(zcfg::Get32(cfg, CFG_SCORES + 4 * i)));
        zcfg::Name(cfg, i, name);
        g->DrawFont(back, 0, 144 - d - comma - g->GetFontWidth(0, score), y, score);
        g->DrawFont(back, 0, 144 - d - comma, y, ",");
        g->DrawFont(back, 0, 144 - d, y, name);
    }
    // The submission block is pushed down by s, so it rises into place with the rows. It shows the
    // top entry's score and the code that DoAction computed when the screen opened.
    const int32_t Y = 120 + h + s;
    auto centred = [&](const char* text, int32_t y) {
        g->DrawFont(back, 0, 160 - g->GetFontWidth(0, text) / 2, y, text);
    };
    centred("Submission Code", Y);
    char line[64];
    std::snprintf(line, sizeof line, "%u: %s", unsigned(zcfg::Get32(cfg, CFG_SCORES)), submissionCode);
    centred(line, Y + (3 * h) / 2);
    centred("Submit at:", Y + 4 * h);
    centred(ZYRATH_SUBMIT_ADDRESS, Y + (11 * h) / 2);
}

// With k = key * game + key, the 24-bit score is rotated left by r = k % 24 (0 becomes 1) and
// XORed with k to give S. C is a 7-bit check. Example: with r = 4, score 0x123 becomes 0x1230
// before the XOR. Template letters take successive bits: 's' from S, 'c' from C, 't' from game,
// and any other letter gives 0. Each 4 template positions form one upper-case hex digit, lowest
// bit first, so output needs 10 bytes.
bool EncodeHighscore(const char* templ, dword key, dword game, dword score, char* output) {
    char t[37];
    if (!Letters(templ, t)) return false;
    const dword k = key * game + key;
    dword r = k % 24;
    if (r == 0) r = 1;
    // Scores above 24 bits are refused before anything is written, so output keeps its earlier
    // contents.
    if (score > 0xFFFFFF) return false;
    const dword S = (k ^ ((score >> (24 - r)) | (score << r))) & 0xFFFFFF;
    const dword C = (k + score * k + S) & 127;
    int bits[36];
    int si = 0, ci = 0, ti = 0;
    for (int i = 0; i < 36; ++i) {
        switch (t[i]) {
        case 's':
            bits[i] = int(S >> si++) & 1;
            break;
        case 'c':
            bits[i] = int(C >> ci++) & 1;
            break;
        case 't':
            bits[i] = int(game >> ti++) & 1;
            break;
        default:
            bits[i] = 0;
            break;
        }
    }
    for (int d = 0; d < 9; ++d) {
        int v = bits[4 * d] | bits[4 * d + 1] << 1 | bits[4 * d + 2] << 2 | bits[4 * d + 3] << 3;
        output[d] = char(v < 10 ? '0' + v : 'A' + v - 10);
    }
    output[9] = 0;
    return true;
}

// Reverses EncodeHighscore. The template regathers S, C and the game G, and k is rebuilt from G.
// The XOR is undone and the value rotated right by r. game and score are written even when the
// final check on C fails, and the return value says whether it matched.
bool DecodeHighscore(const char* templ, dword key, dword* game, dword* score, const char* code) {
    char t[37];
    if (!Letters(templ, t) || !code) return false;
    int bits[36];
    for (int d = 0; d < 9; ++d) {
        const char c = code[d];
        int v;
        // Only '0'-'9' and upper-case 'A'-'F' are accepted. A code shorter than 9 characters meets
        // its terminator here and fails before anything past it is read.
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return false;
        for (int b = 0; b < 4; ++b)
            bits[4 * d + b] = (v >> b) & 1;
    }
    // The code must end right after the ninth digit.
    if (code[9] != 0) return false;
    dword S = 0, C = 0, G = 0;
    int si = 0, ci = 0, ti = 0;
    for (int i = 0; i < 36; ++i) {
        if (t[i] == 's') S |= dword(bits[i]) << si++;
        if (t[i] == 'c') C |= dword(bits[i]) << ci++;
        if (t[i] == 't') G |= dword(bits[i]) << ti++;
    }
    const dword k = key * G + key;
    dword r = k % 24;
    if (r == 0) r = 1;
    const dword x = (S ^ k) & 0xFFFFFF;
    const dword value = ((x >> r) | (x << (24 - r))) & 0xFFFFFF;
    if (game) *game = G;
    if (score) *score = value;
    return ((k + value * k + S) & 127) == C;
}
