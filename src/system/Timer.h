#pragma once

#include <windows.h>

#include <functional>

namespace System {

// A periodic callback on the UI thread, run by a thread timer of its message queue (no window).
// UI thread only: the table of callbacks is not locked.
class Timer {
public:
    using Callback = std::function<void()>;

    Timer() = default;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    // Static timers are destroyed at process exit: a failure there is logged, never thrown.
    ~Timer();

    // Starts the timer, or re-arms it with the new period, keeping its id; replaces the callback.
    void set(UINT period, Callback callback);
    // Does nothing when stopped.
    void clear();

    bool isRunning() const { return id_ != 0; }
    UINT_PTR getId() const { return id_; }

    // The procedure given to SetTimer; ids that are no longer in the table are ignored.
    static void CALLBACK timerProc(HWND window, UINT message, UINT_PTR id, DWORD time);

private:
    UINT_PTR id_ = 0;
};

} // namespace System
