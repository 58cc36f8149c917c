/*
 * Shows the modulation routes of a FourOsc synth as a scrolling list and lets the mouse add,
 * change and remove them. The synth holds the real data: refresh() copies its routes into a local
 * list, edits are written to the synth, and edits that add, remove or rewire a route then call
 * refresh() again. Mouse handlers turn a point into a zone and a row with zoneAt(), which shares
 * its geometry with paint(). A press remembers its route as a source and target pair, so a drag
 * still finds it when rows change place.
 */
#include "VessomEditorView.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/session/DawTurnState.h"

#include "engine/plugins/FourOscPlugin.h"

namespace te = tracktion::engine;
using Matrix = VessomEditorView::MatrixScreen;

//==============================================================================
const juce::StringArray& Matrix::sourceList()
{
    // Stepping through sources follows this order, so moving an entry changes what one click
    // selects. Sources that are used by a route but not listed here are appended by sources().
    static const juce::StringArray ids { "lfo1", "lfo2", "env1", "env2", "midiVelocity", "midiNote", "mpePressure", "mpeTimbre",
                                         "cc1", "cc2", "cc11", "cc74", "cc71", "cc7", "cc10", "cc64" };
    return ids;
}

const std::array<Matrix::Pref, 8>& Matrix::prefs()
{
    // addRoute() tries these from top to bottom and takes the first pair that is not in use and
    // whose target the synth offers. The order is therefore the order in which repeated adds fill
    // an empty patch.
    static const std::array<Pref, 8> table { {
        { "env1", "filterFreq", 0.5f },
        { "lfo1", "filterFreq", 0.25f },
        { "lfo2", "filterFreq", 0.25f },
        { "env2", "filterFreq", 0.5f },
        { "midiVelocity", "filterFreq", 0.3f },
        { "lfo2", "pan1", 0.3f },
        { "env1", "level1", 0.5f },
        { "midiNote", "filterFreq", 0.2f },
    } };
    return table;
}

//==============================================================================
// Geometry: an inner strip 8 pixels in from each side, a 15-pixel header, rows of 16 and a
// bottom line of 16.
namespace
{
    // Leaves 5 pixels above and 5 below the content, and never goes negative for a very low
    // component.
    int vessomMatrixInnerH (int h)   { return juce::jmax (h - 10, 0); }
}

int Matrix::visibleRows() const
{
    auto hp = vessomMatrixInnerH (getHeight());
    // 31 is the header (15) plus the bottom line (16). At a height of 200 the inner height is 190,
    // and (190 - 31) >> 4 gives 9 rows. At least one row is reported however small the component
    // is, so callers must expect a row to overlap the bottom line.
    return hp >= 31 ? juce::jmax (1, (hp - 31) >> 4) : 1;
}

// Zero when all routes fit, otherwise the scroll value that puts the last route on the last
// visible row.
int Matrix::largestScroll() const   { return juce::jmax (getNumRoutes() - visibleRows(), 0); }

juce::Rectangle<int> Matrix::headerLine() const
{
    return { 8, 5, juce::jmax (getWidth() - 16, 0), juce::jmin (vessomMatrixInnerH (getHeight()), 15) };
}

juce::Rectangle<int> Matrix::rowArea (int j) const
{
    return { 8, juce::jmin (vessomMatrixInnerH (getHeight()), 15) + 5 + 16 * j, juce::jmax (getWidth() - 16, 0), 16 };
}

juce::Rectangle<int> Matrix::bottomLine() const
{
    auto hp = vessomMatrixInnerH (getHeight());
    return { 8, 5 + hp - juce::jmin (hp, 16), juce::jmax (getWidth() - 16, 0), juce::jmin (hp, 16) };
}

juce::Rectangle<int> Matrix::addRouteArea() const
{
    auto line = bottomLine();
    return line.withWidth (juce::jmin (line.getWidth(), 84));
}

juce::Rectangle<int> Matrix::cellIn (juce::Rectangle<int> rowBox, Zone zone) const
{
    // Columns are taken from the right: 14 for remove, a gap of 2, 44 for depth, a gap of 6. The
    // rest, o, holds source, an 18-pixel arrow gap and target, with the source getting 46 % of o -
    // 18. For a width of 266, o is 200 and the source ends at 83, the target spans 101 to 200,
    // depth 206 to 250 and remove 252 to 266.
    const int w = rowBox.getWidth();
    const int e = juce::jmin (w, 14);
    const int m = w - e - juce::jmin (w - e, 2);
    const int depthLeft = m - juce::jmin (m, 44);
    const int o = depthLeft - juce::jmin (depthLeft, 6);
    // Below an o of 18 this can turn negative. The source cell is then clamped to no width, and
    // the arrow gap takes what is left, so the target cell is empty too.
    const int sw = juce::jmin (o, (46 * o - 828) / 100);
    const int a = juce::jmin (o - sw, 18);

    auto span = [&rowBox] (int from, int to) { return rowBox.withX (rowBox.getX() + from).withWidth (juce::jmax (to - from, 0)); };

    switch (zone)
    {
        case Zone::Source:  return span (0, juce::jmax (sw, 0));
        case Zone::Target:  return span (sw + a, o);
        case Zone::Depth:   return span (depthLeft, m);
        case Zone::Remove:  return span (w - e, w);
        case Zone::AddRoute:
        case Zone::None:    break;
    }

    return {};
}

Matrix::Zone Matrix::zoneAt (juce::Point<int> p, int& row) const
{
    // The row is an output: -1 outside the rows, otherwise an index into routes with the scroll
    // already added.
    row = -1;
    auto add = addRouteArea();

    // Tested before the rows, so the button wins where a low component makes the first row overlap
    // the bottom line.
    if (p.x >= add.getX() && p.x < add.getRight() && p.y >= add.getY() && p.y < add.getBottom())
        return Zone::AddRoute;

    for (int j = 0; j < visibleRows() && scroll + j < getNumRoutes(); ++j)
    {
        auto box = rowArea (j);
        if (! box.contains (p))
            continue;

        // Set before the cells are tested. A point on the arrow or in a gap therefore returns
        // Zone::None together with a valid row, and callers have to check both.
        row = scroll + j;
        for (auto zone : { Zone::Source, Zone::Target, Zone::Depth, Zone::Remove })
            if (cellIn (box, zone).contains (p))
                return zone;

        return Zone::None;
    }

    return Zone::None;
}

//==============================================================================
int Matrix::findRow (const juce::String& source, const juce::String& target) const
{
    // The pair of source and target is the identity of a route. step(), rewire() and addRoute()
    // refuse pairs found here, which keeps a lookup by pair unambiguous.
    for (size_t i = 0; i < routes.size(); ++i)
        if (routes[i].source == source && routes[i].target == target)
            return (int) i;

    return -1;
}

juce::StringArray Matrix::sources() const
{
    // Works on a copy of the fixed list and appends each foreign source once. Without this, step()
    // could not locate such a source and could not step back to it.
    auto list = sourceList();
    for (auto& r : routes)
        if (! list.contains (r.source))
            list.add (r.source);
    return list;
}

dawsession::SynthParam Matrix::paramFor (te::FourOscPlugin& synth, const juce::String& id) const
{
    // An id that is not among the synth's targets gives an empty parameter, which addRoute()
    // compares with nullptr to skip a preference.
    for (auto* p : dawsession::synthModTargets (synth))
        if (p->paramID == id)
            return p;
    return {};
}

void Matrix::beginStep (const char* name)
{
    // Opens a named undo step for the edit that follows, so it has to be called before the synth
    // is written. Nothing is opened without an undo manager or while the agent turn flag is set.
    if (auto* um = undoGetter ? undoGetter() : nullptr; um != nullptr && ! dawsession::agentTurnActiveFlag (*um).load())
        dawsession::openUserEditStep (*um, TRANS (name));
}

void Matrix::setDepth (int row, float depth, bool commit)
{
    // A drag calls this repeatedly with commit false and once with commit true at the end.
    // onChange fires only for the committed call, so listeners are not called for each pixel of
    // movement.
    auto* synth = pluginGetter ? pluginGetter() : nullptr;
    if (synth == nullptr || ! juce::isPositiveAndBelow (row, getNumRoutes()))
        return;

    auto& r = routes[(size_t) row];
    // The local copy changes only if the synth accepted the value, so the number on screen does
    // not run ahead of the patch. It is limited to -1 to 1, shown as -100 to +100.
    if (dawsession::synthSetModulation (*synth, r.source, paramFor (*synth, r.target), depth, commit))
        r.depth = juce::jlimit (-1.0f, 1.0f, depth);

    repaint();
    if (commit && onChange)
        onChange();
}

void Matrix::step (int row, Zone zone, int direction)
{
    auto* synth = pluginGetter ? pluginGetter() : nullptr;
    if (synth == nullptr || direction == 0 || ! juce::isPositiveAndBelow (row, getNumRoutes())
        || (zone != Zone::Source && zone != Zone::Target))
        return;

    const bool isSource = zone == Zone::Source;
    // Source candidates include the extra ones in use. Target candidates come from the synth at
    // the time of the call.
    auto candidates = isSource ? sources() : dawsession::synthModTargetIds (*synth);
    if (candidates.isEmpty())
        return;

    // A copy, because rewire() ends in refresh(), which clears the list this row lives in.
    const auto route = routes[(size_t) row];
    const int n = candidates.size();
    // A current value that is missing from the candidates counts as position 0.
    const int start = juce::jmax (0, candidates.indexOf (isSource ? route.source : route.target));
    // Only the sign of the direction is used, so one call moves to the next free candidate
    // whatever the size of the delta.
    const int move = direction >= 1 ? 1 : -1;

    for (int k = 1; k <= n; ++k)
    {
        // The double modulo keeps the index in range in both directions: with 16 candidates, one
        // step back from 0 gives (-1 % 16 + 16) % 16 = 15. Candidates that would duplicate an
        // existing route are passed over. If a whole turn finds no free pair, the route stays as
        // it is.
        auto& candidate = candidates.getReference (((start + move * k) % n + n) % n);
        auto source = isSource ? candidate : route.source;
        auto target = isSource ? route.target : candidate;

        if (findRow (source, target) < 0)
        {
            rewire (row, source, target);
            return;
        }
    }
}

void Matrix::rewire (int row, const juce::String& source, const juce::String& target)
{
    auto* synth = pluginGetter ? pluginGetter() : nullptr;
    if (synth == nullptr || ! juce::isPositiveAndBelow (row, getNumRoutes()))
        return;

    // Kept as a copy, since the depth and the old pair are needed while the route is being
    // replaced.
    const auto old = routes[(size_t) row];
    if ((old.source == source && old.target == target) || findRow (source, target) >= 0)
        return;

    beginStep ("Vessom mod route");
    // A route cannot change its ends in place here: the old one is cleared and a new one is set
    // with the same depth. The set comes last and carries the commit flag, and both calls follow a
    // single beginStep().
    dawsession::synthClearModulation (*synth, old.source, paramFor (*synth, old.target), false);
    dawsession::synthSetModulation (*synth, source, paramFor (*synth, target), old.depth, true);
    // A drag across the source or target cell looks its route up by the pressed pair on each move.
    // Without this update the lookup would fail after the first step and the drag would stop.
    pressedSource = source;
    pressedTarget = target;
    refresh();
}

void Matrix::removeRoute (int row)
{
    auto* synth = pluginGetter ? pluginGetter() : nullptr;
    // A row of -1 from a failed lookup ends here, before an undo step is opened.
    if (synth == nullptr || ! juce::isPositiveAndBelow (row, getNumRoutes()))
        return;

    const auto old = routes[(size_t) row];
    beginStep ("Vessom mod route");
    dawsession::synthClearModulation (*synth, old.source, paramFor (*synth, old.target), true);
    refresh();
}

void Matrix::addRoute()
{
    auto* synth = pluginGetter ? pluginGetter() : nullptr;
    if (synth == nullptr)
        return;

    juce::String source, target;
    float depth = 0.25f;

    for (auto& pref : prefs())
    {
        if (findRow (pref.source, pref.target) < 0 && paramFor (*synth, pref.target) != nullptr)
        {
            source = pref.source;
            target = pref.target;
            depth = pref.depth;
            break;
        }
    }

    // Reached when no preference was usable. The search then takes the first free pair in source
    // order and then target order, with the default depth of 0.25.
    if (source.isEmpty())
    {
        auto targets = dawsession::synthModTargetIds (*synth);
        for (auto& s : sources())
        {
            for (auto& t : targets)
                if (findRow (s, t) < 0)
                {
                    source = s;
                    target = t;
                    break;
                }

            // The break above leaves only the target loop, so this check is needed to end the
            // source loop as well.
            if (source.isNotEmpty())
                break;
        }
    }

    // All pairs are taken. Leaving before beginStep() avoids an empty undo step.
    if (source.isEmpty())
        return;

    beginStep ("Vessom mod route");
    dawsession::synthSetModulation (*synth, source, paramFor (*synth, target), depth, true);
    refresh();

    // The row is looked up after refresh() because the synth's listing decides where the new route
    // appears.
    if (auto row = findRow (source, target); row >= 0)
    {
        const int v = visibleRows();
        // Places the new route on the last visible row, or scrolls to the top if it fits there.
        // With 9 visible rows, row 9 gives a scroll of 1 and shows rows 1 to 9, while row 5 gives
        // 0.
        scroll = row - v < -1 ? 0 : juce::jmin (largestScroll(), row - v + 1);
    }

    repaint();
}

void Matrix::refresh()
{
    // Cleared first, so the list is empty when there is no synth.
    routes.clear();
    if (auto* synth = pluginGetter ? pluginGetter() : nullptr)
        routes = dawsession::synthModRoutes (*synth);

    // Must follow the reload: after a removal the old scroll could lie beyond the new limit and
    // leave blank rows at the end.
    scroll = juce::jlimit (0, largestScroll(), scroll);
    repaint();
    if (onChange)
        onChange();
}

void Matrix::commitLostDrag()
{
    // Finishes a depth drag whose mouseUp did not arrive. The last live depth was written without
    // commit, so it is written once more with commit. The route is looked up again and skipped if
    // it is gone.
    if (dragging && pressedZone == Zone::Depth)
        if (auto row = findRow (pressedSource, pressedTarget); row >= 0)
            setDepth (row, routes[(size_t) row].depth, true);

    dragging = false;
    pressedZone = Zone::None;
}

//==============================================================================
juce::String Matrix::tipFor (Zone zone)
{
    // Indexed by the numeric value of Zone, so the strings must stay in the order of that enum.
    static const char* const tips[] = {
        "Source\nClick to step to the next source, shift-click for the previous; drag up or down to scrub, or scroll.",
        "Target\nClick to step to the next parameter, shift-click for the previous; drag up or down to scrub, or scroll.",
        "Depth\nDrag up or down to set how much the source moves the target (shift for fine); scroll nudges by 5 %.",
        "Remove\nDeletes this route.",
        "Add route\nAdds a modulation route (the first free pair from a preferred list). Then click its source or target to "
        "change them, and drag its depth.",
        "Mod matrix\nEvery modulation route in the patch: source, target and depth. + ADD ROUTE adds one; scroll the list to "
        "see more.",
    };
    return tips[juce::jlimit (0, 5, (int) zone)];
}

juce::String Matrix::getTooltip()
{
    int row = -1;
    return tipFor (zoneAt (getMouseXYRelative(), row));
}

juce::String Matrix::depthText (float depth)
{
    // 0.25 becomes "+25", -0.5 becomes "-50", and 0.004 rounds to a plain "0" without a sign.
    auto number = juce::roundToInt (depth * 100.0f);
    return number > 0 ? "+" + juce::String (number) : juce::String (number);
}

juce::String Matrix::scrollText() const
{
    juce::String text;
    if (scroll > 0)
        text << juce::String::fromUTF8 ("\xe2\x96\xb4") << " " << scroll << " ABOVE";

    // With 12 routes, 9 visible rows and a scroll of 2, the text reports 2 above and 12 - 2 - 9 =
    // 1 more.
    auto hidden = getNumRoutes() - scroll - visibleRows();
    if (hidden > 0)
    {
        if (text.isNotEmpty())
            text << "   ";
        text << juce::String::fromUTF8 ("\xe2\x96\xbe") << " " << hidden << " MORE";
    }

    return text;
}

//==============================================================================
void Matrix::hoverAt (juce::Point<int> p)
{
    int row = -1;
    auto zone = zoneAt (p, row);
    if (row != hoveredRow || zone != hoveredZone)
    {
        hoveredRow = row;
        hoveredZone = zone;
        repaint();
    }
}

void Matrix::mouseMove (const juce::MouseEvent& e)
{
    commitLostDrag();
    hoverAt (e.getPosition());
}

void Matrix::mouseExit (const juce::MouseEvent&)
{
    // With a button still held the drag goes on outside the component, so it is finished here only
    // when no button is down.
    if (! juce::ModifierKeys::getCurrentModifiers().isAnyMouseButtonDown())
        commitLostDrag();

    hoveredRow = -1;
    hoveredZone = Zone::None;
    repaint();
}

void Matrix::mouseDown (const juce::MouseEvent& e)
{
    commitLostDrag();
    int row = -1;
    pressedZone = zoneAt (e.getPosition(), row);
    dragging = false;
    stepsApplied = 0;

    // The pressed zone is kept even without a row, because the add button belongs to no row and
    // mouseUp() still needs it. The emptied pair stops a drag from finding the previously pressed
    // route.
    if (row < 0)
    {
        pressedSource = {};
        pressedTarget = {};
        return;
    }

    pressedSource = routes[(size_t) row].source;
    pressedTarget = routes[(size_t) row].target;
    pressedDepth = routes[(size_t) row].depth;

    // The undo step opens at the press, ahead of all the live depth writes, so that the whole drag
    // belongs to one step. Source and target changes open theirs in rewire().
    if (pressedZone == Zone::Depth)
        beginStep ("Vessom mod depth");
}

void Matrix::mouseDrag (const juce::MouseEvent& e)
{
    const int dy = e.getDistanceFromDragStartY();
    // Movement of one pixel still counts as a click. Once a drag has begun, coming back near the
    // start does not turn it into a click again.
    if (std::abs (dy) <= 1 && ! dragging)
        return;

    auto row = findRow (pressedSource, pressedTarget);
    if (row < 0)
        return;

    dragging = true;

    if (pressedZone == Zone::Source || pressedZone == Zone::Target)
    {
        // One step per 8 pixels, upwards positive: a dy of -17 gives 2. stepsApplied holds what
        // has been handled, so step() is called only when the count changes, and moving back down
        // steps the other way.
        const int n = -(dy / 8);
        if (n != stepsApplied)
        {
            const int delta = n - stepsApplied;
            stepsApplied = n;
            step (row, pressedZone, delta);
        }
    }
    else if (pressedZone == Zone::Depth)
    {
        const float k = e.mods.isShiftDown() ? 0.002f : 0.01f;
        // Computed from the depth at the press and the whole distance, not from the previous move,
        // so rounding does not build up. Moving up 50 pixels adds 0.5, or 0.1 with shift.
        setDepth (row, pressedDepth - (float) dy * k, false);
    }
}

void Matrix::mouseUp (const juce::MouseEvent& e)
{
    auto row = findRow (pressedSource, pressedTarget);

    // A click needs a release inside the component without a drag, and it acts on the zone that
    // was pressed. The row can be -1 here; step() and removeRoute() check for that themselves.
    if (! dragging && getLocalBounds().contains (e.getPosition()))
    {
        switch (pressedZone)
        {
            case Zone::Source:
            case Zone::Target:   step (row, pressedZone, e.mods.isShiftDown() ? -1 : 1); break;
            case Zone::Remove:   removeRoute (row); break;
            case Zone::AddRoute: addRoute(); break;
            case Zone::Depth:
            case Zone::None:     break;
        }
    }
    else if (dragging && pressedZone == Zone::Depth && row >= 0)
    {
        // Writes the depth already reached once more with commit set, which also triggers
        // onChange.
        setDepth (row, routes[(size_t) row].depth, true);
    }

    // Reset after the commit, so the next mouseMove() does not finish the same drag a second time.
    pressedZone = Zone::None;
    dragging = false;
    hoverAt (e.getPosition());
}

void Matrix::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const int direction = wheel.deltaY > 0.0f ? 1 : (wheel.deltaY < 0.0f ? -1 : 0);
    if (direction == 0)
        return;

    int row = -1;
    auto zone = zoneAt (e.getPosition(), row);

    if (row >= 0 && zone == Zone::Depth)
    {
        // Each wheel event on a depth cell opens its own undo step and is committed at once, since
        // a wheel has no release to wait for.
        beginStep ("Vessom mod depth");
        setDepth (row, routes[(size_t) row].depth + 0.05f * (float) direction, true);
    }
    else if (row >= 0 && (zone == Zone::Source || zone == Zone::Target))
    {
        step (row, zone, direction);
    }
    else
    {
        // Outside the source, target and depth cells the wheel moves the list by one row per
        // event, and wheel up goes towards the first route.
        scroll = juce::jlimit (0, largestScroll(), scroll - direction);
        repaint();
    }

    // The pointer has not moved, but another row may now lie under it.
    hoverAt (e.getPosition());
}

//==============================================================================
void Matrix::paintCell (juce::Graphics& g, juce::Rectangle<int> rowBox, bool rowHovered, Zone zone, const juce::String& text,
                        juce::Justification just, bool accent)
{
    auto cell = cellIn (rowBox, zone);

    if (rowHovered && hoveredZone == zone)
    {
        g.setColour (PelPalette::accent.withAlpha (0.1f));
        g.fillRoundedRectangle ((float) cell.getX(), (float) rowBox.getY() + 1.0f, (float) juce::jmax (cell.getWidth(), 0),
                                (float) juce::jmax (rowBox.getHeight() - 2, 0), 2.0f);
    }

    g.setColour (accent ? PelPalette::accent.withAlpha (rowHovered ? 1.0f : 0.72f)
                        : PelPalette::textFaint.withAlpha (rowHovered ? 0.9f : 0.5f));
    g.drawText (text, cell.getX() + 3, rowBox.getY(), juce::jmax (cell.getWidth() - 6, 0), rowBox.getHeight(), just, true);
}

void Matrix::paint (juce::Graphics& g)
{
    auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);

    g.setFont (editkit::boldFont (9.0f, 0.06f));

    auto header = headerLine();
    g.setColour (PelPalette::textFaint);
    g.drawText (juce::String::fromUTF8 ("SOURCE \xe2\x86\x92 TARGET"), header, juce::Justification::centredLeft, true);
    // The header has the same left edge and width as the rows, so cellIn() puts this label exactly
    // above the depth values.
    auto depthColumn = cellIn (header, Zone::Depth);
    g.drawText ("DEPTH", depthColumn.getX(), header.getY(), depthColumn.getWidth(), header.getHeight(),
                juce::Justification::centredRight, true);

    for (int j = 0; j < visibleRows() && scroll + j < getNumRoutes(); ++j)
    {
        const int index = scroll + j;
        const auto& r = routes[(size_t) index];
        const bool hovered = index == hoveredRow;
        auto box = rowArea (j);

        paintCell (g, box, hovered, Zone::Source, dawsession::synthModSourceName (r.source), juce::Justification::centredLeft, true);

        // The arrow is drawn in the 18 pixels that cellIn() leaves free between source and target;
        // the two must change together.
        auto sourceCell = cellIn (box, Zone::Source);
        g.setColour (juce::Colour (0xffe8ecef).withAlpha (0.45f));
        g.drawText (juce::String::fromUTF8 ("\xe2\x86\x92"), sourceCell.getRight(), box.getY(), 18, box.getHeight(),
                    juce::Justification::centred, false);

        paintCell (g, box, hovered, Zone::Target, dawsession::synthModTargetName (r.target), juce::Justification::centredLeft, true);
        paintCell (g, box, hovered, Zone::Depth, depthText (r.depth), juce::Justification::centredRight, true);
        paintCell (g, box, hovered, Zone::Remove, juce::String::fromUTF8 ("\xc3\x97"), juce::Justification::centred, false);
    }

    g.setColour (hoveredZone == Zone::AddRoute ? PelPalette::accent : PelPalette::textDim);
    g.drawText ("+ ADD ROUTE", addRouteArea(), juce::Justification::centredLeft, true);

    if (auto text = scrollText(); text.isNotEmpty())
    {
        g.setColour (PelPalette::textFaint.withAlpha (0.8f));
        g.drawText (text, bottomLine(), juce::Justification::centredRight, true);
    }
}
