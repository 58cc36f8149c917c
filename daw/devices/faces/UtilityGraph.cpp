/*
 * Lays out and paints a gain dial between two cards, with toggles and level meters on the left and
 * width, balance, bass and stereo displays on the right. utilFaceLayout derives the rectangles
 * from bounds and hero alone; painting, knob slots and tooltips ask for it afresh, so they agree
 * on where things are. An area left empty in the layout is skipped by its users, which is how
 * small faces drop parts. setLevels and setCorr store the running values that the painters read,
 * and neither repaints. Toggles are addressed by one index order, shared by chip, toggleLabel and
 * toggleOn.
 */
#include "UtilityGraph.h"

#include "FacePainters.h"
#include "FaceText.h"
#include "StereoFaceLamp.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour utilInk { 0xffe8ecef };
    const juce::Colour utilAmber { 0xffe8913a };
    const juce::Colour utilRed { 0xffe5564e };
    const juce::Colour utilGreen { 0xff9fcb53 };
    const juce::Colour utilDisc { 0xff1a1e21 };
    const juce::Colour utilGroove { 0xff07090b };
    const juce::String utilMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const juce::String utilDash = juce::String::charToString ((juce::juce_wchar) 0x2014);
    constexpr float utilPi = juce::MathConstants<float>::pi;

    /** p percent of w, the product taken as an unsigned 32-bit number. */
    int utilPercent (int p, int w) { return (int) ((juce::uint32) p * (juce::uint32) juce::jmax (w, 0) / 100u); }

    /** The sizes of one size class; the table holds size classes 0, 1 and 2 in that order. */
    struct UtilSizes
    {
        int marginX, marginY, gap, value, caption, scaleGap, ringGap, discMin, discMax, gainCellW;
        int leftInsetX, leftInsetY, meterGap, bandGap, chipGap, chipH, labelRow, meterW;
        int rightInsetX, rightInsetY, columnW, columnH, knobMax, deckCaption, deckValue;
    };

    // The rows are filled by position, so a field added or moved in UtilSizes must be added or
    // moved in all three rows.
    constexpr UtilSizes utilSizes[3] = {
        { 6, 4, 6, 14, 10, 9, 8, 26, 58, 66, 6, 4, 5, 4, 4, 15, 9, 9, 5, 4, 44, 60, 34, 10, 14 },
        { 10, 8, 10, 18, 12, 12, 11, 34, 84, 86, 8, 6, 8, 6, 6, 20, 11, 11, 8, 6, 52, 70, 40, 12, 16 },
        { 12, 10, 14, 22, 14, 16, 15, 46, 108, 108, 12, 10, 12, 10, 8, 26, 11, 13, 12, 10, 62, 82, 44, 14, 22 },
    };

    // Sizes that come out negative become 0, so a part without room is an empty rectangle and the
    // isEmpty tests catch it.
    juce::Rectangle<int> utilRect (int x, int y, int w, int h) { return { x, y, juce::jmax (w, 0), juce::jmax (h, 0) }; }

    /** A rectangle of that size centred in a span of x and around a centre y. */
    juce::Rectangle<int> utilCentred (int spanX, int spanW, int centreY, int w, int h)
    {
        return utilRect (spanX + (spanW - w) / 2, centreY - h / 2, w, h);
    }

    void utilLayoutLeft (UtilFaceLayout& l, const UtilSizes& s)
    {
        const auto& card = l.leftCard;
        const int lx = card.getX() + s.leftInsetX, ly = card.getY() + s.leftInsetY;
        const int wl = juce::jmax (0, card.getWidth() - 2 * s.leftInsetX), hl = juce::jmax (0, card.getHeight() - 2 * s.leftInsetY);

        // The card is filled from the bottom up: caption, then value cell, then a band for chips
        // and meters. Each step takes no more than what is left, so a low card loses band height
        // first.
        const int captionH = juce::jmin (hl, s.caption);
        l.deltaCaption = utilRect (lx, ly + hl - captionH, wl, captionH);
        const int aboveCaption = hl - captionH;
        const int cellH = juce::jmin (aboveCaption, s.value);
        l.deltaCell = utilRect (lx, ly + aboveCaption - cellH, wl, cellH);

        const int pct = utilPercent (44, wl);
        // Chips take 44% of the inner width within limits, and the meters get the rest. In class 1
        // a card of 170 px has 154 inside, so the chips are 67 wide and the meters share 154 - 67
        // - 8 = 79.
        const int p = l.sizeClass == 0 ? juce::jlimit (42, 58, pct) : juce::jlimit (54, 100, pct);
        const int chipX = wl >= p ? lx + wl - p : lx + (wl - p) / 2;
        int meterW = wl - juce::jmin (wl, p);
        meterW -= juce::jmin (meterW, s.meterGap);

        const int above = aboveCaption - cellH;
        const int bandH = above - juce::jmin (above, s.bandGap);
        const int q = juce::jmin (3 * s.chipGap + 4 * s.chipH, bandH);
        // Chips share the column evenly while that gives each at least 11 px; below that they are
        // 10 px high and the loop cuts off what passes the end. In class 0 with a band of 48 px,
        // 48 - 12 = 36 is too little, so three chips get 10 px and the last one 6.
        const int chipH = q - 3 * s.chipGap > 43 ? (q - 3 * s.chipGap) / 4 : 10;
        const int columnTop = ly + (bandH - q) / 2;
        int y = columnTop;

        // This is the order from top to bottom, which is not the order of the toggle indices.
        for (auto* chip : { &l.chipDc, &l.chipInvertLeft, &l.chipInvertRight, &l.chipMono })
        {
            const int h = juce::jmin (chipH, juce::jmax (0, columnTop + q - y));
            *chip = utilRect (chipX, y, p, h);
            y += h + s.chipGap;
        }

        const int labelH = juce::jmin (bandH, s.labelRow);
        const int gap = juce::jmin (bandH - labelH, 2);
        const int metersH = bandH - labelH - gap;

        // The meters lose 3 px at either end, so the least height of 13 leaves bars of 7 px. When
        // the test fails, labels and meters all stay empty together.
        if (metersH > 12 && meterW > 43)
        {
            l.inLabel = utilRect (lx, ly, meterW / 2, labelH);
            // The output half is given as the remainder, so an odd pixel is not lost: 79 px splits
            // into 39 and 40.
            l.outLabel = utilRect (lx + meterW / 2, ly, meterW - meterW / 2, labelH);
            const int top = ly + labelH + gap + 3, bottom = ly + bandH - 3;
            const int pair = 2 * s.meterW + 6;

            const auto place = [&] (juce::Rectangle<int> half, juce::Rectangle<int>& left, juce::Rectangle<int>& right)
            {
                const int x = half.getX() + (half.getWidth() - pair) / 2;
                left = utilRect (x, top, s.meterW, bottom - top);
                right = utilRect (x + s.meterW + 6, top, s.meterW, bottom - top);
            };

            place (l.inLabel, l.meterInLeft, l.meterInRight);
            place (l.outLabel, l.meterOutLeft, l.meterOutRight);
        }
    }

    void utilLayoutRight (UtilFaceLayout& l, const UtilSizes& s)
    {
        const auto& card = l.rightCard;
        const int rx = card.getX() + s.rightInsetX, ry = card.getY() + s.rightInsetY;
        const int wr = juce::jmax (0, card.getWidth() - 2 * s.rightInsetX), hr = juce::jmax (0, card.getHeight() - 2 * s.rightInsetY);
        const int cw = juce::jmin (wr, s.columnW), k = s.columnH;
        const bool large = l.sizeClass == 2;
        // The width column is served first; balance gets an equal width only if the card has it.
        const int balanceW = juce::jmin (wr - cw, cw);

        // The tall arrangement needs room for two rows of knobs plus a band between them: an inner
        // height of 218 px in class 1 and 254 in class 2. Lower cards and all of class 0 use the
        // arrangement after this block.
        if (l.sizeClass >= 1 && hr >= (large ? 36 : 24) + 2 * k + 54)
        {
            const int bassH = juce::jmin (hr / 3, k);
            l.bassColumn = utilRect (rx + wr - cw, ry + hr - bassH, cw, bassH);
            const int beside = wr - cw - 12;

            // Without 60 px beside the bass column the chip stays empty, and paint then leaves
            // that toggle out.
            if (beside > 59)
                l.chipBassMono = utilCentred (rx, beside, l.bassColumn.getCentreY(), juce::jmin (large ? 116 : 88, beside), s.chipH);

            int avail = hr - bassH;
            avail -= juce::jmin (avail, large ? 8 : 4);
            // What lies between the knob rows becomes the band for scope, correlation and lamp. In
            // class 2 with 360 px inside, bass takes 82, the gap 8 and the upper row 82; of the
            // remaining 188 another 8 go to a gap, so the band has 180.
            const int rowH = juce::jmin (avail / 2, k);
            l.widthColumn = utilRect (rx, ry, cw, rowH);
            l.balanceColumn = utilRect (rx + wr - balanceW, ry, balanceW, rowH);

            int restH = avail - rowH;
            const int gap = juce::jmin (restH, 8);
            const int bandTop = ry + rowH + gap;
            int bandH = restH - gap;

            if (bandH > (large ? 70 : 56))
            {
                // The lamp takes the band's foot and its height plus a gap is removed from bandH,
                // so the correlation bar placed next ends above it. A band of 180 px in class 2
                // goes down to 146.
                const int lampH = large ? 26 : 20;
                l.lamp = utilRect (rx, bandTop + bandH - lampH, wr, lampH);
                bandH = juce::jmax (0, bandH - (large ? 34 : 25));
            }

            const int corrH = juce::jmin (bandH, large ? 20 : 16);
            const int corrY = bandTop + bandH - corrH;

            if (wr >= 120)
            {
                const int cellW = juce::jmin (wr / 3, large ? 66 : 52);
                l.corrCell = utilRect (rx + wr - cellW, corrY, cellW, corrH);
                l.corrBar = utilRect (rx, corrY, wr - cellW - 6, corrH);
            }
            else
            {
                l.corrBar = utilRect (rx, corrY, wr, corrH);
            }

            int above = bandH - corrH;
            above -= juce::jmin (above, large ? 8 : 4);
            // The scope must be square, because paintGonio scales both axes by its width. A band
            // of 146 px, less 20 for the bar and 8 for the gap, leaves a side of 118 if the card
            // is that wide.
            const int side = juce::jmin (above, wr);

            if (side >= 46)
                l.scope = utilRect (rx + (wr - side) / 2, bandTop + (above - side) / 2, side, side);

            return;
        }

        // The 20 px are the correlation bar of 12 with a gap of 4 above and below, so with enough
        // height both knob rows get their full k.
        const int block = juce::jmin (2 * k + 20, hr);
        const int top = ry + (hr - block) / 2;
        const int columnH = juce::jmin (block / 2, k);
        l.widthColumn = utilRect (rx, top, cw, columnH);
        l.balanceColumn = utilRect (rx + wr - balanceW, top, balanceW, columnH);
        const int free = wr - cw - balanceW;
        const int side = juce::jmin (free, columnH);

        if (side > 29)
            l.scope = utilRect (rx + cw + (free - side) / 2, top + (columnH - side) / 2, side, side);

        int y = top + columnH, rest = block - columnH;
        // Moves down by the amount or by what is left of the block, and returns the height really
        // taken, so the rows cannot run past the block's end. With 76 px in class 0 the upper
        // columns get 38, and 4 + 12 + 4 from the other 38 leave 18 for bass.
        const auto step = [&] (int amount)
        {
            const int taken = juce::jmin (rest, amount);
            y += taken;
            rest -= taken;
            return taken;
        };

        step (4);
        // The position is kept before step moves y; used directly in the call below, y might be
        // read before or after the move, since C++ does not fix the order in which arguments are
        // evaluated.
        const int corrY = y;
        l.corrBar = utilRect (rx, corrY, wr, step (12));
        step (4);
        l.bassColumn = utilRect (rx + wr - cw, y, cw, rest);
        const int beside = wr - cw - 6;

        if (beside >= 44)
            l.chipBassMono = utilCentred (rx, beside, l.bassColumn.getCentreY(), juce::jmin (beside, 60), s.chipH);
    }

    /** A point at a clockwise angle from twelve o'clock. */
    juce::Point<float> utilPolar (juce::Point<float> c, float radius, float angle)
    {
        // Sine goes to x and the negated cosine to y because screen y points down: angle 0 is
        // straight up and a quarter turn points right. The arcs use the same angles.
        return { c.x + radius * std::sin (angle), c.y - radius * std::cos (angle) };
    }

    void utilStrokeArc (juce::Graphics& g, juce::Point<float> c, float radius, float from, float to, float width)
    {
        juce::Path arc;
        arc.addCentredArc (c.x, c.y, radius, radius, 0.0f, from, to, true);
        // Butt ends stop exactly at the given angle; rounded ones would make a level arc read too
        // high.
        g.strokePath (arc, juce::PathStrokeType (width, juce::PathStrokeType::curved, juce::PathStrokeType::butt));
    }

    juce::Font utilLabelFont (int sizeClass) { return boldFaceFont (sizeClass == 0 ? 8.0f : 9.5f, 0.14f); }

    void utilLabel (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> r, int sizeClass, juce::Colour c)
    {
        if (! r.isEmpty())
            drawFaceText (g, text, r, utilLabelFont (sizeClass), c, juce::Justification::centred);
    }

    juce::Rectangle<int> utilTip (juce::Rectangle<int> a, juce::Rectangle<int> b, int dx, int dy)
    {
        // Two empty areas must return before expanded is reached, which would otherwise grow an
        // absent part into a real hover area near the origin.
        if (a.isEmpty() && b.isEmpty())
            return {};

        return (a.isEmpty() ? b : (b.isEmpty() ? a : a.getUnion (b))).expanded (dx, dy);
    }
}

juce::Rectangle<int> UtilFaceLayout::chip (int toggle) const
{
    // The cases must follow the index order of toggleLabel and toggleOn; an unknown index gives an
    // empty rectangle, which paint skips.
    switch (toggle)
    {
        case 0: return chipMono;
        case 1: return chipInvertLeft;
        case 2: return chipInvertRight;
        case 3: return chipBassMono;
        case 4: return chipDc;
        default: return {};
    }
}

UtilFaceLayout utilFaceLayout (juce::Rectangle<int> bounds, bool hero)
{
    UtilFaceLayout l;
    const int W = bounds.getWidth(), H = bounds.getHeight();
    // Under 220 px of height the class is 0 whatever the width, and class 2 also needs hero.
    const int sizeClass = (H >= 220 && hero && W >= 560) ? 2 : ((H >= 220 && W >= 440) ? 1 : 0);
    const auto& s = utilSizes[sizeClass];
    const int wi = W - 2 * s.marginX, hi = H - 2 * s.marginY;

    // A face too small for the cards and the dial gets a layout with nothing in it. Callers
    // recognise it by the dial: a filled layout has a dial at least 52 px wide, twice the smallest
    // discMin.
    if (wi < 200 || hi < 84)
        return {};

    l.sizeClass = sizeClass;
    const int ix = bounds.getX() + s.marginX, iy = bounds.getY() + s.marginY;

    int left = 0, right = 0, rightMin = 0;

    if (sizeClass == 2)
    {
        // The fixed width ends where the percentage reaches it, so the card does not jump while
        // the face is resized: 26% of 924 is 240. The other classes join the same way, for example
        // 26% of 654 is 170.
        left = wi < 924 ? 240 : juce::jmin (utilPercent (26, wi), 400);
        right = wi < 1000 ? 300 : juce::jmin (utilPercent (30, wi), 460);
        rightMin = 148;
    }
    else if (sizeClass == 1)
    {
        left = wi < 654 ? 170 : juce::jmin (utilPercent (26, wi), 220);
        right = juce::jlimit (120, 236, utilPercent (32, wi));
        rightMin = 114;
    }
    else
    {
        left = wi < 386 ? 104 : juce::jmin (utilPercent (27, wi), 136);
        right = juce::jlimit (98, 172, utilPercent (34, wi));
        rightMin = 98;
    }

    const int leftW = juce::jmin (wi, left);
    const int rightW = juce::jmin (wi - leftW, juce::jmax (right, rightMin));
    l.leftCard = { ix, iy, leftW, hi };
    l.rightCard = { ix + wi - rightW, iy, rightW, hi };

    // The dial in the middle band.
    const int wm = wi - leftW - rightW;
    // Each gap is cut to the width that is left, so bandW cannot become negative.
    const int firstGap = juce::jmin (wm, s.gap);
    const int bandLeft = l.leftCard.getRight() + firstGap;
    const int bandW = wm - firstGap - juce::jmin (wm - firstGap, s.gap);
    const int half = bandW / 2;
    const int under = s.value + s.caption + s.gap + 2;
    // The radius is what remains after the texts underneath and the two rings around the disc,
    // bounded by height and width alike. In class 2 with 380 px of height, (380 - 52) / 2 - 31 =
    // 133, which is held to 108 if the band is wide enough.
    const int e = juce::jlimit (s.discMin, s.discMax, juce::jmin ((hi - under) / 2 - (s.scaleGap + s.ringGap), half - (s.scaleGap + s.ringGap)));
    l.discRadius = (float) e;
    l.tickRadius = (float) (e + s.scaleGap);
    l.ringRadius = (float) (e + s.scaleGap + s.ringGap);
    const int r = e + s.scaleGap + s.ringGap;
    const int hr = hi - under - 2 * r;
    // Spare height is split evenly above and below the dial and its texts. If discMin was larger
    // than the room, hr is negative, and the limit of 0 keeps the ring's top at the band's top.
    const int cx = bandLeft + half, cy = iy + r + juce::jmax (hr / 2, 0);
    l.dialCentre = { (float) cx, (float) cy };
    l.dialKnob = { cx - e, cy - e, 2 * e, 2 * e };
    l.gainCell = { cx - s.gainCellW / 2, cy + r + s.gap, s.gainCellW, s.value };
    l.gainCaption = { cx - 62, cy + r + s.gap + s.value + 2, 124, s.caption };

    // Both helpers read sizeClass and their card from l, so these must be set before the calls.
    utilLayoutLeft (l, s);
    utilLayoutRight (l, s);
    return l;
}

UtilityGraph::UtilityGraph()
{
    setOpaque (true);
    // The mouse passes through until setHero turns interception on.
    setInterceptsMouseClicks (false, false);
}

juce::String UtilityGraph::toggleLabel (int toggle)
{
    // The labels hold UTF-8 bytes, which is why they go through CharPointer_UTF8 and not the plain
    // String constructor.
    static const char* const labels[5] = { "MONO", "\xc3\x98 L", "\xc3\x98 R", "BASS MONO", "DC" };
    return juce::isPositiveAndBelow (toggle, 5) ? juce::String (juce::CharPointer_UTF8 (labels[toggle])) : juce::String();
}

juce::String UtilityGraph::signedDb (double db)
{
    // The sign is written separately from the magnitude so that a true minus sign can stand in
    // front. It is chosen before rounding: 0 gives "+0.0", while -0.04 gives a minus and "0.0".
    return (db < 0.0 ? utilMinus : juce::String ("+")) + juce::String (std::abs (db), 1);
}

juce::String UtilityGraph::corrText() const
{
    return (corr < 0.0f ? utilMinus : juce::String ("+")) + juce::String (std::abs (corr), 2);
}

juce::String UtilityGraph::deltaText() const
{
    // The first two entries are the input pair and the last two the output pair. The louder held
    // peaks are compared, so the text stays steadier than the live levels: -12 in and -9 out reads
    // "+3.0 dB". At -47 dB or less of input a dash is shown instead.
    const float in = juce::jmax (heldDb[0], heldDb[1]), out = juce::jmax (heldDb[2], heldDb[3]);
    return in > -47.0f ? signedDb (out - in) + " dB" : utilDash;
}

float UtilityGraph::ringFraction() const
{
    // Maps -48..+6 dB to 0..1, so -12 dB gives 36 / 54 = 0.667 and 0 dB gives 0.889. Tiny
    // fractions become 0, which tells paintDial to draw no arc.
    const float f = juce::jlimit (0.0f, 1.0f, (juce::jmax (levelsDb[2], levelsDb[3]) + 48.0f) / 54.0f);
    return f > 0.004f && enabled ? f : 0.0f;
}

juce::Colour UtilityGraph::ringColour() const
{
    const float level = juce::jmax (levelsDb[2], levelsDb[3]);
    // The comparisons are strict, so exactly -3 dB is still amber and exactly -6 dB still green.
    return level > -3.0f ? utilRed : (level > -6.0f ? utilAmber : (level > -12.0f ? utilGreen : utilInk));
}

bool UtilityGraph::toggleOn (int toggle) const
{
    // Same order as the labels; the range is tested before the array is read.
    const bool states[5] = { mono, invertLeft, invertRight, bassMono, dcFilter };
    return juce::isPositiveAndBelow (toggle, 5) && states[toggle];
}

void UtilityGraph::setHero (bool h)
{
    if (h == hero)
        return;

    hero = h;
    // Interception has to change together with hero, because tooltipAt answers only for a hero
    // face; setting the field alone would leave the mouse state behind.
    setInterceptsMouseClicks (hero, false);
    repaint();
}

void UtilityGraph::setLevels (float inLeft, float inRight, float outLeft, float outRight)
{
    if (! enabled)
    {
        // Levels and held peaks drop together, so no old peak falls slowly on a disabled face or
        // returns when it is enabled.
        for (int i = 0; i < 4; ++i)
            levelsDb[i] = heldDb[i] = -120.0f;

        return;
    }

    const float levels[4] = { inLeft, inRight, outLeft, outRight };

    for (int i = 0; i < 4; ++i)
    {
        levelsDb[i] = levels[i];
        // A peak is held by falling 0.4 dB per call, so the speed depends on how often this is
        // called: from 0 dB to -48 takes 120 calls. The result is never below the level just
        // stored.
        heldDb[i] = juce::jmax (levels[i], heldDb[i] - 0.4f);
    }
}

void UtilityGraph::setCorr (float c)
{
    if (! enabled)
    {
        // Full agreement with no warning is the resting state. The hold count is cleared along
        // with the flag, so a warning cannot carry over into the next enabled spell.
        corr = 1.0f;
        phaseWarn = false;
        phaseHoldTicks = 0;
        return;
    }

    // The limit matters to paintCorrBar, which turns the value straight into a bar length.
    corr = juce::jlimit (-1.0f, 1.0f, c);
    phaseLampStep (corr, phaseWarn, phaseHoldTicks);
}

UtilFaceLayout UtilityGraph::layout() const { return utilFaceLayout (getLocalBounds(), hero); }

juce::Array<FaceSlot> UtilityGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();
    const auto& s = utilSizes[l.sizeClass];

    for (const auto& key : deckKeys)
    {
        if (key == "gain_db")
        {
            // The last two rectangles are left empty because paintDial draws the gain's value and
            // caption itself.
            if (l.dialKnob.getWidth() >= 12)
                slots.add ({ key, deckCaptionOfKey (*this, key), l.dialKnob, {}, {} });

            continue;
        }

        // A key with no place on this face ends up with an empty column and gets no slot; so does
        // a known key whose column found no room.
        const auto column = key == "width" ? l.widthColumn : (key == "balance" ? l.balanceColumn : (key == "bass_mono_hz" ? l.bassColumn : juce::Rectangle<int>()));

        if (column.getWidth() >= 1 && column.getHeight() >= 1)
            slots.add (faceColumn (key, deckCaptionOfKey (*this, key), column, s.knobMax, s.deckCaption, s.deckValue));
    }

    return slots;
}

void UtilityGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);

    const auto l = layout();

    // Only the background is drawn when the layout came back empty.
    if (l.dialKnob.getWidth() < 12)
        return;

    const float a = enabled ? 1.0f : 0.4f;
    const bool compact = l.sizeClass == 0;

    for (const auto& card : { l.leftCard, l.rightCard })
        paintGlassCard (g, card.reduced (4, 2));

    utilLabel (g, "IN", l.inLabel, l.sizeClass, PelPalette::textFaint);
    utilLabel (g, "OUT", l.outLabel, l.sizeClass, PelPalette::textFaint.withMultipliedAlpha (a));

    const juce::Rectangle<int> meters[4] = { l.meterInLeft, l.meterInRight, l.meterOutLeft, l.meterOutRight };

    // The ladders cover the same -48..+6 dB as the ring around the dial, so the two can be read
    // against each other.
    for (int i = 0; i < 4; ++i)
        if (! meters[i].isEmpty())
            paintLadderV (g, meters[i], levelsDb[i], heldDb[i], -48.0, 6.0, false, enabled);

    if (! l.deltaCell.isEmpty())
    {
        paintFaceCell (g, l.deltaCell, deltaText(), enabled, false);
        utilLabel (g, juce::String (juce::CharPointer_UTF8 ("IN \xe2\x86\x92 OUT \xc2\xb7 PEAK")), l.deltaCaption, l.sizeClass,
                   PelPalette::textFaint);
    }

    paintDial (g, l, a);

    if (! l.scope.isEmpty())
        paintGonio (g, l.scope, compact, a);

    if (! l.corrBar.isEmpty())
        paintCorrBar (g, l.corrBar, compact);

    if (! l.corrCell.isEmpty())
        paintFaceCell (g, l.corrCell, corrText(), enabled, false);

    if (! l.lamp.isEmpty())
        paintLamp (g, l.lamp, compact, a);

    // The chips are painted here only without a deck, and those the layout left empty are skipped.
    if (! deckOn)
    {
        const auto font = boldFaceFont (compact ? 8.0f : 9.5f, 0.12f);

        for (int t = 0; t < 5; ++t)
        {
            const auto chip = l.chip (t);

            if (chip.isEmpty())
                continue;

            const bool on = toggleOn (t);
            g.setColour (on ? PelPalette::accent.withAlpha (0.9f * a) : PelPalette::panelHi);
            g.fillRoundedRectangle (chip.toFloat(), 2.0f);
            g.setColour (juce::Colours::black.withAlpha (0.6f));
            g.drawRoundedRectangle (chip.toFloat().reduced (0.5f), 2.0f, 1.0f);
            drawFaceText (g, toggleLabel (t), chip, font, on ? PelPalette::bg : PelPalette::textDim, juce::Justification::centred);
        }
    }

    // The slots go last, over the dial and the cards.
    paintFaceSlots (g, *this, faceSlots(), enabled);
}

void UtilityGraph::paintDial (juce::Graphics& g, const UtilFaceLayout& l, float a)
{
    const auto c = l.dialCentre;
    const float E = l.discRadius, T = l.tickRadius, R = l.ringRadius;
    const bool small = l.sizeClass == 0;
    const float m = small ? 4.0f : 6.0f;
    const float discR = E + (small ? 5.0f : 8.0f);
    // The scale runs clockwise for 270 degrees from the lower left to the lower right; its middle,
    // 2 pi, is twelve o'clock.
    const float start = 1.25f * utilPi, end = 2.75f * utilPi;

    g.setColour (utilDisc);
    g.fillEllipse (c.x - discR, c.y - discR, 2.0f * discR, 2.0f * discR);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.drawEllipse (c.x - discR, c.y - discR, 2.0f * discR, 2.0f * discR, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.05f));

    for (int k = 0; k < 48; ++k)
    {
        const float angle = (float) k / 48.0f * 2.0f * utilPi;
        g.drawLine (juce::Line<float> (utilPolar (c, E + 2.0f, angle), utilPolar (c, discR - 1.0f, angle)), 1.0f);
    }

    for (int j = 0; j <= 12; ++j)
    {
        // Thirteen ticks stand 22.5 degrees apart. Tick 6 falls at twelve o'clock and is the
        // strongest, and each third tick is longer.
        const float angle = start + (float) j * (1.5f * utilPi / 12.0f);
        const bool major = j % 3 == 0;
        const float alpha = j == 6 ? 1.0f : (major ? 0.6f : 0.28f);
        g.setColour (PelPalette::text.withMultipliedAlpha (alpha * a));
        const float length = major ? m : (small ? 2.0f : 3.0f);
        g.drawLine (juce::Line<float> (utilPolar (c, T, angle), utilPolar (c, T + length, angle)), j == 6 ? 1.6f : 1.1f);
    }

    if (l.sizeClass == 2)
    {
        // 0.7071 is the sine and cosine of 45 degrees, which puts the two words diagonally below
        // the centre, just outside the ends of the ring.
        const float d = (R + 16.0f) * 0.7071f;
        const auto font = boldFaceFont (9.0f, 0.1f);
        drawFaceText (g, "CUT", juce::Rectangle<float> (c.x - d - 26.0f, c.y + d - 6.0f, 52.0f, 12.0f).toNearestInt(), font,
                      utilAmber.withAlpha (0.75f * a), juce::Justification::centred);
        drawFaceText (g, "BOOST", juce::Rectangle<float> (c.x + d - 26.0f, c.y + d - 6.0f, 52.0f, 12.0f).toNearestInt(), font,
                      PelPalette::accent.withAlpha (0.75f * a), juce::Justification::centred);
    }

    g.setColour (utilGroove);
    // These angles are start and end widened by 0.02 rad, and the stroke is 4 px wider, so a dark
    // rim shows all round the track drawn over it.
    utilStrokeArc (g, c, R, 3.906991f, 8.65938f, m + 4.0f);
    g.setColour (juce::Colours::white.withAlpha (0.132f));
    utilStrokeArc (g, c, R, start, end, m);

    const float f = ringFraction();

    if (f > 0.0f)
    {
        const auto colour = ringColour();
        // 0 dB gives 0.889 of the sweep, or 240 of 270 degrees. The wide faint arc goes down first
        // as a halo, with the solid one on top.
        const float to = start + f * 1.5f * utilPi;
        g.setColour (colour.withAlpha (0.22f * a));
        utilStrokeArc (g, c, R, start, to, m + 4.0f);
        g.setColour (colour.withAlpha (a));
        utilStrokeArc (g, c, R, start, to, m);
    }

    // The held peak uses the mapping of ringFraction; keep the two alike, or the tick would no
    // longer line up with the arc. setLevels keeps the peak at or above the level, so the tick
    // sits at the arc's end or beyond it.
    const float fh = juce::jlimit (0.0f, 1.0f, (juce::jmax (heldDb[2], heldDb[3]) + 48.0f) / 54.0f);

    if (fh > 0.004f && enabled)
    {
        const float angle = start + fh * 1.5f * utilPi;
        g.setColour (utilInk.withAlpha (0.95f * a));
        utilStrokeArc (g, c, R, angle - 0.012f, angle + 0.012f, m + 2.0f);
    }

    if (! small)
    {
        // The direction of 0 dB on the ring: 225 + 240 degrees is 105 degrees from twelve o'clock,
        // whose sine is 0.9659 and negated cosine 0.2588. A change to the -48..+6 range or the
        // sweep needs a new pair here.
        const juce::Point<float> dir (0.96592563f, 0.2588198f);
        g.setColour (PelPalette::textFaint.withAlpha (0.8f));
        g.drawLine (juce::Line<float> (c + dir * (R + 5.0f), c + dir * (R + 9.0f)), 1.0f);
        drawFaceText (g, "0", juce::Rectangle<float> (c.x + (R + 16.0f) * dir.x - 8.0f, c.y + (R + 16.0f) * dir.y - 6.0f, 16.0f, 12.0f).toNearestInt(),
                      juce::Font (8.0f), PelPalette::textFaint, juce::Justification::centred);
    }

    // With the deck on, the gain slot from faceSlots takes the dial's place. Here -24..+24 dB maps
    // to 0..1, so 0 dB is 0.5 and -6 dB is 0.375.
    if (! deckOn)
        hw::knob (g, l.dialKnob.reduced (3).toFloat(), (float) juce::jlimit (0.0, 1.0, (gainDb + 24.0) / 48.0),
                  gainDb < 0.0 ? utilAmber : PelPalette::accent, enabled, 0.5f, false);

    // The deck's own text is used if a function for it is set; otherwise the gain field is
    // formatted here.
    const auto gainText = deckOn && deckValueText ? deckValueText ("gain_db") : signedDb (gainDb) + " dB";
    paintFaceCell (g, l.gainCell, gainText, enabled, false);

    juce::Font captionFont (l.sizeClass == 2 ? 10.0f : (l.sizeClass == 1 ? 9.0f : 8.0f));
    captionFont.setExtraKerningFactor (0.12f);
    if (! l.gainCaption.isEmpty())
        drawFaceText (g, small ? juce::String ("GAIN") : juce::String (juce::CharPointer_UTF8 ("GAIN \xc2\xb7 DB")), l.gainCaption,
                      captionFont, PelPalette::textFaint, juce::Justification::centred);
}

void UtilityGraph::paintGonio (juce::Graphics& g, juce::Rectangle<int> r, bool compact, float a)
{
    const auto rf = r.toFloat();
    g.setColour (utilGroove.withAlpha (0.55f));
    g.fillRect (rf);
    g.setColour (utilInk.withAlpha (0.1f));
    g.drawLine (rf.getCentreX(), rf.getY(), rf.getCentreX(), rf.getBottom(), 1.0f);
    g.drawLine (rf.getX(), rf.getCentreY(), rf.getRight(), rf.getCentreY(), 1.0f);
    g.setColour (utilInk.withAlpha (0.16f));
    g.drawLine (rf.getX(), rf.getY(), rf.getRight(), rf.getBottom(), 1.0f);
    g.drawLine (rf.getX(), rf.getBottom(), rf.getRight(), rf.getY(), 1.0f);

    {
        juce::Graphics::ScopedSaveState state (g);
        // Loud points can land outside: both channels at 1 give a mid of 1.414, which is 0.88 of
        // the width from the centre, where the edge is at 0.5. The clip ends with this block, so
        // letters and frame are drawn unclipped.
        g.reduceClipRegion (r);
        const float w = rf.getWidth(), cx = rf.getCentreX(), cy = rf.getCentreY();

        // The count is limited to scopePoints, so the index stays below it whatever scopeCount
        // holds.
        for (int k = 0; k < juce::jlimit (0, scopePoints, scopeCount); ++k)
        {
            // Left and right are turned by 45 degrees into side and mid. Equal channels give a
            // side of 0 and a vertical line, opposite ones a horizontal line, and a single channel
            // falls on one of the diagonals.
            const float side = (scopeLeft[k] - scopeRight[k]) * 0.7071f, mid = (scopeLeft[k] + scopeRight[k]) * 0.7071f;
            // Points further out are brighter, from 0.1 at the centre up to 0.7, before the
            // dimming by a.
            g.setColour (utilInk.withAlpha (a * juce::jmin ((std::abs (side) + std::abs (mid)) * 0.55f + 0.1f, 0.7f)));
            g.fillRect (cx + 0.62f * side * w - 1.0f, cy - 0.62f * mid * w - 1.0f, 2.0f, 2.0f);
        }
    }

    if (! compact)
    {
        juce::Font font (7.5f);
        drawFaceText (g, "L", { r.getX() + 3, r.getY() + 2, 10, 10 }, font, utilInk.withAlpha (0.45f), juce::Justification::centred);
        drawFaceText (g, "R", { r.getRight() - 13, r.getY() + 2, 10, 10 }, font, utilInk.withAlpha (0.45f), juce::Justification::centred);
    }

    g.setColour (juce::Colours::white.withAlpha (0.11f));
    g.drawRect (r, 1);
}

void UtilityGraph::paintCorrBar (juce::Graphics& g, juce::Rectangle<int> r, bool compact)
{
    paintFaceCell (g, r, {}, true, false);
    const float x = (float) r.getX(), y = (float) r.getY(), w = (float) r.getWidth(), h = (float) r.getHeight();
    const float cx = x + w / 2.0f, d = w * 0.5f - 6.0f;
    g.setColour (utilRed.withAlpha (0.1f));
    // The width d + 3 is half the bar less 3, so the red tint ends exactly at the centre line.
    g.fillRect (x + 3.0f, y + 3.0f, d + 3.0f, h - 6.0f);
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.fillRect (cx - 0.5f, y + 3.0f, 1.0f, h - 6.0f);
    // The bar grows from the centre towards either side. At a width of 100 and a correlation of
    // -0.5, d is 44 and the end lies 22 px left of the centre; jmin and abs below keep the
    // rectangle's width positive.
    const float end = cx + corr * d;
    // Red below 0, amber from 0 up to 0.2, and the neutral colour from there on.
    const auto colour = corr < 0.0f ? utilRed : (corr < 0.2f ? utilAmber : utilInk);
    g.setColour (colour.withAlpha (enabled ? 0.85f : 0.35f));
    g.fillRect (juce::jmin (cx, end), y + 5.0f, std::abs (end - cx), h - 10.0f);

    if (! compact)
    {
        const juce::Rectangle<int> span (r.getX() + 6, r.getY(), r.getWidth() - 12, r.getHeight());
        juce::Font font (7.5f);
        drawFaceText (g, utilMinus + "1", span, font, PelPalette::textFaint.withAlpha (0.8f), juce::Justification::centredLeft);
        drawFaceText (g, "+1", span, font, PelPalette::textFaint.withAlpha (0.8f), juce::Justification::centredRight);
    }
}

void UtilityGraph::paintLamp (juce::Graphics& g, juce::Rectangle<int> r, bool compact, float a)
{
    // The warning is only read here; setCorr advances it, so repainting more often does not
    // shorten the hold.
    paintPhaseLamp (g, r, phaseWarn, enabled, a, compact ? 8.0f : 9.5f);
}

juce::String UtilityGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();

    if (l.dialKnob.getWidth() <= 11)
        return {};

    const auto tip = [] (const char* title, const char* body) { return juce::String (title) + "\n" + juce::String (body); };

    // The hover area grows by 12 px up and down, which takes in part of the label above the
    // meters.
    if (utilTip (l.meterInLeft, l.meterInRight, 4, 12).contains (p))
        return tip ("In", "The level arriving at this Utility, left and right, with a peak-hold tick. This is the device's own "
                          "input, not the track's - put the Utility later in the chain and this reads what the devices before it left.");

    if (utilTip (l.meterOutLeft, l.meterOutRight, 4, 12).contains (p))
        return tip ("Out", "The level leaving the Utility. Everything between the two pairs - the trim, the polarity flips, the "
                           "width, bass mono and the balance - is the difference you see here.");

    if (utilTip (l.deltaCell, l.deltaCaption, 0, 0).contains (p))
        return tip ("In to out", "The peak the Utility added or removed, in dB. With nothing but a trim dialled it reads the trim "
                                 "back; with the width or balance moved it also carries what those did to the peak.");

    if (l.dialKnob.getHeight() > 0)
    {
        // The dial is tested as a circle, out to 12 px past the ring. That reaches the top edge of
        // the gain cell in classes 0 and 1, where the gap is smaller, and the dial wins there
        // because it is tested first. The tick radius divides the gain tip from the ring tip.
        const float distance = p.toFloat().getDistanceFrom (l.dialCentre);

        if (distance <= l.ringRadius + 12.0f)
            return distance > l.tickRadius
                       ? tip ("Output ring", "The level leaving the Utility, swept around the dial from -48 dB to +6, with a held "
                                             "tick at the recent peak. Amber past -6 dB and red past -3, so a trim that is pushing "
                                             "the output hot shows on the knob you are turning.")
                       : tip ("Gain", "The trim, plus or minus 24 dB. Twelve o'clock is untouched; the scale around the bezel is "
                                      "the dB you are asking for and the ring outside it is what you are getting.");
    }

    if (utilTip (l.gainCell, l.gainCaption, 0, 0).contains (p))
        return tip ("Gain", "The trim in dB. Drag the knob, or double-click it to type a value.");

    if (l.scope.contains (p))
        return tip ("Vectorscope", "The Utility's own output as a stereo image: a vertical line is mono, a round cloud is wide, a "
                                   "horizontal smear is out of phase. Fed after everything this device does, so the width and "
                                   "the polarity keys move it.");

    if (! l.corrBar.isEmpty() && l.corrBar.expanded (0, 4).contains (p))
        return tip ("Correlation", "How much the two channels agree after the Utility, -1 (anti-phase) to +1 (mono). Below zero "
                                   "the mix will lose level when it is folded down.");

    if (! l.corrCell.isEmpty() && l.corrCell.expanded (0, 4).contains (p))
        return tip ("Correlation", "The correlation as a number.");

    if (l.lamp.contains (p))
        return tip ("Mono safe", "Lit while the output survives a mono fold-down: its correlation over the last third of a second "
                                 "is at or above 0. It turns red and reads PHASE when the two channels are fighting - usually "
                                 "one polarity key, or the width pushed too far - and holds for half a second.");

    return {};
}

// Asks with the current mouse position, while zoneTipAt takes a point from its caller; both give
// the same text for the same point.
juce::String UtilityGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String UtilityGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

}
