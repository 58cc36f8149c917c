/*
 * Sorts a track's clips, clears overlaps and places clips by copying them, moving their start or
 * dropping them onto tracks. Sorting scans the track's state first and touches it only when a clip
 * is out of place. A drop creates its new tracks, then moves each wave clip and has
 * clearClipOverlaps cut what lies under it, with minimumPieceSeconds deciding which leftovers are
 * too short to keep. None of the placing methods sorts, so callers that need time order call a
 * sorting method afterwards.
 */
#include "daw/session/DawClipOrder.h"

#include "daw/session/DawBlankTrack.h"
#include "daw/session/DawTurnState.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/PluginIdentifiers.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/ClipFactory.h"
#include "engine/model/clips/ClipIdentifiers.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/WaveAudioClip.h"
#include "engine/model/launcher/ClipSlot.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>
#include <limits>

namespace te = tracktion::engine;

namespace clip_order_detail
{
    // In seconds: a clip ending at 4.0000001 does not overlap one starting at 4, so rounding never
    // causes a cut.
    constexpr double touchTolerance = 1e-6;
    constexpr double floorPieceS = 0.05;

    /** The place of a child kind among a track's children; lower first. */
    int rankOf (const juce::ValueTree& child)
    {
        if (te::Clip::isClipState (child))
            return 1;

        const auto type = child.getType();

        if (type == te::IDs::AUTOMATIONTRACK)   return 0;
        if (type == te::IDs::PLUGIN)            return 2;
        if (type == te::IDs::OUTPUTDEVICES)     return 3;
        if (type == te::IDs::LFOS)              return 4;
        // Kinds not named here sort before everything else, ahead of the automation tracks.
        return -1;
    }

    double startOf (const juce::ValueTree& clip)
    {
        // A clip without a start property counts as starting at 0.
        return (double) clip.getProperty (te::IDs::start, 0.0);
    }

    /** The comparator the sort uses: by rank, clips by start; ties compare equal. */
    struct ByStart
    {
        int compareElements (const juce::ValueTree& a, const juce::ValueTree& b) const
        {
            const int ra = rankOf (a), rb = rankOf (b);

            // Only the sign matters to the sort: a clip (1) against a plug-in (2) gives -1, so the
            // clip comes first.
            if (ra != rb)
                return ra - rb;

            if (ra != 1)
                return 0;

            const double sa = startOf (a), sb = startOf (b);
            // Compared rather than subtracted, because an int result would drop the fraction and
            // make 1.2 and 1.7 equal.
            return sa < sb ? -1 : (sb < sa ? 1 : 0);
        }
    };

    // One pass that answers true for a clip after a plug-in or later kind, a clip starting before
    // the previous clip, or a rank of 0 or less after a clip. Clip starts 0, 4, 2 stop it at the
    // third; equal starts pass.
    bool outOfOrder (const juce::ValueTree& state)
    {
        int highest = std::numeric_limits<int>::min();
        double lastStart = -std::numeric_limits<double>::infinity();
        bool sawClip = false;

        for (const auto& child : state)
        {
            const int rank = rankOf (child);

            if (rank == 1)
            {
                if (highest >= 2 || (sawClip && startOf (child) < lastStart))
                    return true;

                lastStart = startOf (child);
                sawClip = true;
            }
            else if (rank <= 0 && sawClip)
            {
                return true;
            }

            highest = std::max (highest, rank);
        }

        return false;
    }

    bool loopsInBeats (const te::Clip& clip)
    {
        // The length test protects setClipStartKeepingContent, which takes a remainder by this
        // length.
        return clip.isLooping() && clip.beatBasedLooping() && clip.getLoopLengthBeats().inBeats() > 1e-6;
    }

    /** "Audio N" with the smallest N >= 1 that no audio track of the edit is named. */
    juce::String freeAudioName (te::Edit& edit)
    {
        // Names are gathered anew on each call, so a track just added under one name is seen by
        // the next call. With "Audio 1" and "Audio 3" present the answer is "Audio 2".
        juce::StringArray names;

        for (auto* t : te::getAudioTracks (edit))
            names.add (t->getName());

        for (int n = 1;; ++n)
            if (! names.contains ("Audio " + juce::String (n)))
                return "Audio " + juce::String (n);
    }
}

double dawsession::minimumPieceSeconds (const te::Edit& edit, double seconds)
{
    const auto& tempo = edit.tempoSequence;
    const auto t = te::TimePosition::fromSeconds (std::max (seconds, 0.0));
    // The beat is measured by stepping one beat ahead on the tempo map. At 60 bpm a sixteenth of
    // it is 0.0625 s and is used; at 120 bpm it is 0.03125 s and the 0.05 s floor wins.
    const double beat = tempo.toTime (tempo.toBeats (t) + te::BeatDuration::fromBeats (1.0)).inSeconds() - t.inSeconds();

    // Written as a negation so that NaN takes this way out too.
    if (! (beat > 0.0) || ! std::isfinite (beat))
        return clip_order_detail::floorPieceS;

    return std::max (beat / 16.0, clip_order_detail::floorPieceS);
}

void dawsession::sortClipsNow (te::ClipTrack& track)
{
    using namespace clip_order_detail;

    if (! outOfOrder (track.state))
        return;

    ByStart order;
    // The last argument asks for a stable sort, which ByStart relies on: it calls two plug-ins, or
    // two clips with the same start, equal.
    track.state.sort (order, &track.edit.getUndoManager(), true);
}

void dawsession::sortEveryTracksClips (te::Edit& edit)
{
    for (auto* track : te::getAudioTracks (edit))
        sortClipsNow (*track);

    // The arranger is not among the audio tracks and may be absent, so it is handled on its own.
    if (auto* arranger = edit.getArrangerTrack())
        sortClipsNow (*arranger);
}

void dawsession::clearClipOverlaps (te::ClipTrack& track, te::Clip* placed)
{
    using clip_order_detail::touchTolerance;

    if (placed == nullptr)
        return;

    const double s = placed->getPosition().getStart().inSeconds();
    const double e = placed->getPosition().getEnd().inSeconds();

    // An empty clip covers nothing; the negated test also stops on NaN times.
    if (! (s < e))
        return;

    // The track's list changes while pieces are cut: the clips under `placed` are held
    // first, then cut.
    juce::ReferenceCountedArray<te::Clip> under;
    // Each span is noted during the scan, so the cuts below work from the positions the clips had
    // before the first cut.
    juce::Array<te::TimeRange> spans;

    for (auto* c : track.getClips())
    {
        if (c == placed)
            continue;

        const auto span = c->getPosition().time;

        if (span.getEnd().inSeconds() > s + touchTolerance && span.getStart().inSeconds() < e - touchTolerance)
        {
            under.add (c);
            spans.add (span);
        }
    }

    if (under.isEmpty())
        return;

    // One minimum, taken at the start of `placed`, serves both sides of every clip under it.
    const double piece = minimumPieceSeconds (track.edit, s);

    for (int i = 0; i < under.size(); ++i)
    {
        auto* other = under.getUnchecked (i).get();
        const double os = spans[i].getStart().inSeconds(), oe = spans[i].getEnd().inSeconds();
        // What would stick out on each side, negative when the other clip lies inside that edge.
        // With `placed` at 4 to 8, a clip from 2 to 10 has 2 s on both sides and is split.
        const double left = s - os, right = oe - e;
        const auto range = [] (double a, double b) { return te::TimeRange (te::TimePosition::fromSeconds (a), te::TimePosition::fromSeconds (b)); };

        // A side that is too short is cut away together with the overlap. With `placed` at 4 to 8
        // and a minimum of 0.05, a clip from 3.97 to 10 loses 3.97 to 8, so no 0.03 s sliver stays
        // behind.
        if (left < piece && right < piece)
            other->removeFromParent();
        else if (left >= piece && right >= piece)
            track.deleteRegionOfClip (other, range (s, e));
        else if (left >= piece)
            track.deleteRegionOfClip (other, range (s, oe));
        else
            track.deleteRegionOfClip (other, range (os, e));
    }
}

te::Clip* dawsession::cloneClipInto (te::ClipOwner& owner, te::Clip& source)
{
    auto& edit = source.edit;
    auto copy = source.state.createCopy();
    // The new id is written before the copy enters the owner, otherwise two clips would share one.
    // No undo is needed for a state that is not yet in the edit.
    edit.createNewItemID().writeID (copy, nullptr);
    te::assignNewIDsToAutomationCurveModifiers (edit, copy);

    auto* clip = owner.insertClipWithState (copy);

    if (clip != nullptr && ! source.isLooping() && dynamic_cast<te::ClipSlot*> (&owner) != nullptr)
        clip->disableLooping();

    return clip;
}

double dawsession::clipEarliestStartSeconds (const te::Clip& clip)
{
    if (dynamic_cast<const te::MidiClip*> (&clip) != nullptr)
        return 0.0;

    if (dynamic_cast<const te::AudioClipBase*> (&clip) != nullptr && clip.isLooping())
    {
        // Beats or seconds, depending on the loop; the unit does not matter because the value is
        // only tested for being above zero.
        const double loopLength = clip.beatBasedLooping() ? clip.getLoopLengthBeats().inBeats()
                                                          : clip.getLoopLength().inSeconds();
        if (loopLength > 1e-6)
            return 0.0;
    }

    const auto position = clip.getPosition();
    // Start 5 with offset 2 puts the file's beginning at 3; start 1 with offset 2 would give -1
    // and is raised to 0.
    return std::max ((position.getStart() - position.getOffset()).inSeconds(), 0.0);
}

te::ClipPosition dawsession::setClipStartKeepingContent (te::Clip& clip, double newStart)
{
    const double t = std::max (newStart, 0.0);
    const auto position = clip.getPosition();
    const double s = position.getStart().inSeconds(), e = position.getEnd().inSeconds();
    const double offset = position.getOffset().inSeconds();
    // The time at which offset 0 of the content falls; from there on, the start can move without
    // any wrapping.
    const double base = s - offset;
    const auto at = [] (double seconds) { return te::TimePosition::fromSeconds (seconds); };

    // The small margin lets a start meant to equal `base` pass despite rounding.
    if (t >= base - 1e-9)
    {
        clip.setStart (at (t), true, false);
        return clip.getPosition();
    }

    const auto placeWithPhase = [&] (double phaseSeconds)
    {
        // The end stays where it was, so an earlier start makes the clip longer instead of
        // shifting it.
        clip.setPosition ({ { at (t), at (e) }, te::TimeDuration::fromSeconds (phaseSeconds) });
    };

    const bool midi = dynamic_cast<te::MidiClip*> (&clip) != nullptr;
    const bool audio = dynamic_cast<te::AudioClipBase*> (&clip) != nullptr;

    if ((midi || audio) && clip_order_detail::loopsInBeats (clip))
    {
        // Keep the loop's content where it sounds: the new offset is the old one moved by
        // the beats the start went back, wrapped into the loop.
        const auto& tempo = clip.edit.tempoSequence;
        const double loop = clip.getLoopLengthBeats().inBeats();
        const double movedBeats = tempo.toBeats (at (s)).inBeats() - tempo.toBeats (at (t)).inBeats();
        // At 120 bpm, a 4 beat loop with offset 0 moved from 4 s to 3.5 s goes back 1 beat: the
        // remainder -1 becomes 3, so beat 3 plays first and the loop begins again at 4 s as
        // before.
        double phase = std::fmod (offset * tempo.getBeatsPerSecondAt (at (s)) - movedBeats, loop);

        if (phase < 0)
            phase += loop;

        // Beats turn back into seconds at the tempo of the new start, though the old offset was
        // read at the tempo of the old one; the floor prevents a division by zero.
        placeWithPhase (phase / std::max (tempo.getBeatsPerSecondAt (at (t)), 1e-6));
    }
    else if (audio && clip.isLooping() && ! clip.beatBasedLooping() && clip.getLoopLength().inSeconds() > 1e-6)
    {
        const double loop = clip.getLoopLength().inSeconds();
        // In seconds: a 4 s loop with offset 1 moved from 10 to 7 gives 1 - 3 = -2, wrapped to 2,
        // and at 10 it is back at 1.
        double phase = std::fmod (offset - (s - t), loop);

        if (phase < 0)
            phase += loop;

        placeWithPhase (phase);
    }
    else
    {
        // The start first goes back to the beginning of the content. With start 5, offset 2 and a
        // request for 1, an audio clip stays at 3, while a MIDI clip is then extended on to 1.
        clip.setStart (at (std::max (base, 0.0)), true, false);

        if (auto* midiClip = dynamic_cast<te::MidiClip*> (&clip))
            midiClip->extendStart (at (t));
    }

    return clip.getPosition();
}

int dawsession::dropClipsToTracks (te::Edit& edit, const juce::Array<te::Clip*>& clips,
                                   const juce::Array<te::AudioTrack*>& targets, const juce::Array<int>& newTrackSlots,
                                   std::function<void (const juce::String&, te::DeviceChainPlugin*)> onNewTrack,
                                   bool openTransaction)
{
    if (clips.isEmpty() || clips.size() != targets.size() || clips.size() != newTrackSlots.size())
        return 0;

    int newCount = 0;

    // The highest slot sets the count: slots -1, 0 and 2 make three tracks, even though no clip
    // asks for slot 1.
    for (int slot : newTrackSlots)
        newCount = std::max (newCount, slot + 1);

    if (newCount == 0)
        return 0;

    // Opened before the first track is made, so that the new tracks, moves and cuts belong to the
    // same undo step.
    if (openTransaction)
        openUserEditStep (edit.getUndoManager(), "drop into new track");

    juce::Array<te::AudioTrack*> made;

    for (int i = 0; i < newCount; ++i)
    {
        const auto name = clip_order_detail::freeAudioName (edit);
        te::DeviceChainPlugin* chain = nullptr;
        auto* track = addBlankAudioTrack (edit, name, &chain);
        // A null track is stored too, so that positions in `made` keep matching the slot numbers.
        made.add (track);

        if (track != nullptr && onNewTrack != nullptr)
            onNewTrack (name, chain);
    }

    const auto audioTracks = te::getAudioTracks (edit);

    for (int i = 0; i < clips.size(); ++i)
    {
        auto* clip = clips[i];

        if (clip == nullptr || dynamic_cast<te::WaveAudioClip*> (clip) == nullptr)
            continue;

        auto* own = dynamic_cast<te::AudioTrack*> (clip->getClipTrack());

        if (own == nullptr || ! audioTracks.contains (own))
            continue;

        auto* destination = newTrackSlots[i] >= 0 ? made[newTrackSlots[i]] : targets[i];

        // Skips a track that could not be made, a target that is no longer in the edit, and a drop
        // onto the clip's own track.
        if (destination == nullptr || ! te::getAudioTracks (edit).contains (destination) || destination == own)
            continue;

        // Keeps the clip alive while it leaves one track's list and enters another's.
        te::Clip::Ptr held (clip);

        // Overlaps are cleared only after a move that worked. When two dropped clips overlap on
        // one destination, the later one in `clips` cuts the earlier.
        if (clip->moveTo (*destination))
            clearClipOverlaps (*destination, clip);
    }

    return newCount;
}
