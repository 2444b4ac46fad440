#pragma once

// The build machine's own media tools (ffmpeg, ffprobe), run from a test under Wine: they write
// and read media files independently of the program.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace HostTools {

// The host's path of a file of the Wine prefix; empty when not under Wine.
inline std::string hostPath(const std::filesystem::path& path)
{
    using Convert = char*(CDECL*)(const wchar_t*);
    const auto convert =
        reinterpret_cast<Convert>(::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
    if (convert == nullptr) {
        return {};
    }
    char* converted = convert(std::filesystem::absolute(path).wstring().c_str());
    if (converted == nullptr) {
        return {};
    }
    std::string result(converted);
    ::HeapFree(::GetProcessHeap(), 0, converted);
    return result;
}

// Whether the host tool exists (tools/setup.sh installs ffmpeg).
inline bool hasTool(const char* name)
{
    return std::filesystem::exists(std::filesystem::path(L"Z:\\usr\\bin") / name);
}

// Runs /usr/bin/<tool> with the arguments and waits; its exit code (-1 when it did not start).
// Wine splits the arguments at blanks and passes quotes on as they are: no argument may hold a
// blank or a quote.
inline int run(const std::string& tool, const std::string& arguments)
{
    std::string command = "/usr/bin/" + tool + " " + arguments;
    STARTUPINFOA startup{};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process{};
    if (!::CreateProcessA(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                          &startup, &process)) {
        return -1;
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process.hProcess, &code);
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return static_cast<int>(code);
}

// The first frame of a movie as ffmpeg decodes it: RGB, three bytes a pixel, top row first.
inline std::vector<uint8_t> firstFrameRgb(const std::filesystem::path& movie, const std::filesystem::path& scratch)
{
    std::filesystem::remove(scratch);
    const int code = run("ffmpeg", "-v error -y -i " + hostPath(movie) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 " +
                                       hostPath(scratch));
    EXPECT_EQ(code, 0) << "ffmpeg decoding " << movie.string();
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// biHeight of the first stream format of an AVI (positive: bottom-up rows).
inline int32_t aviPictureHeight(const std::filesystem::path& movie)
{
    std::ifstream in(movie, std::ios::binary);
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const size_t format = bytes.find("strf");
    if (format == std::string::npos || format + 8 + 12 > bytes.size()) {
        return 0;
    }
    int32_t height = 0;
    std::memcpy(&height, bytes.data() + format + 8 + 8, 4);
    return height;
}

} // namespace HostTools
