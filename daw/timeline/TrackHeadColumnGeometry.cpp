// The header column's geometry, shared by painting, gestures and tooltips: the band a row is
// clipped to, its card and meter, the footer's cells, the group rails, the track under an
// insertion line and the cursor of each zone.
#include "daw/timeline/TrackHeadColumn.h"

// As soon as one group exists, every row gives up 10 px on the right, not just the grouped ones.
// Cards, name bars, meters and the fold zone all add this value, so they shift together; at width
// 200 the cards then end at x 188, where railRowAt starts to accept the pointer.
int TrackHeadColumn::groupInset() const
{
    return anyGroup() ? -10 : 0;
}

// Pinned rows occupy a band at the bottom of the lane area and the scrolling rows get what is left
// above it. With lanes from 30 to 430 and a pinned band of 100, scrolling rows are clipped to
// 30..330 and pinned ones to 330..430.
juce::Rectangle<int> TrackHeadColumn::rowBand (int row) const
{
    const int band = layout.pinnedRegionHeight();

    if (layout.pinnedCount <= 0)
        return { 0, layout.lanesTop, getWidth(), std::max (layout.lanesBottom - layout.lanesTop, 0) };

    if (row < layout.firstPinned())
        return { 0, layout.lanesTop, getWidth(), std::max (layout.lanesBottom - layout.lanesTop - band, 0) };

    if (layout.numLanes() == 0)
        return { 0, layout.lanesBottom, getWidth(), 0 };

    return { 0, layout.lanesBottom - band, getWidth(), band };
}

// Matches the bottom of cardRect at every height: a 60 px lane at top 100 gives 156 in both, and a
// lane of 5 px or less gives top + 1, where the card is empty. Change the two together.
int TrackHeadColumn::cardBottom (int row) const
{
    const int h = layout.heightOf (row);
    return layout.top (row) + std::max (h - 2, 3) - 2;
}

juce::Rectangle<int> TrackHeadColumn::cardRect (int row) const
{
    const int h = layout.heightOf (row);
    return { 2, layout.top (row) + 1, std::max (getWidth() - 4 + groupInset(), 0), h - 2 > 3 ? h - 5 : 0 };
}

namespace head_geometry_detail
{
    /** A meter beside a card of inner height e on a card of width w (see meterRectFor). */
    juce::Rectangle<int> meterBeside (int rowTop, int e, int w)
    {
        // The meter sits below the name bar. A 60 px lane has e = 58, which leaves a meter 30 px
        // high; a folded lane has e = 22, which leaves 0, so it has no meter to draw or click.
        const int bar = std::min (e < 4 ? 0 : e - 3, 19);
        const int m = std::min (w, 16);
        return { w - m + 6, rowTop + bar + 4, m - 8, std::max (std::max (e, 3) - bar - 9, 0) };
    }
}

juce::Rectangle<int> TrackHeadColumn::meterRectFor (int row) const
{
    const int e = layout.heightOf (row) - 2;
    // The floor of 8 keeps the meter's width, m - 8, from going negative in a very narrow column.
    return head_geometry_detail::meterBeside (layout.top (row), e, std::max (getWidth() - 4 + groupInset(), 8));
}

juce::Rectangle<int> TrackHeadColumn::masterMeterRect() const
{
    // The group inset is left out: the master row keeps the full width.
    return head_geometry_detail::meterBeside (layout.lanesBottom, layout.masterHeight - 2, std::max (getWidth() - 4, 8));
}

int TrackHeadColumn::footerTop() const
{
    return layout.lanesBottom + layout.masterHeight;
}

// With 28 px left under the master row the cells are 20 px; with 8 px or less they are 0 and no
// footer cell can be hit.
int TrackHeadColumn::footerCellSize() const
{
    return std::max (getHeight() - footerTop() - 4, 4) - 4;
}

// At width 200 and cell size 20 the corner cell covers x 2..150, the fit-width button 155..175 and
// the fit-height button 178..198.
juce::Rectangle<int> TrackHeadColumn::cornerCell() const
{
    const int d = footerCellSize();
    return { 2, footerTop() + 2, std::max (std::max (getWidth() - 4, 0) - 2 * d - 8, 0), d };
}

juce::Rectangle<int> TrackHeadColumn::fitWidthButton() const
{
    const int d = footerCellSize();
    return { getWidth() - 5 - 2 * d, footerTop() + 2, d, d };
}

juce::Rectangle<int> TrackHeadColumn::fitHeightButton() const
{
    const int d = footerCellSize();
    return { getWidth() - 2 - d, footerTop() + 2, d, d };
}

juce::String TrackHeadColumn::trackBelowLine (int row) const
{
    row = std::max (row, 0);
    const int scrolling = std::max (0, layout.numLanes() - layout.pinnedCount);
    return row < std::min (specs.size(), scrolling) ? specs.getReference (row).id : juce::String();
}

int TrackHeadColumn::railRowAt (juce::Point<int> p) const
{
    if (specs.isEmpty() || ! anyGroup())
        return -1;

    if (p.x < getWidth() - 12)
        return -1;

    if (p.y < layout.lanesTop || p.y >= layout.lanesBottom - layout.pinnedRegionHeight())
        return -1;

    for (int k = 0; k < specs.size(); ++k)
    {
        if (! specs.getReference (k).isGroup)
            continue;

        // A group's rail spans the rows after it with depth 1 or more, up to the next group or the
        // first row at depth 0. A group without such rows has a rail beside its own card only.
        int last = k;

        while (last + 1 < specs.size() && ! specs.getReference (last + 1).isGroup && specs.getReference (last + 1).depth >= 1)
            ++last;

        if (layout.top (k) <= p.y && p.y <= cardBottom (last))
            return k;
    }

    return -1;
}

// The zones are tested in order and the first match sets the cursor: rail, footer, resize edges,
// then the prompt of an empty column.
void TrackHeadColumn::refreshCursorAt (juce::Point<int> p)
{
    const int rail = railRowAt (p);
    railHover = rail >= 0;

    if (railHover)
    {
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
        return;
    }

    const int top = footerTop();
    const int footerEnd = getHeight() - top - 4 < 0 ? top : getHeight() - 4;

    if (p.x >= 0 && p.x < getWidth() && p.y >= top && p.y < footerEnd)
    {
        const int d = footerCellSize();
        const int a = std::max (getWidth() - 4, 0);
        const bool inButtons = p.y >= top + 2 && p.y < top + 2 + d;
        // These are the bounds of cornerCell written out again, so a change to that cell must be
        // made here too.
        const bool onGrid = a - 2 * d - 8 >= 0 && p.x >= 2 && p.x < a - 2 * d - 6;
        const bool hand = inButtons && (fitWidthButton().contains (p) || fitHeightButton().contains (p) || onGrid);
        setMouseCursor (hand ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
        return;
    }

    if (! specs.isEmpty())
    {
        // The reach of 7 and 3 px, and the master edge below it, must match mouseDown, or the
        // resize cursor would show where a press does not resize.
        const bool boundary = layout.boundaryAt (p.y, 7, 3) >= 0;
        const bool masterEdge = p.y <= layout.lanesBottom ? layout.lanesBottom - p.y < 8 : p.y - layout.lanesBottom < 4;
        setMouseCursor (boundary || masterEdge ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
        return;
    }

    const int c = getWidth() / 2;
    // The same rectangles as promptButtonAt in the gestures.
    const bool inPrompt = p.y >= layout.lanesTop + 22 && p.y < layout.lanesTop + 76;
    const bool onButton = inPrompt && ((p.x >= c - 70 && p.x < c - 14) || (p.x >= c + 14 && p.x < c + 70));
    setMouseCursor (onButton ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}
