/*
 * Keeps the books for sounds played by id and passes the sound work to one device object made on
 * first use. play2d checks the global limit, then the profile's limits, asks the device for an id,
 * and files that id in its own record, its path's list and its profile's list. Stopping or
 * uncaching takes the id out again, which frees its place under those limits. Setters tell the
 * device first, when there is one, then update the record, from which volume, loop and state are
 * answered.
 */
#include "kite/audio/AudioEngine.h"

#include "kite/audio/AudioDevice.h"
#include "kite/audio/AudioEngineBackend.h"
#include "kite/base/Log.h"
#include "kite/base/ktUtils.h"
#include "kite/platform/FileUtils.h"

#include <new>

namespace kite::experimental {

namespace {

// Delays and times at or below it count as none.
constexpr double kTimePrecision = 0.0001;

template <class Map>
Map makeTable()
{
    Map map;
    map.max_load_factor(1.0f);
    return map;
}

float clampVolume(float volume)
{
    // For example, -0.5 becomes 0, 1.7 becomes 1 and 0.4 stays as it is.
    return volume < 0.0f ? 0.0f : (volume > 1.0f ? 1.0f : volume);
}

// A sound file the game asked for that is not there is said once per name.
bool soundFileIsThere(const std::string& filePath)
{
    if (FileUtils::getInstance()->isFileExist(filePath))
        return true;
    // An empty path also counts as missing, but it fails without a log line.
    if (!filePath.empty())
        logOnce("AudioEngine: the sound file \"" + escapeForLog(filePath) + "\" is not there");
    return false;
}

} // namespace

const int AudioEngine::INVALID_AUDIO_ID = -1;
const float AudioEngine::TIME_UNKNOWN = -1.0f;

std::unordered_map<int, AudioEngine::AudioInfo> AudioEngine::_audioIDInfoMap = makeTable<std::unordered_map<int, AudioEngine::AudioInfo>>();
std::unordered_map<std::string, std::list<int>> AudioEngine::_audioPathIDMap = makeTable<std::unordered_map<std::string, std::list<int>>>();
std::unordered_map<std::string, AudioEngine::ProfileHelper> AudioEngine::_audioPathProfileHelperMap = makeTable<std::unordered_map<std::string, AudioEngine::ProfileHelper>>();
int AudioEngine::_maxInstances = 32;
AudioEngine::ProfileHelper* AudioEngine::_defaultProfileHelper = nullptr;
AudioEngineBackend* AudioEngine::_audioEngineImpl = nullptr;

bool AudioEngine::lazyInit()
{
    if (_audioEngineImpl) {
        return true;
    }
    _audioEngineImpl = AudioDevice::makeEngineBackend();
    // A device that fails to start is deleted and the pointer reset, so the next call that needs
    // the engine tries again from the beginning.
    if (!_audioEngineImpl || !_audioEngineImpl->init()) {
        delete _audioEngineImpl;
        _audioEngineImpl = nullptr;
        return false;
    }
    return true;
}

void AudioEngine::end()
{
    // With the pointer null, later setters change only the tables, and the next lazyInit makes a
    // new device.
    delete _audioEngineImpl;
    _audioEngineImpl = nullptr;
    // Ids left in the tables must not keep the record that goes now.
    for (auto& entry : _audioIDInfoMap) {
        // Only the default profile's record is deleted here. Named ones stay in their map, so ids
        // pointing to them keep their pointers.
        if (entry.second.profileHelper == _defaultProfileHelper) {
            entry.second.profileHelper = nullptr;
        }
    }
    delete _defaultProfileHelper;
    _defaultProfileHelper = nullptr;
}

int AudioEngine::play2d(const std::string& filePath, bool loop, float volume, const AudioProfile* profile)
{
    if (!lazyInit() || !soundFileIsThere(filePath)) {
        return INVALID_AUDIO_ID;
    }
    ProfileHelper* helper = nullptr;
    if (!profile) {
        // Still null if getDefaultProfile was never called; the sound then has no profile limits,
        // only the global one.
        helper = _defaultProfileHelper;
    } else if (_defaultProfileHelper && profile == &_defaultProfileHelper->profile) {
        helper = _defaultProfileHelper;
    } else {
        // Profiles are matched by name, not by address: the caller's settings are copied into the
        // record, while its running ids and last start time carry over. This happens before the
        // limits are checked, so even a refused play updates the settings.
        helper = &_audioPathProfileHelperMap[profile->name];
        helper->profile.name = profile->name;
        helper->profile.maxInstances = profile->maxInstances;
        helper->profile.minDelay = profile->minDelay;
    }
    // Paused sounds count too, since they keep their records. With a limit of 32, the 33rd sound
    // is refused until one is removed.
    if (_audioIDInfoMap.size() >= size_t(_maxInstances)) {
        kite::log("Fail to play %s cause by limited max instance of AudioEngine", filePath.c_str());
        return INVALID_AUDIO_ID;
    }
    if (helper) {
        // A maxInstances of 0 means no limit for the profile.
        if (helper->profile.maxInstances != 0 && helper->audioIDs.size() >= helper->profile.maxInstances) {
            kite::log("Fail to play %s cause by limited max instance of AudioProfile", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
        // A lastPlayTime of 0 means nothing has started under this profile yet, so the first play
        // is not held back. With a minDelay of 0.5 and a last start at 10.0, a play at 10.4 is
        // refused and one at 10.6 goes through.
        if (helper->profile.minDelay > kTimePrecision && helper->lastPlayTime > kTimePrecision
            && utils::gettime() - helper->lastPlayTime <= helper->profile.minDelay) {
            kite::log("Fail to play %s cause by limited minimum delay", filePath.c_str());
            return INVALID_AUDIO_ID;
        }
    }
    volume = clampVolume(volume);
    int audioID = _audioEngineImpl->play2d(filePath, loop, volume);
    if (audioID == INVALID_AUDIO_ID) {
        return INVALID_AUDIO_ID;
    }
    auto path = _audioPathIDMap.find(filePath);
    if (path == _audioPathIDMap.end()) {
        path = _audioPathIDMap.emplace(filePath, std::list<int>()).first;
    }
    path->second.push_back(audioID);
    AudioInfo& info = _audioIDInfoMap[audioID]; // made already when the sound started inside play2d
    // Points at the map's own key, not at the caller's string, which may be gone later. An
    // unordered_map does not move its entries when it grows, so the pointer holds until the path's
    // entry is erased.
    info.filePath = &path->first;
    info.volume = volume;
    info.loop = loop;
    if (helper) {
        // Set only after the device has given an id, so refused or failed plays do not restart the
        // minimum delay.
        helper->lastPlayTime = utils::gettime();
        helper->audioIDs.push_back(audioID);
    }
    info.profileHelper = helper;
    return audioID;
}

void AudioEngine::setLoop(int audioID, bool loop)
{
    auto it = _audioIDInfoMap.find(audioID);
    // An unchanged value is not sent to the device again.
    if (it != _audioIDInfoMap.end() && it->second.loop != loop) {
        if (_audioEngineImpl) {
            _audioEngineImpl->setLoop(audioID, loop);
        }
        it->second.loop = loop;
    }
}

void AudioEngine::setVolume(int audioID, float volume)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) {
        return;
    }
    // Clamping comes before the comparison, so asking for 1.5 on a sound already at 1 does
    // nothing.
    volume = clampVolume(volume);
    if (it->second.volume != volume) {
        if (_audioEngineImpl) {
            _audioEngineImpl->setVolume(audioID, volume);
        }
        it->second.volume = volume;
    }
}

void AudioEngine::pause(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    // A sound still in the initial state is left alone, as is one already paused.
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstancePlaying) {
        if (_audioEngineImpl) {
            _audioEngineImpl->pause(audioID);
        }
        it->second.state = AudioInstancePaused;
    }
}

void AudioEngine::pauseAll()
{
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioInstancePlaying) {
            if (_audioEngineImpl) {
                _audioEngineImpl->pause(entry.first);
            }
            entry.second.state = AudioInstancePaused;
        }
    }
}

void AudioEngine::resume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it != _audioIDInfoMap.end() && it->second.state == AudioInstancePaused) {
        if (_audioEngineImpl) {
            _audioEngineImpl->resume(audioID);
        }
        it->second.state = AudioInstancePlaying;
    }
}

void AudioEngine::resumeAll()
{
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.state == AudioInstancePaused) {
            if (_audioEngineImpl) {
                _audioEngineImpl->resume(entry.first);
            }
            entry.second.state = AudioInstancePlaying;
        }
    }
}

void AudioEngine::stop(int audioID)
{
    if (_audioIDInfoMap.count(audioID) != 0) {
        if (_audioEngineImpl) {
            _audioEngineImpl->stop(audioID);
        }
        remove(audioID);
    }
}

// Takes one id out of its profile's list, its path's list and the id table; an unknown id is
// ignored. The path's entry stays even when its list becomes empty.
void AudioEngine::remove(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) {
        return;
    }
    if (it->second.profileHelper) {
        it->second.profileHelper->audioIDs.remove(audioID);
    }
    if (it->second.filePath) {
        auto path = _audioPathIDMap.find(*it->second.filePath);
        if (path != _audioPathIDMap.end()) {
            path->second.remove(audioID);
        }
    }
    // Erased last, because the steps above read the profile and path through this record.
    _audioIDInfoMap.erase(it);
}

void AudioEngine::stopAll()
{
    if (!_audioEngineImpl) {
        return;
    }
    _audioEngineImpl->stopAll();
    // Named profiles outlive their sounds, so the ids must leave their lists here or they would
    // still count against maxInstances. The last start times are kept, so minimum delays still
    // apply.
    for (auto& entry : _audioIDInfoMap) {
        if (entry.second.profileHelper) {
            entry.second.profileHelper->audioIDs.remove(entry.first);
        }
    }
    _audioPathIDMap.clear();
    _audioIDInfoMap.clear();
}

bool AudioEngine::preload(const std::string& filePath, const std::function<void(bool)>& callback)
{
    if (!lazyInit() || !soundFileIsThere(filePath)) {
        return false;
    }
    _audioEngineImpl->preload(filePath, callback);
    return true;
}

void AudioEngine::uncache(const std::string& filePath)
{
    auto path = _audioPathIDMap.find(filePath);
    if (path != _audioPathIDMap.end()) {
        // Drops the records directly instead of calling remove(), which would change the list this
        // loop is walking.
        for (int audioID : path->second) {
            if (_audioEngineImpl) {
                _audioEngineImpl->stop(audioID);
            }
            auto info = _audioIDInfoMap.find(audioID);
            if (info != _audioIDInfoMap.end()) {
                if (info->second.profileHelper) {
                    info->second.profileHelper->audioIDs.remove(audioID);
                }
                _audioIDInfoMap.erase(info);
            }
        }
        _audioPathIDMap.erase(path);
    }
    if (_audioEngineImpl) {
        _audioEngineImpl->uncache(filePath);
    }
}

void AudioEngine::uncacheAll()
{
    if (!_audioEngineImpl) {
        return;
    }
    // The sounds are stopped and their records dropped before the device is told to let go of its
    // cached files.
    stopAll();
    _audioEngineImpl->uncacheAll();
}

float AudioEngine::getDuration(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceInitial) {
        return TIME_UNKNOWN;
    }
    // The device's answer is kept in the record, so a known length is asked for once. While the
    // answer is still TIME_UNKNOWN, the next call asks again.
    if (it->second.duration == TIME_UNKNOWN && _audioEngineImpl) {
        it->second.duration = _audioEngineImpl->getDuration(audioID);
    }
    return it->second.duration;
}

bool AudioEngine::setCurrentTime(int audioID, float time)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceInitial || !_audioEngineImpl) {
        return false;
    }
    return _audioEngineImpl->setCurrentTime(audioID, time);
}

float AudioEngine::getCurrentTime(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || it->second.state == AudioInstanceInitial || !_audioEngineImpl) {
        return 0.0f;
    }
    return _audioEngineImpl->getCurrentTime(audioID);
}

void AudioEngine::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    // For an unknown id, or with no device, the callback is dropped without being called.
    if (_audioIDInfoMap.count(audioID) != 0 && _audioEngineImpl) {
        _audioEngineImpl->setFinishCallback(audioID, callback);
    }
}

bool AudioEngine::setMaxAudioInstance(int maxInstances)
{
    // Lowering the limit stops nothing already playing; play2d just refuses new sounds until the
    // count falls below it.
    if (maxInstances < 1 || maxInstances > 32) {
        return false;
    }
    _maxInstances = maxInstances;
    return true;
}

bool AudioEngine::isLoop(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) {
        kite::log("AudioEngine::isLoop-->The audio instance %d is non-existent", audioID);
        return false;
    }
    return it->second.loop;
}

float AudioEngine::getVolume(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end()) {
        kite::log("AudioEngine::getVolume-->The audio instance %d is non-existent", audioID);
        return 0.0f;
    }
    return it->second.volume;
}

int AudioEngine::getState(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    // An id that was removed gives the same answer as one that never existed.
    return it == _audioIDInfoMap.end() ? AudioInstanceError : it->second.state;
}

AudioProfile* AudioEngine::getProfile(int audioID)
{
    auto it = _audioIDInfoMap.find(audioID);
    if (it == _audioIDInfoMap.end() || !it->second.profileHelper) {
        return nullptr;
    }
    return &it->second.profileHelper->profile;
}

AudioProfile* AudioEngine::getDefaultProfile()
{
    // Once this record exists, play2d calls without a profile fall under its limits as well.
    if (!_defaultProfileHelper) {
        _defaultProfileHelper = new (std::nothrow) ProfileHelper();
    }
    return _defaultProfileHelper ? &_defaultProfileHelper->profile : nullptr;
}

bool AudioEngine::holdsProfile(const AudioProfile* profile)
{
    if (!profile) {
        return false;
    }
    if (_defaultProfileHelper && profile == &_defaultProfileHelper->profile) {
        return true;
    }
    for (const auto& entry : _audioPathProfileHelperMap) {
        // Only addresses are compared and the given pointer is never read through, so a pointer to
        // a deleted profile can be asked about.
        if (profile == &entry.second.profile) {
            return true;
        }
    }
    return false;
}

AudioProfile* AudioEngine::getProfile(const std::string& profileName)
{
    auto it = _audioPathProfileHelperMap.find(profileName);
    // The pointer leads to the engine's own record, so changes made through it affect later limit
    // checks, until a play2d with a profile of that name overwrites the settings.
    return it == _audioPathProfileHelperMap.end() ? nullptr : &it->second.profile;
}

} // namespace kite::experimental
