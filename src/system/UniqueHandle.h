#pragma once

#include <windows.h>

#include <utility>

namespace System {

// Owns one Win32 handle and destroys it with Destroy; a null handle means "none". Handles that
// signal failure with INVALID_HANDLE_VALUE must be normalised to null before they are owned.
template <typename Handle, auto Destroy> class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(Handle handle) : handle_(handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, Handle{})) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept
    {
        reset(std::exchange(other.handle_, Handle{}));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    Handle get() const { return handle_; }
    explicit operator bool() const { return handle_ != Handle{}; }

    // Gives up ownership without destroying the handle.
    Handle release() { return std::exchange(handle_, Handle{}); }

    void reset(Handle handle = Handle{})
    {
        const Handle old = std::exchange(handle_, handle);
        if (old != Handle{}) {
            Destroy(old);
        }
    }

private:
    Handle handle_{};
};

using KernelHandle = UniqueHandle<HANDLE, &::CloseHandle>;

} // namespace System
