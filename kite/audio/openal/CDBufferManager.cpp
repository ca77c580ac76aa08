/*
 * Gives each file path a small integer id and has the sound engine load or unload the file under
 * it. An id handed back goes to the free list and is used again, the latest first, before a new
 * number is drawn.
 */
#include "kite/audio/openal/CDBufferManager.h"

#include "kite/audio/openal/CDSoundEngine.h"

namespace kite {

CDBufferManager::CDBufferManager(CDSoundEngine* soundEngine)
    : _soundEngine(soundEngine)
{
    _loadedBuffers.reserve(64);
}

int CDBufferManager::bufferForFile(const std::string& filePath, bool create)
{
    auto found = _loadedBuffers.find(filePath);
    if (found != _loadedBuffers.end()) {
        return found->second;
    }
    if (!create) {
        return -1;
    }
    int soundId;
    if (!_freedBuffers.empty()) {
        soundId = _freedBuffers.back();
        _freedBuffers.pop_back();
    } else {
        soundId = _nextBufferId++;
    }
    if (_soundEngine->loadBuffer(soundId, filePath)) {
        _loadedBuffers[filePath] = soundId;
        return soundId;
    }
    // The failed path is not remembered, so the next call with create set tries the file again.
    _freedBuffers.push_back(soundId);
    return -1;
}

void CDBufferManager::releaseBufferForFile(const std::string& filePath)
{
    auto found = _loadedBuffers.find(filePath);
    if (found == _loadedBuffers.end()) {
        return;
    }
    int soundId = found->second;
    _soundEngine->unloadBuffer(soundId);
    _loadedBuffers.erase(found);
    _freedBuffers.push_back(soundId);
}

} // namespace kite
