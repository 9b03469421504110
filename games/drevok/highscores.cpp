#include "highscores.h"
#include "load_report.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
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
    // Opened without blocking and read only when it is a plain file: a FIFO or device under the
    // table's name would otherwise hold the game before its title.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    const char* why = fd < 0 ? std::strerror(errno) : nullptr;
    struct stat st;
    if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        fd = -1;
        why = "not a plain file";
    }
    if (fd < 0) {
        std::printf("Cannot open file \n");
        ReportUnloadable(path, why);
        return 0;
    }
    unsigned char data[kHighScoreFileSize];
    size_t got = 0;
    while (got < sizeof data) {
        const ssize_t n = read(fd, data + got, sizeof data - got);
        if (n <= 0) break;
        got += size_t(n);
    }
    close(fd);
    Parse(data, got);
    return 1;
}

bool HighScoreTable::SaveHighScores(const char* path) const {
    const std::string bytes = Serialize();
    // A new file under a unique name beside the table (never an existing file or link), renamed
    // over the table once it is whole on the disk.
    std::string temp = std::string(path) + ".XXXXXX";
    const int fd = mkstemp(&temp[0]);
    if (fd < 0) {
        std::printf("Cannot open file \n");
        return false;
    }
    bool ok = fchmod(fd, 0644) == 0;
    for (size_t done = 0; ok && done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        ok = n > 0;
        if (ok) done += size_t(n);
    }
    ok = ok && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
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
