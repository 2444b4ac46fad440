/*
 * Drives commands from the posting functions through a hidden window's message queue into
 * EventService, which sends each one to listener lists or to the handlers set with
 * setCommandHandlers. The fixture makes that hidden window the command window, so posts wait in
 * its queue until window.pump() runs them in post order on the test thread. The tests cover value
 * commands, commands carrying heap payloads, a command that throws, an unknown code, and posts
 * made with no command window.
 */
#include "event/EventCommand.h"

#include "event/EventInstance.h"
#include "event/EventService.h"
#include "support/LogCapture.h"
#include "support/MessageWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using Event::EventCommandType;
using Event::ListenerType;

namespace {

// Exposes the protected addListener so the tests can register entries owned by this instance.
class Listener : public Event::EventInstance {
public:
    explicit Listener(Event::EventService& service) : EventInstance(service) {}
    using EventInstance::addListener;
};

// The event service behind a hidden window that stands in for the main window.
class EventCommandTest : public ::testing::Test {
protected:
    Event::EventService service;
    // Hands each message's code and payload to the service. It is declared after service because
    // members are built in declaration order and the lambda uses service.
    Support::MessageWindow window{
        [this](WPARAM code, LPARAM payload) { service.processEventCommandMessage(code, payload); }};
    // Declared last so that window's handle exists when it is installed as the command window,
    // which makes posts in these tests land in this window's queue.
    const System::SeamInstall<HWND> commandWindow_{Event::commandWindow(), window.handle()};
};

} // namespace

TEST_F(EventCommandTest, ValueCommandsReachTheirListsAndHandlersInOrder)
{
    std::vector<std::string> calls;
    Listener first(service);
    Listener second(service);
    for (Listener* listener : {&first, &second}) {
        const std::string name = listener == &first ? "first" : "second";
        // Both instances register on the same list, and the captured name shows which entry ran.
        listener->addListener<ListenerType::FrameRendered>([&calls, name](Render::RenderTaskType type, int frame) {
            calls.push_back(name + " rendered " + std::to_string(static_cast<int>(type)) + "," + std::to_string(frame));
        });
    }
    first.addListener<ListenerType::AudioLevels>([&](Render::RenderTaskType type, int position) {
        calls.push_back("levels " + std::to_string(static_cast<int>(type)) + "," + std::to_string(position));
    });
    first.addListener<ListenerType::CacheItemLoaded>([&] { calls.push_back("loaded"); });
    service.setCommandHandlers({
        .updateLayout = [&] { calls.push_back("layout"); },
        .outputFileEnd = [&] { calls.push_back("output end"); },
    });

    // Each post only queues a message and nothing runs until the pump. The pump dispatches in post
    // order: the rendered list calls first and then second, and Relayout and OutputFinished reach
    // the updateLayout and outputFileEnd handlers.
    ASSERT_TRUE(Event::postEventCommand(EventCommandType::FrameRendered, 120));
    ASSERT_TRUE(Event::postEventCommand(EventCommandType::AudioLevels, 4410));
    ASSERT_TRUE(Event::postEventCommand(EventCommandType::CacheItemLoaded));
    ASSERT_TRUE(Event::postEventCommand(EventCommandType::Relayout));
    ASSERT_TRUE(Event::postEventCommand(EventCommandType::OutputFinished));
    window.pump();

    // The task type is printed as its integer value, and 120 and 4410 arrive unchanged as the
    // second argument.
    EXPECT_EQ(calls, (std::vector<std::string>{"first rendered 1,120", "second rendered 1,120", "levels 1,4410",
                                               "loaded", "layout", "output end"}));
}

TEST_F(EventCommandTest, HeapPayloadsReachTheirHandlersAndAreFreed)
{
    std::vector<std::string> calls;
    service.setCommandHandlers({
        .showException =
            [&](const std::exception& error) { calls.push_back(std::string("exception ") + error.what()); },
        .showError = [&](const std::wstring& text) { calls.push_back(text == L"書き込めません 100%" ? "error" : "?"); },
        .setClipboardImage =
            [&](const std::shared_ptr<void>& image) {
                calls.push_back("image " + std::to_string(*static_cast<const int*>(image.get())));
            },
    });

    const auto image = std::make_shared<int>(88);
    const std::weak_ptr<int> imageAlive = image;
    // The exception text, the wide error string with its non-ASCII characters and the shared image
    // each travel as heap payloads and come back intact.
    ASSERT_TRUE(Event::postException(EventCommandType::ExceptionDialog, "bad frame"));
    ASSERT_TRUE(Event::postErrorText(L"書き込めません 100%"));
    ASSERT_TRUE(Event::postClipboardImage(image));
    window.pump();

    EXPECT_EQ(calls, (std::vector<std::string>{"exception bad frame", "error", "image 88"}));
    EXPECT_FALSE(imageAlive.expired()); // the sender's own reference
    // A use count of 1 means the copy carried by the message was released once its handler ran,
    // leaving only the local image.
    EXPECT_EQ(imageAlive.use_count(), 1);
}

TEST_F(EventCommandTest, RethrowCommandThrowsTheTextOnTheUiThread)
{
    ASSERT_TRUE(Event::postException(EventCommandType::Rethrow, "render failed.\n\n[Place]\nRender()"));
    // The throw escapes window.pump() itself, so the try must wrap the pump and not the post.
    try {
        window.pump();
        FAIL() << "nothing thrown";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "render failed.\n\n[Place]\nRender()");
    }
}

TEST_F(EventCommandTest, UnknownCodeLogsOneWarningOnly)
{
    Support::LogCapture log;
    bool called = false;
    Listener listener(service);
    listener.addListener<ListenerType::FrameRendered>([&](Render::RenderTaskType, int) { called = true; });
    ::PostMessageW(window.handle(), Event::eventCommandMessage, 9, 0);
    window.pump();

    EXPECT_FALSE(called);
    // Exactly one warning line is expected, and no listener runs.
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "WARN|Event::EventService::processEventCommandMessage|unknown EventCommandType."}));
}

TEST(EventCommand, WithoutACommandWindowPostsFailAndFreeTheirPayloads)
{
    Support::LogCapture log;
    // With a null command window every post fails and still releases its payload. The image is
    // back to one reference, and the three failed posts leave three warnings.
    const System::SeamInstall<HWND> noWindow(Event::commandWindow(), nullptr);
    const auto image = std::make_shared<int>(87);

    EXPECT_FALSE(Event::postClipboardImage(image));
    EXPECT_FALSE(Event::postException(EventCommandType::Rethrow, "lost"));
    EXPECT_FALSE(Event::postEventCommand(EventCommandType::Relayout));

    EXPECT_EQ(image.use_count(), 1);
    EXPECT_EQ(log.of("WARN").size(), 3u);
}
