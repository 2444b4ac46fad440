/*
 * Checks that a task throwing on the worker thread neither stops the worker nor is lost. The error
 * is logged once as an ERROR line and posted through the command window to a message window, whose
 * pump rethrows it on the test thread. A non-standard exception arrives as the text "unknown
 * exception.".
 */
#include "worker/WorkerThread.h"

#include "event/EventCommand.h"
#include "event/EventService.h"
#include "support/LogCapture.h"
#include "support/MessageWindow.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

TEST(WorkerThreadException, TaskExceptionIsLoggedOnceAndThrownAgainOnTheUiThread)
{
    struct Case {
        std::function<void()> task;
        std::string text;
    };
    const Case cases[] = {
        {[] { throw std::runtime_error("broken frame"); }, "broken frame"},
        {[] { throw 42; }, "unknown exception."},
    };
    for (const Case& c : cases) {
        Event::EventService service;
        Support::MessageWindow window(
            [&](WPARAM code, LPARAM payload) { service.processEventCommandMessage(code, payload); });
        Support::LogCapture log;
        {
            // The seam points the command window at the test window only inside this block, and
            // the worker is destroyed before pump runs.
            const System::SeamInstall<HWND> commandWindow(Event::commandWindow(), window.handle());
            Worker::WorkerThread worker("RenderVideoWorker");
            bool nextRan = false;
            worker.addTask(1, c.task);
            worker.addTask(1, [&] { nextRan = true; });
            worker.waitIdle();
            EXPECT_TRUE(nextRan) << c.text; // the worker goes on
        }

        std::string rethrown;
        try {
            window.pump();
        } catch (const std::exception& error) {
            rethrown = error.what();
        }
        EXPECT_EQ(rethrown, c.text);
        EXPECT_EQ(log.of("ERROR"), std::vector<std::string>{
                                       "Worker::WorkerThread::processTask|[RenderVideoWorker] exception.\n" + c.text});
        EXPECT_EQ(log.lines().size(), 1u);
    }
}
