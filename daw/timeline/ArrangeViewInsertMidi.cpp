// Empty MIDI clips from the arrangement: over the time selection on every lane it spans, or
// at one place on one lane. The window makes each clip (its create-MIDI-clip callback).
#include "daw/timeline/ArrangeView.h"

bool ArrangeView::insertMidiAtSelection (int lane, double t)
{
    if (onCreateMidiClip == nullptr || laneNames.isEmpty())
        return false;

    if (timeSelection.isLive())
    {
        bool made = false;
        const double length = timeSelection.end - timeSelection.start;

        for (int i = std::max (timeSelection.firstLane, 0); i <= timeSelection.lastLane && i < laneNames.size(); ++i)
            made = onCreateMidiClip (laneNames[i], timeSelection.start, length) || made;

        return made;
    }

    if (juce::isPositiveAndBelow (lane, laneNames.size()))
        return onCreateMidiClip (laneNames[lane], t, 0.0);

    return false;
}
