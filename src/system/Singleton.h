#pragma once

#include "system/Exception.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace System {

namespace Detail {

// The type's name as the compiler spells it, taken from the signature of this function.
template <typename T> constexpr std::string_view typeName()
{
    constexpr std::string_view signature = __PRETTY_FUNCTION__;
    constexpr size_t begin = signature.find("T = ") + 4;
    constexpr size_t end = signature.find_first_of(";]", begin);
    return signature.substr(begin, end - begin);
}

} // namespace Detail

// The one process-wide T. Services are created and destroyed only on the UI thread while no
// worker of theirs runs, so everyone reads `instance` directly, without a lock.
template <typename T> class Singleton {
public:
    static inline T* instance = nullptr;
    // Live holders of T.
    static inline int32_t count = 0;

    // Destroys the instance and builds a new one in its place, keeping its holders (a window
    // panel that docks or floats is rebuilt so); returns the new one.
    static T& recreateInstance()
    {
        if (instance == nullptr) {
            throw Exception::fromMessage(recreatePlace().c_str(), "singleton instance not created.");
        }
        delete instance;
        instance = nullptr;
        instance = new T();
        return *instance;
    }

private:
    static std::string recreatePlace()
    {
        const char* kind = std::is_class_v<T> ? "class " : "";
        return std::string("System::Singleton<") + kind + std::string(Detail::typeName<T>()) + ">::recreateInstance";
    }
};

// Creates the singleton T unless it exists and counts itself; the last holder destroys it.
// Holders declared in one scope release exactly what was built, in reverse order, also when
// a constructor throws part way. Arguments go to T's constructor when this holder builds it and
// are ignored when T exists already.
template <typename T> class SingletonHolder {
public:
    template <typename... Args>
    requires std::is_constructible_v<T, Args&&...>
    explicit SingletonHolder(Args&&... args)
    {
        if (Singleton<T>::instance == nullptr) {
            // A throwing constructor stores nothing and leaves the count alone.
            Singleton<T>::instance = new T(std::forward<Args>(args)...);
        }
        ++Singleton<T>::count;
    }

    ~SingletonHolder()
    {
        if (--Singleton<T>::count == 0 && Singleton<T>::instance != nullptr) {
            delete Singleton<T>::instance;
            Singleton<T>::instance = nullptr;
        }
    }

    SingletonHolder(const SingletonHolder&) = delete;
    SingletonHolder& operator=(const SingletonHolder&) = delete;
};

} // namespace System
