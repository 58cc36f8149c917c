// Folding header rows (a lane to 24 px and back, a group through the window, selected rows
// together) and renaming a row in place over its name bar.
#include "daw/timeline/TrackHeadColumn.h"

namespace head_fold_detail
{
    // A fold sets a lane to 24 px, but a lane dragged down to 25 or 26 px also counts as folded,
    // so its next toggle opens it.
    constexpr int foldedHeight = 24, foldedAtMost = 26;

    // The id "bus:Drums" gives "Drums"; an id without the marker gives an empty string.
    juce::String groupNameOf (const juce::String& id)
    {
        return id.contains ("bus:") ? id.fromFirstOccurrenceOf ("bus:", false, false) : juce::String();
    }
}

bool TrackHeadColumn::isLaneFolded (int row) const
{
    return row >= 0 && row < layout.numLanes() && layout.heights[(size_t) row] <= head_fold_detail::foldedAtMost;
}

// Lane rows change height here in the column, while a group row only reports its name through
// onFoldGroup and leaves the folding to the listener.
void TrackHeadColumn::foldHead (int row)
{
    if (row < 0 || row >= specs.size())
        return;

    if (! specs.getReference (row).isGroup)
    {
        toggleFold (row);
        return;
    }

    if (onFoldGroup == nullptr)
        return;

    // The list is a finished copy, so a callback that changes specs or the selection does not
    // disturb the loop.
    for (const auto& group : groupsToFoldWith (row))
        onFoldGroup (group);
}

// The index found in orderedIds() is used as a row of specs, so both must keep the same order.
// True means that the row was found, even if a group had no onFoldGroup to call.
bool TrackHeadColumn::foldHeadById (const juce::String& id)
{
    const int row = orderedIds().indexOf (id);

    if (row < 0)
        return false;

    foldHead (row);
    return true;
}

// The caller must pass a valid row, as it is not checked here. The row's own group comes first in
// the result.
juce::StringArray TrackHeadColumn::groupsToFoldWith (int row) const
{
    const auto& spec = specs.getReference (row);
    juce::StringArray groups { head_fold_detail::groupNameOf (spec.id) };

    if (selectedIds.size() <= 1 || ! selectedIds.contains (spec.id))
        return groups;

    // Only selected groups in the same state as the pressed one join in, so one toggle leaves them
    // all alike: with A and B open and C folded, pressing A returns A and B.
    const bool folded = layout.foldedGroups.contains (groups[0]);

    for (const auto& other : specs)
    {
        if (! other.isGroup || ! selectedIds.contains (other.id))
            continue;

        const auto name = head_fold_detail::groupNameOf (other.id);

        if (! groups.contains (name) && layout.foldedGroups.contains (name) == folded)
            groups.add (name);
    }

    return groups;
}

void TrackHeadColumn::toggleFold (int row)
{
    if (row < 0 || row >= specs.size())
        return;

    // The pressed lane decides the direction once for the whole selection; a mix of open and
    // folded lanes ends up uniform instead of each lane flipping.
    const bool fold = ! isLaneFolded (row);
    const auto& id = specs.getReference (row).id;

    if (selectedIds.size() > 1 && selectedIds.contains (id))
    {
        for (int j = 0; j < specs.size(); ++j)
        {
            const auto& other = specs.getReference (j);

            if (j == row || (! other.isGroup && selectedIds.contains (other.id)))
                setLaneFolded (j, fold);
        }
    }
    else
    {
        setLaneFolded (row, fold);
    }

    layout.clampScroll (getHeight());
    relayout();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

void TrackHeadColumn::setLaneFolded (int row, bool fold)
{
    if (row < 0 || row >= specs.size())
        return;

    const bool known = row < layout.numLanes();
    const int h = layout.heightOf (row);

    // A lane already in the wanted state must stop here: folding it a second time would store 24
    // over the remembered height. A row the layout does not hold yet goes on.
    if (known && (h <= head_fold_detail::foldedAtMost) == fold)
        return;

    if (! fold)
    {
        const int remembered = row < unfoldHeights.size() ? unfoldHeights[row] : 0;
        // A lane folded from 80 px returns to 80. With nothing remembered (0), or a value under
        // 25, it gets the default height.
        layout.setHeight (row, remembered < 25 ? LaneLayout::newLaneHeight : remembered);
        return;
    }

    // Array::set appends when the index is past the end, so the gap is filled with zeros first to
    // keep each height at its own row.
    while (unfoldHeights.size() <= row)
        unfoldHeights.add (0);

    unfoldHeights.set (row, h);
    layout.setHeight (row, head_fold_detail::foldedHeight);
}

// At width 200 without groups, w is 196 and the bar runs from x 26 to 180, exactly where the fold
// zone in mouseDown begins. In a narrow column the width shrinks to 0 and never goes negative.
juce::Rectangle<int> TrackHeadColumn::nameBarRect (int row) const
{
    const int rowTop = layout.top (row);
    const int w = getWidth() - 4 + groupInset();
    const int m = std::min (w, 24);
    return { m + 2, rowTop + 1, (w - m) - std::min (w - m, 18), 19 };
}

bool TrackHeadColumn::revealRow (int row)
{
    const bool pinned = layout.isPinned (row);
    const auto area = (pinned ? pinnedArea : scrollArea).getBounds();
    const auto bar = nameBarRect (row);

    if (area.getHeight() < bar.getHeight() || bar.isEmpty())
        return false;

    if (area.contains (bar))
        return true;

    // The lane's top edge comes to the area's top when it lies above, its bar's bottom to the
    // area's bottom when it lies below.
    const int top = layout.top (row);
    const int change = top < area.getY() ? top - area.getY() : bar.getBottom() - area.getBottom();
    auto& offset = pinned ? layout.pinnedScroll : layout.scroll;
    offset += change;
    layout.clampScroll();
    relayout();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();

    // Clamping can stop the scroll short of the wanted offset, so the bar is measured again.
    return area.contains (nameBarRect (row));
}

bool TrackHeadColumn::startRename (const juce::String& id)
{
    const int row = orderedIds().indexOf (id);

    // The master is refused before revealRow runs, so that refusal scrolls nothing. The field's
    // rectangle is read afterwards because revealing may move the row.
    if (row < 0 || id == "master" || ! revealRow (row))
        return false;

    renamingId = id;
    const auto r = nameBarRect (row);
    const auto& spec = specs.getReference (row);
    // The field may deliver the name after the column is gone; the weak reference then turns the
    // commit into a no-op.
    juce::WeakReference<TrackHeadColumn> self (this);

    renameField.show ({ r.getX() + 2, r.getY(), std::max (0, r.getWidth() - 4), std::max (0, r.getHeight()) }, spec.name,
                      [self, id] (const juce::String& name)
                      {
                          if (auto* column = self.get(); column != nullptr && column->onRename != nullptr)
                              column->onRename (id, name);
                      },
                      spec.isGroup ? 10.5f : 11.5f, juce::Colours::white);
    return true;
}
