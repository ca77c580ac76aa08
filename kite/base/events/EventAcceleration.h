#pragma once
// An accelerometer sample.

#include "kite/base/events/Event.h"

namespace kite {

// One accelerometer sample: x, y, z in units of gravity, turned to the
// interface orientation, and the sensor's timestamp in seconds.
class Acceleration : public Ref
{
public:
    double x = 0;
    double y = 0;
    double z = 0;
    double timestamp = 0;
};

class EventAcceleration : public Event
{
public:
    // Keeps its own copy of the sample.
    explicit EventAcceleration(const Acceleration& acc);
    ~EventAcceleration() override;

private:
    friend class EventListenerAcceleration;

    Acceleration _acc;
};

} // namespace kite
