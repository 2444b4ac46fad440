#pragma once

#include "system/Singleton.h"
#include "window/WindowClient.h"

#include <type_traits>

namespace Window {

// Rebuilds the process's panel T in place, keeping its holders, and shows the new one: a panel
// that docks or floats is built again from its section. Never while a method of the old panel is
// on the stack: the window service defers it.
template <typename T> void replaceClient()
{
    static_assert(std::is_base_of_v<WindowClient, T>, "only window panels are replaced so");
    System::Singleton<T>::recreateInstance().setVisible(true);
}

} // namespace Window
