/*
 * Keeps the wanted volume, mute, loop count and enabled switch apart from the player that carries
 * them out, so that they outlive a change of file. Loading makes a new player, registers this
 * source as its delegate and hands the kept settings on. Transport calls record the paused and
 * stopped flags and drive the player if there is one; its end of play is passed on to this
 * source's own delegate.
 */
#include "kite/audio/openal/CDLongAudioSource.h"

#include "kite/audio/openal/CDAudioManager.h"
#include "kite/audio/CDUtilities.h"

namespace kite {

CDLongAudioSource::CDLongAudioSource() = default;

void CDLongAudioSource::load(const std::string& filePath)
{
    if (_state == kLASLoaded && filePath == _audioSourceFilePath) {
        // Rewinding also starts the player and clears the paused flag set here, so a reload plays
        // at once, while a newly loaded file waits for play().
        pause();
        rewind();
    } else {
        if (_state == kLASLoaded) {
            _player.reset();
            _audioSourceFilePath.clear();
        }
        _audioSourceFilePath = filePath;
        std::string path = CDUtilities::fullPathFromRelativePath(filePath);
        _player = path.empty() ? nullptr : CDAudioPlayer::createWithContentsOfFile(path);
        if (_player) {
            _player->prepareToPlay();
            _player->setDelegate(this);
            if (_delegate) {
                _delegate->cdAudioSourceFileDidChange(this);
            }
        }
    }
    if (_player) {
        // A muted source stays silent through the restart.
        _player->setVolume(_mute ? 0.0f : _volume);
        _player->setNumberOfLoops(_numberOfLoops);
    }
    _state = kLASLoaded;
}

bool CDLongAudioSource::play()
{
    if (!_enabled) {
        return false;
    }
    systemPaused = false;
    _paused = false;
    _stopped = false;
    return _player && _player->play();
}

bool CDLongAudioSource::stop()
{
    _paused = false;
    _stopped = true;
    if (_player) {
        _player->stop();
    }
    return true;
}

bool CDLongAudioSource::pause()
{
    _paused = true;
    if (_player) {
        _player->pause();
    }
    return true;
}

bool CDLongAudioSource::rewind()
{
    _paused = false;
    if (_player) {
        _player->setCurrentTime(0);
        _player->play();
    }
    _stopped = false;
    return true;
}

// A stop outranks a resume: after stop() only play() or rewind() gets the sound going again.
void CDLongAudioSource::resume()
{
    if (_stopped) {
        return;
    }
    _paused = false;
    if (_player) {
        _player->play();
    }
}

bool CDLongAudioSource::isPlaying() const
{
    return _state == kLASLoaded && _player && _player->isPlaying();
}

void CDLongAudioSource::setVolume(float volume)
{
    _volume = volume;
    // While muted the volume is only stored; setMute(false) hands it to the player.
    if (_state == kLASLoaded && !_mute && _player) {
        _player->setVolume(volume);
    }
}

void CDLongAudioSource::setMute(bool mute)
{
    if (mute == _mute) {
        return;
    }
    if (_player) {
        _player->setVolume(mute ? 0.0f : _volume);
    }
    _mute = mute;
}

void CDLongAudioSource::setEnabled(bool enabled)
{
    if (enabled == _enabled) {
        return;
    }
    _enabled = enabled;
    // Disabling halts the sound and returns it to the start. Enabling starts nothing: it only lets
    // play() through again.
    if (!enabled && _player) {
        _player->pause();
        _player->setCurrentTime(0);
    }
}

void CDLongAudioSource::setNumberOfLoops(long loops)
{
    _numberOfLoops = loops;
    if (_player) {
        _player->setNumberOfLoops(loops);
    }
}

void CDLongAudioSource::audioPlayerDidFinishPlaying(CDAudioPlayer* player, bool successfully)
{
    (void)player;
    (void)successfully;
    if (_delegate) {
        _delegate->cdAudioSourceDidFinishPlaying(this);
    }
}

void CDLongAudioSource::audioPlayerBeginInterruption(CDAudioPlayer* player)
{
    (void)player;
}

void CDLongAudioSource::audioPlayerEndInterruption(CDAudioPlayer* player)
{
    if (_backgroundMusic && !CDAudioManager::sharedManager()->willPlayBackgroundMusic()) {
        return;
    }
    if (player) {
        player->play();
    }
}

} // namespace kite
