/*
 * Exercises EventService's listener lists directly, with no messages involved. callListeners calls
 * each entry of one list in the order it was added, whichever instance owns it. The tests check
 * that arguments are passed through, that destroying an owner removes all of its entries, and that
 * entries added or removed while a list is being called keep the current call consistent.
 */
#include "event/EventService.h"
#include "event/EventInstance.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Event::ListenerType;

namespace {

// Makes the protected addListener public for the tests.
class RecordingListener : public Event::EventInstance {
public:
    explicit RecordingListener(Event::EventService& service) : EventInstance(service) {}
    using EventInstance::addListener;
};

} // namespace

TEST(EventService, ListsCallInRegistrationOrderWithTheirArguments)
{
    Event::EventService service;
    RecordingListener first(service);
    RecordingListener second(service);
    std::vector<std::string> calls;
    // second registers before first, so second is called first. Order follows registration, not
    // construction.
    second.addListener<ListenerType::VisibleFrameRange>(
        [&](int a, int b) { calls.push_back("second " + std::to_string(a) + "," + std::to_string(b)); });
    first.addListener<ListenerType::VisibleFrameRange>(
        [&](int a, int b) { calls.push_back("first " + std::to_string(a) + "," + std::to_string(b)); });
    first.addListener<ListenerType::FrameRangeSelection>([&](int, int) { calls.push_back("selection"); });
    second.addListener<ListenerType::PlaybackState>(
        [&](bool playing) { calls.push_back(playing ? "playing" : "stopped"); });

    service.callListeners<ListenerType::VisibleFrameRange>(100, 250);
    service.callListeners<ListenerType::PlaybackState>(true);
    service.callListeners<ListenerType::Exiting>(); // no entries: nothing happens

    EXPECT_EQ(calls, (std::vector<std::string>{"second 100,250", "first 100,250", "playing"}));
}

TEST(EventService, DestroyedOwnerLeavesNoEntryAndOthersKeepTheirOrder)
{
    Event::EventService service;
    std::vector<std::string> calls;
    RecordingListener before(service);
    auto gone = std::make_unique<RecordingListener>(service);
    RecordingListener after(service);
    before.addListener<ListenerType::CursorFrame>([&](int) { calls.push_back("before"); });
    gone->addListener<ListenerType::CursorFrame>([&](int) { calls.push_back("gone 0"); });
    gone->addListener<ListenerType::FocusObject>([&](Event::EventService::ObjectRef) { calls.push_back("gone 3"); });
    gone->addListener<ListenerType::SceneChanged>([&](int) { calls.push_back("gone 5"); });
    after.addListener<ListenerType::CursorFrame>([&](int) { calls.push_back("after"); });
    after.addListener<ListenerType::SceneChanged>([&](int) { calls.push_back("after 5"); });

    // Destroying gone drops its entries from the CursorFrame, FocusObject and SceneChanged lists,
    // while before and after keep their positions.
    gone.reset();
    service.callListeners<ListenerType::CursorFrame>(7);
    // FocusObject's list is empty after the reset, so no listener ever sees the null object.
    service.callListeners<ListenerType::FocusObject>(std::shared_ptr<Edit::Object>());
    service.callListeners<ListenerType::SceneChanged>(0);

    EXPECT_EQ(calls, (std::vector<std::string>{"before", "after", "after 5"}));
}

TEST(EventService, ListenersAddedOrRemovedWhileTheListFiresDoNotBreakIt)
{
    Event::EventService service;
    std::vector<std::string> calls;
    RecordingListener destroyer(service);
    RecordingListener self(service);
    auto victim = std::make_unique<RecordingListener>(service);
    std::unique_ptr<RecordingListener> late;
    RecordingListener tail(service);

    // As when a language change makes a component recreate its neighbours.
    destroyer.addListener<ListenerType::Started>([&] {
        calls.push_back("destroyer");
        // victim is destroyed before its turn in this call, so its entry is skipped. The null
        // check makes late get created only once, because this body runs again in the second call.
        victim.reset();
        if (!late) {
            late = std::make_unique<RecordingListener>(service);
            late->addListener<ListenerType::Started>([&] { calls.push_back("late"); });
        }
    });
    self.addListener<ListenerType::Started>([&] {
        calls.push_back("self");
        // self removes its own entry while running: it runs in this call but is gone from the
        // next.
        service.removeListener(&self);
    });
    victim->addListener<ListenerType::Started>([&] { calls.push_back("victim"); });
    tail.addListener<ListenerType::Started>([&] { calls.push_back("tail"); });

    service.callListeners<ListenerType::Started>();
    // late was added during this call and is not reached in it.
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "self", "tail"}));

    calls.clear();
    service.callListeners<ListenerType::Started>();
    // late comes after tail because it was appended later. In this call victim.reset acts on an
    // already empty pointer and does nothing.
    EXPECT_EQ(calls, (std::vector<std::string>{"destroyer", "tail", "late"}));
}
