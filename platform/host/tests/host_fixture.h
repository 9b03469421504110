// The fixture of the tests that run programs on the host layer: a scratch folder, and an
// environment with every control of the layer set to its default.
#ifndef QARN_HOST_FIXTURE_H
#define QARN_HOST_FIXTURE_H

#include "test_support.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

using testsupport::run;
using testsupport::RunResult;

class HostLayer : public ::testing::Test {
  protected:
    void SetUp() override { dir = testsupport::makeTempDir("hostlayer"); }
    void TearDown() override { testsupport::removeTree(dir); }

    std::map<std::string, std::string> baseEnv() {
        return {{"GP2X_HEADLESS", "1"}, {"GP2X_CLOCK", "virtual"}, {"GP2X_MENU", ""},
                {"GP2X_INPUT", ""},     {"GP2X_SHOTS", ""},        {"GP2X_MAX_FRAMES", ""},
                {"GP2X_FB", ""},        {"GP2X_SEED", ""},         {"GP2X_BATTERY", ""}};
    }
    std::string script(const std::string& text) {
        std::string path = dir + "/input.txt";
        testsupport::writeText(path, text);
        return path;
    }
    std::string dir;
};

#endif
