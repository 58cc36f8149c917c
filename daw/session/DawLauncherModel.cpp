/*
 * Reads the launcher deck's state afresh from clip and track properties, slot lists and launch
 * handles on every call. The per-track questions build on each other: activeAltSlot asks
 * playingSlotIndex first, then falls back to what setDeckAlt stored on the track. The edit-wide
 * questions visit the audio tracks and, apart from the slot-mode count, walk their slots through
 * forEachLaunchableSlot, whose callback decides whether the walk ends early.
 */
#include "DawLauncherModel.h"

#include "daw/app/StoredIds.h"

#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/launcher/ClipSlotList.h"
#include "engine/model/launcher/LaunchHandle.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"
#include "engine/io/CheckedNumbers.h"

#include <algorithm>
#include <limits>

namespace te = tracktion::engine;

namespace
{
    /** Calls fn (slotIndex, clip, handle) for every filled slot of the track whose clip has
        a launch handle, in slot order, until it answers true. */
    template <typename Fn>
    bool forEachLaunchableSlot (te::AudioTrack& track, Fn&& fn)
    {
        auto slots = track.getClipSlotList().getClipSlots();
        for (int i = 0; i < slots.size(); ++i)
            if (auto* clip = slots[i]->getClip())
                if (auto handle = clip->getLaunchHandle())
                    if (fn (i, *clip, *handle))
                        return true;
        return false;
    }

    // A missing property, a NaN and an infinity all read as 0. Without the finite test an infinity
    // would pass straight through std::max. A stored -2.5 gives 0 and 3.5 stays 3.5.
    double nonNegativeProperty (const te::Clip& clip, const juce::Identifier& id)
    {
        auto v = (double) clip.state.getProperty (id, 0.0);
        return std::isfinite (v) ? std::max (0.0, v) : 0.0;
    }
}

double dawsession::slotLoopStartBeats (const te::Clip& clip)        { return nonNegativeProperty (clip, storedids::loopStartBeats); }
double dawsession::slotLoopLenOverrideBeats (const te::Clip& clip)  { return nonNegativeProperty (clip, storedids::loopLenBeats); }

int dawsession::slotMidiTranspose (te::Clip& clip)
{
    if (dynamic_cast<te::MidiClip*> (&clip) == nullptr)
        return 0;
    return tracktion::engine::checked::toInt (clip.state.getProperty (storedids::midiTranspose, 0));
}

double dawsession::fullSlotLoopBeats (te::Clip& clip)
{
    if (auto* audio = dynamic_cast<te::AudioClipBase*> (&clip))
        if (auto beats = audio->getLoopInfo().getNumBeats(); beats > 0.0)
            return beats;

    // Also reached by an audio clip whose loop info holds 0 beats. A clip from beat 4 to 12 gives
    // 8, one from 4 to 4.5 gives 1.
    return std::max (1.0, clip.getEndBeat().inBeats() - clip.getStartBeat().inBeats());
}

double dawsession::deckBeatsPerBar (te::Edit& edit)
{
    // The denominator plays no part: 6/8 gives 6.0, just as 6/4 does.
    auto numerator = edit.tempoSequence.getTimeSigAt (edit.getTransport().getPosition()).getNumerator();
    return numerator < 2 ? 1.0 : (double) numerator;
}

// A pad queued to play returns at once, while a playing pad is only remembered, because a queued
// one may still follow. With pad 0 playing and pad 2 queued, the loop notes 0 and then returns 2.
// A lone pad that plays with a stop queued gives -1.
int dawsession::playingSlotIndex (te::AudioTrack& track)
{
    int playing = -1;
    const auto& slots = track.getClipSlotList();

    // Only a handle that plays or waits can answer: the others are passed over at a glance.
    for (int i = 0; i < slots.getNumSlots(); ++i)
    {
        auto* clip = slots.getSlot (i)->getClip();
        const auto h = clip != nullptr && clip->hasActiveLaunchHandle() ? clip->getLaunchHandle() : nullptr;

        if (h == nullptr)
            continue;

        const auto queued = h->getQueuedStatus();

        if (queued == te::LaunchHandle::QueueState::playQueued)
            return i;

        // An empty optional differs from stopQueued, so a playing pad with nothing queued passes.
        if (playing < 0 && h->getPlayingStatus() == te::LaunchHandle::PlayState::playing
            && queued != te::LaunchHandle::QueueState::stopQueued)
            playing = i;
    }

    return playing;
}

int dawsession::activeAltSlot (te::AudioTrack& track)
{
    if (auto playing = playingSlotIndex (track); playing >= 0)
        return playing;

    auto slots = track.getClipSlotList().getClipSlots();
    // The range test runs first, so the default -1 or an index past the last slot answers false
    // before anything is dereferenced.
    auto filled = [&slots] (int i) { return i >= 0 && i < slots.size() && slots[i]->getClip() != nullptr; };
    auto storedClip = track.state.getProperty (storedids::deckAltClip).toString();

    // The older index is read only when no item id is stored; an id whose clip has gone skips it
    // and ends at the first filled pad. An id still finds its clip after a move to another pad,
    // which an index cannot.
    if (storedClip.isNotEmpty())
    {
        for (int i = 0; i < slots.size(); ++i)
            if (auto* clip = slots[i]->getClip(); clip != nullptr && clip->itemID.toString() == storedClip)
                return i;
    }
    else if (auto older = tracktion::engine::checked::toInt (track.state.getProperty (storedids::deckAlt, -1)); filled (older))
    {
        return older;
    }

    for (int i = 0; i < slots.size(); ++i)
        if (filled (i))
            return i;

    return -1;
}

void dawsession::setDeckAlt (te::Track& track, int slot)
{
    auto* audio = dynamic_cast<te::AudioTrack*> (&track);
    if (audio == nullptr)
        return;

    auto slots = audio->getClipSlotList().getClipSlots();
    if (slot < 0 || slot >= slots.size() || slots[slot]->getClip() == nullptr)
        return;

    // Launching adds no undo step: both writes bypass the undo manager.
    auto id = slots[slot]->getClip()->itemID.toString();
    if (track.state.getProperty (storedids::deckAltClip).toString() != id)
        track.state.setProperty (storedids::deckAltClip, id, nullptr);
    // activeAltSlot no longer reads the older index once an item id is stored.
    track.state.removeProperty (storedids::deckAlt, nullptr);
}

int dawsession::slotModeTrackCount (te::Edit& edit)
{
    int count = 0;
    for (auto* t : te::getAudioTracks (edit))
        count += t->playSlotClips.get() ? 1 : 0;
    return count;
}

bool dawsession::anySlotPlaying (te::Edit& edit, double* earliestStartBeat)
{
    bool any = false;
    auto earliest = std::numeric_limits<double>::max();

    for (auto* t : te::getAudioTracks (edit))
        forEachLaunchableSlot (*t, [&] (int, te::Clip&, te::LaunchHandle& h)
        {
            if (h.getPlayingStatus() == te::LaunchHandle::PlayState::playing)
            {
                any = true;
                auto played = h.getPlayedRange();
                earliest = std::min (earliest, played ? played->getStart().inBeats() : 0.0);
            }
            // Every slot must be seen, as a later one may have started earlier. A playing clip
            // without a played range pulls the minimum to 0.
            return false;
        });

    // Without the test on any, the starting maximum would reach the caller when nothing plays.
    if (any && earliestStartBeat != nullptr)
        *earliestStartBeat = earliest;
    return any;
}

bool dawsession::anyLaunchedClipActive (te::Edit& edit)
{
    for (auto* t : te::getAudioTracks (edit))
        if (forEachLaunchableSlot (*t, [] (int, te::Clip&, te::LaunchHandle& h)
            { return h.getPlayingStatus() == te::LaunchHandle::PlayState::playing || h.getQueuedStatus().has_value(); }))
            return true;
    return false;
}

juce::uint64 dawsession::launchStateSignature (te::Edit& edit)
{
    juce::uint64 signature = 1469598103934665603ull;
    auto mix = [&signature] (juce::uint64 value)
    {
        // The multiplication after each xor makes the order of the values count; the unsigned
        // product simply wraps.
        signature = (signature ^ value) * 1099511628211ull;
    };

    int trackIndex = 0;

    for (auto* t : te::getAudioTracks (edit))
    {
        // The lowest bit holds the slot mode and the index sits above it: track 3 in slot mode
        // mixes 3 << 1 | 1 = 7.
        mix ((juce::uint64) trackIndex++ << 1 | (t->playSlotClips.get() ? 1u : 0u));

        forEachLaunchableSlot (*t, [&] (int slot, te::Clip&, te::LaunchHandle& h)
        {
            const auto queued = h.getQueuedStatus();
            // Playing is 1, a queued play 2 and a queued stop 4, so a playing clip about to stop
            // has state 5. In slot 3 that mixes 3 << 8 | 5 = 773; the state stays below the slot's
            // bits.
            const juce::uint64 state = (h.getPlayingStatus() == te::LaunchHandle::PlayState::playing ? 1u : 0u)
                                     | (! queued ? 0u : *queued == te::LaunchHandle::QueueState::playQueued ? 2u : 4u);
            mix ((juce::uint64) slot << 8 | state);
            return false;
        });
    }

    return signature;
}
