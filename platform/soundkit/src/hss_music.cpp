// Tunes of the sound kit: tracker modules in the four- to eight-channel MOD layout, checked here
// and played by the module-music library.
#include "hss.h"

#include <xmp.h>

#include <cstring>

namespace {

// Only the MOD layout is taken: 20-byte title, 31 sample records, order table, then the
// signature at 1080 that names the channel count.
bool looksLikeMod(const uint8_t* d, uint32_t size) {
    if (size < 1084 + 1024) return false;
    static const char* const signatures[] = {"M.K.", "M!K!", "4CHN", "6CHN", "8CHN", "FLT4", "FLT8"};
    for (const char* s : signatures)
        if (std::memcmp(d + 1080, s, 4) == 0) return true;
    return false;
}

} // namespace

int hssMusic::load(const void* data, uint32_t size, bool) {
    bytes_.clear();
    const auto* d = static_cast<const uint8_t*>(data);
    if (!d || !looksLikeMod(d, size)) return 1;
    xmp_context ctx = xmp_create_context();
    if (!ctx) return 1;
    int result = xmp_load_module_from_memory(ctx, const_cast<void*>(data), long(size));
    if (result == 0) xmp_release_module(ctx);
    xmp_free_context(ctx);
    if (result != 0) return 1;
    bytes_.assign(d, d + size);
    return 0;
}
