// The header column's pointer in its plain form: selecting and menus, the fold zone and the
// group rails, the footer's buttons, renaming by double click and wheel scrolling.
#include "daw/timeline/TrackHeadColumn.h"

void TrackHeadColumn::mouseMove (const juce::MouseEvent& e)
{
    refreshCursorAt (e.getPosition());
}

void TrackHeadColumn::mouseExit (const juce::MouseEvent&)
{
    railHover = false;
}

void TrackHeadColumn::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.getPosition();
    const bool popup = e.mods.isPopupMenu();
    const int width = getWidth();
    const int top = footerTop();

    if (p.y >= top && p.y < top + std::max (getHeight() - top - 4, 0))
    {
        if (fitWidthButton().contains (p) && onFitWidth != nullptr)
            onFitWidth();
        else if (fitHeightButton().contains (p) && onFitHeight != nullptr)
            onFitHeight();
        else if (cornerCell().contains (p) && onGridMenu != nullptr)
            onGridMenu();

        return;
    }

    if (p.y >= layout.lanesBottom && p.y < layout.lanesBottom + layout.masterHeight)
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

    const int lane = layout.laneAt (p.y);

    if (lane < 0 || lane >= specs.size())
        return;

    swallowDoubleClick = false;
    const int shift = groupInset();

    if (! popup && p.y < layout.top (lane) + 18 && p.x >= width + shift - 20 && p.x <= width + shift)
    {
        swallowDoubleClick = true;

        if (e.getNumberOfClicks() == 1)
            foldHead (lane);

        return;
    }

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

    const auto id = specs.getReference (lane).id;

    if (popup)
    {
        if (onMenu != nullptr)
            onMenu (id);
    }
    else if (onSelect != nullptr)
    {
        onSelect (id, e.mods);
    }
}

void TrackHeadColumn::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (swallowDoubleClick)
    {
        swallowDoubleClick = false;
        return;
    }

    const int lane = layout.laneAt (e.getPosition().y);

    if (lane >= 0 && lane < specs.size() && specs.getReference (lane).id != "master" && onRename != nullptr
        && nameBarRect (lane).contains (e.getPosition()))
    {
        startRename (specs.getReference (lane).id);
        return;
    }

    foldHead (lane);
}

void TrackHeadColumn::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int step = juce::roundToInt (wheel.deltaY * 48.0f);
    const int band = layout.pinnedRegionHeight();

    if (layout.pinnedCount > 0 && e.y >= layout.lanesBottom - band && e.y < layout.lanesBottom)
        layout.pinnedScroll -= step;
    else
        layout.scroll -= step;

    layout.clampScroll (getHeight());
    relayout();

    if (onLayoutChanged != nullptr)
        onLayoutChanged();
}
