#pragma once
// A handle on one OpenAL source of the sound engine. While the handle lives
// its source is held: the engine's round-robin choice passes it over.
// Releasing the handle frees the source without stopping its sound.
#include "kite/audio/CDAudioInterruptProtocol.h"
#include "kite/audio/CDAudioTransportProtocol.h"

#include <AL/al.h>

namespace kite {

class CDSoundEngine;

class CDSoundSource : public CDAudioInterruptProtocol, public CDAudioTransportProtocol
{
public:
    CDSoundSource(ALuint sourceId, int sourceIndex, CDSoundEngine* soundEngine);
    ~CDSoundSource() override;

    // False when disabled or when OpenAL refuses; with no current context it
    // also posts "kCDN_BadAlContext".
    bool play() override;
    bool pause() override;
    bool stop() override;
    bool rewind() override;
    bool isPlaying();

    float pitch();
    void setPitch(float pitch);
    // While muted, reads give and writes only store the gain to restore.
    float gain();
    void setGain(float gain);
    // The x coordinate of the source's position.
    float pan();
    void setPan(float pan);
    bool looping();
    void setLooping(bool looping);
    int soundId() const { return _soundId; }
    void setSoundId(int soundId);
    float durationInSeconds();

    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    int lastError() const { return _lastError; }

private:
    friend class CDSoundEngine;
    CDSoundSource(const CDSoundSource&) = delete;
    CDSoundSource& operator=(const CDSoundSource&) = delete;

    // The engine was torn down first: the handle no longer reaches it.
    void _engineGone() { _engine = nullptr; }
    void recordError() { _lastError = alGetError(); }

    ALuint _sourceId;
    int _sourceIndex;
    int _soundId = -1;
    CDSoundEngine* _engine;
    bool _enabled = true;
    bool _mute = false;
    float _preMuteGain = 1.0f;
    int _lastError = AL_NO_ERROR;
};

} // namespace kite
