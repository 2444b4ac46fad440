/*
 * Recognises the logger's own file names by a fixed prefix, suffix and stamp shape, and picks the
 * oldest of them for deletion. getTimeStamp serves selectFilesToDelete both as the filter and as
 * the sort key; the selection keeps the newest names and returns the rest.
 */
#include "system/LogFilePruning.h"

#include <algorithm>
#include <cwctype>

namespace System::LogFilePruning {

namespace {

constexpr std::wstring_view prefix = L"sorvel2_";
constexpr std::wstring_view suffix = L".log";
constexpr std::wstring_view stampPattern = L"dddd-dd-dd_dd-dd-dd-ddd";

bool equalsIgnoringAsciiCase(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) {
               return std::towlower(x) == std::towlower(y);
           });
}

} // namespace

// The returned view points into fileName, so it lives only as long as that text. The prefix and
// suffix match in any case; each d in the pattern needs a digit, and every other character must
// match exactly.
std::wstring_view getTimeStamp(std::wstring_view fileName)
{
    if (fileName.size() != prefix.size() + stampPattern.size() + suffix.size() ||
        !equalsIgnoringAsciiCase(fileName.substr(0, prefix.size()), prefix) ||
        !equalsIgnoringAsciiCase(fileName.substr(fileName.size() - suffix.size()), suffix)) {
        return {};
    }
    const std::wstring_view stamp = fileName.substr(prefix.size(), stampPattern.size());
    for (size_t i = 0; i < stamp.size(); ++i) {
        const bool digit = stamp[i] >= L'0' && stamp[i] <= L'9';
        if (stampPattern[i] == L'd' ? !digit : stamp[i] != stampPattern[i]) {
            return {};
        }
    }
    return stamp;
}

std::vector<std::wstring> selectFilesToDelete(const std::vector<std::wstring>& fileNames, int maxFileNum,
                                              const std::wstring& openFileName)
{
    std::vector<std::wstring> candidates;
    for (const std::wstring& name : fileNames) {
        if (!getTimeStamp(name).empty() && !equalsIgnoringAsciiCase(name, openFileName)) {
            candidates.push_back(name);
        }
    }
    // Fixed-width stamps: text order is time order. Newest first.
    std::sort(candidates.begin(), candidates.end(),
              [](const std::wstring& a, const std::wstring& b) { return getTimeStamp(a) > getTimeStamp(b); });
    // With a maxFileNum of 5 and 7 candidates, the newest 4 are kept and the 3 oldest are
    // returned; a maxFileNum of 1 or less keeps none.
    const size_t keep = static_cast<size_t>(std::max(maxFileNum - 1, 0));
    if (candidates.size() <= keep) {
        return {};
    }
    return {candidates.begin() + static_cast<std::ptrdiff_t>(keep), candidates.end()};
}

} // namespace System::LogFilePruning
