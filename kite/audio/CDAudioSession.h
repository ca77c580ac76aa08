#pragma once
// The process's audio session: on Linux a small stand-in that the platform
// (or a test) drives. It keeps the category, whether other audio plays, the
// output route and the activation, and delivers interruptions to its delegate.
#include <string>

namespace kite {

extern const char* const CDAudioSessionCategoryAmbient;
extern const char* const CDAudioSessionCategorySoloAmbient;
extern const char* const CDAudioSessionCategoryPlayback;
extern const char* const CDAudioSessionCategoryPlayAndRecord;

class CDAudioSessionDelegate
{
public:
    virtual ~CDAudioSessionDelegate() = default;
    virtual void beginInterruption() = 0;
    virtual void endInterruption() = 0;
};

// Main thread only, like the session it stands for.
class CDAudioSession
{
public:
    static CDAudioSession* sharedInstance();

    bool setCategory(const std::string& category);
    const std::string& category() const { return _category; }
    // Refused while failures are pending (see setActivationFailures).
    bool setActive(bool active);
    bool active() const { return _active; }
    int activationAttempts() const { return _activationAttempts; }

    bool otherAudioIsPlaying() const { return _otherAudioIsPlaying; }
    void setOtherAudioIsPlaying(bool playing) { _otherAudioIsPlaying = playing; }
    // Empty: no route (no output).
    const std::string& audioRoute() const { return _audioRoute; }
    void setAudioRoute(const std::string& route) { _audioRoute = route; }

    CDAudioSessionDelegate* delegate() const { return _delegate; }
    void setDelegate(CDAudioSessionDelegate* delegate) { _delegate = delegate; }

    // What the platform reports.
    void beginInterruption();
    void endInterruption();
    // The next activations that fail.
    void setActivationFailures(int count) { _activationFailures = count; }

    // Back to the state of a fresh process.
    void reset();

private:
    std::string _category = CDAudioSessionCategorySoloAmbient;
    bool _active = false;
    int _activationAttempts = 0;
    int _activationFailures = 0;
    bool _otherAudioIsPlaying = false;
    std::string _audioRoute = "Speaker";
    CDAudioSessionDelegate* _delegate = nullptr;
};

} // namespace kite
