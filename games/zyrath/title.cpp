/*
 * Runs the title module: the opening reveal, the menus, the help, credits and score screens, and
 * the pause menu. Manage is the per-frame entry; PARAM_LINK must arrive first to store the
 * MAINDATA pointer that every other path uses. PARAM_ENTER and the return from a level reset the
 * state machine, which moves from reveal to slide-in, then to menu, slide-out, and the next menu's
 * slide-in, with counter as the shared clock. In the menu state, HandleMenuInput turns keys and
 * clicks into an action, DoAction applies it, and RenderAll draws the frame. Key assignment edits
 * workingKeys and reaches the configuration and input mappings only through UpdateMappings.
 */
#include "title.h"

#include "config.h"
#include "console.h"
#include "graphics.h"
#include "qinput.h"
#include "qmath.h"
#include "sound.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

enum : dword { ACTION_MENU_UP = 192, ACTION_MENU_DOWN = 193, ACTION_CONFIRM = 196, ACTION_BACK = 197 };

int32_t DivZero(int32_t a, int32_t b) {
    return a / b; // C++ division rounds towards zero, as the slides ask
}

} // namespace

// Writes module and param only for starting a game, quitting, leaving the pause menu and
// minimizing. Every other action changes the configuration, opens a console dialog or starts a
// slide through SlideOut, and TITLE_ACT_NONE falls through to default.
void ClassTitle::DoAction(byte action, dword* module, dword* param, int32_t* input) {
    byte* cfg = mainData->config;
    ClassConsole* console = mainData->console;
    switch (action) {
    case TITLE_ACT_START_GAME:
        *module = MODULE_LEVEL;
        *param = PARAM_ENTER;
        break;
    case TITLE_ACT_QUIT:
        // Quit from the pause menu hands control back to the level module with PARAM_FROM +
        // MODULE_TITLE. Quit from the title itself selects MODULE_QUIT.
        if (currentMenu == MENU_PAUSE) {
            *param = PARAM_FROM + MODULE_TITLE;
            *module = MODULE_LEVEL;
        } else {
            *module = MODULE_QUIT;
        }
        break;
    case TITLE_ACT_OPTIONS:
        SlideOut(MENU_OPTIONS, 0);
        break;
    case TITLE_ACT_HIGHSCORES:
        // The code is built from the current top score each time the screen opens. If encoding
        // fails, submissionCode keeps what it held before.
        EncodeHighscore(ZYRATH_SUBMIT_TEMPLATE, ZYRATH_SUBMIT_KEY, ZYRATH_SUBMIT_GAME,
                        zcfg::Get32(cfg, CFG_SCORES), submissionCode);
        SlideOut(MENU_SCORES, 0);
        break;
    case TITLE_ACT_HELP:
        SlideOut(MENU_HELP, 0);
        scroll = 0;
        break;
    case TITLE_ACT_CREDITS:
        SlideOut(MENU_CREDITS, 0);
        break;
    case TITLE_ACT_AUTOSHOT:
        cfg[CFG_AUTOSHOT] = cfg[CFG_AUTOSHOT] ? 0 : 1;
        break;
    case TITLE_ACT_MUSIC_VOLUME:
        // A dialog opens only while the console is idle, so a repeated press does not replace an
        // open dialog. The argument is 1 for music and 0 for effects.
        if (console->Busy() == CONSOLE_IDLE) console->OpenSoundChange(1);
        break;
    case TITLE_ACT_SOUND_VOLUME:
        if (console->Busy() == CONSOLE_IDLE) console->OpenSoundChange(0);
        break;
    case TITLE_ACT_MUTE:
        cfg[CFG_MUTE] = cfg[CFG_MUTE] ? 0 : 1;
        break;
    case TITLE_ACT_ERASE_SCORES:
        if (input[INPUT_CLICK]) input[INPUT_CLICK] = 0;
        if (input[INPUT_FIRE]) input[INPUT_FIRE] = 2;
        if (console->Busy() == CONSOLE_IDLE) console->AskConfirm();
        break;
    case TITLE_ACT_ASSIGN_KEYS:
        // The menu edits a copy of the three keys. The configuration is written only by "Done".
        // "Reset Defaults" writes its own values and ignores this copy.
        workingKeys[0] = zcfg::Get32(cfg, CFG_KEY_FIRE);
        workingKeys[1] = zcfg::Get32(cfg, CFG_KEY_AUTO);
        workingKeys[2] = zcfg::Get32(cfg, CFG_KEY_PAUSE);
        SlideOut(MENU_KEYS, 4);
        break;
    // Going back puts the selection on the main-menu item that opened the current screen: options
    // 1, highscores 3, help 4, credits 5, matching kMenuText's first row. From the pause menu it
    // returns to the level instead, setting any held fire and pause inputs to 2 and zeroing the
    // player's wheelPush.
    case TITLE_ACT_RETURN:
        switch (currentMenu) {
        case MENU_OPTIONS:
            SlideOut(MENU_MAIN, 1);
            break;
        case MENU_HELP:
            SlideOut(MENU_MAIN, 4);
            break;
        case MENU_CREDITS:
            SlideOut(MENU_MAIN, 5);
            break;
        case MENU_SCORES:
            SlideOut(MENU_MAIN, 3);
            break;
        case MENU_PAUSE:
            *module = MODULE_LEVEL;
            if (input[INPUT_FIRE]) input[INPUT_FIRE] = 2;
            if (input[INPUT_PAUSE]) input[INPUT_PAUSE] = 2;
            if (mainData->player) mainData->player->wheelPush = 0;
            break;
        default:
            SlideOut(MENU_MAIN, 0);
            break;
        }
        break;
    // Produced by HandleMenuInput once the console reports a yes answer to the erase question.
    case TITLE_ACT_SCORES_ERASED:
        zcfg::ResetScores(cfg);
        SlideOut(MENU_MAIN, 1);
        break;
    case TITLE_ACT_SET_FIRE:
    case TITLE_ACT_SET_AUTO:
    case TITLE_ACT_SET_START:
        input[INPUT_FIRE] = 0;
        input[INPUT_LAST_KEY] = 0;
        // action - TITLE_ACT_SET_FIRE gives slot 0, 1 or 2, which indexes workingKeys in the same
        // order. The fire and last-key inputs are zeroed first, so the console starts from a
        // cleared last key.
        if (console->Busy() == CONSOLE_IDLE) console->OpenSetkey(byte(action - TITLE_ACT_SET_FIRE));
        break;
    case TITLE_ACT_RESET_KEYS:
        zcfg::Set32(cfg, CFG_KEY_PAUSE, QK_START);
        zcfg::Set32(cfg, CFG_KEY_AUTO, QK_SELECT);
        zcfg::Set32(cfg, CFG_KEY_FIRE, QK_B);
        UpdateMappings();
        SlideOut(MENU_MAIN, 2);
        break;
    case TITLE_ACT_KEYS_DONE:
        zcfg::Set32(cfg, CFG_KEY_FIRE, workingKeys[0]);
        zcfg::Set32(cfg, CFG_KEY_AUTO, workingKeys[1]);
        zcfg::Set32(cfg, CFG_KEY_PAUSE, workingKeys[2]);
        UpdateMappings();
        SlideOut(MENU_MAIN, 2);
        break;
    case TITLE_ACT_MINIMIZE:
        *param = PARAM_MINIMIZE;
        break;
    case TITLE_ACT_SPEED:
        // Cycles the speed through 0, 1, 2 and back to 0.
        cfg[CFG_SPEED] = byte((cfg[CFG_SPEED] + 1) % 3);
        break;
    default:
        break;
    }
}

// The target menu and item take effect only when the slide ends, in HandleSlidein. counter is
// reset except when leaving the scores screen, where HandleSlidein counts it down from its current
// value to slide the rows back out.
void ClassTitle::SlideOut(byte menu, byte item) {
    nextMenu = menu;
    nextSelection = item;
    if (!(currentMenu == MENU_SCORES)) counter = 0;
    state = TITLE_SLIDE_OUT;
}

void ClassTitle::UpdateMappings() {
    ClassQInput* in = mainData->core->input;
    // Input state and events are cleared before actions 0-2 are remapped, so no press recorded
    // under the old keys survives. Fire, auto and pause then become actions 0, 1 and 2.
    in->ResetState();
    in->ResetEvents();
    for (dword a = 0; a < 3; ++a)
        in->RemoveActionMapping(a);
    in->AddKeyMapping(0, zcfg::Get32(mainData->config, CFG_KEY_FIRE));
    in->AddKeyMapping(1, zcfg::Get32(mainData->config, CFG_KEY_AUTO));
    in->AddKeyMapping(2, zcfg::Get32(mainData->config, CFG_KEY_PAUSE));
}

// Volume keys and the keys in entries 4-7 of the button list are refused. A key already held by
// another slot is swapped: if fire is A and auto is B, setting fire to B leaves auto with A. Three
// distinct keys therefore stay distinct.
bool ClassTitle::SetKey(byte slot, dword key) {
    if (slot > 2) return false;
    if (key == QK_VOLDOWN || key == QK_VOLUP) return false;
    const QBUTTONLIST* b = mainData ? mainData->buttons : nullptr;
    if (b)
        for (int i = 4; i <= 7; ++i)
            if (b->key[i] == key) return false;
    for (byte other = 0; other < 3; ++other)
        if (other != slot && workingKeys[other] == key) workingKeys[other] = workingKeys[slot];
    workingKeys[slot] = key;
    return true;
}

// Wheel movement is checked first: a positive value counts as a press of up and a negative one as
// a press of down. A value that does not match the action is handed back through OnWheelScroll.
// Key events are then read until a down arrives (or a repeat, when repeats is set), and events
// before it are discarded. Callers loop on this to take each queued press.
bool ClassTitle::PressedKey(dword action, bool repeats) {
    ClassQInput* in = mainData->core->input;
    const int32_t wheel = in->GetWheelScroll();
    if ((wheel > 0 && action == ACTION_MENU_UP) || (wheel < 0 && action == ACTION_MENU_DOWN)) return true;
    if (wheel) in->OnWheelScroll(wheel);
    int type;
    while ((type = in->GetKeyEvent(action)) != 0)
        if (type == QINPUT_EVENT_DOWN || (repeats && type == QINPUT_EVENT_REPEAT)) return true;
    return false;
}

// buffer must hold 32 bytes. For key items, the key name is cut to 16 characters, and label plus
// name to 31.
void ClassTitle::GetMenuStr(char* buffer, byte menu, byte item) {
    const byte* cfg = mainData ? mainData->config : nullptr;
    const byte action = actions[menu][item];
    const char* onOff[2] = {"Off", "On"};
    if (cfg && action == TITLE_ACT_AUTOSHOT) {
        std::snprintf(buffer, 32, "Autoshot: %s", onOff[cfg[CFG_AUTOSHOT] ? 1 : 0]);
    } else if (cfg && action == TITLE_ACT_MUTE) {
        std::snprintf(buffer, 32, "Mute: %s", onOff[cfg[CFG_MUTE] ? 1 : 0]);
    } else if (cfg && action == TITLE_ACT_SPEED) {
        const char* speeds[3] = {"Slow", "Normal", "Fast"};
        std::snprintf(buffer, 32, "Speed: %s", speeds[cfg[CFG_SPEED] % 3]);
    } else if (action >= TITLE_ACT_SET_FIRE && action <= TITLE_ACT_SET_START && mainData) {
        char name[64] = "";
        mainData->core->input->GetKeyName(workingKeys[action - TITLE_ACT_SET_FIRE], name, sizeof name);
        name[16] = 0;
        const std::string text = std::string(menuText[menu][item]) + name;
        std::snprintf(buffer, 32, "%s", text.c_str()); // cut to the item's 31 characters
    } else {
        std::snprintf(buffer, 32, "%s", menuText[menu][item]);
    }
}

// While a dialog is open, only the console's state is handled. A yes answer becomes
// TITLE_ACT_SCORES_ERASED, and in key-setting mode an acceptable last key goes to the slot of the
// selected item. Text screens go to HandleTextInput. In menus, up and down wrap around: with 7
// items, up from 0 gives 6.
byte ClassTitle::HandleMenuInput(int32_t* input) {
    ClassConsole* console = mainData->console;
    ClassQInput* in = mainData->core->input;
    if (console->Busy() != CONSOLE_IDLE) {
        if (console->Busy() == CONSOLE_ANSWERED_YES) {
            console->SetIdle();
            return TITLE_ACT_SCORES_ERASED;
        }
        if (console->Busy() == CONSOLE_SETKEY) {
            const dword key = in->GetLastKey();
            // Uses the same refusals as SetKey. A missing or refused key leaves the console in
            // key-setting mode, so the check repeats on the next frame.
            bool refused = key == 0 || key == QK_VOLDOWN || key == QK_VOLUP;
            for (int i = 4; i <= 7 && !refused; ++i)
                refused = mainData->buttons->key[i] == key;
            if (!refused) {
                SetKey(byte(actions[currentMenu][selection] - TITLE_ACT_SET_FIRE), key);
                console->SetIdle();
            }
        }
        return TITLE_ACT_NONE;
    }
    if (currentMenu == MENU_HELP || currentMenu == MENU_CREDITS || currentMenu == MENU_SCORES)
        return HandleTextInput(input);
    const byte n = itemCount[currentMenu];
    if (n == 0) return TITLE_ACT_NONE;
    while (PressedKey(ACTION_MENU_UP, true)) {
        mainData->sound->PlaySfx(10);
        selection = selection == 0 ? byte(n - 1) : byte(selection - 1);
    }
    while (PressedKey(ACTION_MENU_DOWN, true)) {
        mainData->sound->PlaySfx(10);
        selection = selection + 1 >= n ? 0 : byte(selection + 1);
    }
    bool accept = PressedKey(ACTION_CONFIRM, false);
    const int32_t h = mainData->graphics->GetFontHeight(0);
    // Hit rows start 3 pixels above the drawn rows, covering DrawItem's frame. Example: with h 8
    // and n 7, top = 117 - 1288 / 24 = 64 and step = 184 / 12 = 15, so a click at y 100 selects
    // item (100 - 64) / 15 = 2.
    const int32_t top = 117 - (23 * h * n) / 24, step = (23 * h) / 12;
    Q_INPUTEVENT e;
    int32_t x, y;
    in->GetClickPosition(x, y);
    if (step > 0 && in->ClickHold(0) && x >= 96 && x <= 224 && y >= top) {
        const int32_t item = (y - top) / step;
        if (item < n) {
            if (item != selection) mainData->sound->PlaySfx(10);
            selection = byte(item);
            while (in->GetClickEvent(&e))
                if (e.type == QINPUT_EVENT_DOWN) accept = true;
        }
    }
    if (!accept) return TITLE_ACT_NONE;
    mainData->sound->PlaySfx(11);
    return actions[currentMenu][selection];
}

// At rest, items sit at x 96 with rows 23h/12 apart, centred on y 120. During a slide, p is each
// item's phase: p = 0 or below means at rest, and above 1499 means hidden. Entering, p = 1500 -
// 100 i - counter, so higher items arrive first and item 0 arrives last. Leaving, p = counter +
// 100 i - 100 n, so the last item leaves first.
void ClassTitle::ItemPosition(byte i, int32_t& x, int32_t& y, bool& shown, bool leaving) {
    const byte n = itemCount[currentMenu];
    const int32_t h = mainData->graphics->GetFontHeight(0);
    const int32_t restY = 120 - (23 * h * n) / 24 + i * ((23 * h) / 12);
    shown = true;
    x = 96;
    y = restY;
    if (state != TITLE_SLIDE_IN && state != TITLE_SLIDE_OUT) return;
    const int32_t p = leaving ? int32_t(counter) + 100 * i - 100 * n : 1500 - 100 * i - int32_t(counter);
    if (p <= 0) return;
    if (p > 1499) {
        shown = false;
        return;
    }
    const ClassQMath* math = mainData->core->math;
    const int32_t s = DivZero(3 * math->Sin(dword(p + 1024)), 2048);
    // s + 1 and 191 - s add up to 192, so odd items mirror even items about the rest x of 96. The
    // vertical offset is added while entering and subtracted while leaving.
    x = (i % 2 == 0) ? s + 1 : 191 - s;
    const int32_t dy = DivZero(3 * math->Cos(dword(p / 2 + 1024)), 1024);
    y = leaving ? restY - dy : restY + dy;
}

// The frame is 16 glyph widths wide with a 3-pixel margin. The selected item gets a brighter fill
// and a white border. With withText false, only the frame is drawn.
void ClassTitle::DrawItem(Q2DSurface* back, byte i, int32_t x, int32_t y, bool withText) {
    ClassGraphics* g = mainData->graphics;
    const int32_t h = g->GetFontHeight(0), gw = g->GetFontWidth(0);
    const bool selected = i == selection;
    g->DrawAlphaBar(back, x - 3, y - 3, x + 16 * gw + 3, y + h + 3, 0xFFFFFF, selected ? 128 : 48);
    g->DrawRectangle(back, x - 3, y - 3, x + 16 * gw + 3, y + h + 3, selected ? 0xFFFFFF : 0x000000);
    if (!withText) return;
    char text[32];
    GetMenuStr(text, currentMenu, i);
    g->DrawFont(back, 0, x, y, text);
}

void ClassTitle::RenderMenu(Q2DSurface* back, bool, bool leaving) {
    // The overlay's panels are see-through: an item under one is drawn only above and below it, or
    // its text would show through the panel and cross what the panel shows. A text left with less
    // than half its rows outside is left out rather than shown as a strip of glyph ends.
    tagRECT panel{};
    const bool covered = mainData->console && mainData->console->CoveredArea(&panel);
    const int32_t h = mainData->graphics->GetFontHeight(0), gw = mainData->graphics->GetFontWidth(0);
    for (byte i = 0; i < itemCount[currentMenu]; ++i) {
        int32_t x, y;
        bool shown;
        ItemPosition(i, x, y, shown, leaving);
        if (!shown) continue;
        if (!covered || x - 3 >= panel.right || x + 16 * gw + 4 <= panel.left || y - 3 >= panel.bottom ||
            y + h + 4 <= panel.top) {
            DrawItem(back, i, x, y, true);
            continue;
        }
        // Counts the text rows above panel.top plus those below panel.bottom. Example: with h 8, y
        // 100 and panel top 104, 4 rows are outside and 2 * 4 >= 8, so the text is drawn. At y 102
        // only 2 rows are outside, so only the frame is drawn.
        const int32_t outside =
            std::max(0, std::min(y + h, panel.top) - y) + std::max(0, y + h - std::max(y, panel.bottom));
        const tagRECT above{0, 0, 320, panel.top}, below{0, panel.bottom, 320, 240};
        for (const tagRECT& part : {above, below}) {
            if (part.bottom <= part.top) continue;
            back->SetClipper(&part);
            DrawItem(back, i, x, y, 2 * outside >= h);
        }
        back->SetClipper(nullptr);
    }
}

// Leaving the scores screen, counter runs down at 1 per ms from at most 1000 while the rows slide
// out, and the next menu starts sliding in at 0. Every other slide advances counter by 2 per ms.
// Credits and scores switch at once. Help fades its darkening over 384 ms (counter / 4, up to
// 192). A menu finishes entering when item 0's phase reaches 0, at 750 ms. It finishes leaving
// once counter - 100 n reaches 1200: with 7 items, at 950 ms.
void ClassTitle::HandleSlidein(Q2DSurface* back, dword ms) {
    ClassGraphics* g = mainData->graphics;
    g->DrawBackDrop(back);
    const bool leaving = state == TITLE_SLIDE_OUT;
    if (currentMenu == MENU_SCORES && leaving) {
        if (counter > 1000) counter = 1000;
        counter = counter > ms ? counter - ms : 0;
        if (counter == 0) {
            currentMenu = nextMenu;
            selection = nextSelection;
            state = TITLE_SLIDE_IN;
        } else {
            RenderScores(back);
        }
        return;
    }
    counter += 2 * ms;
    auto arrive = [&]() {
        currentMenu = nextMenu;
        selection = nextSelection;
        counter = 0;
        state = TITLE_SLIDE_IN;
    };
    if (currentMenu == MENU_CREDITS || (currentMenu == MENU_SCORES && !leaving)) {
        if (leaving)
            arrive();
        else
            state = TITLE_MENU;
        return;
    }
    if (currentMenu == MENU_HELP) {
        if (counter > 768) counter = 768;
        g->ScreenAlpha(back, 0, byte(leaving ? 192 - counter / 4 : counter / 4));
        if (counter >= 768) {
            if (leaving)
                arrive();
            else
                state = TITLE_MENU;
        }
        return;
    }
    RenderMenu(back, false, leaving);
    const int32_t n = itemCount[currentMenu];
    const int32_t p0 = leaving ? int32_t(counter) - 100 * n : 1500 - int32_t(counter);
    if (!leaving && p0 <= 0) state = TITLE_MENU;
    if (leaving && p0 >= 1200) arrive();
}

void ClassTitle::Manage(Q2DSurface* back, dword* module, dword* param, int32_t* input, dword ms) {
    if (*param == PARAM_LINK) {
        // The link call passes the MAINDATA pointer through the input argument. Every later call
        // dereferences mainData, so this must come first.
        mainData = reinterpret_cast<MAINDATA*>(input);
        return;
    }
    ClassGraphics* g = mainData->graphics;
    if (*param == PARAM_ENTER) {
        *param = PARAM_RUN;
        // Wrapping needs the graphics font, so it runs at the first entry rather than in the
        // constructor.
        if (!helpReady) CalculateHelpLines();
        g->transitionCounter = 384;
        // The outgoing screen becomes the backdrop, and the title picture goes to the back
        // surface, which the reveal then uncovers row by row starting from 384.
        g->CaptureBackDrop(back);
        g->LoadBackGround(u"", "title.bmp");
        g->DrawBackGround(&g->GetBackSurface(), 0, 0);
        mainData->sound->PlayBgm(1);
        mainData->console->SetIdle();
        currentMenu = MENU_MAIN;
        selection = 0;
        counter = 0;
        state = TITLE_REVEAL;
        mainData->resetFrameTime = 1;
        UpdateMappings();
        return;
    }
    if (*param == PARAM_FROM + MODULE_LEVEL) {
        *param = PARAM_RUN;
        // The level's last frame is dimmed and kept as the backdrop, so the pause menu slides in
        // over it.
        g->ScreenAlpha(back, 0, 64);
        g->CaptureBackDrop(back);
        counter = 0;
        currentMenu = MENU_PAUSE;
        selection = 0;
        state = TITLE_SLIDE_IN;
        mainData->resetFrameTime = 1;
        return;
    }
    if (*param != PARAM_RUN) return;
    switch (state) {
    case TITLE_REVEAL:
        if (ms == 0xFFFFFF) {
            g->transitionCounter = 384;
            break;
        }
        // The reveal runs from 384 to 1024 at 1 per ms, which takes 640 ms. At the end, the full
        // title picture is drawn and captured as the backdrop that the menus draw over.
        g->transitionCounter += ms;
        if (g->transitionCounter > 1024) g->transitionCounter = 1024;
        ClassGraphics::RevealRows(back, &g->GetBackSurface(), g->transitionCounter);
        if (g->transitionCounter >= 1024) {
            g->DrawBackGround(back, 0, 0);
            g->CaptureBackDrop(back);
            counter = 0;
            state = TITLE_SLIDE_IN;
        }
        break;
    case TITLE_SLIDE_IN:
    case TITLE_SLIDE_OUT:
        HandleSlidein(back, ms);
        break;
    default: {
        const byte action = HandleMenuInput(input);
        // The credits scroll and the scores slide advance only here, in the menu state. The other
        // screens leave counter unchanged.
        if (currentMenu == MENU_CREDITS || currentMenu == MENU_SCORES) counter += ms;
        // The action is applied before drawing, so this frame already shows its result, such as a
        // toggled "Mute" label or a dialog's panel.
        DoAction(action, module, param, input);
        RenderAll(back);
        break;
    }
    }
}

// The backdrop is redrawn first, then only the current screen. Menus are drawn at rest, because
// this runs only in the menu state.
void ClassTitle::RenderAll(Q2DSurface* back) {
    mainData->graphics->DrawBackDrop(back);
    switch (currentMenu) {
    case MENU_HELP:
        RenderHelp(back);
        break;
    case MENU_CREDITS:
        RenderCredits(back);
        break;
    case MENU_SCORES:
        RenderScores(back);
        break;
    default:
        RenderMenu(back, true, false);
        break;
    }
}
