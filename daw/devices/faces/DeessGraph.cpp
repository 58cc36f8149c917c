/*
 * Draws the de-esser's face and turns mouse gestures on it into threshold, mode and band edits.
 * Geometry is computed afresh by deessFaceLayout for each paint, hit test and gesture, so drawing
 * and hit areas agree without a cached layout. Live samples enter through setLive into two
 * histories that the tape, the read-out and the law box's dot read; settings enter through
 * setParams and setLiveParam. Edits change the face's own fields first and then leave through the
 * callbacks, whose bool is false while dragging and true for the final value. While a drag runs,
 * incoming thresholds are ignored so the feed can't pull the line from under the pointer.
 */
#include "DeessGraph.h"

#include "DynamicsFaceParts.h"
#include "FacePainters.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour deessPale { 0xffe8ecef };
    const juce::Colour deessRed { 0xffe5564e };
    const juce::Colour deessAmber { 0xffe8913a };
    const juce::Colour deessWell { 0xff07090b };

    // Appends the newest sample and drops the oldest ones from the front, so a history holds at
    // most historyLength values with the latest last.
    void deessPush (juce::Array<float>& history, float v)
    {
        history.add (v);

        if (history.size() > DeessGraph::historyLength)
            history.removeRange (0, history.size() - DeessGraph::historyLength);
    }

    juce::String deessDb (double v) { return juce::String (v, 1) + " dB"; }

    /** The y of a cut (dB) on a plot whose full height is 24 dB times `reach`. */
    float deessCutY (juce::Rectangle<float> plot, double cut, float reach)
    {
        // A 12 dB cut with reach 0.5 lands a quarter of the way down, with reach 1 halfway. Cuts
        // above 24 dB stop at the reach, and a negative cut stays on the top edge.
        return plot.getY() + reach * plot.getHeight() * (float) juce::jlimit (0.0, 1.0, cut / 24.0);
    }
}

// An index outside 0..3 is held to the nearest end, so the table can't be read out of bounds.
const char* deessWord (int index)
{
    static const char* const words[] = { "ALLROUND", "VOCAL", "SPLIT", "WIDE" };
    return words[juce::jlimit (0, 3, index)];
}

// The order matters: a real cut wins over a crossing. With threshold -20, level -15 and cut 0.1,
// mode 1 gives held and mode 0 gives plain; raise the cut to 2 and both give cut.
DeessSampleClass deessSampleClass (float cut, float level, double thresholdDb, int mode)
{
    if (cut > 0.3f)
        return DeessSampleClass::cut;

    if (mode == 1 && level > thresholdDb)
        return DeessSampleClass::held;

    return DeessSampleClass::plain;
}

// Turns the signed range into a positive depth: -6 gives 6, -30 gives 24, and a positive range
// counts as no cut at all.
double deessRangeDepth (double rangeDb)
{
    return rangeDb > 0.0 ? 0.0 : juce::jmin (-rangeDb, 24.0);
}

// Keeps the corner left of the box's right edge, so the law's rising part still has some width
// when the threshold is 0 dB.
double deessLawCorner (double thresholdDb)
{
    return juce::jmin (thresholdDb, -0.5);
}

// Places the mode words from the left end of the header and the band words from its right end.
// Each width and each space is cut to what remains of the header on that side, so in a narrow face
// words shrink to zero width instead of running out of the header.
DeessFaceLayout deessFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    const auto f = dynTapeFrame (bounds, deckOn);
    DeessFaceLayout l;
    dynTakeFrame (l, f);

    auto x = l.header.getX();

    for (int i = 0; i < 2; ++i)
    {
        const auto w = juce::jmin (juce::jmax (0, l.header.getRight() - x), dynWordWidth (f, deessWord (i)));
        l.words[(size_t) i] = { x, l.header.getY(), w, l.header.getHeight() };
        x += w;
        x += juce::jmin (f.wordSpace, juce::jmax (0, l.header.getRight() - x));
    }

    auto right = l.header.getRight();

    // Runs backwards because the right edge is the anchor: word 3 takes the outermost place and
    // word 2 sits to its left.
    for (int i = 3; i >= 2; --i)
    {
        const auto w = juce::jmin (juce::jmax (0, right - l.header.getX()), dynWordWidth (f, deessWord (i)));
        l.words[(size_t) i] = { right - w, l.header.getY(), w, l.header.getHeight() };
        right -= w;
        right -= juce::jmin (f.wordSpace, juce::jmax (0, right - l.header.getX()));
    }

    auto col = l.column.reduced (f.inset);
    dynTakeColumnRows (l, col, f.gap);
    return l;
}

DeessGraph::DeessGraph()
{
    // An opaque component has to cover its whole area itself, which is why paint begins with the
    // frame over the full local bounds.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

DeessFaceLayout DeessGraph::layout() const
{
    return deessFaceLayout (getLocalBounds(), hero, deckOn);
}

int DeessGraph::wordAt (juce::Point<int> p) const
{
    return dynWordAt (layout().words, p);
}

// Maps 0 dB to the top of the tape and -60 dB to its bottom, so -20 dB sits a third of the way
// down. Levels outside that span are held to the edges; the -120 stored while disabled therefore
// lies on the bottom line.
float DeessGraph::levelY (const DeessFaceLayout& l, double levelDb) const
{
    const auto plot = l.tapePlot.toFloat();
    return plot.getY() + (float) juce::jlimit (0.0, 1.0, levelDb / -60.0) * plot.getHeight();
}

bool DeessGraph::thresholdHit (const DeessFaceLayout& l, juce::Point<float> p) const
{
    return dynLineHit (l.tapePlot, p, levelY (l, thresholdDb), getHeight());
}

// Answers only in the hero view. The tests go from small to large: the threshold line lies on the
// tape and the law box belongs to the column, so testing the larger areas first would hide their
// texts.
juce::String DeessGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();
    const juce::String dash (juce::CharPointer_UTF8 (" \xe2\x80\x94 "));
    static const char* const words[] = {
        "cuts whatever crosses the threshold: a mix, a bus, an instrument.",
        "for one voice: it cuts only while the band stands well clear of the vowels, so an ess is cut and a bright "
        "sung note is not.",
        "turns down a gentle high shelf whose depth is the cut (linear phase).",
        "turns the whole signal down on an ess.",
    };

    for (int i = 0; i < 4; ++i)
        if (l.words[(size_t) i].contains (p))
            return deessWord (i) + dash + words[i];

    if (thresholdHit (l, p.toFloat()))
        return "Threshold " + deessDb (thresholdDb) + ". Drag to move it, double-click for -20 dB.";

    if (l.lawBox.contains (p))
        return "The law: no cut under the threshold, rising to the full Range when the band reaches 0 dBFS. The dot "
               "is the de-esser now.";

    if (l.column.contains (p))
        return "GR: how far it is turning the band (or, WIDE, the track) down now.";

    if (l.tape.contains (p))
        return "The last four seconds of the band's level: lit where it was cut, amber where VOCAL left a crossing "
               "alone; the cut in red from the top, the Range dashed.";

    return {};
}

juce::String DeessGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }
juce::String DeessGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

// Words 0 and 1 choose the mode, 2 and 3 the band. The field is set before the callback, so the
// face shows the choice at once; picking the word already chosen still calls back.
void DeessGraph::pickWord (int word)
{
    if (word <= 1)
    {
        mode = word;

        if (onMode)
            onMode (word);
    }
    else
    {
        wide = word == 3;

        if (onWide)
            onWide (wide);
    }

    repaint();
}

std::vector<FaceControl> DeessGraph::faceControls()
{
    std::vector<FaceControl> controls;
    const auto l = layout();

    // The mode and band words are listed alternately, not in header order.
    for (const auto word : { 0, 2, 1, 3 })
    {
        // For the band words the inner comparison is false for word 2 and true for word 3, so
        // SPLIT is on when wide is false and WIDE when it is true.
        const bool on = word <= 1 ? mode == word : wide == (word == 3);
        FaceControl c;
        c.area = l.words[(size_t) word];
        c.name = juce::String (word <= 1 ? "Mode: " : "Band: ") + deessWord (word) + (on ? ", on" : "");
        // The press action holds a plain pointer to this face, so a control must not be pressed
        // after the face is gone.
        c.press = [this, word] { pickWord (word); };
        controls.push_back (std::move (c));
    }

    return controls;
}

juce::Array<FaceSlot> DeessGraph::faceSlots() const
{
    const auto l = layout();
    return dynDeckColumns (*this, l.deck, l.knobSize, l.captionHeight, l.valueHeight);
}

void DeessGraph::setLiveParam (const juce::String& key, double value)
{
    // Keeps only what follows the last dot, so a key with a prefix such as "a.b.range_db" is
    // matched as "range_db". A key without a dot is used whole.
    const auto bare = key.containsChar ('.') ? key.fromLastOccurrenceOf (".", false, false) : key;

    if (bare == "threshold_db")
    {
        // The drag owns the threshold until the button is released.
        if (dragging)
            return;

        thresholdDb = value;
    }
    else if (bare == "range_db")
        rangeDb = value;
    else
        return;

    repaint();
}

void DeessGraph::setParams (double freqHz, double threshold, double range, bool newWide, int newMode, bool newEnabled)
{
    juce::ignoreUnused (freqHz);

    if (! dragging)
        thresholdDb = threshold;

    rangeDb = range;
    wide = newWide;
    // Any positive mode counts as 1 and everything else as 0, which keeps the comparisons in paint
    // and deessSampleClass to two cases.
    mode = newMode > 0 ? 1 : 0;

    if (newEnabled != enabled)
    {
        enabled = newEnabled;
        repaint();
    }
}

// The gain arrives as a negative number while cutting and is stored as a positive cut; gain above
// 0 dB is stored as no cut. While disabled, empty samples are still pushed, so the old picture
// scrolls away instead of freezing.
void DeessGraph::setLive (float gain, float level)
{
    const auto cut = enabled ? juce::jmax (-gain, 0.0f) : 0.0f;
    const auto stored = enabled ? level : -120.0f;
    deessPush (cutHistory, cut);
    deessPush (levelHistory, stored);

    // Repainting stops only after a long quiet run. The limit of 121 exceeds the 120 stored
    // samples, so the last lit sample has left the tape before the drawing rests; lowering it
    // below the history length would leave a stale mark standing.
    if (cut > 0.05f || stored > -59.0f)
        idleTicks = 0;
    else if (idleTicks++ > idleLimit)
        return;

    const auto l = layout();
    repaint (l.tape);
    repaint (l.column);
}

void DeessGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    frame.paint (g, getLocalBounds(), {});

    // In the order of deessWord: one of the first pair and one of the second pair can be lit
    // together.
    const bool selected[] = { mode == 0, mode == 1, ! wide, wide };

    for (int i = 0; i < 4; ++i)
        paintCompWord (g, l.words[(size_t) i], deessWord (i), selected[i], i == hoverWord, l.wordFont, enabled);

    paintGlassCard (g, l.tape);
    paintTape (g, l);
    paintGlassCard (g, l.column);
    paintColumn (g, l);
    paintFaceSlots (g, *this, faceSlots(), enabled);

    // Painted last so the tag lies over the cards and the deck.
    if (dragging)
    {
        const auto plot = l.tapePlot.toFloat();
        paintDragTag (g, { plot.getRight() - dynGrabDotInset (plot), levelY (l, thresholdDb) },
                      deessDb (thresholdDb));
    }
}

void DeessGraph::paintTape (juce::Graphics& g, const DeessFaceLayout& l)
{
    const auto plot = l.tapePlot.toFloat();

    if (plot.getWidth() < 16.0f || plot.getHeight() < 16.0f)
        return;

    const float k = enabled ? 1.0f : 0.4f;
    const auto H = (float) getHeight();
    const auto w = plot.getWidth() / (float) historyLength;
    g.setColour (deessWell.withAlpha (0.55f));
    g.fillRoundedRectangle (plot, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.035f));

    // One line per 30 samples, counted from the right edge where the newest sample is. The lines
    // stand still while the history moves past them.
    for (const auto back : { 30, 60, 90 })
        g.fillRect (std::floor (plot.getRight() - (float) back * w), plot.getY(), 1.0f, plot.getHeight());

    // Both histories are read from their ends. Using the shorter length and an offset into each
    // pairs the newest cut with the newest level even if the sizes differ.
    const auto n = juce::jmin (cutHistory.size(), levelHistory.size());

    if (n >= 2)
    {
        const auto cut0 = cutHistory.size() - n, level0 = levelHistory.size() - n;
        // A partly filled history is pushed against the right edge: with 50 samples the first slot
        // begins 50 slot widths left of it.
        auto slotLeft = [&] (int j) { return plot.getRight() - (float) (n - j) * w; };
        auto classOf = [&] (int j) { return deessSampleClass (cutHistory[cut0 + j], levelHistory[level0 + j], thresholdDb, mode); };

        dynPaintLevelRuns (g, plot, n, [&] (int j) { return (int) classOf (j); },
                           [&] (int j) { return levelY (l, levelHistory[level0 + j]); },
                           [&] (int cls)
                           {
                               return cls == (int) DeessSampleClass::cut ? deessPale.withAlpha (0.5f * k)
                                    : cls == (int) DeessSampleClass::held ? deessAmber.withAlpha (0.35f * k)
                                                                           : PelPalette::textFaint.withAlpha (0.22f * k);
                           });

        // Two paths share the same points. The area runs through every sample and closes along the
        // top, while the line is broken wherever the cut is 0.05 dB or less, so no red stroke runs
        // along the top edge in the pauses.
        juce::Path area, line;
        area.startNewSubPath (plot.getTopLeft());
        bool drawing = false;

        for (int j = 0; j < n; ++j)
        {
            const auto c = cutHistory[cut0 + j];
            // Reach 0.5 keeps even a 24 dB cut in the upper half of the tape.
            const juce::Point<float> at (slotLeft (j) + 0.5f * w, deessCutY (plot, c, 0.5f));
            area.lineTo (at);

            if (c > 0.05f)
            {
                if (drawing)
                    line.lineTo (at);
                else
                    line.startNewSubPath (at);

                drawing = true;
            }
            else
                drawing = false;
        }

        area.lineTo (plot.getTopRight());
        area.closeSubPath();
        g.setColour (deessRed.withAlpha (0.3f * k));
        g.fillPath (area);
        g.setColour (deessRed.withAlpha (0.95f * k));
        g.strokePath (line, juce::PathStrokeType (juce::jlimit (1.2f, 2.0f, 0.004f * H), juce::PathStrokeType::curved,
                                                  juce::PathStrokeType::rounded));
    }

    // Uses the same scale as the cut curve, so the two can be compared: a range of -6 dB is drawn
    // an eighth of the plot height down. The half pixel centres the one-pixel dashes on that
    // depth.
    const auto rangeY = deessCutY (plot, deessRangeDepth (rangeDb), 0.5f) - 0.5f;
    const auto dash = juce::jmax (0.01f * H, 3.0f);
    g.setColour (deessRed.withAlpha (0.45f * k));

    // Dash and gap are equally long, and the last dash is cut at the plot's right edge.
    for (auto x = plot.getX(); x < plot.getRight(); x += 2.0f * dash)
        g.fillRect (x, rangeY, juce::jmin (dash, plot.getRight() - x), 1.0f);

    dynPaintThresholdLine (g, plot, levelY (l, thresholdDb), getHeight(), k);
}

// Shows the newest cut as a negative number, and below it the cut a steady level would get. Cuts
// up to 0.05 dB read as a plain 0.0 dB, since they would round to nothing at one decimal. A box
// too small to read is left out, but the number stays.
void DeessGraph::paintColumn (juce::Graphics& g, const DeessFaceLayout& l)
{
    const float k = enabled ? 1.0f : 0.4f;
    const auto H = (float) getHeight();
    const auto c = cutHistory.isEmpty() ? 0.0f : cutHistory.getLast();
    phosphorText (g, c > 0.05f ? deessDb (-c) : deessDb (0.0), l.numberRow, l.numberFont,
                  (c > 0.05f ? deessRed : deessPale).withAlpha (enabled ? 0.95f : 0.4f), juce::Justification::centredLeft);

    g.setFont (dynFaceFont (l.smallFont, true, 0.12f));
    g.setColour (PelPalette::textFaint.withMultipliedAlpha (k));
    dynFaceText (g, "GR", l.captionRow, juce::Justification::centredLeft);

    const auto box = l.lawBox.toFloat();

    if (box.getWidth() < 24.0f || box.getHeight() < 20.0f)
        return;

    // Maps -60..0 dB across the box, so -20 dB falls two thirds along. Only the low end is held
    // here; callers must pass at most 0 dB, which deessLawCorner and the jmin at the dot take care
    // of.
    auto X = [&] (double L) { return box.getX() + box.getWidth() * (L < -60.0 ? 0.0f : (float) ((L + 60.0) / 60.0)); };

    g.setColour (deessWell.withAlpha (0.55f));
    g.fillRoundedRectangle (box, 2.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));

    for (const auto f : { 0.2f, 0.4f, 0.6f, 0.8f })
        g.fillRect (std::floor (box.getX() + f * box.getWidth()), box.getY(), 1.0f, box.getHeight());

    const auto rangeY = deessCutY (box, deessRangeDepth (rangeDb), 1.0f);
    g.setColour (deessRed.withAlpha (0.35f * k));
    g.fillRect (box.getX(), rangeY - 0.5f, box.getWidth(), 1.0f);

    // Flat along the top up to the corner, then straight to the range depth at 0 dB. With
    // threshold -20 and range -6, a band level of -10 is halfway up that slope and meets the line
    // at 3 dB.
    juce::Path law;
    law.startNewSubPath (box.getTopLeft());
    law.lineTo (X (deessLawCorner (thresholdDb)), box.getY());
    law.lineTo (box.getRight(), rangeY);
    g.setColour (deessPale.withAlpha (0.95f * k));
    g.strokePath (law, juce::PathStrokeType (juce::jlimit (1.3f, 2.4f, 0.006f * H), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    if (enabled && ! levelHistory.isEmpty() && levelHistory.getLast() > -59.5f)
    {
        // The dot's height is the measured cut, not the law's value, so it leaves the line
        // whenever the two differ.
        dynPaintNowDot (g, { X (juce::jmin (levelHistory.getLast(), 0.0f)), deessCutY (box, c, 1.0f) }, getHeight());
    }
}

void DeessGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto word = wordAt (e.getPosition());

    if (word != hoverWord)
    {
        hoverWord = word;
        repaint (l.header);
    }

    // The words come before the threshold line here as in mouseDown, so the cursor announces what
    // a press would do.
    setMouseCursor (word >= 0 ? juce::MouseCursor::PointingHandCursor
                              : thresholdHit (l, e.position) ? juce::MouseCursor::UpDownResizeCursor
                                                             : juce::MouseCursor::NormalCursor);
}

void DeessGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverWord != -1)
    {
        hoverWord = -1;
        repaint (layout().header);
    }
}

void DeessGraph::mouseDown (const juce::MouseEvent& e)
{
    // A press on a word starts no drag; the word is picked on release.
    if (wordAt (e.getPosition()) >= 0 || ! thresholdHit (layout(), e.position))
        return;

    dragging = true;
    dragStartY = e.position.y;
    dragStartThresholdDb = thresholdDb;
    repaint();
}

void DeessGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = layout().tapePlot;

    if (! dragging || plot.getHeight() < 16)
        return;

    // The limits come from the device's parameter range, with -60..0 passed as the fallback.
    const auto [lo, hi] = deviceParamRange ("deess", "threshold_db", -60.0, 0.0);
    // The move is measured from the press, so grabbing the line a few pixels off doesn't make it
    // jump. The plot's height stands for 60 dB: 10 pixels up on a 100 pixel plot adds 6 dB.
    thresholdDb = juce::jlimit (lo, hi, dragStartThresholdDb + (double) (dragStartY - e.position.y) / plot.getHeight() * 60.0);

    if (onThreshold)
        onThreshold (thresholdDb, false);

    repaint();
}

void DeessGraph::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        // Cleared before the callback, so a threshold handed back through setParams from inside it
        // is accepted.
        dragging = false;

        if (onThreshold)
            onThreshold (thresholdDb, true);

        repaint();
        return;
    }

    const auto word = wordAt (e.getPosition());

    // A press that turned into a drag picks nothing, even if it ends on a word.
    if (word >= 0 && ! e.mouseWasDraggedSinceMouseDown())
        pickWord (word);
}

// On the threshold line this commits -20 dB at once. Elsewhere it zooms, except on the words,
// where the single clicks have already made a choice.
void DeessGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (thresholdHit (layout(), e.position))
    {
        thresholdDb = -20.0;

        if (onThreshold)
            onThreshold (-20.0, true);

        repaint();
    }
    else if (wordAt (e.getPosition()) < 0 && onZoom)
        onZoom();
}

// Points that miss all of these, such as the gaps between the cards, are not taken by this
// component, so the mouse falls through to what lies behind.
bool DeessGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);
    return wordAt (p) >= 0 || thresholdHit (l, p.toFloat()) || l.tape.contains (p) || l.column.contains (p)
        || tooltipAt (p).isNotEmpty();
}
}
