// A runtime set up in-process for tests: host layer headless with a virtual clock, the tables,
// an 8-bit back buffer, the instance pool and a fresh script state per test.
#ifndef SCRIPTSHOOTER_TESTS_RUNTIME_FIXTURE_H
#define SCRIPTSHOOTER_TESTS_RUNTIME_FIXTURE_H

#include <gtest/gtest.h>

#include <string>

namespace sstest {

// Host layer and pool, once per process.
void InitRuntimeOnce();

class RuntimeTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Runs script text; failures are test failures.
    void Run(const std::string& lua);
    // Runs script text and answers the message of its error ("" when it ran).
    std::string RunError(const std::string& lua);
    // Value of a global after running; numbers as text, nil as "nil".
    std::string Global(const char* name);
    std::string folder_; // a data folder with sprite/, script/, sound/, replay/
};

} // namespace sstest

#endif
