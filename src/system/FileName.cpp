/*
 * Keeps a process-wide table of path variables and offers string helpers for backslash-separated
 * paths and file-dialog filters. The table is built once, under a mutex, and published through an
 * acquire/release flag so later readers skip the lock. It maps %AppInstall% to the executable's
 * folder and %AppData% to a "data" folder beside it, or else to a per-user roaming folder. It also
 * maps one token per fixed subfolder, and each folder is created on the way. Expansion replaces
 * only a token that starts the path. The filter helpers walk zero-separated dialog filter strings
 * through one visitor.
 */
#include "system/FileName.h"

#include "system/Exception.h"
#include "system/File.h"
#include "system/Text.h"
#include "system/UniqueHandle.h"

#include <windows.h>

#include <knownfolders.h>
#include <pathcch.h>
#include <shlobj.h>

#include <array>
#include <atomic>
#include <mutex>
#include <unordered_map>

namespace System::FileName {

namespace {

constexpr const char* initializePlace = "System::FileName::initializeVariableList";

// Longest path the system hands out (UNICODE_STRING), with room for the terminator.
constexpr DWORD maxModulePathLength = 32768;

using VariableTable = std::unordered_map<std::wstring, std::wstring>;

// The map is written only under variablesMutex, before variablesReady is stored with release.
// Readers test the flag with acquire before touching the map.
VariableTable variables;
std::atomic<bool> variablesReady{false};
std::mutex variablesMutex;

// GetModuleFileNameW truncates silently when the buffer is short, so grow until it fits.
std::wstring getModulePath()
{
    std::wstring path;
    // Sizes double from MAX_PATH: 260, 520, and so on up to 33280. That makes at most 8 calls
    // before the insufficient-buffer error.
    for (DWORD size = MAX_PATH;; size *= 2) {
        path.resize(size);
        const DWORD length = ::GetModuleFileNameW(nullptr, path.data(), size);
        if (length == 0) {
            throw Exception::fromLastError("GetModuleFileNameW", initializePlace);
        }
        // A length equal to size signals truncation, so only a strictly shorter length is a
        // complete path.
        if (length < size) {
            path.resize(length);
            return path;
        }
        if (size >= maxModulePathLength) {
            throw Exception::fromWin32Error(initializePlace, ERROR_INSUFFICIENT_BUFFER);
        }
    }
}

std::wstring getInstallFolder()
{
    std::wstring path = getModulePath();
    // PathCchRemoveFileSpec works on a zero-terminated buffer of the given size, so a terminator
    // is appended and counted.
    path.push_back(L'\0');
    const HRESULT result = ::PathCchRemoveFileSpec(path.data(), path.size());
    if (FAILED(result)) {
        throw Exception::fromHResult("PathCchRemoveFileSpec", initializePlace, result);
    }
    // The call only writes a new terminator earlier in the buffer. The string is cut back to it,
    // so C:\App\x.exe becomes C:\App.
    path.resize(std::char_traits<wchar_t>::length(path.c_str()));
    return path;
}

// The per-user folder: a machine-wide one could be created first by another local user,
// who could then plant plug-ins and scripts for everyone.
std::wstring getUserDataFolder()
{
    PWSTR folder = nullptr;
    const HRESULT result = ::SHGetKnownFolderPath(FOLDERID_RoamingAppData, 0, nullptr, &folder);
    // Freed on failure too: the call may hand back memory either way.
    const UniqueHandle<PWSTR, &::CoTaskMemFree> owned(folder);
    if (FAILED(result)) {
        throw Exception::fromHResult("SHGetKnownFolderPath", "System::File::getSystemDirectory", result);
    }
    return std::wstring(folder) + L"\\sorvel2";
}

bool isFolder(const std::wstring& path)
{
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    // A path that cannot be queried reads as not a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

VariableTable makeVariableTable(const std::wstring& installFolder)
{
    VariableTable table;
    table[L"%AppInstall%"] = installFolder;

    const std::wstring besideExe = installFolder + L"\\data";
    // A data folder already present beside the executable wins. Otherwise the per-user folder is
    // used and created.
    const std::wstring dataFolder = isFolder(besideExe) ? besideExe : getUserDataFolder();
    // An existing folder counts as success, so building the table again does no harm.
    File::createDirectory(dataFolder);
    table[L"%AppData%"] = dataFolder;

    static constexpr std::array<const wchar_t*, 9> subFolders{
        L"Plugin", L"Script", L"Default", L"Alias", L"Figure", L"Transition", L"Language", L"Backup", L"Log"};
    for (const wchar_t* name : subFolders) {
        const std::wstring folder = dataFolder + L"\\" + name;
        File::createDirectory(folder);
        // Each subfolder name becomes its own token. For example, Log gives %Log%, mapped to the
        // data folder plus \Log.
        table[L"%" + std::wstring(name) + L"%"] = folder;
    }
    return table;
}

void ensureVariableList()
{
    // Fast path without the lock. A true flag, read with acquire, means the table is fully built.
    if (!variablesReady.load(std::memory_order_acquire)) {
        initializeVariableList();
    }
}

void toLowerAscii(std::wstring& text)
{
    for (wchar_t& c : text) {
        if (c >= L'A' && c <= L'Z') {
            c = static_cast<wchar_t>(c - L'A' + L'a');
        }
    }
}

std::wstring_view fileNameOf(std::wstring_view path)
{
    const size_t separator = path.find_last_of(L'\\');
    return separator == std::wstring_view::npos ? path : path.substr(separator + 1);
}

// Calls visit(pairIndex, pattern) for every pattern of every pair until visit returns true.
template <typename Visit> void forEachPattern(const wchar_t* filter, Visit visit)
{
    int pair = 0;
    // Each part is a display name. Its pattern list starts right after the display name's
    // terminator.
    for (const wchar_t* part = filter; *part != L'\0'; ++pair) {
        const wchar_t* patterns = part + std::char_traits<wchar_t>::length(part) + 1;
        const std::wstring_view list(patterns);
        size_t begin = 0;
        for (;;) {
            const size_t end = list.find(L';', begin);
            // With npos as the count, substr takes the rest, so the pattern after the last ";" is
            // visited too. An empty list is still visited once, as one empty pattern.
            if (visit(pair, list.substr(begin, end == std::wstring_view::npos ? end : end - begin))) {
                return;
            }
            if (end == std::wstring_view::npos) {
                break;
            }
            begin = end + 1;
        }
        if (list.empty()) {
            return; // a display name without patterns ends the filter
        }
        // Steps past the pattern list's terminator to the next display name. The loop stops on the
        // empty part that closes the filter.
        part = patterns + list.size() + 1;
    }
}

// The lower-cased extension of a "*.ext" pattern; empty for other patterns and for "*.*".
std::wstring patternExtension(std::wstring_view pattern)
{
    // Example: "*.SVP2" gives "svp2". "*.*" gives empty through the "*" test below, and "*" alone
    // fails the length test.
    if (pattern.size() < 2 || pattern.substr(0, 2) != L"*.") {
        return {};
    }
    std::wstring extension(pattern.substr(2));
    if (!extension.empty() && extension[0] == L'*') {
        return {};
    }
    toLowerAscii(extension);
    return extension;
}

bool isReservedDeviceName(std::wstring_view name)
{
    // Only the part before the first dot counts, with trailing spaces dropped, so "NUL.txt" and
    // "con " match as well.
    std::wstring stem(name.substr(0, name.find(L'.')));
    while (!stem.empty() && stem.back() == L' ') {
        stem.pop_back();
    }
    toLowerAscii(stem);
    static constexpr std::array<std::wstring_view, 6> plain{L"con", L"prn", L"aux", L"nul", L"conin$", L"conout$"};
    for (std::wstring_view reserved : plain) {
        if (stem == reserved) {
            return true;
        }
    }
    // COM or LPT followed by one digit 0-9, or by a superscript one, two or three, matches.
    // "com10" has five characters and does not.
    if (stem.size() == 4 && (stem.compare(0, 3, L"com") == 0 || stem.compare(0, 3, L"lpt") == 0)) {
        const wchar_t digit = stem[3];
        return (digit >= L'0' && digit <= L'9') || digit == L'\u00B9' || digit == L'\u00B2' || digit == L'\u00B3';
    }
    return false;
}

} // namespace

void initializeVariableList()
{
    std::lock_guard lock(variablesMutex);
    // Checked again under the lock: two threads may both have seen false, and only the first one
    // builds the table.
    if (variablesReady.load(std::memory_order_relaxed)) {
        return;
    }
    variables = makeVariableTable(getInstallFolder());
    variablesReady.store(true, std::memory_order_release);
}

// Unlike the other overload, this one rebuilds the table even when it was already built.
void initializeVariableList(const std::wstring& installFolder)
{
    std::lock_guard lock(variablesMutex);
    variables = makeVariableTable(installFolder);
    variablesReady.store(true, std::memory_order_release);
}

void expandVariable(std::wstring& path)
{
    // A token needs at least three characters, as in "%x%", and must start the path.
    if (path.size() < 3 || path[0] != L'%') {
        return;
    }
    const size_t close = path.find(L'%', 1);
    // A close at position 1 would be the empty token "%%".
    if (close == std::wstring::npos || close == 1) {
        return;
    }
    // The table is built lazily, by the first path that starts with a candidate token.
    ensureVariableList();
    const std::wstring token = path.substr(0, close + 1);
    const auto found = variables.find(token);
    if (found != variables.end()) {
        replaceAll(path, token, found->second);
    }
}

std::wstring makeExpandedPath(std::wstring_view path)
{
    std::wstring expanded(path);
    expandVariable(expanded);
    return expanded;
}

std::wstring makeTimeStampFileName(std::wstring_view directory, std::wstring_view baseName, std::wstring_view extension)
{
    SYSTEMTIME now;
    ::GetLocalTime(&now);
    const std::wstring base(baseName);
    std::wstring path(directory);
    // Every field is zero-padded: minute 5 prints "05" and millisecond 7 prints "007".
    path += formatWideString(L"%s_%02d-%02d-%02d_%02d-%02d-%02d-%03d", base.c_str(), now.wYear, now.wMonth, now.wDay,
                             now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    path += L'.';
    path += extension;
    // Expansion comes last, so a variable that starts the directory, such as %Log%\, is resolved.
    expandVariable(path);
    return path;
}

std::wstring getDirectory(std::wstring_view path)
{
    const size_t separator = path.find_last_of(L'\\');
    // A path without a backslash gives an empty directory, not ".".
    return separator == std::wstring_view::npos ? std::wstring() : std::wstring(path.substr(0, separator));
}

std::wstring getTitle(std::wstring_view path)
{
    const std::wstring_view name = fileNameOf(path);
    // Without a dot, npos keeps the whole name. "a.b.txt" gives "a.b".
    return std::wstring(name.substr(0, name.find_last_of(L'.')));
}

std::wstring getExtension(std::wstring_view path)
{
    const std::wstring_view name = fileNameOf(path);
    // Only dots in the file name count, never in folder names. "x.tar.GZ" gives "gz".
    const size_t dot = name.find_last_of(L'.');
    if (dot == std::wstring_view::npos) {
        return {};
    }
    std::wstring extension(name.substr(dot + 1));
    toLowerAscii(extension);
    return extension;
}

bool isSafeFileName(std::wstring_view name)
{
    // Names made of dots and spaces only, such as "." or ". .", are refused.
    if (name.empty() || name.find_first_not_of(L". ") == std::wstring_view::npos) {
        return false;
    }
    for (const wchar_t c : name) {
        // Codes below 0x20 and 0x7F are control characters. The listed ones cannot appear in
        // Windows file names.
        if (c < 0x20 || c == 0x7F || std::wstring_view(L"<>:\"/\\|?*").find(c) != std::wstring_view::npos) {
            return false;
        }
    }
    return !isReservedDeviceName(name);
}

std::vector<std::wstring> getFilterExtensionList(const wchar_t* filter)
{
    std::vector<std::wstring> list;
    // Returning false visits every pattern of every pair.
    forEachPattern(filter, [&](int, std::wstring_view pattern) {
        std::wstring extension = patternExtension(pattern);
        if (!extension.empty()) {
            list.push_back(std::move(extension));
        }
        return false;
    });
    return list;
}

std::wstring getFilterExtension(const wchar_t* filter, int index)
{
    std::wstring result;
    forEachPattern(filter, [&](int pair, std::wstring_view pattern) {
        if (pair == index) {
            result = patternExtension(pattern);
        }
        // Stops at the first pattern of the wanted pair that has an extension, or once past that
        // pair. Index 1 of projectFileFilter gives empty because "*.*" has no extension.
        return !result.empty() || pair > index;
    });
    return result;
}

int findFilterIndex(const wchar_t* filter, std::wstring_view fileName)
{
    // Example: "a.PNG" gives "*.png". A name without an extension gives "*.", which matches none
    // of the built-in filters.
    const std::wstring wanted = L"*." + getExtension(fileName);
    int found = 0;
    forEachPattern(filter, [&](int pair, std::wstring_view pattern) {
        std::wstring lower(pattern);
        toLowerAscii(lower);
        // The pattern is lower-cased too, so "*.PNG" in a filter still matches.
        if (lower == wanted) {
            // Pairs count from 0 but the result counts from 1, which leaves 0 for "not found".
            // pngFileFilter with "x.png" gives 1.
            found = pair + 1;
        }
        return found != 0;
    });
    return found;
}

} // namespace System::FileName
