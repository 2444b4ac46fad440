#pragma once

#include <string>

namespace Media {

class FontManager;

// The registered family a text in the named family is drawn with: the family itself when it is
// registered, its own face drawing every character (one it lacks as its missing-glyph shape);
// otherwise, the stored name staying what it was, the registered face DirectWrite draws the
// default family with, as the user interface shows it, logged once per name. The name itself when
// that face is not registered either: the register then gives the default family. Any thread.
std::wstring findDrawnFamily(const FontManager& fonts, const std::wstring& name);

// The family of the system's message font, the one its boxes and menus are written in: what
// stands in for a missing default family. Empty when the system names none. Any thread.
std::wstring systemUiFamily();

} // namespace Media
