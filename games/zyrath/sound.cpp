/*
 * Plays the game's effects and background tunes through the speaker object. Initialize stores the
 * settings and opens output unless muted, and the two load functions read whole packs into memory.
 * Effects start at once, each ignored for kEffectGuardMs after its own last start. Tunes loop in
 * two slots, the current one fading in and the previous one fading out, both driven by Update each
 * frame, and a new tune pushes the current one to previous. Tune and effect numbers count from 1,
 * with 0 meaning none.
 */
#include "sound.h"

#include "qfile.h"
#include "qmemory.h"
#include "qtimer.h"

namespace {

const dword kEffectGuardMs = 80;
const dword kFadeInMs = 1000;
const uint32_t kPlayFlags = 0x10000000;

dword now() {
    return ClassQRTimer::Count();
}

// Reads up to limit entries of a pack into data; count is how many were taken. Entries the kit
// refuses are freed and stay null.
template <class Item> bool loadPack(const char* name, dword limit, Item* items, byte** data, dword& count) {
    // A pack that will not open returns false with count untouched. Otherwise count is capped to
    // limit, and data[i] keeps each accepted block until Cleanup frees it.
    ClassQFile file;
    if (!file.Open(name, 1)) return false;
    count = file.PackContainFiles();
    if (count > limit) count = limit;
    for (dword i = 0; i < count; ++i) {
        byte* bytes = nullptr;
        dword size = 0;
        if (file.PackGetFileData(&bytes, &size, int(i)) != 0) {
            data[i] = nullptr;
            continue;
        }
        data[i] = bytes;
        if (items[i].load(bytes, size, false) != 0) {
            ClassQMemory::DeAlloc(bytes);
            data[i] = nullptr;
        }
    }
    file.Close();
    return true;
}

} // namespace

ClassSound::ClassSound()
    : core(nullptr), rate(44100), bits(0), stereo(true), musicChannels(2),
      effectChannels(8), effectData{}, tuneData{}, effectCount(0), tuneCount(0), effectVolume(0),
      musicVolume(0), lastUpdate(0), lastStart{}, currentFade(0), previousFade(0), currentChannel(0),
      previousChannel(0), currentSounding(0), previousSounding(0), currentTune(0), previousTune(0),
      opened(false), suspended(false), mute(false), failed(false) {}

ClassSound::~ClassSound() {
    Cleanup();
}

// Once opening has failed, every later call returns false, and an already open sound keeps its
// settings. When muted nothing is opened, and Update opens it on unmute.
bool ClassSound::Initialize(bool muteSetting, byte effects, byte music, QCD* coreData) {
    if (failed) return false;
    if (!opened) {
        if (coreData) core = coreData;
        const dword t = now();
        for (dword& s : lastStart)
            s = t;
        lastUpdate = t;
        effectVolume = effects;
        musicVolume = music;
        mute = muteSetting;
        if (!mute && !Open()) {
            failed = true;
            return false;
        }
    }
    return true;
}

bool ClassSound::Open() {
    if (failed || mute) return false;
    int result;
    // bits 0 tries 16-bit output first, then 8-bit.
    if (bits == 0) {
        result = speaker.open(rate, 16, stereo, musicChannels, effectChannels);
        if (result != 0) result = speaker.open(rate, 8, stereo, musicChannels, effectChannels);
    } else {
        result = speaker.open(rate, bits, stereo, musicChannels, effectChannels);
    }
    if (result != 0) return false;
    speaker.volumeSounds(int(effectVolume));
    speaker.volumeMusics(int(musicVolume));
    suspended = false;
    opened = true;
    return true;
}

void ClassSound::Suspend() {
    if (opened && !suspended && !mute) {
        speaker.suspend();
        suspended = true;
    }
}

void ClassSound::Resume() {
    if (opened && suspended && !mute) {
        speaker.resume();
        suspended = false;
    }
}

bool ClassSound::LoadSfxFiles(const wchar16*) {
    return loadPack("res\\sfx.qpk", SOUND_EFFECTS, effects, effectData, effectCount);
}

bool ClassSound::LoadBgmFiles(const wchar16*) {
    return loadPack("res\\bgm.qpk", SOUND_TUNES, tunes, tuneData, tuneCount);
}

void ClassSound::PlaySfx(dword n) {
    if (!opened || n == 0 || effectVolume == 0 || mute || n > effectCount || !effectData[n - 1]) return;
    const dword t = now();
    // The guard is per effect: the same effect again within kEffectGuardMs is dropped, while
    // others still play.
    if (DeltaTime(t, lastStart[n - 1]) < kEffectGuardMs) return;
    speaker.playSound(&effects[n - 1], kPlayFlags);
    lastStart[n - 1] = t;
}

// Keeps at most two tunes sounding by stopping the old previous one. The fade level moves with the
// tune, so its fade-out starts where its fade-in stood.
void ClassSound::MoveCurrentToPrevious() {
    if (previousSounding) speaker.channel(int(previousChannel))->stop();
    previousChannel = currentChannel;
    previousTune = currentTune;
    previousFade = currentFade;
    previousSounding = currentSounding;
    currentTune = 0;
    currentSounding = 0;
}

void ClassSound::PlayBgm(word n) {
    // While closed, only the choice is kept, for Update to start after opening; out-of-range
    // numbers leave it as it was.
    if (!opened) {
        if (n != 0 && n <= tuneCount) {
            currentTune = n;
            currentFade = 0;
        }
        previousTune = 0;
        previousFade = 0;
        return;
    }
    // A tune already sounding is not restarted; n = 0 lets the current tune fade out and starts
    // nothing.
    if (n == currentSounding) return;
    if (currentTune) MoveCurrentToPrevious();
    if (n != 0 && n <= tuneCount && tuneData[n - 1]) {
        tunes[n - 1].loop(true);
        currentFade = 0;
        currentTune = n;
        // Otherwise the tune stays chosen but silent, and StartSounding starts it when sound comes
        // back.
        if (!suspended && !mute && musicVolume != 0) {
            currentSounding = n;
            currentChannel = dword(speaker.playMusic(&tunes[n - 1], kPlayFlags));
        }
    }
}

void ClassSound::StopBgm() {
    if (!opened) return;
    MoveCurrentToPrevious();
}

void ClassSound::VolumeSfx(byte v) {
    effectVolume = v;
    if (opened) speaker.volumeSounds(v);
}

void ClassSound::StartSounding() {
    if (currentTune && !currentSounding) {
        currentSounding = currentTune;
        currentChannel = dword(speaker.playMusic(&tunes[currentTune - 1], kPlayFlags));
    }
    if (previousTune && !previousSounding) {
        previousSounding = previousTune;
        previousChannel = dword(speaker.playMusic(&tunes[previousTune - 1], kPlayFlags));
    }
}

void ClassSound::StopSounding() {
    if (previousSounding) speaker.channel(int(previousChannel))->stop();
    if (currentSounding) speaker.channel(int(currentChannel))->stop();
    previousSounding = 0;
    currentSounding = 0;
}

void ClassSound::VolumeBgm(byte v) {
    const dword old = musicVolume;
    musicVolume = v;
    if (opened && !mute) {
        // Only a change across zero starts or stops the channels.
        if (old == 0 && v != 0)
            StartSounding();
        else if (old != 0 && v == 0)
            StopSounding();
    }
    if (opened) speaker.volumeMusics(v);
}

void ClassSound::Update(bool muteSetting) {
    const dword t = now();
    const dword dt = DeltaTime(t, lastUpdate);
    if (!opened && !muteSetting) {
        mute = false;
        if (!Open()) return;
        if (currentTune) PlayBgm(currentTune);
    }
    if (mute != muteSetting) {
        if (!muteSetting && opened) {
            speaker.resume();
            if (musicVolume != 0) StartSounding();
            mute = false;
        } else if (muteSetting && opened) {
            if (musicVolume != 0) StopSounding();
            speaker.suspend();
            mute = true;
        } else if (muteSetting) {
            mute = true;
        }
    }
    if (currentTune) {
        // The current tune's volume climbs from 0 to 64 over kFadeInMs: 500 in, it stands at 32.
        currentFade += dt;
        if (currentFade > kFadeInMs) currentFade = kFadeInMs;
        if (currentSounding) speaker.channel(int(currentChannel))->volume(int(currentFade * 64 / 1000));
    }
    if (previousTune) {
        // The previous tune fades at half that speed, from full over 2000, and is stopped and
        // forgotten at 0.
        const dword step = dt / 2;
        previousFade = step >= previousFade ? 0 : previousFade - step;
        if (previousFade == 0) {
            if (previousSounding) speaker.channel(int(previousChannel))->stop();
            previousTune = 0;
            previousSounding = 0;
        } else if (previousSounding) {
            speaker.channel(int(previousChannel))->volume(int(previousFade * 64 / 1000));
        }
    }
    lastUpdate = t;
}

void ClassSound::Cleanup() {
    if (opened) {
        MoveCurrentToPrevious();
        opened = false;
        if (suspended && !mute) speaker.resume();
        speaker.close();
    }
    // Runs at exit and again on destruction: every block is freed once.
    for (byte*& d : effectData) {
        if (d) ClassQMemory::DeAlloc(d);
        d = nullptr;
    }
    for (byte*& d : tuneData) {
        if (d) ClassQMemory::DeAlloc(d);
        d = nullptr;
    }
    effectCount = 0;
    tuneCount = 0;
}
