/*
 * Checks that a WarnOnce logs its format, filled with the given name, the first time that name is
 * asked for, stays silent on repeats, and returns whether it logged. Seen names are kept per
 * instance, and concurrent callers still log each name once. LogCapture gathers the WARN lines as
 * "source|message".
 */
#include "system/WarnOnce.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

TEST(WarnOnce, EachNameIsLoggedTheFirstTimeItComes)
{
    Support::LogCapture log;
    System::WarnOnce missing("Test::Seam", "no %s installed: answered as cancelled");
    // Each step: the name asked for, whether that call logs.
    const struct {
        const char* name;
        bool logs;
    } steps[] = {
        {"save dialog", true},
        {"save dialog", false},
        {"PNG menu", true},
        {"save dialog", false},
        {"PNG menu", false},
        {"", true},
        {"", false},
        {"%s %n", true},
        {"save dialog ", true},
    };
    for (const auto& step : steps) {
        // The step's index is streamed so that a failure names the row.
        EXPECT_EQ(missing.warn(step.name), step.logs) << (&step - steps);
    }
    EXPECT_EQ(log.of("WARN"), (std::vector<std::string>{
                                  "Test::Seam|no save dialog installed: answered as cancelled",
                                  "Test::Seam|no PNG menu installed: answered as cancelled",
                                  "Test::Seam|no  installed: answered as cancelled",
                                  "Test::Seam|no %s %n installed: answered as cancelled",
                                  "Test::Seam|no save dialog  installed: answered as cancelled",
                              }));
}

TEST(WarnOnce, TwoDefaultsKeepTheirOwnLists)
{
    Support::LogCapture log;
    System::WarnOnce first("Test::First", "no %s");
    System::WarnOnce second("Test::Second", "no %s");
    // Both instances log "box" once each, so the set of seen names is not shared between them.
    EXPECT_TRUE(first.warn("box"));
    EXPECT_TRUE(second.warn("box"));
    EXPECT_FALSE(first.warn("box"));
    EXPECT_EQ(log.of("WARN"), (std::vector<std::string>{"Test::First|no box", "Test::Second|no box"}));
}

TEST(WarnOnce, ThreadsAskingAtOnceLogEachNameOnce)
{
    Support::LogCapture log;
    System::WarnOnce missing("Test::Seam", "no %s");
    const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h"};
    std::vector<std::thread> threads;
    // Four threads each ask for all 8 names 50 times, 1600 calls racing on the same names.
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&] {
            for (int round = 0; round < 50; ++round) {
                for (const std::string& name : names) {
                    missing.warn(name);
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    std::vector<std::string> warnings = log.of("WARN");
    // Lines arrive in whatever order the threads logged them, so sorting makes the check
    // independent of scheduling; the expected list is built already sorted.
    std::sort(warnings.begin(), warnings.end());
    std::vector<std::string> expected;
    for (const std::string& name : names) {
        expected.push_back("Test::Seam|no " + name);
    }
    EXPECT_EQ(warnings, expected);
}
