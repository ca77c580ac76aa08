#pragma once
// The scripts' side of the store platform (class "QZPlatformManager" of
// module "kt"): their login, logout and back-to-game handlers, the SDK login
// and whether the SDK's library loaded. Handler ids of the main Lua state;
// main thread only.

#include <string>

namespace kite {

class QZPlatformManager
{
public:
    // Made on first use, never freed.
    static QZPlatformManager* getInstance();

    // Lua may make objects of its own; only the singleton hears the SDK.
    QZPlatformManager() = default;

    // Replaces the three ids (0: none); the earlier ones stay in the Lua state.
    void addHandle(int loginHandler, int logoutHandler, int backGameHandler);
    void qzLogin();
    bool isSDKLoadSucceed() const { return _sdkLoaded; }
    void setSDKLoadSucceed(bool loaded) { _sdkLoaded = loaded; }
    // The login handler with the token (its bytes as they are) as its one argument.
    void pushBackLua(const std::string& token);
    void logoutPushBackLua();
    void backGamePushLua();

private:
    bool _sdkLoaded = false;
    int _loginHandler = 0;
    int _logoutHandler = 0;
    int _backGameHandler = 0;
};

} // namespace kite
