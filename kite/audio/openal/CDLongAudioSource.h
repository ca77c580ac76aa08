#pragma once
// One long sound (background music) on a player of its own, with transport
// state, volume, mute and enable.
#include "kite/audio/CDAudioInterruptProtocol.h"
#include "kite/audio/openal/CDAudioPlayer.h"
#include "kite/audio/CDAudioTransportProtocol.h"

#include <memory>
#include <string>

namespace kite {

class CDLongAudioSource;

class CDLongAudioSourceDelegate
{
public:
    virtual ~CDLongAudioSourceDelegate() = default;
    virtual void cdAudioSourceDidFinishPlaying(CDLongAudioSource* source) { (void)source; }
    virtual void cdAudioSourceFileDidChange(CDLongAudioSource* source) { (void)source; }
};

class CDLongAudioSource : public CDAudioInterruptProtocol, public CDAudioTransportProtocol, public CDAudioPlayerDelegate
{
public:
    enum State
    {
        kLASNotLoaded = 0,
        kLASLoaded = 1,
    };

    CDLongAudioSource();

    // Loading the loaded file again restarts it from the beginning. A file that
    // cannot be played leaves the source without a player: calls then do nothing.
    void load(const std::string& filePath);
    bool play() override;
    bool stop() override;
    bool pause() override;
    bool rewind() override;
    void resume();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    bool mute() const override { return _mute; }
    void setMute(bool mute) override;
    bool enabled() const override { return _enabled; }
    void setEnabled(bool enabled) override;
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops);

    CDAudioPlayer* audioSourcePlayer() const { return _player.get(); }
    const std::string& audioSourceFilePath() const { return _audioSourceFilePath; }
    CDLongAudioSourceDelegate* delegate() const { return _delegate; }
    void setDelegate(CDLongAudioSourceDelegate* delegate) { _delegate = delegate; }
    bool backgroundMusic() const { return _backgroundMusic; }
    void setBackgroundMusic(bool backgroundMusic) { _backgroundMusic = backgroundMusic; }
    bool paused() const { return _paused; }
    bool stopped() const { return _stopped; }
    int state() const { return _state; }

    // Set when the application resigns, used when it becomes active.
    bool systemPaused = false;
    double systemPauseLocation = 0;

    void audioPlayerDidFinishPlaying(CDAudioPlayer* player, bool successfully) override;
    void audioPlayerBeginInterruption(CDAudioPlayer* player) override;
    void audioPlayerEndInterruption(CDAudioPlayer* player) override;

private:
    int _state = kLASNotLoaded;
    float _volume = 1.0f;
    bool _mute = false;
    bool _enabled = true;
    bool _paused = false;
    bool _stopped = false;
    std::unique_ptr<CDAudioPlayer> _player;
    std::string _audioSourceFilePath;
    CDLongAudioSourceDelegate* _delegate = nullptr;
    long _numberOfLoops = 0;
    bool _backgroundMusic = false;
};

} // namespace kite
