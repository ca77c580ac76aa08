#pragma once
// Receives the store platform's delegate calls (library loaded, login with
// a token, logout), hands them to the scripts through QZPlatformManager and
// tells its delegate (the root view controller) to switch its views. Main
// thread only.

#include <functional>
#include <string>

namespace kite {

class QZCallBackManager
{
public:
    // The object told about login and logout; not owned.
    class Delegate
    {
    public:
        virtual ~Delegate() = default;
        virtual void SDKLoginSuccess() = 0;
        virtual void SDKLogOut() = 0;
    };

    void setDelegate(Delegate* delegate) { _delegate = delegate; }
    Delegate* delegate() const { return _delegate; }

    void qzDylibLoadSucceedCallBack();
    // The token goes to the scripts, the login is confirmed at once (the
    // scripts check the token with the game server), then the views switch.
    void qzLoginSuccessCallBack(const std::string& token, const std::function<void(bool)>& callBack);
    void qzLogOffCallBack();

private:
    Delegate* _delegate = nullptr;
};

} // namespace kite
