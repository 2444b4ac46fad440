#pragma once

#include "system/FileName.h"
#include "system/Text.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>

// A fresh fake installation for one test: a folder standing for the exe's folder with a "data"
// folder beside it, so %AppInstall% and %AppData% point into the test's own files.
class TempInstall {
public:
    TempInstall()
    {
        wchar_t temp[MAX_PATH];
        ::GetTempPathW(MAX_PATH, temp);
        static int serial = 0;
        folder_ = std::filesystem::path(temp) /
                  (L"sorvel-test-" + std::to_wstring(::GetCurrentProcessId()) + L"-" + std::to_wstring(++serial));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_ / L"data");
        System::FileName::initializeVariableList(folder_.wstring());
    }
    TempInstall(const TempInstall&) = delete;
    TempInstall& operator=(const TempInstall&) = delete;
    ~TempInstall()
    {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }

    std::filesystem::path install() const { return folder_; }
    std::filesystem::path data() const { return folder_ / L"data"; }

    static void write(const std::filesystem::path& path, const std::string& bytes)
    {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    static std::string read(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

private:
    std::filesystem::path folder_;
};
