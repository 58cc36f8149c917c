// Session playback: the launcher deck taking playback from the arrangement and handing it
// back, the session timer's watch over a deck that was launched on the grid, and the slot
// takes recorded into pads until they land there.
#include "daw/window/DawComponent.h"

#include "daw/commands/checks/CommandChecks.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/snapshot/TrackQueries.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/playback/TransportControl.h"

#include <set>

namespace te = tracktion::engine;

// The first entry stores where to return to, then either waits as pending (quantised, over a
// playing transport that is not recording) or takes over at once. A later call gets through only
// when it is unquantised and a takeover is still pending, so the stored return position is never
// overwritten while the session lasts.
void DawComponent::enterSessionPlayback (bool quantised)
{
    if (browser != nullptr)
        browser->stopPreview();

    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();

    if (! launcherPlayback)
    {
        launcherPlayback = true;
        arrangementReturnSeconds = transport.getPosition().inSeconds();
        // Held from entry, even while the takeover is pending; exitSessionPlayback gives the brace
        // back.
        dawsession::holdLoopBraceForDeck (*edit);

        // The arrangement keeps sounding until the launched clips start.
        if (quantised && transport.isPlaying() && ! transport.isRecording())
        {
            launcherPlaybackPending = true;
            return;
        }
    }
    else if (! launcherPlaybackPending || quantised)
    {
        return;
    }

    takeOverForSession();
}

// Needs a loaded edit, since it dereferences it unchecked. Clearing the pending flag moves
// tickLauncherSession from waiting for the first clip to upkeep.
void DawComponent::takeOverForSession()
{
    launcherPlaybackPending = false;
    dawsession::overrideAllForSession (*edit);

    if (arrangeView != nullptr)
        arrangeView->setFrozenPlayhead (arrangementReturnSeconds);
}

// Leaves a pending session as well as a running one, because both have launcherPlayback set.
void DawComponent::exitSessionPlayback()
{
    if (! launcherPlayback || edit == nullptr)
        return;

    launcherPlayback = false;
    launcherPlaybackPending = false;
    dawsession::stopAllClips (*edit);
    dawsession::backToArrangement (*edit, nullptr);

    auto& transport = edit->getTransport();
    if (transport.isPlaying() || transport.isRecording())
        transport.stop (false, false, true);

    // Set after the stop, so the transport rests where the session was entered, not where the deck
    // ran to: entered at 12 s and left 40 s later, it stands at 12 s again.
    transport.setPosition (te::TimePosition::fromSeconds (arrangementReturnSeconds));
    dawsession::releaseLoopBraceForDeck (*edit);

    if (arrangeView != nullptr)
        arrangeView->setFrozenPlayhead (std::nullopt);
}

void DawComponent::startDeckTransport()
{
    if (edit == nullptr)
        return;

    auto& transport = edit->getTransport();
    if (transport.isPlaying())
        return;

    // Parking moves the transport, so it must precede the reading of captureStartBeat below;
    // otherwise the capture would count from the beat before the move.
    dawsession::parkOnLaunchGrid (*edit);

    // A capture armed with nothing captured yet starts where the deck does.
    if (launcherCapture && captureRuns.empty() && captureEvents.empty())
        captureStartBeat = edit->tempoSequence.toBeats (transport.getPosition()).inBeats();

    transport.play (false);
}

// Touches only deck channels without arrangement clips. The comparison with the source already
// registered keeps repeated calls from registering the same file again.
void DawComponent::syncDeckStemsToLive()
{
    if (edit == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*edit))
    {
        if (! dawsession::isDeckChannel (*track) || ! track->getClips().isEmpty())
            continue;

        const juce::File file (dawsession::liveSlotSource (*track));

        if (file.existsAsFile() && file.getFullPathName() != dawsession::brainAudioSource (*track))
            registerDeckSource (*track, file, 0.0);
    }
}

// The arrange view is asked first because its playhead is frozen at the return position during
// session playback, while the transport runs on with the deck.
double DawComponent::editPlayheadSeconds() const
{
    if (arrangeView != nullptr)
        return arrangeView->playheadSeconds();

    return edit != nullptr ? edit->getTransport().getPosition().inSeconds() : 0.0;
}

void DawComponent::tickLauncherSession()
{
    if (edit == nullptr || ! launcherPlayback)
        return;

    if (! launcherPlaybackPending)
    {
        // A track added meanwhile joins slot mode; a loop switched on meanwhile is held again.
        dawsession::overrideAllForSession (*edit);
        dawsession::holdLoopBraceForDeck (*edit);
        return;
    }

    // No override while pending: it would take playback from the arrangement before the launched
    // clips start.
    watchPendingSession();
}

//==============================================================================
void DawComponent::noteSlotTakeStart (double askedBeat, double plannedBars)
{
    if (edit == nullptr)
        return;

    // The asked beat is kept beside the span's start, because applyDeckLoopToLandedTakes works out
    // the head to skip from the gap between them.
    const auto span = dawsession::slotTakeSpan (*edit, askedBeat, plannedBars);
    slotTakeAskedBeat = askedBeat;
    slotTakeStartBeat = span.startBeat;
    slotRecordStopBeat = span.endBeat;
    slotTakePlannedBars = span.bars;
}

juce::var DawComponent::slotTakeDidNotStart (bool sessionWasOn)
{
    // Runs before the list is cleared, as the list tells it which inputs to put back.
    if (edit != nullptr)
        dawsession::restoreSlotRecord (*edit, pendingSlotTakes);

    pendingSlotTakes.clear();
    // A negative beat means no take is noted.
    slotTakeAskedBeat = slotTakeStartBeat = slotRecordStopBeat = -1.0;
    slotTakePlannedBars = 0.0;

    if (! sessionWasOn)
        exitSessionPlayback();

    return dawcmd::failReply ("recording did not start - the engine refused the take, and nothing was recorded "
                              "(the inputs are armed as they were)");
}

// Returns true only on the call that lands the takes; while recording goes on or takeFlag is set
// they stay pending for a later call.
bool DawComponent::landPendingSlotTakes()
{
    if (pendingSlotTakes.empty() || edit == nullptr || takeFlag || edit->getTransport().isRecording())
        return false;

    // The loop is aligned before the launch, so a pad starts with its final loop, and
    // slotTakeStartBeat must still hold its value for both steps.
    applyDeckLoopToLandedTakes();
    dawsession::restoreSlotRecord (*edit, pendingSlotTakes);

    if (launcherPlayback && edit->getTransport().isPlaying())
        dawsession::launchRecordedSlots (*edit, pendingSlotTakes, slotTakeStartBeat);

    pendingSlotTakes.clear();
    slotTakeAskedBeat = slotTakeStartBeat = slotRecordStopBeat = -1.0;
    return true;
}

// Asked at beat 6 with the take starting at beat 8, the head is 2 beats; asked at beat 8 exactly,
// it is 0.
void DawComponent::applyDeckLoopToLandedTakes()
{
    if (edit == nullptr || pendingSlotTakes.empty())
        return;

    // What was recorded before the take's quantised start is the head the loop skips.
    const double head = slotTakeStartBeat >= 0.0 && slotTakeAskedBeat >= 0.0
                      ? std::max (0.0, slotTakeStartBeat - slotTakeAskedBeat) : 0.0;
    const double loopBars = slotTakePlannedBars > 0.0 ? slotTakePlannedBars : dawsession::deckLoopBars (*edit);

    // Two inputs recording into one pad give it one loop.
    std::set<te::EditItemID> aligned;

    for (const auto& record : pendingSlotTakes)
        if (aligned.insert (record.slot).second)
            if (auto* slot = te::findClipSlotForID (*edit, record.slot))
                if (auto* clip = slot->getClip())
                    dawsession::alignLandedTake (*edit, *clip, head, loopBars, slotTakeStartBeat);

    // Back to zero, so a later take without a planned length falls back to the deck's loop length.
    slotTakePlannedBars = 0.0;
}
