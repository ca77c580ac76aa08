#include "kite/audio/AudioDevice.h"

#include "kite/audio/openal/AudioEngineImpl.h"
#include "kite/audio/openal/PlatformSimpleAudioEngine.h"

#include <new>

namespace kite {

experimental::AudioEngineBackend* AudioDevice::makeEngineBackend()
{
    return new (std::nothrow) experimental::AudioEngineImpl();
}

SimpleAudioBackend* AudioDevice::simpleBackend()
{
    return SimpleAudioEngine::sharedEngine();
}

void AudioDevice::endSimpleBackend()
{
    SimpleAudioEngine::end();
}

} // namespace kite
