#pragma once
// The interface of nodes whose named float values an ActionTween animates.

#include <string>

namespace kite {

// A node class derives from this besides its node base and decides what
// each key means (a scroll view's "zoomScale", a switch's "sliderXPosition").
class ActionTweenDelegate
{
public:
    virtual ~ActionTweenDelegate() {}
    virtual void updateTweenAction(float value, const std::string& key) = 0;
};

} // namespace kite
