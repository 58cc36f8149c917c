// Session playback: the launcher deck taking playback from the arrangement and handing it
// back, and the slot takes recorded into pads until they land there, as the session does them
// (daw/core/SessionDeck.cpp; the timer's watch over a deck launched on the grid is the
// session's upkeep, daw/core/project/SessionTicks.cpp); the window's functions of those names
// forward to it.
#include "daw/window/DawComponent.h"

#include "daw/core/DeckWatch.h"

#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/playback/TransportControl.h"

namespace te = tracktion::engine;

void DawComponent::enterSessionPlayback (bool quantised)
{
    session->enterDeckPlayback (quantised);
}

void DawComponent::exitSessionPlayback()
{
    session->exitDeckPlayback();
}

void DawComponent::startDeckTransport()
{
    session->startDeckTransport();
}

void DawComponent::syncDeckStemsToLive()
{
    dawcore::deckwatch::syncLiveSources (*session);
}

double DawComponent::editPlayheadSeconds() const
{
    if (arrangeView != nullptr)
        return arrangeView->playheadSeconds();

    return edit != nullptr ? edit->getTransport().getPosition().inSeconds() : 0.0;
}

//==============================================================================
void DawComponent::noteSlotTakeStart (double askedBeat, double plannedBars)
{
    session->noteSlotTakeStart (askedBeat, plannedBars);
}

juce::var DawComponent::slotTakeDidNotStart (bool sessionWasOn)
{
    return session->slotTakeDidNotStart (sessionWasOn);
}

bool DawComponent::landPendingSlotTakes()
{
    return session->landPendingSlotTakes();
}
