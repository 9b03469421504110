// The game's sound front end: 24 effects and 4 tunes from the two sound packs, played through the
// sound kit with a guard against restarting an effect too often, one looping tune at a time with
// a cross-fade, and the mute and volume settings.
#ifndef ZYRATH_SOUND_H
#define ZYRATH_SOUND_H

#include "hss.h"
#include "qarn_types.h"

enum { SOUND_EFFECTS = 24, SOUND_TUNES = 4 };

class ClassSound {
  public:
    ClassSound();
    ~ClassSound();
    ClassSound(const ClassSound&) = delete;
    ClassSound& operator=(const ClassSound&) = delete;

    bool Initialize(bool mute, byte effectVolume, byte musicVolume, QCD* core);
    bool Open();
    void Suspend();
    void Resume();
    bool LoadSfxFiles(const wchar16* folder);
    bool LoadBgmFiles(const wchar16* folder);
    void PlaySfx(dword n);
    void PlayBgm(word n);
    void StopBgm();
    void VolumeSfx(byte v);
    void VolumeBgm(byte v);
    void Update(bool mute);
    void Cleanup();
    word MusicPlaying() const { return currentTune; }
    dword BgmFound() const { return tuneCount; }
    dword SfxFound() const { return effectCount; }
    static dword DeltaTime(dword a, dword b) { return a - b; }

    bool IsOpen() const { return opened; }
    bool IsSuspended() const { return suspended; }
    bool IsMuted() const { return mute; }
    bool HasFailed() const { return failed; }
    dword EffectVolume() const { return effectVolume; }
    dword MusicVolume() const { return musicVolume; }
    hssSpeaker& Speaker() { return speaker; }

  private:
    void StartSounding(); // starts the current, then the previous tune when asked for and silent
    void StopSounding();  // stops both channels and clears both sounding numbers
    void MoveCurrentToPrevious();

    QCD* core;
    hssSpeaker speaker;
    hssMusic tunes[SOUND_TUNES];
    hssSound effects[SOUND_EFFECTS];
    dword rate;
    dword bits;
    bool stereo;
    dword musicChannels;
    dword effectChannels;
    byte* effectData[SOUND_EFFECTS];
    byte* tuneData[SOUND_TUNES];
    dword effectCount;
    dword tuneCount;
    dword effectVolume;
    dword musicVolume;
    dword lastUpdate;
    dword lastStart[SOUND_EFFECTS];
    dword currentFade;
    dword previousFade;
    dword currentChannel;
    dword previousChannel;
    word currentSounding;
    word previousSounding;
    word currentTune;
    word previousTune;
    bool opened;
    bool suspended;
    bool mute;
    bool failed;
};

#endif
