#include "support/TestWatchdog.h"

#include "support/PngWriter.h"

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Support {

namespace {

// What the screen showed when a step hung, in %TEMP%\sorvel-window-shots; read by GDI only, as
// the hung thread may hold whatever else a picture would need. Empty when it could not be saved.
std::filesystem::path keepHungScreen()
{
    const int width = ::GetSystemMetrics(SM_CXSCREEN);
    const int height = ::GetSystemMetrics(SM_CYSCREEN);
    if (width <= 0 || height <= 0) {
        return {};
    }
    BITMAPINFO info{};
    info.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB};
    const HDC screen = ::GetDC(nullptr);
    const HDC memory = ::CreateCompatibleDC(screen);
    void* bits = nullptr;
    const HBITMAP bitmap = ::CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint8_t> rows;
    if (bitmap != nullptr) {
        const HGDIOBJ old = ::SelectObject(memory, bitmap);
        ::BitBlt(memory, 0, 0, width, height, screen, 0, 0, SRCCOPY);
        ::GdiFlush();
        const auto* pixels = static_cast<const uint8_t*>(bits);
        rows.reserve(static_cast<size_t>(width) * height * 3);
        for (size_t i = 0; i < static_cast<size_t>(width) * height; ++i) {
            rows.insert(rows.end(), {pixels[i * 4 + 2], pixels[i * 4 + 1], pixels[i * 4]});
        }
        ::SelectObject(memory, old);
        ::DeleteObject(bitmap);
    }
    ::DeleteDC(memory);
    ::ReleaseDC(nullptr, screen);
    if (rows.empty()) {
        return {};
    }
    wchar_t temp[MAX_PATH];
    ::GetTempPathW(MAX_PATH, temp);
    const std::filesystem::path folder = std::filesystem::path(temp) / L"sorvel-window-shots";
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    const std::filesystem::path path = folder / L"hung-step.png";
    TestPng::Options options;
    options.width = static_cast<uint32_t>(width);
    options.height = static_cast<uint32_t>(height);
    options.colorType = 2;
    const std::vector<uint8_t> file = TestPng::write(options, rows);
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    return out ? path : std::filesystem::path();
}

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
            current_.store(&steps_.emplace_back(std::move(step)));
            deadline_ = std::chrono::steady_clock::now() + limit;
            limit_ = limit;
        }
        changed_.notify_one();
    }

    // The step now running; a crash reads it while any thread may hold the lock (the watch's own
    // thread takes it at every wake-up), so it is published without one. Steps are kept to the end
    // of the program: a crash may still read one that was replaced.
    std::string step() const { return *current_.load(); }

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
                std::fprintf(stderr, "\n[ TIMEOUT  ] %s ran past %lld s: the test program is stopped\n",
                             current_.load()->c_str(), static_cast<long long>(limit_.count()));
                std::fflush(stderr);
                const std::filesystem::path shot = keepHungScreen();
                if (!shot.empty()) {
                    std::fprintf(stderr, "[ TIMEOUT  ] the screen: %s\n", shot.string().c_str());
                    std::fflush(stderr);
                }
                ::TerminateProcess(::GetCurrentProcess(), TestWatchdog::exitCode);
            }
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    // A deque keeps its elements in place as it grows.
    std::deque<std::string> steps_{"the test program's start"};
    std::atomic<const std::string*> current_{&steps_.front()};
    std::chrono::steady_clock::time_point deadline_ = std::chrono::steady_clock::time_point::max();
    std::chrono::seconds limit_{};
};

// The module and offset of a code address, for a crash report.
std::string placeOf(const void* address)
{
    HMODULE module = nullptr;
    char name[MAX_PATH] = "an unknown module";
    if (::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             static_cast<const char*>(address), &module) &&
        ::GetModuleFileNameA(module, name, MAX_PATH) == 0) {
        std::snprintf(name, sizeof(name), "an unnamed module");
    }
    char place[MAX_PATH + 64];
    std::snprintf(
        place, sizeof(place), "%s+0x%llx", name,
        static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(address) - reinterpret_cast<uintptr_t>(module)));
    return place;
}

// With no debugger under the tests a crash ends the program without a word: say where, as a hang does.
LONG WINAPI reportCrash(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD& record = *info->ExceptionRecord;
    std::fflush(stdout);
    std::fprintf(stderr, "\n[  CRASH   ] %s: exception 0x%08lX at %s\n", Watch::instance().step().c_str(),
                 static_cast<unsigned long>(record.ExceptionCode), placeOf(record.ExceptionAddress).c_str());
    std::fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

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

TestWatchdog::TestWatchdog() : limit_(limitFromEnvironment())
{
    Watch::instance();
    ::SetUnhandledExceptionFilter(reportCrash);
}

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
