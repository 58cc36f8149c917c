/*
 * Draws and runs the face of a tempo-length ducking curve: Sync and Track keys, a four by four
 * curve picker, the curve with its playhead, and three read-outs over an optional knob deck.
 * duckFaceLayout turns the bounds into rectangles, and painting, clicks, cursor and tooltips all
 * ask for that same layout, so what is drawn and what can be hit stay aligned. setParams, setKey
 * and setLive push state in, while clicks change the state at once and report it through onCurve
 * and onTrigger. The curve, the dot and the DEPTH value go through gainAt, so they agree on where
 * Track mode holds.
 */
#include "DuckFaceGraph.h"

#include "DynamicsFaceParts.h"
#include "EqGraph.h"
#include "FacePainters.h"

#include "daw/devices/DuckLaw.h"
#include "daw/devices/DeviceChainDuck.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace devicegraphs
{

namespace
{
    const juce::Colour duckPale { 0xffe8ecef };
    const juce::Colour duckRed { 0xffe5564e };
    const juce::Colour duckAmber { 0xffe8913a };

    // CharPointer_UTF8 makes JUCE read the bytes as UTF-8; its plain char-pointer constructor
    // expects ASCII, and these signs would come out garbled.
    juce::String duckMinus() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")); }
    juce::String duckDash() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")); }

    juce::String duckTip (const char* title, const char* body) { return juce::String (title) + "\n" + body; }

    /** The spacing of the picker's cells for a face that tall. */
    int duckPickSpacing (int faceHeight) { return faceHeight < 240 ? 2 : juce::jmin (faceHeight / 120, 4); }

    // Cell k counts row by row from the top left, so k = 6 is column 2, row 1. The integer
    // division can leave up to three pixels unused at the right and bottom edges. A picker too
    // small for its gaps gives empty cells, which contain no point and so can't be clicked.
    juce::Rectangle<int> duckCell (const DuckFaceLayout& l, int k, int faceHeight)
    {
        const auto s = duckPickSpacing (faceHeight);
        const auto cw = (l.picker.getWidth() - 3 * s) / 4;
        const auto ch = (l.picker.getHeight() - 3 * s) / 4;
        return { l.picker.getX() + (k % 4) * (s + cw), l.picker.getY() + (k / 4) * (s + ch), juce::jmax (0, cw),
                 juce::jmax (0, ch) };
    }

    /** The text of a dB readout: "−∞ dB" below -90. */
    juce::String duckDbReadout (double db)
    {
        return db < -90.0 ? duckMinus() + juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x9e")) + " dB"
                          : DuckFaceGraph::dbText (db) + " dB";
    }
}

// Carves the face from the outside in: padding, deck from the bottom, read-out column from the
// right, and the rest as the main panel. Sizes scale with the height H between fixed limits and
// are then capped by the space left, so a tiny face gives empty rectangles and not negative ones.
// At H = 400 the padding is 12, m is 12 limited to 10, and gap is 9.
DuckFaceLayout duckFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    DuckFaceLayout l;
    const auto H = bounds.getHeight();
    const auto pad = juce::jlimit (6, 12, juce::roundToInt (0.03 * H));
    auto inner = bounds.reduced (pad);
    inner.setSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight()));
    const auto m = juce::jlimit (4, 10, juce::roundToInt (0.03 * H));
    const auto gap = juce::jlimit (4, 10, juce::roundToInt (0.022 * H));
    const auto half = juce::jmax (m / 2, 3);

    auto bodyHeight = inner.getHeight();

    if (deckOn)
    {
        l.knobSize = juce::jlimit (26, 72, juce::roundToInt (0.15 * H));
        l.valueHeight = juce::jlimit (16, 30, juce::roundToInt (0.06 * H));
        l.captionHeight = juce::jlimit (10, 18, juce::roundToInt (0.04 * H));
        // At H = 400 the deck is 60 + 24 + 16 + 4 = 104 high. The inner height is 376, which
        // leaves 272, and 263 for the body once the gap is taken.
        const auto deckHeight = juce::jmin (l.knobSize + l.valueHeight + l.captionHeight + 4, inner.getHeight());
        l.deck = inner.withTop (inner.getBottom() - deckHeight);
        const auto left = inner.getHeight() - deckHeight;
        bodyHeight = left - juce::jmin (gap, left);
    }

    const auto body = inner.withHeight (bodyHeight);
    // The 70 pixel minimum yields to the quarter of the inner width, so on a narrow face the
    // column shrinks before it can crowd out the curve.
    const auto colWidth = std::min ({ juce::jmax (juce::roundToInt (0.4 * H), 70), inner.getWidth() / 4, inner.getWidth(), 200 });
    l.column = body.withLeft (body.getRight() - colWidth);
    l.mainPanel = body.withWidth (inner.getWidth() - colWidth - juce::jmin (gap, inner.getWidth() - colWidth));

    auto panel = l.mainPanel.reduced (m);
    panel.setSize (juce::jmax (0, panel.getWidth()), juce::jmax (0, panel.getHeight()));
    const auto rowHeight = std::min ({ juce::jmax (juce::roundToInt (0.05 * H), 15), panel.getHeight(), 22 });
    l.keysRow = panel.removeFromTop (rowHeight);

    // Each removeFrom call shrinks row, so the order of the calls sets the order on screen: keys
    // from the left, the deck's seats from the right, and the name gets whatever remains in the
    // middle.
    auto row = l.keysRow;
    const auto keyWidth = juce::jlimit (36, 64, juce::roundToInt (0.12 * H));
    l.syncKey = row.removeFromLeft (juce::jmin (row.getWidth(), keyWidth));
    row.removeFromLeft (juce::jmin (row.getWidth(), half));
    l.trackKey = row.removeFromLeft (juce::jmin (row.getWidth(), keyWidth));
    row.removeFromLeft (juce::jmin (row.getWidth(), gap));

    if (deckOn)
    {
        const auto scWidth = std::min ({ juce::jmax (juce::roundToInt (0.17 * H), 52), row.getWidth() / 3, row.getWidth(), 80 });
        l.scAutoSeat = row.removeFromRight (scWidth);
        row.removeFromRight (juce::jmin (row.getWidth(), half));
        // The seat gives up width to keep 72 pixels plus the gap for the curve's name, but not
        // below 96 unless the row itself is narrower. At H = 400 it wants 180: a row of 220 allows
        // 220 - 9 - 72 = 139, while a row of 150 would allow 69 and is raised to 96.
        auto comboWidth = juce::jmin (juce::jmax (juce::roundToInt (0.45 * H), 96), row.getWidth() - gap - 72);
        comboWidth = std::min ({ juce::jmax (comboWidth, 96), row.getWidth(), 200 });
        l.comboSeat = row.removeFromRight (comboWidth);
        row.removeFromRight (juce::jmin (row.getWidth(), gap));
    }

    l.nameSlot = row;
    l.nameHeight = row.getHeight();

    panel.removeFromTop (juce::jmin (panel.getHeight(), m / 2));
    // Limiting the width to 1.15 times the height stops the picker's cells from stretching on a
    // wide, low face; the curve takes the width that frees.
    const auto pw = std::min ({ juce::roundToInt (0.32 * panel.getWidth()), juce::roundToInt (1.15 * panel.getHeight()), panel.getWidth() });
    l.picker = panel.removeFromRight (pw);
    l.curveArea = panel.withWidth (panel.getWidth() - juce::jmin (panel.getWidth(), m / 2 + gap));

    const auto cx = l.column.getX() + m / 2;
    const auto cw = juce::jmax (0, l.column.getWidth() - 2 * (m / 2));
    const auto rowsTop = l.column.getY() + m;
    const auto rowsHeight = juce::jmax (0, bodyHeight - 2 * m);
    // The last row takes the remainder of the division by three, so the rows fill the column
    // exactly: a height of 100 splits into 33, 33 and 34.
    l.duckRow = { cx, rowsTop, cw, rowsHeight / 3 };
    l.depthRow = { cx, rowsTop + rowsHeight / 3, cw, rowsHeight / 3 };
    l.hitRow = { cx, rowsTop + 2 * (rowsHeight / 3), cw, rowsHeight - 2 * (rowsHeight / 3) };
    return l;
}

// Returns the zero-based cell, or -1 in the gaps and outside. Curve numbers start at 1, so callers
// add 1 to get the curve.
int duckPickHit (const DuckFaceLayout& l, juce::Point<int> p, int faceHeight)
{
    for (int k = 0; k < 16; ++k)
        if (duckCell (l, k, faceHeight).contains (p))
            return k;

    return -1;
}

DuckFaceGraph::DuckFaceGraph()
{
    // An opaque component promises JUCE that paint covers its whole bounds, because nothing behind
    // it is drawn first. The next call keeps clicks for the face itself; a child component would
    // get none.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

DuckFaceLayout DuckFaceGraph::layout() const { return duckFaceLayout (getLocalBounds(), hero, deckOn); }

int DuckFaceGraph::pickHit (const DuckFaceLayout& l, juce::Point<int> p) const { return duckPickHit (l, p, getHeight()); }

// The phase, as a fraction of one Length, at which Track mode stops the curve. The table is
// indexed from 0 and curve from 1, hence the - 1 after the clamp.
double DuckFaceGraph::endPhase() const { return ducklaw::kEndPhase[juce::jlimit (1, 16, curve) - 1]; }

// Converts quarter notes to seconds at the session tempo, with 120 BPM standing in when there is
// no usable tempo. A length of one quarter at 120 BPM is 0.5 s.
double DuckFaceGraph::lengthSeconds() const
{
    return ducklaw::kLengthQuarters[juce::jlimit (0, 3, division)] * 60.0 / (tempoBpm > 1.0 ? tempoBpm : 120.0);
}

// The curve's linear gain at phase p, before Mix. In Track mode each phase past the End reads the
// End's value: with an End of 0.6, p = 0.8 returns the gain at 0.6. The hint is passed by
// reference, so a sweep keeps one variable, started at 0, for all its calls.
double DuckFaceGraph::gainAt (double p, int& hint) const
{
    if (trackMode)
        p = juce::jmin (p, endPhase());

    return juce::jlimit (0.0, 1.0, monitorchain::duckCurveAt (juce::jlimit (1, 16, curve), p, hint));
}

// Finds the lowest gain by sampling 257 points up to where the curve stops, then applies Mix. A
// lowest gain of 0 at Mix 0.5 leaves 0.5, about -6 dB; at full Mix the floor of 0.000001 keeps the
// logarithm finite at -120 dB, which the read-out shows as minus infinity.
double DuckFaceGraph::depthDb() const
{
    const auto end = trackMode ? endPhase() : 1.0;
    int hint = 0;
    auto smallest = 1.0;

    for (int k = 0; k <= 256; ++k)
        smallest = juce::jmin (smallest, gainAt (k / 256.0 * end, hint));

    return 20.0 * std::log10 (juce::jmax (1.0 - mix * (1.0 - smallest), 0.000001));
}

// The minus sign appears from the point where one decimal no longer rounds to zero, so -0.04 reads
// "0.0" and not a negative zero. Positive values get no plus sign.
juce::String DuckFaceGraph::dbText (double db)
{
    return (db < -0.05 ? duckMinus() : juce::String()) + juce::String (std::abs (db), 1);
}

// duckNowDb holds the reduction as a positive number, so it is negated for display. A disabled
// face reads 0 dB, and a negative phase leaves a dash in the last row.
std::array<DuckFaceGraph::Row, 3> DuckFaceGraph::rowTexts() const
{
    std::array<Row, 3> rows;
    const auto d = enabled ? juce::jmax (-(double) duckNowDb, -120.0) : 0.0;
    rows[0] = { "DUCK", duckDbReadout (d) };
    rows[1] = { "DEPTH", duckDbReadout (depthDb()) };

    juce::String hit = duckDash();

    if (enabled && phase >= 0.0f)
    {
        // Track counts up from the hit and Sync counts down to the next start. With a phase of
        // 0.25 and a Length of 500 ms, Track shows 125 ms and Sync 375 ms.
        const auto fraction = trackMode ? (double) phase : 1.0 - (double) phase;
        hit = juce::String (juce::roundToInt (fraction * lengthSeconds() * 1000.0)) + " ms";
    }

    rows[2] = { trackMode ? "LAST HIT" : "NEXT", hit };
    return rows;
}

// Gives tips only when hero is set, and an empty string elsewhere. Curve names are looked up with
// the zero-based cell, so k is used here without the + 1 that clicks need.
juce::String DuckFaceGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();

    if (l.syncKey.contains (p))
        return duckTip ("Sync", "The curve runs once per Length from the song's beat, with no trigger.");

    if (l.trackKey.contains (p))
        return duckTip ("Track", "The curve starts at each hit of the trigger track (pick it beside these keys), and holds at its End until the next hit.");

    const auto k = pickHit (l, p);

    if (k >= 0)
        return duckTip (ducklaw::kCurveName[k],
                        "Click to use this curve. Duck 1-8 duck and come back; Sub 1-2 come back slower, for a bass; Trim 1-2 cut a kick's tail; Reverse 1-2 swell into the beat; Rhythm 1-2 gate a pattern.");

    if (l.duckRow.contains (p))
        return duckTip ("Duck", "The gain the Duck plays now, in dB.");

    if (l.depthRow.contains (p))
        return duckTip ("Depth", "The deepest this curve goes at this Mix, in dB.");

    if (l.hitRow.contains (p))
        return duckTip ("Next / Last hit", "In Sync, the time until the curve starts again; in Track, the time since the last hit.");

    if (l.curveArea.contains (p))
        return duckTip ("The curve",
                        "One Length of the curve, time across, gain up: the red is what Mix takes off, the faint line the curve at full Mix. The white line is where the Duck is now; in Track the dashed line is the curve's End, where it holds until the next hit.");

    return {};
}

juce::String DuckFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String DuckFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

juce::Array<FaceSlot> DuckFaceGraph::faceSlots() const
{
    const auto l = layout();
    return dynDeckColumns (*this, l.deck, l.knobSize, l.captionHeight, l.valueHeight);
}

// Shows a knob's value at once and arms a hold of 8 setParams calls, so that an older value still
// arriving there doesn't make the display jump back. Other keys are ignored without a repaint.
void DuckFaceGraph::setLiveParam (const juce::String& key, double value)
{
    if (key == "mix")
    {
        mix = juce::jlimit (0.0, 1.0, value);
        mixHoldTicks = 8;
    }
    else if (key == "length")
    {
        division = juce::jlimit (0, 3, (int) std::round (value));
        divisionHoldTicks = 8;
    }
    else
        return;

    repaint();
}

// The "band" value is a switch, so any non-zero integer in the text reads ON; other keys keep the
// shared deck formatting.
juce::String DuckFaceGraph::deckValueFor (const juce::String& key, const juce::String& text) const
{
    if (key == "band")
        return text.getIntValue() != 0 ? "ON" : "OFF";

    return deckValue (key, text);
}

// Takes in the device's state and repaints only if something shown has changed. A trigger of 1
// means Track and any other number Sync. Curve and mode have no hold, so the values passed here
// replace what a click has set.
void DuckFaceGraph::setParams (int newCurve, int newDivision, double newMix, int trigger, bool isEnabled)
{
    const auto before = std::make_tuple (curve, trackMode, enabled, division, mix);
    curve = juce::jlimit (1, 16, newCurve);
    trackMode = trigger == 1;
    enabled = isEnabled;

    // While the hold runs, a differing value is dropped and uses up one tick. A matching value
    // ends the hold early; if 8 calls in a row differ, the ninth is accepted, so the display can't
    // stay stuck on a value the device didn't take.
    if (divisionHoldTicks >= 1 && newDivision != division)
        --divisionHoldTicks;
    else
    {
        divisionHoldTicks = 0;
        division = juce::jlimit (0, 3, newDivision);
    }

    // The same hold as for the length, but with a small tolerance, since a floating-point value
    // may not come back bit for bit.
    if (mixHoldTicks > 0 && std::abs (newMix - mix) > 0.0001)
        --mixHoldTicks;
    else
    {
        mixHoldTicks = 0;
        mix = juce::jlimit (0.0, 1.0, newMix);
    }

    if (before != std::make_tuple (curve, trackMode, enabled, division, mix))
        repaint();
}

void DuckFaceGraph::setKey (const juce::String& stem)
{
    if (stem != keyStem)
    {
        keyStem = stem;
        repaint();
    }
}

// Takes the reduction as positive dB, the phase as a fraction of one Length (negative for no
// position) and the tempo. A disabled face stores 0 dB and phase -1, which also hides the
// playhead.
void DuckFaceGraph::setLive (double duckDb, double newPhase, double tempo)
{
    const auto newDuck = enabled && duckDb > 0.0 ? (float) duckDb : 0.0f;
    const auto phaseNow = enabled ? (float) newPhase : -1.0f;
    const auto tempoNow = tempo > 1.0 ? tempo : 120.0;
    const auto moved = std::abs (newDuck - duckNowDb) > 0.02f || std::abs (phaseNow - phase) > 0.0001f
                    || std::abs (tempoNow - tempoBpm) > 0.000001;
    duckNowDb = newDuck;
    phase = phaseNow;
    tempoBpm = tempoNow;

    // Repaints just the panel and the column, because no live value appears in the deck; this
    // keeps the frequent updates cheap.
    if (moved)
    {
        const auto l = layout();
        repaint (l.mainPanel);
        repaint (l.column);
    }
}

void DuckFaceGraph::paintKeys (juce::Graphics& g, const DuckFaceLayout& l, float a)
{
    const juce::Rectangle<int> keys[] = { l.syncKey, l.trackKey };
    const char* const words[] = { "SYNC", "TRACK" };

    for (int i = 0; i < 2; ++i)
    {
        const auto r = keys[i];

        if (r.isEmpty())
            continue;

        // True for key 0 (SYNC) when trackMode is off and for key 1 (TRACK) when it is on, so
        // exactly one key is lit.
        const auto on = (i == 1) == trackMode;
        const auto rf = r.toFloat();
        g.setColour (on ? PelPalette::accent.withAlpha (0.18f * a) : juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (rf, 3.0f);
        g.setColour (on ? PelPalette::accent.withAlpha (0.8f * a) : juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (rf.reduced (0.5f), 3.0f, 1.0f);
        g.setFont (dynFaceFont (juce::jlimit (8.0f, 12.0f, 0.55f * r.getHeight()), true, 0.08f));
        g.setColour ((on ? PelPalette::accent : PelPalette::textFaint).withMultipliedAlpha (a));
        dynFaceText (g, words[i], r, juce::Justification::centred);
    }

    if (l.nameSlot.getWidth() > 23)
    {
        const auto name = juce::String (ducklaw::kCurveName[juce::jlimit (1, 16, curve) - 1]).toUpperCase();
        g.setFont (dynFaceFont (juce::jlimit (9.0f, 14.0f, 0.62f * l.nameSlot.getHeight()), true, 0.08f));
        g.setColour (duckPale.withAlpha (0.9f * a));
        g.drawText (name, l.nameSlot, juce::Justification::centredLeft, true);
        noteFaceText (name, l.nameSlot);
    }
}

// Plots phase across and linear gain upwards. In Track mode the part past the End comes out flat,
// because gainAt holds there.
void DuckFaceGraph::paintCurve (juce::Graphics& g, const DuckFaceLayout& l, float a)
{
    const auto area = l.curveArea.toFloat();
    hw::screenBg (g, area);
    hw::screenEdges (g, area);

    if (l.curveArea.getHeight() < 16 || l.curveArea.getWidth() < 30)
        return;

    const auto H = (float) getHeight();
    const auto small = juce::jlimit (7.5f, 11.0f, 0.024f * H);
    // The margins are multiples of the label size, so the level labels fit at the left and the
    // time labels below the plot at any scale.
    const auto top = area.getY() + 0.6f * small;
    const auto ph = juce::jmax (area.getHeight() - 1.5f * small, 0.0f) - 0.6f * small;
    const auto left = area.getX() + 2.4f * small;
    const auto pw = juce::jmax (area.getWidth() - 2.4f * small, 0.0f) - 0.6f * small;
    const auto Y = [&] (double gain) { return top + (float) (1.0 - gain) * ph; };
    const auto X = [&] (double p) { return left + (float) p * pw; };

    g.setColour (juce::Colours::white.withAlpha (0.0384f));

    for (const auto f : { 0.25f, 0.5f, 0.75f })
        g.fillRect (std::floor (left + f * pw), top, 1.0f, ph);

    // The axis is linear in gain, so halfway down is 0.5, about -6 dB, and three quarters down is
    // 0.25, about -12 dB. These fractions must match those in the levels table below.
    for (const auto f : { 0.5f, 0.75f })
        g.fillRect (left, std::floor (top + f * ph), pw, 1.0f);

    g.setColour (juce::Colours::white.withAlpha (0.0816f));
    g.fillRect (left, std::floor (top), pw, 1.0f);

    g.setFont (dynFaceFont (small, false));
    g.setColour (PelPalette::textFaint.withMultipliedAlpha (a));
    const std::pair<float, juce::String> levels[] = { { 0.0f, "0" }, { 0.5f, duckMinus() + "6" }, { 0.75f, duckMinus() + "12" } };

    for (const auto& [f, text] : levels)
    {
        const auto y = top + f * ph;
        const juce::Rectangle<float> box (area.getX(), y - 0.7f * small, left - 3.0f - area.getX(), 1.4f * small);
        dynFaceText (g, text, box.toNearestInt(), juce::Justification::centredRight);
    }

    const auto below = top + ph + 1.0f;
    dynFaceText (g, "0", juce::Rectangle<float> (left, below, 40.0f, 1.4f * small).toNearestInt(), juce::Justification::centredLeft);
    const auto lengthText = juce::String (juce::roundToInt (lengthSeconds() * 1000.0)) + " ms";
    dynFaceText (g, lengthText, juce::Rectangle<float> (left + pw - 80.0f, below, 80.0f, 1.4f * small).toNearestInt(),
                 juce::Justification::centredRight);

    // About one sample per pixel, with at least 120 so that steep parts keep their shape on a
    // small face.
    const auto n = juce::jmax ((int) pw, 120);
    juce::Path full, mixed, red;
    int hint = 0;
    // The red area runs from unity gain along the mixed curve and back to unity at the right, so
    // it covers exactly what Mix takes off. A curve gain of 0.2 at Mix 0.5 gives 1 - 0.5 * 0.8 =
    // 0.6, and the red reaches from 1 down to 0.6.
    red.startNewSubPath (X (0.0), Y (1.0));

    for (int i = 0; i <= n; ++i)
    {
        const auto p = (double) i / n;
        const auto gain = gainAt (p, hint);
        const auto m = 1.0 - mix * (1.0 - gain);
        const juce::Point<float> fullAt (X (p), Y (gain)), mixedAt (X (p), Y (m));

        if (i == 0)
        {
            full.startNewSubPath (fullAt);
            mixed.startNewSubPath (mixedAt);
        }
        else
        {
            full.lineTo (fullAt);
            mixed.lineTo (mixedAt);
        }

        red.lineTo (mixedAt);
    }

    red.lineTo (X (1.0), Y (1.0));
    red.closeSubPath();
    g.setColour (duckRed.withAlpha (0.28f * a));
    g.fillPath (red);

    // At full Mix both curves coincide, so the faint one is left out.
    if (mix < 0.999)
    {
        g.setColour (PelPalette::textDim.withAlpha (0.45f * a));
        g.strokePath (full, juce::PathStrokeType (1.0f));
    }

    g.setColour (PelPalette::accent.withAlpha (a));
    g.strokePath (mixed, juce::PathStrokeType (juce::jmax (0.22f * small, 1.6f), juce::PathStrokeType::curved,
                                               juce::PathStrokeType::rounded));

    const auto c = juce::jlimit (1, 16, curve);

    // Curves 13 to 15 get no End line, though gainAt still holds them at their end phase.
    if (trackMode && c != 13 && c != 14 && c != 15)
    {
        const auto x = X (endPhase());
        g.setColour (duckAmber.withAlpha (0.8f * a));

        // Dashes of 4 pixels with gaps of 4; the last one is cut so that it doesn't run below the
        // plot.
        for (auto y = top; y < top + ph; y += 8.0f)
            g.fillRect (std::floor (x), y, 1.0f, juce::jmin (4.0f, top + ph - y));

        if (getHeight() >= 220)
        {
            g.setFont (dynFaceFont (0.9f * small, true, 0.1f));
            dynFaceText (g, "END", juce::Rectangle<float> (x - 4.0f - 40.0f, top, 40.0f, 1.3f * small).toNearestInt(),
                         juce::Justification::centredRight);
        }
    }

    // Without a trigger track nothing would tell the user why Track mode is waiting, so the plot
    // asks for one, in a shorter form on a low face.
    if (trackMode && keyStem.isEmpty())
    {
        g.setFont (dynFaceFont (juce::jlimit (9.0f, 13.0f, 1.2f * small), true, 0.14f));
        g.setColour (duckAmber.withAlpha (0.9f * a));
        const auto prompt = getHeight() < 220 ? juce::String ("PICK A TRIGGER")
                                              : juce::String ("PICK A TRIGGER") + juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")) + "OR PRESS SC AUTO";
        const auto promptTop = top + 0.55f * ph;
        dynFaceText (g, prompt, juce::Rectangle<float> (left, promptTop, pw, top + ph - promptTop).toNearestInt(),
                     juce::Justification::centred);
    }

    if (phase >= 0.0f && enabled)
    {
        const auto p = juce::jmin ((double) phase, 1.0);
        g.setColour (juce::Colours::white.withAlpha (0.35f));
        g.fillRect (std::floor (X (p)), top, 1.0f, ph);
        // The dot is a single lookup at an arbitrary phase, so it starts its own hint and doesn't
        // reuse the one left at the end of the sweep.
        int dotHint = 0;
        const auto m = 1.0 - mix * (1.0 - gainAt (p, dotHint));
        const auto r = juce::jlimit (3.0f, 7.0f, 0.013f * H);
        const juce::Point<float> at (X (p), Y (m));
        // A slightly larger disc in the background colour goes first, as a ring that sets the dot
        // off from the curve beneath it.
        g.setColour (PelPalette::bg);
        g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 1.5f), 2.0f * (r + 1.5f)).withCentre (at));
        g.setColour (duckPale);
        g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (at));
    }
}

// Draws each curve's thumbnail straight from duckCurveAt and not through gainAt, so the shapes
// show the whole curve at full Mix whatever the mode and Mix are. Nothing is drawn when the cells
// would be under 6 pixels wide or high.
void DuckFaceGraph::paintPicker (juce::Graphics& g, const DuckFaceLayout& l, float a)
{
    const auto s = duckPickSpacing (getHeight());

    if (l.picker.getWidth() - 3 * s < 24 || l.picker.getHeight() - 3 * s < 24)
        return;

    const auto thickness = juce::jlimit (1.0f, 1.8f, 0.0035f * getHeight());

    for (int k = 0; k < 16; ++k)
    {
        const auto cell = duckCell (l, k, getHeight()).toFloat();
        const auto on = curve == k + 1;
        g.setColour (on ? PelPalette::accent.withAlpha (0.16f * a) : juce::Colours::black.withAlpha (0.28f));
        g.fillRoundedRectangle (cell, 2.0f);
        g.setColour (on ? PelPalette::accent.withAlpha (0.85f * a) : juce::Colours::white.withAlpha (0.1f));
        g.drawRoundedRectangle (cell.reduced (0.5f), 2.0f, 1.0f);

        const auto box = cell.reduced (0.1f * cell.getWidth(), 0.16f * cell.getHeight());
        juce::Path path;
        int hint = 0;

        for (int i = 0; i <= 40; ++i)
        {
            const auto p = i / 40.0;
            const auto gain = juce::jlimit (0.0, 1.0, monitorchain::duckCurveAt (k + 1, p, hint));
            const juce::Point<float> at (box.getX() + (float) p * box.getWidth(), box.getY() + (float) (1.0 - gain) * box.getHeight());

            if (i == 0)
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }

        g.setColour (on ? PelPalette::accent.withAlpha (a) : PelPalette::textDim.withAlpha (0.75f * a));
        g.strokePath (path, juce::PathStrokeType (thickness));
    }
}

// The frame goes down first, as the later parts paint over it. A disabled face keeps its layout
// and is dimmed to 0.45.
void DuckFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto a = enabled ? 1.0f : 0.45f;
    frame.paint (g, getLocalBounds(), { l.mainPanel });
    paintKeys (g, l, a);
    paintCurve (g, l, a);
    paintPicker (g, l, a);
    paintGlassCard (g, l.column);

    const auto rows = rowTexts();
    const juce::Rectangle<int> areas[] = { l.duckRow, l.depthRow, l.hitRow };
    // The DUCK value turns red above 0.05 dB of reduction, the same point at which dbText starts
    // to show a minus sign.
    const juce::Colour colours[] = { duckNowDb > 0.05f ? duckRed : PelPalette::textDim, duckAmber, duckPale };

    for (int i = 0; i < 3; ++i)
        EqGraph::paintFaceCell (g, areas[i], rows[(size_t) i].caption, rows[(size_t) i].value,
                                enabled ? colours[i] : PelPalette::textDim, false);

    paintFaceSlots (g, *this, faceSlots(), enabled);
}

void DuckFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();
    const auto onKey = (! l.syncKey.isEmpty() && l.syncKey.contains (p)) || (! l.trackKey.isEmpty() && l.trackKey.contains (p));
    setMouseCursor (onKey || pickHit (l, p) >= 0 ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void DuckFaceGraph::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

// Tests the keys before the picker, and a click on a key ends there even if that mode is already
// on. State changes before the callback runs, so a handler that reads the face sees the new value;
// an unset callback is skipped. Selecting the current mode or curve again reports nothing.
void DuckFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if (l.syncKey.contains (p))
    {
        if (trackMode)
        {
            trackMode = false;

            if (onTrigger)
                onTrigger (0);

            repaint();
        }

        return;
    }

    if (l.trackKey.contains (p))
    {
        if (! trackMode)
        {
            trackMode = true;

            // The callback's 0 and 1 are the trigger numbers that setParams takes, so the reported
            // value can come back through it unchanged.
            if (onTrigger)
                onTrigger (1);

            repaint();
        }

        return;
    }

    const auto k = pickHit (l, p);

    if (k >= 0 && curve != k + 1)
    {
        curve = k + 1;

        if (onCurve)
            onCurve (k + 1);

        repaint();
    }
}

// Double-clicks on keys and cells are ignored here because JUCE has already sent both presses to
// mouseDown; two quick choices must not zoom the face.
void DuckFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if (l.syncKey.contains (p) || l.trackKey.contains (p) || pickHit (l, p) >= 0)
        return;

    if (onZoom)
        onZoom();
}

// Only the panel and the column take the mouse. Over the deck and the gaps the event passes to
// whatever lies behind, so mouse handling and tips for those areas can't be done in this class's
// mouse methods.
bool DuckFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    return l.mainPanel.contains (x, y) || l.column.contains (x, y);
}
}
