// The window's part of the recorded takes: a lane's assistant source registered, and the
// take check and the source that follows a chosen take, which are the session's
// (daw/core/TakeCheck.h).
#include "daw/window/DawComponent.h"

#include "daw/app/StoredIds.h"
#include "daw/core/TakeCheck.h"
#include "engine/model/AudioTrack.h"

namespace te = tracktion::engine;

void DawComponent::registerDeckSource (te::AudioTrack& lane, const juce::File& file, double startS)
{
    lane.state.setProperty (storedids::brainSource, file.getFullPathName(), nullptr);
    enqueueRegister (file.getFullPathName(), lane.getName(), {}, {}, false, true, startS);
}

void DawComponent::followTakeChoice (const juce::String& trackId)
{
    dawcore::takecheck::followChoice (*session, *this, trackId);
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
