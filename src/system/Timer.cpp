#include "system/Timer.h"

#include "system/Exception.h"

#include <unordered_map>

namespace System {

namespace {

std::unordered_map<UINT_PTR, Timer::Callback>& callbacks()
{
    static std::unordered_map<UINT_PTR, Timer::Callback> table;
    return table;
}

} // namespace

Timer::~Timer()
{
    if (id_ == 0) {
        return;
    }
    if (!::KillTimer(nullptr, id_)) {
        // Building the error logs it; the entry goes anyway so that a late tick finds nothing.
        Exception::fromLastError("KillTimer", "System::Timer::~Timer");
    }
    callbacks().erase(id_);
}

void Timer::set(UINT period, Callback callback)
{
    const UINT_PTR id = ::SetTimer(nullptr, id_, period, &Timer::timerProc);
    if (id == 0) {
        throw Exception::fromLastError("SetTimer", "System::Timer::set");
    }
    id_ = id;
    callbacks()[id_] = std::move(callback);
}

void Timer::clear()
{
    if (id_ == 0) {
        return;
    }
    if (!::KillTimer(nullptr, id_)) {
        throw Exception::fromLastError("KillTimer", "System::Timer::clear");
    }
    callbacks().erase(id_);
    id_ = 0;
}

void CALLBACK Timer::timerProc(HWND, UINT, UINT_PTR id, DWORD)
{
    const auto found = callbacks().find(id);
    if (found == callbacks().end()) {
        return;
    }
    // The callback may clear or re-set its own timer, which replaces the stored function.
    const Callback callback = found->second;
    callback();
}

} // namespace System
