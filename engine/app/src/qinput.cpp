/*
 * Keeps an application's input: key-to-action mappings, per-action hold and repeat state, a queue
 * of input events and a queue of characters. OnKeyDown and OnKeyUp take raw key codes, set or free
 * each action mapped to the key, and queue one event per mapping; clicks go through Click as
 * actions from QINPUT_FIRST_CLICK upward. CheckRepeat, called once a frame with the elapsed
 * milliseconds, ages held actions and queues repeat events. Readers remove events by code range,
 * ResetEvents empties both queues between frames, and ResetState also drops held state.
 * LoadKeyDescriptor builds the text table that key names are read from.
 */
#include "qinput.h"

#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// A mapping holds the action in bits 0 to 7, this down flag in bit 8 and the key from bit 16.
constexpr dword kDownFlag = 0x100;
constexpr dword kMaxText = 16384; // the longest descriptor text taken

// Name index of each key code: 1 to 95 the character index + 32, 96 to 159 descriptor line
// index - 96, 0 no name.
const byte qkeynamelist[256] = {
    0, 96, 0, 98, 0, 97, 0, 99, 0, 136, 137, 44, 50, 33, 34, 56, 57, 0, 0, 0, 0, 0, 0, 142, 141, 0, 0, 0, 114,
};

// Line n of this text becomes name index 96 + n.
const char qkeydescriptorlist[] = "Up\r\nDown\r\nLeft\r\nRight\r\nF1\r\nF2\r\nF3\r\nF4\r\nF5\r\nF6\r\nF7\r\n"
                                  "F8\r\nF9\r\nF10\r\nF11\r\nF12\r\nTab\r\nSpace\r\nEnter\r\nShift\r\n"
                                  "Control\r\nAlt\r\nEsc\r\nInsert\r\nDelete\r\nHome\r\nEnd\r\nPageup\r\n"
                                  "Pagedown\r\nCapslock\r\nNumlock\r\nScroll lock\r\nPrintscreen\r\n"
                                  "Pause\r\nBackspace\r\nSoftkey 1\r\nSoftkey 2\r\nSoftkey 3\r\n"
                                  "Softkey 4\r\nMenu\r\nStart\r\nSelect\r\nJog up\r\nJog down\r\nJog\r\n"
                                  "Volume up\r\nVolume down";

inline dword actionOf(dword m) {
    return m & 0xFF;
}
inline dword keyOf(dword m) {
    return m >> 16;
}

// Length up to the first zero, but never more than cap.
template <typename C> size_t lengthOf(const C* s, size_t cap) {
    size_t n = 0;
    while (n < cap && s[n])
        ++n;
    return n;
}

// Copies a 16-bit name into an 8- or 16-bit buffer, cut to capacity.
template <typename C> size_t putText(C* out, size_t capacity, const wchar16* text) {
    // A null buffer or zero capacity writes nothing; otherwise the result is always terminated and
    // the return value counts characters without the terminator.
    if (!out || capacity == 0) return 0;
    size_t n = 0;
    // Stops one short of capacity to leave room for the terminator: capacity 4 cuts "Space" to
    // "Spa".
    while (text[n] && n + 1 < capacity) {
        out[n] = C(text[n]);
        ++n;
    }
    out[n] = 0;
    return n;
}

template <typename C> size_t putNumberName(C* out, size_t capacity, dword key) {
    wchar16 text[16];
    char digits[12];
    int d = 0;
    // Digits are collected lowest first and copied back reversed: 123 gives "321" and then "#123".
    do {
        digits[d++] = char('0' + key % 10);
        key /= 10;
    } while (key);
    size_t n = 0;
    text[n++] = u'#';
    while (d)
        text[n++] = wchar16(digits[--d]);
    text[n] = 0;
    return putText(out, capacity, text);
}

} // namespace

ClassQInput::ClassQInput() : nameText(nullptr) {
    std::memset(event, 0, sizeof event);
    std::memset(mapping, 0, sizeof mapping);
    std::memset(state, 0, sizeof state);
    std::memset(charValue, 0, sizeof charValue);
    std::memset(nameOffset, 0, sizeof nameOffset);
    std::memset(charQueue, 0, sizeof charQueue);
    clickX = clickY = tiltX = tiltY = wheel = 0;
    repeatDelay = 300;
    repeatInterval = 100;
    lastKey = 0;
    mappingCount = eventCount = charCount = 0;
    // The built-in descriptor is loaded at once, so key names exist from construction.
    LoadKeyDescriptor(qkeydescriptorlist);
}

ClassQInput::~ClassQInput() {
    std::free(nameText);
}

// ---- Mappings ---------------------------------------------------------------------------------------

bool ClassQInput::AddKeyMapping(dword action, dword key) {
    // Click codes cannot be mapped; duplicate mappings are not checked.
    if (action >= QINPUT_FIRST_CLICK || mappingCount >= QINPUT_MAX_MAPPINGS) return false;
    mapping[mappingCount++] = (key << 16) | action;
    return true;
}

// count includes key itself; extra keys are read as unsigned int, and a failure stops further
// adding but keeps the mappings already added.
bool ClassQInput::AddKeyMapping(dword action, dword count, dword key, ...) {
    if (count == 0) return false;
    va_list ap;
    va_start(ap, key);
    bool ok = AddKeyMapping(action, key);
    for (dword i = 1; ok && i < count; ++i)
        ok = AddKeyMapping(action, dword(va_arg(ap, unsigned int)));
    va_end(ap);
    return ok;
}

// Frees the action unless a mapping other than exceptIndex still holds it down.
void ClassQInput::FreeAction(dword action, dword exceptIndex) {
    if (action >= QINPUT_FIRST_CLICK) return;
    for (dword i = 0; i < mappingCount; ++i)
        if (i != exceptIndex && actionOf(mapping[i]) == action && (mapping[i] & kDownFlag)) return;
    state[action] = 0;
}

bool ClassQInput::RemoveMappingsWhere(bool byKey, dword value) {
    bool removed = false;
    dword i = 0;
    while (i < mappingCount) {
        dword m = mapping[i];
        if ((byKey ? keyOf(m) : actionOf(m)) != value) {
            ++i;
            continue;
        }
        // The down flag is cleared and FreeAction skips index i, so this mapping cannot keep its
        // own action held.
        mapping[i] &= ~kDownFlag;
        FreeAction(actionOf(m), i);
        // i stays put, so the entry moved into slot i is tested next; the freed tail slot is
        // zeroed.
        std::memmove(&mapping[i], &mapping[i + 1], (mappingCount - i - 1) * sizeof(dword));
        --mappingCount;
        mapping[mappingCount] = 0;
        removed = true;
    }
    return removed;
}

bool ClassQInput::RemoveKeyMapping(dword key) {
    return RemoveMappingsWhere(true, key);
}

bool ClassQInput::RemoveActionMapping(dword action) {
    return RemoveMappingsWhere(false, action);
}

void ClassQInput::SetDefaultMappings() {
    AddKeyMapping(160, QK_UP);
    AddKeyMapping(161, QK_DOWN);
    AddKeyMapping(162, QK_LEFT);
    AddKeyMapping(163, QK_RIGHT);
    AddKeyMapping(164, QK_VOLUP);
    AddKeyMapping(165, QK_VOLDOWN);
    AddKeyMapping(166, QK_L);
    AddKeyMapping(167, QK_R);
    // A key may drive several actions: QK_UP sets 160, 192 and 208 together and queues an event
    // for each.
    AddKeyMapping(192, QK_UP);
    AddKeyMapping(193, QK_DOWN);
    AddKeyMapping(194, QK_LEFT);
    AddKeyMapping(195, QK_RIGHT);
    AddKeyMapping(196, 3, QK_CLICK, QK_B, QK_Y);
    AddKeyMapping(197, 2, QK_A, QK_X);
    AddKeyMapping(198, QK_L);
    AddKeyMapping(199, QK_R);
    AddKeyMapping(200, 2, QK_CLICK, QK_B);
    AddKeyMapping(208, QK_UP);
    AddKeyMapping(209, QK_DOWN);
    AddKeyMapping(210, QK_LEFT);
    AddKeyMapping(211, QK_RIGHT);
    AddKeyMapping(212, 3, QK_B, QK_X, QK_L);
    AddKeyMapping(213, 4, QK_A, QK_Y, QK_R, QK_SELECT);
    AddKeyMapping(214, QK_START);
}

// ---- States -------------------------------------------------------------------------------------------

bool ClassQInput::KeyHold(dword action) const {
    return action < QINPUT_FIRST_CLICK && (state[action] & 0xFF) != 0;
}

bool ClassQInput::ClickHold(dword button) const {
    if (button > 3) return false;
    auto held = [this](dword b) { return (state[QINPUT_FIRST_CLICK + b] & 0xFF) != 0; };
    // Button 0 held satisfies a query for any button, and a query for button 0 is met by any held
    // button.
    if (held(0)) return true;
    if (button == 0) return held(1) || held(2) || held(3);
    return held(button);
}

void ClassQInput::GetClickPosition(int32_t& x, int32_t& y) const {
    x = clickX;
    y = clickY;
}

void ClassQInput::GetTiltAngle(int32_t& x, int32_t& y) const {
    x = tiltX;
    y = tiltY;
}

int32_t ClassQInput::GetWheelScroll() {
    // Read and clear: a second call without new scrolling returns 0.
    int32_t w = wheel;
    wheel = 0;
    return w;
}

int ClassQInput::GetTiltData(QCD*, int32_t*, int32_t*) {
    return 3;
}

// ---- Events ---------------------------------------------------------------------------------------------

void ClassQInput::QueueEvent(dword code, byte type) {
    // A full queue drops the event; each event records the current click position.
    if (eventCount >= QINPUT_MAX_EVENTS) return;
    Q_INPUTEVENT& e = event[eventCount++];
    e.x = clickX;
    e.y = clickY;
    e.type = type;
    e.code = byte(code);
}

// Takes the first event in queue order whose code is within lo to hi, shifting later ones forward;
// out may be null.
bool ClassQInput::TakeEvent(dword lo, dword hi, Q_INPUTEVENT* out) {
    for (dword i = 0; i < eventCount; ++i) {
        if (event[i].code < lo || event[i].code > hi) continue;
        if (out) *out = event[i];
        std::memmove(&event[i], &event[i + 1], (eventCount - i - 1) * sizeof(Q_INPUTEVENT));
        --eventCount;
        return true;
    }
    return false;
}

int ClassQInput::GetKeyEvent(dword action) {
    if (action >= QINPUT_FIRST_CLICK) return 0;
    Q_INPUTEVENT e;
    // Returns the event type, or 0 when no event for this action is queued.
    return TakeEvent(action, action, &e) ? e.type : 0;
}

bool ClassQInput::GetKeyEvent(Q_INPUTEVENT* out) {
    return TakeEvent(0, QINPUT_FIRST_CLICK - 1, out);
}

bool ClassQInput::GetClickEvent(Q_INPUTEVENT* out) {
    Q_INPUTEVENT e;
    if (!TakeEvent(QINPUT_FIRST_CLICK, QINPUT_FIRST_CLICK + 2, &e)) return false;
    // Rebased so the first click button reads as code 0.
    e.code = byte(e.code - QINPUT_FIRST_CLICK);
    if (out) *out = e;
    return true;
}

wchar16 ClassQInput::GetChar(dword* value) {
    if (charCount == 0) {
        if (value) *value = 0;
        return 0;
    }
    // First in, first out; an empty queue gives 0 and a value of 0.
    wchar16 c = charQueue[0];
    if (value) *value = charValue[0];
    std::memmove(&charQueue[0], &charQueue[1], (charCount - 1) * sizeof(wchar16));
    std::memmove(&charValue[0], &charValue[1], (charCount - 1) * sizeof(dword));
    --charCount;
    return c;
}

void ClassQInput::PutChar(wchar16 c, dword value) {
    if (charCount >= QINPUT_MAX_CHARS) return;
    charQueue[charCount] = c;
    charValue[charCount] = value;
    ++charCount;
}

// Held actions stay held; only the queues and lastKey are cleared.
void ClassQInput::ResetEvents() {
    eventCount = 0;
    charCount = 0;
    lastKey = 0;
}

void ClassQInput::ResetState() {
    std::memset(state, 0, sizeof state);
    // Clears the down flag in every slot, including those beyond mappingCount.
    for (dword i = 0; i < QINPUT_MAX_MAPPINGS; ++i)
        mapping[i] &= ~kDownFlag;
    wheel = 0;
    lastKey = 0;
    eventCount = 0;
    charCount = 0;
}

// ---- Feeding
// -----------------------------------------------------------------------------------------------

void ClassQInput::OnKeyDown(dword key) {
    if (key == 0) return;
    lastKey = key;
    for (dword i = 0; i < mappingCount; ++i) {
        if (keyOf(mapping[i]) != key) continue;
        mapping[i] |= kDownFlag;
        dword a = actionOf(mapping[i]);
        // A second key for an already held action keeps its repeat timing instead of restarting
        // it.
        if (a < QINPUT_FIRST_CLICK && (state[a] & 0xFF) == 0) state[a] = 1;
    }
    // Events are queued in a second pass and stop once the queue is full.
    for (dword i = 0; i < mappingCount && eventCount < QINPUT_MAX_EVENTS; ++i) {
        dword a = actionOf(mapping[i]);
        if (keyOf(mapping[i]) == key && a < QINPUT_FIRST_CLICK) QueueEvent(a, QINPUT_EVENT_DOWN);
    }
}

void ClassQInput::OnKeyUp(dword key) {
    if (key == 0) return;
    for (dword i = 0; i < mappingCount; ++i) {
        dword a = actionOf(mapping[i]);
        if (keyOf(mapping[i]) != key || a >= QINPUT_FIRST_CLICK) continue;
        mapping[i] &= ~kDownFlag;
        // The action stays held while another key mapped to it is down: with QK_B and QK_Y on 196,
        // releasing B keeps 196 held until Y is released.
        FreeAction(a, i);
    }
    for (dword i = 0; i < mappingCount && eventCount < QINPUT_MAX_EVENTS; ++i) {
        dword a = actionOf(mapping[i]);
        if (keyOf(mapping[i]) == key && a < QINPUT_FIRST_CLICK) QueueEvent(a, QINPUT_EVENT_UP);
    }
}

void ClassQInput::CheckRepeat(dword ms) {
    for (dword code = 0; code < QINPUT_STATES; ++code) {
        // State holds a held mark in bits 0 to 7, a repeat counter in bits 8 to 15 and the hold
        // time in milliseconds from bit 16.
        dword s = state[code];
        if ((s & 0xFF) == 0) continue;
        dword hold = (s >> 16) + ms;
        // Hold time stops at 65535 instead of wrapping.
        if (hold > 65535 || hold < ms) hold = 65535;
        dword counter = (s >> 8) & 0xFF;
        s = (s & 0xFFFF) | (hold << 16);
        // With delays 300 and 100 and 16 ms frames, the first repeat comes when hold reaches 304,
        // the next when the reset hold reaches 112.
        if ((counter == 0 && hold >= repeatDelay) || (counter != 0 && hold >= repeatInterval)) {
            // Hold time back to 0, then the counter steps; its wrap after 255 carries into the
            // hold time, which then starts at 1.
            s = (s & 0xFFFF) + 0x100;
            QueueEvent(code, QINPUT_EVENT_REPEAT);
        }
        state[code] = s;
    }
}

// Clicks are actions 224 to 227: a press holds the action, a release clears it.
void ClassQInput::Click(int32_t x, int32_t y, dword button, int type) {
    clickX = x;
    clickY = y;
    // The position changes even when the button number is rejected.
    if (button > 3) return;
    dword code = QINPUT_FIRST_CLICK + button;
    if (type == QINPUT_EVENT_UP)
        state[code] = 0;
    else if ((state[code] & 0xFF) == 0)
        state[code] = 1;
    QueueEvent(code, byte(type));
}

void ClassQInput::OnClickDown(int32_t x, int32_t y, dword button) {
    Click(x, y, button, QINPUT_EVENT_DOWN);
}

void ClassQInput::OnClickDouble(int32_t x, int32_t y, dword button) {
    Click(x, y, button, QINPUT_EVENT_DOUBLE);
}

void ClassQInput::OnClickUp(int32_t x, int32_t y, dword button) {
    Click(x, y, button, QINPUT_EVENT_UP);
}

void ClassQInput::OnClickMove(int32_t x, int32_t y) {
    clickX = x;
    clickY = y;
}

void ClassQInput::OnWheelScroll(int32_t steps) {
    // Counts one step per call, whatever the magnitude: steps of 5 add 1.
    if (steps > 0)
        ++wheel;
    else if (steps < 0)
        --wheel;
}

void ClassQInput::OnTilt(int32_t x, int32_t y) {
    tiltX = x;
    tiltY = y;
}

void ClassQInput::SetRepeatRates(dword, dword) {}

// ---- Names
// ---------------------------------------------------------------------------------------------------

const wchar16* ClassQInput::NameOf(dword key) const {
    // Keys above 255 have no entry, and an index outside the name table counts as no name.
    if (!nameText || key > 255) return nullptr;
    byte index = qkeynamelist[key];
    if (index == 0 || index >= QINPUT_NAMES) return nullptr;
    return nameText + nameOffset[index];
}

size_t ClassQInput::GetKeyName(dword key, char* buffer, size_t capacity) const {
    // Key 0 is "None", a named key its name, any other key "#" and its number.
    if (key == 0) return putText(buffer, capacity, u"None");
    if (const wchar16* name = NameOf(key)) return putText(buffer, capacity, name);
    return putNumberName(buffer, capacity, key);
}

size_t ClassQInput::GetKeyName(dword key, wchar16* buffer, size_t capacity) const {
    if (key == 0) return putText(buffer, capacity, u"None");
    if (const wchar16* name = NameOf(key)) return putText(buffer, capacity, name);
    return putNumberName(buffer, capacity, key);
}

bool ClassQInput::LoadKeyDescriptor(const wchar16* text) {
    // The old table goes first, so after an allocation failure NameOf finds no names at all.
    std::free(nameText);
    nameText = nullptr;
    std::memset(nameOffset, 0, sizeof nameOffset);
    size_t len = text ? lengthOf(text, kMaxText) : 0;
    // 96 one-character names with their terminators, the text and its final terminator.
    nameText = static_cast<wchar16*>(std::malloc((2 * 96 + len + 1) * sizeof(wchar16)));
    if (!nameText) return false;
    size_t pos = 0;
    for (dword i = 0; i < 96; ++i) {
        nameOffset[i] = dword(pos);
        // Index i names the character 32 + i, so index 17 gives code 49.
        nameText[pos++] = wchar16(32 + i);
        nameText[pos++] = 0;
    }
    dword lines = 0;
    bool lineStart = true;
    for (size_t i = 0; i < len; ++i) {
        wchar16 c = text[i];
        // Each line break is stored as a terminator; in a CR LF pair the second break starts no
        // line, so blank lines take no index.
        if (c == u'\r' || c == u'\n') {
            nameText[pos++] = 0;
            lineStart = true;
            continue;
        }
        // Lines past QINPUT_DESCRIPTOR_LINES are stored but get no index.
        if (lineStart && lines < QINPUT_DESCRIPTOR_LINES) nameOffset[96 + lines++] = dword(pos);
        lineStart = false;
        nameText[pos++] = c;
    }
    nameText[pos] = 0;
    return true;
}

bool ClassQInput::LoadKeyDescriptor(const char* text) {
    size_t len = text ? lengthOf(text, kMaxText) : 0;
    // Each byte is widened as unsigned, so values 128 to 255 keep their code.
    wchar16* wide = new (std::nothrow) wchar16[len + 1];
    if (!wide) {
        // Without room to convert, keep what a small buffer holds.
        wchar16 local[256];
        // A text longer than 255 characters loses its later names here.
        size_t n = len < 255 ? len : 255;
        for (size_t i = 0; i < n; ++i)
            local[i] = wchar16(static_cast<unsigned char>(text[i]));
        local[n] = 0;
        return LoadKeyDescriptor(local);
    }
    for (size_t i = 0; i < len; ++i)
        wide[i] = wchar16(static_cast<unsigned char>(text[i]));
    wide[len] = 0;
    bool ok = LoadKeyDescriptor(wide);
    delete[] wide;
    return ok;
}
