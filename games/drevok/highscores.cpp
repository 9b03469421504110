#include "highscores.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace drevok {

std::string NineDigits(int32_t score) {
    // Stored scores are never negative; fold a hostile one into range instead of printing a sign.
    int64_t v = int64_t(score) % 1000000000;
    if (v < 0) v += 1000000000;
    char digits[kScoreDigits + 1];
    for (int i = kScoreDigits - 1; i >= 0; --i) {
        digits[i] = char('0' + v % 10);
        v /= 10;
    }
    digits[kScoreDigits] = '\0';
    return digits;
}

void HighScoreTable::Parse(const unsigned char* data, size_t size) {
    for (int i = 0; i < kHighScoreEntries; ++i) {
        const size_t at = size_t(i) * kRecordSize;
        if (at + kRecordSize > size) break;
        int32_t score = 0;
        for (int j = 0; j < kScoreDigits; ++j) {
            const unsigned char c = data[at + j];
            score = score * 10 + ((c >= '0' && c <= '9') ? c - '0' : 0);
        }
        entries[i].score = score;
        std::memcpy(entries[i].name, data + at + kScoreDigits, kNameLength);
        entries[i].name[kNameLength] = '\0';
    }
}

std::string HighScoreTable::Serialize() const {
    std::string out;
    out.reserve(kHighScoreFileSize);
    for (const HighScoreEntry& e : entries) {
        out += NineDigits(e.score);
        out.append(e.name, kNameLength); // as in memory, a short name keeps its zero bytes
    }
    return out;
}

int HighScoreTable::LoadHighScores(const char* path) {
    FILE* f = std::fopen(path, "rb");
    if (!f) {
        std::printf("Cannot open file \n");
        return 0;
    }
    unsigned char data[kHighScoreFileSize];
    const size_t got = std::fread(data, 1, sizeof data, f);
    std::fclose(f);
    Parse(data, got);
    return 1;
}

bool HighScoreTable::SaveHighScores(const char* path) const {
    const std::string bytes = Serialize();
    const std::string temp = std::string(path) + ".new";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f) {
        std::printf("Cannot open file \n");
        return false;
    }
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    ok = std::fflush(f) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    if (!ok || std::rename(temp.c_str(), path) != 0) {
        std::remove(temp.c_str());
        std::printf("Cannot open file \n");
        return false;
    }
    return true;
}

int HighScoreTable::SlotFor(int32_t score) const {
    if (score > entries[0].score) return 0;
    for (int i = kHighScoreEntries - 1; i >= 1; --i)
        if (entries[i].score <= score && score < entries[i - 1].score) return i;
    return -1;
}

void HighScoreTable::OpenSlot(int slot) {
    if (slot < 0 || slot >= kHighScoreEntries) return;
    for (int i = kHighScoreEntries - 1; i > slot; --i)
        entries[i] = entries[i - 1];
}

void HighScoreTable::Store(int slot, int32_t score, const char* name) {
    if (slot < 0 || slot >= kHighScoreEntries) return;
    entries[slot].score = score;
    std::memcpy(entries[slot].name, name, kNameLength);
    entries[slot].name[kNameLength] = '\0';
}

NameEntry::NameEntry() {
    std::memset(buffer, ' ', kNameLength);
    buffer[0] = 'A';
    buffer[kNameLength] = '\0';
}

void NameEntry::LetterDown() {
    if (letter > 32) --letter;
    buffer[position] = char(letter);
}

void NameEntry::LetterUp() {
    if (letter < 126) ++letter;
    buffer[position] = char(letter);
}

void NameEntry::Advance() {
    if (position < kNameLength - 1) ++position;
    buffer[position] = char(letter);
}

void NameEntry::Back() {
    if (position > 0) --position;
    buffer[position] = char(letter);
}

} // namespace drevok
