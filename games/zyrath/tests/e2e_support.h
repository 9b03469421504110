// What the end-to-end runs of zyrath share: files read whole and the pad script of taps.
#ifndef ZYRATH_TESTS_E2E_SUPPORT_H
#define ZYRATH_TESTS_E2E_SUPPORT_H

#include "test_support.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace e2e {

inline std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A screenshot as RGB bytes.
struct Picture {
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    bool ok = false;
    const uint8_t* at(int x, int y) const { return &rgb[size_t(3 * (y * w + x))]; }
    // Pixels of [x0, x1) x [y0, y1) that pass a test of their red, green and blue.
    template <class Test> int Count(int x0, int y0, int x1, int y1, Test test) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
                n += test(at(x, y)[0], at(x, y)[1], at(x, y)[2]) ? 1 : 0;
        return n;
    }
};

// The screenshot of a frame in a shot folder.
inline Picture Shot(const std::string& folder, int frame) {
    Picture p;
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%06d.png", frame);
    p.ok = testsupport::readPng(folder + name, p.w, p.h, p.rgb) && p.w == 320 && p.h == 240;
    return p;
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
