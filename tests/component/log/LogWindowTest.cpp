/*
 * Checks the log window: how generated lambda names in logged places are shortened for display,
 * that new lines appear at the bottom in their level's colour, that a view scrolled up by the
 * wheel jumps back to the end when a line arrives, and that the context menu copies the lines as
 * CRLF text, oldest first, and clears them. The fixture builds the fonts, logger and log component
 * as singletons in that order and tears them down in reverse. Pixel checks capture the window and
 * compare the brightest pixel of a text row against a colour, with a tolerance.
 */
#include "../ServiceLoop.h"

#include "../../window/ClientPicture.h"
#include "../../window/MenuFixture.h"
#include "../../window/MenuItems.h"

#include "component/log/LogComponent.h"
#include "control/ControlFonts.h"
#include "system/Logger.h"
#include "system/Text.h"
#include "window/BaseMenu.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

using WindowTest::RealInput;

TEST(LogDisplayText, GeneratedLambdaNamesInPlacesAreShortened)
{
    // Each case pairs a raw log line with the wide text the view should show.
    const struct {
        const char* line;
        const wchar_t* shown;
    } cases[] = {
        {"[12/15 07:00:00] [ERROR] [App::run::<lambda_1a2b3c>::operator ()] failed",
         L"[12/15 07:00:00] [ERROR] [App::run::<lambda>] failed"},
        {"[A::<lambda_1>::operator ()::<lambda_2>::operator ()] x", L"[A::<lambda>::<lambda>] x"},
        // Without a generated name, or without the call operator, the text stays.
        {"a <lambda>::operator () b", L"a <lambda>::operator () b"},
        {"a <lambda_1> b", L"a <lambda_1> b"},
        {"plain line", L"plain line"},
        {"", L""},
    };
    // The streamed line names the failing case, since the cases share one loop.
    for (const auto& c : cases) {
        EXPECT_EQ(Component::makeLogDisplayText(c.line), c.shown) << c.line;
    }
}

// The log window over the whole main window with a fresh logger as the log sink.
class LogWindowFixture : public WindowTest::MenuFixture {
protected:
    // Colour that brightestOfRow returns when nothing brighter is found, so an empty row compares
    // equal to it exactly.
    static constexpr unsigned background = 0x202020;

    // The logger is emptied before the component is created, so no lines left by earlier tests
    // reach the view. The layout stretches the component over the whole 800 x 400 client area, and
    // updateLayout applies it.
    LogWindowFixture()
    {
        fonts_.emplace(L"IPAGothic");
        logger_.emplace();
        clearLines();
        resizeClient(800, 400);
        log_.emplace();
        auto& layout = log().layout;
        layout.area = 4;
        layout.left = 0.0f;
        layout.top = 0.0f;
        layout.right = 1.0f;
        layout.bottom = 1.0f;
        log().setVisible(true);
        service().updateLayout();
    }
    // Released in reverse of construction: the component goes before the logger and fonts that
    // existed when it was made.
    ~LogWindowFixture() override
    {
        log_.reset();
        logger_.reset();
        fonts_.reset();
    }

    static Component::LogComponent& log() { return System::Singleton<Component::LogComponent>::get(); }
    static System::Logger& logger() { return System::Singleton<System::Logger>::get(); }
    static void clearLines()
    {
        // Holds the logger's own mutex for the call.
        const std::lock_guard lock(logger().getMutex());
        logger().clearViewLines();
    }

    // The brightest pixel of the row of the view, counted from the bottom (0 = newest shown).
    static unsigned brightestOfRow(int row)
    {
        const Component::LogViewControl& view = log().view;
        RECT client{};
        ::GetClientRect(log().hwnd, &client);
        const WindowTest::ClientPicture shot(log().hwnd, client.right, client.bottom);
        // Row 0 ends at the view's bottom edge. With rect.y 10, height 380 and lineHeight 20, row
        // 1 ends at 370 and the scan covers y 350 to 369.
        const int bottom = view.rect.y + view.rect.height - row * view.lineHeight;
        unsigned best = background;
        int bestSum = -1;
        // The start is clamped to the view's top, so a partial top row scans only what lies inside
        // the view. If bottom is at or above rect.y, nothing is scanned and background is
        // returned.
        for (int y = std::max(bottom - view.lineHeight, view.rect.y); y < bottom; ++y) {
            for (int x = view.rect.x; x < view.rect.x + view.rect.width; ++x) {
                const unsigned pixel = shot.at(x, y);
                // Brightness is the plain sum of the three 8-bit channels, so white scores 765.
                const int sum = static_cast<int>((pixel >> 16) + ((pixel >> 8) & 0xFF) + (pixel & 0xFF));
                if (sum > bestSum) {
                    bestSum = sum;
                    best = pixel;
                }
            }
        }
        return best;
    }

    // Anti-aliasing reaches the full colour only in the strongest stems.
    static bool closeTo(unsigned pixel, unsigned colour)
    {
        for (int shift : {0, 8, 16}) {
            // Each channel may differ by at most 24. For example, 0xE0C040 against 0xF0C030
            // differs by 16, 0 and 16, so it matches.
            if (std::abs(static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF)) > 24) {
                return false;
            }
        }
        return true;
    }

    std::optional<System::SingletonHolder<Control::ControlFonts>> fonts_;
    std::optional<System::SingletonHolder<System::Logger>> logger_;
    std::optional<System::SingletonHolder<Component::LogComponent>> log_;
};

using LogWindowTest = LogWindowFixture;

TEST_F(LogWindowTest, NewLinesShowInTheirLevelColoursAtTheBottom)
{
    const struct {
        void (*write)(const char* place, const char* format, ...);
        unsigned colour;
    } levels[] = {
        {System::Log::info, System::Log::typeInfo.color},
        {System::Log::warn, System::Log::typeWarn.color},
        {System::Log::error, System::Log::typeError.color},
    };
    ComponentTest::runServiceLoop([&](const ProgramTest::UiCalls& ui) {
        for (const auto& level : levels) {
            // Dense capitals and bars give stems thick enough to reach the level's full colour.
            level.write("LogWindowTest", "MMMM |||| HHHH ####");
            EXPECT_TRUE(ProgramTest::waitFor([&] {
                return ui.get<bool>([&] { return closeTo(brightestOfRow(0), level.colour); });
            })) << std::hex
                << level.colour << " shown " << ui.get<unsigned>([] { return brightestOfRow(0); });
        }
        // The older lines moved up a row each, keeping their colours; the rows above are empty.
        ui.run([&] {
            // After info, warn and error, error is on row 0, warn on row 1 and info on row 2.
            EXPECT_TRUE(closeTo(brightestOfRow(1), levels[1].colour));
            EXPECT_TRUE(closeTo(brightestOfRow(2), levels[0].colour));
            EXPECT_EQ(brightestOfRow(3), background);
        });
        ui.run([] {
            RECT client{};
            ::GetClientRect(log().hwnd, &client);
            WindowTest::saveShot(WindowTest::ClientPicture(log().hwnd, client.right, client.bottom),
                                 L"log-window-levels.png");
        });
    });
}

using RealInputLogWindowTest = LogWindowFixture;

TEST_F(RealInputLogWindowTest, ScrolledUpByTheWheelTheViewJumpsToANewLine)
{
    // Sixty lines are written before the loop starts, more than one screen holds, so the view has
    // room to scroll.
    for (int i = 0; i < 60; ++i) {
        System::Log::info("LogWindowTest", "line %d", i);
    }
    RealInput::bringToFront(mainWindow());
    ComponentTest::runServiceLoop([&](const ProgramTest::UiCalls& ui) {
        const auto atEnd = [&] {
            return ui.get<bool>([] {
                const auto& view = log().view;
                // The view is at the end when its first shown line leaves exactly visibleCount
                // lines below it.
                return view.total == 60 && view.firstLine == view.total - view.visibleCount;
            });
        };
        ASSERT_TRUE(ProgramTest::waitFor(atEnd));
        const int end = ui.get<int>([] { return log().view.firstLine; });
        const POINT centre = ui.get<POINT>([] {
            POINT point{log().view.rect.x + log().view.rect.width / 2, log().view.rect.y + log().view.rect.height / 2};
            ::ClientToScreen(log().hwnd, &point);
            return point;
        });
        RealInput::moveTo(centre);
        // One wheel notch up, at the view's centre, is expected to move the first line up by
        // three.
        RealInput::wheel(WHEEL_DELTA);
        EXPECT_TRUE(ProgramTest::waitFor([&] { return ui.get<int>([] { return log().view.firstLine; }) == end - 3; }));
        System::Log::warn("LogWindowTest", "MMMM |||| HHHH ####");
        // A new line must bring the scrolled view back to the end, with the warning colour on the
        // bottom row.
        EXPECT_TRUE(ProgramTest::waitFor([&] {
            return ui.get<bool>([] {
                const auto& view = log().view;
                return view.firstLine == view.total - view.visibleCount &&
                       closeTo(brightestOfRow(0), System::Log::typeWarn.color);
            });
        }));
    });
}

// The clipboard's text as another program reads it.
std::wstring clipboardText()
{
    // Stays empty when the clipboard can't be opened or holds no Unicode text.
    std::wstring text;
    if (::OpenClipboard(nullptr)) {
        if (const HANDLE data = ::GetClipboardData(CF_UNICODETEXT)) {
            text = static_cast<const wchar_t*>(::GlobalLock(data));
            ::GlobalUnlock(data);
        }
        ::CloseClipboard();
    }
    return text;
}

TEST_F(RealInputLogWindowTest, CopyGivesTheLinesOldestFirstAndClearEmptiesTheView)
{
    System::Log::info("Edit::run::<lambda_9f8e>::operator ()", "first");
    System::Log::warn("LogWindowTest", "second");
    System::Log::error("LogWindowTest", "third");
    // Calls the view's timer step directly, so the three lines are taken in before the view's
    // rectangle is used below.
    log().view.onTimer();
    const POINT centre = [] {
        POINT point{log().view.rect.x + log().view.rect.width / 2, log().view.rect.y + log().view.rect.height / 2};
        ::ClientToScreen(log().hwnd, &point);
        return point;
    }();
    // Opens the context menu with a real right-click and clicks the item with the given caption.
    // If the popup or item is missing, Escape closes any popup and false is returned.
    const auto chooseByMouse = [&](const wchar_t* caption) {
        bool shown = false;
        runDriver([&] {
            RealInput::clickAt(centre, MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
            const HWND popup = WindowTest::MenuPopups::waitForAnyPopup();
            shown = popup != nullptr;
            if (!shown) {
                return;
            }
            const HMENU menu = WindowTest::MenuPopups::shownMenu(popup);
            const int position = ProgramTest::itemPosition(menu, caption);
            RECT item{};
            if (position >= 0 && ::GetMenuItemRect(nullptr, menu, static_cast<UINT>(position), &item)) {
                RealInput::clickAt(WindowTest::centreOf(item));
            } else {
                RealInput::pressKeys({}, VK_ESCAPE);
                shown = false;
            }
        });
        return shown;
    };

    ::OpenClipboard(nullptr);
    ::EmptyClipboard();
    ::CloseClipboard();
    // The clipboard was emptied first, so stale text can't satisfy the checks.
    ASSERT_TRUE(chooseByMouse(L"ログをコピー"));
    const std::wstring copied = clipboardText();
    // Splitting on LF leaves each line ending in CR. Three lines ending in CRLF give four parts,
    // with the last one empty.
    const auto lines = System::splitWideString(copied, L'\n');
    ASSERT_EQ(lines.size(), 4u) << System::wideToUtf8(copied);
    // The place shows the shortened lambda name in copied text too.
    EXPECT_NE(lines[0].find(L"[INFO] [Edit::run::<lambda>] first\r"), std::wstring::npos);
    EXPECT_NE(lines[1].find(L"[WARN] [LogWindowTest] second\r"), std::wstring::npos);
    EXPECT_NE(lines[2].find(L"[ERROR] [LogWindowTest] third\r"), std::wstring::npos);
    EXPECT_EQ(lines[3], L"") << "CR LF after the last line too";

    ASSERT_TRUE(chooseByMouse(L"ログをクリア"));
    // After clearing, the bottom row is empty, and the text holds only lines logged later.
    EXPECT_EQ(brightestOfRow(0), background);
    EXPECT_EQ(log().getLogText(), L"");
    System::Log::warn("LogWindowTest", "after");
    EXPECT_EQ(log().getLogText().find(L"second"), std::wstring::npos);
    EXPECT_NE(log().getLogText().find(L"after"), std::wstring::npos);
}

} // namespace
