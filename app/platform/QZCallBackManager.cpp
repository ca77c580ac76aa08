/*
 * Relays store events to the one QZPlatformManager and, for login and logout, to the delegate when
 * one is set.
 */
#include "app/platform/QZCallBackManager.h"

#include "app/platform/QZPlatformManager.h"
#include "kite/base/Log.h"

namespace kite {

void QZCallBackManager::qzDylibLoadSucceedCallBack()
{
    QZPlatformManager::getInstance()->setSDKLoadSucceed(true);
}

void QZCallBackManager::qzLoginSuccessCallBack(const std::string& token, const std::function<void(bool)>& callBack)
{
    // The token is the player's credential: it is never logged.
    log("登录成功回调");
    QZPlatformManager::getInstance()->pushBackLua(token);
    if (callBack)
        callBack(true);
    if (_delegate)
        _delegate->SDKLoginSuccess();
}

void QZCallBackManager::qzLogOffCallBack()
{
    log("注销回调");
    // The delegate hears of a logout before the scripts do, the reverse of login, where it comes
    // last.
    if (_delegate)
        _delegate->SDKLogOut();
    QZPlatformManager::getInstance()->logoutPushBackLua();
}

} // namespace kite
