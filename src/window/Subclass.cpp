/*
 * Attaches a function object to a native window through the common-controls subclass chain. The
 * object's own address serves as both the subclass id and the reference data. commonProc runs for
 * each message and finds the object from that data. On WM_DESTROY it removes the subclass before
 * passing the message on to the function. The function calls callDefault for whatever it leaves to
 * the rest of the chain.
 */
#include "window/Subclass.h"

#include "system/Exception.h"
#include "system/Log.h"

#include <commctrl.h>

#include <utility>

namespace Window {

Subclass::~Subclass()
{
    // A destructor must not throw: a failure here only leaves a dead subclass without data.
    if (window_ && !::RemoveWindowSubclass(window_, &Subclass::commonProc, reinterpret_cast<UINT_PTR>(this))) {
        System::Log::warn("Window::Subclass::~Subclass", "RemoveWindowSubclass() failed.");
    }
}

void Subclass::registerProc(HWND window, Proc proc)
{
    // The object's address identifies the subclass, so the object must stay at one address for as
    // long as it is registered.
    if (!::SetWindowSubclass(window, &Subclass::commonProc, reinterpret_cast<UINT_PTR>(this),
                             reinterpret_cast<DWORD_PTR>(this))) {
        throw System::Exception::fromLastError("SetWindowSubclass", "Window::Subclass::registerProc");
    }
    proc_ = std::move(proc);
    window_ = window;
}

void Subclass::removeProc()
{
    if (!window_) {
        return;
    }
    if (!::RemoveWindowSubclass(window_, &Subclass::commonProc, reinterpret_cast<UINT_PTR>(this))) {
        throw System::Exception::fromLastError("RemoveWindowSubclass", "Window::Subclass::removeProc");
    }
    window_ = nullptr;
}

LRESULT Subclass::callDefault(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    return ::DefSubclassProc(window, message, wParam, lParam);
}

LRESULT CALLBACK Subclass::commonProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data)
{
    auto* subclass = reinterpret_cast<Subclass*>(data);
    if (!subclass) {
        return ::DefSubclassProc(window, message, wParam, lParam);
    }
    if (message == WM_DESTROY) {
        // Removal comes before the call to the function, which still receives WM_DESTROY. window_
        // is null afterwards, so the destructor does nothing.
        subclass->removeProc();
    }
    return subclass->proc_(*subclass, window, message, wParam, lParam);
}

} // namespace Window
