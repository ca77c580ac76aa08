#pragma once
// What the null audio device was asked to do, in order: one line a call
// ("play2d 1 res/sounds/effect.wav loop 0 volume 0.50"), each also logged as
// "NullAudio: <line>" so a run of kite-app shows it.
#include <string>
#include <vector>

namespace kite {

class NullAudioLog
{
public:
    static void add(const std::string& line);
    static std::vector<std::string> lines();
    static void clear();
    // A volume as the lines write it: two decimals.
    static std::string volume(float value);
};

} // namespace kite
