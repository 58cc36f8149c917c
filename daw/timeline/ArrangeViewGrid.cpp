// The arrangement's one snapping rule, the grid menu and the grid origin.
#include "daw/timeline/ArrangeView.h"

#include "daw/app/StoredIds.h"
#include "daw/look/PopupMenus.h"

#include "engine/model/Edit.h"
#include "engine/model/tempo/TempoSequence.h"

#include <cmath>

namespace te = tracktion::engine;

// Rounds times to the grid, keeps the grid origin in the edit and offers the grid choices as a
// menu. Snapping counts steps in beats and converts back to seconds through the tempo sequence, so
// grid lines follow tempo changes. The menu only flips the snap, triplet, level and index fields.
// Building the menu and handling the choice share the item ids, so the two must change together.
double ArrangeView::snapTime (double t, double length) const
{
    const double step = gridBeats (length);

    // A step of zero or less would make the division below meaningless, so the time is only kept
    // from going negative.
    if (! snapOn || step <= 0.0)
        return std::max (t, 0.0);

    // Counted from the grid origin; halves round away from it.
    const double origin = layout.gridOriginS > 1e-9
                              ? edit.tempoSequence.toBeats (te::TimePosition::fromSeconds (layout.gridOriginS)).inBeats()
                              : 0.0;
    // With a step of 1 beat and the origin at beat 2, a time 1.4 beats past the origin gives n = 1
    // and lands on beat 3.
    const double n = std::round (beatsFromOrigin (std::max (t, 0.0)) / step);
    // Before the origin n is negative, so the sum can fall below beat 0 and is clamped.
    const double beat = std::max (n * step + origin, 0.0);
    return std::max (edit.tempoSequence.toTime (te::BeatPosition::fromBeats (beat)).inSeconds(), 0.0);
}

void ArrangeView::setGridOrigin (double t)
{
    const double origin = std::max (t, 0.0);
    layout.gridOriginS = origin;

    // An origin that is not stored reads as 0: storing the same value changes nothing.
    const double old = edit.state.getProperty (storedids::gridOrigin, 0.0);

    // The null undo manager keeps the origin out of the undo history, so the edit is marked as
    // changed by hand.
    if (std::abs (old - origin) > 1e-9)
    {
        edit.state.setProperty (storedids::gridOrigin, origin, nullptr);
        edit.markAsChanged();
    }

    if (onLanesChanged != nullptr)
        onLanesChanged();

    repaint();
}

//==============================================================================
void ArrangeView::buildGridMenu (juce::PopupMenu& menu) const
{
    static const char* const levels[] = { "Widest", "Wide", "Medium", "Narrow", "Narrowest" };
    static const char* const fixed[] = { "8 Bars", "4 Bars", "2 Bars", "1 Bar", "1/2", "1/4", "1/8", "1/16", "1/32" };

    menu.addItem (1, "Snap to Grid", true, snapOn);
    menu.addSeparator();
    menu.addSectionHeader ("Adaptive Grid");

    for (int i = 0; i < 5; ++i)
        menu.addItem (10 + i, levels[i], true, ! gridFixed && adaptiveGridLevel == i);

    menu.addSeparator();
    menu.addSectionHeader ("Fixed Grid");

    for (int i = 0; i < 9; ++i)
        menu.addItem (20 + i, fixed[i], true, gridFixed && fixedGridIndex == i);

    menu.addSeparator();
    menu.addItem (2, "Triplet Grid", true, tripletGrid);
}

// An id outside the known ranges, such as 0 for a dismissed menu, changes nothing but still
// repaints.
void ArrangeView::gridMenuChosen (int id)
{
    if (id == 1)
        snapOn = ! snapOn;
    else if (id == 2)
        tripletGrid = ! tripletGrid;
    else if (id >= 10 && id <= 14)
    {
        gridFixed = false;
        adaptiveGridLevel = id - 10;
    }
    else if (id >= 20 && id <= 28)
    {
        gridFixed = true;
        fixedGridIndex = id - 20;
    }

    repaint();
}

void ArrangeView::showGridMenu()
{
    juce::PopupMenu menu;
    buildGridMenu (menu);
    // The menu answers later, when the view may already be deleted; the safe pointer then reads as
    // null.
    menu.showMenuAsync (menus::atMouse(), [safe = juce::Component::SafePointer<ArrangeView> (this)] (int id)
    {
        if (safe != nullptr)
            safe->gridMenuChosen (id);
    });
}
