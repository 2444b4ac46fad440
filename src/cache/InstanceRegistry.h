#pragma once

#include <atomic>

namespace Cache {

// The first buffer of a kind registers as the process's instance; later ones stay private to
// their owner. A buffer unregisters only itself.
template <typename T> void registerInstance(std::atomic<T*>& instance, T* buffer)
{
    T* expected = nullptr;
    instance.compare_exchange_strong(expected, buffer);
}

template <typename T> void unregisterInstance(std::atomic<T*>& instance, T* buffer)
{
    T* expected = buffer;
    instance.compare_exchange_strong(expected, nullptr);
}

} // namespace Cache
