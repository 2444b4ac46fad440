/*
 * Checks that AviFileSaveDialog preselects the stored video and audio format names in its two
 * combo boxes, and that on OK it writes the selected names back. Each case runs the dialog once. A
 * DialogDriver step reads both selections and presses OK. An unknown name selects index 0, so the
 * strings that come back are the names of the first entries.
 */
#include "dialog/AviFileSaveDialog.h"

#include "dialog/DialogTestSupport.h"
#include "support/DialogDriver.h"

#include <gtest/gtest.h>

#include <string>

using Support::DialogDriver;

TEST(AviFileSaveDialog, StoredFormatsArePreselectedAndUnknownOnesBecomeTheFirst)
{
    DialogTest::OwnerWindow owner;
    const struct {
        std::wstring video;
        std::wstring audio;
        int videoIndex;
        int audioIndex;
        std::wstring storedVideo;
        std::wstring storedAudio;
    } cases[] = {
        {L"YUY2", L"PCM(float)32bit", 2, 1, L"YUY2", L"PCM(float)32bit"},
        {L"H264", L"", 0, 0, L"RGB24bit", L"PCM16bit"},
    };
    for (const auto& c : cases) {
        std::wstring video = c.video;
        std::wstring audio = c.audio;
        Dialog::AviFileSaveDialog dialog(L"AVIファイル出力");
        DialogDriver driver({
            [&](HWND window) {
                const std::vector<HWND> lists = DialogDriver::findChildren(window, L"ComboBox");
                ASSERT_EQ(lists.size(), 2u);
                EXPECT_EQ(::SendMessageW(lists[0], CB_GETCURSEL, 0, 0), c.videoIndex);
                EXPECT_EQ(::SendMessageW(lists[1], CB_GETCURSEL, 0, 0), c.audioIndex);
                DialogDriver::command(window, Dialog::DialogTemplate::okId);
            },
        });
        // show rewrites video and audio in place, which is why copies of the case strings are
        // passed.
        EXPECT_TRUE(dialog.show(owner.window, video, audio));
        EXPECT_EQ(video, c.storedVideo);
        EXPECT_EQ(audio, c.storedAudio);
    }
}
