/*
 * Runs the main window's message loop, processMessage, with timers, a rethrown exception, the
 * close question and event commands. Each test posts or sends WM_CLOSE, or lets an exception leave
 * the loop, so processMessage returns.
 */
#include "WindowFixture.h"

#include "event/EventCommand.h"
#include "support/MessageBoxRecorder.h"
#include "sync/Timer.h"

#include <stdexcept>

using WindowTest::WindowFixture;

TEST_F(WindowFixture, TimerCallbacksRunInTheLoopUntilTheWindowCloses)
{
    int ticks = 0;
    // The callback runs inside processMessage. On the third tick it posts WM_CLOSE, and the loop
    // returns once the window is destroyed, leaving mainWindow() null.
    Sync::Timer timer(service(), [&] {
        if (++ticks == 3) {
            ::PostMessageW(mainWindow(), WM_CLOSE, 0, 0);
        }
    });
    timer.setInterval(12);
    service().processMessage();
    EXPECT_GE(ticks, 3);
    EXPECT_EQ(mainWindow(), nullptr);
}

TEST_F(WindowFixture, ACallbackLongerThanItsPeriodDoesNotStarveInput)
{
    int ticks = 0;
    // Each tick sleeps 30 ms against a 10 ms period, so the timer is always due. The close posted
    // on the first tick must still be handled within fewer than 5 ticks.
    Sync::Timer timer(service(), [&] {
        ::Sleep(30);
        if (++ticks == 1) {
            ::PostMessageW(mainWindow(), WM_CLOSE, 0, 0);
        }
        if (ticks == 100) {
            // Only stops a starving loop from hanging the test.
            service().removeWaitHandle(timer.handle());
        }
    });
    timer.setInterval(10);
    service().processMessage();
    EXPECT_LT(ticks, 5);
}

TEST_F(WindowFixture, ACallbackThatRemovesItsHandleTurnsTheLoopIntoAPlainOne)
{
    int ticks = 0;
    Sync::Timer timer(service(), [&] {
        ++ticks;
        // Clearing inside the callback removes the handle the loop is waiting on. The loop must go
        // on with messages alone and still see the posted close after exactly one tick.
        timer.clear();
        ::PostMessageW(mainWindow(), WM_CLOSE, 0, 0);
    });
    timer.setInterval(5);
    service().processMessage();
    EXPECT_EQ(ticks, 1);
}

TEST_F(WindowFixture, AnExceptionInAWindowProcedureLeavesTheLoopAfterTheDispatch)
{
    // Queues a command whose handler throws this text again when the loop dispatches it.
    ASSERT_TRUE(Event::postException(Event::EventCommandType::Rethrow, "worker broke"));
    std::string text;
    try {
        service().processMessage();
    } catch (const std::exception& error) {
        text = error.what();
    }
    EXPECT_EQ(text, "worker broke");
    // The exception leaves processMessage but not the window, and a later processMessage with a
    // posted close ends normally.
    EXPECT_TRUE(::IsWindow(mainWindow()));
    // The loop is still usable afterwards.
    ::PostMessageW(mainWindow(), WM_CLOSE, 0, 0);
    service().processMessage();
}

TEST_F(WindowFixture, TheCloseQuestionCanKeepTheWindow)
{
    bool answer = false;
    // Asked on WM_CLOSE: false keeps the window, and true lets it be destroyed, after which the
    // event command window is gone as well.
    service().setCloseQuery([&] { return answer; });
    ::SendMessageW(mainWindow(), WM_CLOSE, 0, 0);
    EXPECT_TRUE(::IsWindow(mainWindow()));
    answer = true;
    const HWND window = mainWindow();
    ::SendMessageW(window, WM_CLOSE, 0, 0);
    EXPECT_FALSE(::IsWindow(window));
    EXPECT_EQ(Event::commandWindow().get(), nullptr);
}

TEST_F(WindowFixture, EventCommandsReachTheirHandlersWithTheMainWindow)
{
    const HWND window = mainWindow();
    // A text with a format directive is shown as it is.
    ASSERT_TRUE(Event::postErrorText(L"broken %s %d"));
    // Both commands are posted before the close, so the same loop handles them first. The recorder
    // keeps the boxes in order instead of showing them.
    ASSERT_TRUE(Event::postException(Event::EventCommandType::ExceptionDialog, "export failed"));
    ::PostMessageW(mainWindow(), WM_CLOSE, 0, 0);
    service().processMessage();
    const std::vector<Support::RecordedBox> boxes = Support::MessageBoxRecorder::instance().takeBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, L"broken %s %d");
    EXPECT_EQ(boxes[0].owner, window);
    // The exception dialog's text only has to begin with the message.
    EXPECT_EQ(boxes[1].text.rfind(L"export failed", 0), 0u);
}
