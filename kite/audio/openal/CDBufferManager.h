#pragma once
// File paths to sound ids of the sound engine, so that each effect file is
// decoded once. Ids of released or failed files are given out again.
#include <string>
#include <unordered_map>
#include <vector>

namespace kite {

class CDSoundEngine;

class CDBufferManager
{
public:
    explicit CDBufferManager(CDSoundEngine* soundEngine);

    // The file's sound id; without create -1 when it is not loaded. -1 for a
    // file that does not load, whose id goes back to the free list.
    int bufferForFile(const std::string& filePath, bool create);
    void releaseBufferForFile(const std::string& filePath);

private:
    CDSoundEngine* _soundEngine;
    std::unordered_map<std::string, int> _loadedBuffers;
    std::vector<int> _freedBuffers;
    int _nextBufferId = 0;
};

} // namespace kite
