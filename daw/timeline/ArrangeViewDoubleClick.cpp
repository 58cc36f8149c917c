// Double-clicks in the arrangement open what lies under the pointer: the overview fits the
// view, the strips rename their chords, sections and markers, the tempo lane adds or
// removes a tempo change, a clip opens in its editor and empty MIDI lane space gets a clip.
// Both presses and releases have run by the time the double-click arrives.
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/clips/AudioClipBase.h"
#include "engine/model/clips/MidiClip.h"
#include "engine/model/clips/StepClip.h"
#include "engine/model/tempo/TempoSequence.h"

namespace te = tracktion::engine;

// The bands are tested from top to bottom and the first that matches ends the handling, so later
// tests rely on the earlier ones having returned.
void ArrangeView::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const int s = sectionH();

    if (p.x >= margin && p.x < getWidth() - margin && p.y >= 4 && p.y < 32)
    {
        fitWidth();
        fitHeight();
        return;
    }

    if (chordStrip().contains (p))
    {
        if (const auto chord = chordAtX (p.x))
            startRenameChord (*chord, p.x);
        return;
    }

    if (s > 0 && p.y >= 32 && p.y < 32 + s)
    {
        if (auto* section = sectionAtX (p.x))
            startRenameSection (section);
        else
            addSectionFromContext();
        return;
    }

    if (p.y < s + 32)
        return;

    // The marker band is 20 pixels high and moves down with the section strip: y 32 to 51 without
    // one, 56 to 75 when it is 24 high.
    if (p.y < s + 52)
    {
        if (auto* marker = markerAtX (p.x))
            startRenameMarker (marker);
        return;
    }

    if (tempoLaneShown && tempoLane().contains (p))
    {
        // A press of this same double-click may have added the point now under the pointer. Using
        // up the flag here keeps tempoPointAt from finding that point and removing it at once.
        if (tempoPointJustAdded)
        {
            tempoPointJustAdded = false;
            return;
        }

        const int i = tempoPointAt (p);

        // Point 0 is the tempo the timeline starts with, so a hit on it does nothing. Only a
        // negative index, meaning no point was hit, adds one.
        if (i > 0)
        {
            openStep ("remove tempo change");
            edit.tempoSequence.removeTempo (i, true);
            repaint();
        }
        else if (i < 0)
        {
            addTempoAt (std::max (xToTime (p.x, std::max (viewLen, 1.0)), 0.0));
        }

        return;
    }

    if (pressStartedAutoEdit || ! laneArea().contains (p))
        return;

    const double length = std::max (viewLen, 1.0);
    // Asks the layout directly, because the view's own laneAt falls back to a nearby lane and
    // would not report a miss.
    const bool onLaneRow = layout.laneAt (p.y) >= 0;
    const auto holds = [p] (juce::Rectangle<int> r) { return r.contains (p); };

    // MIDI clips are tried first, then step clips, then audio clips, and the first rectangle
    // holding the pointer wins. A kind without a callback is skipped, so a double-click on it can
    // fall through to creating a clip.
    if (onLaneRow && onOpenMidiClip != nullptr)
        for (auto& box : midiBoxes)
            if (auto* midi = dynamic_cast<te::MidiClip*> (box.clip.get()); midi != nullptr && holds (midiClipRect (box, length)))
            {
                onOpenMidiClip (midi);
                return;
            }

    if (onLaneRow && onOpenStepClip != nullptr)
        for (auto& box : stepBoxes)
            if (auto* steps = dynamic_cast<te::StepClip*> (box.clip.get()); steps != nullptr && holds (midiClipRect (box, length)))
            {
                onOpenStepClip (steps);
                return;
            }

    if (onLaneRow && onOpenAudioClip != nullptr)
        for (auto* box : clipBoxes)
            if (box->clip != nullptr && holds (midiClipRect (*box, length)))
            {
                onOpenAudioClip (box->clip.get());
                return;
            }

    if (onCreateMidiClip == nullptr || laneTracks.isEmpty())
        return;

    // A miss has to give -1 here; with the fallback of laneAt, a double-click below the lanes
    // would put a clip on the last one.
    const int lane = laneIndexAtY (p.y);

    if (lane < 0 || lane >= laneNames.size() || laneNames[lane].isEmpty())
        return;

    const double t = xToTime (p.x, length);
    // Without snapping the time is still held at 0 or later, since xToTime can return a negative
    // one.
    onCreateMidiClip (laneNames[lane], snapOn ? snapTime (t, length) : std::max (t, 0.0), 0.0);
}
