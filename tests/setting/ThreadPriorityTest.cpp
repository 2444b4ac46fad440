/*
 * Checks that Process::SetThreadPriority applies the priority named by a system.conf key to the
 * calling thread and logs a value it cannot read. SetUp writes a minimal style.conf and a
 * system.conf holding the test priorities; the logged_ member records error-level log messages
 * into errors_ for as long as the fixture lives. Each case runs on a fresh thread, so a changed
 * priority stays out of the test thread and the next case.
 */
#include "system/Process.h"

#include "../support/TempInstall.h"
#include "setting/SettingService.h"
#include "system/Log.h"
#include "system/Singleton.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

class ThreadPriorityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TempInstall::write(install_.install() / L"style.conf",
                           "[Layout]\r\nSettingItemHeight=20\r\nExplorerHeaderHeight=26\r\nListItemHeight=18\r\n");
        TempInstall::write(install_.data() / L"system.conf",
                           "[Config]\r\nMainThreadPriority=0\r\nWorkerThreadPriority=-1\r\nBadPriority=high\r\n");
    }

    TempInstall install_;
    std::vector<std::string> errors_;
    // Declared after errors_, so errors_ exists before this sink starts pushing to it and outlives
    // it on destruction.
    const System::SeamInstall<System::Log::Sink> logged_{
        System::Log::sink(), [this](const System::Log::Type& type, const char*, const char* message) {
            if (type.level >= System::Log::typeError.level) {
                errors_.push_back(message);
            }
        }};
};

} // namespace

TEST_F(ThreadPriorityTest, WorkersTakeTheirPriorityAndZeroOrAbsentLeavesItAlone)
{
    System::SingletonHolder<Setting::SettingService> settings;
    struct Case {
        const char* key;
        int expected;
        size_t errors;
    };
    const Case cases[] = {
        {"WorkerThreadPriority", THREAD_PRIORITY_BELOW_NORMAL, 0},
        {"MainThreadPriority", THREAD_PRIORITY_NORMAL, 0},
        {"Absent", THREAD_PRIORITY_NORMAL, 0},
        {"BadPriority", THREAD_PRIORITY_NORMAL, 1}, // logged, ignored
    };
    for (const Case& c : cases) {
        errors_.clear();
        // -100 matches no expected value, so a thread that never writes it fails the check.
        int priority = -100;
        std::thread([&] {
            // Priority -1 maps to below normal, while 0 or an absent key leaves the default
            // normal.
            System::Process::SetThreadPriority(c.key);
            priority = ::GetThreadPriority(::GetCurrentThread());
        }).join();
        EXPECT_EQ(priority, c.expected) << c.key;
        EXPECT_EQ(errors_.size(), c.errors) << c.key;
    }
    // Look-ups from the worker added nothing to the store.
    EXPECT_EQ(System::Singleton<Setting::SettingService>::get().system.config.get().getValues().find("Absent"),
              nullptr);
}
