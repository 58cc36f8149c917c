/*
 * Draws and edits the bands of a dynamic equaliser: a head with band chips and mode words, a plot
 * with a node per band, and a foot with five value cells for the selected band. The owner pushes
 * state in through `setBands`; mouse, wheel and accessibility edits change the local copy first,
 * then report through the `on...` callbacks. Painting, hit tests and tooltips rebuild the same
 * layout from the present size, so what is drawn and what is clicked agree. An edit in progress is
 * held in `dragging`, `cellDrag` and `soloBand`, which also decide whether `setBands` is heeded
 * and when an audition must end.
 */
#include "DynEqGraph.h"

#include "FacePainters.h"
#include "FaceReadouts.h"
#include "FaceText.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/look/PopupMenus.h"

#include <cmath>

namespace devicegraphs
{

// Words in foot cell order, left to right. `footCellTexts`, `footCells` and `dynCellTips` follow
// the same order, which differs from the order of `dynSemantics`; `kCellSem` translates from cell
// to semantic.
const char* const kDynEqCellWords[5] = { "THRESHOLD", "RANGE", "Q", "ATTACK", "RELEASE" };

namespace
{
    const juce::Colour dynInk { 0xffe8ecef };

    // One editable parameter of a band. Its row number in `dynSemantics` is the "semantic" passed
    // around below, and the switches in `dynSemValue`, `commitCell` and `cellDragValue` rely on
    // that order: 0 is Q, 1 threshold, 2 gain, 3 attack, 4 release.
    struct DynSemantic
    {
        // Parameter key as `onParam` and the device's range lookup take it; a changed key must
        // change there too.
        const char* key;
        double doubleClick;
        double low, high;
        double step;
    };

    // Q and ATTACK reset to 1 and 20 ms: what their tips promise and what the owner reads for
    // an entry without "q" or "attack_ms".
    constexpr DynSemantic dynSemantics[5] = {
        { "q", 1.0, 0.3, 12.0, 0.1 },
        { "threshold_db", -24.0, -60.0, 0.0, 1.0 },
        { "gain_db", -3.0, -30.0, 30.0, 0.5 },
        { "attack_ms", 20.0, 1.0, 100.0, 1.0 },
        { "release_ms", 120.0, 20.0, 1000.0, 10.0 },
    };

    // Indexed by foot cell, not by semantic. The double-click values quoted in the text repeat
    // `doubleClick` in the table above, so a new default has to be changed in both places.
    const char* const dynCellTips[5] = {
        "Threshold\nThe level this band starts moving at. The tick under its node is this value; the bar is the band's own level. Drag; double-click for -24 dB.",
        "Range\nThe most this band will move - the faint outline in the plot. Over the threshold the move follows the level dB for dB, through a soft knee, and stops here. Drag the node, or this; double-click for -3 dB.",
        "Q\nHow wide the band is. Drag up and down, or use the wheel; double-click for 1.",
        "Attack\nHow fast the band moves once the level is over the threshold. Drag; double-click for 20 ms.",
        "Release\nHow long the band takes to let go once the level drops back. Drag; double-click for 120 ms.",
    };

    // Inverse of `xOfFreq`: the plot spans three decades, so the middle of the width gives 20 *
    // 10^1.5, about 632 Hz. Positions outside the plot land on 20 or 20000 Hz, and a plot of zero
    // width is divided by 1 instead of 0.
    double dynFreqAt (juce::Rectangle<int> plot, float x)
    {
        const double t = juce::jlimit (0.0, 1.0, ((double) x - plot.getX()) / juce::jmax (1, plot.getWidth()));
        return juce::jlimit (20.0, 20000.0, 20.0 * std::pow (10.0, 3.0 * t));
    }

    // Any semantic outside 0 to 3 reads the release time.
    double dynSemValue (const DynEqGraph::Band& b, int semantic)
    {
        switch (semantic)
        {
            case 0:  return b.q;
            case 1:  return b.threshold;
            case 2:  return b.gain;
            case 3:  return b.attack;
            default: return b.release;
        }
    }

    // Short times keep one decimal because a whole millisecond is a large step there: 4.5 gives
    // "4.5 ms", 120 gives "120 ms".
    juce::String dynMs (double v)
    {
        return (v < 10.0 ? juce::String (v, 1) : juce::String (juce::roundToInt (v))) + " ms";
    }

    // Settings must match exactly, but the two live values may wander a little, so meter jitter
    // too small to see does not cause a repaint.
    bool dynBandsEqual (const DynEqGraph::Band& a, const DynEqGraph::Band& b)
    {
        return a.index == b.index && a.freq == b.freq && a.q == b.q && a.gain == b.gain && a.threshold == b.threshold
            && a.attack == b.attack && a.release == b.release && a.enabled == b.enabled
            && std::abs (a.liveGain - b.liveGain) <= 0.02f && std::abs (a.liveLevel - b.liveLevel) <= 0.2f;
    }
}

// An out-of-range semantic is pulled to the nearest row here and in the three lookups below, so
// the table is not read past its ends.
juce::String DynEqGraph::paramKey (int semantic) { return dynSemantics[juce::jlimit (0, 4, semantic)].key; }

std::pair<double, double> DynEqGraph::semanticRange (int semantic)
{
    // The table's limits go along with the key to the device's parameter specs; the range that
    // comes back is what `commitCell` clamps to.
    const auto& s = dynSemantics[juce::jlimit (0, 4, semantic)];
    return deviceParamRange ("dynamic_eq", s.key, s.low, s.high);
}

double DynEqGraph::semanticDefault (int semantic) { return dynSemantics[juce::jlimit (0, 4, semantic)].doubleClick; }
double DynEqGraph::semanticStep (int semantic) { return dynSemantics[juce::jlimit (0, 4, semantic)].step; }

// Splits the face from the outside in: the head takes its height first, the foot next, and the
// plot gets what is left. At a height of 400 the padding is 12, leaving 376, shared as head 30,
// gap 9, plot 268, gap 9 and foot 60. `bandCount` affects only the chips and which head words
// still fit.
DynEqFaceLayout dynEqFaceLayout (juce::Rectangle<int> bounds, int bandCount)
{
    DynEqFaceLayout l;
    const int h = bounds.getHeight();
    const int pad = juce::jlimit (4, 14, juce::roundToInt (0.03 * h));
    const int gap = juce::jlimit (3, 10, juce::roundToInt (0.022 * h));
    const int headH = juce::jlimit (14, 32, juce::roundToInt (0.075 * h));
    const int footWanted = juce::jmax (28, juce::roundToInt (0.15 * h));

    const juce::Rectangle<int> inner (bounds.getX() + pad, bounds.getY() + pad, juce::jmax (0, bounds.getWidth() - 2 * pad),
                                      juce::jmax (0, h - 2 * pad));
    // From here each height is capped by what remains, so a very short face shrinks its parts to
    // zero instead of giving them negative heights or letting them overlap.
    const int hh = juce::jmin (inner.getHeight(), headH);
    l.head = inner.withHeight (hh);
    const int gap1 = juce::jmin (gap, inner.getHeight() - hh);
    const int rest = inner.getHeight() - hh - gap1;
    // 66 pixels is the ceiling, so on a tall face the extra height goes to the plot.
    const int footH = juce::jmin (footWanted, rest, 66);
    l.foot = juce::Rectangle<int> (inner.getX(), inner.getBottom() - footH, inner.getWidth(), footH);
    const int gap2 = juce::jmin (gap, rest - footH);
    l.plot = juce::Rectangle<int> (inner.getX(), l.head.getBottom() + gap1, inner.getWidth(), rest - footH - gap2);

    l.headFont = juce::jlimit (8.0f, 15.0f, 0.46f * (float) hh);
    const int cg = juce::jmax (2, juce::roundToInt (0.16 * hh));
    // The head has room for six chips. Further bands get none, but their nodes on the plot can
    // still be clicked.
    const int chipCount = juce::jmin (bandCount, 6);

    for (int i = 0; i < chipCount; ++i)
        l.chips[i] = juce::Rectangle<int> (inner.getX() + i * (hh + cg), l.head.getY(), hh, hh);

    // Width is estimated from the letter count, not measured from the font. With a head font of
    // 13.8, four letters take 13.8 * (3.12 + 1.4), about 62 pixels. The words are then placed from
    // the right edge leftwards, each one relative to the one before it.
    const auto wordWidth = [&] (int letters) { return juce::roundToInt (l.headFont * (0.78f * (float) letters + 1.4f)); };
    const int top = l.head.getY();
    l.liftWord = juce::Rectangle<int> (inner.getRight() - wordWidth (4), top, wordWidth (4), hh);
    l.cutWord = juce::Rectangle<int> (l.liftWord.getX() - cg - wordWidth (3), top, wordWidth (3), hh);
    l.pianoWord = juce::Rectangle<int> (l.cutWord.getX() - 3 * cg - wordWidth (5), top, wordWidth (5), hh);
    l.analyzerWord = juce::Rectangle<int> (l.pianoWord.getX() - cg - wordWidth (8), top, wordWidth (8), hh);

    // When chips and words would collide, ANALYZER goes first because it lies furthest left, then
    // PIANO; CUT and LIFT stay. A dropped word is left as an empty rectangle, which the paint,
    // click and tooltip code tests for.
    const int chipsEnd = inner.getX() + chipCount * (hh + cg) + cg;

    if (l.analyzerWord.getX() < chipsEnd)
        l.analyzerWord = {};

    if (l.pianoWord.getX() < chipsEnd)
        l.pianoWord = {};

    // Integer division loses up to four pixels, so the last cell takes the remainder: a width of
    // 503 gives four cells of 100 and one of 103.
    const int cellW = inner.getWidth() / 5;

    for (int c = 0; c < 5; ++c)
        l.footCells[c] = juce::Rectangle<int> (inner.getX() + c * cellW, l.foot.getY(), c == 4 ? inner.getWidth() - 4 * cellW : cellW,
                                               l.foot.getHeight());

    return l;
}

DynEqGraph::DynEqGraph()
{
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
}

DynEqGraph::~DynEqGraph()
{
    // Ends an audition that is still held, so the owner receives the closing `onSolo` call before
    // the face is gone.
    releaseSolo();
}

// Takes over the owner's bands and selection. `newSelected` is a band's `index`, not its position
// in the array.
void DynEqGraph::setBands (const juce::Array<Band>& newBands, int newSelected)
{
    // While a node or cell is being dragged the local copy leads. Accepting an update here would
    // pull the value from under the pointer and could invalidate band references held during a
    // callback.
    if (dragging || cellDrag != 0)
        return;

    if (newSelected == selected && newBands.size() == bands.size())
    {
        bool same = true;

        for (int i = 0; i < bands.size() && same; ++i)
            same = dynBandsEqual (bands.getReference (i), newBands.getReference (i));

        // The old values are kept when nothing counts as changed, so slow drift adds up against
        // them. A live gain going 0, 0.015, 0.03 is skipped once, then stored.
        if (same)
            return;
    }

    bands = newBands;
    selected = newSelected;
    repaint();
}

// Below this size the card beside the node would cover too much of the plot. Painting, clicks and
// tooltips all ask here, so a card that is not drawn cannot be pressed.
bool DynEqGraph::readoutsFit() const
{
    const auto plot = plotRect();
    return plot.getWidth() >= 190 && plot.getHeight() >= 74;
}

// Turns a band's lasting `index` into its present array position, or -1 if the band has gone.
// Callers look it up afresh because positions can change with `setBands`.
int DynEqGraph::positionOf (int index) const
{
    for (int i = 0; i < bands.size(); ++i)
        if (bands.getReference (i).index == index)
            return i;

    return -1;
}

// Holds the live gain between 0 dB and the band's range, whichever sign the range has. With a
// range of -6, a live value of -8 reads as -6 and +1 reads as 0; a bypassed band reads 0.
double DynEqGraph::currentGain (const Band& b)
{
    return b.enabled ? juce::jlimit (juce::jmin (b.gain, 0.0), juce::jmax (b.gain, 0.0), (double) b.liveGain) : 0.0;
}

float DynEqGraph::xOfFreq (double hz) const
{
    const auto plot = plotRect().toFloat();

    // Returning early keeps zero and negative frequencies out of the logarithm.
    if (hz < 20.0)
        return plot.getX();

    return plot.getX() + plot.getWidth() * (float) (std::log10 (juce::jmin (hz, 20000.0) / 20.0) / 3.0);
}

// The plot shows 30 dB, from -15 to +15, so 0 dB sits at half height and +6 at 21/30, or 70
// percent. A band's gain may go beyond that; its node then rests on the edge while the stored gain
// keeps its true value.
float DynEqGraph::yOfGain (double db) const
{
    const auto plot = plotRect().toFloat();

    if (db < -15.0)
        return plot.getBottom();

    return plot.getBottom() - plot.getHeight() * (float) ((juce::jmin (db, 15.0) + 15.0) / 30.0);
}

// A second vertical scale on the same plot, -84 to 0 dB, for the level bars and threshold ticks. A
// threshold of -24 sits at 60/84 of the height, unrelated to where -24 dB of gain would be.
float DynEqGraph::yOfLevel (double db) const
{
    const auto plot = plotRect().toFloat();
    return plot.getBottom() - plot.getHeight() * (float) ((juce::jlimit (-84.0, 0.0, db) + 84.0) / 84.0);
}

// Lets `hud::stackLayout` size the card and its rows, then moves the whole block beside the node.
// The paint, press and tooltip code call this with the same arguments, so the solo cell reacts
// where it is drawn.
DynEqGraph::Readout DynEqGraph::layoutReadout (const Band& b, bool large) const
{
    const auto plot = plotRect();
    const float k = juce::jlimit (5.0f, 11.0f, (float) getHeight() * 0.024f);
    const int cellWidths[1] = { 38 };
    // The solo cell exists only when the owner listens for it; otherwise its rectangle stays
    // empty.
    const int cells = large && onSolo ? 1 : 0;
    const auto node = nodeAt (b);
    const auto stack = hud::stackLayout (plot, node.x, node.y, b.gain >= 0.0, large, cellWidths, cells, 90,
                                         juce::roundToInt (k * 2.6f), juce::jlimit (1.0f, 1.9f, (float) plot.getHeight() / 170.0f));
    Readout r;
    r.card = stack.card;
    r.freqRow = stack.rows[0];
    r.gainRow = stack.rows[1];
    r.soloCell = stack.cellCount > 0 ? stack.cells[0] : juce::Rectangle<int>();
    r.rowFonts[0] = stack.rowFonts[0];
    r.rowFonts[1] = stack.rowFonts[1];
    r.cellFont = stack.cellFont;

    const int side = juce::roundToInt (k * 2.2f);
    const int nx = juce::roundToInt (node.x), ny = juce::roundToInt (node.y);
    int x = nx + side;

    // The card moves to the node's left side when it would reach into the last 30 pixels, where
    // the dB labels of the grid stand.
    if (x + r.card.getWidth() > plot.getRight() - 30)
        x = nx - side - r.card.getWidth();

    // If the card is taller than the plot the limits cross over, which `jlimit` does not accept,
    // so the top edge is used instead.
    const int lo = plot.getY() + 2, hi = plot.getBottom() - 2 - r.card.getHeight();
    const int y = lo <= hi ? juce::jlimit (lo, hi, ny - r.card.getHeight() / 2) : lo;
    // Worked out before the loop, because the loop moves the card itself; measuring inside it
    // would give the later rows a zero shift.
    const auto delta = juce::Point<int> (x, y) - r.card.getPosition();

    for (auto* rect : { &r.card, &r.freqRow, &r.gainRow, &r.soloCell })
        if (! rect->isEmpty())
            *rect += delta;

    return r;
}

// Samples the band's response at every third pixel and appends it to `line`. When `fill` is given
// it gets the same points, starting and ending on the 0 dB line so that it closes into an area.
void DynEqGraph::buildCurve (double freq, double q, double gain, juce::Path& line, juce::Path* fill) const
{
    const auto plot = plotRect();
    const float zeroY = (float) plot.getY() + (float) plot.getHeight() / 2.0f;

    if (fill != nullptr)
        fill->startNewSubPath ((float) plot.getX(), zeroY);

    bool first = true;

    for (int x = plot.getX(); first || x <= plot.getRight(); x += 3)
    {
        const double f = dynFreqAt (plot, (float) x);
        const juce::Point<float> p ((float) x, yOfGain (eqLawMagDb ("peak", freq, gain, q, 12, sampleRate, f)));

        if (first)
            line.startNewSubPath (p);
        else
            line.lineTo (p);

        if (fill != nullptr)
            fill->lineTo (p);

        first = false;

        // A plot narrower than one step still gets its first point, and the loop ends there.
        if (plot.getWidth() < 3)
            break;
    }

    if (fill != nullptr)
    {
        fill->lineTo ((float) plot.getRight(), zeroY);
        fill->closeSubPath();
    }
}

// Decibels add where linear gains multiply, so bands at -3 and +2 dB at one frequency give -1. The
// present gains are used, so the sum moves with the music.
double DynEqGraph::sumAt (double hz) const
{
    double total = 0.0;

    for (const auto& b : bands)
        if (b.enabled)
            total += eqLawMagDb ("peak", b.freq, currentGain (b), b.q, 12, sampleRate, hz);

    return total;
}

// Returns the outline of the band at its full range, rebuilt only when one of its inputs changes.
// Live gain is not among them, which lets meter updates reuse the path. The position must be
// valid, and the returned reference lasts only until the cache is next resized.
const juce::Path& DynEqGraph::staticCurve (int position)
{
    if ((int) staticCurves.size() != bands.size())
        staticCurves.resize ((size_t) bands.size());

    const auto& b = bands.getReference (position);
    auto& c = staticCurves[(size_t) position];
    const auto plot = plotRect();

    // The entry belongs to an array position, not to a band. If bands are reordered, this
    // comparison notices the different values and rebuilds the path.
    if (c.freq != b.freq || c.q != b.q || c.gain != b.gain || c.rate != sampleRate || c.plot != plot)
    {
        c = { b.freq, b.q, b.gain, sampleRate, plot, {} };
        buildCurve (b.freq, b.q, b.gain, c.line, nullptr);
    }

    return c.line;
}

std::array<std::pair<juce::String, juce::String>, 5> DynEqGraph::footCellTexts() const
{
    std::array<std::pair<juce::String, juce::String>, 5> texts;
    const int pos = selectedPos();

    for (int c = 0; c < 5; ++c)
    {
        texts[(size_t) c].first = kDynEqCellWords[c];

        if (pos < 0)
        {
            // With nothing selected every cell shows a dash, while its word stays.
            texts[(size_t) c].second = juce::String::charToString ((juce::juce_wchar) 0x2014);
            continue;
        }

        const auto& b = bands.getReference (pos);

        switch (c)
        {
            case 0:  texts[(size_t) c].second = hud::gainLabel (b.threshold); break;
            // This is the set range, not the momentary gain; the card beside the node shows that
            // one.
            case 1:  texts[(size_t) c].second = hud::gainLabel (b.gain); break;
            case 2:  texts[(size_t) c].second = juce::String (b.q, 2); break;
            case 3:  texts[(size_t) c].second = dynMs (b.attack); break;
            default: texts[(size_t) c].second = dynMs (b.release); break;
        }
    }

    return texts;
}

// Returns an array position, or -1. Bypassed bands count too, so they can still be picked and
// enabled again from the menu.
int DynEqGraph::nearestNode (juce::Point<float> p) const
{
    const juce::Point<int> pi ((int) p.x, (int) p.y);

    if (! plotRect().expanded (6).contains (pi))
        return -1;

    const auto pf = pi.toFloat();
    const int sel = selectedPos();

    // The selected node wins whenever it is within reach, even if another is closer: at 12 pixels
    // against 3 it is still chosen. Without this, a selected band under a crowd of nodes could not
    // be grabbed.
    if (sel >= 0 && pf.getDistanceFrom (nodeAt (bands.getReference (sel))) < 16.0f)
        return sel;

    int best = -1;
    float bestDistance = 16.0f;

    for (int i = 0; i < bands.size(); ++i)
    {
        const float d = pf.getDistanceFrom (nodeAt (bands.getReference (i)));

        // The strict comparison makes the earlier band win a tie, and keeps the reach just under
        // 16 pixels.
        if (d < bestDistance)
        {
            bestDistance = d;
            best = i;
        }
    }

    return best;
}

// Moves the selected band to the pointer and reports it. `commit` is false during the drag and
// true on release.
void DynEqGraph::applyDrag (juce::Point<float> p, bool commit, bool snapToNote)
{
    const int pos = selectedPos();

    if (pos < 0)
        return;

    auto& b = bands.getReference (pos);
    const auto plot = plotRect();
    double freq = dynFreqAt (plot, p.x);

    if (snapToNote && freq > 0.0)
    {
        // Rounds to the nearest semitone of a tuning with A at 440 Hz as note 69. 450 Hz gives
        // 69.39, so it becomes note 69 and 440 Hz.
        const double n = std::round (69.0 + 12.0 * std::log2 (freq / 440.0));
        freq = juce::jlimit (20.0, 20000.0, 440.0 * std::pow (2.0, (n - 69.0) / 12.0));
    }

    const auto range = deviceParamRange ("dynamic_eq", "gain_db", -30.0, 30.0);
    // Frequency follows the pointer directly, while gain is counted from where the drag began, so
    // gripping a node off its centre does not make the gain jump. 30 dB per plot height matches
    // `yOfGain`: from -3 dB, 50 pixels up on a plot 300 tall adds 5 and gives +2.
    b.freq = freq;
    b.gain = juce::jlimit (range.first, range.second,
                           dragStartGain + 30.0 * (double) (dragStartY - p.y) / juce::jmax (1, plot.getHeight()));
    repaint();

    if (onMove)
        onMove (b.index, b.freq, b.gain, commit);

    // An audition has to follow the band, so the owner is told of the new frequency as well.
    if (b.index == soloBand && onSolo)
        onSolo (b.index, b.freq, b.q, true);
}

// Common end of cell drags, double-click resets and accessibility edits: clamp, store, report,
// repaint. `band` is an `index`; a band that has since gone is ignored.
void DynEqGraph::commitCell (int band, int semantic, double value, bool commit)
{
    const int pos = positionOf (band);

    if (pos < 0)
        return;

    auto& b = bands.getReference (pos);
    const auto range = semanticRange (semantic);
    const double v = juce::jlimit (range.first, range.second, value);

    switch (semantic)
    {
        case 0:
            b.q = v;

            // Q goes through the general callback if there is one, and through `onQ` otherwise, so
            // the owner is told once.
            if (onParam)
                onParam (band, "q", v, commit);
            else if (onQ)
                onQ (band, v, commit);

            // Q sets the width of the solo window, so a running audition is refreshed.
            if (band == soloBand && onSolo)
                onSolo (band, b.freq, b.q, true);
            break;

        case 2:
            b.gain = v;

            // Range travels with the frequency through `onMove`, the same route as a node drag,
            // and not through `onParam`.
            if (onMove)
                onMove (band, b.freq, v, commit);
            break;

        // The nested choice yields the field itself, so one assignment serves the three remaining
        // parameters: 1 is threshold, 3 attack, 4 release.
        default:
            (semantic == 1 ? b.threshold : (semantic == 3 ? b.attack : b.release)) = v;

            if (onParam)
                onParam (band, paramKey (semantic), v, commit);
            break;
    }

    repaint();
}

std::pair<double, double> DynEqGraph::qRange() const
{
    return deviceParamRange ("dynamic_eq", "q", 0.3, 12.0);
}

// Starts the audition of one band. Without a listener nothing is recorded, so the plot is not
// dimmed for a solo nobody plays.
void DynEqGraph::armSolo (int band)
{
    const int pos = positionOf (band);

    if (pos < 0 || ! onSolo)
        return;

    soloBand = band;
    const auto& b = bands.getReference (pos);
    onSolo (band, b.freq, b.q, true);
    repaint();
}

// Does nothing when no audition runs, so the many places that may end one can call it without
// checking first.
void DynEqGraph::releaseSolo()
{
    if (soloBand < 0)
        return;

    const int band = soloBand;
    // Cleared before the callback, so a release triggered from inside it finds nothing left to do.
    soloBand = -1;

    if (onSolo)
        onSolo (band, 0.0, 1.0, false);

    repaint();
}

juce::PopupMenu DynEqGraph::bandMenu (int nodePosition) const
{
    const bool enabled = juce::isPositiveAndBelow (nodePosition, bands.size()) ? bands[nodePosition].enabled : true;
    juce::PopupMenu menu;
    menu.addItem (1, enabled ? "Bypass band" : "Enable band");
    menu.addItem (2, "Remove band");
    return menu;
}

// `enabled` is the state from when the menu opened, and the first item asks for its opposite. Here
// `index` names the band, not its position.
void DynEqGraph::applyBandMenu (int result, int index, bool enabled)
{
    if (result == 1 && onEnable)
        onEnable (index, ! enabled);
    else if (result == 2 && onRemove)
        onRemove (index);
}

void DynEqGraph::showBandMenu (int nodePosition, juce::Point<int> screenPoint)
{
    const bool known = juce::isPositiveAndBelow (nodePosition, bands.size());
    // Copied now because the menu answers later, when the array may have been replaced and this
    // position may hold another band.
    const int index = known ? bands[nodePosition].index : 0;
    const bool enabled = known ? bands[nodePosition].enabled : true;
    juce::Component::SafePointer<DynEqGraph> self (this);

    bandMenu (nodePosition).showMenuAsync (menus::base().withTargetScreenArea ({ screenPoint.x, screenPoint.y, 1, 1 }).withMinimumWidth (150),
                                           [self, index, enabled] (int result)
                                           {
                                               // The face may have been deleted while the menu was
                                               // open, and a result of 0 means it was dismissed.
                                               if (self != nullptr && result != 0)
                                                   self->applyBandMenu (result, index, enabled);
                                           });
}

int DynEqGraph::cellAt (juce::Point<int> p) const
{
    const auto l = layout();

    for (int c = 0; c < 5; ++c)
        if (l.footCells[c].contains (p))
            return c;

    return -1;
}

// Tests the regions in the order `mouseDown` does, head, foot, card, then nodes, so the tip
// describes what a click there would reach.
juce::String DynEqGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();

    if (l.head.contains (p))
    {
        for (int i = 0; i < juce::jmin (6, bands.size()); ++i)
            if (l.chips[i].contains (p))
                return "Band " + juce::String (bands[i].index + 1)
                     + "\nPick this band: its knobs fill the foot and its numbers sit beside its node.";

        if (! l.analyzerWord.isEmpty() && l.analyzerWord.contains (p))
            return "Analyzer\nThe live spectrum behind the curves. Click to hide it.";

        if (! l.pianoWord.isEmpty() && l.pianoWord.contains (p))
            return "Piano\nPut a keyboard along the bottom and a note name beside the band, so you can work in pitches instead "
                   "of numbers. Hold Shift while dragging a band to land it exactly on a note.";

        if (l.cutWord.contains (p))
            return "Cut\nThe band dips when its level rises over the threshold - to tame what pokes out.";

        if (l.liftWord.contains (p))
            return "Lift\nThe band rises when its level goes over the threshold - to bring out what plays loudest.";

        return {};
    }

    if (l.foot.contains (p))
    {
        const int c = cellAt (p);
        return c >= 0 ? juce::String (dynCellTips[c]) : juce::String();
    }

    const int sel = selectedPos();

    if (sel >= 0 && readoutsFit())
    {
        const auto r = layoutReadout (bands.getReference (sel), true);

        if (r.freqRow.contains (p))
            return "Frequency\nWhere this band listens and works. Drag the node to move it.";

        if (r.gainRow.contains (p))
            return "Live\nWhat this band is doing at this instant, between 0 dB and its range. It follows the music; you set "
                   "the range, not this.";

        if (! r.soloCell.isEmpty() && r.soloCell.contains (p))
            return "Solo\nHold to hear only this band's slice of the audio. The plot dims outside the same window. Release to "
                   "stop; Ctrl-click a node does it too.";
    }

    if (nearestNode (p.toFloat()) >= 0)
        return "Band\nDrag to move it in frequency and range. Wheel changes Q, double-click removes it, right-click bypasses "
               "it. Ctrl-drag to hear just this band while you move it.";

    // Shown only where a double-click really adds a band: with `onZoom` set, `mouseDoubleClick`
    // zooms instead.
    if (l.plot.contains (p) && onAdd && ! onZoom)
        return "Add a band\nDouble-click anywhere on the plot to drop a new dynamic band at that frequency.";

    return {};
}

// Offers the face's controls to assistive tools: the chips first, then, if a band is selected, its
// frequency and the five foot cells. The closures can outlive both the face and the present array,
// so they keep a `SafePointer` and a band index, not references.
std::vector<FaceControl> DynEqGraph::faceControls()
{
    std::vector<FaceControl> controls;
    const auto l = layout();
    juce::Component::SafePointer<DynEqGraph> self (this);

    for (int i = 0; i < juce::jmin (6, bands.size()); ++i)
    {
        FaceControl c;
        const int index = bands[i].index;
        c.area = l.chips[i];
        c.name = "Band: " + juce::String (index + 1) + (index == selected ? ", selected" : "");
        c.press = [self, index] { if (self != nullptr && self->onSelect) self->onSelect (index); };
        controls.push_back (std::move (c));
    }

    if (selectedPos() < 0)
        return controls;

    const int band = selected;
    // Looks the band up on each call. After a removal it gives null, and the getters then fall
    // back to fixed values.
    const auto find = [self, band]() -> Band* {
        if (self == nullptr)
            return nullptr;
        const int pos = self->positionOf (band);
        return pos >= 0 ? &self->bands.getReference (pos) : nullptr;
    };

    FaceControl freq;
    freq.area = l.plot;
    freq.name = "Frequency, Hz";
    freq.minimum = 20.0;
    freq.maximum = 20000.0;
    freq.getValue = [find] { auto* b = find(); return b != nullptr ? b->freq : 1000.0; };
    freq.setValue = [self, find] (double v)
    {
        if (auto* b = find())
        {
            b->freq = juce::jlimit (20.0, 20000.0, v);
            self->repaint();

            // There is no drag to finish here, so the edit is committed at once.
            if (self->onMove)
                self->onMove (b->index, b->freq, b->gain, true);
        }
    };
    // The step grows with the frequency, as the axis is logarithmic: 60 Hz at 1000 Hz, 6 Hz at 100
    // Hz.
    freq.step = [find] { auto* b = find(); return b != nullptr ? juce::jmax (0.06 * b->freq, 1.0) : 10.0; };
    controls.push_back (std::move (freq));

    for (int c = 0; c < 5; ++c)
    {
        const int sem = kCellSem[c];
        FaceControl control;
        control.area = l.footCells[c];
        control.name = juce::String (kDynEqCellWords[c]).toLowerCase();
        const auto range = semanticRange (sem);
        control.minimum = range.first;
        control.maximum = range.second;
        control.getValue = [find, sem] { auto* b = find(); return b != nullptr ? dynSemValue (*b, sem) : 0.0; };
        control.setValue = [self, band, sem] (double v) { if (self != nullptr) self->commitCell (band, sem, v, true); };
        control.step = [sem] { return semanticStep (sem); };
        controls.push_back (std::move (control));
    }

    return controls;
}

juce::String DynEqGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String DynEqGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

void DynEqGraph::pointerAt (juce::Point<float> p)
{
    hover = p;
    mouseInside = true;
}

void DynEqGraph::mouseMove (const juce::MouseEvent& e)
{
    pointerAt (e.position);
    setMouseCursor (nearestNode (e.position) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
    repaint();
}

void DynEqGraph::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void DynEqGraph::mouseExit (const juce::MouseEvent&)
{
    mouseInside = false;
    // Parked far outside the face so that no chip, word or cell still contains the pointer when
    // painting.
    hover = { -10000.0f, -10000.0f };
    setMouseCursor (juce::MouseCursor::NormalCursor);
    releaseSolo();
    repaint();
}

// Regions are tried in order and the first that contains the point takes the press. The solo cell
// comes before the nodes because the card can lie over another band's node.
void DynEqGraph::mouseDown (const juce::MouseEvent& e)
{
    hover = e.position;
    const auto l = layout();
    const auto p = e.getPosition();
    const int sel = selectedPos();

    if (l.head.contains (p))
    {
        for (int i = 0; i < juce::jmin (6, bands.size()); ++i)
        {
            if (l.chips[i].contains (p))
            {
                // Pressing the chip of the band already selected sends nothing.
                if (bands[i].index != selected && onSelect)
                    onSelect (bands[i].index);

                return;
            }
        }

        if (! l.analyzerWord.isEmpty() && l.analyzerWord.contains (p))
        {
            hideSpectrum = ! hideSpectrum;
            repaint();
        }
        else if (! l.pianoWord.isEmpty() && l.pianoWord.contains (p))
        {
            showPiano = ! showPiano;
            repaint();
        }
        else if (sel >= 0 && (l.cutWord.contains (p) || l.liftWord.contains (p)))
        {
            auto& b = bands.getReference (sel);
            // Cut and Lift keep the size of the range and set its sign: -6 becomes +6 on Lift. A
            // range of practically nothing has no size to keep, so 3 dB is used, and Cut on 0
            // gives -3.
            const double m = std::abs (b.gain) > 0.05 ? std::abs (b.gain) : 3.0;
            const double gain = l.cutWord.contains (p) ? -m : m;

            // Pressing the word that already applies changes nothing and is not reported.
            if (std::abs (gain - b.gain) >= 1e-9)
            {
                b.gain = gain;
                repaint();

                if (onMove)
                    onMove (b.index, b.freq, gain, true);
            }
        }

        return;
    }

    if (l.foot.contains (p))
    {
        const int c = cellAt (p);

        if (sel >= 0 && c >= 0)
        {
            // Stored one higher than the semantic, because 0 means that no cell is being dragged
            // and Q is semantic 0.
            cellDrag = kCellSem[c] + 1;
            cellStartY = e.position.y;
            cellStartValue = dynSemValue (bands.getReference (sel), kCellSem[c]);
            repaint();
        }

        return;
    }

    if (sel >= 0 && readoutsFit())
    {
        const auto r = layoutReadout (bands.getReference (sel), true);

        if (! r.soloCell.isEmpty() && r.soloCell.contains (p))
        {
            armSolo (selected);
            return;
        }
    }

    const int node = nearestNode (e.position);

    if (node < 0)
        return;

    // Opens the menu for the node under the pointer without selecting it or starting a drag.
    if (e.mods.isPopupMenu())
    {
        showBandMenu (node, e.getScreenPosition());
        return;
    }

    // Only the selected node can be dragged. A press on another one falls through to `onSelect`,
    // and moving it takes a second press.
    if (node == sel)
    {
        if (e.mods.isCommandDown() && onSolo)
            armSolo (selected);

        dragging = true;
        // Stays false until the pointer has really moved, so that `mouseUp` can tell a click from
        // a drag.
        dragMoved = false;
        dragStartY = e.position.y;
        dragStartGain = bands.getReference (sel).gain;
        dragStart = e.position;
        return;
    }

    if (onSelect)
        onSelect (bands[node].index);
}

// Works from the value at the press, not the last one, so rounding and clamping do not build up
// along the way. Gain moves 1 dB per 6 pixels and threshold 1 dB per 4. Q and the times scale by e
// per 60 pixels, so 20 ms dragged up 60 gives about 54 ms. `commitCell` does the clamping.
double DynEqGraph::cellDragValue (float y) const
{
    const double dy = (double) (cellStartY - y);
    const int sem = cellDrag - 1;

    if (sem == 2)
        return cellStartValue + dy / 6.0;

    if (sem == 1)
        return cellStartValue + 0.25 * dy;

    return cellStartValue * std::exp (dy / 60.0);
}

void DynEqGraph::mouseDrag (const juce::MouseEvent& e)
{
    hover = e.position;

    if (cellDrag != 0)
    {
        commitCell (selected, cellDrag - 1, cellDragValue (e.position.y), false);
        return;
    }

    if (dragging)
    {
        // A dead zone of 3 pixels keeps an unsteady click from shifting the band. Once it has been
        // left, coming back near the start still counts as dragging.
        if (! dragMoved && e.position.getDistanceFrom (dragStart) < 3.0f)
            return;

        dragMoved = true;
        applyDrag (e.position, false, e.mods.isShiftDown());
    }
}

void DynEqGraph::mouseUp (const juce::MouseEvent& e)
{
    if (cellDrag != 0)
    {
        const int sem = cellDrag - 1;
        // Must be read before `cellDrag` is cleared, since `cellDragValue` picks its scale from
        // it.
        const double v = cellDragValue (e.position.y);
        cellDrag = 0;
        commitCell (selected, sem, v, true);
    }
    else if (dragging)
    {
        // Committed while `dragging` is still set, so a `setBands` call made from inside `onMove`
        // is ignored and the band reference in `applyDrag` stays valid.
        if (dragMoved)
            applyDrag (e.position, true, e.mods.isShiftDown());

        dragging = false;
        dragMoved = false;
    }

    // Ends a solo however it began, by the card's cell or by a modified press on the node.
    releaseSolo();
    repaint();
}

void DynEqGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if (l.head.contains (p))
        return;

    if (l.foot.contains (p))
    {
        const int c = cellAt (p);

        if (selectedPos() >= 0 && c >= 0)
            commitCell (selected, kCellSem[c], semanticDefault (kCellSem[c]), true);

        return;
    }

    // A face with a zoom handler spends the double-click on that, so bands are added and removed
    // this way only where `onZoom` is not set.
    if (onZoom)
    {
        onZoom();
        return;
    }

    const int node = nearestNode (e.position);

    if (node >= 0)
    {
        if (onRemove)
            onRemove (bands[node].index);
    }
    else if (l.plot.contains (p) && onAdd)
    {
        // Only the horizontal position counts; the new band's range is left to the owner.
        onAdd (dynFreqAt (l.plot, e.position.x));
    }
}

// Turns Q over the plot and over the Q cell; elsewhere the wheel goes on to the base class, so a
// scrolling parent can still use it.
void DynEqGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto l = layout();
    const auto p = e.getPosition();
    const int sel = selectedPos();

    if (sel >= 0 && (l.plot.contains (p) || l.footCells[2].contains (p)))
    {
        auto& b = bands.getReference (sel);
        const auto range = qRange();
        // Multiplying makes a notch feel alike at a narrow and a wide Q: a delta of 0.1 scales by
        // e^0.2, about 1.22.
        b.q = juce::jlimit (range.first, range.second, b.q * std::exp (2.0 * wheel.deltaY));
        repaint();

        if (onQ)
            onQ (b.index, b.q, false);

        if (b.index == soloBand && onSolo)
            onSolo (b.index, b.freq, b.q, true);

        return;
    }

    juce::Component::mouseWheelMove (e, wheel);
}

// A hidden face may not get the mouse release that would end a held solo, so it is ended here.
// `parentHierarchyChanged` covers being taken off screen along with a parent.
void DynEqGraph::visibilityChanged()
{
    if (! isVisible())
        releaseSolo();
}

void DynEqGraph::parentHierarchyChanged()
{
    if (! isShowing())
        releaseSolo();
}

// Paints from back to front: spectrum, grid, band curves, sum, level bars, nodes, solo shading,
// card, head and foot. The shading comes after the nodes but before the card, so the card's solo
// cell keeps its full brightness while held.
void DynEqGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);

    const auto l = layout();
    const auto plot = l.plot;
    const auto plotF = plot.toFloat();
    const float faceH = (float) getHeight();

    if (! hideSpectrum && backdrop.size() >= 2)
        paintFineSpectrum (g, plot, backdrop, 0.5f, 0.0f, -84.0f, PelPalette::accent);

    const juce::Font gridFont (juce::jlimit (9.0f, 12.0f, faceH * 0.026f));

    for (int db : { 12, 6, 0, -6, -12 })
    {
        const int y = (int) yOfGain (db);
        g.setColour (juce::Colours::white.withAlpha (db == 0 ? 0.12f : 0.048f));
        g.drawHorizontalLine (y, plotF.getX(), plotF.getRight());
        const juce::String label = db > 0 ? "+" + juce::String (db) : juce::String (db);
        const juce::Rectangle<int> box (plot.getRight() - 28, juce::jlimit (plot.getY(), plot.getBottom() - 12, y - 14), 24, 12);
        drawFaceText (g, label, box, gridFont, dynInk.withAlpha (0.42f), juce::Justification::centredRight, true);
    }

    paintFreqGrid (g, plot, ! ((float) plot.getWidth() * 0.0083624f > 5.0f && showPiano), true);

    if (showPiano)
        hud::paintKeyboard (g, plot);

    const int sel = selectedPos();

    for (int i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands.getReference (i);
        const auto colour = b.enabled ? dynBandColour (b.index) : PelPalette::textFaint;
        const bool isSel = i == sel;

        g.setColour (colour.withAlpha (isSel ? 0.55f : 0.25f));
        // The thin line is the full range the band may reach; the thicker one below is where it
        // stands now.
        g.strokePath (staticCurve (i), juce::PathStrokeType (1.0f));

        juce::Path dyn, fill;
        buildCurve (b.freq, b.q, currentGain (b), dyn, &fill);

        if (isSel)
        {
            g.setColour (colour.withAlpha (0.18f));
            g.fillPath (fill);
        }

        g.setColour (colour.withAlpha (isSel ? 0.95f : 0.5f));
        g.strokePath (dyn, juce::PathStrokeType (juce::jmax (faceH * 0.004f, 1.2f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
    }

    {
        juce::Path sum;
        bool first = true;

        for (int x = plot.getX(); first || x <= plot.getRight(); x += 3)
        {
            const double f = dynFreqAt (plot, (float) x);
            const juce::Point<float> p ((float) x, yOfGain (juce::jlimit (-15.0, 15.0, sumAt (f))));

            if (first)
                sum.startNewSubPath (p);
            else
                sum.lineTo (p);

            first = false;

            if (plot.getWidth() < 3)
                break;
        }

        hw::glassTrace (g, sum, juce::jmax (faceH * 0.006f, 1.6f), 1.0f);
    }

    const float r = juce::jlimit (5.0f, 11.0f, faceH * 0.024f);

    for (int i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands.getReference (i);

        // A bypassed band has no level bar or threshold tick; its node is still drawn, greyed.
        if (! b.enabled)
            continue;

        const float x = xOfFreq (b.freq);
        const auto colour = dynBandColour (b.index);

        // A level at the bottom of the scale would give a bar of no height. Above the threshold
        // the bar takes the band's colour, otherwise it stays faint.
        if (b.liveLevel > -84.0f)
        {
            const float w = juce::jmax (0.55f * r, 3.0f);
            const float top = yOfLevel (b.liveLevel);
            g.setColour (b.liveLevel > b.threshold ? colour.withAlpha (0.55f) : PelPalette::textFaint.withAlpha (0.3f));
            g.fillRoundedRectangle (juce::Rectangle<float> (x - w / 2.0f, top, w, juce::jmax (0.0f, plotF.getBottom() - top)), 1.0f);
        }

        const float tickH = juce::jmax (faceH * 0.005f, 1.5f);
        g.setColour (i == sel ? dynInk.withAlpha (0.95f) : colour.withAlpha (0.8f));
        g.fillRect (juce::Rectangle<float> (x - 1.4f * r, yOfLevel (b.threshold) - tickH / 2.0f, 2.8f * r, tickH));
    }

    const int hovered = mouseInside && pointerCounts() ? nearestNode (hover) : -1;

    for (int i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands.getReference (i);
        const auto colour = b.enabled ? dynBandColour (b.index) : PelPalette::textFaint;
        const bool isSel = i == sel;
        const float radius = isSel ? 1.2f * r : r;
        const auto c = nodeAt (b);
        const auto disc = [&] (float rr) { return juce::Rectangle<float> (2.0f * rr, 2.0f * rr).withCentre (c); };

        if (i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            g.drawEllipse (disc (radius + 2.5f), 1.0f);
        }

        // The wide halo marks a band over its threshold and takes precedence over the smaller one
        // for the selection.
        if (b.enabled && b.threshold < b.liveLevel)
        {
            g.setColour (colour.withAlpha (0.3f));
            g.fillEllipse (disc (2.1f * radius));
        }
        else if (isSel)
        {
            g.setColour (colour.withAlpha (0.16f));
            g.fillEllipse (disc (1.7f * 1.2f * r));
        }

        g.setColour (colour.withAlpha (b.enabled ? 1.0f : 0.6f));
        g.fillEllipse (disc (radius));

        if (isSel)
        {
            g.setColour (juce::Colours::white);
            g.drawEllipse (disc (radius), 1.5f);
        }

        const auto text = juce::String (b.index + 1);
        const auto box = disc (radius).toNearestInt();
        drawFaceText (g, text, box, boldFaceFont (juce::jmax (1.1f * radius, 9.0f)), PelPalette::bg,
                      juce::Justification::centred, true);
    }

    if (soloBand >= 0)
    {
        const int pos = positionOf (soloBand);

        if (pos >= 0)
        {
            const auto& b = bands.getReference (pos);
            const auto colour = b.enabled ? dynBandColour (b.index) : PelPalette::textFaint;
            // Half the bandwidth lies on either side of the centre. One octave gives a factor of
            // 2^0.5, so a band at 1000 Hz is heard from about 707 to 1414 Hz.
            const double v = std::pow (2.0, DeviceChain::soloBandwidthOctaves (b.q) / 2.0);
            // Limited to the axis ends, so the two shaded rectangles cannot get a negative width.
            const float lo = xOfFreq (juce::jmax (b.freq / v, 20.0)), hi = xOfFreq (juce::jmin (b.freq * v, 20000.0));
            g.setColour (juce::Colours::black.withAlpha (0.58f));
            g.fillRect (juce::Rectangle<float> (plotF.getX(), plotF.getY(), lo - plotF.getX(), plotF.getHeight()));
            g.fillRect (juce::Rectangle<float> (hi, plotF.getY(), plotF.getRight() - hi, plotF.getHeight()));
            g.setColour (colour.withAlpha (0.75f));
            g.drawVerticalLine ((int) lo, plotF.getY(), plotF.getBottom());
            g.drawVerticalLine ((int) hi, plotF.getY(), plotF.getBottom());
            // Keeps the 44-pixel label inside the right edge when the window starts far right; on
            // a very narrow plot the left edge wins.
            const int bx = juce::jmax (plot.getX() + 2, juce::jmin ((int) lo + 4, plot.getRight() - 46));
            const juce::Rectangle<int> box (bx, plot.getY() + 4, 44, 12);
            drawFaceText (g, "SOLO", box, boldFaceFont (9.5f, 0.1f), colour, juce::Justification::centredLeft, true);
        }
    }

    if (sel >= 0 && readoutsFit())
        paintReadout (g, bands.getReference (sel));

    paintHead (g);
    paintFoot (g);
}

void DynEqGraph::paintReadout (juce::Graphics& g, const Band& b) const
{
    const auto r = layoutReadout (b, true);
    const auto colour = b.enabled ? dynBandColour (b.index) : PelPalette::textFaint;
    const float alpha = b.enabled ? 1.0f : 0.42f;
    // The card shows the momentary gain, so it moves with the music while the RANGE cell stands
    // still.
    const double shown = currentGain (b);

    auto freqText = hud::freqLabel (b.freq);

    if (showPiano)
        freqText << "  " << hud::noteLabel (b.freq, true);

    hud::glyphs (g, r.freqRow, freqText, colour.withAlpha (alpha), r.rowFonts[0], true, juce::Justification::centred);
    // A gain within 0.05 dB of zero is drawn fainter, so a resting band looks idle.
    const bool strong = b.enabled && std::abs (shown) > 0.05;
    hud::glyphs (g, r.gainRow, hud::gainLabel (shown), colour.withAlpha (strong ? 1.0f : alpha * 0.55f), r.rowFonts[1], true,
                 juce::Justification::centred);

    if (! r.soloCell.isEmpty())
    {
        const bool hot = pointerCounts() && r.soloCell.contains (hover.roundToInt());
        hud::paintCell (g, r.soloCell, "SOLO", colour, b.index == soloBand, hot, r.cellFont);
    }
}

void DynEqGraph::paintHead (juce::Graphics& g) const
{
    const auto l = layout();
    const auto pointer = hover.roundToInt();
    const bool counts = pointerCounts();
    const int sel = selectedPos();
    juce::Font font (l.headFont, juce::Font::bold);

    for (int i = 0; i < juce::jmin (6, bands.size()); ++i)
    {
        const auto& b = bands.getReference (i);
        const auto colour = b.enabled ? dynBandColour (b.index) : PelPalette::textFaint;
        const auto chip = l.chips[i];
        const juce::Rectangle<float> box ((float) chip.getX() + 0.5f, (float) chip.getY() + 1.0f, (float) chip.getWidth() - 1.0f,
                                          (float) chip.getHeight() - 2.0f);
        const float corner = juce::jmin (0.22f * box.getHeight(), 4.0f);
        auto textColour = colour.withAlpha (0.7f);

        if (i == sel)
        {
            g.setColour (colour.withAlpha (0.14f));
            g.fillRoundedRectangle (box, corner);
            g.setColour (colour.withAlpha (0.85f));
            g.drawRoundedRectangle (box, corner, 1.0f);
            textColour = colour;
        }
        else if (counts && chip.contains (pointer))
        {
            g.setColour (PelPalette::panelHi.withAlpha (0.45f));
            g.fillRoundedRectangle (box, corner);
            textColour = PelPalette::text;
        }

        const auto text = juce::String (b.index + 1);
        drawFaceText (g, text, chip, font, textColour, juce::Justification::centred);
    }

    const auto hot = [&] (juce::Rectangle<int> r) { return counts && r.contains (pointer); };
    // CUT and LIFT act on the selected band and are drawn inactive without one; ANALYZER and PIANO
    // belong to the whole face and stay available.
    const bool any = sel >= 0;
    const double gain = any ? bands.getReference (sel).gain : 0.0;

    if (! l.analyzerWord.isEmpty())
        paintCompWord (g, l.analyzerWord, "ANALYZER", ! hideSpectrum, hot (l.analyzerWord), l.headFont, true);

    if (! l.pianoWord.isEmpty())
        paintCompWord (g, l.pianoWord, "PIANO", showPiano, hot (l.pianoWord), l.headFont, true);

    // A range within 0.005 dB of zero lights neither word.
    paintCompWord (g, l.cutWord, "CUT", any && gain < -0.005, any && hot (l.cutWord), l.headFont, any);
    paintCompWord (g, l.liftWord, "LIFT", any && gain > 0.005, any && hot (l.liftWord), l.headFont, any);
}

void DynEqGraph::paintFoot (juce::Graphics& g) const
{
    const auto l = layout();
    g.setColour (juce::Colours::white.withAlpha (0.035f));
    g.fillRoundedRectangle (l.foot.toFloat(), juce::jmin (0.12f * (float) l.foot.getHeight(), 5.0f));

    const int sel = selectedPos();
    const auto texts = footCellTexts();
    const auto pointer = hover.roundToInt();

    for (int c = 0; c < 5; ++c)
    {
        const auto cell = l.footCells[c];
        bool hot = false;
        auto colour = PelPalette::textDim;

        if (sel >= 0)
        {
            colour = dynBandColour (selected);
            // A dragged cell stays lit even after the pointer has left it, since the drag goes on
            // outside.
            hot = cellDrag == kCellSem[c] + 1 || (pointerCounts() && cell.contains (pointer));
        }

        EqGraph::paintFaceCell (g, cell, texts[(size_t) c].first, texts[(size_t) c].second, colour, hot);
    }
}

}
