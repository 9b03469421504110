// "game.cfg": the 304-byte block of settings and high scores, stored byte for byte.
#ifndef ZYRATH_CONFIG_H
#define ZYRATH_CONFIG_H

#include "qarn_types.h"

class ClassQFile;

enum {
    CFG_SIZE = 304,
    CFG_NAMES = 90, // 5 x 32
    CFG_NAME_SIZE = 32,
    CFG_NAME_CHARS = 31, // what is drawn or copied of a stored name
    CFG_SCORES = 252,    // 5 x u32
    CFG_KEY_FIRE = 272,
    CFG_KEY_UNUSED = 276,
    CFG_KEY_PAUSE = 280,
    CFG_KEY_AUTO = 284,
    CFG_CHECK_A = 288,
    CFG_CHECK_B = 292,
    CFG_MUSIC_VOLUME = 296,
    CFG_SOUND_VOLUME = 297,
    CFG_SPEED = 298,
    CFG_AUTOSHOT = 299,
    CFG_MUTE = 300,
    CFG_RANKS = 5
};

namespace zcfg {

dword Get32(const byte* block, int offset);
void Set32(byte* block, int offset, dword value);
// A stored name, cut to 31 characters, into out (32 bytes).
void Name(const byte* block, int rank, char out[CFG_NAME_SIZE]);

// The defaults of every field the game knows; reserved bytes, name tails and the checksum words
// stay as they are.
void Reset(byte* block);
// Only the five scores and names.
void ResetScores(byte* block);
// Both checksums over the block with the two checksum words taken as 0.
void Checksums(const byte* block, dword& a, dword& b);
bool Valid(const byte* block);
// Volumes above 64 become 64; auto-shot and mute become 0 or 1.
void Bound(byte* block);

// Takes up to 304 bytes read from a file over the block: the defaults first, then the bytes; a
// damaged block gives the defaults over what was read.
void Accept(byte* block, const byte* bytes, dword size);
// Reads "game.cfg" of the file module's current folder over the block (defaults first; a damaged
// file gives the defaults over what was read).
void Load(byte* block);
// Writes the block with fresh checksums to a new file under a unique name beside "game.cfg",
// flushed and renamed over it when all 304 bytes went out; otherwise false, the old file kept,
// and the file and the reason named on standard error.
bool Save(byte* block);

} // namespace zcfg

#endif
