#pragma once
// One sound file to load into one sound id of the sound engine.
#include <string>

namespace kite {

class CDBufferLoadRequest
{
public:
    CDBufferLoadRequest(int soundId, const std::string& filePath)
        : _soundId(soundId)
        , _filePath(filePath)
    {}
    int soundId() const { return _soundId; }
    const std::string& filePath() const { return _filePath; }

private:
    int _soundId;
    std::string _filePath;
};

} // namespace kite
