/*
 * Plays short sounds by numeric id on a pool of OpenAL sources shared out into groups. A file is
 * decoded and copied into the buffer slot of its id; playing picks a source from a group in
 * rotation, attaches the slot's buffer and starts it. Loads may run on threads of their own while
 * sounds play, so _mutexBufferLoad covers slots and source attachments, and s_classMutex the
 * device settings common to the engines. Without a sound device, a loopback device mixed by a
 * clock thread stands in. Teardown goes from loader threads and handles through sources and
 * buffers to context and device.
 */
#include "kite/audio/openal/CDSoundEngine.h"

#include "kite/audio/CDNotificationCenter.h"
#include "kite/audio/openal/CDOpenALSupport.h"
#include "kite/audio/openal/CDSoundSource.h"
#include "kite/audio/CDUtilities.h"
#include "kite/base/Log.h"

#include <AL/alext.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <map>

namespace kite {

const char* const kCDN_BadAlContext = "kCDN_BadAlContext";
const char* const kCDN_AsynchLoadComplete = "kCDN_AsynchLoadComplete";

namespace {

constexpr float kDefaultMixerOutputRate = 44100.0f;

// Guards the settings below and the table of silent clocks. It is not recursive, so code that
// holds it must not call the static methods that take it.
std::mutex s_classMutex;
float s_mixerOutputRate = kDefaultMixerOutputRate;
bool s_mixerRateSet = false;
CDSoundEngine::DeviceOpener s_deviceOpener;
std::vector<ALCint> s_contextAttributes;

// Mixes a silent device in 10 ms steps at real-time pace, from the moment its
// context stands until it is stopped.
class SilentClock
{
public:
    static constexpr int kRate = 44100;
    // 44100 / 100 = 441 frames, which is 10 ms.
    static constexpr int kStepFrames = kRate / 100;

    explicit SilentClock(ALCdevice* device)
        : _device(device)
    {
    }
    ~SilentClock() { stop(); }
    void start()
    {
        // Without the loopback extension there is nothing to mix with, and a clock that already
        // runs is left alone.
        auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
        if (_thread.joinable() || !render) {
            return;
        }
        _thread = std::thread([this, render]() {
            // Two floats a frame, to match the stereo float format that openDevice asks of the
            // loopback context.
            std::vector<float> mix(size_t(kStepFrames) * 2);
            const auto step = std::chrono::microseconds(1000000LL * kStepFrames / kRate);
            auto next = std::chrono::steady_clock::now();
            // The lock is held while mixing and let go only in the wait, so stop() gets through
            // between two steps.
            std::unique_lock<std::mutex> lock(_mutex);
            while (!_stop) {
                render(_device, mix.data(), kStepFrames);
                // The deadline moves by whole steps from the previous one, not from the current
                // time, so small delays in waking do not add up to drift.
                next += step;
                auto now = std::chrono::steady_clock::now();
                // Stalled means more than ten steps, or 100 ms, behind the deadline; a smaller lag
                // is caught up by waits that return at once.
                if (now > next + 10 * step) {
                    next = now; // after a stall, go on from now rather than catch up
                }
                _wake.wait_until(lock, next, [this]() { return _stop; });
            }
        });
    }
    void stop()
    {
        if (!_thread.joinable()) {
            return;
        }
        {
            // Setting the flag under the lock keeps it from falling between the thread's check and
            // its wait, where the wake-up would be lost.
            std::lock_guard<std::mutex> lock(_mutex);
            _stop = true;
        }
        _wake.notify_all();
        _thread.join();
    }

private:
    ALCdevice* _device;
    std::mutex _mutex;
    std::condition_variable _wake;
    bool _stop = false;
    std::thread _thread;
};

// Under s_classMutex. Never destroyed: an engine may end its device from a
// static destructor. A clock still running at exit stops before OpenAL goes.
std::map<ALCdevice*, std::unique_ptr<SilentClock>>& silentClocks()
{
    static auto* clocks = []() {
        // Registered on first use of the table. The handler only stops the threads and leaves the
        // entries in place, so a later closeDevice still finds its clock, whose second stop() does
        // nothing.
        std::atexit([]() {
            std::lock_guard<std::mutex> lock(s_classMutex);
            for (auto& entry : silentClocks()) {
                entry.second->stop();
            }
        });
        return new std::map<ALCdevice*, std::unique_ptr<SilentClock>>();
    }();
    return *clocks;
}

} // namespace

void CDSoundEngine::setMixerSampleRate(float rate)
{
    std::lock_guard<std::mutex> lock(s_classMutex);
    s_mixerOutputRate = rate;
    s_mixerRateSet = true;
}

// Takes effect for devices opened afterwards. The attributes go to alcCreateContext as they are,
// so a list that is not empty must end with 0.
void CDSoundEngine::setDeviceOpener(DeviceOpener opener, std::vector<ALCint> contextAttributes)
{
    std::lock_guard<std::mutex> lock(s_classMutex);
    s_deviceOpener = std::move(opener);
    s_contextAttributes = std::move(contextAttributes);
}

ALCdevice* CDSoundEngine::openDevice(std::vector<ALCint>& contextAttributes)
{
    DeviceOpener opener;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        // Copied so that the opener runs without the lock held and may itself call the static
        // methods here.
        opener = s_deviceOpener;
        contextAttributes = s_contextAttributes;
    }
    ALCdevice* device = opener ? opener() : alcOpenDevice(nullptr);
    if (device) {
        return device;
    }
    // openal-soft settles on one backend at its first call, so its null
    // backend cannot be asked for once the default device has failed: its
    // loopback device, mixed by our clock, stands in for it.
    auto open = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
    device = open ? open(nullptr) : nullptr;
    if (!device) {
        return nullptr;
    }
    kite::log("CDSoundEngine: no sound device: sounds play silently");
    // A loopback context must be told its output format. This replaces the caller's attributes and
    // has to agree with what SilentClock renders: stereo floats at kRate.
    contextAttributes = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                         ALC_FREQUENCY, SilentClock::kRate, 0};
    std::lock_guard<std::mutex> lock(s_classMutex);
    // The clock is only registered here; createContext starts it, once there is a context whose
    // format the rendering can follow.
    silentClocks()[device] = std::make_unique<SilentClock>(device);
    return device;
}

// Contexts for devices from openDevice should be made here rather than with alcCreateContext
// directly: on a silent device this is what starts the clock, without which no sound would
// advance.
ALCcontext* CDSoundEngine::createContext(ALCdevice* device, const std::vector<ALCint>& contextAttributes)
{
    if (!device) {
        return nullptr;
    }
    ALCcontext* context = alcCreateContext(device, contextAttributes.empty() ? nullptr : contextAttributes.data());
    std::lock_guard<std::mutex> lock(s_classMutex);
    auto clock = silentClocks().find(device);
    if (context && clock != silentClocks().end()) {
        clock->second->start();
    }
    return context;
}

void CDSoundEngine::closeDevice(ALCdevice* device, ALCcontext* context)
{
    std::unique_ptr<SilentClock> clock;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        auto found = silentClocks().find(device);
        if (found != silentClocks().end()) {
            // Taken out of the table under the lock but destroyed after it, because the destructor
            // joins the mixing thread.
            clock = std::move(found->second);
            silentClocks().erase(found);
        }
    }
    clock.reset(); // stops mixing before the context goes
    if (context) {
        // The context is made non-current before it is destroyed, and the device closes last
        // because the context lives on it.
        if (alcGetCurrentContext() == context) {
            alcMakeContextCurrent(nullptr);
        }
        alcDestroyContext(context);
    }
    if (device) {
        alcCloseDevice(device);
    }
}

bool CDSoundEngine::isSilentDevice(ALCdevice* device)
{
    std::lock_guard<std::mutex> lock(s_classMutex);
    return silentClocks().count(device) != 0;
}

CDSoundEngine::CDSoundEngine()
{
    // The table gets its size first: _initOpenAL generates an OpenAL buffer name for each slot in
    // it.
    _buffers.resize(kInitialBufferTotal);
    if (_initOpenAL()) {
        // Until the caller defines groups, group 0 holds all the sources.
        std::vector<int> all {_sourceTotal};
        _redefineSourceGroups(all.data(), 1);
        _functioning = true;
        _preMuteGain = masterGain();
        _mute = false;
        _enabled = true;
        _testGetGain();
    } else {
        _functioning = false;
    }
}

CDSoundEngine::~CDSoundEngine()
{
    // The loaders use the buffer table: they finish first.
    {
        std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
        for (LoaderThread& loader : _loaderThreads) {
            loader.thread.join();
        }
        _loaderThreads.clear();
    }
    // Handles can outlive the engine, since callers share their ownership; they are told before
    // the sources they refer to are deleted.
    for (CDSoundSource* handle : _handles) {
        handle->_engineGone();
    }
    _handles.clear();
    if (!_device) {
        return;
    }
    stopAllSounds();
    _freeSourceGroups();
    for (int i = 0; i < _sourceTotal; ++i) {
        // OpenAL will not delete a buffer that is attached to a source, so the sources are emptied
        // and deleted before the buffers go.
        alSourcei(_sources[i].sourceId, AL_BUFFER, 0);
        alDeleteSources(1, &_sources[i].sourceId);
        _lastErrorCode = alGetError();
    }
    for (BufferInfo& buffer : _buffers) {
        alDeleteBuffers(1, &buffer.bufferId);
    }
    _buffers.clear();
    alcMakeContextCurrent(nullptr);
    closeDevice(_device, _context);
}

bool CDSoundEngine::_initOpenAL()
{
    _context = nullptr;
    DeviceOpener opener;
    std::vector<ALCint> attributes;
    {
        std::lock_guard<std::mutex> lock(s_classMutex);
        if (!s_mixerRateSet) {
            s_mixerOutputRate = kDefaultMixerOutputRate;
            s_mixerRateSet = true;
        }
        opener = s_deviceOpener;
        attributes = s_contextAttributes;
    }
    // The mixer-rate extension of the platform's OpenAL is not in openal-soft:
    // its address is looked up and, being absent, nothing is done.
    static void* mixerRateFunction = alcGetProcAddress(nullptr, "alcMacOSXMixerOutputRate");
    (void)mixerRateFunction;

    _device = openDevice(attributes);
    if (!_device) {
        kite::log("CDSoundEngine: cannot open an OpenAL device");
        return false;
    }
    _context = createContext(_device, attributes);
    if (_context) {
        alcMakeContextCurrent(_context);
        _generateBuffers(0, int(_buffers.size()) - 1);
        _generateSources();
    } else {
        kite::log("CDSoundEngine: cannot create an OpenAL context");
    }
    // Drops an error left over from the set-up, so that a later check does not take it for its
    // own.
    alGetError();
    return true;
}

// Both ends of the range are included. Growing the table passes only the new slots, as a slot that
// already has a name would lose it here.
void CDSoundEngine::_generateBuffers(int startIndex, int endIndex)
{
    for (int i = startIndex; i <= endIndex; ++i) {
        BufferInfo& buffer = _buffers[size_t(i)];
        // OpenAL keeps the first error until it is read, so it is cleared before the call whose
        // result is to be judged. The same pattern recurs throughout the engine.
        alGetError();
        alGenBuffers(1, &buffer.bufferId);
        buffer.bufferData = nullptr;
        buffer.bufferState = alGetError() == AL_NO_ERROR ? kBufferStateEmpty : kBufferStateFailed;
    }
}

// Makes sources until OpenAL refuses one or kMaxSources is reached, so the pool's size depends on
// the device. The usable ones are exactly the first _sourceTotal entries, which the loops
// elsewhere rely on.
void CDSoundEngine::_generateSources()
{
    _sourceTotal = 0;
    while (_sourceTotal < kMaxSources) {
        SourceInfo& source = _sources[_sourceTotal];
        alGetError();
        alGenSources(1, &source.sourceId);
        if (alGetError() != AL_NO_ERROR) {
            source.usable = false;
            break;
        }
        alSourcei(source.sourceId, AL_BUFFER, 0);
        if (alGetError() != AL_NO_ERROR) {
            // The name was made: delete it, as only counted sources are freed.
            alDeleteSources(1, &source.sourceId);
            source.usable = false;
            break;
        }
        source.usable = true;
        source.attachedBufferId = 0;
        ++_sourceTotal;
    }
    for (int i = _sourceTotal; i < kMaxSources; ++i) {
        _sources[i].usable = false;
    }
}

void CDSoundEngine::_testGetGain()
{
    if (_sourceTotal == 0) {
        return;
    }
    ALuint source = _sources[0].sourceId;
    alSourcef(source, AL_GAIN, 0.0f);
    alSourcef(source, AL_GAIN, 0.7f);
    ALfloat gain = 0;
    alGetSourcef(source, AL_GAIN, &gain);
    // An exact comparison is meant: the same float was just written, and the 0 before it keeps a
    // gain of 0.7 set earlier from passing the test. The source is left at 0.7, which playSound
    // and soundSourceForSound overwrite.
    _getGainWorks = gain == 0.7f;
}

// ---- buffers -------------------------------------------------------------------

bool CDSoundEngine::loadBuffer(int soundId, const std::string& filePath)
{
    if (filePath.empty()) {
        return false;
    }
    std::string path = CDUtilities::fullPathFromRelativePath(filePath);
    int32_t size = 0;
    int32_t format = 0;
    int32_t freq = 0;
    // Decoding, the slow part, happens before loadBufferFromData takes the buffer lock, so playing
    // is not held up by it.
    void* data = CDGetOpenALAudioData(path, &size, &format, &freq);
    // Null data is passed on as well, so that the slot gets marked as failed.
    bool loaded = loadBufferFromData(soundId, data, format, size, freq);
    free(data);
    return loaded;
}

// The caller holds _mutexBufferLoad. Growing may move the table, so a BufferInfo reference taken
// before this call must not be used after it.
bool CDSoundEngine::_resizeBuffers(int increment)
{
    size_t old = _buffers.size();
    _buffers.resize(old + size_t(increment));
    _generateBuffers(int(old), int(_buffers.size()) - 1);
    return true;
}

bool CDSoundEngine::loadBufferFromData(int soundId, void* soundData, int format, int size, int freq)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_functioning || soundId < 0) {
        return false;
    }
    int total = int(_buffers.size());
    if (soundId >= total) {
        // Grows by whole steps until the id fits. With a step of 10, say, and 100 slots, id 125
        // needs 25 / 10 + 1 = 3 steps, which makes 130 slots.
        int steps = (soundId - total) / kBufferGrowStep + 1;
        if (!_resizeBuffers(steps * kBufferGrowStep)) {
            return false;
        }
    }
    BufferInfo& buffer = _buffers[size_t(soundId)];
    if (!soundData) {
        buffer.bufferState = kBufferStateFailed;
        return false;
    }
    // A slot in the loaded or failed state first has its buffer renewed, which stops the sources
    // playing it; this is also how a failed slot becomes usable again.
    if (buffer.bufferState != kBufferStateEmpty && !_unloadBufferLocked(soundId)) {
        return false;
    }
    // openal-soft has no static-buffer extension: alBufferData copies the samples.
    BufferInfo& fresh = _buffers[size_t(soundId)];
    alGetError();
    alBufferData(fresh.bufferId, format, soundData, size, freq);
    int error = alGetError();
    _lastErrorCode = error;
    if (error != AL_NO_ERROR) {
        kite::log("CDSoundEngine: OpenAL refused the data of sound %d (error 0x%x)", soundId, error);
        fresh.bufferState = kBufferStateFailed;
        return false;
    }
    fresh.bufferFormat = format;
    fresh.bufferSizeInBytes = size;
    fresh.bufferFrequency = freq;
    fresh.bufferState = kBufferStateLoaded;
    return true;
}

bool CDSoundEngine::unloadBuffer(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _unloadBufferLocked(soundId);
}

// The caller holds _mutexBufferLoad. Detaches the slot's buffer from the sources, deletes it and
// generates a new name, so an empty slot is ready for the next load. The sound id stays the same
// while the OpenAL name behind it may change.
bool CDSoundEngine::_unloadBufferLocked(int soundId)
{
    if (soundId < 0 || soundId >= int(_buffers.size())) {
        return false;
    }
    BufferInfo& buffer = _buffers[size_t(soundId)];
    for (int i = 0; i < _sourceTotal; ++i) {
        SourceInfo& source = _sources[i];
        if (source.attachedBufferId == buffer.bufferId) {
            // Stopped first, because OpenAL refuses to change the buffer of a source that is
            // playing or paused.
            alSourceStop(source.sourceId);
            alGetError();
            alSourcei(source.sourceId, AL_BUFFER, 0);
            int error = alGetError();
            _lastErrorCode = error;
            // If detaching fails the record stays, and the deletion below, refused for a buffer in
            // use, marks the slot as failed.
            if (error == AL_NO_ERROR) {
                source.attachedBufferId = 0;
            }
        }
    }
    alGetError();
    alDeleteBuffers(1, &buffer.bufferId);
    int error = alGetError();
    _lastErrorCode = error;
    if (error != AL_NO_ERROR) {
        buffer.bufferState = kBufferStateFailed;
        return false;
    }
    alGenBuffers(1, &buffer.bufferId);
    error = alGetError();
    _lastErrorCode = error;
    if (error != AL_NO_ERROR) {
        buffer.bufferState = kBufferStateFailed;
        return false;
    }
    buffer.bufferState = kBufferStateEmpty;
    return true;
}

bool CDSoundEngine::_bufferLoaded(int soundId)
{
    // The mutex is recursive, so methods that already hold it can call this.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return soundId >= 0 && soundId < int(_buffers.size()) && _buffers[size_t(soundId)].bufferState == kBufferStateLoaded;
}

bool CDSoundEngine::validateBufferId(int soundId)
{
    return _bufferLoaded(soundId);
}

int CDSoundEngine::bufferTotal()
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return int(_buffers.size());
}

float CDSoundEngine::bufferDurationInSeconds(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (!_bufferLoaded(soundId)) {
        return -1.0f;
    }
    const BufferInfo& buffer = _buffers[size_t(soundId)];
    // The factor is frames per byte. A 16-bit stereo frame has 4 bytes, hence 0.25: 176400 bytes
    // at 44100 Hz give 4 * 0.25 = 1 second. An unknown format leaves 0 and so a duration of 0.
    float factor = 0.0f;
    switch (buffer.bufferFormat) {
    case kCDFormatMono8:
        factor = 1.0f;
        break;
    case kCDFormatMono16:
        factor = 0.5f;
        break;
    case kCDFormatStereo8:
        factor = 0.5f;
        break;
    case kCDFormatStereo16:
        factor = 0.25f;
        break;
    default:
        break;
    }
    return float(buffer.bufferSizeInBytes) / float(buffer.bufferFrequency) * factor;
}

int CDSoundEngine::bufferSizeInBytes(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _bufferLoaded(soundId) ? _buffers[size_t(soundId)].bufferSizeInBytes : -1;
}

int CDSoundEngine::bufferFrequencyInHertz(int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    return _bufferLoaded(soundId) ? _buffers[size_t(soundId)].bufferFrequency : -1;
}

// Loads the requests in order on a new thread, which posts kCDN_AsynchLoadComplete at the end
// whether or not the files loaded. Threads of earlier loads that have finished are collected
// first; one still running goes on beside the new one, and both write the same progress value.
void CDSoundEngine::loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& requests)
{
    std::vector<std::thread> finished;
    {
        std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
        for (auto it = _loaderThreads.begin(); it != _loaderThreads.end();) {
            if (it->done->load()) {
                finished.push_back(std::move(it->thread));
                it = _loaderThreads.erase(it);
            } else {
                ++it;
            }
        }
    }
    // Joined outside the lock: a completion observer may start a load itself.
    for (std::thread& thread : finished)
        thread.join();
    std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
    _asynchLoadProgress.store(0.0f);
    // Owned by both the thread and its table entry, so the flag stays valid for whichever lasts
    // longer.
    auto done = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([this, requests, done]() {
        _asynchLoadProgress.store(0.0f);
        float step = requests.empty() ? 0.0f : 1.0f / float(requests.size());
        for (const CDBufferLoadRequest& request : requests) {
            loadBuffer(request.soundId(), request.filePath());
            float progress = _asynchLoadProgress.load();
            // Adds the step atomically: when another thread changed the value in between, the
            // exchange fails, reloads progress and tries again. Four requests add 0.25 each.
            while (!_asynchLoadProgress.compare_exchange_weak(progress, progress + step)) {
            }
        }
        // Makes the end exactly 1 despite rounding, and covers an empty list, which adds no steps.
        _asynchLoadProgress.store(1.0f);
        // Done before the notice: whoever it wakes may already join this thread.
        done->store(true);
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_AsynchLoadComplete);
    });
    _loaderThreads.push_back(LoaderThread {std::move(thread), done});
}

size_t CDSoundEngine::loaderThreadCount()
{
    std::lock_guard<std::mutex> lock(_mutexAsynchLoad);
    // Counts finished threads too, until the next asynchronous load collects them.
    return _loaderThreads.size();
}

// ---- source groups ---------------------------------------------------------------

void CDSoundEngine::_freeSourceGroups()
{
    _sourceGroups.clear();
}

bool CDSoundEngine::_redefineSourceGroups(const int* sizes, int total)
{
    if (total < 0 || (total > 0 && !sizes)) {
        return false;
    }
    int sum = 0;
    for (int i = 0; i < total; ++i) {
        // Each size is compared with what is left rather than added first, so a huge value cannot
        // overflow the sum. All sizes are checked before the old groups are touched, so a refused
        // call changes nothing.
        if (sizes[i] < 0 || sizes[i] > _sourceTotal - sum) {
            kite::log("CDSoundEngine: source groups need more than the %d sources there are", _sourceTotal);
            return false;
        }
        sum += sizes[i];
    }
    if (!_sourceGroups.empty()) {
        stopAllSounds();
        _freeSourceGroups();
    }
    _sourceGroups.resize(size_t(total));
    int next = 0;
    for (int i = 0; i < total; ++i) {
        SourceGroup& group = _sourceGroups[size_t(i)];
        group.totalSources = sizes[i];
        group.sourceStatuses.resize(size_t(sizes[i]));
        for (int j = 0; j < sizes[i]; ++j) {
            // A status holds the source index shifted left by one, with bit 0 as the lock. Sources
            // are dealt out consecutively: sizes 2 and 3 give sources 0, 1 and 2, 3, 4, stored as
            // 0, 2 and 4, 6, 8.
            group.sourceStatuses[size_t(j)] = next++ << 1;
        }
    }
    return true;
}

bool CDSoundEngine::defineSourceGroups(const int* sizes, int total)
{
    return _redefineSourceGroups(sizes, total);
}

bool CDSoundEngine::defineSourceGroups(const std::vector<int>& sizes)
{
    return _redefineSourceGroups(sizes.data(), int(sizes.size()));
}

void CDSoundEngine::setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible)
{
    if (sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size())) {
        _sourceGroups[size_t(sourceGroupId)].nonInterruptible = isNonInterruptible;
    }
}

void CDSoundEngine::setSourceGroupEnabled(int sourceGroupId, bool enabled)
{
    if (sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size())) {
        // Passing true silences the group: its sounds stop here and playSound answers
        // CDSoundMutedSentinel for it until false is passed.
        _sourceGroups[size_t(sourceGroupId)].silenced = enabled;
        if (enabled) {
            stopSourceGroup(sourceGroupId);
        }
    }
}

bool CDSoundEngine::sourceGroupEnabled(int sourceGroupId) const
{
    if (sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size())) {
        return _sourceGroups[size_t(sourceGroupId)].silenced;
    }
    return false;
}

void CDSoundEngine::stopSourceGroup(int sourceGroupId)
{
    if (!_functioning || sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) {
        return;
    }
    for (int status : _sourceGroups[size_t(sourceGroupId)].sourceStatuses) {
        // The shift drops the lock bit, so sources held by a handle are stopped as well.
        alSourceStop(_sources[status >> 1].sourceId);
    }
    alGetError();
}

// Goes round the group once from startIndex and takes the first source that is not locked, and, in
// a non-interruptible group, not playing. With 3 sources and startIndex 2 it tries 2, 0, 1; taking
// 2 moves startIndex to 0. An interruptible group thus gives up its sources in turn, even while
// they sound.
ALuint CDSoundEngine::_getSourceIndexForSourceGroup(int sourceGroupId)
{
    if (sourceGroupId < 0 || sourceGroupId >= int(_sourceGroups.size())) {
        return CDNoSourceSentinel;
    }
    SourceGroup& group = _sourceGroups[size_t(sourceGroupId)];
    // An empty group has no statuses to index, so it must leave before the loop, which reads one
    // before testing.
    if (group.totalSources == 0) {
        return CDNoSourceSentinel;
    }
    int position = group.startIndex;
    group.currentIndex = position;
    do {
        int status = group.sourceStatuses[size_t(position)];
        if ((status & 1) == 0) {
            int index = status >> 1;
            bool take = !group.nonInterruptible;
            if (!take) {
                ALint state = 0;
                alGetSourcei(_sources[index].sourceId, AL_SOURCE_STATE, &state);
                take = state != AL_PLAYING;
            }
            if (take) {
                group.startIndex = position + 1 >= group.totalSources ? 0 : position + 1;
                return ALuint(index);
            }
        }
        position = position + 1 >= group.totalSources ? 0 : position + 1;
        group.currentIndex = position;
    } while (position != group.startIndex);
    return CDNoSourceSentinel;
}

// ---- playing ---------------------------------------------------------------------

ALuint CDSoundEngine::playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop)
{
    // A group out of range is not reported as muted: it goes on to the source search, which
    // answers CDNoSourceSentinel.
    bool groupInRange = sourceGroupId >= 0 && sourceGroupId < int(_sourceGroups.size());
    if (!_enabled || !_functioning || !_bufferLoaded(soundId)
        || (groupInRange && _sourceGroups[size_t(sourceGroupId)].silenced)) {
        return CDSoundMutedSentinel;
    }
    ALuint index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == CDNoSourceSentinel) {
        return CDNoSourceSentinel;
    }
    SourceInfo& source = _sources[index];
    // The loader thread unloads buffers, which reads the sources' attachments.
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    // Read under the lock, as a load on another thread may replace the slot's OpenAL name.
    ALuint bufferId = _buffers[size_t(soundId)].bufferId;
    alGetError();
    ALint state = 0;
    alGetSourcei(source.sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourceStop(source.sourceId);
    }
    alSourcei(source.sourceId, AL_BUFFER, ALint(bufferId));
    alSourcef(source.sourceId, AL_PITCH, pitch);
    alSourcei(source.sourceId, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
    alSourcef(source.sourceId, AL_GAIN, gain);
    // Pan is the source's x position in front of the listener's frame of reference. OpenAL places
    // only mono sounds in space, so it has no effect on stereo buffers.
    alSource3f(source.sourceId, AL_POSITION, pan, 0.0f, 0.0f);
    // Errors from the settings above are dropped here; only starting the source decides the
    // result.
    alGetError();
    alSourcePlay(source.sourceId);
    int error = alGetError();
    _lastErrorCode = error;
    if (error == AL_NO_ERROR) {
        source.attachedBufferId = bufferId;
        // The caller gets the OpenAL source name, which stopSound, pauseSound and resumeSound
        // expect, not the index in the pool.
        return source.sourceId;
    }
    if (!alcGetCurrentContext()) {
        CDNotificationCenter::defaultCenter()->postNotification(kCDN_BadAlContext);
    }
    return CDNoSourceSentinel;
}

void CDSoundEngine::stopSound(ALuint sourceId)
{
    if (_functioning) {
        alSourceStop(sourceId);
        alGetError();
    }
}

void CDSoundEngine::pauseSound(ALuint sourceId)
{
    if (_functioning) {
        alSourcePause(sourceId);
        alGetError();
    }
}

void CDSoundEngine::resumeSound(ALuint sourceId)
{
    if (!_functioning) {
        return;
    }
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    // Only a paused source is started: alSourcePlay would restart one that is playing and replay
    // one that has stopped.
    if (state == AL_PAUSED) {
        alSourcePlay(sourceId);
    }
    alGetError();
}

void CDSoundEngine::stopAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i) {
        stopSound(_sources[i].sourceId);
    }
}

void CDSoundEngine::pauseAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i) {
        pauseSound(_sources[i].sourceId);
    }
}

// Resumes each paused source in the pool, including those paused one by one with pauseSound before
// pauseAllSounds was called.
void CDSoundEngine::resumeAllSounds()
{
    for (int i = 0; i < _sourceTotal; ++i) {
        resumeSound(_sources[i].sourceId);
    }
}

// ---- gain and switches -----------------------------------------------------------

float CDSoundEngine::masterGain() const
{
    // While muted the listener's gain is 0, so the remembered value is reported instead.
    if (_mute) {
        return _preMuteGain;
    }
    ALfloat gain = 0;
    alGetListenerf(AL_GAIN, &gain);
    return gain;
}

void CDSoundEngine::setMasterGain(float gain)
{
    if (_mute) {
        // Kept for later, so that changing the gain does not break the mute; setMute(false)
        // applies it.
        _preMuteGain = gain;
    } else {
        alListenerf(AL_GAIN, gain);
    }
}

void CDSoundEngine::setMute(bool mute)
{
    if (mute == _mute) {
        return;
    }
    if (mute) {
        // Must come before _mute is set, since masterGain() would then return the old remembered
        // value instead of the listener's gain.
        _preMuteGain = masterGain();
        _mute = true;
        alListenerf(AL_GAIN, 0.0f);
    } else {
        _mute = false;
        alListenerf(AL_GAIN, _preMuteGain);
    }
}

void CDSoundEngine::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Sounds are stopped rather than paused, so enabling again does not bring them back; it only
    // lets playSound through.
    if (!enabled) {
        stopAllSounds();
    }
}

// ---- handles ---------------------------------------------------------------------

std::shared_ptr<CDSoundSource> CDSoundEngine::soundSourceForSound(int soundId, int sourceGroupId)
{
    if (!_functioning) {
        return nullptr;
    }
    ALuint index = _getSourceIndexForSourceGroup(sourceGroupId);
    if (index == CDNoSourceSentinel) {
        return nullptr;
    }
    auto handle = std::make_shared<CDSoundSource>(_sources[index].sourceId, int(index), this);
    // Registered so that the engine's destructor can reach the handle; _soundSourcePreRelease
    // takes it out again.
    _handles.insert(handle.get());
    // The lock takes the source out of the group's rotation, so playSound cannot reuse it while
    // the handle lives.
    _lockSource(int(index), true);
    if (!_soundSourceAttachToBuffer(handle.get(), soundId)) {
        return nullptr; // the handle goes here, which unlocks the source
    }
    handle->setPitch(1.0f);
    handle->setPan(0.0f);
    handle->setGain(1.0f);
    handle->setLooping(false);
    return handle;
}

bool CDSoundEngine::_soundSourceAttachToBuffer(CDSoundSource* source, int soundId)
{
    std::lock_guard<std::recursive_mutex> lock(_mutexBufferLoad);
    if (soundId < 0 || soundId >= int(_buffers.size())) {
        return false;
    }
    ALuint bufferId = _buffers[size_t(soundId)].bufferId;
    ALuint sourceId = source->_sourceId;
    ALint state = 0;
    alGetSourcei(sourceId, AL_SOURCE_STATE, &state);
    if (state == AL_PLAYING) {
        alSourceStop(sourceId);
    }
    alGetError();
    alSourcei(sourceId, AL_BUFFER, ALint(bufferId));
    int error = alGetError();
    _lastErrorCode = error;
    if (error != AL_NO_ERROR) {
        return false;
    }
    // This record is what unloading searches to find the sources it must detach from a buffer.
    _sources[source->_sourceIndex].attachedBufferId = bufferId;
    source->_soundId = soundId;
    return true;
}

void CDSoundEngine::_lockSource(int sourceIndex, bool lock)
{
    for (SourceGroup& group : _sourceGroups) {
        for (int& status : group.sourceStatuses) {
            // A source belongs to at most one group, so the first match ends the search. Source 5
            // goes from 10 to 11 when locked and back to 10 when unlocked; a source in no group is
            // left as it is.
            if (status >> 1 == sourceIndex) {
                status = lock ? (status | 1) : (status & ~1);
                return;
            }
        }
    }
}

// Returns the handle's source to its group's rotation and forgets the handle. It does not stop the
// source, so a sound still playing goes on until it ends, is stopped or has its source taken.
void CDSoundEngine::_soundSourcePreRelease(CDSoundSource* source)
{
    _lockSource(source->_sourceIndex, false);
    _handles.erase(source);
}

} // namespace kite
