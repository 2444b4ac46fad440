#include "dialog/CacheSizeDialog.h"

#include "dialog/EditDialogFixture.h"
#include "plugin/InputService.h"
#include "support/MediaFileWriter.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

class RealInputCacheSizeDialog : public DialogTest::EditDialogFixture {
protected:
    RealInputCacheSizeDialog() : inputHolder_(std::make_unique<System::SingletonHolder<Plugin::InputService>>()) {}

    static Plugin::InputService& input() { return *System::Singleton<Plugin::InputService>::instance; }

    // Opens sounds 0 to count - 1 in that order through the open-file cache (the last is the most
    // recently used) and keeps only weak references: a file the cache lets go is closed.
    std::vector<std::weak_ptr<Plugin::InputFile>> openSounds(int count)
    {
        std::vector<std::weak_ptr<Plugin::InputFile>> files;
        const TestMedia::Bytes sound = TestMedia::makeWave({}, TestMedia::Bytes(400, 0));
        for (int i = 0; i < count; ++i) {
            const std::filesystem::path path = install.data() / (L"sound" + std::to_wstring(i) + L".wav");
            TempInstall::write(path, TestMedia::toString(sound));
            files.push_back(input().getInputFile(path.wstring(), Plugin::MediaType::audio));
            EXPECT_FALSE(files.back().expired()) << i;
        }
        return files;
    }

private:
    std::unique_ptr<System::SingletonHolder<Plugin::InputService>> inputHolder_;
};

} // namespace

TEST_F(RealInputCacheSizeDialog, LoweringTheFileHandleCountClosesTheLeastRecentlyUsedFiles)
{
    const std::vector<std::weak_ptr<Plugin::InputFile>> files = openSounds(8);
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
    EXPECT_EQ(input().getFileHandleCache().getCount(), 5u);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(files[i].expired(), i < 3) << i;
    }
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
