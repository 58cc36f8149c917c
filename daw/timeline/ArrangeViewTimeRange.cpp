// The arrangement's time-range edits (daw/core/TimeOps.h, on the time selection and clipboard
// of daw/core/ArrangeSelection.h) on the lanes this view shows: insert silence, delete, copy,
// cut, duplicate and paste a span of the whole arrangement. Each edit but copy is one named
// user-edit step; the time selection follows a duplicate or a paste.
#include "daw/timeline/ArrangeView.h"

#include "daw/core/TimeOps.h"

#include <algorithm>

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"

namespace te = tracktion::engine;

std::vector<ArrangeView::ClipboardEntry> ArrangeView::collectTimeEntries (double a, double b) const
{
    return dawcore::timeops::collect (edit, laneTracks, a, b);
}

void ArrangeView::placeTimeEntries (const std::vector<ClipboardEntry>& entries, double a, double x, double len)
{
    dawcore::timeops::place (edit, entries, a, x, len, laneTracks, [this] (const juce::String& name) { return commandTrack (name); });
}

//==============================================================================
void ArrangeView::insertTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    openStep ("insert silence");
    dawcore::timeops::insertSilence (edit, a, b);
    rebuildClips();

    if (onLanesChanged)
        onLanesChanged();
}

void ArrangeView::copyTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    arrangeSelection.copyTime (edit, laneTracks, a, b);
}

void ArrangeView::deleteTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    openStep ("delete time");
    arrangeSelection.deleteTime (edit, a, b);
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
    if (b - a <= 0.001)
        return;

    openStep ("duplicate time");
    arrangeSelection.duplicateTime (edit, laneTracks, a, b, [this] (const juce::String& name) { return commandTrack (name); });
    // A rebuild lets a time selection go; the one the edit made stays.
    const auto made = timeSelection;
    rebuildClips();
    timeSelection = made;

    if (onLanesChanged)
        onLanesChanged();
}

bool ArrangeView::pasteTimeAt (double x)
{
    if (! arrangeSelection.hasTimeCopy())
        return false;

    openStep ("paste time");
    arrangeSelection.pasteTime (edit, x, laneTracks, [this] (const juce::String& name) { return commandTrack (name); });
    // A rebuild lets a time selection go; the one the edit made stays.
    const auto made = timeSelection;
    rebuildClips();
    timeSelection = made;

    if (onLanesChanged)
        onLanesChanged();

    return true;
}

void ArrangeView::showSelectionChange()
{
    // A selection made without the view spans the edit's lanes: it keeps to the ones shown.
    if (timeSelection.active)
    {
        const int last = std::max (laneTracks.size() - 1, 0);
        timeSelection.firstLane = std::clamp (timeSelection.firstLane, 0, last);
        timeSelection.lastLane = std::clamp (timeSelection.lastLane, timeSelection.firstLane, last);
    }

    repaint();
}
