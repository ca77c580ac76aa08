/*
 * Chooses between two device families by one environment setting and hands back objects behind
 * neutral interfaces. The id-based engine gets a new object per call, while the null side of the
 * simple engine is one shared object, guarded by a mutex and kept until endSimpleBackend deletes
 * it.
 */
#include "kite/audio/AudioDevice.h"

#include "kite/audio/null/NullAudioEngine.h"
#include "kite/audio/null/NullSimpleAudioEngine.h"
#include "kite/audio/openal/AudioEngineImpl.h"
#include "kite/audio/openal/PlatformSimpleAudioEngine.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace kite {

namespace {

std::mutex s_nullSimpleMutex;
NullSimpleAudioEngine* s_nullSimple = nullptr;

} // namespace

AudioDevice::Kind AudioDevice::selected()
{
    const char* device = std::getenv("KITE_AUDIO_DEVICE");
    return device && std::strcmp(device, "null") == 0 ? Kind::Null : Kind::OpenAL;
}

experimental::AudioEngineBackend* AudioDevice::makeEngineBackend()
{
    if (selected() == Kind::Null) {
        return new (std::nothrow) experimental::NullAudioEngine();
    }
    return new (std::nothrow) experimental::AudioEngineImpl();
}

SimpleAudioBackend* AudioDevice::simpleBackend()
{
    {
        std::lock_guard<std::mutex> lock(s_nullSimpleMutex);
        // An existing null object wins over the setting, so a later change of the setting has no
        // effect here until endSimpleBackend has run.
        if (s_nullSimple) {
            return s_nullSimple;
        }
        if (selected() == Kind::Null) {
            s_nullSimple = new NullSimpleAudioEngine();
            return s_nullSimple;
        }
    }
    return SimpleAudioEngine::sharedEngine();
}

void AudioDevice::endSimpleBackend()
{
    {
        std::lock_guard<std::mutex> lock(s_nullSimpleMutex);
        delete s_nullSimple;
        s_nullSimple = nullptr;
    }
    SimpleAudioEngine::end();
}

} // namespace kite
