#pragma once

#include "system/Singleton.h"

namespace System {

// For a T its owner builds as a member instead of through a holder: the first one built becomes
// Singleton<T>::instance until it goes; later ones stay private to their owners. Each removes only
// itself. Built and destroyed on one thread while none of the readers runs, as for holders.
template <typename T> void registerSingletonMember(T* member)
{
    if (Singleton<T>::instance == nullptr) {
        Singleton<T>::instance = member;
    }
}

template <typename T> void unregisterSingletonMember(T* member)
{
    if (Singleton<T>::instance == member) {
        Singleton<T>::instance = nullptr;
    }
}

} // namespace System
