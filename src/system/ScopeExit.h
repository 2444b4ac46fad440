#pragma once

#include <utility>

namespace System {

// Runs a one-off cleanup when the scope ends, by return or by exception; handles have their own
// owners (UniqueHandle, ComPtr, VulkanHandle). The cleanup must not throw.
template <typename Cleanup> class ScopeExit {
public:
    explicit ScopeExit(Cleanup cleanup) : cleanup_(std::move(cleanup)) {}
    ~ScopeExit() { cleanup_(); }
    ScopeExit(const ScopeExit&) = delete;
    ScopeExit& operator=(const ScopeExit&) = delete;

private:
    Cleanup cleanup_;
};

} // namespace System
