#pragma once

#include <string>
#include <string_view>
#include <vector>

// Path variables ("%AppData%\sorvel2.ini") and pure functions of paths. "\" is the only
// separator these functions know. The variable table is filled on the UI thread by the first
// expansion and only read afterwards, from any thread.
namespace System::FileName {

// Fills the table for the folder of the running executable. Called by the first expansion.
void initializeVariableList();
// Fills (or refills) the table as if the executable lived in installFolder. Lets tests place a
// "data" folder beside a fake install; call it before other threads expand paths.
void initializeVariableList(const std::wstring& installFolder);

// Replaces every occurrence of the leading variable token when the table knows it; unknown
// tokens, tokens after the first character and plain paths stay unchanged.
void expandVariable(std::wstring& path);
std::wstring makeExpandedPath(std::wstring_view path);

// directory + base + "_YYYY-MM-DD_hh-mm-ss-mmm" (local time) + "." + extension, expanded.
// The directory is used as given, so it normally ends with "\".
std::wstring makeTimeStampFileName(std::wstring_view directory, std::wstring_view baseName,
                                   std::wstring_view extension);

// The part before the last "\", or empty.
std::wstring getDirectory(std::wstring_view path);
// The file name without its extension.
std::wstring getTitle(std::wstring_view path);
// The text after the last "." of the file name, A-Z lower-cased; empty without one.
std::wstring getExtension(std::wstring_view path);

// For names typed by the user that become file names inside one of our folders (aliases,
// presets, palettes): false for an empty name, path separators, ":" and the other characters
// Windows forbids, control characters, names made of dots and spaces only ("." and ".."), and
// reserved device names (CON, NUL, COM1, LPT1.txt ...).
bool isSafeFileName(std::wstring_view name);

// File-dialog filters: pairs of zero-terminated parts (display name, patterns separated by ";"),
// ended by an empty part. The arrays' own terminator is that final empty part.
inline constexpr wchar_t projectFileFilter[] = L"ProjectFile (*.svp2)\0*.svp2\0AllFile (*.*)\0*.*\0";
inline constexpr wchar_t anyFileFilter[] = L"AllFile (*.*)\0*.*\0";
inline constexpr wchar_t pngFileFilter[] = L"PngFile (*.png)\0*.png\0AllFile (*.*)\0*.*\0";

// The lower-cased extensions of every "*.ext" pattern ("*.*" gives nothing).
std::vector<std::wstring> getFilterExtensionList(const wchar_t* filter);
// The extension of the first "*.ext" pattern of pair `index` (from 0), or empty.
std::wstring getFilterExtension(const wchar_t* filter, int index);
// The 1-based number of the first pair with a pattern "*." + the file's extension, or 0.
int findFilterIndex(const wchar_t* filter, std::wstring_view fileName);

} // namespace System::FileName
