/*
 * A process-wide recorder that, once installed as the message box hook, records each request and
 * answers it from a queue, all under one mutex.
 */
#include "support/MessageBoxRecorder.h"

#include "dialog/MessageBoxHook.h"

#include <utility>

namespace Support {

MessageBoxRecorder& MessageBoxRecorder::instance()
{
    static MessageBoxRecorder recorder;
    return recorder;
}

void MessageBoxRecorder::install()
{
    // Text and caption are copied into owned strings before the box is recorded.
    Dialog::messageBoxHook().install([this](const Dialog::MessageBoxRequest& request) {
        return answer(request.owner, std::wstring(request.text), std::wstring(request.caption), request.type);
    });
}

void MessageBoxRecorder::reset()
{
    std::lock_guard lock(mutex_);
    boxes_.clear();
    answers_.clear();
}

void MessageBoxRecorder::queueAnswer(int answer)
{
    std::lock_guard lock(mutex_);
    answers_.push_back(answer);
}

std::vector<RecordedBox> MessageBoxRecorder::takeBoxes()
{
    std::lock_guard lock(mutex_);
    // Hands over the list and leaves it empty, so each box is returned only once.
    return std::exchange(boxes_, {});
}

int MessageBoxRecorder::answer(HWND owner, std::wstring text, std::wstring caption, UINT type)
{
    std::lock_guard lock(mutex_);
    boxes_.push_back({owner, std::move(text), std::move(caption), type});
    // When nothing is queued, the answer is IDOK; otherwise each box consumes the oldest queued
    // answer.
    if (answers_.empty()) {
        return IDOK;
    }
    const int queued = answers_.front();
    answers_.pop_front();
    return queued;
}

} // namespace Support
