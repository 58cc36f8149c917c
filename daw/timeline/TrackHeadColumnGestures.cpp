// The header column's pointer: lane and master-row heights, reordering rows, folding,
// selecting, the inline rename, wheel scrolling, the footer's buttons, the empty column's
// prompt, and the route and insert-track menus.
#include "daw/timeline/TrackHeadColumn.h"

#include "daw/look/PopupMenus.h"

namespace head_gesture_detail
{
    /** The empty column's two prompt buttons: 0 add audio, 1 add MIDI, -1 none. */
    int promptButtonAt (juce::Point<int> p, int width, int layoutTop)
    {
        // At width 200 the centre is 100: x 30..85 is button 0, 114..169 is button 1, and the 28
        // px between them belong to neither.
        if (p.y < layoutTop + 22 || p.y >= layoutTop + 76)
            return -1;

        const int c = width / 2;

        if (p.x >= c - 70 && p.x < c - 14)
            return 0;

        if (p.x >= c + 14 && p.x < c + 70)
            return 1;

        return -1;
    }
}

void TrackHeadColumn::mouseMove (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    refreshCursorAt (p);

    const int top = footerTop();
    const auto footerStrip = juce::Rectangle<int> (0, top, getWidth(), std::max (getHeight() - top, 0));
    // The active footer ends 4 px above the column's bottom, while the repainted strip runs all
    // the way down.
    const bool inFooter = p.x >= 0 && p.x < getWidth() && p.y >= top && p.y < top + std::max (getHeight() - top - 4, 0);

    if (! inFooter)
    {
        // Hover state is compared before it is stored, so moving inside one cell does not repaint
        // on every event.
        if (cornerHover != 0)
        {
            cornerHover = 0;
            repaint (footerStrip);
        }

        if (specs.isEmpty())
        {
            const int hover = head_gesture_detail::promptButtonAt (p, getWidth(), layout.lanesTop);

            if (hover != promptHover)
            {
                promptHover = hover;
                repaint();
            }
        }

        return;
    }

    int hover = 0;

    if (fitWidthButton().contains (p))
        hover = 1;
    else if (fitHeightButton().contains (p))
        hover = 2;
    else if (cornerCell().contains (p))
        hover = 3;

    if (hover != cornerHover)
    {
        cornerHover = hover;
        repaint (footerStrip);
    }

    // Reached only over the footer, where no lane is under the pointer.
    hoverLane = -1;
}

void TrackHeadColumn::mouseExit (const juce::MouseEvent&)
{
    if (cornerHover != 0)
    {
        cornerHover = 0;
        const int top = footerTop();
        repaint (0, top, getWidth(), std::max (getHeight() - top, 0));
    }

    if (promptHover != -1)
    {
        promptHover = -1;
        repaint();
    }

    railHover = false;
}

// The zones overlap, so the order of the tests decides who gets a press: lane boundary, master
// edge, prompt, footer, master row, fold zone, rail, and last the row itself. Each zone that takes
// the press returns, apart from the meters, which only reset and let it go on.
void TrackHeadColumn::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool popup = e.mods.isPopupMenu();
    const int width = getWidth();
    const int bottom = layout.lanesBottom;

    // A press sets at most one of: a lane boundary drag, the master-height drag, a row drag.
    dragRow = -1;
    dropIndex = -1;
    rowDragMoving = false;
    // A popup click opens a menu and never starts a drag.
    dragBoundary = popup ? -1 : layout.boundaryAt (p.y, 7, 3);

    if (dragBoundary >= 0)
    {
        // A pinned lane is resized from its top edge, so its bottom is noted at the press as the
        // fixed side for mouseDrag.
        dragBoundaryBottom = layout.top (dragBoundary) + layout.heightOf (dragBoundary);
        return;
    }

    if (p.y > bottom ? p.y - bottom < 4 : bottom - p.y < 8)
    {
        // The edge above the master is the one place between the rows and the master that
        // is left once the rows fill the column: a popup click there inserts a track.
        if (popup)
        {
            showInsertTrackMenu();
            return;
        }

        draggingMaster = true;
        // The master's bottom edge stays put during the drag. With its top at 400 and a height of
        // 60 the origin is 460, and a pointer at 380 asks for 80.
        masterDragOrigin = bottom + layout.masterHeight;
        return;
    }

    if (specs.isEmpty())
    {
        const int button = head_gesture_detail::promptButtonAt (p, width, layout.lanesTop);

        if (button == 1 && onAddMidiTrack != nullptr)
            onAddMidiTrack();
        else if (button == 0 && onAddAudioTrack != nullptr)
            onAddAudioTrack();

        // A press beside the prompt buttons falls through, so the footer and the master row still
        // work in an empty column.
        if (button >= 0)
            return;
    }

    const int top = footerTop();

    if (p.x >= 0 && p.x <= width && p.y >= top && p.y < top + std::max (getHeight() - top - 4, 0))
    {
        if (fitWidthButton().contains (p))
        {
            if (onFitWidth != nullptr)
                onFitWidth();
        }
        else if (fitHeightButton().contains (p))
        {
            if (onFitHeight != nullptr)
                onFitHeight();
        }
        else if (cornerCell().contains (p) && onGridMenu != nullptr)
        {
            onGridMenu();
        }

        repaint (0, top, width, std::max (getHeight() - top, 0));
        return;
    }

    const int lane = layout.laneAt (p.y);
    // Rules out both "no lane" and a layout that holds more lanes than there are specs.
    const bool onRow = lane >= 0 && lane < specs.size();

    // A click on a meter clears its peak hold and clip mark; the press goes on.
    if (! popup)
    {
        if (masterMeterRect().contains (p))
        {
            masterHeldPeak = -100.0f;
            masterHeldAt = masterClipAt = masterLastTick = 0;
            repaint (masterMeterRect());
        }
        else if (onRow && lane < rows.size() && meterRectFor (lane).contains (p))
        {
            auto& row = *rows[lane];
            row.heldPeak = -100.0f;
            row.heldAt = row.clipAt = row.lastTick = 0;
            repaint (meterRectFor (lane));
        }
    }

    if (p.x >= 0 && p.x <= width && p.y >= bottom && p.y < bottom + layout.masterHeight)
    {
        if (popup)
        {
            if (onMenu != nullptr)
                onMenu ("master");
        }
        else if (onSelect != nullptr)
        {
            onSelect ("master", e.mods);
        }

        return;
    }

    if (! onRow)
    {
        if (popup)
            showInsertTrackMenu();

        return;
    }

    // The flag is set again below by the fold zone and the rail. JUCE reports a double click after
    // the second press, so without it a quick double click there would fold on the first press and
    // then fold or rename again.
    swallowDoubleClick = false;
    const int shift = groupInset();

    // The zone is 20 px wide beside the name bar, x 180..200 at width 200 without groups. Only the
    // first click of a series folds, so a fast second press does not undo it.
    if (! popup && p.y < layout.top (lane) + 18 && p.x >= width + shift - 20 && p.x <= width + shift)
    {
        swallowDoubleClick = true;

        if (e.getNumberOfClicks() == 1)
            foldHead (lane);

        return;
    }

    // With groups the fold zone reaches to width - 10 while the rail starts at width - 12. The
    // shared pixels go to the row's own fold zone in its top 18 px because that is tested first.
    // Beside a child row the rail acts on the group, not on the child.
    if (const int rail = railRowAt (p); rail >= 0)
    {
        swallowDoubleClick = true;

        if (popup)
        {
            if (onMenu != nullptr)
                onMenu (specs.getReference (rail).id);
        }
        else if (e.getNumberOfClicks() == 1)
        {
            foldHead (rail);
        }

        return;
    }

    // A copy, not a reference: onSelect may change specs, and the id is still needed for the drag
    // afterwards.
    const auto id = specs.getReference (lane).id;

    if (popup)
    {
        if (onMenu != nullptr)
            onMenu (id);

        return;
    }

    if (onSelect != nullptr)
        onSelect (id, e.mods);

    // Pinned rows can be selected but not reordered. The press only arms the drag; mouseDrag
    // starts it.
    if (! layout.isPinned (lane))
    {
        dragRow = lane;
        draggedId = id;
        dragStartY = p.y;
    }
}

void TrackHeadColumn::mouseDrag (const juce::MouseEvent& e)
{
    const int y = e.getPosition().y;

    if (draggingMaster)
    {
        const int height = juce::jlimit (LaneLayout::minMasterHeight, LaneLayout::maxMasterHeight, masterDragOrigin - y);
        layout.masterHeight = height < 25 ? 24 : height;

        if (onLayoutChanged != nullptr)
            onLayoutChanged();

        layout.clampScroll (getHeight());
        relayout();
        return;
    }

    if (dragRow >= 0)
    {
        // A press that wanders less than 5 px stays a click. Once the drag has begun, returning to
        // the start does not cancel this state.
        if (! rowDragMoving && std::abs (y - dragStartY) < 5)
            return;

        rowDragMoving = true;
        const int scrolling = layout.firstPinned();
        // The line goes above the first scrolling row whose middle is below the pointer, or after
        // the last one if none is. With three 60 px rows from y 0 the middles are 30, 90 and 150,
        // so y 100 gives index 2.
        dropIndex = scrolling;

        for (int i = 0; i < scrolling; ++i)
        {
            if (layout.top (i) + layout.heightOf (i) / 2 > y)
            {
                dropIndex = i;
                break;
            }
        }

        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
        repaint();
        return;
    }

    if (dragBoundary < 0)
        return;

    // Both kinds of lane go through one helper because a pinned lane takes its height from the top
    // edge and a scrolling lane from the bottom edge.
    const auto resize = [this] (int lane, int height)
    {
        if (layout.isPinned (lane))
            layout.setPinnedHeightFromTop (lane, height);
        else
            layout.setHeight (lane, height);
    };

    const int lane = dragBoundary;
    // A pinned lane with its bottom at 400 and the pointer at 330 becomes 70; a scrolling lane
    // with its top at 100 and the pointer at 180 becomes 80.
    resize (lane, layout.isPinned (lane) ? dragBoundaryBottom - y : y - layout.top (lane));

    // Selected rows resize together (group rows keep their own height).
    if (selectedIds.size() > 1 && lane < specs.size() && selectedIds.contains (specs.getReference (lane).id))
    {
        // Read back from the layout, so the other lanes follow the height the dragged lane really
        // has, not the raw pointer distance.
        const int height = layout.heightOf (lane);

        for (int k = 0; k < specs.size(); ++k)
        {
            const auto& spec = specs.getReference (k);

            if (k != lane && ! spec.isGroup && selectedIds.contains (spec.id))
                resize (k, height);
        }
    }

    layout.clampScroll (getHeight());
    relayout();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

void TrackHeadColumn::mouseUp (const juce::MouseEvent& e)
{
    // The line directly above or below the dragged row leaves the order as it was: for row 2 those
    // are indices 2 and 3. This must be worked out before the drag fields are reset.
    const bool move = rowDragMoving && dragRow >= 0 && dropIndex >= 0 && dragRow != dropIndex && dropIndex != dragRow + 1
                      && onMoveRow != nullptr;
    // Both ids are local copies, so the callback at the end does not depend on the column's
    // fields.
    const auto movedId = draggedId;
    const auto belowId = move ? trackBelowLine (dropIndex) : juce::String();

    dragRow = dropIndex = dragBoundary = -1;
    rowDragMoving = draggingMaster = false;
    refreshCursorAt (e.getPosition());
    repaint();

    // The window rebuilds the column for the move: nothing here may run after it.
    if (move)
        onMoveRow (movedId, belowId);
}

void TrackHeadColumn::mouseDoubleClick (const juce::MouseEvent& e)
{
    // The press already folded something, so the double click is used up here.
    if (swallowDoubleClick)
    {
        swallowDoubleClick = false;
        return;
    }

    const auto p = e.getPosition();

    // The master row and the footer cover lanes that run on below the lane area; a double
    // click there must not reach the lane hidden under them.
    if (p.y >= layout.lanesBottom || p.y < layout.lanesTop)
        return;

    const int lane = layout.laneAt (p.y);

    // On the name bar a double click renames; elsewhere on the row, or when nobody listens for
    // renames, it folds.
    if (lane >= 0 && lane < specs.size() && specs.getReference (lane).id != "master" && onRename != nullptr
        && nameBarRect (lane).contains (p))
    {
        startRename (specs.getReference (lane).id);
        return;
    }

    // The lane may be -1 in the empty space under the rows; foldHead ignores that.
    foldHead (lane);
}

void TrackHeadColumn::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A deltaY of 0.25 moves the rows 12 px. A positive delta lowers the offset, towards the first
    // row.
    const int step = juce::roundToInt (wheel.deltaY * 48.0f);
    const int band = layout.pinnedRegionHeight();

    // The pinned band scrolls on its own, and only while the pointer is over it.
    if (layout.pinnedCount > 0 && e.y >= layout.lanesBottom - band && e.y < layout.lanesBottom)
        layout.pinnedScroll -= step;
    else
        layout.scroll -= step;

    layout.clampScroll (getHeight());
    relayout();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}

//==============================================================================
juce::PopupMenu TrackHeadColumn::routeMenu (const juce::String& id, juce::StringArray& targets) const
{
    // Without a label callback the row counts as routed to the master, so that item is ticked.
    const auto current = outputLabelOf != nullptr ? outputLabelOf (id) : juce::String ("Master");
    // The caller keeps this list: the item ids are positions in it, and routeMenuResult needs the
    // same list to turn a choice back into a target.
    targets = routeTargetsOf != nullptr ? routeTargetsOf (id) : juce::StringArray();

    juce::PopupMenu menu;
    menu.addItem (1, "Master", true, current == "Master");

    if (! targets.isEmpty())
        menu.addSeparator();

    // Target ids start at 100, apart from the master's 1: the third target is 102. Names are shown
    // in capitals but compared in their original spelling.
    for (int j = 0; j < targets.size(); ++j)
        menu.addItem (100 + j, targets[j].toUpperCase(), true, targets[j] == current);

    return menu;
}

void TrackHeadColumn::routeMenuResult (const juce::String& id, const juce::StringArray& targets, int result)
{
    if (onRoute == nullptr)
        return;

    // A dismissed menu returns 0, which matches neither test, so the route stays as it is.
    if (result == 1)
        onRoute (id, "master");
    else if (result >= 100 && result - 100 < targets.size())
        onRoute (id, targets[result - 100]);
}

void TrackHeadColumn::showRouteMenu (Row& row, const juce::String& id)
{
    juce::StringArray targets;
    auto menu = routeMenu (id, targets);
    // The menu is asynchronous and may outlive the column, hence the weak reference. The targets
    // are captured by value, so the result refers to the list that was shown even if the routes
    // have changed since.
    juce::WeakReference<TrackHeadColumn> column (this);
    menu.showMenuAsync (menus::base().withTargetComponent (&row), [column, id, targets] (int result)
    {
        if (auto* c = column.get())
            c->routeMenuResult (id, targets, result);
    });
}

// The ids 1 to 3 are what insertTrackMenuResult maps to its callbacks; change both together.
juce::PopupMenu TrackHeadColumn::insertTrackMenu()
{
    juce::PopupMenu menu;
    menu.addItem (1, "Insert Audio Track");
    menu.addItem (2, "Insert MIDI Track");
    menu.addItem (3, "Insert Return Track");
    return menu;
}

void TrackHeadColumn::insertTrackMenuResult (int result)
{
    // Anything other than 1 or 2 picks the return track here, even the 0 of a dismissed menu. The
    // range test below is what stops such a result from adding a track.
    const auto& action = result == 1 ? onAddAudioTrack : result == 2 ? onAddMidiTrack : onAddReturnTrack;

    if (result >= 1 && result <= 3 && action != nullptr)
        action();
}

void TrackHeadColumn::showInsertTrackMenu()
{
    // As with the route menu, the choice may arrive after the column has been deleted and is then
    // dropped.
    juce::WeakReference<TrackHeadColumn> column (this);
    insertTrackMenu().showMenuAsync (menus::atMouse(), [column] (int result)
    {
        if (auto* c = column.get())
            c->insertTrackMenuResult (result);
    });
}
