#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace Support {

struct RecordedBox {
    HWND owner;
    std::wstring text;
    std::wstring caption;
    UINT type;
};

// Stands in for every message box of a test run (installed by the test main): records each box
// and answers at once, IDOK unless a test queued other answers. Forgotten at each test's start.
class MessageBoxRecorder {
public:
    static MessageBoxRecorder& instance();

    void install();
    void reset();
    // Answers for the next boxes, in order.
    void queueAnswer(int answer);
    // The boxes shown since the last call (or the test's start), oldest first.
    std::vector<RecordedBox> takeBoxes();

private:
    int answer(HWND owner, std::wstring text, std::wstring caption, UINT type);

    std::mutex mutex_;
    std::vector<RecordedBox> boxes_;
    std::deque<int> answers_;
};

} // namespace Support
