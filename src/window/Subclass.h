#pragma once

#include <windows.h>

#include <functional>

namespace Window {

// A subclass of a native window whose procedure is a function object: what controls wrapping
// native windows use to see their messages. Removed by removeProc, by the window's WM_DESTROY or
// by the destructor. The function keeps its own exceptions: nothing may unwind through the
// system's frames. UI thread only.
class Subclass {
public:
    using Proc = std::function<LRESULT(Subclass& subclass, HWND window, UINT message, WPARAM wParam, LPARAM lParam)>;

    Subclass() = default;
    ~Subclass();
    Subclass(const Subclass&) = delete;
    Subclass& operator=(const Subclass&) = delete;

    void registerProc(HWND window, Proc proc);
    void removeProc();

    // The previous procedure of the chain, for messages the function does not handle itself.
    static LRESULT callDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    HWND getWindow() const { return window_; }

private:
    static LRESULT CALLBACK commonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                       DWORD_PTR data);

    Proc proc_;
    HWND window_ = nullptr;
};

} // namespace Window
