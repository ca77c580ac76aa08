#pragma once
// Makes the objects of the device that plays the sounds, behind the neutral
// interfaces the two audio engines call. The setting KITE_AUDIO_DEVICE (the
// environment, read when a device side is made) picks it: "null" for the null
// device (kite/audio/null), which only records what it is asked to play, for
// runs that need no mixer; otherwise, unset or empty, the OpenAL device
// (kite/audio/openal), which falls back to a silent device of its own when no
// sound card opens.
namespace kite {

namespace experimental {
class AudioEngineBackend;
}
class SimpleAudioBackend;

class AudioDevice
{
public:
    enum class Kind
    {
        OpenAL,
        Null,
    };

    // What KITE_AUDIO_DEVICE picks now.
    static Kind selected();

    // A new device side for the id-based AudioEngine, not yet initialised;
    // null when out of memory. The caller owns it.
    static experimental::AudioEngineBackend* makeEngineBackend();
    // The simple audio engine's device side, made on first use.
    static SimpleAudioBackend* simpleBackend();
    // Ends the simple audio engine's device side and what it holds.
    static void endSimpleBackend();
};

} // namespace kite
