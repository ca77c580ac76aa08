#pragma once
// The store platform: set up with the root view controller's store manager
// as its delegate, the game's numeric application id and its application
// key, then started; it shows its login and its user centre and reports
// back through the delegate. This platform has no store SDK: the calls are
// recorded (the key and tokens only by their presence) and the SDK's side
// (library loaded, a login with a token, a logout) is played by tests and by
// kite-app's --stand-in option. Main thread only.

#include <functional>
#include <optional>
#include <string>

namespace kite {

class QZCallBackManager;

class StorePlatform
{
public:
    static StorePlatform* getInstance();

    void setUp(QZCallBackManager* delegate, const std::string& appId, const std::string& appKey);
    void start();

    void login();
    void showSDKCenter();
    // The version texts; none when the SDK does not answer the question.
    std::optional<std::string> staticLibVersion() const { return _staticVersion; }
    std::optional<std::string> ownDylibVersion() const { return _ownVersion; }
    std::optional<std::string> actDylibVersion() const { return _actVersion; }
    void setVersions(std::optional<std::string> staticLib, std::optional<std::string> ownDylib,
                     std::optional<std::string> actDylib);

    bool isSetUp() const { return _setUp; }
    QZCallBackManager* getDelegate() const { return _delegate; }
    // The delegate is not owned: one that goes away is forgotten.
    void forgetDelegate(QZCallBackManager* delegate)
    {
        if (_delegate == delegate)
            _delegate = nullptr;
    }

    // The SDK's side, delivered to the delegate. deliverLogin returns what
    // the glue confirmed through the completion (none when it never called it).
    void deliverLibraryLoaded();
    std::optional<bool> deliverLogin(const std::string& token);
    void deliverLogOff();

private:
    StorePlatform() = default;

    bool _setUp = false;
    QZCallBackManager* _delegate = nullptr;
    std::optional<std::string> _staticVersion = std::string("standin");
    std::optional<std::string> _ownVersion = std::string("standin");
    std::optional<std::string> _actVersion = std::string("standin");
};

} // namespace kite
