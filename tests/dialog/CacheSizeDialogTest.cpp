/*
 * Tests CacheSizeDialog against the live caches from MediaDialogFixture. The dialog shows seven
 * edit fields and rejects an out-of-range value with a tooltip while staying open. On OK it
 * applies the sizes to the image, audio, waveform, model and VRAM caches, to the file handle limit
 * and to the player's buffer time. The first test fills the image cache and opens sounds through
 * the open-file cache before the dialog runs, so it can see that shrinking sizes evicts at once.
 * Cancel must leave every value at its default.
 */
#include "dialog/CacheSizeDialog.h"

#include "dialog/MediaDialogFixture.h"
#include "render/PlaybackService.h"
#include "support/MediaFileWriter.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

namespace {

class RealInputCacheSizeDialog : public DialogTest::MediaDialogFixture {
protected:
    // Opens sounds 0 to count - 1 in that order through the open-file cache (the last is the most
    // recently used) and keeps only weak references: a file the cache lets go is closed.
    std::vector<std::weak_ptr<Plugin::InputFile>> openSounds(int count)
    {
        std::vector<std::weak_ptr<Plugin::InputFile>> files;
        // Every file gets the same small wave, built from 400 zero bytes.
        const TestMedia::Bytes sound = TestMedia::makeWave({}, TestMedia::Bytes(400, 0));
        for (int i = 0; i < count; ++i) {
            const std::filesystem::path path = install.data() / (L"sound" + std::to_wstring(i) + L".wav");
            TempInstall::write(path, TestMedia::toString(sound));
            files.push_back(input().getInputFile(path.wstring(), Plugin::MediaType::audio));
            // Each file must still be alive right after opening, or the later expiry checks would
            // prove nothing.
            EXPECT_FALSE(files.back().expired()) << i;
        }
        return files;
    }

    // 210 pictures of 512 x 256 x 4 bytes: 105 MiB in the image cache.
    static void fillImageCache()
    {
        for (int file = 0; file < 21; ++file) {
            for (int frame = 0; frame < FakeMedia::frames; ++frame) {
                const std::wstring name = L"C:\\big" + std::to_wstring(file) + L".fake";
                // frame / videoRate turns the frame index into a time in seconds. Each distinct
                // file name gives its own set of entries.
                ASSERT_NE(caches().getImageCache().getMovieFrame(name, 0, frame / double(FakeMedia::videoRate)),
                          nullptr);
            }
        }
    }

    static std::vector<std::wstring> fieldTexts(HWND dialog)
    {
        std::vector<std::wstring> texts;
        for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
            texts.push_back(DialogTest::windowText(edit));
        }
        return texts;
    }

    Render::PlayerConfig player;
};

} // namespace

TEST_F(RealInputCacheSizeDialog, NewSizesEvictAtOnceAndFewerFileHandlesCloseTheLeastRecentlyUsedFiles)
{
    fillImageCache();
    const std::vector<std::weak_ptr<Plugin::InputFile>> files = openSounds(8);
    Cache::ImageCache& images = caches().getImageCache();
    // 105 MiB fits the default 768 MB image cache, so nothing has been evicted yet.
    ASSERT_EQ(images.preload().getEntryCount(), 210u);
    const int memory = settings().system.installedMemoryMb;
    DialogDriver driver({
        [&](HWND dialog) {
            saveShot(dialog, L"settings-cache.png");
            EXPECT_EQ(captions(dialog),
                      (std::vector<std::wstring>{L"画像キャッシュサイズ [MB]", L"音声キャッシュサイズ [MB]",
                                                 L"音声波形キャッシュサイズ [MB]", L"モデルデータキャッシュサイズ [MB]",
                                                 L"VRAMデータキャッシュサイズ [MB]", L"ファイルハンドルキャッシュ数",
                                                 L"プレビュー再生のバッファリング時間 [ms]"}));
            EXPECT_EQ(fieldTexts(dialog),
                      (std::vector<std::wstring>{L"768", L"64", L"64", L"64", L"384", L"20", L"500"}));
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[0], L"99");
            // 99 is below the image minimum of 100 and 4 is below the handle minimum of 5. Only
            // the first bad field gets a tooltip, so it takes several rounds to reach a valid
            // submission.
            DialogTest::replaceText(edits[5], L"4");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 1u);
            // The image cache's upper limit is the installed memory in MB.
            EXPECT_EQ(tooltips.tips[0].text, L"値が不正です (100 - " + std::to_wstring(memory) + L")");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[0], L"100");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 2u);
            EXPECT_EQ(tooltips.tips[1].text, L"値が不正です (5 - 200)");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            DialogTest::replaceText(edits[5], L"5");
            // With the handle field valid, the buffer time of 99 ms, below its minimum of 100, is
            // the next failure.
            DialogTest::replaceText(edits[6], L"99");
            clickOk(dialog);
        },
        [&](HWND dialog) {
            ASSERT_EQ(tooltips.tips.size(), 3u);
            EXPECT_EQ(tooltips.tips[2].text, L"値が不正です (100 - 30000)");
            const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
            // A VRAM size of 0 is accepted, and 30000 is the buffer time's upper limit.
            const wchar_t* values[] = {L"100", L"10", L"20", L"30", L"0", L"5", L"30000"};
            for (size_t i = 0; i < edits.size(); ++i) {
                DialogTest::replaceText(edits[i], values[i]);
            }
            clickOk(dialog);
        },
    });
    ASSERT_TRUE(Dialog::CacheSizeDialog(L"キャッシュサイズの設定", player).show());
    EXPECT_EQ(driver.getStepCount(), 4u);
    EXPECT_EQ(player.bufferTimeMs, 30000);
    EXPECT_EQ(images.getCacheSize(), 100);
    EXPECT_EQ(caches().getAudioCache().getCacheSize(), 10);
    EXPECT_EQ(caches().getWaveformCache().getCacheSize(), 20);
    EXPECT_EQ(caches().getModelCache().getCacheSize(), 30);
    EXPECT_EQ(caches().getVramCache().getCacheSize(), 0);
    // Shrinking to 100 MB evicts at once. Each entry is 0.5 MiB, so 210 entries make 105 MiB, and
    // dropping 10 leaves 200 entries, exactly 100 MiB.
    EXPECT_LE(images.preload().getTotal(), int64_t(100) << 20);
    EXPECT_EQ(images.preload().getEntryCount(), 200u);
    EXPECT_EQ(input().getFileHandleMax(), 5);
    EXPECT_EQ(input().getFileHandleCache().getCount(), 5u);
    for (int i = 0; i < 8; ++i) {
        // With 5 handles kept, the three least recently opened sounds (0, 1 and 2) are closed, and
        // sounds 3 to 7 stay open.
        EXPECT_EQ(files[i].expired(), i < 3) << i;
    }
}

TEST_F(RealInputCacheSizeDialog, CancelChangesNothing)
{
    // The weak pointers are discarded; only the open-file cache's count is checked afterwards.
    openSounds(8);
    DialogDriver driver({
        [&](HWND dialog) {
            for (HWND edit : DialogDriver::findChildren(dialog, L"Edit")) {
                DialogTest::replaceText(edit, L"100");
            }
            // Escape cancels after every field was set to 100, so none of those values may be
            // applied.
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    EXPECT_FALSE(Dialog::CacheSizeDialog(L"キャッシュサイズの設定", player).show());
    EXPECT_EQ(player.bufferTimeMs, 500);
    EXPECT_EQ(caches().getImageCache().getCacheSize(), 768);
    EXPECT_EQ(caches().getVramCache().getCacheSize(), 384);
    EXPECT_EQ(input().getFileHandleMax(), 20);
    EXPECT_EQ(input().getFileHandleCache().getCount(), 8u);
}
