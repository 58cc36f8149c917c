/*
 * Turns pad, scene and whole-deck commands into play and stop calls on the launch handles of slot
 * clips. The beat computed by nextLaunchQBeat is handed unchanged through the scene and deck loops
 * to launchSlot and stopTrackClips, which pass it to the handles. Two pieces of shared state sit
 * beside this: each track's playSlotClips flag, set by overrideAllForSession and cleared by
 * backToArrangement, and the transport's deckLoopHeld mark, which pairs holdLoopBraceForDeck with
 * releaseLoopBraceForDeck. launchSlot does not write the flag itself, so starting a pad and
 * switching a track to slot mode are separate steps.
 */
#include "DawLauncherDeck.h"

#include "daw/app/StoredIds.h"
#include "daw/session/DawLauncherModel.h"

#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/launcher/LaunchQuantisation.h"
#include "engine/playback/EditPlaybackContext.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace
{
    using LaunchBeat = std::optional<te::MonotonicBeat>;

    std::shared_ptr<te::LaunchHandle> launcherHandleOf (te::AudioTrack& track, int slot)
    {
        // Looked up in place: the list's array is not copied for every slot a loop visits.
        if (auto* pad = track.getClipSlotList().getSlot (slot))
            if (auto* clip = pad->getClip())
                return clip->getLaunchHandle();

        return {};
    }

    // A queued stop counts as well as a queued start, so a clip about to end is still treated as
    // active.
    bool isPlayingOrQueued (const te::LaunchHandle& h)
    {
        return h.getPlayingStatus() == te::LaunchHandle::PlayState::playing || h.getQueuedStatus().has_value();
    }

    /** Slot mode written as playback state, outside the undo history. */
    bool setSlotMode (te::AudioTrack& track, bool on)
    {
        // False means the flag already had this value; callers add up the true results to report
        // how many tracks really changed.
        if (track.playSlotClips.get() == on)
            return false;

        track.state.setProperty (te::IDs::playSlotClips, on, nullptr);
        return true;
    }
}

// Membership rests on the name prefix alone and is case-sensitive, so renaming a track can move it
// in or out of the deck.
bool dawsession::isDeckChannel (const te::AudioTrack& track)
{
    auto name = track.getName();
    return ! name.startsWith ("bus:") && ! name.startsWith ("return:");
}

std::optional<te::MonotonicBeat> dawsession::nextLaunchQBeat (te::Edit& edit)
{
    auto& quantisation = edit.getLaunchQuantisation();
    const auto type = quantisation.type.get();
    if (type == te::LaunchQType::none)
        return std::nullopt;

    auto& transport = edit.getTransport();
    auto* context = transport.getCurrentPlaybackContext();
    if (! transport.isPlaying() || context == nullptr)
        return std::nullopt;

    auto sync = context->getSyncPoint();
    if (! sync)
        return std::nullopt;

    // The grid is known in edit beats, while handles are launched in monotonic beats, so the
    // distance to the grid point is carried over from the sync point. With edit beat 5 matching
    // monotonic beat 105 and a one-bar grid in 4/4, the next point is 8 and the result is 105 + 3
    // = 108.
    auto next = quantisation.getNext (sync->beat);
    return te::MonotonicBeat { sync->monotonicBeat.v + (next - sync->beat) };
}

bool dawsession::launchSlot (te::AudioTrack& track, int slot, bool stopOthers, LaunchBeat at)
{
    // The handle is checked before anything else is touched, so a launch that cannot happen leaves
    // the track's other clips playing.
    auto handle = launcherHandleOf (track, slot);
    if (handle == nullptr)
        return false;

    if (stopOthers)
    {
        // Only a clip that plays or waits has anything to stop.
        const auto& slots = track.getClipSlotList();
        for (int i = 0; i < slots.getNumSlots(); ++i)
            if (auto* other = slots.getSlot (i)->getClip(); i != slot && other != nullptr && other->hasActiveLaunchHandle())
                if (auto h = other->getLaunchHandle(); h != nullptr && isPlayingOrQueued (*h))
                    h->stop (at);
    }

    handle->play (at);
    // Reached only after a successful launch, so an empty slot never becomes the remembered pad.
    setDeckAlt (track, slot);
    return true;
}

bool dawsession::stopSlot (te::AudioTrack& track, int slot, LaunchBeat at)
{
    auto handle = launcherHandleOf (track, slot);
    if (handle == nullptr)
        return false;

    handle->stop (at);
    return true;
}

int dawsession::stopTrackClips (te::AudioTrack& track, LaunchBeat at)
{
    int stopped = 0;
    const auto& slots = track.getClipSlotList();

    // Every handle is told, so that a one-shot clip that already ended forgets the follow
    // action it still waits to carry out; only those that play or wait to play count. A
    // clip that never had a handle never played.
    for (int i = 0; i < slots.getNumSlots(); ++i)
        if (auto* clip = slots.getSlot (i)->getClip(); clip != nullptr && clip->hasLaunchHandle())
        {
            auto handle = clip->getLaunchHandle();

            if (handle == nullptr)
                continue;

            // Counted before the stop call, because stopping may itself change the state this test
            // reads.
            if (isPlayingOrQueued (*handle))
                ++stopped;
            handle->stop (at);
        }

    return stopped;
}

int dawsession::launchScene (te::Edit& edit, int scene, LaunchBeat at)
{
    int launched = 0;

    for (auto* track : te::getAudioTracks (edit))
    {
        // Only buses are skipped here; return tracks do take part in a scene, unlike in
        // launchAllSlots.
        if (track->getName().startsWith ("bus:"))
            continue;

        // launchSlot also fails for a clip without a launch handle, so such a channel is stopped
        // just like one with an empty row.
        if (launchSlot (*track, scene, true, at))
            ++launched;
        else
            stopTrackClips (*track, at);
    }

    return launched;
}

int dawsession::launchAllSlots (te::Edit& edit, LaunchBeat at, const std::function<int (te::AudioTrack&)>& choose)
{
    int playing = 0;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (! isDeckChannel (*track))
            continue;

        if (playingSlotIndex (*track) >= 0)
        {
            ++playing;
            continue;
        }

        // A negative answer from `choose`, or no function at all, means no preference and leads to
        // the search below.
        int chosen = choose ? choose (*track) : -1;

        if (chosen < 0)
        {
            auto slots = track->getClipSlotList().getClipSlots();
            for (int i = 0; i < slots.size() && chosen < 0; ++i)
                if (slots[i]->getClip() != nullptr)
                    chosen = i;
        }

        // A chosen slot that turns out to be empty makes launchSlot fail; there is no second try
        // with the first filled pad, and the channel is not counted.
        if (chosen >= 0 && launchSlot (*track, chosen, true, at))
            ++playing;
    }

    return playing;
}

int dawsession::stopAllClips (te::Edit& edit)
{
    int stopped = 0;

    // Every clip is told to stop; only those that played or waited to play count.
    for (auto* track : te::getAudioTracks (edit))
        stopped += stopTrackClips (*track, std::nullopt);

    return stopped;
}

// Rounds the playhead's musical position down to the grid. Grids finer than a bar are rounded
// within the current bar, those of a bar or more across the bar count.
bool dawsession::parkOnLaunchGrid (te::Edit& edit)
{
    auto& transport = edit.getTransport();
    const auto type = edit.getLaunchQuantisation().type.get();

    if (transport.isPlaying() || type == te::LaunchQType::none)
        return false;

    auto& tempo = edit.tempoSequence;
    const auto position = tempo.toBeats (transport.getPosition());
    auto bb = tempo.toBarsAndBeats (position);
    const auto fraction = te::toBarFraction (type);
    // At least 1, because it is used as a divisor below.
    const auto beatsPerBar = (double) std::max (1, bb.numerator);
    const auto beats = bb.beats.inBeats();

    if (fraction < 1.0)
    {
        const auto step = fraction * beatsPerBar;
        // The small addition keeps a position already on the grid from dropping a whole step
        // through rounding error. In 4/4 with a quarter-bar grid the step is 1 beat, so beat 2.6
        // of the bar becomes 2.
        bb.beats = te::BeatDuration::fromBeats (step * std::floor (beats / step + 1.0e-9));
    }
    else
    {
        // Whole bars and the part of the current bar are joined before rounding. With a two-bar
        // grid in 4/4, bar index 5 plus 1 beat is 5.25 bars; 5.25 / 2 floors to 2, which gives bar
        // index 4.
        bb.bars = (int) (fraction * std::floor ((beats / beatsPerBar + bb.bars) / fraction + 1.0e-9));
        bb.beats = {};
    }

    const auto parked = tempo.toBeats (bb);
    // A difference this small counts as already parked, so the transport is not moved for rounding
    // noise.
    if (std::abs ((parked - position).inBeats()) < 1.0e-6)
        return false;

    transport.setPosition (tempo.toTime (parked));
    return true;
}

bool dawsession::holdLoopBraceForDeck (te::Edit& edit)
{
    auto& transport = edit.getTransport();

    if (! transport.looping.get() || transport.isRecording())
        return false;

    // Playback state, never an undo step (the user's own loop button keeps its undo).
    transport.state.setProperty (storedids::deckLoopHeld, true, nullptr);
    // Written after the mark, so whatever reacts to the loop going off can already see that the
    // deck holds it.
    transport.state.setProperty (te::IDs::looping, false, nullptr);

    if (auto* context = transport.getCurrentPlaybackContext())
        context->getPlayHead().setLoopRange (false, {}, true);

    return true;
}

bool dawsession::releaseLoopBraceForDeck (te::Edit& edit)
{
    auto& transport = edit.getTransport();

    // While recording, the mark is left in place so that a later call can still restore the loop.
    // Once it has been removed, further calls do nothing, and a loop the deck did not switch off
    // is not switched on here.
    if (! (bool) transport.state.getProperty (storedids::deckLoopHeld, false) || transport.isRecording())
        return false;

    transport.state.removeProperty (storedids::deckLoopHeld, nullptr);
    transport.state.setProperty (te::IDs::looping, true, nullptr);
    return true;
}

int dawsession::overrideAllForSession (te::Edit& edit)
{
    int switched = 0;

    for (auto* track : te::getAudioTracks (edit))
        if (isDeckChannel (*track) && setSlotMode (*track, true))
            ++switched;

    return switched;
}

// One filled slot is enough to keep slot mode, whether or not its clip is playing.
void dawsession::releaseOverrideIfLauncherEmpty (te::AudioTrack& track)
{
    if (! track.playSlotClips.get())
        return;

    for (auto* slot : track.getClipSlotList().getClipSlots())
        if (slot->getClip() != nullptr)
            return;

    setSlotMode (track, false);
}

int dawsession::backToArrangement (te::Edit& edit, te::AudioTrack* track)
{
    int changed = 0;

    // Buses and returns are included here, so any track in slot mode is switched back, not just
    // the deck's channels.
    for (auto* t : te::getAudioTracks (edit))
        if ((track == nullptr || t == track) && setSlotMode (*t, false))
            ++changed;

    return changed;
}
