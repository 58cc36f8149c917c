// The time edits on the arrangement's selection and time clipboard: what a copy keeps and
// what a delete, a duplicate or a paste leaves selected.
#include "daw/core/ArrangeSelection.h"

namespace te = tracktion::engine;

namespace dawcore
{
void ArrangeSelection::copyTime (te::Edit& edit, const juce::Array<te::AudioTrack*>& lanes, double a, double b)
{
    timeCopy = timeops::copy (edit, lanes, a, b);
}

void ArrangeSelection::deleteTime (te::Edit& edit, double a, double b)
{
    timeops::remove (edit, a, b);
    time.active = false;
}

void ArrangeSelection::duplicateTime (te::Edit& edit, const juce::Array<te::AudioTrack*>& lanes, double a, double b,
                                      const timeops::TrackNamed& trackNamed)
{
    timeops::duplicate (edit, lanes, a, b, trackNamed);
    selectOverLanes (b, b + (b - a), lanes.size());
}

bool ArrangeSelection::pasteTime (te::Edit& edit, double x, const juce::Array<te::AudioTrack*>& lanes,
                                  const timeops::TrackNamed& trackNamed)
{
    if (! hasTimeCopy())
        return false;

    // The copy is pasted as it stands: a paste into its own span reads none of what it moves.
    const auto copied = timeCopy;
    timeops::paste (edit, copied, x, lanes, trackNamed);
    selectOverLanes (x, x + copied.length, lanes.size());
    return true;
}
}
