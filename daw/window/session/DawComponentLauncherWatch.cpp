// The session timer's watchers of the launcher, recorded takes and the deck, forwarded to the
// session (daw/core/TakeCheck.h, daw/core/DeckWatch.h, daw/core/SessionDeck.cpp): the takes
// played followed, a
// snapshot's follow action firing after its bars, the capture of what the launcher played and
// the audio each channel plays for the brain; the capture's preview on the arrangement.
#include "daw/window/DawComponent.h"

#include "daw/core/DeckWatch.h"
#include "daw/core/TakeCheck.h"
#include "daw/session/DawLauncherCapture.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawLauncherSnapshots.h"
#include "daw/session/DawLauncherWatch.h"
#include "daw/session/DawTurnState.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <limits>

namespace te = tracktion::engine;

//==============================================================================
void DawComponent::followTakesPlayed()
{
    dawcore::takecheck::followPlayed (*session);
}

//==============================================================================
void DawComponent::armDeckFollow (const juce::String& snapshotName, std::optional<te::MonotonicBeat> launchBeat)
{
    if (edit != nullptr)
        deckFollow.arm (*edit, snapshotName, launchBeat);
    else
        deckFollow = {};
}

void DawComponent::watchDeckFollow()
{
    dawcore::deckwatch::watchFollow (*session, exportRunning.load() || session->rendering());
}

//==============================================================================
void DawComponent::pollLauncherCapture()
{
    session->pollDeckCapture();
}

void DawComponent::sampleLauncherCapture()
{
    session->sampleDeckCapture();
}

void DawComponent::syncLauncherCapturePreview()
{
    // The arrangement shows where the finished and the running runs will land.
    if (arrangeView == nullptr)
        return;

    auto events = captureEvents;

    for (const auto& [key, run] : captureRuns)
        events.push_back (run);

    arrangeView->setSessionCapturePreview (events, launcherCapture);
}

int DawComponent::finishLauncherCapture()
{
    return session->finishDeckCapture();
}

//==============================================================================
void DawComponent::sampleDeckSources()
{
    dawcore::deckwatch::samplePlayedSources (*session);
}

void DawComponent::syncDeckStems()
{
    dawcore::deckwatch::syncPlayedSources (*session);
}
