// Sound effects through the mixer, and the buttons of joystick 0.
#ifndef SCRIPTSHOOTER_SS_SOUND_H
#define SCRIPTSHOOTER_SS_SOUND_H

#include <SDL/SDL_mixer.h>

#include "ss_types.h"

namespace ss {

// Opens the mixer at 11025 Hz, signed 8-bit mono; false when it fails (already logged).
bool InitSound();
void CloseSound();
Mix_Chunk* LoadSound(const char* name);

byte IsU();
byte IsD();
byte IsL();
byte IsR();
byte IsUL();
byte IsDL();
byte IsDR();
byte IsUR();
byte IsStart();
byte IsA();
byte IsX();
byte IsY();
// Direction code in bits 2 to 5, A in bit 1, X in bit 0.
byte GetKey();
// The key byte of a pad state (bit n = button n held), for tests and the reader above.
byte KeyFromButtons(uint32_t buttons);

} // namespace ss

#endif
