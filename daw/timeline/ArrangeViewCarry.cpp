// The view state that survives a rebuild of the arrangement, cropping a lane to a range,
// and the lookup of a lane's device chain by track name.
#include "daw/timeline/ArrangeView.h"

#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/PluginList.h"
#include "engine/model/clips/Clip.h"

namespace te = tracktion::engine;

//==============================================================================
ArrangeView::CarriedViewState ArrangeView::carriedViewState() const
{
    CarriedViewState s;
    s.followPlayhead = followPlayhead;
    s.followSuspended = followSuspended;
    s.timeSelectionValid = timeSelection.active;
    s.selectionStart = timeSelection.start;
    s.selectionEnd = timeSelection.end;
    // The ends of the selection are kept as tracks, not lane numbers, because a rebuild can give a
    // track another lane. A lane outside the list is stored as null.
    s.firstTrack = timeSelection.firstLane >= 0 && timeSelection.firstLane < laneTracks.size() ? laneTracks[timeSelection.firstLane] : nullptr;
    s.lastTrack = timeSelection.lastLane >= 0 && timeSelection.lastLane < laneTracks.size() ? laneTracks[timeSelection.lastLane] : nullptr;
    s.clipboard = timeClipboard;
    s.clipboardStart = timeClipboardStart;
    s.clipboardLength = timeClipboardLength;
    s.clipboardLanes = timeClipboardLanes;
    s.clipboardCurves = timeClipboardCurves;
    s.automationEdit = automationEdit;
    s.drawMode = drawMode;
    s.automationOnForDraw = drawTurnedAutoOn;
    return s;
}

void ArrangeView::restoreCarriedViewState (const CarriedViewState& s)
{
    automationEdit = s.automationEdit;
    // Drawing depends on automation editing, and the flag for automation switched on by drawing
    // depends on both. Restoring them through these conditions rules out a state such as drawing
    // with automation editing off.
    drawMode = s.automationEdit && s.drawMode;
    drawTurnedAutoOn = s.automationEdit && s.drawMode && s.automationOnForDraw;

    timeClipboard = s.clipboard;
    timeClipboardStart = s.clipboardStart;
    timeClipboardLength = s.clipboardLength;
    timeClipboardLanes = s.clipboardLanes;
    timeClipboardCurves = s.clipboardCurves;
    followPlayhead = s.followPlayhead;
    followSuspended = s.followSuspended;

    // The lanes must be filled before this runs. The stored tracks are only compared with
    // laneTracks, and one without a lane gives -1, which switches the selection off below.
    const int first = s.firstTrack != nullptr ? laneTracks.indexOf (s.firstTrack) : -1;
    const int last = s.lastTrack != nullptr ? laneTracks.indexOf (s.lastTrack) : -1;
    timeSelection.active = s.timeSelectionValid && first >= 0 && last >= 0;
    timeSelection.start = s.selectionStart;
    timeSelection.end = s.selectionEnd;
    // The two tracks may have changed places: if the first is now in lane 5 and the last in lane
    // 1, the selection covers lanes 1 to 5.
    timeSelection.firstLane = timeSelection.active ? std::min (first, last) : 0;
    timeSelection.lastLane = timeSelection.active ? std::max (first, last) : 0;
    repaint();
}

void ArrangeView::showSpanFrom (double span, double start)
{
    // Zoom is the view length divided by the span shown, so 30 s of a 120 s view is a zoom of 4. A
    // span of zero or less leaves the zoom alone and only moves the start.
    if (span > 0.000001)
        zoom = clampZoom (std::max (viewLen, 1.0) / span);

    viewStart = clampViewStart (start);
    repaint();
}

//==============================================================================
bool ArrangeView::cropRange (int lane, double start, double end)
{
    if (lane < 0 || lane >= laneTracks.size() || laneTracks[lane] == nullptr || end - start <= 0.001)
        return false;

    bool changed = false;
    // This is a copy of the track's list, so trimming clips inside the loop cannot disturb the
    // iteration.
    const auto clips = laneTracks[lane]->getClips();

    for (auto* clip : clips)
    {
        const auto pos = clip->getPosition();
        const double s = pos.getStart().inSeconds(), e = pos.getEnd().inSeconds();

        // Only clips that overlap the range by more than a millisecond are trimmed. Those wholly
        // outside stay as they are; nothing is deleted here.
        if (! (start + 0.001 < e && end - 0.001 > s))
            continue;

        if (start - 0.001 > s)
        {
            // Sync is preserved and the length is not, so the material keeps its place on the
            // timeline while the clip's front is cut off. A clip from 2 to 10 s cropped to 4 to 8
            // s becomes 4 to 8 s.
            clip->setStart (te::TimePosition::fromSeconds (start), true, false);
            changed = true;
        }

        // The end is read again from the clip, since the start may just have been moved.
        if (end + 0.001 < clip->getPosition().getEnd().inSeconds())
        {
            clip->setEnd (te::TimePosition::fromSeconds (end), true);
            changed = true;
        }
    }

    return changed;
}

te::DeviceChainPlugin* ArrangeView::nodeForTrackName (const juce::String& name) const
{
    const auto firstChain = [] (te::PluginList& list) -> te::DeviceChainPlugin*
    {
        for (auto* plugin : list)
            if (auto* chain = dynamic_cast<te::DeviceChainPlugin*> (plugin))
                return chain;

        return nullptr;
    };

    // This name is tested before the lanes, so a track that is itself called "master" is not
    // reached.
    if (name == "master")
        return firstChain (edit.getMasterPluginList());

    for (auto* track : laneTracks)
        if (track != nullptr && track->getName() == name)
            return firstChain (track->pluginList);

    return nullptr;
}
