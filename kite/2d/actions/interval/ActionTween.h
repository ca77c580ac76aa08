#pragma once
// Animates a named float of a node that implements ActionTweenDelegate.

#include <string>

#include "kite/2d/actions/ActionInterval.h"

namespace kite {

// Each update hands the delegate to - delta * (1 - t) with the key: exactly
// `to` at the end. A target that is not a delegate is left alone.
class ActionTween : public ActionInterval
{
public:
    static ActionTween* create(float duration, const std::string& key, float from, float to);

    ActionTween* clone() const override;
    // From and to swapped.
    ActionTween* reverse() const override;
    void startWithTarget(Node* target) override;
    void update(float time) override;

    bool initWithDuration(float duration, const std::string& key, float from, float to);

protected:
    ActionTween();
    ~ActionTween() override;

    std::string _key;
    float _from;
    float _to;
    float _delta;
};

} // namespace kite
