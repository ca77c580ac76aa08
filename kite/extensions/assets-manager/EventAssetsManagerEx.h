#pragma once
// One step of an assets manager's check or update, dispatched synchronously
// on the main thread under the manager's event name (its listeners' id).

#include "kite/base/events/EventCustom.h"

#include <cstdint>
#include <string>

namespace kite {
namespace extension {

class AssetsManagerEx;

class EventAssetsManagerEx : public EventCustom
{
public:
    enum class EventCode : int32_t
    {
        ERROR_NO_LOCAL_MANIFEST = 0,
        ERROR_DOWNLOAD_MANIFEST = 1,
        ERROR_PARSE_MANIFEST = 2,
        NEW_VERSION_FOUND = 3,
        ALREADY_UP_TO_DATE = 4,
        UPDATE_PROGRESS = 5,
        ASSET_UPDATED = 6,
        ERROR_UPDATING = 7,
        UPDATE_FINISHED = 8,
        UPDATE_FAILED = 9,
        ERROR_DECOMPRESS = 10,
    };

    // Note the order: the asset id comes before the message here.
    EventAssetsManagerEx(const std::string& eventName, AssetsManagerEx* manager, const EventCode& code,
                         float percent = 0, float percentByFile = 0, const std::string& assetId = "",
                         const std::string& message = "", int curleCode = 0, int curlmCode = 0);
    ~EventAssetsManagerEx() override;

    EventCode getEventCode() const { return _code; }
    AssetsManagerEx* getAssetsManagerEx() const { return _manager; }
    const std::string& getMessage() const { return _message; }
    const std::string& getAssetId() const { return _assetId; }
    int getCURLECode() const { return _curle_code; }
    int getCURLMCode() const { return _curlm_code; }
    float getPercent() const { return _percent; }
    float getPercentByFile() const { return _percentByFile; }

private:
    EventCode _code;
    AssetsManagerEx* _manager;
    std::string _message;
    std::string _assetId;
    int _curle_code;
    int _curlm_code;
    float _percent;
    float _percentByFile;
};

} // namespace extension
} // namespace kite
