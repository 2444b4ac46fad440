#pragma once

#include <string>

// The built-in texts of the edit service and the project model, translated when a language
// file is active. UI thread.
namespace Edit {

// Through the language file's "Name" section ("Root", "Scene", "Layer").
std::wstring translateName(const wchar_t* text);
// Through its "Effect" section (effect and movement names).
std::wstring translateEffect(const wchar_t* text);
// Through its "Message" section (errors and questions).
std::wstring translateMessage(const wchar_t* text);

} // namespace Edit
