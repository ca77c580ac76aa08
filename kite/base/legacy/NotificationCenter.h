#pragma once
// What remains of the named-observer registry: the script handler lookup.

#include "kite/base/Ref.h"

#include <string>

namespace kite {

class __Array;

// One observer of the registry: a notification name and the script handler
// to call for it (0: none).
class NotificationObserver : public Ref
{
public:
    NotificationObserver(const std::string& name, int handler)
        : _name(name)
        , _handler(handler)
    {}

    const std::string& getName() const { return _name; }
    int getHandler() const { return _handler; }

private:
    std::string _name;
    int _handler;
};

// The observers of notifications by name. The script engine asks it for the
// handler of a notification before calling into the scripts.
class __NotificationCenter : public Ref
{
public:
    __NotificationCenter();
    ~__NotificationCenter() override;

    // Appends an observer record; false when it cannot be allocated.
    bool addObserver(const std::string& name, int handler);

    // The handler of the first observer of that name; 0 for the empty name,
    // without observers, or when none matches.
    int getObserverHandlerByName(const std::string& name);

private:
    __NotificationCenter(const __NotificationCenter&) = delete;
    __NotificationCenter& operator=(const __NotificationCenter&) = delete;

    // Made by the first addObserver; null until then.
    __Array* _observers;
};

} // namespace kite
