/*
 * Drives one OpenAL source fed from one fully decoded buffer. Creation fills the buffer, play
 * attaches or queues it, and update, polled by the owner, notices the natural end and tells the
 * delegate. While the source plays or is paused, the position lives in OpenAL; otherwise it is
 * kept in _startOffset, which the next fresh start uses.
 */
#include "audio/CDAudioPlayer.h"

#include "audio/CDOpenALSupport.h"
#include "base/Log.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace kite {

namespace {

// A finite loop count is queued as copies of the buffer, up to this many.
constexpr long kMaxQueuedPlays = 64;

} // namespace

std::unique_ptr<CDAudioPlayer> CDAudioPlayer::createWithContentsOfFile(const std::string& path)
{
    ALCcontext* context = alcGetCurrentContext();
    if (!context || path.empty()) {
        return nullptr;
    }
    int32_t size = 0;
    int32_t format = 0;
    int32_t rate = 0;
    // Both decoders' files, whatever the extension.
    void* data = CDloadCafAudioData(path, &size, &format, &rate);
    if (!data) {
        kite::log("CDLongAudioSource: cannot play %s", path.c_str());
        return nullptr;
    }
    std::unique_ptr<CDAudioPlayer> player(new CDAudioPlayer());
    player->_context = context;
    // Drops any error left by earlier calls, so the check below judges only this setup.
    alGetError();
    alGenBuffers(1, &player->_buffer);
    alBufferData(player->_buffer, format, data, size, rate);
    // alBufferData has taken its own copy by now.
    free(data);
    alGenSources(1, &player->_source);
    // Relative to the listener at offset zero, so moving the listener does not change how the
    // sound is heard.
    alSourcei(player->_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(player->_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    if (alGetError() != AL_NO_ERROR) {
        kite::log("CDLongAudioSource: OpenAL refused %s", path.c_str());
        return nullptr;
    }
    int channels = format == kCDFormatStereo16 ? 2 : 1;
    // Samples are 2 bytes each: 176400 bytes of stereo at 44100 Hz give 176400 / (2 * 2 * 44100) =
    // 1 second.
    player->_duration = rate > 0 ? double(size) / (2.0 * channels * rate) : 0.0;
    return player;
}

CDAudioPlayer::~CDAudioPlayer()
{
    // Its names belong to its context; another context's objects are not ours.
    if (alcGetCurrentContext() != _context) {
        return;
    }
    if (_source) {
        alSourceStop(_source);
        alSourcei(_source, AL_BUFFER, 0);
        alDeleteSources(1, &_source);
    }
    if (_buffer) {
        alDeleteBuffers(1, &_buffer);
    }
    alGetError();
}

ALint CDAudioPlayer::state() const
{
    ALint value = AL_INITIAL;
    alGetSourcei(_source, AL_SOURCE_STATE, &value);
    return value;
}

bool CDAudioPlayer::play()
{
    ALint current = state();
    if (current == AL_PLAYING) {
        return true;
    }
    alGetError();
    // A paused source still has its buffers and offset, so it only needs starting again. Other
    // states are set up afresh, which is also when a changed loop count takes effect.
    if (current != AL_PAUSED) {
        alSourcei(_source, AL_BUFFER, 0);
        if (_numberOfLoops < 0) {
            alSourcei(_source, AL_LOOPING, AL_TRUE);
            alSourcei(_source, AL_BUFFER, ALint(_buffer));
        } else {
            alSourcei(_source, AL_LOOPING, AL_FALSE);
            // A loop count of 2 queues 3 copies; a count of 100 is cut to 64 plays.
            std::vector<ALuint> copies(size_t(std::min(_numberOfLoops + 1, kMaxQueuedPlays)), _buffer);
            alSourceQueueBuffers(_source, ALsizei(copies.size()), copies.data());
        }
        alSourcef(_source, AL_SEC_OFFSET, float(_startOffset));
    }
    alSourcef(_source, AL_GAIN, _volume);
    alSourcePlay(_source);
    _playing = alGetError() == AL_NO_ERROR;
    return _playing;
}

void CDAudioPlayer::pause()
{
    alSourcePause(_source);
    _playing = false;
}

void CDAudioPlayer::stop()
{
    // Must be read before the source stops: afterwards currentTime returns _startOffset itself and
    // the position would be lost.
    _startOffset = currentTime();
    alSourceStop(_source);
    _playing = false;
}

bool CDAudioPlayer::isPlaying() const
{
    return state() == AL_PLAYING;
}

void CDAudioPlayer::setVolume(float volume)
{
    _volume = volume;
    alSourcef(_source, AL_GAIN, volume);
}

double CDAudioPlayer::currentTime() const
{
    ALint current = state();
    if (current == AL_PLAYING || current == AL_PAUSED) {
        ALfloat offset = 0;
        alGetSourcef(_source, AL_SEC_OFFSET, &offset);
        // The offset runs across all queued copies: 5 seconds into copies of a 2-second sound is
        // position 1.
        return _duration > 0 ? std::fmod(double(offset), _duration) : 0.0;
    }
    return _startOffset;
}

void CDAudioPlayer::setCurrentTime(double seconds)
{
    seconds = std::max(0.0, std::min(seconds, _duration));
    ALint current = state();
    if (current == AL_PLAYING || current == AL_PAUSED) {
        alSourcef(_source, AL_SEC_OFFSET, float(seconds));
        alGetError();
    } else {
        _startOffset = seconds;
    }
}

void CDAudioPlayer::update()
{
    // pause and stop clear _playing, so a stopped source with the flag still set has run out by
    // itself.
    if (_playing && state() == AL_STOPPED) {
        // State is reset before the delegate is called, so a play from inside the callback starts
        // at zero and stays marked as playing.
        _playing = false;
        _startOffset = 0;
        if (_delegate) {
            _delegate->audioPlayerDidFinishPlaying(this, true);
        }
    }
}

} // namespace kite
