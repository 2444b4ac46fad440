#pragma once

#include "event/EventService.h"

namespace Event {

// Mix-in base of every class that registers listeners: its address is the owner key of the
// entries, and its destructor removes them all, so a destroyed object is never called back.
class EventInstance {
public:
    EventInstance(const EventInstance&) = delete;
    EventInstance& operator=(const EventInstance&) = delete;

protected:
    explicit EventInstance(EventService& service) : service_(&service) {}
    ~EventInstance() { service_->removeListener(this); }

    template <ListenerType Type> void addListener(EventService::Callback<Type> callback)
    {
        service_->addListener<Type>(this, std::move(callback));
    }

private:
    EventService* service_;
};

} // namespace Event
