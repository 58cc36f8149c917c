// The arrangement's time-range edits (daw/core/TimeOps.h) on the lanes this view shows: insert
// silence, delete, copy, cut, duplicate and paste a span of the whole arrangement. Each edit
// but copy is one named user-edit step; the time selection follows a duplicate or a paste.
#include "daw/timeline/ArrangeView.h"

#include "daw/core/TimeOps.h"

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

    auto copied = dawcore::timeops::copy (edit, laneTracks, a, b);
    timeClipboard = std::move (copied.entries);
    timeClipboardLanes = std::move (copied.lanes);
    timeClipboardCurves = std::move (copied.curves);
    timeClipboardStart = copied.start;
    timeClipboardLength = copied.length;
}

void ArrangeView::deleteTimeRange (double a, double b)
{
    if (b - a <= 0.001)
        return;

    openStep ("delete time");
    dawcore::timeops::remove (edit, a, b);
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

    openStep ("duplicate time");
    dawcore::timeops::duplicate (edit, laneTracks, a, b, [this] (const juce::String& name) { return commandTrack (name); });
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
    dawcore::timeops::Copied copied;
    copied.entries = timeClipboard;
    copied.lanes = timeClipboardLanes;
    copied.curves = timeClipboardCurves;
    copied.start = timeClipboardStart;
    copied.length = len;
    dawcore::timeops::paste (edit, copied, x, laneTracks, [this] (const juce::String& name) { return commandTrack (name); });
    rebuildClips();
    timeSelection = { true, x, x + len, 0, std::max (laneTracks.size() - 1, 0) };

    if (onLanesChanged)
        onLanesChanged();

    return true;
}
