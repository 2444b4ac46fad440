#include "support/TestWatchdog.h"

#include <windows.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace Support {

namespace {

// Outlives the listener, which GoogleTest deletes at exit while the program may still be ending.
class Watch {
public:
    static Watch& instance()
    {
        static Watch* watch = new Watch;
        return *watch;
    }

    void arm(std::string step, std::chrono::seconds limit)
    {
        {
            const std::lock_guard lock(mutex_);
            step_ = std::move(step);
            deadline_ = std::chrono::steady_clock::now() + limit;
            limit_ = limit;
        }
        changed_.notify_one();
    }

private:
    Watch()
    {
        std::thread([this] { run(); }).detach();
    }

    void run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (deadline_ == std::chrono::steady_clock::time_point::max()) {
                changed_.wait(lock);
            } else if (changed_.wait_until(lock, deadline_) == std::cv_status::timeout &&
                       std::chrono::steady_clock::now() >= deadline_) {
                std::fflush(stdout);
                std::fprintf(stderr, "\n[ TIMEOUT  ] %s ran past %lld s: the test program is stopped\n", step_.c_str(),
                             static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                ::TerminateProcess(::GetCurrentProcess(), TestWatchdog::exitCode);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::string step_;
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::chrono::seconds limit_{};
};

std::chrono::seconds limitFromEnvironment()
{
    if (const char* text = std::getenv("SORVEL_TEST_TIME_LIMIT")) {
        const long seconds = std::strtol(text, nullptr, 10);
        if (seconds > 0) {
            return std::chrono::seconds(seconds);
        }
    }
    return std::chrono::seconds(120);
}

std::string fullName(const ::testing::TestInfo& test)
{
    std::string name = std::string(test.test_suite_name()) + "." + test.name();
    if (const char* value = test.value_param()) {
        name += std::string(" (") + value + ")";
    }
    return name;
}

} // namespace

TestWatchdog::TestWatchdog() : limit_(limitFromEnvironment()) {}

void TestWatchdog::OnTestProgramStart(const ::testing::UnitTest&)
{
    Watch::instance().arm("the test program's start", limit_);
}

void TestWatchdog::OnTestSuiteStart(const ::testing::TestSuite& suite)
{
    Watch::instance().arm(std::string("the set-up of ") + suite.name(), limit_);
}

void TestWatchdog::OnTestStart(const ::testing::TestInfo& test)
{
    Watch::instance().arm(fullName(test), limit_);
}

void TestWatchdog::OnTestEnd(const ::testing::TestInfo& test)
{
    Watch::instance().arm(std::string("the suite ") + test.test_suite_name() + " after " + test.name(), limit_);
}

void TestWatchdog::OnTestSuiteEnd(const ::testing::TestSuite& suite)
{
    Watch::instance().arm(std::string("the test program after ") + suite.name(), limit_);
}

void TestWatchdog::OnTestProgramEnd(const ::testing::UnitTest&)
{
    Watch::instance().arm("the test program's end", limit_);
}

} // namespace Support
