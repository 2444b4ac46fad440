/*
 * Queues event commands on the command window from any thread through PostMessageW, with the
 * command type as wParam and a plain value or a heap pointer as lParam. The typed senders build
 * their heap payload and hand it to postOwned, which releases ownership only after the post
 * succeeded. When the post fails the unique_ptr still owns the payload and frees it on return, and
 * every failure is logged with the command's number.
 */
#include "event/EventCommand.h"

#include "system/Log.h"

#include <atomic>
#include <cassert>
#include <stdexcept>

namespace Event {

namespace {

bool post(EventCommandType type, LPARAM value)
{
    const auto code = static_cast<unsigned int>(type);
    const HWND window = commandWindow().get();
    if (!window) {
        System::Log::warn("Event::postEventCommand", "no window for EventCommandType %u.", code);
        return false;
    }
    if (!::PostMessageW(window, eventCommandMessage, static_cast<WPARAM>(type), value)) {
        System::Log::warn("Event::postEventCommand", "PostMessageW() failed (%lu) for EventCommandType %u.",
                          ::GetLastError(), code);
        return false;
    }
    return true;
}

template <typename Payload> bool postOwned(EventCommandType type, std::unique_ptr<Payload> payload)
{
    if (!post(type, reinterpret_cast<LPARAM>(payload.get()))) {
        return false;
    }
    // Released only now: a queued pointer belongs to the UI thread, while on any earlier return
    // the unique_ptr still deletes the payload.
    payload.release();
    return true;
}

} // namespace

System::Seam<HWND>& commandWindow()
{
    // Without a window a post is logged as lost.
    static System::Seam<HWND> seam(System::SeamThread::Workers, nullptr);
    return seam;
}

bool postEventCommand(EventCommandType type, LPARAM value)
{
    // Commands whose lParam is a heap payload must go through the typed senders below, which build
    // that payload and free it when posting fails.
    assert(type != EventCommandType::Rethrow && type != EventCommandType::ExceptionDialog &&
           type != EventCommandType::ErrorText && type != EventCommandType::ClipboardImage);
    return post(type, value);
}

bool postException(EventCommandType type, const char* text)
{
    assert(type == EventCommandType::Rethrow || type == EventCommandType::ExceptionDialog);
    // The payload is held as std::exception, so the pointer posted is the base pointer that the
    // receiver's takePayload<std::exception> casts back to and deletes through.
    return postOwned<std::exception>(type, std::make_unique<std::runtime_error>(text));
}

bool postErrorText(std::wstring text)
{
    return postOwned(EventCommandType::ErrorText, std::make_unique<std::wstring>(std::move(text)));
}

bool postClipboardImage(std::shared_ptr<void> image)
{
    return postOwned(EventCommandType::ClipboardImage, std::make_unique<std::shared_ptr<void>>(std::move(image)));
}

} // namespace Event
