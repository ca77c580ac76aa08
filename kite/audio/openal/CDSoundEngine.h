#pragma once
// Short sounds through OpenAL: one device and context, a table of buffers
// addressed by sound id that grows on demand, up to 32 sources divided into
// source groups, and a round-robin choice of source within a group.
#include "kite/audio/CDAudioInterruptProtocol.h"
#include "kite/audio/CDBufferLoadRequest.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace kite {

class CDSoundSource;

// playSound refused to play (not loaded, disabled, silenced group).
constexpr ALuint CDSoundMutedSentinel = 0xFEEDBAB;
// No source could be had, or starting failed.
constexpr ALuint CDNoSourceSentinel = 0xFEEDFAC;

extern const char* const kCDN_BadAlContext;
extern const char* const kCDN_AsynchLoadComplete;

class CDSoundEngine : public CDAudioInterruptProtocol
{
public:
    static constexpr int kInitialBufferTotal = 64;
    static constexpr int kBufferGrowStep = 16;
    static constexpr int kMaxSources = 32;
    enum BufferState
    {
        kBufferStateEmpty = 0,
        kBufferStateLoaded = 1,
        kBufferStateFailed = 2,
    };

    // Remembered for engines created later.
    static void setMixerSampleRate(float rate);

    // How engines open their device: by default the default device and a
    // context without attributes. Tests open a loopback device here, whose
    // context needs its format attributes (zero-terminated list).
    using DeviceOpener = std::function<ALCdevice*()>;
    static void setDeviceOpener(DeviceOpener opener, std::vector<ALCint> contextAttributes);
    // Opens a device the way engines do; the id-based audio engine opens its
    // own device through here too. `contextAttributes` gets the list its
    // context must be made with (empty for none). When no device opens (a
    // machine without a sound card), the engine gets a silent device: an
    // openal-soft loopback device that a thread of ours mixes at real-time
    // pace into nothing, so sounds play, end and stream as on a speaker.
    static ALCdevice* openDevice(std::vector<ALCint>& contextAttributes);
    // Contexts of opened devices are made and ended through these: a silent
    // device mixes only while its context stands.
    static ALCcontext* createContext(ALCdevice* device, const std::vector<ALCint>& contextAttributes);
    // Ends the context (when not null; no context is current afterwards if
    // it was) and closes the device.
    static void closeDevice(ALCdevice* device, ALCcontext* context);
    // Whether the device is such a silent one.
    static bool isSilentDevice(ALCdevice* device);

    CDSoundEngine();
    ~CDSoundEngine() override;

    bool functioning() const { return _functioning; }
    int sourceTotal() const { return _sourceTotal; }
    size_t sourceGroupTotal() const { return _sourceGroups.size(); }
    ALCcontext* openALContext() const { return _context; }
    int lastErrorCode() const { return _lastErrorCode.load(); }
    bool getGainWorks() const { return _getGainWorks; }
    float asynchLoadProgress() const { return _asynchLoadProgress.load(); }
    void setAsynchLoadProgress(float progress) { _asynchLoadProgress.store(progress); }

    // Buffers.
    bool loadBuffer(int soundId, const std::string& filePath);
    bool loadBufferFromData(int soundId, void* soundData, int format, int size, int freq);
    bool unloadBuffer(int soundId);
    bool validateBufferId(int soundId);
    float bufferDurationInSeconds(int soundId);
    int bufferSizeInBytes(int soundId);
    int bufferFrequencyInHertz(int soundId);
    int bufferTotal();
    // Loads the list on a thread of its own, then posts "kCDN_AsynchLoadComplete".
    void loadBuffersAsynchronously(const std::vector<CDBufferLoadRequest>& requests);
    // Loader threads not joined yet (finished ones are joined by the next load).
    size_t loaderThreadCount();

    // Source groups. A definition whose sizes add up to more than the sources
    // there are, or has a negative size, is refused and the groups stay.
    bool defineSourceGroups(const int* sizes, int total);
    bool defineSourceGroups(const std::vector<int>& sizes);
    void setSourceGroupNonInterruptible(int sourceGroupId, bool isNonInterruptible);
    // True silences the group (and stops it), false lets it play again.
    void setSourceGroupEnabled(int sourceGroupId, bool enabled);
    bool sourceGroupEnabled(int sourceGroupId) const;
    void stopSourceGroup(int sourceGroupId);

    // Playing: the source name, CDSoundMutedSentinel or CDNoSourceSentinel.
    ALuint playSound(int soundId, int sourceGroupId, float pitch, float pan, float gain, bool loop);
    void stopSound(ALuint sourceId);
    void pauseSound(ALuint sourceId);
    void resumeSound(ALuint sourceId);
    void stopAllSounds();
    void pauseAllSounds();
    void resumeAllSounds();

    float masterGain() const;
    void setMasterGain(float gain);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;

    // Handles that hold one source each.
    std::shared_ptr<CDSoundSource> soundSourceForSound(int soundId, int sourceGroupId);
    bool _soundSourceAttachToBuffer(CDSoundSource* source, int soundId);
    void _lockSource(int sourceIndex, bool lock);
    void _soundSourcePreRelease(CDSoundSource* source);
    void _dumpSourceGroupsInfo() const {}

private:
    struct BufferInfo
    {
        ALuint bufferId = 0;
        int32_t bufferState = kBufferStateEmpty;
        void* bufferData = nullptr;
        int32_t bufferFormat = 0;
        int32_t bufferSizeInBytes = 0;
        int32_t bufferFrequency = 0;
    };
    struct SourceInfo
    {
        bool usable = false;
        ALuint sourceId = 0;
        ALuint attachedBufferId = 0;
    };
    struct SourceGroup
    {
        int startIndex = 0;
        int currentIndex = 0;
        int totalSources = 0;
        bool silenced = false;
        bool nonInterruptible = false;
        std::vector<int> sourceStatuses; // source index << 1, bit 0: held by a handle
    };

    CDSoundEngine(const CDSoundEngine&) = delete;
    CDSoundEngine& operator=(const CDSoundEngine&) = delete;

    bool _initOpenAL();
    void _generateBuffers(int startIndex, int endIndex);
    void _generateSources();
    bool _resizeBuffers(int increment);
    void _freeSourceGroups();
    bool _redefineSourceGroups(const int* sizes, int total);
    ALuint _getSourceIndexForSourceGroup(int sourceGroupId);
    bool _bufferLoaded(int soundId);
    bool _unloadBufferLocked(int soundId);
    void _testGetGain();

    std::vector<BufferInfo> _buffers;
    SourceInfo _sources[kMaxSources];
    int _sourceTotal = 0;
    std::vector<SourceGroup> _sourceGroups;
    ALCdevice* _device = nullptr;
    ALCcontext* _context = nullptr;
    std::atomic<int> _lastErrorCode {0};
    // Guards the buffer table and the sources' attached buffers: the
    // asynchronous loader grows, fills and unloads while the main thread plays.
    mutable std::recursive_mutex _mutexBufferLoad;
    std::mutex _mutexAsynchLoad;
    // Each loader with the flag it raises when done: finished loaders are
    // joined when the next one starts, the rest when the engine goes.
    struct LoaderThread
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<LoaderThread> _loaderThreads;
    std::atomic<float> _asynchLoadProgress {0.0f};
    bool _functioning = false;
    float _preMuteGain = 1.0f;
    bool _mute = false;
    bool _enabled = true;
    bool _getGainWorks = false;
    // Live handles, told when the engine goes before them.
    std::set<CDSoundSource*> _handles;
};

} // namespace kite
