// The launcher deck as a player: taking playback from the arrangement and handing it back,
// the session timer's watch over a launch that waits for its bar, the slot takes recorded
// into pads until they land there, and the capture of what the deck plays into the
// arrangement.
#include "daw/core/Session.h"

#include "daw/session/DawLauncherCapture.h"
#include "daw/session/DawLauncherDeck.h"
#include "daw/session/DawLauncherLoops.h"
#include "daw/session/DawLauncherModel.h"
#include "daw/session/DawSlotRecording.h"
#include "daw/session/DawTurnState.h"
#include "daw/core/ClipOps.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/playback/TransportControl.h"

#include <algorithm>
#include <limits>
#include <set>

namespace session_deck_detail
{
    namespace te = tracktion::engine;

    /** A channel of the deck: neither a bus nor a return. */
    bool isPlainChannel (const te::AudioTrack& track)
    {
        // Only the name decides, and case counts: "bus:drums" is left out, while "Bus 1" is a
        // plain channel.
        const auto name = track.getName();
        return ! name.startsWith ("bus:") && ! name.startsWith ("return:");
    }

    // Goes through the tempo map, so the beat holds across tempo changes; at a steady 120 bpm in
    // 4/4, 3 s reads as beat 6.
    double beatNow (te::Edit& edit)
    {
        return edit.tempoSequence.toBeats (edit.getTransport().getPosition()).inBeats();
    }
}

namespace dawcore
{
namespace te = tracktion::engine;

// The first launch claims playback and notes where to return. A later one changes nothing, unless
// the takeover is still pending and the launch is unquantised: then the deck takes over at once.
void Session::enterDeckPlayback (bool quantised)
{
    // Comes before the checks, so a launch silences previews even when the deck already has
    // playback.
    hostRef.stopPreviews();
    auto* e = edit();

    if (e == nullptr)
        return;

    auto& transport = e->getTransport();

    if (! deckPlayState.playback)
    {
        deckPlayState.playback = true;
        // Written only on the first entry; a further launch would otherwise replace the return
        // point with a position from the middle of deck playback.
        deckPlayState.returnSeconds = transport.getPosition().inSeconds();
        dawsession::holdLoopBraceForDeck (*e);

        // The arrangement keeps sounding until the launched clips start.
        if (quantised && transport.isPlaying() && ! transport.isRecording())
        {
            // tickDeck completes or cancels the takeover from here on; until then the tracks are
            // not overridden.
            deckPlayState.pending = true;
            return;
        }
    }
    else if (! deckPlayState.pending || quantised)
    {
        return;
    }

    takeOverForDeck();
}

// Uses the edit unchecked: call it only where edit() is known to be non-null, as enterDeckPlayback
// and tickDeck do.
void Session::takeOverForDeck()
{
    deckPlayState.pending = false;
    dawsession::overrideAllForSession (*edit());
    hostRef.deckPlayheadHeld (deckPlayState.returnSeconds);
}

void Session::exitDeckPlayback()
{
    auto* e = edit();

    if (! deckPlayState.playback || e == nullptr)
        return;

    // With the flag down, tickDeck returns at once and cannot override the tracks again after they
    // are handed back.
    deckPlayState.playback = false;
    deckPlayState.pending = false;
    dawsession::stopAllClips (*e);
    dawsession::backToArrangement (*e, nullptr);

    auto& transport = e->getTransport();

    if (transport.isPlaying() || transport.isRecording())
        transport.stop (false, false, true);

    // The playhead is set after the stop, so it comes to rest at the return point instead of
    // playing on from there.
    transport.setPosition (te::TimePosition::fromSeconds (deckPlayState.returnSeconds));
    dawsession::releaseLoopBraceForDeck (*e);
    hostRef.deckPlayheadHeld (std::nullopt);
}

bool Session::leaveDeckPlayback()
{
    if (! deckPlayState.playback)
        return false;

    exitDeckPlayback();
    return true;
}

// Leaves a running transport alone, so a launch during playback never moves the playhead.
void Session::startDeckTransport()
{
    auto* e = edit();

    if (e == nullptr)
        return;

    auto& transport = e->getTransport();

    if (transport.isPlaying())
        return;

    // Parking comes before the capture's start is read and before play; the other way round,
    // captureStartBeat would hold the position from before the move.
    dawsession::parkOnLaunchGrid (*e);

    // A capture armed with nothing captured yet starts where the deck does.
    if (deckPlayState.capture && deckPlayState.captureRuns.empty() && deckPlayState.captureEvents.empty())
        deckPlayState.captureStartBeat = session_deck_detail::beatNow (*e);

    transport.play (false);
}

// The order matters: enterDeckPlayback reads whether the transport runs. Started first, a deck
// launched from standstill would look like one launched over a playing arrangement and be left
// pending. By the time the host hears of it the transport runs, hence `fromStopped` comes from the
// caller.
void Session::launchDeck (bool quantised, bool fromStopped)
{
    enterDeckPlayback (quantised);
    startDeckTransport();
    hostRef.deckLaunched (quantised, fromStopped);
}

void Session::tickDeck()
{
    auto* e = edit();

    if (e == nullptr || ! deckPlayState.playback)
        return;

    if (! deckPlayState.pending)
    {
        // A track added meanwhile joins slot mode; a loop switched on meanwhile is held again.
        dawsession::overrideAllForSession (*e);
        dawsession::holdLoopBraceForDeck (*e);
        return;
    }

    auto& transport = e->getTransport();
    double earliestBeat = 0.0;

    // Asked for at 6.5 s with the earliest slot starting on beat 16, at 120 bpm in 4/4, the return
    // point moves from 6.5 s to 8 s.
    if (dawsession::anySlotPlaying (*e, &earliestBeat))
    {
        // The arrangement comes back where the deck took over, not where it was asked to.
        deckPlayState.returnSeconds = e->tempoSequence.toTime (te::BeatPosition::fromBeats (earliestBeat)).inSeconds();
    }
    else if (transport.isPlaying())
    {
        // A launched clip is still waiting for its start, so the takeover stays pending until a
        // later tick.
        if (dawsession::anyLaunchedClipActive (*e))
            return;

        // The launch was cancelled before it sounded: the arrangement plays on.
        deckPlayState.playback = false;
        // The tracks were never overridden while pending, so letting go of the loop brace is all
        // there is to hand back.
        deckPlayState.pending = false;
        dawsession::releaseLoopBraceForDeck (*e);
        return;
    }

    // Reached once a slot sounds, or when the transport stopped while the launch was pending; in
    // the second case returnSeconds stays as first noted.
    takeOverForDeck();
}

//==============================================================================
void Session::noteSlotTakeStart (double askedBeat, double plannedBars)
{
    auto* e = edit();

    if (e == nullptr)
        return;

    // The asked beat is kept beside the span's start because applyDeckLoopToLandedTakes needs the
    // distance between them.
    const auto span = dawsession::slotTakeSpan (*e, askedBeat, plannedBars);
    deckPlayState.slotTakeAskedBeat = askedBeat;
    deckPlayState.slotTakeStartBeat = span.startBeat;
    deckPlayState.slotRecordStopBeat = span.endBeat;
    deckPlayState.slotTakePlannedBars = span.bars;
}

juce::var Session::slotTakeDidNotStart (bool deckWasOn)
{
    if (auto* e = edit())
        dawsession::restoreSlotRecord (*e, deckPlayState.pendingSlotTakes);

    // Cleared only after restoreSlotRecord has read the list. The beats go to -1, which the `>=
    // 0.0` tests take as "no take", since beat 0 is a valid start.
    deckPlayState.pendingSlotTakes.clear();
    deckPlayState.slotTakeAskedBeat = deckPlayState.slotTakeStartBeat = deckPlayState.slotRecordStopBeat = -1.0;
    deckPlayState.slotTakePlannedBars = 0.0;

    // A deck that came on only for this take gives playback back; one that was already on keeps
    // it.
    if (! deckWasOn)
        exitDeckPlayback();

    auto reply = juce::var (new juce::DynamicObject());
    reply.getDynamicObject()->setProperty ("ok", false);
    reply.getDynamicObject()->setProperty ("error", "recording did not start - the engine refused the take, and nothing was "
                                                    "recorded (the inputs are armed as they were)");
    return reply;
}

// Can be called repeatedly: it answers false while a take still runs, and true once for each
// batch, since landing empties the list.
bool Session::landPendingSlotTakes()
{
    auto* e = edit();

    if (deckPlayState.pendingSlotTakes.empty() || e == nullptr || hostRef.takeInProgress() || e->getTransport().isRecording())
        return false;

    // Runs before the launch below, so the clips start with their loop already set, and before the
    // beats are reset, since it reads them. It clears the planned bars itself.
    applyDeckLoopToLandedTakes();
    dawsession::restoreSlotRecord (*e, deckPlayState.pendingSlotTakes);

    if (deckPlayState.playback && e->getTransport().isPlaying())
        dawsession::launchRecordedSlots (*e, deckPlayState.pendingSlotTakes, deckPlayState.slotTakeStartBeat);

    deckPlayState.pendingSlotTakes.clear();
    deckPlayState.slotTakeAskedBeat = deckPlayState.slotTakeStartBeat = deckPlayState.slotRecordStopBeat = -1.0;
    return true;
}

void Session::applyDeckLoopToLandedTakes()
{
    auto* e = edit();
    auto& d = deckPlayState;

    // For a take asked for at beat 14.5 whose start was quantised to beat 16, the head is 1.5
    // beats. With either beat unset it is 0.
    if (e == nullptr || d.pendingSlotTakes.empty())
        return;

    // What was recorded before the take's quantised start is the head the loop skips.
    const double head = d.slotTakeStartBeat >= 0.0 && d.slotTakeAskedBeat >= 0.0
                      ? std::max (0.0, d.slotTakeStartBeat - d.slotTakeAskedBeat) : 0.0;
    const double loopBars = d.slotTakePlannedBars > 0.0 ? d.slotTakePlannedBars : dawsession::deckLoopBars (*e);

    // Two inputs recording into one pad give it one loop.
    std::set<te::EditItemID> aligned;

    // A slot that is gone or holds no clip is passed over, and the other takes are still aligned.
    for (const auto& record : d.pendingSlotTakes)
        if (aligned.insert (record.slot).second)
            if (auto* slot = te::findClipSlotForID (*e, record.slot))
                if (auto* clip = slot->getClip())
                    dawsession::alignLandedTake (*e, *clip, head, loopBars, d.slotTakeStartBeat);

    d.slotTakePlannedBars = 0.0;
}

//==============================================================================
void Session::pollDeckCapture()
{
    auto* e = edit();
    auto& d = deckPlayState;

    if (! d.capture || e == nullptr)
        return;

    const bool playing = e->getTransport().isPlaying();

    // Armed while stopped, the capture starts where playback will.
    if (! playing && d.captureEvents.empty() && d.captureRuns.empty())
        d.captureStartBeat = session_deck_detail::beatNow (*e);

    // Sampled before the decision below, so runs that ended with the transport are closed in the
    // same poll. A stopped deck with nothing captured stays armed; one with something captured is
    // finished.
    sampleDeckCapture();

    if (playing || (d.captureEvents.empty() && d.captureRuns.empty()))
        hostRef.deckCaptureChanged();
    else
        finishDeckCapture();
}

// Each call compares the slots with the open runs, keyed by track name and slot index: a playing
// slot opens or grows its run, and a slot no longer playing closes it into captureEvents.
void Session::sampleDeckCapture()
{
    auto* e = edit();
    auto& d = deckPlayState;

    if (! d.capture || e == nullptr)
        return;

    for (auto* track : te::getAudioTracks (*e))
    {
        if (! session_deck_detail::isPlainChannel (*track))
            continue;

        const auto name = track->getName();
        const auto& slotList = track->getClipSlotList();

        // The slots of the track with an open run; the others are looked at only while
        // their handle plays or waits (a quick look, so a full deck costs little per tick).
        std::vector<int> openSlots;

        // The map sorts by name, then slot, so the smallest int finds the track's first run. With
        // runs at ("Bass", 2), ("Drums", 0) and ("Drums", 3), "Drums" gives 0 and 3.
        for (auto it = d.captureRuns.lower_bound ({ name, std::numeric_limits<int>::min() });
             it != d.captureRuns.end() && it->first.first == name; ++it)
            openSlots.push_back (it->first.second);

        for (int i = 0; i < slotList.getNumSlots(); ++i)
        {
            auto* clip = slotList.getSlot (i)->getClip();

            // A slot with an open run is visited even when its clip is gone, or that run would
            // stay open until the capture finishes.
            if ((clip == nullptr || ! clip->hasActiveLaunchHandle())
                 && std::find (openSlots.begin(), openSlots.end(), i) == openSlots.end())
                continue;

            const auto handle = clip != nullptr ? clip->getLaunchHandle() : nullptr;
            const std::pair<juce::String, int> key { name, i };
            auto open = d.captureRuns.find (key);

            if (handle != nullptr && handle->getPlayingStatus() == te::LaunchHandle::PlayState::playing)
            {
                if (const auto played = handle->getPlayedRange())
                {
                    if (auto sample = dawsession::captureEventFromPlayedRange (name, i, *played, d.captureStartBeat))
                    {
                        if (open == d.captureRuns.end())
                        {
                            open = d.captureRuns.emplace (key, dawsession::beginCaptureRun (std::move (*sample), *clip)).first;
                        }
                        else
                        {
                            dawsession::CaptureEvent finished;

                            // On true, the `finished` part is collected while the run under this
                            // key stays open and goes on growing.
                            if (dawsession::growCaptureRun (open->second, std::move (*sample), *clip, finished))
                                d.captureEvents.push_back (std::move (finished));
                        }
                    }
                }

                // Noted while the clip still plays, because the closing code below relies on it
                // once the slot has stopped.
                if (open != d.captureRuns.end())
                    dawsession::noteQueuedStop (open->second, *handle);

                continue;
            }

            if (open == d.captureRuns.end())
                continue;

            // The slot stopped: the run ends where the clip was last heard, or exactly on
            // the stop it had queued when that came between two samples.
            auto run = std::move (open->second);
            // The run is moved out first, since erasing invalidates `open`.
            d.captureRuns.erase (open);

            // The last range counts only if it belongs to the same launch: a run with start 10 and
            // offset 2 matches a range that began at beat 8. The end can only grow.
            if (handle != nullptr)
                if (const auto last = handle->getPlayedRange();
                    last && std::abs (last->getStart().inBeats() - (run.start - run.offset)) < 0.00001)
                    run.end = std::max (run.end, last->getEnd().inBeats());

            // With the end at 15.8, a stop queued for 16 makes the run end at 16; one queued for
            // 20 is over a beat away and is ignored.
            if (run.queuedStop >= run.end - 0.000001 && run.queuedStop <= run.end + 1.0)
                run.end = run.queuedStop;

            d.captureEvents.push_back (std::move (run));
        }
    }
}

int Session::finishDeckCapture()
{
    auto* e = edit();
    auto& d = deckPlayState;
    // Must come before `capture` goes off, as sampleDeckCapture does nothing without it. Runs
    // still open afterwards end where this last sample left them.
    sampleDeckCapture();
    d.capture = false;

    for (auto& [key, run] : d.captureRuns)
        d.captureEvents.push_back (std::move (run));

    d.captureRuns.clear();
    int placed = 0;

    if (! d.captureEvents.empty() && e != nullptr)
    {
        // The step is opened before any clip is placed, and only when there is something to place.
        dawsession::openUserEditStep (e->getUndoManager(), "session record");
        placed = dawsession::materializeCapture (*e, d.captureEvents);
    }

    // Dropped even when there was no edit to place them in; the answer is then 0.
    d.captureEvents.clear();
    d.captureStartBeat = 0.0;
    hostRef.deckCaptureChanged();

    if (placed > 0)
    {
        ClipChange change;
        change.rebuild = ClipChange::Rebuild::yes;
        hostRef.clipsChanged (change);
    }

    return placed;
}
}
