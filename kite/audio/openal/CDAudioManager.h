#pragma once
// Ties the simple audio engine to the platform: chooses the audio-session
// category from a mode, owns the sound engine and two long audio source
// channels (channel 0 plays background music) and handles interruptions.
#include "kite/audio/CDAudioInterruptProtocol.h"
#include "kite/audio/CDAudioSession.h"
#include "kite/audio/openal/CDLongAudioSource.h"
#include "kite/base/Ref.h"

#include <functional>
#include <memory>
#include <string>

namespace kite {

class CDSoundEngine;
class Scheduler;

extern const char* const kCDN_AudioManagerInitialised;

enum CDAudioManagerMode
{
    kAMM_FxOnly = 0,
    kAMM_FxPlusMusic = 1,
    kAMM_FxPlusMusicIfNoOtherAudio = 2,
    kAMM_MediaPlayback = 3,
    kAMM_PlayAndRecord = 4,
};
constexpr int CDModeEffectsOnly = kAMM_FxOnly;
constexpr int CDModeEffectsAndMusic = kAMM_FxPlusMusic;
constexpr int CDModeMusicUnlessOtherAudio = kAMM_FxPlusMusicIfNoOtherAudio;
constexpr int CDModeMediaPlayback = kAMM_MediaPlayback;
constexpr int CDModePlayAndRecord = kAMM_PlayAndRecord;

enum CDResignBehavior
{
    CDResignDoNothing = 0,
    CDResignStopAndResume = 1,
    CDResignStop = 2,
};

enum CDManagerState
{
    kAMStateUninitialised = 0,
    kAMStateInitialising = 1,
    kAMStateInitialised = 2,
};

class CDAudioManager : public Ref,
                       public CDAudioInterruptProtocol,
                       public CDLongAudioSourceDelegate,
                       public CDAudioSessionDelegate
{
public:
    static constexpr int kChannelCount = 2;
    // Activation after an interruption: first try, then this many retries
    // this far apart, scheduled on the main thread rather than slept.
    static constexpr int kActivationRetries = 10;
    static constexpr float kActivationRetryInterval = 0.5f;

    // Made on first use in the configured mode (2 when none was configured).
    static CDAudioManager* sharedManager();
    static int sharedManagerState();
    static void configure(int mode);
    // Makes the shared manager on a thread of its own; only in state 0.
    static void initAsynchronously(int mode);
    // Releases the shared manager; the state stays.
    static void end();
    // Where retries are scheduled; null: the Director's scheduler.
    static void setScheduler(Scheduler* scheduler);

    void setMode(int mode);
    int mode() const { return _mode; }
    bool audioSessionSetCategory(const std::string& category);
    bool audioSessionSetActive(bool active);
    bool isOtherAudioPlaying() const;
    bool isDeviceMuted() const;

    CDSoundEngine* soundEngine() const { return _soundEngine.get(); }
    const std::shared_ptr<CDSoundEngine>& sharedSoundEngine() const { return _soundEngine; }
    CDLongAudioSource* backgroundMusic() const { return _backgroundMusic.get(); }
    const std::shared_ptr<CDLongAudioSource>& sharedBackgroundMusic() const { return _backgroundMusic; }
    bool willPlayBackgroundMusic() const { return _willPlayBackgroundMusic; }

    CDLongAudioSource* audioSourceForChannel(int channel) const;
    CDLongAudioSource* audioSourceLoad(const std::string& filePath, int channel);
    bool isBackgroundMusicPlaying() const;
    void preloadBackgroundMusic(const std::string& filePath);
    void playBackgroundMusic(const std::string& filePath, bool loop);
    void stopBackgroundMusic();
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    void rewindBackgroundMusic();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    void setBackgroundMusicCompletionListener(std::function<void()> listener);
    void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) override;

    void setResignBehavior(int behavior, bool autoHandle);
    void applicationWillResignActive();
    void applicationDidBecomeActive();
    void applicationWillTerminate();

    void beginInterruption() override { audioSessionInterrupted(); }
    void endInterruption() override { audioSessionResumed(); }
    void audioSessionInterrupted();
    void audioSessionResumed();
    bool interrupted() const { return _interrupted; }
    bool retryingActivation() const { return _activationRetriesLeft > 0; }
    void badAlContextHandler();

    // Once a frame: lets the channels' players report the end of playing.
    void update(float dt);
    // Runs update at every frame of the scheduler (see setScheduler) until
    // the manager goes; once is enough. Main thread: the simple audio
    // engine calls it when it is made.
    void scheduleUpdate();

    ~CDAudioManager() override;

private:
    explicit CDAudioManager(int mode);
    CDAudioManager(const CDAudioManager&) = delete;
    CDAudioManager& operator=(const CDAudioManager&) = delete;

    void retryActivation(float dt);
    void finishResuming();
    Scheduler* scheduler() const;
    void stopActivationRetries();

    int _mode;
    std::string _audioSessionCategory;
    bool _willPlayBackgroundMusic = false;
    bool _audioSessionActive = false;
    bool _interrupted = false;
    bool _resigned = false;
    bool _isObservingAppEvents = false;
    bool _mute = false;
    bool _enabled = true;
    int _resignBehavior = CDResignDoNothing;
    int _activationRetriesLeft = 0;
    Scheduler* _retryScheduler = nullptr;
    Scheduler* _updateScheduler = nullptr;
    std::shared_ptr<CDSoundEngine> _soundEngine;
    std::shared_ptr<CDLongAudioSource> _audioSourceChannels[kChannelCount];
    std::shared_ptr<CDLongAudioSource> _backgroundMusic;
    std::function<void()> _backgroundMusicCompletion;
};

} // namespace kite
