/*
 * Sets up the folders, SDL and the direction tables the game runs on. SetBaseFolder fixes four
 * folder prefixes that each Get*Path call joins a name onto; InitSystem sets them from the current
 * directory before starting SDL, so paths and the log only point somewhere after it runs.
 * GetReplayFiles refreshes the listing that GetReplayFile then indexes. InitDirTable fills the
 * tables that LookupAngle, GetDirX and GetDirY read, so it must run before them.
 */
#include "ss_host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host_sdl.h"

namespace ss {

uint32_t frame_period = 16;
_SDL_Joystick* joystick = nullptr;

// Step i of dir_table is i * K radians, so 120 steps make a full turn; cos and sin are scaled by
// 65536, and tan_table holds the tangents of steps 0 to 29 scaled by 64.
int32_t dir_table[120][2];
uint16_t tan_table[31];

namespace {

std::string sprite_folder, script_folder, sound_folder, replay_folder;
std::vector<std::string> replay_names;

std::string Join(const std::string& prefix, const char* name) {
    std::string path = prefix;
    // A null name yields the bare folder prefix.
    if (name) path += name;
    return path;
}

} // namespace

void SetBaseFolder(const std::string& base) {
    std::string b = base;
    // "/games/ss" becomes "/games/ss/sprite/" and so on; a base already ending in '/' gets no
    // second one.
    if (b.empty() || b.back() != '/') b += '/';
    sprite_folder = b + "sprite/";
    script_folder = b + "script/";
    sound_folder = b + "sound/";
    replay_folder = b + "replay/";
}

const std::string& SpriteFolder() {
    return sprite_folder;
}
const std::string& ScriptFolder() {
    return script_folder;
}
const std::string& SoundFolder() {
    return sound_folder;
}
const std::string& ReplayFolder() {
    return replay_folder;
}

bool InitSystem() {
    // getcwd with a growing buffer: the folder may be deeper than any fixed size.
    std::vector<char> buf(256);
    // getcwd fails while the buffer is too small, so the buffer doubles from 256; past 1 MiB it
    // gives up on "." and the folders become relative to wherever the process runs.
    while (!getcwd(buf.data(), buf.size())) {
        if (buf.size() > (1u << 20)) {
            buf.assign(2, '\0');
            buf[0] = '.';
            break;
        }
        buf.resize(buf.size() * 2);
    }
    SetBaseFolder(buf.data());
    if (host_SDL_Init(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK) != 0) {
        WriteLog(SDL_GetError());
        // A PC without a sound device: play silently instead of leaving at once.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (host_SDL_Init(SDL_INIT_AUDIO | SDL_INIT_JOYSTICK) != 0) {
            WriteLog(SDL_GetError());
            return false;
        }
    }
    joystick = host_SDL_JoystickOpen(0);
    return true;
}

std::string GetSpritePath(const char* name) {
    return Join(sprite_folder, name);
}
std::string GetScriptPath(const char* name) {
    return Join(script_folder, name);
}
std::string GetSoundPath(const char* name) {
    return Join(sound_folder, name);
}
std::string GetReplayPath(const char* name) {
    return Join(replay_folder, name);
}

void WriteLog(const char* text) {
    // Opened and closed on every call, so each line reaches the file at once; when the file cannot
    // be opened the text is dropped silently.
    FILE* fp = fopen(GetScriptPath("log.txt").c_str(), "at");
    if (!fp) return;
    fprintf(fp, "%s \n", text ? text : "");
    fclose(fp);
}

void ExitToMenu(int status) {
    host_exec_menu();
    exit(status);
}

// Keeps names longer than 4 characters: drops "." and "..", keeps folders.
static int ReplayNameFilter(const struct dirent* d) {
    return strlen(d->d_name) > 4 ? 1 : 0;
}

int GetReplayFiles() {
    struct dirent** entries = nullptr;
    // Names come back in alphasort order; a failed scan keeps the previous listing, and each entry
    // and the array itself are freed below.
    int n = scandir(replay_folder.c_str(), &entries, ReplayNameFilter, alphasort);
    if (n < 0) return -1;
    replay_names.clear();
    for (int i = 0; i < n; i++) {
        replay_names.emplace_back(entries[i]->d_name);
        free(entries[i]);
    }
    free(entries);
    return n;
}

const char* GetReplayFile(int i) {
    if (i < 0 || size_t(i) >= replay_names.size()) return nullptr;
    return replay_names[size_t(i)].c_str();
}

bool ReadPlainFile(const std::string& path, size_t max, std::string* out, std::string* why) {
    out->clear();
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = "cannot open " + path;
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        *why = path + ": not a plain file";
        return false;
    }
    if (uint64_t(st.st_size) > max) {
        close(fd);
        *why = path + ": too large";
        return false;
    }
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // A zero-byte read is the end of the file and the only successful return.
        if (n <= 0) {
            close(fd);
            if (n < 0) *why = "cannot read " + path;
            return n == 0;
        }
        // The file may grow while it is read.
        if (out->size() + size_t(n) > max) {
            close(fd);
            *why = path + ": too large";
            return false;
        }
        out->append(buf, size_t(n));
    }
}

bool IsSafeName(const char* name) {
    if (!name || !*name) return false;
    for (const char* p = name; *p; p++) {
        char c = *p;
        bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '.';
        if (!ok) return false;
    }
    // The loop admits '.', so ".." has to be refused separately.
    return strstr(name, "..") == nullptr;
}

void InitDirTable() {
    const double K = 0.05235987756;
    for (int i = 0; i < 120; i++) {
        double a = i * K;
        // The floored values near the axes can come out one off from an exact 0, so the four axis
        // steps are written exactly afterwards.
        dir_table[i][0] = int32_t(std::floor(std::cos(a) * 65536.0));
        dir_table[i][1] = int32_t(std::floor(std::sin(a) * 65536.0));
        if (i < 30) tan_table[i] = uint16_t(std::trunc(std::tan(a) * 64.0));
    }
    // Step 30 is a right angle, whose tangent is unbounded, so it holds the largest uint16.
    tan_table[30] = 65535;
    dir_table[0][0] = 65536;
    dir_table[0][1] = 0;
    dir_table[30][0] = 0;
    dir_table[30][1] = 65536;
    dir_table[60][0] = -65536;
    dir_table[60][1] = 0;
    dir_table[90][0] = 0;
    dir_table[90][1] = -65536;
}

byte LookupAngle(int32_t s) {
    if (s == 0) return 0;
    uint32_t m = s < 0 ? 0u - uint32_t(s) : uint32_t(s);
    // A slope steeper than step 29's tangent is straight along the y axis.
    if (tan_table[29] < m) return 30;
    int lo = 0, hi = 29;
    static const int steps[4] = {14, 7, 3, 1};
    // Halving steps 14, 7, 3, 1 narrow lo and hi inside 0 to 29 so that the tangent of lo lies
    // below the slope's magnitude.
    for (int step : steps) {
        int mid = lo + step;
        if (tan_table[lo] < m && tan_table[mid] > m)
            hi = mid;
        else if (tan_table[mid] < m && tan_table[hi] > m)
            lo = mid;
    }
    // A negative slope mirrors the step about 30, giving 60 - lo.
    return byte(s > 0 ? lo : 60 - lo);
}

static int DirPart(byte dir, int len, int axis) {
    // Any dir above 119 wraps, so 125 reads as step 5.
    int d = dir <= 119 ? dir : dir % 120;
    // 32-bit product as the device computes it, without signed overflow in C++.
    int32_t product = int32_t(uint32_t(len) * uint32_t(dir_table[d][axis]));
    // Dropping the 16 fraction bits leaves whole units: GetDirX(0, 5) is 5 * 65536 >> 16 = 5, and
    // GetDirY(90, 5) is -5.
    return product >> 16;
}

int GetDirX(byte dir, int len) {
    return DirPart(dir, len, 0);
}
int GetDirY(byte dir, int len) {
    return DirPart(dir, len, 1);
}

} // namespace ss
