#pragma once

#include <string>
#include <string_view>
#include <vector>

// Which old log files the logger removes: only the files it names itself
// ("sorvel2_YYYY-MM-DD_hh-mm-ss-mmm.log"), oldest first by their time stamp, never the open one.
namespace System::LogFilePruning {

// The time-stamp part when the bare file name is one of the logger's own, else empty.
std::wstring_view getTimeStamp(std::wstring_view fileName);

// Of the bare file names, those to delete so that the open file and at most maxFileNum - 1
// others (the newest) stay.
std::vector<std::wstring> selectFilesToDelete(const std::vector<std::wstring>& fileNames, int maxFileNum,
                                              const std::wstring& openFileName);

} // namespace System::LogFilePruning
