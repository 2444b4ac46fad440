/*
 * Builds and throws the error Singleton raises when get or recreateInstance finds no instance of
 * its type.
 */
#include "system/Singleton.h"

#include "system/Exception.h"

#include <string>

namespace System::Detail {

void throwNoInstance(std::string_view type, bool isClass, const char* function)
{
    // For example, class type Foo and function "get" give "System::Singleton<class Foo>::get".
    const std::string place =
        "System::Singleton<" + std::string(isClass ? "class " : "") + std::string(type) + ">::" + function;
    throw Exception::fromMessage(place.c_str(), "singleton instance not created.");
}

} // namespace System::Detail
