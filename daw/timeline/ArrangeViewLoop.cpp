// Small arrangement operations the commands and the window call: the transport loop from
// numbers, the time selection or the selected clips; lane heights; the tempo lane, the
// bottom ruler and draw mode; bars to seconds.
#include "daw/timeline/ArrangeView.h"
#include "daw/core/TransportLoop.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/Clip.h"
#include "engine/model/tempo/TempoSequence.h"
#include "engine/model/tempo/TimeSigSetting.h"
#include "engine/playback/TransportControl.h"

#include <cmath>

namespace te = tracktion::engine;

namespace arrange_view_loop_detail
{
    // Sets the transport loop from numbers, the time selection or the selected clips, and changes
    // lane heights and view switches. The loop setters first ask the take hold and give up when it
    // holds the edit. Height changes go through the layout, then clamp the scroll and tell the
    // owner through the lane callback. The view switches lay the view out again before they report
    // the change.
    constexpr double tallerFactor = 1.12;

    /** The height a factor gives, ties to even; a lane with no stored height counts as new. */
    int scaledHeight (const LaneLayout& layout, int lane, double factor)
    {
        // A height of 50 grows to 56 and shrinks back to 50. Rounding to whole pixels means that
        // other heights may not return exactly.
        const int height = lane < (int) layout.heights.size() ? layout.heights[(size_t) lane] : LaneLayout::newLaneHeight;
        return (int) std::nearbyint (factor * height);
    }
}

//==============================================================================
int ArrangeView::laneOfTrack (const juce::String& name)
{
    return laneNames.indexOf (name);
}

juce::String ArrangeView::trackAtLane (int lane) const
{
    return lane >= 0 && lane < laneNames.size() ? laneNames[lane] : juce::String();
}

//==============================================================================
void ArrangeView::setLoop (double start, double end)
{
    if (takeHold.holds (edit, true))
        return;

    dawcore::transportloop::setLoop (edit, start, end);
    repaint();
}

void ArrangeView::loopFromSelection()
{
    // The take hold is asked only when there is a live selection to loop.
    if (! timeSelection.isLive() || takeHold.holds (edit, true))
        return;

    dawcore::transportloop::loopOver (edit, timeSelection.start, timeSelection.end);
    repaint();
}

bool ArrangeView::loopSelectedClips()
{
    double start = 0.0, end = 0.0;

    if (! selectedClipsSpan (start, end) || takeHold.holds (edit, true))
        return false;

    dawcore::transportloop::loopOver (edit, start, end);
    repaint();
    return true;
}

// Prefers the joint span of the clips on several selected lanes and falls back to the one selected
// clip. When no clip is found, it returns false and leaves both outputs as they were.
bool ArrangeView::selectedClipsSpan (double& start, double& end) const
{
    const bool boxed = selectedBox != nullptr
                    || (selectedNoteClip != nullptr && laneOfMidiOrStep (selectedNoteClip) >= 0);
    bool found = false;
    double first = 0.0, last = 0.0;

    if (selectedTracks.size() > 1 && boxed)
    {
        for (const auto& clip : selectedLaneClips())
        {
            // The first clip sets both bounds; starting from 0.0 would pull the span back to the
            // start of the edit.
            first = found ? std::min (first, clip.start) : clip.start;
            last = found ? std::max (last, clip.end) : clip.end;
            found = true;
        }
    }

    if (! found)
    {
        // An audio box goes before a note clip when both are set. A note clip counts only while it
        // has a lane.
        const te::Clip* clip = selectedBox != nullptr ? (const te::Clip*) selectedBox->clip
                             : (selectedNoteClip != nullptr && laneOfMidiOrStep (selectedNoteClip) >= 0) ? selectedNoteClip
                                                                                                 : nullptr;

        if (clip == nullptr)
            return false;

        first = clip->getPosition().getStart().inSeconds();
        last = clip->getPosition().getEnd().inSeconds();
    }

    start = first;
    end = last;
    // The outputs are already written here, so a span of a millisecond or less returns false with
    // its times filled in.
    return end - start > 0.001;
}

void ArrangeView::selectLoopMaterial()
{
    if (! edit.getTransport().looping.get())
        return;

    const auto range = edit.getTransport().getLoopRange();
    timeSelection.start = range.getStart().inSeconds();
    timeSelection.end = range.getEnd().inSeconds();
    timeSelection.firstLane = 0;
    // With no lanes at all this gives lane 0, not -1.
    timeSelection.lastLane = std::max (laneNames.size(), 1) - 1;
    timeSelection.active = timeSelection.end - timeSelection.start > 0.0001;
    repaint();
}

//==============================================================================
void ArrangeView::keyHeightZoom (bool taller)
{
    using namespace arrange_view_loop_detail;
    const double factor = taller ? tallerFactor : 1.0 / tallerFactor;
    const int lanes = layout.numLanes();
    int first = 0, last = lanes - 1;

    // An active selection limits the zoom to its lanes, cut to those that exist; otherwise every
    // lane is scaled. With no lanes, last is -1 and the loop below does not run.
    if (timeSelection.active && timeSelection.firstLane <= timeSelection.lastLane)
    {
        first = std::max (timeSelection.firstLane, 0);
        last = std::min (timeSelection.lastLane, lanes - 1);
    }

    for (int lane = first; lane <= last; ++lane)
    {
        const int height = scaledHeight (layout, lane, factor);

        // Pinned lanes have their own setter in the layout, so the two kinds must not be mixed up.
        if (layout.isPinned (lane))
            layout.setPinnedHeightFromTop (lane, height);
        else
            layout.setHeight (lane, height);
    }

    // Shrinking lanes can leave the old scroll position past the end of the content, so it is
    // clamped after all heights are set.
    layout.clampScroll (laneArea().getBottom());

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
}

// Scales one lane whatever the time selection is. Returns the height the layout holds afterwards,
// or -1 for a lane out of range.
int ArrangeView::keyHeightZoomLane (int lane, bool taller)
{
    using namespace arrange_view_loop_detail;

    if (lane < 0 || lane >= layout.numLanes())
        return -1;

    const int height = scaledHeight (layout, lane, taller ? tallerFactor : 1.0 / tallerFactor);

    if (layout.isPinned (lane))
        layout.setPinnedHeightFromTop (lane, height);
    else
        layout.setHeight (lane, height);

    layout.clampScroll (laneArea().getBottom());

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
    return layout.heights[(size_t) lane];
}

//==============================================================================
void ArrangeView::setTempoLaneShown (bool on)
{
    // Setting the current state again causes no new layout and no callbacks.
    if (tempoLaneShown == on)
        return;

    tempoLaneShown = on;
    resized();
    repaint();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    if (onViewStateChanged != nullptr)
        onViewStateChanged();
}

void ArrangeView::setBottomRulerShown (bool on)
{
    if (bottomRulerShown == on)
        return;

    bottomRulerShown = on;
    resized();

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
}

void ArrangeView::toggleDrawMode()
{
    drawMode = ! drawMode;

    if (drawMode)
    {
        // Remembers whether draw mode itself switched automation editing on. If it was on before,
        // leaving draw mode keeps it on.
        if (! automationEdit)
        {
            automationEdit = true;
            drawTurnedAutoOn = true;
        }
    }
    else
    {
        if (drawTurnedAutoOn)
            automationEdit = false;

        drawTurnedAutoOn = false;
        autoEditActive = false;
        clearAutoHover();
    }

    setMouseCursor (juce::MouseCursor::NormalCursor);
    repaint();
}

// Takes the time signature at the start for the whole distance, even if it changes on the way. In
// 4/4 at a steady 120 bpm, 2 bars are 8 beats, so the result is 4 seconds.
double ArrangeView::barsSecAt (double t, double bars) const
{
    const double from = std::max (t, 0.0);
    const auto& sequence = edit.tempoSequence;
    const int n = std::max (sequence.getTimeSigAt (te::TimePosition::fromSeconds (from)).getNumerator(), 1);
    const double beat = sequence.toBeats (te::TimePosition::fromSeconds (from)).inBeats() + bars * n;
    return std::max (sequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds() - from, 0.0);
}
