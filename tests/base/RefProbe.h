#pragma once
// A Ref that reports its own destruction, for the reference-counting tests,
// and a set of four of them for the container tests.

#include "kite/base/Ref.h"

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

// Four probes tagged 0 to 3, each holding one reference of its owner (the
// test), which releases it on destruction. A test hands its reference over
// by releasing a probe and setting its slot to null.
class RefProbeSet
{
public:
    RefProbeSet()
    {
        for (int tag = 0; tag < 4; ++tag)
            probes[tag] = new RefProbe(tag, &destroyed);
    }

    ~RefProbeSet()
    {
        for (RefProbe* probe : probes) {
            if (probe)
                probe->release();
        }
    }

    RefProbeSet(const RefProbeSet&) = delete;
    RefProbeSet& operator=(const RefProbeSet&) = delete;

    std::vector<int> destroyed; // tags in the order the probes went
    RefProbe* probes[4] = {};
    RefProbe*& a = probes[0];
    RefProbe*& b = probes[1];
    RefProbe*& c = probes[2];
    RefProbe*& d = probes[3];
};

} // namespace test
} // namespace kite
