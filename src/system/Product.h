#pragma once

// The product's name and version as the user sees them (window title, box captions).
namespace System {

inline constexpr wchar_t productTitle[] = L"Sorvel Layrix2";
inline constexpr wchar_t productVersion[] = L"2.0.16";
inline constexpr wchar_t productAuthor[] = L"the Sorvel Layrix2 developers";

} // namespace System
