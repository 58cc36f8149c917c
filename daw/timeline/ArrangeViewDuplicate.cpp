// Duplicating clips right after themselves: one clip, a group of clips on several selected
// lanes (repeated presses step the pattern on), and a selected time span, which moves
// everything after it later and carries its automation along.
#include "daw/timeline/ArrangeView.h"

#include "daw/core/SelectionEdits.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/clips/AudioClipBase.h"

#include <algorithm>

namespace te = tracktion::engine;


// The group, all-clips and span paths leave the copying to the selectionedits helpers, then
// rebuild the boxes, scroll to the result and report it. duplicateSelectedClip chooses the path:
// the all-clips flag first, then a group when two or more tracks are selected, then the single
// clip. A group's copies are remembered in lastDuplicated, which becomes the source of the next
// press.
void ArrangeView::revealTime (double t)
{
    const double length = std::max (viewLen, 1.0);
    // At zoom 4, a length of 120 s shows 30 s. The floor on zoom prevents a division by zero.
    const double visible = length / std::max (zoom, 0.0001);

    if (t >= viewStart && t <= viewStart + visible)
        return;

    // Centres t within the scroll limits. For 120 s at zoom 4 the extent is at least 188 s, so the
    // start may go up to 158 s, and t = 100 puts it at 85 s.
    const double most = std::max (std::max ({ 1.5 * length + 8.0, visible, scrollExtent }) - visible, 0.0);
    viewStart = juce::jlimit (0.0, most, t - visible / 2.0);
    manualScroll = true;
}

bool ArrangeView::hasDuplicatableClip() const
{
    return selectedBox != nullptr || selectedNoteClip != nullptr || allClipsSelected;
}

int ArrangeView::selectAllClips()
{
    int count = 0;

    for (auto* track : te::getAudioTracks (edit))
        count += track->getClips().size();

    // Selecting everything ends a running series of group duplicates.
    lastDuplicated.clear();
    selectClipBox (nullptr);
    allClipsSelected = count > 0;
    repaint();
    return count;
}

int ArrangeView::duplicateAllClips()
{
    const auto made = dawcore::selectionedits::duplicateAllOver (edit, [this] { openStep ("duplicate clips"); });

    if (! made)
    {
        say ("nothing to duplicate: there are no clips");
        return 0;
    }

    rebuildClips();
    allClipsSelected = false;
    revealTime (made->second);
    say ("duplicated " + juce::String (made->first) + (made->first == 1 ? " clip" : " clips"));
    return made->first;
}

void ArrangeView::duplicateSelectedClip()
{
    if (allClipsSelected)
    {
        duplicateAllClips();
        return;
    }

    // The copies of the last press come before the clips of the selected lanes, so a second press
    // goes on from the copies. If both lists are empty, the single-clip case below still gets its
    // turn.
    if (selectedTracks.size() >= 2 && hasDuplicatableClip())
    {
        auto list = liveLastDuplicated();

        if (list.empty())
            list = selectedLaneClips();

        if (! list.empty())
        {
            duplicateClips (list);
            return;
        }
    }

    if (selectedBox != nullptr)
        clipOps().duplicateClip (selectedBox->clip);
    else if (selectedNoteClip != nullptr)
        clipOps().duplicateClip (selectedNoteClip);
}

std::vector<ArrangeView::GroupSib> ArrangeView::liveLastDuplicated() const
{
    if (lastDuplicated.empty())
        return {};

    juce::Array<te::Clip*> present;

    for (auto* track : te::getAudioTracks (edit))
        for (auto* clip : track->getClips())
            present.add (clip);

    std::vector<GroupSib> out;

    for (auto& record : lastDuplicated)
    {
        // One missing clip discards the whole record, so a pattern is never stepped on with a hole
        // in it. The lookup comes before the clip's position is read.
        if (! present.contains (record.clip))
            return {};

        // Positions are read afresh, since the copies may have been moved or trimmed after they
        // were made.
        const auto range = record.clip->getPosition().time;
        out.push_back ({ record.clip, range.getStart().inSeconds(), record.lane, range.getEnd().inSeconds() });
    }

    return out;
}

void ArrangeView::duplicateClips (const std::vector<GroupSib>& list)
{
    std::vector<std::pair<te::Clip*, int>> records;

    for (auto& record : list)
        if (record.clip != nullptr)
            records.emplace_back (record.clip.get(), record.lane);

    // The selected clip goes in as the anchor, and made.anchor is what gets selected once the
    // boxes are rebuilt.
    const te::Clip* anchor = selectedBox != nullptr ? selectedBox->clip.get() : selectedNoteClip.get();
    const auto made = dawcore::selectionedits::duplicateGroupOver (laneTracks, records, anchor, [this] { openStep ("duplicate clips"); });
    // Cleared even when no copy is made, so a failed press ends the series.
    lastDuplicated.clear();

    for (const auto& [copy, lane] : made.copies)
        lastDuplicated.push_back ({ copy, copy->getPosition().getStart().inSeconds(), lane, copy->getPosition().getEnd().inSeconds() });

    rebuildClips();
    reselect (made.anchor);

    if (made.copies.empty())
    {
        say ("couldn't duplicate those clips");
        return;
    }

    revealTime (made.firstCopyAt);
    say ("duplicated " + juce::String ((int) made.copies.size()) + " clips");
}

bool ArrangeView::duplicateSelectionSpan()
{
    // Taken before the call, so the view goes to the old end of the span whatever happens to the
    // selection.
    const double e = timeSelection.end;
    const auto copied = dawcore::selectionedits::duplicateSpanOver (edit, timeSelection, laneTracks,
                                                                    [this] (const juce::String& name) { return commandTrack (name); },
                                                                    [this] { openStep ("duplicate selection"); });

    // No value means nothing was done; a value of 0 is a success over a span without clips.
    if (! copied)
        return false;

    dropSelectedBox();
    rebuildClips();

    if (onLanesChanged)
        onLanesChanged();

    revealTime (e);

    if (*copied == 0)
        say ("duplicated the selection (empty span)");
    else
        say ("duplicated " + juce::String (*copied) + (*copied == 1 ? " clip" : " clips") + " after the selection");

    return true;
}
