#pragma once

#include <string>

namespace Effect {

// folder + name + "." + extension, expanded, for a name the user typed (an alias, a preset, a
// palette). Throws "the name cannot be used as a file name." with the name as note when it holds
// a separator, "..", a reserved device name or a control character, so it can never write
// outside its folder.
std::wstring makeUserFilePath(const wchar_t* folder, const std::wstring& name, const wchar_t* extension);

} // namespace Effect
