/*
 * Stands in for a sound device by bookkeeping alone: play2d gives out an id and puts it in
 * _playing, and pause, resume and stop answer by whether the id is still there. An id leaves the
 * set through stop or stopAll. Nothing is opened or checked on disk, so a path to no file plays
 * like any other.
 */
#include "kite/audio/null/NullAudioEngine.h"

#include "kite/audio/AudioEngine.h"
#include "kite/audio/null/NullAudioLog.h"

namespace kite::experimental {

bool NullAudioEngine::init()
{
    NullAudioLog::add("open");
    return true;
}

int NullAudioEngine::play2d(const std::string& filePath, bool loop, float volume)
{
    // Ids count up from 0: the first sound gets 0, the second 1. stopAll does not reset the
    // counter, so a stopped id is not given out again.
    int audioID = _nextAudioID++;
    _playing.insert(audioID);
    // Marked as playing before the id is returned, as there is no loading to wait for.
    AudioEngine::_audioIDInfoMap[audioID].state = AudioEngine::AudioInstancePlaying;
    NullAudioLog::add("play2d " + std::to_string(audioID) + " " + filePath + " loop " + (loop ? "1" : "0")
                      + " volume " + NullAudioLog::volume(volume));
    return audioID;
}

void NullAudioEngine::setVolume(int audioID, float volume)
{
    NullAudioLog::add("volume " + std::to_string(audioID) + " " + NullAudioLog::volume(volume));
}

void NullAudioEngine::setLoop(int audioID, bool loop)
{
    NullAudioLog::add("loop " + std::to_string(audioID) + " " + (loop ? "1" : "0"));
}

bool NullAudioEngine::pause(int audioID)
{
    NullAudioLog::add("pause " + std::to_string(audioID));
    // Pausing leaves the id in the set, so a later resume or stop still finds it.
    return _playing.count(audioID) != 0;
}

bool NullAudioEngine::resume(int audioID)
{
    NullAudioLog::add("resume " + std::to_string(audioID));
    return _playing.count(audioID) != 0;
}

bool NullAudioEngine::stop(int audioID)
{
    NullAudioLog::add("stop " + std::to_string(audioID));
    // True for the first stop of an id, false for a second one or an unknown id; the log line is
    // written either way.
    return _playing.erase(audioID) != 0;
}

void NullAudioEngine::stopAll()
{
    NullAudioLog::add("stopAll");
    _playing.clear();
}

float NullAudioEngine::getDuration(int audioID)
{
    (void)audioID;
    return AudioEngine::TIME_UNKNOWN;
}

float NullAudioEngine::getCurrentTime(int audioID)
{
    (void)audioID;
    return 0.0f;
}

bool NullAudioEngine::setCurrentTime(int audioID, float time)
{
    (void)audioID;
    (void)time;
    return false;
}

void NullAudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    // No sound of this device ends by itself; a stopped one calls nothing.
    (void)audioID;
    (void)callback;
}

void NullAudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback)
{
    NullAudioLog::add("preload " + filePath);
    if (callback) {
        // Runs before preload returns, on the caller's thread, and reports success for any path.
        callback(true);
    }
}

void NullAudioEngine::uncache(const std::string& filePath)
{
    NullAudioLog::add("uncache " + filePath);
}

void NullAudioEngine::uncacheAll()
{
    NullAudioLog::add("uncacheAll");
}

} // namespace kite::experimental
