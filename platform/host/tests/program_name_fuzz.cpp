// Any bytes as a program's name file: the name is short, printable, without spaces at the end,
// and read again it stays the same.
#include "host_name.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string name = host::programNameFromBytes(reinterpret_cast<const char*>(data), size);
    if (name.size() > host::kProgramNameBytes) std::abort();
    for (char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) std::abort();
    if (!name.empty() && name.back() == ' ') std::abort();
    if (host::programNameFromBytes(name.data(), name.size()) != name) std::abort();
    return 0;
}
