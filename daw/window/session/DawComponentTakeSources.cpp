// The window's part of the recorded takes: the take check and the source that follows a
// chosen take, which are the session's (daw/core/TakeCheck.h).
#include "daw/window/DawComponent.h"

#include "daw/core/TakeCheck.h"

void DawComponent::followTakeChoice (const juce::String& trackId)
{
    dawcore::takecheck::followChoice (*session, trackId);
}

void DawComponent::noteKnownTakes()
{
    dawcore::takecheck::noteKnown (*session);
}

void DawComponent::afterRecordingStopped()
{
    // The take is checked once: the check tells the take's look, whose stop check does not
    // run it again.
    dawcore::takecheck::afterStop (*session, *this);
}
