#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <type_traits>
#include <utility>

namespace System {

// Who may install into a seam and who reads it. Every seam is installed on the UI thread (start-up,
// the service or window it stands for, a test's set-up); `Workers` seams are read on render, cache
// and reader threads too, so they are installed only while none of those runs.
enum class SeamThread { Ui, Workers };

// The thread that installed in place of a seam's default; another installed value from another
// thread before the default is back is logged once (putting the default back is not).
class SeamInstaller {
public:
    void note(bool replacingDefault);

private:
    std::atomic<unsigned long> first_{0};
    std::atomic<bool> warned_{false};
};

// One process-wide value a lower layer reaches through and a layer above installs: an interface
// object (`std::unique_ptr<I>` owned, `const I*` borrowed) or a function. The owner declares it with
// its default, which runs while nothing is installed and is a real behaviour or a logged refusal,
// never an empty function. `install` hands back what it replaced, so whoever installed restores it
// (`SeamInstall` does so at the end of a scope). An install from a thread other than the one that
// replaced the default is logged, not refused.
template <typename T> class Seam {
public:
    Seam(SeamThread thread, T fallback) : thread_(thread), fallback_(std::move(fallback)) {}
    Seam(const Seam&) = delete;
    Seam& operator=(const Seam&) = delete;

    // The installed value, or the default while none is. A pointer may be read on any thread; an
    // object or a function on the installing thread, or while it installs nothing.
    decltype(auto) get() const
    {
        if constexpr (atomicValue) {
            const T installed = installed_.load(std::memory_order_acquire);
            T current = installed ? installed : fallback_;
            return current;
        } else {
            return installed_ ? installed_ : fallback_;
        }
    }
    // A copy of the current function, for a reader on another thread than the installer's.
    T copy() const
    {
        const std::lock_guard lock(mutex_);
        return installed_ ? installed_ : fallback_;
    }
    bool isDefault() const { return !installed(); }
    SeamThread thread() const { return thread_; }
    // Counts the installs: a default that warns once can warn again after the next one.
    uint64_t generation() const { return generation_.load(std::memory_order_acquire); }

    // An empty value puts the default back; returns the value it replaced, empty for the default.
    T install(T value)
    {
        if (value) {
            installer_.note(!installed());
        }
        generation_.fetch_add(1, std::memory_order_acq_rel);
        if constexpr (atomicValue) {
            return installed_.exchange(value, std::memory_order_acq_rel);
        } else {
            const std::lock_guard lock(mutex_);
            std::swap(installed_, value);
            return value;
        }
    }

private:
    // A pointer is read and replaced atomically, so a worker may read it while the UI thread
    // installs; a function is copied under the lock; an object is replaced only while no reader
    // of another thread runs.
    static constexpr bool atomicValue = std::is_pointer_v<T>;

    bool installed() const
    {
        if constexpr (atomicValue) {
            return installed_.load(std::memory_order_acquire) != nullptr;
        } else {
            return static_cast<bool>(installed_);
        }
    }

    SeamThread thread_;
    const T fallback_;
    std::conditional_t<atomicValue, std::atomic<T>, T> installed_{};
    SeamInstaller installer_;
    std::atomic<uint64_t> generation_{0};
    mutable std::mutex mutex_;
};

// Installs a value for the life of a scope and puts back the one it replaced.
template <typename T> class [[nodiscard]] SeamInstall {
public:
    SeamInstall(Seam<T>& seam, T value) : seam_(seam), previous_(seam.install(std::move(value))) {}
    ~SeamInstall() { seam_.install(std::move(previous_)); }
    SeamInstall(const SeamInstall&) = delete;
    SeamInstall& operator=(const SeamInstall&) = delete;

private:
    Seam<T>& seam_;
    T previous_;
};

// For an object its owner builds as a member that serves a pointer seam (the shared read and
// exchange buffers): the first one built is installed while nothing else is, later ones stay
// private to their owners, and each puts the default back only if it is still installed when it
// goes. Built and destroyed on one thread while none of the seam's readers runs.
template <typename T> class FirstInstall {
public:
    FirstInstall(Seam<T*>& seam, T* member) : seam_(seam), member_(member)
    {
        if (seam_.isDefault()) {
            seam_.install(member_);
        }
    }
    ~FirstInstall()
    {
        if (seam_.get() == member_) {
            seam_.install(nullptr);
        }
    }
    FirstInstall(const FirstInstall&) = delete;
    FirstInstall& operator=(const FirstInstall&) = delete;

private:
    Seam<T*>& seam_;
    T* member_;
};

} // namespace System
