// The ten best scores with their names, the 290-byte table file and the name-entry editing.
#ifndef DREVOK_HIGHSCORES_H
#define DREVOK_HIGHSCORES_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace drevok {

constexpr int kHighScoreEntries = 10;
constexpr int kNameLength = 20;
constexpr int kScoreDigits = 9;
constexpr int kRecordSize = kScoreDigits + kNameLength;             // 29
constexpr int kHighScoreFileSize = kHighScoreEntries * kRecordSize; // 290
constexpr const char* kHighScorePath = "records/highscores.txt";

struct HighScoreEntry {
    int32_t score = 0;
    char name[kNameLength + 1] = {};
};

struct HighScoreTable {
    HighScoreEntry entries[kHighScoreEntries];

    // Fills the table from file bytes. Each complete 29-byte record replaces its entry; a score
    // character that is not a digit counts as 0; records missing from a short file stay as they were.
    void Parse(const unsigned char* data, size_t size);
    // The 290 bytes of the file.
    std::string Serialize() const;

    // 1 when the file was read, 0 when it could not be opened (the table is then unchanged).
    int LoadHighScores(const char* path = kHighScorePath);
    // Writes a complete new file beside the old one and renames it over; false on failure (the old
    // file is then untouched).
    bool SaveHighScores(const char* path = kHighScorePath) const;

    // The slot a final score takes, or -1 when it does not qualify.
    int SlotFor(int32_t score) const;
    // Moves the entries from the slot down one place (the last one is dropped) to make room.
    void OpenSlot(int slot);
    // Stores a score and a 20-character name in a slot.
    void Store(int slot, int32_t score, const char* name);
};

// The score as it is listed and stored: nine digits with leading zeros, the score modulo 10^9.
std::string NineDigits(int32_t score);

// The editing state of the name-entry screen.
struct NameEntry {
    char buffer[kNameLength + 1];
    int letter = 'A';
    int position = 0;
    bool finished = false;

    NameEntry();
    // Inputs of the screen; each letter or position change writes the current letter at the position.
    void LetterDown(); // UP: towards blank (code - 1)
    void LetterUp();   // DOWN: towards '~' (code + 1)
    void Advance();
    void Back();
    void Finish() { finished = true; }
};

} // namespace drevok

#endif
