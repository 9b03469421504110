/*
 * Keeps the game's settings and high scores in a CFG_SIZE byte block of 32-bit little-endian
 * fields, name slots and single-byte settings. Reset fills in default keys, volumes and a
 * five-entry score table. Load reads game.cfg, up to CFG_SIZE bytes, and passes it to Accept,
 * which lays the bytes over the defaults. Accept keeps them only when both stored checksums match
 * and clamps the settings; otherwise the whole block falls back to the defaults. Save stamps fresh
 * checksums into the block before writing it.
 */
#include "config.h"

#include "qfile.h"
#include "qfile_replace.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace zcfg {
namespace {

// The default table, best first, used by ResetScores.
const char* const kNames[CFG_RANKS] = {"Halvo", "Orendal", "Juska", "Brimel", "Teon"};
const dword kScores[CFG_RANKS] = {10000, 8000, 6000, 4000, 2000};

// The checksum terms: they only show that the game wrote the file.
const dword kMultiplierA = 0x9D, kMaskA = 0x7FFF, kAddA = 0x13;
const dword kMaskB = 0xD7, kAddB = 0x2B;

} // namespace

// Little-endian: the bytes 01 02 03 04 read as 0x04030201.
dword Get32(const byte* block, int offset) {
    const byte* p = block + offset;
    return dword(p[0]) | dword(p[1]) << 8 | dword(p[2]) << 16 | dword(p[3]) << 24;
}

void Set32(byte* block, int offset, dword value) {
    for (int i = 0; i < 4; ++i)
        block[offset + i] = byte(value >> (8 * i));
}

// Stops at the first zero or after CFG_NAME_CHARS bytes, and always terminates out. A slot with no
// zero still gives a terminated string.
void Name(const byte* block, int rank, char out[CFG_NAME_SIZE]) {
    const byte* slot = block + CFG_NAMES + CFG_NAME_SIZE * rank;
    int n = 0;
    while (n < CFG_NAME_CHARS && slot[n])
        ++n;
    std::memcpy(out, slot, size_t(n));
    out[n] = 0;
}

void ResetScores(byte* block) {
    for (int i = 0; i < CFG_RANKS; ++i) {
        Set32(block, CFG_SCORES + 4 * i, kScores[i]);
        // Copies the name with its terminator; bytes after it in the slot are left as they were.
        std::memcpy(block + CFG_NAMES + CFG_NAME_SIZE * i, kNames[i], std::strlen(kNames[i]) + 1);
    }
}

void Reset(byte* block) {
    ResetScores(block);
    Set32(block, CFG_KEY_FIRE, QK_B);
    Set32(block, CFG_KEY_UNUSED, 0);
    Set32(block, CFG_KEY_PAUSE, QK_START);
    Set32(block, CFG_KEY_AUTO, QK_SELECT);
    block[CFG_MUSIC_VOLUME] = 24;
    block[CFG_SOUND_VOLUME] = 24;
    block[CFG_SPEED] = 1;
    block[CFG_AUTOSHOT] = 0;
    block[CFG_MUTE] = 0;
}

// Bytes from CFG_CHECK_A through the last byte of CFG_CHECK_B count as zero, so the stored sums
// never feed themselves. Every byte adds terms: a zero byte adds 0x13 to a and 0x2B to b. A byte
// of 1 adds 0xB0 and 0x2C.
void Checksums(const byte* block, dword& a, dword& b) {
    a = 0;
    b = 0;
    for (int i = 0; i < CFG_SIZE; ++i) {
        const dword v = (i >= CFG_CHECK_A && i < CFG_CHECK_B + 4) ? 0 : block[i];
        a += ((v * kMultiplierA) & kMaskA) + kAddA;
        b += (v & kMaskB) + kAddB;
    }
}

bool Valid(const byte* block) {
    dword a, b;
    Checksums(block, a, b);
    return a == Get32(block, CFG_CHECK_A) && b == Get32(block, CFG_CHECK_B);
}

// Volumes are capped at 64. Any nonzero autoshot or mute byte becomes 1.
void Bound(byte* block) {
    for (int at : {CFG_MUSIC_VOLUME, CFG_SOUND_VOLUME})
        if (block[at] > 64) block[at] = 64;
    for (int at : {CFG_AUTOSHOT, CFG_MUTE})
        block[at] = block[at] ? 1 : 0;
}

// A missing file leaves the defaults. A failed read passes zero bytes to Accept.
void Load(byte* block) {
    Reset(block);
    ClassQFile file;
    if (!file.Open("game.cfg", 1)) return;
    byte bytes[CFG_SIZE];
    dword size = file.Size();
    if (size > CFG_SIZE) size = CFG_SIZE;
    if (size && !file.Read(bytes, size)) size = 0;
    file.Close();
    Accept(block, bytes, size);
}

// A short file overlays only the start of the block; the remaining bytes keep their defaults and
// count in the checksums. On both outcomes, the check fields end up holding zero.
void Accept(byte* block, const byte* bytes, dword size) {
    Reset(block);
    if (size > CFG_SIZE) size = CFG_SIZE;
    std::memcpy(block, bytes, size);
    const dword storedA = Get32(block, CFG_CHECK_A), storedB = Get32(block, CFG_CHECK_B);
    Set32(block, CFG_CHECK_A, 0);
    Set32(block, CFG_CHECK_B, 0);
    dword a, b;
    Checksums(block, a, b);
    if (a != storedA || b != storedB)
        Reset(block);
    else
        Bound(block);
}

// Writes the checksums into the caller's block itself.
bool Save(byte* block) {
    Set32(block, CFG_CHECK_A, 0);
    Set32(block, CFG_CHECK_B, 0);
    dword a, b;
    Checksums(block, a, b);
    Set32(block, CFG_CHECK_A, a);
    Set32(block, CFG_CHECK_B, b);
    // Through a new file under a unique name beside it, renamed over it once on the disk: a link
    // or a stale file under any fixed name is never written through, and a failure keeps the old
    // file. A score that cannot be kept is said, not lost silently.
    QFileReplace file("game.cfg");
    // Commit runs only after a complete write.
    if (file.Write(block, CFG_SIZE) && file.Commit()) return true;
    // getcwd with a null buffer allocates the folder name, freed below. On failure, the message
    // simply omits the folder.
    char* folder = getcwd(nullptr, 0);
    std::fprintf(stderr, "zyrath: cannot save the settings and high scores to %s%sgame.cfg: %s\n",
                 folder ? folder : "", folder ? "/" : "", file.Reason());
    std::free(folder);
    return false;
}

} // namespace zcfg
