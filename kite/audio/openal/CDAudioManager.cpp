/*
 * Runs the process-wide manager of background music and long sounds: one sound engine and a row of
 * channels, of which the first carries the music. sharedManager builds it on first use, or on a
 * thread started by initAsynchronously, and end lets it go. setMode picks the session category and
 * with it whether music may play, which playing and resuming then consult. Resigning and
 * interruptions take separate paths: the first may stop the channels and restore them later, the
 * second deactivates the session and takes the OpenAL context away until activation succeeds or
 * its retries run out.
 */
#include "kite/audio/openal/CDAudioManager.h"

#include "kite/audio/CDNotificationCenter.h"
#include "kite/audio/openal/CDSoundEngine.h"
#include "kite/base/BaseContext.h"
#include "kite/base/Log.h"
#include "kite/base/Scheduler.h"

#include <AL/alc.h>

#include <atomic>
#include <cassert>
#include <mutex>
#include <thread>

namespace kite {

const char* const kCDN_AudioManagerInitialised = "kCDN_AudioManagerInitialised";

namespace {

const char* const kWillResignActive = "UIApplicationWillResignActiveNotification";
const char* const kDidBecomeActive = "UIApplicationDidBecomeActiveNotification";
const char* const kWillTerminate = "UIApplicationWillTerminateNotification";

// Recursive, because initAsynchronously calls configure under it, and an observer of the
// notification that sharedManager posts may call back in.
std::recursive_mutex s_managerMutex;
CDAudioManager* s_sharedManager = nullptr;
std::atomic<int> s_managerState {kAMStateUninitialised};
int s_configuredMode = kAMM_FxPlusMusicIfNoOtherAudio;
bool s_modeConfigured = false;
Scheduler* s_scheduler = nullptr;

// The thread of initAsynchronously, joined before the manager goes.
struct InitialiserThread
{
    std::thread thread;
    // Does nothing when called on the initialiser thread itself, which cannot join itself.
    void join()
    {
        if (thread.joinable() && thread.get_id() != std::this_thread::get_id()) {
            thread.join();
        }
    }
};
// Never destroyed: end() may run from the application's static destructor.
InitialiserThread& s_initialiser = *new InitialiserThread();
std::mutex s_initialiserMutex;

} // namespace

CDAudioManager* CDAudioManager::sharedManager()
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    // The lock covers the whole construction: a caller arriving while the initialiser thread
    // builds the manager waits here and gets that one. The pointer is set before the notification
    // goes out, so an observer asking for the manager does not make a second.
    if (!s_sharedManager) {
        int mode = s_modeConfigured ? s_configuredMode : kAMM_FxPlusMusicIfNoOtherAudio;
        s_sharedManager = new CDAudioManager(mode);
        s_managerState = kAMStateInitialised;
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_AudioManagerInitialised);
    }
    return s_sharedManager;
}

int CDAudioManager::sharedManagerState()
{
    return s_managerState.load();
}

// Counts for the next manager to be made; one that exists keeps its mode.
void CDAudioManager::configure(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    s_configuredMode = mode;
    s_modeConfigured = true;
}

void CDAudioManager::initAsynchronously(int mode)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_managerState != kAMStateUninitialised) {
        return;
    }
    // Set before the thread starts, so a second call returns above. The thread then blocks in
    // sharedManager until this function gives up the manager mutex.
    s_managerState = kAMStateInitialising;
    configure(mode);
    std::lock_guard<std::mutex> threadLock(s_initialiserMutex);
    s_initialiser.join();
    s_initialiser.thread = std::thread([]() { sharedManager(); });
}

void CDAudioManager::end()
{
    {
        std::lock_guard<std::mutex> threadLock(s_initialiserMutex);
        // Joined before the manager mutex is taken, since the initialiser needs that mutex to
        // finish and the two threads would wait for each other forever.
        s_initialiser.join();
    }
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    if (s_sharedManager) {
        CDAudioManager* manager = s_sharedManager;
        // Cleared first, so that the pointer does not lead to a manager already let go.
        s_sharedManager = nullptr;
        manager->release();
    }
}

void CDAudioManager::setScheduler(Scheduler* scheduler)
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    s_scheduler = scheduler;
}

Scheduler* CDAudioManager::scheduler() const
{
    std::lock_guard<std::recursive_mutex> lock(s_managerMutex);
    return s_scheduler ? s_scheduler : BaseContext::current()->getScheduler();
}

CDAudioManager::CDAudioManager(int mode)
    : _mode(mode)
{
    CDAudioSession::sharedInstance()->setDelegate(this);
    setMode(mode);
    _soundEngine = std::make_shared<CDSoundEngine>();
    for (int i = 0; i < kChannelCount; ++i) {
        _audioSourceChannels[i] = std::make_shared<CDLongAudioSource>();
        _audioSourceChannels[i]->setBackgroundMusic(i == 0);
    }
    _backgroundMusic = _audioSourceChannels[0];
    // Set on the first channel alone, so cdAudioSourceDidFinishPlaying can speak for the
    // background music without looking at its source.
    _backgroundMusic->setDelegate(this);
    CDNotificationCenter::defaultCenter()->addObserver(this, kCDN_BadAlContext, [this]() { badAlContextHandler(); });
}

CDAudioManager::~CDAudioManager()
{
    // Ticks end before anything else is taken apart, since update reaches into the channels.
    if (_updateScheduler) {
        _updateScheduler->unschedule(static_cast<SEL_SCHEDULE>(&CDAudioManager::update), this);
        _updateScheduler->release();
        _updateScheduler = nullptr;
    }
    stopBackgroundMusic();
    stopActivationRetries();
    // The observers capture this, so none may outlive the manager.
    CDNotificationCenter::defaultCenter()->removeObserver(this);
    if (CDAudioSession::sharedInstance()->delegate() == this) {
        CDAudioSession::sharedInstance()->setDelegate(nullptr);
    }
    audioSessionSetActive(false);
    // The channels' players live in the engine's context: they go first.
    _backgroundMusic.reset();
    // The first channel has two owners, _backgroundMusic and this array; the manager must drop
    // both for its player to go.
    for (auto& channel : _audioSourceChannels) {
        channel.reset();
    }
    _soundEngine.reset();
}

void CDAudioManager::setMode(int mode)
{
    _mode = mode;
    switch (mode) {
    case kAMM_FxOnly:
        audioSessionSetCategory(CDAudioSessionCategoryAmbient);
        _willPlayBackgroundMusic = false;
        break;
    case kAMM_FxPlusMusic:
        audioSessionSetCategory(CDAudioSessionCategorySoloAmbient);
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_MediaPlayback:
        audioSessionSetCategory(CDAudioSessionCategoryPlayback);
        _willPlayBackgroundMusic = true;
        break;
    case kAMM_PlayAndRecord:
        audioSessionSetCategory(CDAudioSessionCategoryPlayAndRecord);
        _willPlayBackgroundMusic = true;
        break;
    default:
        // Decided by what plays at this moment, and asked again when the application returns from
        // resigning: if other audio has started meanwhile, the category becomes ambient and the
        // manager's own music is held back.
        if (isOtherAudioPlaying()) {
            audioSessionSetCategory(CDAudioSessionCategoryAmbient);
            _willPlayBackgroundMusic = false;
        } else {
            audioSessionSetCategory(CDAudioSessionCategorySoloAmbient);
            _willPlayBackgroundMusic = true;
        }
        break;
    }
}

bool CDAudioManager::audioSessionSetCategory(const std::string& category)
{
    _audioSessionCategory = category;
    return CDAudioSession::sharedInstance()->setCategory(category);
}

bool CDAudioManager::audioSessionSetActive(bool active)
{
    if (CDAudioSession::sharedInstance()->setActive(active)) {
        _audioSessionActive = active;
        return true;
    }
    return false;
}

bool CDAudioManager::isOtherAudioPlaying() const
{
    return CDAudioSession::sharedInstance()->otherAudioIsPlaying();
}

bool CDAudioManager::isDeviceMuted() const
{
    return CDAudioSession::sharedInstance()->audioRoute().empty();
}

CDLongAudioSource* CDAudioManager::audioSourceForChannel(int channel) const
{
    // The manager keeps ownership. A channel outside 0 to kChannelCount - 1 gives null, on which
    // audioSourceLoad loads nothing.
    return channel >= 0 && channel < kChannelCount ? _audioSourceChannels[channel].get() : nullptr;
}

CDLongAudioSource* CDAudioManager::audioSourceLoad(const std::string& filePath, int channel)
{
    CDLongAudioSource* source = audioSourceForChannel(channel);
    if (source) {
        source->load(filePath);
    }
    return source;
}

bool CDAudioManager::isBackgroundMusicPlaying() const
{
    return _backgroundMusic->isPlaying();
}

void CDAudioManager::preloadBackgroundMusic(const std::string& filePath)
{
    _backgroundMusic->load(filePath);
}

void CDAudioManager::playBackgroundMusic(const std::string& filePath, bool loop)
{
    _backgroundMusic->load(filePath);
    _backgroundMusic->setNumberOfLoops(loop ? -1 : 0);
    // Under kAMM_FxOnly or while muted the file is loaded and its loop count set, but it is not
    // started. A loop count of -1 repeats without end, 0 plays once.
    if (_willPlayBackgroundMusic && !_mute) {
        _backgroundMusic->play();
    }
}

void CDAudioManager::stopBackgroundMusic()
{
    if (_backgroundMusic) {
        _backgroundMusic->stop();
    }
}

void CDAudioManager::pauseBackgroundMusic()
{
    _backgroundMusic->pause();
}

void CDAudioManager::resumeBackgroundMusic()
{
    if (_willPlayBackgroundMusic && !_mute && _backgroundMusic->paused()) {
        _backgroundMusic->resume();
    }
}

void CDAudioManager::rewindBackgroundMusic()
{
    _backgroundMusic->rewind();
}

void CDAudioManager::setMute(bool mute)
{
    if (mute == _mute) {
        return;
    }
    _mute = mute;
    _soundEngine->setMute(mute);
    for (auto& channel : _audioSourceChannels) {
        channel->setMute(mute);
    }
}

void CDAudioManager::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    _soundEngine->setEnabled(enabled);
    for (auto& channel : _audioSourceChannels) {
        channel->setEnabled(enabled);
    }
}

void CDAudioManager::setBackgroundMusicCompletionListener(std::function<void()> listener)
{
    _backgroundMusicCompletion = std::move(listener);
}

void CDAudioManager::cdAudioSourceDidFinishPlaying(CDLongAudioSource* source)
{
    (void)source;
    if (_backgroundMusicCompletion) {
        _backgroundMusicCompletion();
    }
}

void CDAudioManager::update(float dt)
{
    (void)dt;
    for (auto& channel : _audioSourceChannels) {
        if (channel->audioSourcePlayer()) {
            channel->audioSourcePlayer()->update();
        }
    }
}

void CDAudioManager::scheduleUpdate()
{
    if (_updateScheduler) {
        return;
    }
    // Held until the manager goes: the Director may let go of its scheduler
    // first (at exit the engine ends after the Director).
    _updateScheduler = scheduler();
    _updateScheduler->retain();
    _updateScheduler->schedule(static_cast<SEL_SCHEDULE>(&CDAudioManager::update), this, 0.0f, false);
}

// ---- application events ----------------------------------------------------------

void CDAudioManager::setResignBehavior(int behavior, bool autoHandle)
{
    // The observers are added once; later calls change only the behavior, and passing false does
    // not remove them.
    if (autoHandle && !_isObservingAppEvents) {
        CDNotificationCenter* center = CDNotificationCenter::defaultCenter();
        center->addObserver(this, kWillResignActive, [this]() { applicationWillResignActive(); });
        center->addObserver(this, kDidBecomeActive, [this]() { applicationDidBecomeActive(); });
        center->addObserver(this, kWillTerminate, [this]() { applicationWillTerminate(); });
        _isObservingAppEvents = true;
    }
    _resignBehavior = behavior;
}

void CDAudioManager::applicationWillResignActive()
{
    _resigned = true;
    audioSessionSetCategory(CDAudioSessionCategoryAmbient);
    if (_resignBehavior == CDResignStop) {
        for (auto& channel : _audioSourceChannels) {
            channel->stop();
        }
    } else if (_resignBehavior == CDResignStopAndResume) {
        for (auto& channel : _audioSourceChannels) {
            if (channel->isPlaying()) {
                // The place is read before stop. A channel playing at 12.5 seconds is marked and
                // its 12.5 kept, and applicationDidBecomeActive seeks there before it plays.
                channel->systemPaused = true;
                channel->systemPauseLocation = channel->audioSourcePlayer()->currentTime();
            } else {
                // Clears a mark left from an earlier round that never resumed, which would
                // otherwise start a channel that was silent this time.
                channel->systemPaused = false;
            }
            channel->stop();
        }
    }
}

void CDAudioManager::applicationDidBecomeActive()
{
    // Only after a resignation, which had switched the category to ambient. setMode runs before
    // the channels are looked at because it may change _willPlayBackgroundMusic, and when that is
    // false no channel resumes.
    if (_resigned) {
        _resigned = false;
        setMode(_mode);
    }
    if (_resignBehavior == CDResignStopAndResume && _willPlayBackgroundMusic) {
        for (auto& channel : _audioSourceChannels) {
            if (channel->systemPaused) {
                if (channel->audioSourcePlayer()) {
                    channel->audioSourcePlayer()->setCurrentTime(channel->systemPauseLocation);
                }
                channel->play();
                channel->systemPaused = false;
            }
        }
    }
}

void CDAudioManager::applicationWillTerminate()
{
    stopBackgroundMusic();
}

// ---- interruptions ---------------------------------------------------------------

void CDAudioManager::audioSessionInterrupted()
{
    if (_interrupted) {
        return;
    }
    _interrupted = true;
    // A resume still retrying is overtaken by the new interruption.
    if (_activationRetriesLeft > 0) {
        stopActivationRetries();
    }
    audioSessionSetActive(false);
    // The missing current context is also what badAlContextHandler looks for when it decides
    // whether a resume is still due.
    if (alcGetCurrentContext()) {
        alcMakeContextCurrent(nullptr);
    }
}

void CDAudioManager::audioSessionResumed()
{
    if (_interrupted) {
        _interrupted = false;
    }
    if (_activationRetriesLeft > 0) {
        return; // already retrying
    }
    if (audioSessionSetActive(true)) {
        finishResuming();
        return;
    }
    // The main thread never waits: the retries come from the scheduler.
    _activationRetriesLeft = kActivationRetries;
    // Held while the retries run: the Director may let go of its scheduler first.
    Scheduler* retryScheduler = scheduler();
    // Retained before the old one is released: both may be the same scheduler, whose last
    // reference would otherwise go too early.
    retryScheduler->retain();
    KT_SAFE_RELEASE(_retryScheduler);
    _retryScheduler = retryScheduler;
    _retryScheduler->schedule(static_cast<SEL_SCHEDULE>(&CDAudioManager::retryActivation), this,
                              kActivationRetryInterval, false);
}

void CDAudioManager::retryActivation(float dt)
{
    (void)dt;
    --_activationRetriesLeft;
    bool active = audioSessionSetActive(true);
    // The last try ends in finishResuming even when it fails, so the context is made current again
    // although the session stays inactive.
    if (active || _activationRetriesLeft <= 0) {
        if (!active) {
            kite::log("CDAudioManager: the audio session did not become active again");
        }
        stopActivationRetries();
        finishResuming();
    }
}

void CDAudioManager::stopActivationRetries()
{
    _activationRetriesLeft = 0;
    if (!_retryScheduler)
        return;
    // The member is cleared first and the local keeps the reference until the unscheduling is
    // done; a second call finds null and returns.
    Scheduler* retryScheduler = _retryScheduler;
    _retryScheduler = nullptr;
    retryScheduler->unschedule(static_cast<SEL_SCHEDULE>(&CDAudioManager::retryActivation), this);
    retryScheduler->release();
}

void CDAudioManager::finishResuming()
{
    // A context that has become current in the meantime is left alone. alGetError then drops any
    // error left from before.
    if (!alcGetCurrentContext() && _soundEngine->openALContext()) {
        alcMakeContextCurrent(_soundEngine->openALContext());
        alGetError();
    }
}

void CDAudioManager::badAlContextHandler()
{
    // A bad context during an interruption is answered as if the session had resumed; outside one,
    // or with a context current, nothing is done.
    if (_interrupted && !alcGetCurrentContext()) {
        audioSessionResumed();
    }
}

} // namespace kite
