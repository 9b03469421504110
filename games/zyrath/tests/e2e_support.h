// What the end-to-end runs of zyrath share: files read whole and the pad script of taps.
#ifndef ZYRATH_TESTS_E2E_SUPPORT_H
#define ZYRATH_TESTS_E2E_SUPPORT_H

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Taps: a button pressed on one frame and let go two frames later.
struct Script {
    std::string text;
    void tap(int frame, const char* button) {
        text +=
            std::to_string(frame) + " " + button + "+\n" + std::to_string(frame + 2) + " " + button + "-\n";
    }
    void taps(int frame, const char* button, int count, int gap = 10) {
        for (int i = 0; i < count; ++i)
            tap(frame + i * gap, button);
    }
    // Different buttons one after the other, every gap frames; answers the frame after the last.
    int taps(int frame, const std::vector<const char*>& buttons, int gap = 12) {
        for (const char* b : buttons) {
            tap(frame, b);
            frame += gap;
        }
        return frame;
    }
};

} // namespace e2e

#endif
