#pragma once
// The id-based AudioEngine's null device: no mixer, no decoding. It keeps the
// ids it gave and records every call that reaches the sound (NullAudioLog).
// Its sounds start at once and play until stopped: no time passes on it, so
// durations and times are unknown and no sound ends by itself.
#include "kite/audio/AudioEngineBackend.h"

#include <set>

namespace kite::experimental {

class NullAudioEngine : public AudioEngineBackend
{
public:
    bool init() override;
    int play2d(const std::string& filePath, bool loop, float volume) override;
    void setVolume(int audioID, float volume) override;
    void setLoop(int audioID, bool loop) override;
    bool pause(int audioID) override;
    bool resume(int audioID) override;
    bool stop(int audioID) override;
    void stopAll() override;
    float getDuration(int audioID) override;
    float getCurrentTime(int audioID) override;
    bool setCurrentTime(int audioID, float time) override;
    void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback) override;
    void preload(const std::string& filePath, const std::function<void(bool)>& callback) override;
    void uncache(const std::string& filePath) override;
    void uncacheAll() override;

private:
    int _nextAudioID = 0;
    std::set<int> _playing;
};

} // namespace kite::experimental
