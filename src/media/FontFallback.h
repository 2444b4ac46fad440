#pragma once

#include <string>
#include <string_view>

namespace Media {

class FontManager;

// The registered family a text is drawn with: the named family when it is registered and has
// glyphs for every character of the text; otherwise (the stored name stays what it was) the
// first of these that has them all: the default family, the face DirectWrite draws the default
// family with, the face it draws the system's message font family with; else the first
// registered family, in register order, with the most of them. Each substitution is logged once.
// Any thread.
std::wstring findDrawnFamily(const FontManager& fonts, const std::wstring& name, std::wstring_view text);

// The family of the system's message font, the one its boxes and menus are written in: what
// stands in for a missing default family. Empty when the system names none. Any thread.
std::wstring systemUiFamily();

} // namespace Media
