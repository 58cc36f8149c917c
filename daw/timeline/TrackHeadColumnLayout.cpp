// The header column's lay-out pass: which controls a row of a given height and kind shows,
// and where; the send knobs' lines; the lone or carded output key; the master row.
#include "daw/timeline/TrackHeadColumn.h"

namespace head_layout_detail
{
    /** The vertical span of a row's area in column coordinates. */
    struct Area
    {
        juce::Component& component;
        // Both are in the column's coordinates, and the component's own y origin lies at top.
        int top, bottom;

        // A half-open overlap test: in an area from 100 to 300, a 20-pixel control at y 80 ends on
        // the edge and is out, while at y 81 its last pixel line counts as in.
        bool inView (int y, int h) const noexcept { return y + h > top && y < bottom; }

        /** Shows the control at column bounds r in this area, or hides it. */
        void place (juce::Component& control, juce::Rectangle<int> r, bool show) const
        {
            if (! show)
            {
                control.setVisible (false);
                return;
            }

            // A row's controls change parent when the row moves between the scrolling and the
            // pinned area. addChildComponent takes the control from its old parent without showing
            // it, so the new bounds are set first.
            if (control.getParentComponent() != &component)
                component.addChildComponent (control);

            // Both areas start at the column's left edge, so just y shifts: y 250 in an area whose
            // top is 200 becomes 50.
            control.setBounds (r.translated (0, -top));
            control.setVisible (true);
        }
    };

    /** A product rounded to the nearest integer in single precision. */
    int roundedProduct (int value, float factor)
    {
        return juce::roundToInt ((float) value * factor);
    }
}


bool TrackHeadColumn::anyGroup() const
{
    for (const auto& spec : specs)
        if (spec.isGroup)
            return true;

    return false;
}

juce::StringArray TrackHeadColumn::orderedIds() const
{
    juce::StringArray ids;

    for (const auto& spec : specs)
        ids.add (spec.id);

    return ids;
}

// Measures the button text in the font its look would use and adds padding. The "centred" property
// picks that padding, so layoutRow has to set it before calling here. A 20-pixel text wants 64 in
// a card and 50 alone; the second is raised to 64 if the row has the room.
int TrackHeadColumn::routeKeyWidth (juce::TextButton& key, int available) const
{
    // The font is asked for at the height the key has before this pass places it; the floor of 1
    // covers a key that has no bounds yet.
    const auto font = key.getLookAndFeel().getTextButtonFont (key, std::max (key.getHeight(), 1));
    const int textW = juce::roundToInt (font.getStringWidthFloat (key.getButtonText()));
    const int want = textW + ((bool) key.getProperties()["centred"] ? 44 : 30);

    if (want < 64)
        return std::min (available, 64);

    return std::min (std::max (available, 0), want);
}

void TrackHeadColumn::resized()
{
    relayout();
}

// The order matters: layoutRow reads the tops and bottoms of both areas, and the scroll bar takes
// its length from scrollArea, so the areas get their bounds first. Rows and specs are walked by
// one index and must stay parallel.
void TrackHeadColumn::relayout()
{
    // 1. The two areas.
    const int width = getWidth();
    const int scrollBottom = layout.scrollBottom();
    scrollArea.setBounds (0, layout.lanesTop, width, std::max (0, scrollBottom - layout.lanesTop));
    pinnedArea.setBounds (0, scrollBottom, width, std::max (0, layout.lanesBottom - scrollBottom));

    for (int i = 0; i < rows.size(); ++i)
        layoutRow (i);

    layoutMaster();
    layoutRowScrollBar();
    repaint();
}

void TrackHeadColumn::layoutRowScrollBar()
{
    constexpr int barWidth = 8;
    const int visible = scrollArea.getHeight();
    const int content = layout.ordinarySum();
    // With 300 pixels visible and 450 of rows the bar shows, and its thumb covers two thirds of
    // the track. An area of no height gets no bar, whatever the rows add up to.
    const bool overflows = visible > 0 && content > visible;

    rowScrollBar.setVisible (overflows);

    if (! overflows)
        return;

    rowScrollBar.setBounds (getWidth() - barWidth, scrollArea.getY(), barWidth, visible);
    // The limits go in before the current range, because the bar constrains the range to them.
    // Neither call notifies: a notification would reach scrollBarMoved, which can start another
    // relayout.
    rowScrollBar.setRangeLimits (0.0, (double) content, juce::dontSendNotification);
    rowScrollBar.setCurrentRange ((double) layout.scroll, (double) visible, juce::dontSendNotification);
    rowScrollBar.toFront (false);
}

void TrackHeadColumn::RowScrollListener::scrollBarMoved (juce::ScrollBar*, double start)
{
    auto& layout = column.layout;
    const int wanted = juce::roundToInt (start);

    // Moves that round to the pixel already shown stop here and cost no layout pass.
    if (wanted == layout.scroll)
        return;

    layout.scroll = wanted;
    // The wanted position is stored and then clamped, and the relayout writes the clamped value
    // back to the bar. The callback comes last, so whoever listens finds the new layout in place.
    layout.clampScroll (column.getHeight());
    column.relayout();

    if (column.onLayoutChanged != nullptr)
        column.onLayoutChanged();
}

// Works down the row with two running values: y is the next free line and rest the height still
// unspent. A block takes the smaller of its wish and rest, then moves both on. The early returns
// for return rows and low rows rely on the rectangles having been cleared and on each branch
// hiding what it doesn't place.
void TrackHeadColumn::layoutRow (int i)
{
    auto& row = *rows[i];
    const auto spec = specs[i];
    const int width = getWidth();

    // 2. The row's frame.
    const int rowTop = layout.top (i);
    const int rowH = layout.heightOf (i);
    const bool pinned = layout.pinnedCount > 0 && i >= layout.firstPinned();
    const head_layout_detail::Area area { pinned ? pinnedArea : scrollArea,
                      pinned ? pinnedArea.getY() : scrollArea.getY(),
                      pinned ? pinnedArea.getBottom() : scrollArea.getBottom() };

    // With a group present the right margin grows to 14, which keeps the controls clear of the
    // rails that paintGroupRails draws there. A 200-pixel column then gives innerW 178 and ctrlW
    // 166; without groups they are 188 and 176.
    const int margin = anyGroup() ? 14 : 4;
    const int innerW = std::max (width - margin, 8) - 8;
    const int ctrlW = innerW < 12 ? 0 : innerW - 12;
    const int hIn = std::max (rowH - 2, 3);
    const int nameH = std::min (hIn - 3, 18);
    // A row 72 high has hIn 70 and an 18-pixel name, which leaves 45; after the gap of 2 the
    // controls start 23 below the row's top with 43 to spend.
    int rest = std::max (0, hIn - nameH - 7);
    const int gap = std::min (rest, 2);
    int y = rowTop + 3 + nameH + gap;
    rest -= gap;

    // Painting skips empty rectangles, so whatever isn't set again below is not drawn, including
    // lines that have scrolled out of view.
    row.faderLineRect = row.buttonLineRect = row.sendsCardRect = row.overflowRect = {};
    row.routeKeyY = -1;
    row.sendsOverflow = 0;

    area.place (row.power, { 3, rowTop + 2, 18, 17 }, rowTop + 20 > area.top && rowTop + 1 < area.bottom);

    if (automationMode)
    {
        const int autoH = std::min (rest, 18);
        const int g = std::min (rest - autoH, 3);
        area.place (row.autoTarget, { 6, y, ctrlW, autoH }, area.inView (y, autoH));
        y += autoH + g;
        rest -= autoH + g;
    }
    else
    {
        row.autoTarget.setVisible (false);
    }

    // All knobs start hidden; the card at the end shows those on the lines that fit, so knobs on
    // cut lines need no further care.
    for (auto* knob : row.sends)
        knob->setVisible (false);

    // 3. Return rows: mute and solo in a block, pan and level beside it.
    if (spec.id.startsWith ("return:"))
    {
        // The row is itself the output key, as a button. Hiding it leaves the other controls
        // alone, because they are children of the area and not of the row.
        for (juce::Component* hidden : { (juce::Component*) &row.arm, (juce::Component*) &row.freeze,
                                         (juce::Component*) &row.width, (juce::Component*) &row })
            hidden->setVisible (false);

        if (rowH < 41)
        {
            for (juce::Component* hidden : { (juce::Component*) &row.mute, (juce::Component*) &row.solo,
                                             (juce::Component*) &row.pan, (juce::Component*) &row.gain })
                hidden->setVisible (false);

            return;
        }

        const int msH = std::min (rest, 36);
        const int msW = std::min (ctrlW, 46);
        const int g = std::min (ctrlW - msW, 3);
        const bool inView = area.inView (y, msH);

        if (inView)
            row.buttonLineRect = { 6, y, msW, msH };

        // Halves are split so that an odd pixel goes to the second control. With ctrlW 166 the
        // block is 46 wide, mute and solo get 22 each, and of the 117 pixels beside it pan takes
        // 58 and level 59.
        const int bw = std::max (0, msW - 2), bh = std::max (msH, 2) - 2;
        area.place (row.mute, { 7, y + 1, bw / 2, bh }, inView);
        area.place (row.solo, { 7 + bw / 2, y + 1, bw - bw / 2, bh }, inView);

        const int remW = ctrlW - msW - g;
        const int panW = remW / 2;
        area.place (row.pan, { 6 + msW + g, y, panW, msH }, inView);
        area.place (row.gain, { 6 + msW + g + panW, y, remW - panW, msH }, inView);

        if (inView)
            row.faderLineRect = { 6 + msW + g, y, remW, msH };

        return;
    }

    // 4. Tracks, group buses, VCAs and group members.
    const bool isVca = spec.id.startsWith ("vca:");
    const int sendCount = row.sends.size();
    const int perLine = ctrlW < 40 ? 1 : std::min (ctrlW / 40, 4);
    // Rounded up: five sends at four a line need two lines.
    const int lines = sendCount > 0 ? (sendCount + perLine - 1) / perLine : 0;

    const int flex = (rowH > 40 ? 1 : 0) + (rowH > 70 ? 1 : 0) + (automationMode ? 1 : 0);
    // The height the sends card would need with all its lines shown, held back so that taller
    // value cells don't push sends out.
    const int reserve = rowH > 70 ? 39 * lines + 3 * std::max (lines, 1) + 1 + (isVca ? 4 : 27) : 0;
    const int spare = rest - (rowH > 40 ? 27 : 0) - (rowH > 70 ? 39 : 0) - (automationMode ? 21 : 0) - reserve;
    // Shares spare height out, with at most 8 extra pixels for the value cells. A plain row 170
    // high with one line of sends has 141 left, less 27, 39 and 70, so 5 spare; halved, that makes
    // the cells 38 high.
    const int faderH = spare >= 1 && flex > 0 ? 36 + std::min (spare / flex, 8) : 36;

    // The output key stays hidden unless the last section places it, so the returns before that
    // section leave it off.
    row.setVisible (false);

    if (rowH <= 40)
    {
        for (juce::Component* hidden : { (juce::Component*) &row.mute, (juce::Component*) &row.solo, (juce::Component*) &row.arm,
                                         (juce::Component*) &row.freeze, (juce::Component*) &row.pan, (juce::Component*) &row.width,
                                         (juce::Component*) &row.gain })
            hidden->setVisible (false);

        return;
    }

    // The button line.
    {
        const int msH = std::min (rest, 24);
        const int g = std::min (rest - msH, 3);
        const bool inView = area.inView (y, msH);

        if (inView)
            row.buttonLineRect = { 6, y, ctrlW, msH };

        // Three keys take a quarter each and freeze takes the remainder, so the four fill the line
        // exactly: 167 pixels split as 41, 41, 41 and 44.
        const int w4 = std::max (0, innerW - 14);
        const int q = w4 / 4;
        const int bh = std::max (msH, 2) - 2;
        const int s = std::min (q, w4 - q);
        const int a = std::min (q, w4 - q - s);
        area.place (row.mute, { 7, y + 1, q, bh }, inView);
        area.place (row.solo, { 7 + q, y + 1, s, bh }, inView);
        area.place (row.arm, { 7 + q + s, y + 1, a, bh }, inView);
        area.place (row.freeze, { 7 + q + s + a, y + 1, w4 - q - s - a, bh }, inView);

        const bool canArm = ! spec.isGroup && ! isVca && spec.id != "master" && ! spec.id.startsWith ("return:");
        row.arm.setEnabled (canArm);

        if (! canArm)
            row.arm.setTooltip (spec.isGroup ? "Can't arm: a group bus carries its members' audio and records nothing of its own. Arm the tracks inside it."
                                             : "Can't arm: this isn't a record target.");

        // With no canFreeze callback set, a row counts as freezable.
        const bool freezable = canFreeze == nullptr || canFreeze (spec.id);
        row.freeze.setEnabled (freezable);
        row.freeze.setTooltip (freezable ? "Freeze track"
                                         : "Can't freeze: this track's output feeds another track. Freeze the bus it plays into instead.");

        y += msH + g;
        rest -= msH + g;
    }

    // The value-cell line.
    if (rowH >= 71)
    {
        const int fH = std::min (rest, faderH);
        const int g = std::min (rest - fH, 3);
        const bool inView = area.inView (y, fH);
        // Level gets what pan and width leave, so rounding opens no gap: 166 pixels split into 50,
        // 71 and 45.
        const int panW = std::min (ctrlW, head_layout_detail::roundedProduct (ctrlW, 0.3f));
        const int widW = std::min (ctrlW - panW, head_layout_detail::roundedProduct (ctrlW, 0.27f));
        area.place (row.pan, { 6, y, panW, fH }, inView);
        area.place (row.gain, { 6 + panW, y, ctrlW - panW - widW, fH }, inView);
        area.place (row.width, { 6 + ctrlW - widW, y, widW, fH }, inView);

        if (inView)
            row.faderLineRect = { 6, y, ctrlW, fH };

        y += fH + g;
        rest -= fH + g;
    }
    else
    {
        for (juce::Component* hidden : { (juce::Component*) &row.pan, (juce::Component*) &row.gain, (juce::Component*) &row.width })
            hidden->setVisible (false);

        return;
    }

    // 5. The sends card: knob lines, the hidden sends' count and the output key.
    int n = lines;
    // A line of knobs costs 42, the frame 5, the output key 23 and the count of hidden sends 19.
    // For two lines in a row that isn't a VCA, both need 112 and one line plus the count needs 89,
    // so a rest of 100 shows one line.
    const auto cardNeed = [&] (int k) { return 42 * k + 5 + (isVca ? 0 : 23) + (k < lines ? 19 : 0); };

    while (n > 0 && cardNeed (n) > rest)
        --n;

    bool overflowWanted = false;

    if (sendCount > 0)
        overflowWanted = n == 0 ? rest >= (isVca ? 24 : 47) : n < lines;

    const bool cardShown = n > 0 || overflowWanted;
    row.getProperties().set ("well", false);
    row.getProperties().set ("glass", true);
    row.getProperties().set ("noBorder", false);
    // Read by routeKeyWidth further down, so it must be set before the key is measured.
    row.getProperties().set ("centred", cardShown);

    if (cardShown)
    {
        const int cardH = 39 * n + (isVca ? 5 : 28) + 3 * std::max (n, 1) + (overflowWanted ? (n > 0 ? 19 : 16) : 0);
        const int cH = std::min (rest, cardH);

        if (area.inView (y, cH))
            row.sendsCardRect = { 6, y, ctrlW, cH };

        const int cardBottomY = y + cH;
        int placed = 0;
        int lineY = y + 4;

        if (n > 0 && y + 43 > area.top && y + 4 < area.bottom)
        {
            // Fewer sends than fit on a line spread over its full width. Four in 166 pixels get
            // cells of 41 and the first knob at x 13; a single one sits at x 76. A short last line
            // keeps the columns of the first.
            const int cellW = ctrlW / std::min (sendCount, perLine);
            const int x0 = (cellW - 26) / 2 + 6;

            for (int k = 0; k < n; ++k)
            {
                const int ky = y + 4 + 42 * k;

                if (k > 0 && ky >= area.bottom)
                    break;

                for (int l = 0; l < perLine && perLine * k + l < sendCount; ++l)
                {
                    area.place (*row.sends[perLine * k + l], { x0 + l * cellW, ky, 26, 26 }, true);
                    ++placed;
                }

                lineY = ky + 42;
            }
        }

        // Knobs skipped because their line is out of view are counted here too. That doesn't draw
        // a false count, since lineY is then outside the area as well and the test below fails.
        row.sendsOverflow = sendCount - placed;

        if (row.sendsOverflow >= 1 && lineY + 16 > area.top && lineY < area.bottom)
            row.overflowRect = { 10, lineY, ctrlW - 8, 16 };

        if (! isVca)
        {
            row.routeKeyY = cardBottomY - 26;
            row.routeKeyAreaWidth = ctrlW;
            const int kw = routeKeyWidth (row, ctrlW);
            area.place (row, { (ctrlW - kw) / 2 + 6, cardBottomY - 24, kw, 20 },
                        cardBottomY - 4 > area.top && cardBottomY - 24 < area.bottom);
        }
    }
    else if (rest >= 20 && ! isVca)
    {
        row.routeKeyAreaWidth = ctrlW;
        const int kw = routeKeyWidth (row, ctrlW);
        area.place (row, { (ctrlW - kw) / 2 + 6, y, kw, 20 }, area.inView (y, 20));
    }
}

void TrackHeadColumn::layoutMaster()
{
    // 6. The master row below the lanes, in column coordinates.
    const int width = getWidth();
    const int mh = layout.masterHeight;
    const int fw = std::max (width - 4, 20) - 20;
    const int fCtrl = fw < 12 ? 0 : fw - 12;
    const int hIn = std::max (mh - 2, 3);
    const int nameH = std::min (hIn - 3, 18);
    // A master row 63 high has 34 left after the name and 29 after the gap, so its cells are 29
    // high. In automation mode the chooser and its gap take another 22, which leaves 7.
    int rest = std::max (0, hIn - nameH - 9);
    int g = std::min (rest, 5);
    int y = layout.lanesBottom + 4 + nameH + g;
    rest -= g;

    if (automationMode)
    {
        const int h = std::min (rest, 18);
        masterAutoTarget.setBounds (12, y, fCtrl, h);
        masterAutoTarget.setVisible (true);
        y += h;
        rest -= h;
        g = std::min (rest, 4);
        y += g;
        rest -= g;
    }
    else
    {
        masterAutoTarget.setVisible (false);
    }

    if (mh >= 63)
    {
        const int lineH = std::min (rest, 30);
        masterFaderRect = { 12, y, fCtrl, lineH };
        // Pan takes 42 percent and level the remainder: 69 and 95 of 164 pixels. These bounds need
        // no shift, because the master's cells are children of the column itself.
        const int panW = std::min (fCtrl, juce::roundToInt ((float) fCtrl * 0.42f));
        masterPan.setBounds (12, y, panW, lineH);
        masterGain.setBounds (12 + panW, y, fCtrl - panW, lineH);
        masterPan.setVisible (true);
        masterGain.setVisible (true);
    }
    else
    {
        masterPan.setVisible (false);
        masterGain.setVisible (false);
        masterFaderRect = {};
    }
}
