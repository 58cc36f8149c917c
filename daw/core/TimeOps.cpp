// The arrangement's time-range edits on the edit alone: spans of every track, band and curve
// inserted, deleted, copied, duplicated and pasted together.
#include "daw/core/TimeOps.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"

namespace te = tracktion::engine;

namespace time_ops_detail
{
    te::TimePosition at (double seconds)          { return te::TimePosition::fromSeconds (seconds); }
    te::TimeDuration span (double seconds)        { return te::TimeDuration::fromSeconds (seconds); }

    // These keys stand in an entry's track name for the three bands: collect writes them, and
    // place compares them before it looks for a track by name.
    const char* const chordsKey = "::chords";
    const char* const sectionsKey = "::sections";
    const char* const markersKey = "::markers";
}

namespace dawcore::timeops
{
Entries collect (te::Edit& edit, const juce::Array<te::AudioTrack*>& laneTracks, double a, double b)
{
    using namespace time_ops_detail;
    Entries out;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track))
            continue;

        // This is -1 when the track is not among the given lanes; place can then find it by name
        // alone.
        const int lane = laneTracks.indexOf (track);

        for (auto* clip : track->getClips())
        {
            const auto range = clip->getPosition().time;

            // An overlap of more than a millisecond takes the whole clip, uncut; place trims it.
            // For 4 to 8 s, a clip from 2 to 5 is taken and one that ends at 4.0005 is not.
            if (range.getEnd().inSeconds() > a + 0.001 && range.getStart().inSeconds() < b - 0.001)
                out.push_back ({ clip->state.createCopy(), lane, range.getStart().inSeconds(), {}, track->getName(), {} });
        }
    }

    const std::pair<te::ClipTrack*, const char*> bands[] = {
        { edit.getChordTrack(), chordsKey },
        { edit.getArrangerTrack(), sectionsKey },
        { edit.getMarkerTrack(), markersKey },
    };

    for (auto& [track, key] : bands)
    {
        if (track == nullptr)
            continue;

        for (auto* clip : track->getClips())
        {
            const double start = clip->getPosition().getStart().inSeconds();

            // Band clips go by their start alone: for 4 to 8 s, one from 3 to 6 stays out, one at
            // 3.9995 is taken, and one at 8 belongs to the next span.
            if (start >= a - 0.001 && start < b - 0.001)
                out.push_back ({ clip->state.createCopy(), -1, start, {}, key, {} });
        }
    }

    return out;
}

void place (te::Edit& edit, const Entries& entries, double a, double x, double len, const juce::Array<te::AudioTrack*>& laneTracks,
            const TrackNamed& trackNamed)
{
    using namespace time_ops_detail;

    for (auto& entry : entries)
    {
        te::ClipTrack* track = nullptr;

        if (entry.trackName == chordsKey)
            track = edit.getChordTrack();
        else if (entry.trackName == sectionsKey)
            track = edit.getArrangerTrack();
        else if (entry.trackName == markersKey)
            track = edit.getMarkerTrack();
        else
        {
            if (entry.trackName.isNotEmpty())
                track = trackNamed != nullptr ? trackNamed (entry.trackName) : nullptr;

            // The lane index is the fallback for an entry with no name or whose name finds no
            // track; an entry that fits neither is skipped.
            if (track == nullptr && entry.lane >= 0 && entry.lane < laneTracks.size())
                track = laneTracks[entry.lane];
        }

        if (track == nullptr)
            continue;

        auto copy = entry.state.createCopy();
        // Working on a copy leaves the entry as it was, so it can be placed again. New IDs keep
        // the clip from sharing those of its source, which may still be in the edit.
        te::EditItemID::remapIDs (copy, nullptr, edit);
        auto* clip = track->insertClipWithState (copy);

        if (clip == nullptr)
            continue;

        if (auto* marker = dynamic_cast<te::MarkerClip*> (clip))
        {
            edit.getMarkerManager().checkForDuplicates (*marker, false);
            marker->setLength (span (0.001), true);
            // A marker collected up to a millisecond before a lands on x, not ahead of it.
            marker->setStart (at (x + std::max (entry.start - a, 0.0)), false, true);
            continue;
        }

        clip->setStart (at (x), false, true);
        const double head = a - entry.start;

        // The clip began before the span, so its head is cut: the left edge moves in while the
        // content stays put, then the shortened clip moves back to x. With a = 4, x = 20 and a
        // clip from 2 to 10, head is 2: 20 to 28 becomes 22 to 28, then 20 to 26.
        if (head > 0.001)
        {
            clip->setStart (at (x + head), true, false);
            clip->setStart (at (x), false, true);
        }
        else
        {
            clip->setStart (at (x + (entry.start - a)), false, true);
        }

        // The tail past the span goes too: with len = 4, the clip from 20 to 26 ends at 24.
        if (clip->getPosition().getEnd().inSeconds() > x + len + 0.001)
            clip->setEnd (at (x + len), true);
    }
}

//==============================================================================
void insertSilence (te::Edit& edit, double a, double b)
{
    dawsession::makeMarkersPoints (edit);
    te::insertSpaceIntoEdit (edit, { time_ops_detail::at (a), time_ops_detail::at (b) });
    // The lanes get the same space as the engine's tracks, b - a seconds at a, so both stay
    // aligned.
    dawsession::insertSpaceIntoEveryLane (edit, a, b - a);
}

Copied copy (te::Edit& edit, const juce::Array<te::AudioTrack*>& laneTracks, double a, double b)
{
    Copied copied;
    copied.entries = collect (edit, laneTracks, a, b);
    copied.lanes = dawsession::copyRegionOfEveryLane (edit, a, b);
    copied.curves = dawsession::copyRegionOfEveryCurve (edit, a, b);
    // The entries keep their absolute start times; paste hands this start to place, which turns
    // them into offsets from the paste point.
    copied.start = a;
    copied.length = b - a;
    return copied;
}

void remove (te::Edit& edit, double a, double b)
{
    dawsession::makeMarkersPoints (edit);
    // Both cut points are prepared while the curves still have their old times; the deletion below
    // closes the gap and shifts what follows.
    dawsession::straightenEngineCurvesAt (edit, { a, b }, nullptr);
    te::deleteRegionOfTracks (edit, { time_ops_detail::at (a), time_ops_detail::at (b) }, false, te::CloseGap::yes, nullptr);

    for (auto* node : dawsession::everyChainNode (edit))
        node->removeRegionFromAutoLanes (a, b);

    dawsession::removeRegionFromCurvesTheEngineLeaves (edit, a, b);
}

void duplicate (te::Edit& edit, const juce::Array<te::AudioTrack*>& laneTracks, double a, double b, const TrackNamed& trackNamed)
{
    const double d = b - a;
    // Clips and curve repeats are collected before the space opens at b, since that changes what
    // lies across b.
    const auto entries = collect (edit, laneTracks, a, b);
    dawsession::makeMarkersPoints (edit);
    dawsession::straightenEngineCurvesAt (edit, { a, b }, nullptr);
    const auto repeats = dawsession::collectCurveRepeats (edit, a, b);
    te::insertSpaceIntoEdit (edit, { time_ops_detail::at (b), time_ops_detail::at (b + d) });
    dawsession::duplicateRegionInEveryLane (edit, a, b, repeats);
    // The copies fill the new space: for 4 to 8 s it spans 8 to 12, and a clip that starts at 5 is
    // repeated at 9.
    place (edit, entries, a, b, d, laneTracks, trackNamed);
}

void paste (te::Edit& edit, const Copied& copied, double x, const juce::Array<te::AudioTrack*>& laneTracks, const TrackNamed& trackNamed)
{
    const double len = copied.length;
    dawsession::makeMarkersPoints (edit);
    dawsession::straightenEngineCurvesAt (edit, { x }, nullptr);
    // Prepared against the curves as they are before the space opens, and applied only once it is
    // there.
    const auto pastes = dawsession::prepareCurvePaste (edit, copied.curves, x);
    te::insertSpaceIntoEdit (edit, { time_ops_detail::at (x), time_ops_detail::at (x + len) });
    dawsession::pasteRegionIntoEveryLane (edit, copied.lanes, x, len);
    dawsession::applyCurvePaste (edit, pastes, x, len);
    // Clips come last, into the space opened at x, so the insertion cannot shift or split them.
    place (edit, copied.entries, copied.start, x, len, laneTracks, trackNamed);
}
}
