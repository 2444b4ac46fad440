/*
 * Decides which folders a library may be loaded from, loads it with a restricted DLL search, and
 * runs the plug-in protocol: load, the optional "InitializePlugin", the kind's table getter, and
 * on destruction "UninitializePlugin". All plug-in calls made through call() share the atomic
 * faulted_ flag, which callPluginProc sets on a fault. Once it is set, both the failing
 * constructor and the destructor release the module handle instead of freeing it, so the library
 * stays mapped. It also copies text and filter strings out of a plug-in's table.
 */
#include "plugin/PluginLibrary.h"

#include "system/Exception.h"
#include "system/FileName.h"
#include "system/Log.h"

#include <shlwapi.h>

#include <exception>

namespace Plugin {

namespace {

// Resolves ".", ".." and doubled separators; empty when the system cannot.
std::wstring makeFullPath(const std::wstring& path)
{
    // Called with a size of 0, GetFullPathNameW returns the buffer size including the terminator;
    // the second call returns the length without it. A length of size or more means the result no
    // longer fits.
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) {
        return {};
    }
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) {
        return {};
    }
    full.resize(length);
    return full;
}

bool isInsideFolder(const std::wstring& path, std::wstring folder)
{
    // For example, "C:\App\" is trimmed to "C:\App" (6 characters); "C:\App\x.dll" then passes
    // because it is longer than 7 characters and holds "\" at index 6. Only the first 6 characters
    // are compared, ignoring case. The folder itself, or the folder followed by "\", returns
    // false.
    while (!folder.empty() && folder.back() == L'\\') {
        folder.pop_back();
    }
    if (folder.empty() || path.size() <= folder.size() + 1 || path[folder.size()] != L'\\') {
        return false;
    }
    return ::CompareStringOrdinal(path.data(), static_cast<int>(folder.size()), folder.data(),
                                  static_cast<int>(folder.size()), TRUE) == CSTR_EQUAL;
}

} // namespace

bool isLibraryPathAllowed(const std::wstring& path)
{
    // Relative paths are rejected before resolution, so they never resolve against the current
    // folder.
    if (path.empty() || ::PathIsRelativeW(path.c_str())) {
        return false;
    }
    const std::wstring full = makeFullPath(path);
    if (full.empty()) {
        return false;
    }
    // The application folder itself only: the data folder may live below it.
    const std::wstring application = makeFullPath(System::FileName::makeExpandedPath(L"%AppInstall%"));
    // With no further "\" after the folder, the file lies directly inside it: "C:\App\lua.dll"
    // passes, while "C:\App\data\x.dll" does not.
    if (isInsideFolder(full, application) && full.find(L'\\', application.size() + 1) == std::wstring::npos) {
        return true;
    }
    for (const wchar_t* variable : {L"%Plugin%", L"%Script%"}) {
        const std::wstring folder = System::FileName::makeExpandedPath(variable);
        // An expansion that returns the variable text unchanged is skipped instead of being
        // treated as a folder.
        if (folder != variable && isInsideFolder(full, makeFullPath(folder))) {
            return true;
        }
    }
    return false;
}

ModuleHandle loadLibrary(const std::wstring& path, const char* place)
{
    System::Log::infoW(place, L"LoadLibrary: %s", path.c_str());
    if (!isLibraryPathAllowed(path)) {
        throw System::Exception::fromMessageFormat(place, "library outside the application and plugin folders.",
                                                   L"Path: %s", path.c_str());
    }
    const HMODULE module =
        ::LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS);
    if (module == nullptr) {
        throw System::Exception::fromLastError("LoadLibrary", place);
    }
    return ModuleHandle(module);
}

ModuleHandle loadApplicationLibrary(const std::wstring& fileName, const char* place)
{
    return loadLibrary(System::FileName::makeExpandedPath(L"%AppInstall%") + L"\\" + fileName, place);
}

PluginLibrary::PluginLibrary(std::wstring path, const Kind& kind)
    : path_(std::move(path)), unloadPlace_(kind.unloadPlace), module_(loadLibrary(path_, kind.loadPlace))
{
    try {
        using InitializeProc = bool (*)(DWORD);
        const auto initializeProc =
            reinterpret_cast<InitializeProc>(::GetProcAddress(module_.get(), "InitializePlugin"));
        // A plug-in without "InitializePlugin" skips this step; one returning false fails the
        // load.
        if (initializeProc != nullptr && !call([&] { return initializeProc(hostVersion); },
                                               "(bool (*)(DWORD))initializeProc", kind.loadPlace, path_)) {
            throw System::Exception::fromMessageFormat(kind.loadPlace, "initialize plugin failed", L"Plugin: %s",
                                                       path_.c_str());
        }
        using GetTableProc = const void* (*)();
        const auto getTableProc = reinterpret_cast<GetTableProc>(::GetProcAddress(module_.get(), kind.getterName));
        if (getTableProc == nullptr) {
            throw System::Exception::fromLastError("GetProcAddress", kind.loadPlace);
        }
        table_ = call([&] { return getTableProc(); }, kind.getterCallee, kind.loadPlace, path_);
        if (table_ == nullptr) {
            throw System::Exception::fromMessageFormat(kind.loadPlace, "plugin table not found", L"Plugin: %s",
                                                       path_.c_str());
        }
    } catch (...) {
        // Without a fault, module_ unwinds normally and FreeLibrary runs without
        // "UninitializePlugin".
        if (faulted_.load()) {
            // Freeing would run the plug-in's detach code once more.
            module_.release();
        }
        throw;
    }
}

PluginLibrary::~PluginLibrary()
{
    if (!module_) {
        return;
    }
    if (faulted_.load()) {
        module_.release();
        return;
    }
    using UninitializeProc = void (*)();
    const auto uninitializeProc =
        reinterpret_cast<UninitializeProc>(::GetProcAddress(module_.get(), "UninitializePlugin"));
    if (uninitializeProc == nullptr) {
        return;
    }
    try {
        // This call bypasses call(), so a fault here releases the module through the catch below
        // without setting faulted_. The std::exception branch lets ModuleHandle free the library
        // afterwards.
        callPluginProc([&] { uninitializeProc(); }, "(void (*)())uninitializeProc", unloadPlace_);
    } catch (const System::Exception&) {
        // Logged when it was made. Nothing but a fault can come out of this call.
        module_.release();
    } catch (const std::exception& error) {
        System::Log::error(unloadPlace_, "%s", error.what());
    }
}

void PluginLibrary::throwDisabled(const char* place, const std::wstring& pluginName)
{
    throw System::Exception::fromMessageFormat(place, "plugin disabled after a crash.", L"Plugin: %s",
                                               pluginName.c_str());
}

std::wstring copyTableText(const wchar_t* text)
{
    return text ? std::wstring(text) : std::wstring();
}

std::wstring copyTableFilter(const wchar_t* filter)
{
    std::wstring copy;
    if (!filter) {
        return copy;
    }
    // For "a\0b\0\0" the loop copies "a\0b\0", keeping each entry's NUL and dropping the closing
    // one; "\0" alone gives an empty copy, and so do 65536 characters without a double NUL.
    constexpr size_t limit = 65536;
    for (size_t i = 0; i < limit; ++i) {
        if (filter[i] == L'\0' && (i == 0 || filter[i - 1] == L'\0')) {
            return copy;
        }
        copy.push_back(filter[i]);
    }
    return {};
}

} // namespace Plugin
