/*
 * Lays out, paints and describes the text parts of the EQ graph: the readout cards beside the
 * nodes, the agent line, the reference and match overlay, the head row of shapes and channels, and
 * the foot. Geometry comes from const layout methods that are recomputed on demand, and the
 * painters and tooltipAt both call them, so what is drawn and what answers the mouse stay in step.
 * A part with no room or no purpose comes back as an empty rectangle or empty text, and the code
 * that uses it tests for that. State such as the selection, running drags and switches is read
 * from EqGraph members and is not changed here.
 */
#include "EqGraph.h"

#include "EqGraphText.h"
#include "FacePainters.h"
#include "FaceReadouts.h"

#include "daw/devices/EqLaw.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    // Built through CharPointer_UTF8 because JUCE's plain const char* constructor expects ASCII,
    // and these are multi-byte characters.
    const juce::String eqMinus (juce::CharPointer_UTF8 ("\xe2\x88\x92"));
    const juce::String eqDash (juce::CharPointer_UTF8 ("\xe2\x80\x94"));

    // The sign comes from v and the digits from its magnitude, so -2.5 shows one minus sign and
    // 2.5, and zero reads "+0.0".
    juce::String signedOneDecimal (double v)
    {
        return (v >= 0.0 ? juce::String ("+") : eqMinus) + juce::String (std::abs (v), 1);
    }

    // Indexed by the same number as kEqShapes and the layout's shape cells, so the order must
    // match theirs. These strings go through the plain const char* constructor of juce::String, so
    // keep them ASCII.
    const char* const shapeTips[8] = {
        "Peak\nA bell: boosts or cuts around its frequency. Q sets how wide.",
        "Notch\nCuts its frequency away completely, for a ring or a hum. Q sets how wide.",
        "Low shelf\nLifts or lowers everything below its frequency.",
        "High shelf\nLifts or lowers everything above its frequency.",
        "High pass\nCuts away the lows below its frequency. Its slope and Q shape the corner.",
        "Low pass\nCuts away the highs above its frequency. Its slope and Q shape the corner.",
        "Band pass\nKeeps only a band around its frequency. Q sets how wide.",
        "Tilt\nTips the whole spectrum about its frequency: the top up by its gain and the bottom down by it, or the other way."
    };

    // Shares its index with channelWords, kEqChannels and the layout's channel cells; reordering
    // one alone would put the wrong tip or highlight on a cell.
    const char* const channelTips[5] = {
        "Stereo\nThe selected band works on both sides at once.",
        "Mid\nThe selected band works on what is in the centre only.",
        "Side\nThe selected band works on what is in the sides only - air or width without touching the centre.",
        "Left\nThe selected band works on the left channel only.",
        "Right\nThe selected band works on the right channel only."
    };

    const char* const channelWords[5] = { "STEREO", "MID", "SIDE", "L", "R" };

    /** The row's font height, made smaller where the text would not fit the row's width. */
    float fittedRowFont (const juce::String& text, juce::Rectangle<int> row, float height, bool bold)
    {
        // Text width is taken to grow in proportion to font height, so one measurement is enough.
        // With 4 px of padding, text needing 100 px at height 15 in a 60 px row gets height 9; the
        // result of shrinking does not go below 6.
        const auto width = juce::Font (height, bold ? juce::Font::bold : juce::Font::plain).getStringWidthFloat (text) + 4.0f;
        return width > (float) row.getWidth() && width > 0.0f ? juce::jmax (6.0f, height * (float) row.getWidth() / width) : height;
    }
}

//==============================================================================
juce::String EqGraph::gainLabel (double db)  { return hud::gainLabel (db); }
juce::String EqGraph::freqLabel (double hz)  { return hud::freqLabel (hz); }

juce::String EqGraph::widthValue (const Band& b)
{
    // The corner counts as peaked only above 1.005, so a Q that displays as 1.00 still reads
    // "flat". A cut of 6 dB/oct skips this test and ends at the dash below.
    if (isCut (b.shape) && b.slope > 6)
        return b.q > 1.005 ? "peaked" : "flat";

    if (b.shape == "peak" || b.shape == "notch" || b.shape == "bandpass")
    {
        // Bandwidth in octaves is 2/ln 2 times asinh(1/(2Q)), where the Q in the formula is the
        // band's q times 0.7071. For q = 1.0 that is 2.885 * asinh(0.7071), about 1.9 octaves; a
        // higher q gives a smaller number.
        const auto n = 2.8853900817779268 * std::asinh (1.0 / (b.q * 0.7071067811865476 * 2.0));
        return juce::String (n, 1) + " oct";
    }

    return eqDash;
}

// The order is fixed as Q, width, scale, output, because paintFoot picks the pairs by index. With
// no band selected the first two show dashes, while scale and output belong to the whole EQ and
// keep their values.
std::array<std::pair<juce::String, juce::String>, 4> EqGraph::footCellTexts() const
{
    std::array<std::pair<juce::String, juce::String>, 4> t;

    if (const auto si = selectedIndex(); si >= 0)
    {
        const auto& b = bands.getReference (si);
        t[0] = { "Q", hasQ (b) ? juce::String (b.q, 2) : eqDash };
        t[1] = { isCut (b.shape) ? "CORNER" : "WIDTH", widthValue (b) };
    }
    else
    {
        t[0] = { "Q", eqDash };
        t[1] = { "WIDTH", eqDash };
    }

    t[2] = { "SCALE", juce::String (juce::roundToInt (scale * 100.0)) + "%" };
    t[3] = { "OUTPUT", gainLabel (outputDb) };
    return t;
}

EqFootLayout EqGraph::layoutFoot() const
{
    const auto l = layout();
    EqFootLayout f;
    // The foot, scale and output areas are copied over unchanged so that tooltipAt can treat them
    // in one table with the words placed below.
    f.foot = l.foot;
    f.scale = l.scaleCell;
    f.output = l.outputCell;

    const auto row = l.buttonRow;
    const auto b = l.footFont;
    // Gap, height and word widths all derive from the foot font, so the row scales as one. The
    // height is capped at the row's own and centred in it.
    const int G = juce::jmax (2, juce::roundToInt (0.35f * b));
    const int H = juce::jmin (juce::roundToInt (2.2f * b), row.getHeight());
    const int top = row.getY() + (row.getHeight() - H) / 2;
    // Estimates a word's width from its letter count without measuring it: with a font of 10, a
    // 3-letter word gets 38 px, a 5-letter word 53 and an 8-letter word 75.
    const auto W = [b] (int n) { return juce::roundToInt ((float) n * 0.74f * b + 1.6f * b); };

    int x = row.getX(), free = row.getWidth();

    // Hands out space from left to right. A word that does not fit gets an empty rectangle and
    // uses nothing, so a shorter one after it may still be placed: with 60 px free and a font of
    // 10, ANALYZER (75) is left out but HOLD (46) goes in.
    const auto place = [&] (int w)
    {
        if (free < w || w <= 0)
            return juce::Rectangle<int>();

        const juce::Rectangle<int> r (x, top, w, H);
        // The gap is cut to whatever is left after the word, which keeps free from going negative
        // at the end of the row.
        const auto used = w + juce::jmin (G, free - w);
        x += used;
        free -= used;
        return r;
    };

    f.analyzer = place (W (8));
    f.hold = place (W (4));
    f.piano = place (W (5));

    // M/S takes up room only when there is a side spectrum, so a source without one leaves more
    // for the words after it.
    if (sideSpectrum.size() > 1)
        f.midSide = place (W (3));

    if (! refBands.isEmpty())
    {
        // MATCH is offered only where REF fits too and, once matching is on, APPLY as well.
        // Otherwise the proposal could be switched on with no word to apply it, so REF is placed
        // alone.
        if (free >= W (5) + W (3) + 2 * G + (showMatch ? W (5) : 0))
        {
            f.ref = place (W (3));
            f.match = place (W (5));

            if (showMatch)
            {
                // AMT is the first to give way: it is placed only if APPLY still fits after it.
                if (free >= W (8) + W (5) + G)
                    f.amount = place (W (8));

                f.apply = place (W (5));
            }
        }
        else
        {
            f.ref = place (W (3));
        }
    }

    return f;
}

//==============================================================================
bool EqGraph::readoutsFit() const
{
    // This one size limit gates the cards, the agent line and their tooltips together, so none of
    // them answers the mouse while it is not drawn.
    const auto p = plotRect();
    return p.getWidth() >= 190 && p.getHeight() >= 74;
}

// Computes one band's card from its node position. The selected and unselected layouts differ, so
// callers must pass the same isSelected for painting and for hit tests.
EqGraph::Readout EqGraph::layoutReadout (const Band& b, bool isSelected) const
{
    const auto plot = plotRect();
    const auto at = nodePos (b);
    const int cellWidths[1] = { 38 };
    // The solo cell is asked for only on the selected band and only when an onSolo handler is set.
    const int cells = isSelected && onSolo ? 1 : 0;
    // The last argument enlarges the card with the plot, from 1.0 at a height of 170 or less up to
    // 1.9; a height of 255 gives 1.5.
    const auto s = hud::stackLayout (plot, at.x, at.y, b.gain >= 0.0 || isCut (b.shape), isSelected, cellWidths, cells,
                                     90, 0, juce::jlimit (1.0f, 1.9f, (float) plot.getHeight() / 170.0f));
    Readout r;
    r.card = s.card;
    r.freqRow = s.rows[0];
    r.secondRow = s.rows[1];

    // The cell stays empty when the stack made none, which is why painting and tooltips test
    // soloCell.isEmpty() first.
    if (s.cellCount > 0)
        r.soloCell = s.cells[0];

    // A cut shows its slope in the row where other shapes show their gain, so the two areas are
    // the same rectangle.
    if (isCut (b.shape))
        r.slopeCell = r.secondRow;

    r.rowFonts[0] = s.rowFonts[0];
    r.rowFonts[1] = s.rowFonts[1];
    r.cellFont = s.cellFont;
    return r;
}

// Returns indices into bands, not ids, so the result is stale once bands are added, removed or
// reordered.
std::vector<int> EqGraph::bandsByFreq() const
{
    std::vector<int> order;

    for (int i = 0; i < bands.size(); ++i)
        order.push_back (i);

    // The stable sort keeps bands of equal frequency in their array order, so which of their cards
    // wins does not vary between repaints.
    std::stable_sort (order.begin(), order.end(),
                      [this] (int a, int b) { return bands.getReference (a).freq < bands.getReference (b).freq; });
    return order;
}

// Chooses greedily which cards to show: the selected band first, then the rest from low to high
// frequency, each kept only if it is clear of those already taken. Where two unselected cards
// collide, the lower band therefore wins.
std::vector<int> EqGraph::visibleReadouts() const
{
    std::vector<int> shown;

    if (! readoutsFit())
        return shown;

    std::vector<juce::Rectangle<int>> taken;
    const auto si = selectedIndex();

    if (si >= 0)
    {
        shown.push_back (si);
        taken.push_back (layoutReadout (bands.getReference (si), true).card);
    }

    for (auto i : bandsByFreq())
    {
        if (i == si)
            continue;

        const auto card = layoutReadout (bands.getReference (i), false).card;
        // Cards need 3 px between them sideways or 1 px up and down. Two cards on the same height
        // with a gap of 2 px count as touching; with 3 px both stay.
        const bool touches = std::any_of (taken.begin(), taken.end(), [&] (juce::Rectangle<int> t)
                                          { return t.expanded (3, 1).intersects (card); });

        if (touches)
            continue;

        shown.push_back (i);
        taken.push_back (card);
    }

    return shown;
}

juce::Point<int> EqGraph::hoverInt() const
{
    // A point far outside the component makes every hover test fail, so nothing lights up as the
    // mouse passes over it in a drag. The dragged control stays lit through its own flag, such as
    // cellDrag or scaleDrag.
    if (anyDragRunning())
        return { -10000, -10000 };

    return hover.roundToInt();
}

// Tells whether to show the preview of a band that could be added at the mouse. Each test rules
// out a place or moment where the pointer already means something else.
bool EqGraph::ghostVisible() const
{
    if (! mouseInside || ! onAdd || onZoom || dragIndex >= 0 || cellDrag != 0 || scaleDrag || outputDrag)
        return false;

    // Catches a button held down that has not set any of the drag flags above.
    if (juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown())
        return false;

    const auto h = hover.roundToInt();

    if (! plotRect().contains (h) || hitNode (hover) >= 0)
        return false;

    // Only the selected band's card blocks the ghost; the other cards let it through.
    if (const auto si = selectedIndex(); si >= 0 && readoutsFit())
        if (layoutReadout (bands.getReference (si), true).card.contains (h))
            return false;

    return true;
}

//==============================================================================
juce::Font EqGraph::agentFont() const
{
    // The 220 px limit is repeated in layoutAgentLine and paintAgentLine. Change them together, or
    // the text will no longer match the row it was measured for.
    return juce::Font (plotRect().getHeight() < 220 ? 9.5f : 12.0f);
}

// Places tag, text and undo word in one row at the top of the plot. An empty text means there is
// no line to show, either because the agent's band is not found or because the plot is too small.
EqGraph::AgentLine EqGraph::layoutAgentLine() const
{
    AgentLine a;
    const auto i = indexForOcc (agentBand);

    if (i < 0 || ! readoutsFit())
        return a;

    const auto& b = bands.getReference (i);
    const auto plot = plotRect();
    const bool compact = plot.getHeight() < 220;

    // Ids count from zero, so the band with id 0 is announced as "band 1".
    a.text = "band " + juce::String (b.id + 1) + " to " + gainLabel (b.gain) + " at " + freqLabel (b.freq) + "  ("
             + signedOneDecimal (agentDelta) + " dB)";

    const int h = compact ? 13 : 16;
    const int top = plot.getY() + 6;
    a.tag = { plot.getX() + 12, top, juce::jmin (plot.getWidth() - 24, compact ? 40 : 48), h };
    const int free = plot.getWidth() - 24 - a.tag.getWidth();
    const int natural = (int) std::ceil (agentFont().getStringWidthFloat (a.text)) + 10;
    // With undo available, 52 px are held back from the text. In a compact plot 300 px wide the
    // tag takes 40 and leaves 236, so the text gets at most 184 and UNDO its full 46. At the
    // minimum plot width of 190 the text still has at least 66.
    const int textW = juce::jmin (natural, onAgentUndo ? free - 52 : free);
    a.textArea = { a.tag.getRight(), top, juce::jmax (0, textW), h };

    if (onAgentUndo)
        a.undo = { a.textArea.getRight(), top, juce::jmax (0, juce::jmin (free - textW, 46)), h };

    return a;
}

void EqGraph::paintAgentLine (juce::Graphics& g, juce::Rectangle<int> plot)
{
    const auto a = layoutAgentLine();

    if (a.text.isEmpty())
        return;

    const auto s = plot.getHeight() < 220 ? 9.5f : 12.0f;
    const juce::Colour amber (0xffe8913a);
    hud::glyphs (g, a.tag, "AGENT", amber, 0.82f * s, true, juce::Justification::centredLeft);

    g.setFont (agentFont());
    g.setColour (amber.withAlpha (0.92f));
    eqtext::draw (g, a.text, a.textArea, juce::Justification::centredLeft);

    if (! a.undo.isEmpty())
    {
        const bool hot = a.undo.contains (hoverInt());
        g.setFont (juce::Font (0.82f * s, juce::Font::bold));
        g.setColour (hot ? juce::Colours::white : amber);
        eqtext::draw (g, "UNDO", a.undo, juce::Justification::centredLeft);

        if (hot)
        {
            g.setColour (amber.withAlpha (0.55f));
            g.fillRect (a.undo.getX() + 2, a.undo.getBottom() - 2, a.undo.getWidth() - 4, 1);
        }
    }
}

void EqGraph::paintReadout (juce::Graphics& g, const Band& b, bool isSelected)
{
    const auto r = layoutReadout (b, isSelected);
    const auto h = hoverInt();
    const auto colour = dynBandColour (b.id);
    // Bypass outranks selection: a disabled band is drawn at 0.42 even when it is selected.
    const float a = ! b.enabled ? 0.42f : (isSelected ? 1.0f : 0.72f);

    auto first = freqLabel (b.freq);

    if (showPiano)
        first << "  " << hud::noteLabel (b.freq, isSelected);

    // The selected band carries no channel tag because paintHead already lights its channel word.
    if (! isSelected && b.channel != "stereo")
    {
        const auto tag = b.channel == "mid" ? "M" : b.channel == "side" ? "SD" : b.channel == "left" ? "L"
                         : b.channel == "right" ? "R" : "ST";
        first << "  " << tag;
    }

    hud::glyphs (g, r.freqRow, first, colour.withAlpha (a), fittedRowFont (first, r.freqRow, r.rowFonts[0], true), true,
                 juce::Justification::centred);

    // The dash remains for shapes that have neither a slope nor a gain to show.
    juce::String second = eqDash;

    if (isCut (b.shape))
        second = juce::String (b.slope) + " dB/oct";
    else if (bandHasGain (b.shape))
    {
        second = gainLabel (b.gain);

        if (b.id == agentBand)
            second << "  (" << signedOneDecimal (agentDelta) << ")";
    }

    // During a drag hoverInt never hits the row, so cellDrag == 1 keeps it lit.
    const bool hot = isSelected && (r.secondRow.contains (h) || cellDrag == 1);
    juce::Colour secondColour;

    // The agent's amber outranks the hover colour, so on the agent's band only the underline
    // further down shows that the row is hot.
    if (b.id == agentBand)
        secondColour = juce::Colour (0xffe8913a);
    else if (hot)
        secondColour = colour.brighter (0.3f);
    else
        secondColour = colour.withAlpha (a * (isCut (b.shape) || bandHasGain (b.shape) ? 1.0f : 0.55f));

    hud::glyphs (g, r.secondRow, second, secondColour, fittedRowFont (second, r.secondRow, r.rowFonts[1], isSelected), isSelected,
                 juce::Justification::centred);

    if (hot)
    {
        g.setColour (colour.withAlpha (0.55f));
        g.fillRect (r.secondRow.getX() + 4, r.secondRow.getBottom() - 2, r.secondRow.getWidth() - 8, 1);
    }

    if (isSelected && onSolo && ! r.soloCell.isEmpty())
        hud::paintCell (g, r.soloCell, "SOLO", colour, soloBand == b.id, r.soloCell.contains (h), r.cellFont);
}

// Draws two independent layers: the steps of the loaded reference, and the proposed correction as
// a curve with ghost handles. Either can be on without the other.
void EqGraph::paintReference (juce::Graphics& g, juce::Rectangle<int> plot)
{
    if (refBands.isEmpty() || ! (showRef || showMatch))
        return;

    const auto zero = (float) plot.getY() + (float) plot.getHeight() / 2.0f;

    if (showRef)
        for (const auto& r : refBands)
        {
            // Bands are trimmed to 20 Hz to 20 kHz, and differences are held within the plot:
            // above +12 dB a step stays at the +12 line, below -12 it drops to the bottom edge.
            // The label keeps the true value, so +15 is drawn at 12 but reads "+15.0".
            const auto x1 = freqToX (juce::jmax (r.lo, 20.0)), x2 = freqToX (juce::jmin (r.hi, 20000.0));
            const auto y = r.deltaDb < -12.0 ? (float) plot.getBottom() : gainToY (juce::jmin (r.deltaDb, 12.0));
            const auto w = juce::jmax (x2 - x1, 1.0f);

            g.setColour (juce::Colours::white.withAlpha (0.1f));
            g.fillRect (juce::Rectangle<float> (x1, juce::jmin (y, zero), w, std::abs (zero - y)));
            g.setColour (juce::Colours::white.withAlpha (0.8f));
            g.drawLine (x1, y, x2, y, 1.6f);
            g.drawLine (x1, y, x1, zero, 0.8f);

            if (plot.getHeight() >= 220 && w > 34.0f)
                hud::glyphs (g, juce::Rectangle<float> (x1, y - 15.0f, w, 12.0f).toNearestInt(),
                             signedOneDecimal (r.deltaDb), juce::Colours::white.withAlpha (0.75f), 9.0f, true,
                             juce::Justification::centred);
        }

    if (! showMatch)
        return;

    const auto proposal = matchProposal();

    if (proposal.empty())
        return;

    // eqLawMagDb uses a design cache that belongs to the message thread.
    JUCE_ASSERT_MESSAGE_THREAD
    juce::Path curve;
    const auto w = (double) juce::jmax (1, plot.getWidth());

    for (int k = 0; plot.getX() + k <= plot.getRight(); k += 3)
    {
        // Maps the pixel to a logarithmic frequency over three decades: the left edge is 20 Hz,
        // the middle about 632 Hz and the right edge 20 kHz.
        const auto f = 20.0 * std::pow (10.0, 3.0 * juce::jmin ((double) k / w, 1.0));
        double m = 0.0;

        // Gains in dB add up where bands overlap, so proposals contributing +3 and +2 at one
        // frequency draw the curve at +5.
        for (const auto& p : proposal)
            m += eqLawMagDb ("peak", p.freq, p.gain, p.q, 6, sampleRate, f);

        const auto y = m < -12.0 ? (float) plot.getBottom() : gainToY (juce::jmin (m, 12.0));

        if (k == 0)
            curve.startNewSubPath ((float) plot.getX(), y);
        else
            curve.lineTo ((float) (plot.getX() + k), y);
    }

    g.setColour (PelPalette::accent.withAlpha (0.55f));
    g.strokePath (curve, juce::PathStrokeType (1.3f));

    g.setColour (PelPalette::accent.withAlpha (0.85f));

    for (const auto& p : proposal)
    {
        // Each handle sits at its own band's gain, so it may lie off the summed curve where
        // neighbours overlap.
        const juce::Point<float> at (freqToX (p.freq), gainToY (p.gain));
        g.drawEllipse (at.x - 7.0f, at.y - 7.0f, 14.0f, 14.0f, 1.4f);
        g.drawLine (at.x - 3.0f, at.y, at.x + 3.0f, at.y, 1.2f);
        g.drawLine (at.x, at.y - 3.0f, at.x, at.y + 3.0f, 1.2f);
    }
}

//==============================================================================
const juce::Path& eqShapeGlyphPath (int index)
{
    // Built once, on the first call, which must therefore come from the message thread. The paths
    // fit a unit square with y pointing down, so painters scale them to their cell, and the
    // returned reference stays valid.
    static const std::array<juce::Path, 8> paths = []
    {
        // Built through the filter law, whose design cache is the message thread's alone.
        JUCE_ASSERT_MESSAGE_THREAD
        std::array<juce::Path, 8> out;

        for (int s = 0; s < 8; ++s)
        {
            const juce::String key (kEqShapes[s].key);
            const auto gain = bandHasGain (key) ? 9.0 : 0.0;
            const auto q = key == "peak" ? 1.4 : 1.0;

            for (int k = 0; k <= 28; ++k)
            {
                const auto f = juce::jmin (20.0 * std::pow (1000.0, k / 28.0), 24000.0);
                // 632 Hz is the logarithmic middle of the range, so the corner or peak lands at x
                // = 0.5. The height maps 13 dB either way onto the square: 0 dB is y = 0.5 and +9
                // dB about 0.15.
                const auto m = eqLawMagDb (key, 632.0, gain, q, 24, 48000.0, f);
                const juce::Point<float> p ((float) k / 28.0f, 0.5f - (float) juce::jlimit (-13.0, 13.0, m) / 26.0f);

                if (k == 0)
                    out[(size_t) s].startNewSubPath (p);
                else
                    out[(size_t) s].lineTo (p);
            }
        }

        return out;
    }();

    return paths[(size_t) juce::jlimit (0, 7, index)];
}

// With no band selected the row is still drawn, but dimmed and without hover, since a click needs
// a band to act on.
void EqGraph::paintHead (juce::Graphics& g)
{
    const auto l = layout();
    const auto si = selectedIndex();
    const bool live = si >= 0;
    const auto h = live ? hoverInt() : juce::Point<int> (-10000, -10000);
    const auto shape = live ? bands.getReference (si).shape : juce::String();
    const auto channel = live ? bands.getReference (si).channel : juce::String();
    const auto colour = live ? dynBandColour (bands.getReference (si).id) : PelPalette::textDim;
    const float k = live ? 1.0f : 0.45f;

    for (int i = 0; i < 8; ++i)
    {
        const auto cell = l.shapeCells[i];
        const juce::Rectangle<float> box ((float) cell.getX() + 0.5f, (float) cell.getY() + 1.0f,
                                          (float) juce::jmax (cell.getWidth() - 1, 0), (float) juce::jmax (cell.getHeight() - 2, 0));
        const auto r = 0.22f * box.getHeight();
        const bool current = shape == kEqShapes[i].key;
        const bool hot = live && cell.contains (h);

        if (current)
        {
            g.setColour (colour.withAlpha (0.14f));
            g.fillRoundedRectangle (box, juce::jmin (r, 4.0f));
            g.setColour (colour.withAlpha (0.85f));
            g.drawRoundedRectangle (box, juce::jmin (r, 4.0f), 1.0f);
        }
        else if (hot)
        {
            g.setColour (PelPalette::panelHi.withAlpha (0.45f));
            g.fillRoundedRectangle (box, juce::jmin (r, 4.0f));
        }

        const auto glyphColour = current ? colour : (hot ? PelPalette::text : PelPalette::textDim);
        g.setColour (glyphColour.withMultipliedAlpha (k));
        // Scales the unit path to 68 % of the box width and insets it by r above and below: a 50
        // by 20 box gives a glyph of 34 by 11.2. The transform acts on the points before stroking,
        // so the line thickness stays in pixels.
        const auto t = juce::AffineTransform::scale (juce::jmax (box.getWidth() * 0.68f, 0.0f), juce::jmax (box.getHeight() - 2 * r, 0.0f))
                           .translated (box.getX() + 0.16f * box.getWidth(), box.getY() + r);
        g.strokePath (eqShapeGlyphPath (i),
                      juce::PathStrokeType (juce::jmax (0.07f * box.getHeight(), 1.1f), juce::PathStrokeType::curved,
                                            juce::PathStrokeType::rounded),
                      t);
    }

    for (int i = 0; i < 5; ++i)
        paintCompWord (g, l.channelCells[i], channelWords[i], channel == kEqChannels[i], live && l.channelCells[i].contains (h),
                       l.headFont, live);
}

void EqGraph::paintFoot (juce::Graphics& g)
{
    const auto l = layout();
    const auto f = layoutFoot();
    const auto h = hoverInt();
    const auto texts = footCellTexts();

    g.setColour (juce::Colours::white.withAlpha (0.035f));
    g.fillRoundedRectangle (l.foot.toFloat(), juce::jmin (0.12f * (float) l.foot.getHeight(), 5.0f));

    if (const auto si = selectedIndex(); si >= 0)
    {
        const auto& b = bands.getReference (si);
        const auto colour = dynBandColour (b.id);

        // The Q cell lights up only if the band has a Q. The width cell is passed false in either
        // case because it is a readout and not a control.
        if (hasQ (b))
            paintFaceCell (g, l.qCell, texts[0].first, texts[0].second, colour, l.qCell.contains (h) || cellDrag == 2);
        else
            paintFaceCell (g, l.qCell, texts[0].first, texts[0].second, PelPalette::textDim, false);

        paintFaceCell (g, l.widthCell, texts[1].first, texts[1].second, colour, false);
    }
    else
    {
        paintFaceCell (g, l.qCell, texts[0].first, texts[0].second, PelPalette::textDim, false);
        paintFaceCell (g, l.widthCell, texts[1].first, texts[1].second, PelPalette::textDim, false);
    }

    const auto b = l.footFont;
    // Skips the words that layoutFoot had no room for.
    const auto word = [&] (juce::Rectangle<int> r, const juce::String& w, bool lit)
    {
        if (! r.isEmpty())
            paintCompWord (g, r, w, lit, r.contains (h), b, true);
    };

    word (f.analyzer, "ANALYZER", ! hideSpectrum);
    word (f.hold, "HOLD", frozen);
    word (f.piano, "PIANO", showPiano);
    // The switch alone does not light M/S or REF and MATCH: their data must be there as well.
    word (f.midSide, "M/S", showSide && sideSpectrum.size() > 1);
    word (f.ref, "REF", showRef && ! refBands.isEmpty());
    word (f.match, "MATCH", showMatch && ! refBands.isEmpty());
    word (f.amount, "AMT " + juce::String (juce::roundToInt (matchAmount * 100.0)) + "%", amountDrag);
    word (f.apply, "APPLY", true);

    paintFaceCell (g, l.scaleCell, texts[2].first, texts[2].second, PelPalette::text, scaleDrag || l.scaleCell.contains (h));
    paintFaceCell (g, l.outputCell, texts[3].first, texts[3].second, PelPalette::text, outputDrag || l.outputCell.contains (h));
}

//==============================================================================
juce::String EqGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();

    if (l.head.contains (p))
    {
        for (int i = 0; i < 8; ++i)
            if (l.shapeCells[i].contains (p))
                return juce::String (shapeTips[i]) + "\nClick to give the selected band this shape.";

        for (int i = 0; i < 5; ++i)
            if (l.channelCells[i].contains (p))
                return channelTips[i];

        return {};
    }

    const auto si = selectedIndex();

    if (l.qCell.contains (p))
    {
        if (si >= 0 && isCut (bands.getReference (si).shape) && bands.getReference (si).slope <= 6)
            return "Q\nThis cut has no Q at this slope: a 6 dB cut is a plain roll-off. Set the slope to 12 or steeper to shape its corner.";

        return "Q\nHow wide the selected band is: higher Q is narrower. On a cut, how sharp its corner is. Drag up and down, or use the wheel over the node; double-click for 1.00.";
    }

    if (l.widthCell.contains (p))
        return "Width\nWhat the selected band's Q means: a bell's width in octaves, or whether a cut's corner is flat or peaked.";

    if (l.foot.contains (p))
    {
        const auto f = layoutFoot();
        // Words that were not placed have empty rectangles and are skipped below, so a hidden word
        // has no tip.
        const std::pair<juce::Rectangle<int>, const char*> tips[] = {
            { f.analyzer, "Analyzer\nThe live spectrum behind the curve. Click to hide it and read the curve alone." },
            { f.hold, "Hold\nFreeze the spectrum and label its peaks with note names, so a resonance can be found by ear and by name. Clicking the drawn spectrum does the same." },
            { f.piano, "Piano\nPut a keyboard along the bottom and a note name beside every band, so you can work in pitches instead of numbers. Hold Shift while dragging a band to land it exactly on a note." },
            { f.ref, "Reference\nShow how far each band of your mix sits from the reference you loaded. It is drawn in steps because the comparison is per band, not a curve." },
            { f.match, "Match\nPropose the correction that would close the gap: a faint curve and a ghost band per band that is off. Nothing is changed until you press Apply." },
            { f.amount, "Amount\nHow much of the proposed correction to take, 0 to 150 %. Drag it and the ghost bands follow. Matching all the way is rarely what you want." },
            { f.apply, "Apply\nTurn the ghost bands into real ones. They become ordinary bands you can drag, retune or delete like any other." },
            { f.midSide, "Mid / Side\nShow the side channel's own spectrum beside the mid, so what is in the sides is something you look at rather than guess. A mono source has no side channel, so the word is absent there. (Side and left/right bands are drawn thinner and dimmer either way \xe2\x80\x94 that is the band's own channel, not this switch.)" },
            { f.scale, "Scale\nDrag to scale every band's gain at once, 0-200 %. It springs back to 100 % on release." },
            { f.output, "Output\nThe EQ's output trim in dB, for matching level after a boost or cut. Drag; double-click for 0." },
        };

        for (const auto& [r, tip] : tips)
            if (! r.isEmpty() && r.contains (p))
                return juce::String (juce::CharPointer_UTF8 (tip));

        return {};
    }

    // Only the selected band's card explains its rows. Over another band's card the search goes on
    // to the agent line, the nodes and the plot.
    if (si >= 0 && readoutsFit())
    {
        const auto& b = bands.getReference (si);
        const auto r = layoutReadout (b, true);

        if (r.freqRow.contains (p))
            return "Frequency\nWhere this band sits. Drag the node itself to move it in frequency and gain.";

        if (r.secondRow.contains (p))
            return isCut (b.shape) ? "Slope\nHow steeply this cut falls, in dB per octave. Click to step through 6, 12, 24, 48 and 96."
                                   : "Gain\nHow much this band boosts or cuts. Drag up and down; double-click for 0 dB.";

        if (onSolo && ! r.soloCell.isEmpty() && r.soloCell.contains (p))
            return "Solo\nHold to hear only this band's slice of the audio, so you can find what is in it. The plot dims outside the same window. Release to stop; Ctrl-click a node does it too, and keeps dragging.";
    }

    // Laid out afresh, so the undo tip appears only while the line is there and onAgentUndo is
    // set.
    const auto agent = layoutAgentLine();

    if (! agent.undo.isEmpty() && agent.undo.contains (p))
        return juce::String (juce::CharPointer_UTF8 ("Undo the agent's move\nTake back the change the agent just made to this band. It refuses once you have edited something yourself \xe2\x80\x94 then plain Undo is the one you want."));

    if (agent.text.isNotEmpty() && agent.textArea.contains (p))
        return "The agent's last move\nWhich band it changed and by how much. It fades on its own, and goes the moment you touch that band.";

    if (hitNode (p.toFloat()) >= 0)
        return "Band\nDrag to move it in frequency and gain. Wheel changes Q, double-click removes it, right-click opens shape, slope, channel and bypass. Ctrl-drag to hear just this band while you move it.";

    // Uses the same onAdd and onZoom conditions as ghostVisible, so adding is not advertised where
    // the ghost would not appear.
    if (l.plot.contains (p) && onAdd && ! onZoom)
        return "Add a band\nDouble-click anywhere on the curve to drop a new peak band at that frequency and gain.";

    return {};
}

juce::String EqGraph::getTooltip()
{
    // Asks for the current mouse position instead of the stored hover point.
    return tooltipAt (getMouseXYRelative());
}

juce::String EqGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

}
