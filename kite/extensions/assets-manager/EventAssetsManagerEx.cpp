/*
 * Carries one assets manager event as plain data: the constructor copies its arguments into
 * fields, and the header's getters hand them back unchanged.
 */
#include "kite/extensions/assets-manager/EventAssetsManagerEx.h"

namespace kite {
namespace extension {

// The event name goes to the base class for dispatch, while the manager is kept as a raw pointer
// that the event neither retains nor releases.
EventAssetsManagerEx::EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager,
                                           const EventCode& code, float percent, float percentByFile,
                                           const std::string& assetId, const std::string& message, int curleCode,
                                           int curlmCode)
    : EventCustom(eventName)
    , _code(code)
    , _manager(manager)
    , _message(message)
    , _assetId(assetId)
    , _curle_code(curleCode)
    , _curlm_code(curlmCode)
    , _percent(percent)
    , _percentByFile(percentByFile)
{
}

EventAssetsManagerEx::~EventAssetsManagerEx() {}

} // namespace extension
} // namespace kite
