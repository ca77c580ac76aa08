#pragma once
// The id-based sound interface: each play2d starts one instance of a file and
// gives an audio id for its volume, looping, pausing, seeking, stopping and
// finish callback. A global limit caps simultaneous instances; named profiles
// add a per-profile limit and a least delay between starts. Main thread only;
// the sound work is done by one device side (AudioEngineBackend) made on
// first use by AudioDevice.
#include "kite/audio/AudioProfile.h"

#include <functional>
#include <list>
#include <string>
#include <unordered_map>

namespace kite::experimental {

class AudioEngineBackend;

class AudioEngine
{
public:
    enum AudioState
    {
        AudioInstanceError = -1,
        AudioInstanceInitial = 0,
        AudioInstancePlaying = 1,
        AudioInstancePaused = 2,
    };

    static const int INVALID_AUDIO_ID;
    static const float TIME_UNKNOWN;

    static bool lazyInit();
    // Deletes the implementation and the default profile; ids left in the
    // tables are then answered from the tables alone.
    static void end();

    static AudioProfile* getDefaultProfile();
    static AudioProfile* getProfile(int audioID);
    static AudioProfile* getProfile(const std::string& profileName);
    // Whether the profile is one the engine holds now (the default one or a
    // named one): what a script may still reach through a profile it was given.
    static bool holdsProfile(const AudioProfile* profile);

    static int play2d(const std::string& filePath, bool loop = false, float volume = 1.0f,
                      const AudioProfile* profile = nullptr);

    static void setLoop(int audioID, bool loop);
    static bool isLoop(int audioID);
    static void setVolume(int audioID, float volume);
    static float getVolume(int audioID);
    static void pause(int audioID);
    static void pauseAll();
    static void resume(int audioID);
    static void resumeAll();
    static void stop(int audioID);
    static void stopAll();
    static bool setCurrentTime(int audioID, float time);
    static float getCurrentTime(int audioID);
    static float getDuration(int audioID);
    static int getState(int audioID);
    static void setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback);
    static int getMaxAudioInstance() { return _maxInstances; }
    static bool setMaxAudioInstance(int maxInstances);
    // Decodes the file ahead of its first play; the callback, when given, gets
    // on the main thread whether the file is playable. False (and no callback)
    // for a missing file or an engine that cannot start.
    static bool preload(const std::string& filePath, const std::function<void(bool)>& callback = nullptr);
    static void uncache(const std::string& filePath);
    static void uncacheAll();

protected:
    friend class AudioEngineImpl;
    friend class NullAudioEngine;

    static void remove(int audioID);

    struct ProfileHelper
    {
        AudioProfile profile; // first: a record's address is its profile's
        std::list<int> audioIDs;
        double lastPlayTime = 0.0;
    };

    struct AudioInfo
    {
        const std::string* filePath = nullptr;
        ProfileHelper* profileHelper = nullptr;
        float volume = 1.0f;
        bool loop = false;
        float duration = -1.0f;
        int state = AudioInstanceInitial;
    };

    static std::unordered_map<int, AudioInfo> _audioIDInfoMap;
    static std::unordered_map<std::string, std::list<int>> _audioPathIDMap;
    static std::unordered_map<std::string, ProfileHelper> _audioPathProfileHelperMap;
    static int _maxInstances;
    static ProfileHelper* _defaultProfileHelper;
    static AudioEngineBackend* _audioEngineImpl;
};

} // namespace kite::experimental
