/*
 * Plays sounds by integer id on a fixed set of OpenAL sources. play2d reserves a source, finds or
 * makes the path's cache and returns an id; the sound starts in _play2d, on the main thread once
 * the decoding has ended, which may be before play2d returns. From then on update polls the
 * sources, and ended and failed ids both leave through it: it frees the source and calls the
 * finish callback. stop and stopAll free sources directly, without that callback. The maps of
 * players, caches and busy sources have no lock, so calls belong on the thread that ran init.
 */
#include "kite/audio/openal/AudioEngineImpl.h"

#include "kite/audio/AudioEngine.h"
#include "kite/audio/AudioEngineThreadPool.h"
#include "kite/audio/openal/CDSoundEngine.h"
#include "kite/base/BaseContext.h"
#include "kite/base/Scheduler.h"
#include "kite/platform/FileUtils.h"

#include <cstdio>
#include <new>

namespace kite::experimental {

namespace {

ALCdevice* g_audioDevice = nullptr;
ALCcontext* g_audioContext = nullptr;

// Process-wide, so that ids stay unique across end() and a new engine.
int s_nextAudioId = 0;

const char* const kErrorFormat = "%s: audio id = %d, error = %x\n";

Scheduler* scheduler()
{
    return BaseContext::current()->getScheduler();
}

} // namespace

// The engine holds the only strong reference to the token; whenDecoded hands out weak ones, so the
// token expires with the engine.
AudioEngineImpl::AudioEngineImpl()
    : _lifeToken(std::make_shared<char>(0))
{
    _sourceBusy.max_load_factor(1.0f);
    _cacheByPath.max_load_factor(1.0f);
    _playerById.max_load_factor(1.0f);
}

AudioEngineImpl::~AudioEngineImpl()
{
    if (!_updateStopped) {
        scheduler()->unschedule(static_cast<SEL_SCHEDULE>(&AudioEngineImpl::update), this);
    }
    // The decodings stop first: the caches they write and the context they
    // use must outlive them. Tasks not yet started are dropped.
    if (_taskPool) {
        _taskPool->destroy();
        delete _taskPool;
        _taskPool = nullptr;
    }
    // Players go while the context is current and the sources exist, since their destructor joins
    // the streaming thread, stops the source and deletes its buffers.
    _playerById.clear();
    if (g_audioContext) {
        // Sources before caches: OpenAL refuses to delete a buffer that is still attached to a
        // source.
        if (_sourcesMade) {
            alDeleteSources(kMaxSources, _sourceIds);
        }
        _cacheByPath.clear();
        alcMakeContextCurrent(nullptr);
    }
    if (g_audioDevice) {
        CDSoundEngine::closeDevice(g_audioDevice, g_audioContext);
    }
    g_audioContext = nullptr;
    g_audioDevice = nullptr;
}

bool AudioEngineImpl::init()
{
    _mainThread = std::this_thread::get_id();
    std::vector<ALCint> attributes;
    g_audioDevice = CDSoundEngine::openDevice(attributes);
    if (!g_audioDevice) {
        return false;
    }
    g_audioContext = CDSoundEngine::createContext(g_audioDevice, attributes);
    if (!g_audioContext) {
        return false;
    }
    alcMakeContextCurrent(g_audioContext);
    alGetError();
    alGenSources(kMaxSources, _sourceIds);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s:generating sources fail! error = %x\n", "bool kite::experimental::AudioEngineImpl::init()", error);
        return false;
    }
    // Tells the destructor that the ids are real; after a failed alGenSources it must not delete
    // them.
    _sourcesMade = true;
    for (ALuint source : _sourceIds) {
        _sourceBusy[source] = false;
    }
    _taskPool = new (std::nothrow) AudioEngineThreadPool();
    return _taskPool != nullptr;
}

int AudioEngineImpl::play2d(const std::string& filePath, bool loop, float volume)
{
    if (!g_audioDevice) {
        return AudioEngine::INVALID_AUDIO_ID;
    }
    ALuint source = 0;
    bool found = false;
    // The first free source wins. With all 32 busy the call fails here, before cacheFor, which
    // would otherwise leave a new cache in the map whose decoding nobody queues.
    for (ALuint candidate : _sourceIds) {
        if (!_sourceBusy[candidate]) {
            source = candidate;
            found = true;
            break;
        }
    }
    if (!found) {
        return AudioEngine::INVALID_AUDIO_ID;
    }
    bool created = false;
    std::shared_ptr<AudioCache> cache = cacheFor(filePath, &created);
    int audioID = s_nextAudioId++;
    // Player and busy mark come before whenDecoded: for a file already decoded it calls _play2d at
    // once, which looks the player up by this id.
    _playerById[audioID] = std::make_unique<AudioPlayer>(source, loop, volume);
    _sourceBusy[source] = true;

    whenDecoded(cache, [this, audioID](const std::shared_ptr<AudioCache>& decoded) { _play2d(decoded, audioID); });
    if (created) {
        // Queued after the callback: a new file always starts from the pool,
        // at a later frame, however fast it decodes.
        _taskPool->addTask(cache->decodingTask());
    }

    if (_updateStopped) {
        _updateStopped = false;
        scheduler()->schedule(static_cast<SEL_SCHEDULE>(&AudioEngineImpl::update), this, kUpdateInterval, false);
    }
    return audioID;
}

std::shared_ptr<AudioCache> AudioEngineImpl::cacheFor(const std::string& filePath, bool* created)
{
    // operator[] puts in an empty slot for a new path, which is how absence is noticed. The key is
    // the path as given, not the resolved one, so two spellings of one file get two caches.
    std::shared_ptr<AudioCache>& slot = _cacheByPath[filePath];
    *created = !slot;
    if (!slot) {
        slot = std::make_shared<AudioCache>();
        slot->setFullPath(FileUtils::getInstance()->fullPathForFilename(filePath));
    }
    return slot;
}

// The cache stores this callback, so it captures the cache weakly: a strong reference would make
// the cache keep itself alive.
void AudioEngineImpl::whenDecoded(const std::shared_ptr<AudioCache>& cache,
                                  std::function<void(const std::shared_ptr<AudioCache>&)> action)
{
    // Runs inside addCallbacks for a cache already decoded, else on the pool
    // thread that ends the decoding: that one only posts to the main thread.
    std::weak_ptr<AudioCache> weakCache = cache;
    std::weak_ptr<char> alive = _lifeToken;
    std::thread::id mainThread = _mainThread;
    Scheduler* mainScheduler = scheduler(); // looked up here, not on the pool thread
    cache->addCallbacks([weakCache, alive, mainThread, mainScheduler, action]() {
        if (std::this_thread::get_id() == mainThread) {
            if (auto decoded = weakCache.lock()) {
                action(decoded);
            }
            return;
        }
        // Both checks wait until the main thread runs this, since the engine or the cache may go
        // between posting and running.
        mainScheduler->performFunctionInKiteThread([weakCache, alive, action]() {
            auto decoded = weakCache.lock();
            if (!alive.expired() && decoded) {
                action(decoded);
            }
        });
    });
}

void AudioEngineImpl::preload(const std::string& filePath, const std::function<void(bool)>& callback)
{
    bool created = false;
    std::shared_ptr<AudioCache> cache = cacheFor(filePath, &created);
    if (callback) {
        whenDecoded(cache, [callback](const std::shared_ptr<AudioCache>& decoded) { callback(decoded->isReady()); });
    }
    if (created) {
        _taskPool->addTask(cache->decodingTask());
    }
}

void AudioEngineImpl::_play2d(const std::shared_ptr<AudioCache>& cache, int audioID)
{
    // The failure is only noted here and acted on in update, because this may run inside play2d,
    // whose caller does not have the id yet. Dropping the cache there lets a later play decode the
    // file anew.
    if (!cache->isReady()) {
        std::lock_guard<std::mutex> lock(_removalMutex);
        _failedCaches.push_back(cache);
        _idsToFinish.push_back(audioID);
        return;
    }
    AudioPlayer* player = findPlayer(audioID);
    if (!player) {
        return; // stopped while its file was decoding
    }
    if (player->play2d(cache)) {
        AudioEngine::_audioIDInfoMap[audioID].state = AudioEngine::AudioInstancePlaying;
    } else {
        std::lock_guard<std::mutex> lock(_removalMutex);
        _idsToFinish.push_back(audioID);
    }
}

AudioPlayer* AudioEngineImpl::findPlayer(int audioID) const
{
    auto it = _playerById.find(audioID);
    return it == _playerById.end() ? nullptr : it->second.get();
}

ALuint AudioEngineImpl::sourceOf(int audioID) const
{
    AudioPlayer* player = findPlayer(audioID);
    return player ? player->source() : 0;
}

// The source must be stopped or never started, as OpenAL rejects a buffer change on a playing or
// paused one. Detaching lets the cache's buffer be deleted later.
void AudioEngineImpl::releaseSource(ALuint source)
{
    alSourcei(source, AL_BUFFER, 0);
    _sourceBusy[source] = false;
}

void AudioEngineImpl::setVolume(int audioID, float volume)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player) {
        return;
    }
    player->setGain(volume);
    if (player->started()) {
        alSourcef(player->source(), AL_GAIN, volume);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            printf(kErrorFormat, "void kite::experimental::AudioEngineImpl::setVolume(int, float)", audioID, error);
        }
    }
}

void AudioEngineImpl::setLoop(int audioID, bool loop)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player) {
        return;
    }
    // Before the start the flag is only stored, and the player's play2d applies it. A streaming
    // source keeps AL_LOOPING off, since it would repeat just the queued blocks; its refill thread
    // reads the flag at the end of the file. A static source loops by itself.
    if (!player->started()) {
        player->storeLoop(loop);
    } else if (player->streaming()) {
        player->setLoop(loop);
    } else {
        player->storeLoop(loop);
        alSourcei(player->source(), AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            printf(kErrorFormat, "void kite::experimental::AudioEngineImpl::setLoop(int, bool)", audioID, error);
        }
    }
}

bool AudioEngineImpl::pause(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player) {
        return false;
    }
    // This also holds a stream: its refill thread acts on playing or stopped sources and leaves a
    // paused one alone, and update does not take a paused source for ended.
    alSourcePause(player->source());
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf(kErrorFormat, "bool kite::experimental::AudioEngineImpl::pause(int)", audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::resume(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player) {
        return false;
    }
    alSourcePlay(player->source());
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf(kErrorFormat, "bool kite::experimental::AudioEngineImpl::resume(int)", audioID, error);
        return false;
    }
    return true;
}

bool AudioEngineImpl::stop(int audioID)
{
    auto it = _playerById.find(audioID);
    if (it == _playerById.end()) {
        return false;
    }
    bool ok = true;
    ALuint source = it->second->source();
    if (it->second->started()) {
        alSourceStop(source);
        ALenum error = alGetError();
        if (error != AL_NO_ERROR) {
            printf(kErrorFormat, "bool kite::experimental::AudioEngineImpl::stop(int)", audioID, error);
            ok = false;
        }
    }
    _playerById.erase(it); // ends a streaming thread before the source is reused
    releaseSource(source);
    return ok;
}

void AudioEngineImpl::stopAll()
{
    // The players go between stopping and releasing, because a streaming thread may restart a
    // source it finds stopped until its player has joined it.
    for (ALuint source : _sourceIds) {
        alSourceStop(source);
    }
    _playerById.clear();
    for (ALuint source : _sourceIds) {
        releaseSource(source);
    }
}

float AudioEngineImpl::getDuration(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    return player && player->started() ? player->cache()->duration() : AudioEngine::TIME_UNKNOWN;
}

float AudioEngineImpl::getCurrentTime(int audioID)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->started()) {
        return 0.0f;
    }
    // A streaming source's own offset counts from the head of its queue, so the player's tracked
    // time is used. It moves by whole blocks of 0.1 seconds: after 25 played ones it is about 2.5.
    if (player->streaming()) {
        return player->position();
    }
    float offset = 0.0f;
    alGetSourcef(player->source(), AL_SEC_OFFSET, &offset);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf("%s, audio id:%d,error code:%x", "float kite::experimental::AudioEngineImpl::getCurrentTime(int)",
               audioID, error);
    }
    return offset;
}

bool AudioEngineImpl::setCurrentTime(int audioID, float time)
{
    AudioPlayer* player = findPlayer(audioID);
    if (!player || !player->started()) {
        return false;
    }
    if (player->streaming()) {
        return player->setTime(time);
    }
    AudioCache* cache = player->cache();
    // Refuses a place beyond the decoded data when the decoding fell short of pcmSize. At 44100 Hz
    // and 4 bytes a frame, 2 seconds lie at byte 352800, so with 300000 bytes decoded the call
    // fails.
    if (cache->decodedBytes() != cache->pcmSize()
        && double(time) * cache->sampleRate() * cache->frameBytes() > double(cache->decodedBytes())) {
        printf("%s: audio id = %d\n", "bool kite::experimental::AudioEngineImpl::setCurrentTime(int, float)", audioID);
        return false;
    }
    alSourcef(player->source(), AL_SEC_OFFSET, time);
    ALenum error = alGetError();
    if (error != AL_NO_ERROR) {
        printf(kErrorFormat, "bool kite::experimental::AudioEngineImpl::setCurrentTime(int, float)", audioID, error);
    }
    return true;
}

void AudioEngineImpl::setFinishCallback(int audioID, const std::function<void(int, const std::string&)>& callback)
{
    if (AudioPlayer* player = findPlayer(audioID)) {
        player->_onFinish = callback;
    }
}

void AudioEngineImpl::uncache(const std::string& filePath)
{
    // A started player shares ownership of its cache, so its sound plays on; the next play2d of
    // the path decodes the file again.
    _cacheByPath.erase(filePath);
}

void AudioEngineImpl::uncacheAll()
{
    _cacheByPath.clear();
}

void AudioEngineImpl::update(float /*dt*/)
{
    // Ids to finish, gathered first: a finish callback may start or stop sounds.
    std::vector<int> finished;
    // Never waits: if the lock is taken, the lists stay for the next tick, 0.05 seconds later.
    if (_removalMutex.try_lock()) {
        finished.swap(_idsToFinish);
        std::vector<std::weak_ptr<AudioCache>> failed;
        failed.swap(_failedCaches);
        _removalMutex.unlock();
        for (const auto& weak : failed) {
            auto cache = weak.lock();
            for (auto it = _cacheByPath.begin(); cache && it != _cacheByPath.end(); ++it) {
                // Compared by pointer, so a newer cache under the same path, made after an
                // uncache, stays.
                if (it->second == cache) {
                    _cacheByPath.erase(it);
                    break;
                }
            }
        }
    }
    for (const auto& entry : _playerById) {
        if (entry.second->started()) {
            ALint state = 0;
            alGetSourcei(entry.second->source(), AL_SOURCE_STATE, &state);
            // A stream is over once its thread has queued the last block;
            // stopped before that, it only ran dry and is refilled.
            if (state == AL_STOPPED && (!entry.second->streaming() || entry.second->refillEnded())) {
                finished.push_back(entry.first);
            }
        }
    }
    for (int audioID : finished) {
        // The id may be listed twice or stopped by an earlier callback of this loop, so each is
        // looked up afresh.
        auto it = _playerById.find(audioID);
        if (it == _playerById.end()) {
            continue;
        }
        // Copied out, because erasing the player destroys the original. The source is free before
        // the callback runs, so a callback can start the next sound even when all 32 were in use.
        auto callback = it->second->_onFinish;
        ALuint source = it->second->source();
        _playerById.erase(it);
        releaseSource(source);
        std::string path;
        auto info = AudioEngine::_audioIDInfoMap.find(audioID);
        if (info != AudioEngine::_audioIDInfoMap.end() && info->second.filePath) {
            path = *info->second.filePath;
        }
        if (callback) {
            callback(audioID, path);
        }
        AudioEngine::remove(audioID);
    }
    if (_playerById.empty() && !_updateStopped) {
        _updateStopped = true;
        scheduler()->unschedule(static_cast<SEL_SCHEDULE>(&AudioEngineImpl::update), this);
    }
}

} // namespace kite::experimental
