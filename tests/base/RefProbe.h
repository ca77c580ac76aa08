#pragma once
// A Ref that reports its own destruction, for the reference-counting tests.

#include "base/Ref.h"

#include <functional>
#include <vector>

namespace kite {
namespace test {

class RefProbe : public Ref
{
public:
    explicit RefProbe(int tag = 0, std::vector<int>* destroyed = nullptr)
        : _tag(tag)
        , _destroyed(destroyed)
    {
    }

    ~RefProbe() override
    {
        if (_destroyed)
            _destroyed->push_back(_tag);
        if (_onDestroy)
            _onDestroy(this);
    }

    // Runs inside the destructor, to observe what the holder looks like then.
    void onDestroy(std::function<void(RefProbe*)> callback) { _onDestroy = std::move(callback); }

    int tag() const { return _tag; }

private:
    int _tag;
    std::vector<int>* _destroyed;
    std::function<void(RefProbe*)> _onDestroy;
};

} // namespace test
} // namespace kite
