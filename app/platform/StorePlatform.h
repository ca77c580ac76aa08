#pragma once
// The store platform: set up with the root view controller's store manager
// as its delegate, the game's numeric application id and its application
// key, then started. This platform has no store SDK yet: the calls are
// recorded (the key only by its length) and nothing is started.

#include <string>

namespace kite {

class RootViewController;

class StorePlatform
{
public:
    static StorePlatform* getInstance();

    void setUp(const RootViewController* delegateOwner, const std::string& appId, const std::string& appKey);
    void start();

    bool isSetUp() const { return _setUp; }

private:
    StorePlatform() = default;

    bool _setUp = false;
};

} // namespace kite
