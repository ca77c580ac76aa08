#pragma once
// A named occurrence with optional user data.

#include "kite/base/events/Event.h"

#include <string>

namespace kite {

class EventCustom : public Event
{
public:
    // Delivered to the custom listeners whose id is this name.
    explicit EventCustom(const std::string& eventName);
    ~EventCustom() override;

    // The user data is not owned.
    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }

    const std::string& getEventName() const { return _eventName; }

private:
    void* _userData;
    std::string _eventName;
};

} // namespace kite
