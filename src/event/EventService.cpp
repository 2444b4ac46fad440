/*
 * Dispatches the event commands that the main window procedure receives on the UI thread. The
 * wParam selects the command, and a heap payload is taken back into a unique_ptr of the type its
 * sender allocated, so it is freed when the case ends or throws. Frame and audio commands become
 * listener calls tagged with the preview's task type; the other commands go to the installed
 * CommandHandlers, and a missing handler is logged instead. removeListener clears one owner from
 * every list of the tuple.
 */
#include "event/EventService.h"

#include "event/EventCommand.h"
#include "system/Log.h"
#include "system/Text.h"

#include <stdexcept>

namespace Event {

namespace {

constexpr const char* place = "Event::EventService::processEventCommandMessage";

// The task type of the preview's renders.
constexpr auto previewTask = static_cast<Render::RenderTaskType>(1);

template <typename Payload> std::unique_ptr<Payload> takePayload(LPARAM payload)
{
    return std::unique_ptr<Payload>(reinterpret_cast<Payload*>(payload));
}

void logMissingHandler(WPARAM code)
{
    System::Log::warn(place, "no handler for EventCommandType %u.", static_cast<unsigned int>(code));
}

} // namespace

void EventService::removeListener(const EventInstance* owner)
{
    // The fold calls remove on each of the sixteen lists in turn; a list without entries of this
    // owner is left unchanged.
    std::apply([owner](auto&... list) { (list.remove(owner), ...); }, lists_);
}

void EventService::processEventCommandMessage(WPARAM code, LPARAM payload)
{
    switch (static_cast<EventCommandType>(code)) {
    case EventCommandType::FrameRendered:
        // The lParam is narrowed back to the int frame number, and the frame is always reported as
        // the preview's task.
        callListeners<ListenerType::FrameRendered>(previewTask, static_cast<int>(payload));
        break;
    case EventCommandType::AudioLevels:
        callListeners<ListenerType::AudioLevels>(previewTask, static_cast<int>(payload));
        break;
    case EventCommandType::CacheItemLoaded:
        callListeners<ListenerType::CacheItemLoaded>();
        break;
    // The copy keeps only the message text, so what the UI thread throws is always a
    // std::runtime_error whatever the sender's exception was.
    case EventCommandType::Rethrow: {
        // The heap object goes before the copy is thrown.
        const std::runtime_error copy(takePayload<std::exception>(payload)->what());
        throw copy;
    }
    case EventCommandType::ExceptionDialog: {
        // The temporary unique_ptr frees the payload at the end of this statement, so the handler
        // gets a local exception that no longer depends on the heap object.
        const std::runtime_error copy(takePayload<std::exception>(payload)->what());
        if (handlers_.showException) {
            handlers_.showException(copy);
        } else {
            System::Log::error("Dialog::showException", "show exception dialog.\n%s", copy.what());
        }
        break;
    }
    case EventCommandType::ErrorText: {
        const std::unique_ptr<std::wstring> text = takePayload<std::wstring>(payload);
        if (handlers_.showError) {
            handlers_.showError(*text);
        } else {
            // Without a showError handler the wide text is converted to ANSI for the log.
            System::Log::error("Dialog::showError", "show error dialog.\n%s", System::wideToAnsi(*text).c_str());
        }
        break;
    }
    case EventCommandType::Relayout:
        if (handlers_.updateLayout) {
            handlers_.updateLayout();
        } else {
            logMissingHandler(code);
        }
        break;
    case EventCommandType::ClipboardImage: {
        // The payload is freed when this case ends, dropping this copy of the shared_ptr; a
        // handler that needs the image afterwards must keep its own copy.
        const std::unique_ptr<std::shared_ptr<void>> image = takePayload<std::shared_ptr<void>>(payload);
        if (handlers_.setClipboardImage) {
            handlers_.setClipboardImage(*image);
        } else {
            logMissingHandler(code);
        }
        break;
    }
    case EventCommandType::OutputFinished:
        if (handlers_.outputFileEnd) {
            handlers_.outputFileEnd();
        } else {
            logMissingHandler(code);
        }
        break;
    // For an unknown code the lParam is left untouched, since its type cannot be known.
    default:
        System::Log::warn(place, "unknown EventCommandType.");
        break;
    }
}

} // namespace Event
