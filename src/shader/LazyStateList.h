#pragma once

#include <array>
#include <cassert>
#include <functional>
#include <memory>
#include <mutex>

namespace Shader {

// A fixed array of state objects, each made by its generator on first request and kept for the
// life of the list. First uses normally come from the render threads; the lock keeps a use from
// another thread safe.
template <typename T, size_t N> class LazyStateList {
public:
    using Generator = std::function<std::unique_ptr<T>()>;

    explicit LazyStateList(std::array<Generator, N> generators) : generators(std::move(generators)) {}

    const T* get(size_t index)
    {
        assert(index < N);
        std::lock_guard lock(mutex);
        if (!states[index]) {
            states[index] = generators[index]();
        }
        return states[index].get();
    }

    // How many entries were created so far.
    size_t createdCount() const
    {
        std::lock_guard lock(mutex);
        size_t count = 0;
        for (const auto& state : states) {
            count += state ? 1 : 0;
        }
        return count;
    }

    static constexpr size_t size() { return N; }

private:
    mutable std::mutex mutex;
    std::array<Generator, N> generators;
    std::array<std::unique_ptr<T>, N> states;
};

} // namespace Shader
