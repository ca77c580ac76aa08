#pragma once
// Plays one sound file on an OpenAL source of its own, in the OpenAL context
// current when it was made: the long audio sources' player. The file is
// decoded whole (wave or linear-PCM CAF); a file it cannot read makes no player.
#include <AL/al.h>
#include <AL/alc.h>

#include <memory>
#include <string>

namespace kite {

class CDAudioPlayer;

class CDAudioPlayerDelegate
{
public:
    virtual ~CDAudioPlayerDelegate() = default;
    virtual void audioPlayerDidFinishPlaying(CDAudioPlayer* player, bool successfully) = 0;
    virtual void audioPlayerBeginInterruption(CDAudioPlayer* player) = 0;
    virtual void audioPlayerEndInterruption(CDAudioPlayer* player) = 0;
};

class CDAudioPlayer
{
public:
    // Null when the file does not decode or no OpenAL context is current.
    static std::unique_ptr<CDAudioPlayer> createWithContentsOfFile(const std::string& path);
    ~CDAudioPlayer();

    bool prepareToPlay() { return true; }
    // Starts, or goes on from where pause or stop left it.
    bool play();
    void pause();
    // Halts and keeps the position, as the platform's player does.
    void stop();
    bool isPlaying() const;

    float volume() const { return _volume; }
    void setVolume(float volume);
    // -1 loops forever; n plays n + 1 times.
    long numberOfLoops() const { return _numberOfLoops; }
    void setNumberOfLoops(long loops) { _numberOfLoops = loops; }
    double currentTime() const;
    void setCurrentTime(double seconds);
    double duration() const { return _duration; }

    CDAudioPlayerDelegate* delegate() const { return _delegate; }
    void setDelegate(CDAudioPlayerDelegate* delegate) { _delegate = delegate; }

    // Tells the delegate when playing has come to its end. Called once a frame.
    void update();

private:
    CDAudioPlayer() = default;
    CDAudioPlayer(const CDAudioPlayer&) = delete;
    CDAudioPlayer& operator=(const CDAudioPlayer&) = delete;

    ALint state() const;

    ALCcontext* _context = nullptr;
    ALuint _buffer = 0;
    ALuint _source = 0;
    float _volume = 1.0f;
    long _numberOfLoops = 0;
    double _duration = 0;
    double _startOffset = 0;
    bool _playing = false;
    CDAudioPlayerDelegate* _delegate = nullptr;
};

} // namespace kite
