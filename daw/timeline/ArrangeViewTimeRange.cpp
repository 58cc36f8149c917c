// The arrangement's time-range edits: insert silence, delete, copy, cut, duplicate and paste
// a span of the whole arrangement, moving clips, chords, sections, markers, the chain nodes'
// lanes and the engine's curves together. Each edit but copy is one named user-edit step.
#include "daw/timeline/ArrangeView.h"

#include "daw/session/DawAutomationRegions.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditItemID.h"
#include "engine/model/EditTracks.h"
#include "engine/model/EditTracksSpecial.h"
#include "engine/model/MarkerManager.h"
#include "engine/model/clips/MarkerClip.h"

namespace te = tracktion::engine;

namespace arrange_time_detail
{
    te::TimePosition at (double seconds)          { return te::TimePosition::fromSeconds (seconds); }
    te::TimeDuration span (double seconds)        { return te::TimeDuration::fromSeconds (seconds); }

    const char* const chordsKey = "::chords";
    const char* const sectionsKey = "::sections";
    const char* const markersKey = "::markers";
}

std::vector<ArrangeView::ClipboardEntry> ArrangeView::collectTimeEntries (double a, double b) const
{
    std::vector<ClipboardEntry> out;

    for (auto* track : te::getAudioTracks (edit))
    {
        if (dawsession::isAgentTrack (track) || dawsession::isSinkTrack (track))
            continue;

        const int lane = laneTracks.indexOf (track);

        for (auto* clip : track->getClips())
        {
            const auto range = clip->getPosition().time;

            if (range.getEnd().inSeconds() > a + 0.001 && range.getStart().inSeconds() < b - 0.001)
                out.push_back ({ clip->state.createCopy(), lane, range.getStart().inSeconds(), {}, track->getName(), {} });
        }
    }

    const std::pair<te::ClipTrack*, const char*> bands[] = {
        { edit.getChordTrack(), arrange_time_detail::chordsKey },
        { edit.getArrangerTrack(), arrange_time_detail::sectionsKey },
        { edit.getMarkerTrack(), arrange_time_detail::markersKey },
    };

    for (auto& [track, key] : bands)
    {
        if (track == nullptr)
            continue;

        for (auto* clip : track->getClips())
        {
            const double start = clip->getPosition().getStart().inSeconds();

            if (start >= a - 0.001 && start < b - 0.001)
                out.push_back ({ clip->state.createCopy(), -1, start, {}, key, {} });
        }
    }

    return out;
}

void ArrangeView::placeTimeEntries (const std::vector<ClipboardEntry>& entries, double a, double x, double len)
{
    using namespace arrange_time_detail;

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
                track = commandTrack (entry.trackName);

            if (track == nullptr && entry.lane >= 0 && entry.lane < laneTracks.size())
                track = laneTracks[entry.lane];
        }

        if (track == nullptr)
            continue;

        auto copy = entry.state.createCopy();
        te::EditItemID::remapIDs (copy, nullptr, edit);
        auto* clip = track->insertClipWithState (copy);

        if (clip == nullptr)
            continue;

        if (auto* marker = dynamic_cast<te::MarkerClip*> (clip))
        {
            edit.getMarkerManager().checkForDuplicates (*marker, false);
            marker->setLength (span (0.001), true);
            marker->setStart (at (x + std::max (entry.start - a, 0.0)), false, true);
            continue;
        }

        clip->setStart (at (x), false, true);
        const double head = a - entry.start;

        if (head > 0.001)
        {
            clip->setStart (at (x + head), true, false);
            clip->setStart (at (x), false, true);
        }
        else
        {
            clip->setStart (at (x + (entry.start - a)), false, true);
        }

        if (clip->getPosition().getEnd().inSeconds() > x + len + 0.001)
            clip->setEnd (at (x + len), true);
    }
}

//==============================================================================
void ArrangeView::insertTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    openStep ("insert silence");
    dawsession::makeMarkersPoints (edit);
    te::insertSpaceIntoEdit (edit, { arrange_time_detail::at (a), arrange_time_detail::at (b) });
    dawsession::insertSpaceIntoEveryLane (edit, a, b - a);
    rebuildClips();

    if (onLanesChanged)
        onLanesChanged();
}

void ArrangeView::copyTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    timeClipboard = collectTimeEntries (a, b);
    timeClipboardLanes = dawsession::copyRegionOfEveryLane (edit, a, b);
    timeClipboardCurves = dawsession::copyRegionOfEveryCurve (edit, a, b);
    timeClipboardStart = a;
    timeClipboardLength = b - a;
}

void ArrangeView::deleteTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    openStep ("delete time");
    dawsession::makeMarkersPoints (edit);
    dawsession::straightenEngineCurvesAt (edit, { a, b }, nullptr);
    te::deleteRegionOfTracks (edit, { arrange_time_detail::at (a), arrange_time_detail::at (b) }, false, te::CloseGap::yes, nullptr);

    for (auto* node : dawsession::everyChainNode (edit))
        node->removeRegionFromAutoLanes (a, b);

    dawsession::removeRegionFromCurvesTheEngineLeaves (edit, a, b);
    timeSelection.active = false;
    rebuildClips();

    if (onLanesChanged)
        onLanesChanged();
}

void ArrangeView::cutTimeRange (double a, double b)
{
    copyTimeRange (a, b);
    deleteTimeRange (a, b);
}

void ArrangeView::duplicateTimeRange (double a, double b)
{
    const double d = b - a;

    if (d <= 0.001)
        return;

    const auto entries = collectTimeEntries (a, b);
    openStep ("duplicate time");
    dawsession::makeMarkersPoints (edit);
    dawsession::straightenEngineCurvesAt (edit, { a, b }, nullptr);
    const auto repeats = dawsession::collectCurveRepeats (edit, a, b);
    te::insertSpaceIntoEdit (edit, { arrange_time_detail::at (b), arrange_time_detail::at (b + d) });
    dawsession::duplicateRegionInEveryLane (edit, a, b, repeats);
    placeTimeEntries (entries, a, b, d);
    rebuildClips();
    timeSelection = { true, b, b + d, 0, std::max (laneTracks.size() - 1, 0) };

    if (onLanesChanged)
        onLanesChanged();
}

bool ArrangeView::pasteTimeAt (double x)
{
    const double len = timeClipboardLength;

    if (len <= 0.001)
        return false;

    openStep ("paste time");
    dawsession::makeMarkersPoints (edit);
    dawsession::straightenEngineCurvesAt (edit, { x }, nullptr);
    const auto pastes = dawsession::prepareCurvePaste (edit, timeClipboardCurves, x);
    te::insertSpaceIntoEdit (edit, { arrange_time_detail::at (x), arrange_time_detail::at (x + len) });
    dawsession::pasteRegionIntoEveryLane (edit, timeClipboardLanes, x, len);
    dawsession::applyCurvePaste (edit, pastes, x, len);
    placeTimeEntries (timeClipboard, timeClipboardStart, x, len);
    rebuildClips();
    timeSelection = { true, x, x + len, 0, std::max (laneTracks.size() - 1, 0) };

    if (onLanesChanged)
        onLanesChanged();

    return true;
}
