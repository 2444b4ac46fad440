#pragma once

// The product's name and version as the user sees them (window title, box captions).
namespace System {

inline constexpr wchar_t productTitle[] = L"Sorvel Layrix2";
inline constexpr wchar_t productVersion[] = L"2.0.16";
inline constexpr wchar_t productAuthor[] = L"the Sorvel Layrix2 developers";
// The item of the Other menu's web site submenu and the address it opens.
inline constexpr wchar_t productSiteTitle[] = L"Sorvel Layrix2 Web Site";
inline constexpr wchar_t productSiteAddress[] = L"https://sorvel-layrix2.example/";

} // namespace System
