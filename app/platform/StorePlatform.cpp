/*
 * Records store requests and passes the SDK's events on to the delegate. Requests end in the log;
 * the deliver methods play the answers, which go through QZCallBackManager to the scripts and
 * views. Without a delegate an event is only recorded, so setUp has to come before deliveries that
 * should be heard.
 */
#include "app/platform/StorePlatform.h"

#include "app/platform/QZCallBackManager.h"
#include "app/platform/StandInLog.h"

namespace kite {

StorePlatform* StorePlatform::getInstance()
{
    static StorePlatform instance;
    return &instance;
}

void StorePlatform::setUp(QZCallBackManager* delegate, const std::string& appId, const std::string& appKey)
{
    _setUp = true;
    // Only the pointer is kept, so forgetDelegate must be called before the delegate is destroyed.
    _delegate = delegate;
    // The key is a secret of the game: only its presence is recorded.
    StandInLog::record(std::string("StorePlatform: setUp delegate ")
                       + (delegate ? "the root view controller's store manager" : "none") + ", app id " + appId
                       + ", app key " + (appKey.empty() ? "missing" : "set"));
}

void StorePlatform::start()
{
    StandInLog::record("StorePlatform: start (no store SDK on this platform)");
}

void StorePlatform::login()
{
    StandInLog::record("StorePlatform: login");
}

void StorePlatform::showSDKCenter()
{
    StandInLog::record("StorePlatform: showSDKCenter");
}

void StorePlatform::setVersions(std::optional<std::string> staticLib, std::optional<std::string> ownDylib,
                                std::optional<std::string> actDylib)
{
    _staticVersion = std::move(staticLib);
    _ownVersion = std::move(ownDylib);
    _actVersion = std::move(actDylib);
}

void StorePlatform::deliverLibraryLoaded()
{
    StandInLog::record("StorePlatform: library loaded");
    if (_delegate)
        _delegate->qzDylibLoadSucceedCallBack();
}

std::optional<bool> StorePlatform::deliverLogin(const std::string& token)
{
    StandInLog::record("StorePlatform: login succeeded (token of " + std::to_string(token.size()) + " bytes)");
    std::optional<bool> confirmed;
    // The completion writes to a local by reference, so it must run before this call returns;
    // QZCallBackManager calls it at once and does not keep it.
    if (_delegate)
        _delegate->qzLoginSuccessCallBack(token, [&confirmed](bool ok) { confirmed = ok; });
    // True when QZCallBackManager took the login, empty when there is no delegate.
    return confirmed;
}

void StorePlatform::deliverLogOff()
{
    StandInLog::record("StorePlatform: logged off");
    if (_delegate)
        _delegate->qzLogOffCallBack();
}

} // namespace kite
