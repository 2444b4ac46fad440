#include "dialog/CacheSizeDialog.h"

#include "dialog/EditDialogFixture.h"
#include "plugin/InputService.h"
#include "support/MediaFileWriter.h"

#include <gtest/gtest.h>

#include <list>

using Support::DialogDriver;

namespace {

class RealInputCacheSizeDialog : public DialogTest::EditDialogFixture {
protected:
    RealInputCacheSizeDialog() : inputHolder_(std::make_unique<System::SingletonHolder<Plugin::InputService>>()) {}

    static Plugin::InputService& input() { return *System::Singleton<Plugin::InputService>::instance; }

    // Opens sounds 0 to count - 1 in that order through the open-file cache; the last is the most
    // recently used.
    std::vector<std::wstring> openSounds(int count)
    {
        std::vector<std::wstring> names;
        const TestMedia::Bytes sound = TestMedia::makeWave({}, TestMedia::Bytes(400, 0));
        for (int i = 0; i < count; ++i) {
            const std::filesystem::path path = install.data() / (L"sound" + std::to_wstring(i) + L".wav");
            TempInstall::write(path, TestMedia::toString(sound));
            names.push_back(path.wstring());
            EXPECT_NE(input().getInputFile(names.back(), Plugin::MediaType::audio), nullptr) << i;
        }
        return names;
    }

private:
    std::unique_ptr<System::SingletonHolder<Plugin::InputService>> inputHolder_;
};

} // namespace

TEST_F(RealInputCacheSizeDialog, LoweringTheFileHandleCountClosesTheLeastRecentlyUsedFiles)
{
    const std::vector<std::wstring> names = openSounds(8);
    ASSERT_EQ(input().getFileHandleCache().getCount(), 8u);
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"settings-cache.png");
            const HWND handles = DialogDriver::findChildren(dialog, L"Edit").back();
            EXPECT_EQ(DialogTest::windowText(handles), L"20");
            DialogTest::replaceText(handles, L"4");
            DialogTest::pressKey(VK_RETURN);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (5 - 200)");
            DialogTest::replaceText(DialogDriver::findChildren(dialog, L"Edit").back(), L"5");
            DialogTest::pressKey(VK_RETURN);
        },
    });
    ASSERT_TRUE(Dialog::CacheSizeDialog(L"キャッシュサイズの設定").show());
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(input().getFileHandleMax(), 5);
    // Keys are the name and the media kind asked for (2: audio).
    std::list<std::wstring> kept;
    for (int i = 7; i >= 3; --i) {
        kept.push_back(names[i] + L"|2");
    }
    EXPECT_EQ(input().getFileHandleCache().getKeys(), kept);
}

TEST_F(RealInputCacheSizeDialog, CancelChangesNothing)
{
    openSounds(8);
    DialogDriver driver({
        [&](HWND dialog) {
            for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
                DialogTest::replaceText(edit, L"6");
            }
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    EXPECT_FALSE(Dialog::CacheSizeDialog(L"キャッシュサイズの設定").show());
    EXPECT_EQ(input().getFileHandleMax(), 20);
    EXPECT_EQ(input().getFileHandleCache().getCount(), 8u);
}
