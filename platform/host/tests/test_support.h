// Helpers for end-to-end tests: run a program with its own environment and folder, read the
// screenshots it wrote, make temporary folders.
#ifndef QARN_TEST_SUPPORT_H
#define QARN_TEST_SUPPORT_H

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

struct RunResult {
    int status = -1;    // exit status, or 128 + signal
    std::string output; // standard output and standard error, interleaved
};

// Runs a program with the current environment plus `env` (an empty value removes a variable),
// in folder `cwd` (empty: the current one), and waits for it.
RunResult run(const std::string& program, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env, const std::string& cwd = "");

// A new empty folder under the system's temporary folder; removed by removeTree.
std::string makeTempDir(const std::string& prefix);
void removeTree(const std::string& path);
bool writeText(const std::string& path, const std::string& text);
std::string readText(const std::string& path);
bool fileExists(const std::string& path);

// An RGB PNG (8-bit, as the host layer writes screenshots) read into width*height*3 bytes.
bool readPng(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgb);
// Any PNG read into width*height*4 bytes, red, green, blue, alpha.
bool readPngRgba(const std::string& path, int& width, int& height, std::vector<uint8_t>& rgba);

} // namespace testsupport

#endif
