#pragma once

#include "event/ListenerList.h"

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <tuple>

namespace Edit {
class Object;
}
namespace Render {
enum class RenderTaskType : int32_t;
}

namespace Event {

class EventInstance;

// The sixteen listener lists; the comment gives each list's callback arguments.
enum class ListenerType : size_t {
    CursorFrame = 0,         // int frame
    VisibleFrameRange = 1,   // int first frame, int frame count
    FrameRangeSelection = 2, // int start, int end
    FocusObject = 3,         // shared pointer to the object, may be empty
    SettingSection = 4,      // int section index
    SceneChanged = 5,        // int scene index
    FrameRendered = 6,       // render task type, int frame
    AudioLevels = 7,         // render task type, int position
    CacheItemLoaded = 8,     // none
    ObjectChanged = 9,       // shared pointer to the object, may be empty
    LayersChanged = 10,      // none
    SelectionChanged = 11,   // none
    ExplorerBookmarks = 12,  // none
    PlaybackState = 13,      // bool playing
    Started = 14,            // none
    Exiting = 15,            // none
};

// The program's publish-and-subscribe hub and the receiver of the event commands that other
// threads post to the main window. UI thread only.
class EventService {
public:
    using ObjectRef = const std::shared_ptr<Edit::Object>&;
    using Lists =
        std::tuple<ListenerList<int>, ListenerList<int, int>, ListenerList<int, int>, ListenerList<ObjectRef>,
                   ListenerList<int>, ListenerList<int>, ListenerList<Render::RenderTaskType, int>,
                   ListenerList<Render::RenderTaskType, int>, ListenerList<>, ListenerList<ObjectRef>, ListenerList<>,
                   ListenerList<>, ListenerList<>, ListenerList<bool>, ListenerList<>, ListenerList<>>;
    template <ListenerType Type>
    using Callback = typename std::tuple_element_t<static_cast<size_t>(Type), Lists>::Callback;

    // What the event commands do in the layers above this one (dialogs, windows, clipboard,
    // export). A command whose handler is missing is logged instead.
    struct CommandHandlers {
        std::function<void(const std::exception&)> showException;            // command 4
        std::function<void(const std::wstring&)> showError;                  // command 5
        std::function<void()> updateLayout;                                  // command 6
        std::function<void(const std::shared_ptr<void>&)> setClipboardImage; // command 7
        std::function<void()> outputFileEnd;                                 // command 8
    };

    template <ListenerType Type> void addListener(const EventInstance* owner, Callback<Type> callback)
    {
        std::get<static_cast<size_t>(Type)>(lists_).add(owner, std::move(callback));
    }

    // Removes the owner's entries from all sixteen lists.
    void removeListener(const EventInstance* owner);

    template <ListenerType Type, typename... Args> void callListeners(Args&&... args)
    {
        std::get<static_cast<size_t>(Type)>(lists_).call(std::forward<Args>(args)...);
    }

    void setCommandHandlers(CommandHandlers handlers) { handlers_ = std::move(handlers); }
    const CommandHandlers& getCommandHandlers() const { return handlers_; }

    // The main window procedure's answer to WM_USER. Takes over heap payloads. Command 3
    // throws the worker's exception again; the window procedure must carry it past the
    // message dispatch (an exception must not unwind through the system's callback frames).
    void processEventCommandMessage(WPARAM code, LPARAM payload);

private:
    Lists lists_;
    CommandHandlers handlers_;
};

} // namespace Event
