// The file list a file dragged out of the explorer's own list carries, read back as a drop target
// reads it: through the shell's own reader of dropped files.
#include "control/FileDropData.h"

#include <gtest/gtest.h>
#include <shellapi.h>

#include <string>
#include <vector>

namespace {

// Asks for CF_HDROP in global memory, counts the names, then copies each one out. If GetData fails
// it returns an empty list, so a refused read shows up as a mismatch in the comparison.
std::vector<std::wstring> droppedNames(IDataObject& data)
{
    FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium{};
    if (data.GetData(&format, &medium) != S_OK) {
        return {};
    }
    std::vector<std::wstring> names;
    const auto drop = static_cast<HDROP>(medium.hGlobal);
    // With index 0xFFFFFFFF, DragQueryFileW returns how many files the drop holds instead of
    // copying a name.
    const UINT count = ::DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
        // With a null buffer the call returns the name's length without its terminator. The string
        // is sized to that length, and the second call is given one more character so the
        // terminating null fits past the string's end.
        std::wstring name(::DragQueryFileW(drop, i, nullptr, 0), L'\0');
        ::DragQueryFileW(drop, i, name.data(), static_cast<UINT>(name.size() + 1));
        names.push_back(name);
    }
    ::ReleaseStgMedium(&medium);
    return names;
}

TEST(FileDropDataTest, TheDroppedFilesReadBackAsTheyWereNamed)
{
    // The first case is a plain path. The second has non-ASCII text, spaces, brackets, ';', '=',
    // '|' and an embedded newline. The third has over 2000 characters. Each list must come back
    // unchanged and in order.
    const std::vector<std::vector<std::wstring>> cases = {
        {L"C:\\clips\\blue.png"},
        {L"Z:\\素材 [1]\\a;b=[1].wav", L"C:\\x|y\\line\nbreak.mp4"},
        {std::wstring(L"C:\\") + std::wstring(2000, L'a') + L".avi"},
    };
    for (const auto& paths : cases) {
        const auto data = Control::createFileDropData(paths);
        EXPECT_EQ(droppedNames(*data.Get()), paths);
        // Every read hands out a copy of its own.
        EXPECT_EQ(droppedNames(*data.Get()), paths);
    }
}

TEST(FileDropDataTest, OnlyTheFileListIsOffered)
{
    const auto data = Control::createFileDropData({L"C:\\clip.avi"});
    FORMATETC files{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    EXPECT_EQ(data->QueryGetData(&files), S_OK);
    // Each entry differs from the offered format in one field only (clipboard format, storage
    // medium or aspect), and QueryGetData and GetData must refuse every one.
    for (FORMATETC other : {FORMATETC{CF_UNICODETEXT, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL},
                            FORMATETC{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_ISTREAM},
                            FORMATETC{CF_HDROP, nullptr, DVASPECT_THUMBNAIL, -1, TYMED_HGLOBAL}}) {
        EXPECT_NE(data->QueryGetData(&other), S_OK);
        STGMEDIUM medium{};
        EXPECT_NE(data->GetData(&other, &medium), S_OK);
    }
    Microsoft::WRL::ComPtr<IEnumFORMATETC> formats;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC listed{};
    ULONG count = 0;
    // The enumerator must yield exactly one entry, CF_HDROP, and then report S_FALSE.
    ASSERT_EQ(formats->Next(1, &listed, &count), S_OK);
    EXPECT_EQ(listed.cfFormat, CF_HDROP);
    EXPECT_EQ(formats->Next(1, &listed, &count), S_FALSE);
}

} // namespace
