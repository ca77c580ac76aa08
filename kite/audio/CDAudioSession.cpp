/*
 * Holds the session state in one process-wide object and hands interruptions to the delegate, if
 * one is set. Activation can be made to fail a set number of times.
 */
#include "kite/audio/CDAudioSession.h"

namespace kite {

const char* const CDAudioSessionCategoryAmbient = "AVAudioSessionCategoryAmbient";
const char* const CDAudioSessionCategorySoloAmbient = "AVAudioSessionCategorySoloAmbient";
const char* const CDAudioSessionCategoryPlayback = "AVAudioSessionCategoryPlayback";
const char* const CDAudioSessionCategoryPlayAndRecord = "AVAudioSessionCategoryPlayAndRecord";

CDAudioSession* CDAudioSession::sharedInstance()
{
    // Never destroyed: the audio manager's teardown at exit still uses it.
    static CDAudioSession* session = new CDAudioSession();
    return session;
}

bool CDAudioSession::setCategory(const std::string& category)
{
    _category = category;
    return true;
}

bool CDAudioSession::setActive(bool active)
{
    if (active) {
        ++_activationAttempts;
        // With 2 failures pending, two activations return false and leave _active as it was; the
        // third succeeds. Deactivating uses up none.
        if (_activationFailures > 0) {
            --_activationFailures;
            return false;
        }
    }
    _active = active;
    return true;
}

void CDAudioSession::beginInterruption()
{
    // Cleared first, so the delegate already sees an inactive session. endInterruption does not
    // set it again; that takes a setActive call.
    _active = false;
    if (_delegate) {
        _delegate->beginInterruption();
    }
}

void CDAudioSession::endInterruption()
{
    if (_delegate) {
        _delegate->endInterruption();
    }
}

void CDAudioSession::reset()
{
    // Saved because the assignment below would replace it with null.
    CDAudioSessionDelegate* delegate = _delegate;
    *this = CDAudioSession();
    _delegate = delegate;
}

} // namespace kite
