#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace Event {

class EventInstance;

// One list of callbacks, called in registration order; entries are keyed by their owner.
// UI thread only. A callback may add or remove entries of the list that is calling it (a
// listener may destroy another component): calls go over a snapshot, an entry added meanwhile
// is first called by the next call, and an entry removed meanwhile is not called any more.
template <typename... Args> class ListenerList {
public:
    using Callback = std::function<void(Args...)>;

    void add(const EventInstance* owner, Callback callback)
    {
        entries_.push_back(std::make_shared<Entry>(Entry{owner, std::move(callback)}));
    }

    void remove(const EventInstance* owner)
    {
        std::erase_if(entries_, [owner](const std::shared_ptr<Entry>& entry) {
            if (entry->owner != owner) {
                return false;
            }
            entry->removed = true;
            return true;
        });
    }

    void call(Args... args)
    {
        const std::vector<std::shared_ptr<Entry>> snapshot = entries_;
        for (const std::shared_ptr<Entry>& entry : snapshot) {
            if (!entry->removed) {
                entry->callback(args...);
            }
        }
    }

private:
    struct Entry {
        const EventInstance* owner;
        Callback callback;
        bool removed = false;
    };

    std::vector<std::shared_ptr<Entry>> entries_;
};

} // namespace Event
