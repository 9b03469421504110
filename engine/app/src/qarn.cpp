// The application object: construction, start-up, the configuration check, messages and the log.
#include "qarn.h"

#include "qarn_startup.h"

#include "host.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Copies at most capacity - 1 characters and widens each one to wchar16. The terminator is always
// written, so capacity must be at least 1; a null text gives an empty string. For example,
// capacity 256 and a 300-character text keep the first 255 characters plus the terminator.
template <typename C> void copyText(wchar16* out, size_t capacity, const C* text) {
    size_t n = 0;
    if (text)
        for (; n + 1 < capacity && text[n]; ++n)
            out[n] = wchar16(text[n]);
    out[n] = 0;
}

} // namespace

// data points at the object's own startData, so the record the caller passed can go away after
// construction. A null record leaves startData all zero.
ClassQarn::ClassQarn(const QARNDATA* start) : data(&startData), window(nullptr) {
    std::memset(&qcd, 0, sizeof qcd);
    std::memset(&buttonList, 0, sizeof buttonList);
    std::memset(&connections, 0, sizeof connections);
    if (start)
        std::memcpy(&startData, start, sizeof startData);
    else
        std::memset(&startData, 0, sizeof startData);
    errorText[0] = 0;
    previousButtons = 0xFFFFFFFFu;
    fpsAverage = 0;
    frameCounter = 0;
    fpsTime = 0;
    status = QSTATUS_STARTING;
}

// Each connection is deleted and its pointer cleared, both in the table and in qcd's copy, so
// neither keeps a pointer to a freed connection.
ClassQarn::~ClassQarn() {
    for (ClassQConnect*& c : connections.connection) {
        delete c;
        c = nullptr;
    }
    connections.count = 0;
    std::memset(qcd.connection, 0, sizeof qcd.connection);
}

// ---- Callbacks ------------------------------------------------------------------------------------------

int ClassQarn::OnCreate(QARNCONFIG*, QARNDATA*) {
    return 0;
}
int ClassQarn::OnInit(dword) {
    return 0;
}
int ClassQarn::OnMinimize() {
    return 0;
}
int ClassQarn::OnRestore() {
    return 0;
}
int ClassQarn::OnPluginLoad(ClassQDisplay*) {
    return 0;
}
int ClassQarn::OnDisplayInit(dword, ClassQDisplay*) {
    return 0;
}
int ClassQarn::OnNextFrame(ClassQDisplay*, dword) {
    return 0;
}
void ClassQarn::OnExit(dword) {}
void ClassQarn::OnButtonDown(dword, QBUTTONLIST*) {}
void ClassQarn::OnButtonUp(dword, QBUTTONLIST*) {}
void ClassQarn::OnWheel(int32_t) {}
void ClassQarn::OnStylusUp(tagPOINT) {}
void ClassQarn::OnStylusDown(tagPOINT) {}
void ClassQarn::OnStylusDouble(tagPOINT) {}
void ClassQarn::OnStylusMove(tagPOINT) {}
void ClassQarn::OnDeviceTilt(int32_t, int32_t) {}
int ClassQarn::OnMessage(int*, dword, int32_t, int32_t) {
    return 0;
}
void ClassQarn::OnNetMessage(byte, int32_t, dword, dword, byte*) {}

// ---- Start-up
// ------------------------------------------------------------------------------------------------

ClassQarn* ClassQarn::Start() {
    StartFramework(0);
    return this;
}

// Runs first in StartFramework, before OnCreate. It wires qcd to the module members and resets
// config to its defaults, so the application's OnCreate fills in a fresh config.
void ClassQarn::Init() {
    fpsAverage = 0;
    limiter = QFrameLimiter();
    window = nullptr;
    ChangeAppStatus(QSTATUS_STARTING);
    qcd.connectionTable = &connections;
    qcd.display = &display;
    qcd.input = &input;
    qcd.vtimer = &vtimer;
    qcd.file = &file;
    qcd.ini = &ini;
    qcd.memory = &memory;
    qcd.math = &math;
    qcd.reserved = nullptr;
    qcd.device = &device;
    qcd.console = &console;
    std::memset(qcd.connection, 0, sizeof qcd.connection);
    qcd.config = &config;
    config = QARNCONFIG();
    previousButtons = 0xFFFFFFFFu;
}

void ClassQarn::SetButtonList() {
    std::memset(&buttonList, 0, sizeof buttonList);
    buttonList.key[0] = QK_A;
    buttonList.key[1] = QK_B;
    buttonList.key[2] = QK_X;
    buttonList.key[3] = QK_START;
    buttonList.key[4] = QK_UP;
    buttonList.key[5] = QK_DOWN;
    buttonList.key[6] = QK_LEFT;
    buttonList.key[7] = QK_RIGHT;
    buttonList.key[10] = QK_L;
    buttonList.key[11] = QK_R;
}

// A rotation of 4 is replaced by the display's system rotation before the range test. Sizes must
// be multiples of 4 and between 10 and 2000: a width of 322 fails because 322 % 4 is 2. An
// fpsLimit of 0 passes, while 1 to 4 is refused. Only a passing check sets option8.
int ClassQarn::Check() {
    if (config.rotation == 4) config.rotation = byte(display.GetSystemRotation());
    if (config.rotation > 3) {
        SetErrorMsg("Unknown display rotation");
        return 1;
    }
    if (config.width % 4 || config.height % 4) {
        SetErrorMsg("Wrong display size: width not divisible by 4");
        return 1;
    }
    if (config.width < 10 || config.width > 2000 || config.height < 10 || config.height > 2000) {
        SetErrorMsg("Obscure display sizes not supported");
        return 1;
    }
    if (config.fpsLimit >= 1 && config.fpsLimit <= 4) {
        SetErrorMsg("Locking FPS below 5 is disabled");
        return 1;
    }
    config.option8 = 1;
    return 0;
}

int ClassQarn::StartFramework(int) {
    Init();
    int result = OnCreate(&config, data);
    if (result) return result;

    // The count is capped before the loop so it never runs past the table. A slot that already
    // holds a connection is reused and only given its ID again.
    if (config.connections > QARN_MAX_CONNECTIONS) config.connections = QARN_MAX_CONNECTIONS;
    for (dword i = 0; i < config.connections; ++i) {
        if (!connections.connection[i]) connections.connection[i] = new ClassQConnect();
        connections.connection[i]->SetConnectID(byte(i));
        qcd.connection[i] = connections.connection[i];
    }
    connections.count = config.connections;

    // The check sees the size as the application gave it; the exchange for a turned screen
    // comes after it.
    if (Check()) return 1;
    // Rotations 1 and 3 swap the two sides, so 320 by 240 becomes 240 by 320 for display.Open.
    if (config.rotation == 1 || config.rotation == 3) {
        dword w = config.width;
        config.width = config.height;
        config.height = w;
    }
    SetButtonList();
    RegisterDisplayLoaders(&display);
    result = OnPluginLoad(&display);
    if (result) return result;

    result = display.Open(window, &qcd, config.screenMode, config.width, config.height, true);
    if (result) {
        // Codes other than 1, 3 and 4 are still returned, but leave the error text as it was.
        if (result == 4)
            SetErrorMsg("Display has received invalid parameters");
        else if (result == 3)
            SetErrorMsg("The requested display mode is not supported by the hardware");
        else if (result == 1)
            SetErrorMsg("Couldn't open the display device");
        return result;
    }

    SetStatusMsg("Initializing application...");
    math.Init();
    // The screen-wipe maps draw from rand: the host seed makes runs repeatable.
    std::srand(host_seed(uint32_t(host_time())));
    input.SetDefaultMappings();
    // OnDisplayInit runs only when OnInit answered 0. The timer is reset and set to speed 1000
    // even when start-up then fails.
    result = OnInit(data->instance);
    SetStatusMsg("Initializing display...");
    if (result == 0) result = OnDisplayInit(data->instance, &display);
    vtimer.Reset();
    vtimer.SetSpeed(1000);
    if (result) return result;

    SetStatusMsg("Running Qarn...");
    ChangeAppStatus(QSTATUS_RUNNING);
    if (!(config.flags & QCFG_NOTILT)) StartTiltEmulator(0, 675, true, 7000, false, 3000);
    // Running, background and minimized all lie below QSTATUS_STARTING, so the loop continues
    // through them. Quit sets QSTATUS_QUITTING (4), which ends the loop.
    while (status < QSTATUS_STARTING)
        MainLoop(false);
    ChangeAppStatus(QSTATUS_EXITED);
    return 0;
}

// ---- Messages
// ------------------------------------------------------------------------------------------------

void ClassQarn::SetErrorMsg(const char* text) {
    copyText(errorText, 256, text);
}
void ClassQarn::SetErrorMsg(const wchar16* text) {
    copyText(errorText, 256, text);
}
// This device has no status line to show the text on.
void ClassQarn::SetStatusMsg(const char*) {}
void ClassQarn::SetStatusMsg(const wchar16*) {}

// The position is stored times 32: a y of 675 becomes 21600. The two current values are set to c
// only when the emulator was off, so a restart of a running emulator keeps them.
void ClassQarn::StartTiltEmulator(int16_t x, int16_t y, bool on, dword a, bool b, dword c) {
    const bool running = tilt.on != 0;
    tilt.x = int32_t(x) * 32;
    tilt.y = int32_t(y) * 32;
    tilt.on = on;
    tilt.a = a;
    tilt.b = b;
    tilt.c = c;
    if (!running) tilt.current1 = tilt.current2 = c;
}

// ---- Log file
// ------------------------------------------------------------------------------------------------

namespace {

constexpr size_t kLogTextMax = 0x4000;

// Reads at most 512 characters and narrows each by a plain cast to char. log.txt is appended with
// no separator, so the stored path is expected to end with one.
std::string logPath(const QARNDATA* data) {
    std::string path;
    for (size_t i = 0; i < 512 && data->path[i]; ++i)
        path += char(data->path[i]);
    return path + "log.txt";
}

} // namespace

void ClassQarn::NewLogFile() {
    ClassQFile f;
    // The file is made through New and closed at once; when New fails, nothing else happens.
    if (f.New(logPath(data).c_str())) f.Close();
}

void ClassQarn::Log(const char* text, bool newline) {
    ClassQFile f;
    const std::string path = logPath(data);
    // An existing log is opened, otherwise one is made; if both fail, the text is silently
    // dropped.
    if (!f.Open(path.c_str(), 0) && !f.New(path.c_str())) return;
    // Seeking to the size makes every write an append to what is already there.
    f.Seek(f.Size());
    // Text is written up to its terminator or 0x4000 characters, whichever comes first. The CR LF
    // pair is written even when the text is empty.
    size_t n = 0;
    if (text)
        while (n < kLogTextMax && text[n])
            ++n;
    if (n) f.Write(text, dword(n));
    if (newline) f.Write("\r\n", 2);
    f.Close();
}

// Each wide character is cast to char and capped at 0x4000 like the narrow form, then passed to
// it.
void ClassQarn::Log(const wchar16* text, bool newline) {
    std::string narrow;
    if (text)
        for (size_t i = 0; i < kLogTextMax && text[i]; ++i)
            narrow += char(text[i]);
    Log(narrow.c_str(), newline);
}
