/*
 * File helpers for tests. TempFolder creates a new folder under the system temporary folder, named
 * from the process id and a counter, and deletes it with its contents when destroyed. The free
 * functions write and read whole files as binary and check whether a path exists.
 */
#pragma once

#include "system/Log.h"

#include <windows.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace TestFiles {

// A fresh folder under the temporary folder, removed with everything in it at the end.
class TempFolder {
public:
    TempFolder()
    {
        // One counter for the whole process keeps two folders in one process apart; the process id
        // keeps separate processes apart.
        static std::atomic<int> counter{0};
        wchar_t base[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, base);
        path = std::wstring(base) + L"sorvel-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" +
               std::to_wstring(counter++);
        // Clears a folder of the same name left behind earlier before creating it fresh.
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder()
    {
        // The error_code overload keeps the destructor from throwing when removal fails.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::wstring file(const std::wstring& name) const { return path + L"\\" + name; }

    std::wstring path;
};

inline void writeBytes(const std::wstring& path, const std::string& bytes)
{
    std::ofstream out(std::filesystem::path(path), std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readBytes(const std::wstring& path)
{
    std::ifstream in(std::filesystem::path(path), std::ios::binary);
    // A file that cannot be opened gives an empty string.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline bool exists(const std::wstring& path)
{
    // Also true for folders.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Captures every log line ("LEVEL|place|message") while it lives.

} // namespace TestFiles
