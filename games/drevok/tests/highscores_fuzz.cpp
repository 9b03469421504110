// Any bytes as a high-score file: the table must stay within its records and names.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "highscores.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    drevok::HighScoreTable table;
    table.Parse(data, size);
    for (const drevok::HighScoreEntry& e : table.entries) {
        if (e.name[drevok::kNameLength] != '\0') std::abort();
        if (e.score < 0 || e.score > 999999999) std::abort();
    }
    if (table.Serialize().size() != size_t(drevok::kHighScoreFileSize)) std::abort();
    return 0;
}
