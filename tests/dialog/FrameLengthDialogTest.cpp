/*
 * Tests the length dialog that converts between seconds and frames. It first calls the conversions
 * directly at 30000/1001 frames per second. It then drives the live dialog opened by
 * Edit::EditCommand::jumpToTime, where typing in one field rewrites the other and Enter moves the
 * scene's cursor frame. The fixture sets the scene's rate and a cursor at frame 3 before each
 * test.
 */
#include "dialog/FrameLengthDialog.h"

#include "dialog/EditDialogFixture.h"
#include "edit/EditCommand.h"

#include <gtest/gtest.h>

using Support::DialogDriver;

TEST(FrameLengthDialog, ConvertsThroughTheFrameRate)
{
    // 30000/1001 is about 29.97 frames per second, so 60 frames is 60 × 1001 / 30000 = 2.002
    // seconds.
    const Dialog::FrameLengthDialog ntsc(L"", 30000, 1001);
    const struct {
        const wchar_t* frames;
        const wchar_t* seconds;
    } toSeconds[] = {
        {L"60", L"2.002"}, {L"0", L"0"}, {L" 30x", L"1.001"}, {L"abc", L""}, {L"", L""}, {L"99999999999", L""},
    };
    // Unreadable frame text, or text beyond int, gives an empty seconds string.
    for (const auto& c : toSeconds) {
        EXPECT_EQ(ntsc.framesToSeconds(c.frames), c.seconds) << c.frames;
    }
    const struct {
        const wchar_t* seconds;
        const wchar_t* frames;
    } toFrames[] = {
        {L"2", L"60"},                        // 59.94 rounded
        {L"2.002", L"60"},                    // exact
        {L"1.5s", L"45"},                     // 44.955, the letters after the number ignored
        {L"x", L""},       {L"1e300", L"0"},  // beyond int
        {L"nan", L"0"},    {L"-0.05", L"-1"}, // -1.4985
    };
    // A result beyond int or a NaN gives 0, while unreadable seconds text gives an empty string.
    for (const auto& c : toFrames) {
        EXPECT_EQ(ntsc.secondsToFrames(c.seconds), c.frames) << c.seconds;
    }
}

namespace {

class RealInputFrameLengthDialog : public DialogTest::EditDialogFixture {
protected:
    RealInputFrameLengthDialog()
    {
        // Cursor frame 3 at this rate opens the seconds field at 3 × 1001 / 30000 = 0.1001.
        scene().videoRate = 30000;
        scene().videoScale = 1001;
        scene().editState.cursorFrame = 3;
    }
};

// The seconds and the frames field, in that order.
std::pair<HWND, HWND> lengthFields(HWND dialog)
{
    const std::vector<HWND> edits = DialogDriver::findChildren(dialog, L"Edit");
    // at throws if fewer than two edits were found rather than reading past the vector.
    EXPECT_EQ(edits.size(), 2u);
    return {edits.at(0), edits.at(1)};
}

} // namespace

TEST_F(RealInputFrameLengthDialog, TypingIntoOneFieldRewritesTheOtherWithoutEcho)
{
    HWND seconds = nullptr;
    HWND frames = nullptr;
    DialogDriver driver({
        [&](HWND dialog) {
            std::tie(seconds, frames) = lengthFields(dialog);
            EXPECT_EQ(DialogTest::windowText(dialog), L"指定時間に移動");
            // There is no OK button, so Enter is the only way to accept, as the last step does.
            EXPECT_EQ(DialogDriver::findChild(dialog, Dialog::DialogTemplate::okId), nullptr);
            EXPECT_EQ(DialogTest::windowText(frames), L"3");
            EXPECT_EQ(DialogTest::windowText(seconds), L"0.1001");
            DialogTest::replaceText(frames, L"60");
        },
        [&](HWND dialog) {
            saveShot(dialog, L"frame-length.png");
            EXPECT_EQ(DialogTest::windowText(seconds), L"2.002");
            DialogTest::replaceText(seconds, L"2");
        },
        [&](HWND) {
            EXPECT_EQ(DialogTest::windowText(frames), L"60");
            // Not rewritten from the 60 frames (which would read 2.002).
            EXPECT_EQ(DialogTest::windowText(seconds), L"2");
            // Appending x leaves frames at 60, since letters after the number are ignored.
            DialogTest::typeText(L"x");
        },
        [&](HWND) {
            EXPECT_EQ(DialogTest::windowText(frames), L"60") << "2x reads as 2";
            DialogTest::replaceText(seconds, L"abc");
        },
        [&](HWND) {
            // Unreadable seconds clear the frames field instead of keeping the last value.
            EXPECT_EQ(DialogTest::windowText(frames), L"");
            DialogTest::replaceText(seconds, L"4.004");
        },
        [&](HWND) {
            // 4.004 seconds at this rate is exactly 120 frames, which Enter then applies to the
            // cursor.
            EXPECT_EQ(DialogTest::windowText(frames), L"120");
            DialogTest::pressKey(VK_RETURN);
        },
    });
    Edit::EditCommand::jumpToTime();
    EXPECT_EQ(driver.getStepCount(), 6u);
    EXPECT_EQ(scene().editState.cursorFrame, 120);
}

TEST_F(RealInputFrameLengthDialog, AnUnreadableLengthIsRefusedAndCancelChangesNothing)
{
    DialogDriver driver({
        [&](HWND dialog) {
            const auto [seconds, frames] = lengthFields(dialog);
            DialogTest::replaceText(seconds, L"abc");
            DialogTest::pressKey(VK_RETURN);
        },
        [&](HWND dialog) {
            // The seconds field is submitted first.
            ASSERT_FALSE(tooltips.tips.empty());
            // rfind at position 0 only checks that the tip starts with the message, whatever
            // follows it.
            EXPECT_EQ(tooltips.tips.back().text.rfind(L"値が不正です", 0), 0u);
            DialogTest::pressKey(VK_ESCAPE);
        },
    });
    Edit::EditCommand::jumpToTime();
    EXPECT_EQ(driver.getStepCount(), 2u);
    EXPECT_EQ(scene().editState.cursorFrame, 3);
}
