#pragma once

#include <gtest/gtest.h>

#include <chrono>

namespace Support {

// Ends the test program with a failure, naming the test, when one step of the run (a test, a
// suite's set-up or tear-down, the program's end) runs past the limit: the suites share one
// process, and a hang must be reported by the test that hung, not by the whole suite's time limit.
// The limit is 120 s, or SORVEL_TEST_TIME_LIMIT seconds. A crash is reported the same way, with
// its exception code and place, before the program ends with that code.
class TestWatchdog : public ::testing::EmptyTestEventListener {
public:
    static constexpr int exitCode = 124;

    TestWatchdog();

    void OnTestProgramStart(const ::testing::UnitTest&) override;
    void OnTestSuiteStart(const ::testing::TestSuite& suite) override;
    void OnTestStart(const ::testing::TestInfo& test) override;
    void OnTestEnd(const ::testing::TestInfo& test) override;
    void OnTestSuiteEnd(const ::testing::TestSuite& suite) override;
    void OnTestProgramEnd(const ::testing::UnitTest&) override;

private:
    std::chrono::seconds limit_;
};

} // namespace Support
