// "game.cfg" and submission codes come from outside: any bytes must load into a sane block, and
// any code must decode without harm.
#include "config.h"
#include "title.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    byte block[CFG_SIZE];
    std::memset(block, 0x5A, sizeof block);
    zcfg::Accept(block, data, dword(size > CFG_SIZE ? CFG_SIZE : size));
    if (block[CFG_MUSIC_VOLUME] > 64 || block[CFG_SOUND_VOLUME] > 64 || block[CFG_MUTE] > 1) __builtin_trap();
    char name[CFG_NAME_SIZE];
    for (int i = 0; i < CFG_RANKS; ++i)
        zcfg::Name(block, i, name);
    std::string text(reinterpret_cast<const char*>(data), size);
    const size_t split = text.find('|');
    dword game = 0, score = 0;
    if (split == std::string::npos)
        DecodeHighscore(ZYRATH_SUBMIT_TEMPLATE, ZYRATH_SUBMIT_KEY, &game, &score, text.c_str());
    else
        DecodeHighscore(text.substr(0, split).c_str(), 0x1234u, &game, &score, text.c_str() + split + 1);
    return 0;
}
