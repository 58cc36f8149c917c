/*
 * Draws a three-band dynamics face and turns mouse gestures on it into parameter edits. One layout
 * function derives the rectangles from the bounds, and painting, hit testing, tooltips, deck slots
 * and accessible controls all ask for it again, so what is seen and what is grabbed stay in step.
 * Parameters, crossovers and live levels are pushed in through setters that repaint only on a real
 * change. Edits run the other way: a pointer position becomes a drag target, the target gives a
 * range and a value, and one commit step clamps, stores and reports it. The drag state links the
 * two directions, because the setters leave alone what is being dragged.
 */
#include "OttFaceGraph.h"

#include "FacePainters.h"
#include "FaceText.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChainDesign.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour ottInk { 0xffe8ecef };
    const juce::Colour ottWarm { 0xffe8913a };
    const juce::Colour ottRed { 0xffe5564e };

    // The order of these tables is a contract: index 0 to 2 is the band and 0 to 3 the cell
    // everywhere below. Prefix and key are joined into parameter names, so band 1 with cell 2
    // gives "mid_threshold_pct".
    const char* const ottBandNames[3] = { "LOW", "MID", "HIGH" };
    const char* const ottCellNames[4] = { "UP", "DOWN", "THRESHOLD", "GAIN" };
    const char* const ottCellKeys[4] = { "up", "down", "threshold_pct", "gain_db" };
    const char* const ottBandPrefix[3] = { "low_", "mid_", "high_" };
    // This one character is used wherever a negative figure is written, and paintColumn looks for
    // it at the start of a text to pick the colour, so a plain hyphen in either place would break
    // the match.
    const juce::String ottMinus = juce::String::charToString ((juce::juce_wchar) 0x2212);
    const juce::String ottDash = juce::String::charToString ((juce::juce_wchar) 0x2014);

    int ottRound (double v) { return juce::roundToInt (v); }

    // Percent to decibels with 100 as the neutral point: 100 gives 0 dB, 200 about +6 dB, 50 about
    // -6 dB. The floor of 1 % stops the result at -40 dB, where 0 % would otherwise send the
    // logarithm to minus infinity.
    double ottLawDb (double pct) { return 20.0 * std::log10 (juce::jmax (pct, 1.0) / 100.0); }

    float ottMeterX (juce::Rectangle<int> meter, double db)
    {
        return (float) meter.getX() + (float) ottMeterPos (db) * (float) meter.getWidth();
    }

    /** A caption over a value, centred as a pair in the box of height H. */
    void ottCaptionValue (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& caption, float c, float cFit,
                          const juce::String& value, float v, float vFit, juce::Colour captionColour,
                          juce::Colour valueColour)
    {
        const int h = box.getHeight();
        // The heights come from the nominal sizes c and v, not from the fitted ones, so a text
        // that shrinks to fit its width does not shift the pair. With h 60, c 10 and v 16 the pair
        // takes 32.2 pixels and starts 13 below the top of the box.
        const int top = box.getY() + (int) ((h - 1.3f * c - 1.2f * v) * 0.5f);
        const juce::Rectangle<int> capBox (box.getX(), top, box.getWidth(), (int) (1.3f * c));
        const juce::Rectangle<int> valBox (box.getX(), capBox.getBottom(), box.getWidth(), (int) (1.2f * v));
        drawFaceText (g, caption, capBox, boldFaceFont (cFit, 0.1f), captionColour, juce::Justification::centred);
        drawFaceText (g, value, valBox, boldFaceFont (vFit), valueColour, juce::Justification::centred);
    }
}

double ottUpThresholdDb (int band, double thresholdPct)
{
    const int b = juce::jlimit (0, 2, band);
    // At 100 % the law term is 0 dB and the band's base threshold stands alone. Away from that the
    // per-band factor scales how far the threshold travels; mouseDrag divides by the same factor
    // to go back.
    return ottlaw::kUpThrDb[b] + ottlaw::kUpThrK[b] * ottLawDb (thresholdPct);
}

double ottDownThresholdDb (int band, double thresholdPct)
{
    const int b = juce::jlimit (0, 2, band);
    return ottlaw::kDownThrDb[b] + ottlaw::kDownThrK[b] * ottLawDb (thresholdPct);
}

double ottMeterPos (double db)
{
    // Maps -90 to 0 dB onto 0 to 1, so -45 dB sits at 0.5. Levels outside stick to the ends, which
    // keeps bars and threshold marks inside the meter.
    return juce::jlimit (0.0, 1.0, (db + 90.0) / 90.0);
}

juce::String ottHzText (double hz)
{
    if (hz >= 1000.0)
    {
        // The decimal is shown only when at least 1 Hz is left over a whole kilohertz: 2500 reads
        // "2.5 kHz" and 2000 reads "2 kHz".
        const bool decimal = std::fmod (hz, 1000.0) >= 1.0;
        return juce::String (hz / 1000.0, decimal ? 1 : 0) + " kHz";
    }

    return juce::String (ottRound (hz)) + " Hz";
}

juce::String ottDbText (double db)
{
    // Values within 0.05 of zero get no sign, so -0.04 reads "0.0" and not a signed zero. The
    // number itself is printed as an absolute value because the sign is added by hand.
    const juce::String sign = db < -0.05 ? ottMinus : (db > 0.05 ? juce::String ("+") : juce::String());
    return sign + juce::String (std::abs (db), 1);
}

OttFaceLayout ottFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown)
{
    juce::ignoreUnused (hero);
    OttFaceLayout l;
    const int w = bounds.getWidth(), h = bounds.getHeight();
    // Margins follow the height within fixed limits. At 800 by 300 the padding is 9 and the gap 7,
    // leaving an inner area of 782 by 282; the examples below go on with this size.
    const int p = juce::jlimit (6, 12, ottRound (0.03 * h));
    const int gap = juce::jlimit (4, 10, ottRound (0.022 * h));
    const juce::Rectangle<int> inner (bounds.getX() + p, bounds.getY() + p, juce::jmax (0, w - 2 * p),
                                      juce::jmax (0, h - 2 * p));
    // The height left for the lanes and the right-hand column; the deck, when shown, takes its
    // share off the bottom first.
    int working = inner.getHeight();

    if (deckShown)
    {
        l.knobSize = juce::jlimit (26, 72, ottRound (0.15 * h));
        l.valueHeight = juce::jlimit (16, 30, ottRound (0.06 * h));
        l.captionHeight = juce::jlimit (10, 18, ottRound (0.04 * h));
        // The deck never takes more than the inner height. At a height of 300 it is 45 + 18 + 12 +
        // 4 = 79 pixels, which leaves 203.
        const int deckH = juce::jmin (inner.getHeight(), l.knobSize + l.valueHeight + l.captionHeight + 4);
        l.deck = juce::Rectangle<int> (inner.getX(), inner.getBottom() - deckH, inner.getWidth(), deckH);
        const int left = inner.getHeight() - deckH;
        // The gap gives way when little is left, so the working height cannot go below zero. In
        // the example it is 203 - 7 = 196.
        working = left - juce::jmin (gap, left);
    }

    // The column wants 40 % of the height and at least 70 pixels, but a quarter of the inner width
    // and the cap of 200 win over that minimum. In the example it is 120, and the lanes get 782 -
    // 120 - 7 = 655.
    const int cw = juce::jmin (juce::jmax (ottRound (0.4 * h), 70), inner.getWidth() / 4, 200);
    l.column = juce::Rectangle<int> (inner.getRight() - cw, inner.getY(), cw, working);

    const int blockW = inner.getWidth() - cw - juce::jmin (inner.getWidth() - cw, gap);
    const int lg = juce::jlimit (2, 6, ottRound (0.012 * h));
    const int lh = (working - 2 * lg) / 3;
    // free counts the height not yet handed out; each lane and each gap is taken from it, so the
    // lanes stay within the working height. In the example lanes are 62 high with gaps of 4, and
    // the 2 pixels lost in the division stay empty at the bottom.
    int y = inner.getY(), free = working;

    for (int b = 0; b < 3; ++b)
    {
        const int laneH = juce::jmin (lh, free);
        l.lane[b] = juce::Rectangle<int> (inner.getX(), y, blockW, laneH);
        y += laneH;
        free -= laneH;

        if (b < 2)
        {
            const int g = juce::jmin (lg, free);
            y += g;
            free -= g;
        }

        const auto lane = l.lane[b];
        const int stripX = lane.getX() + p / 2;
        const int stripW = juce::jmax (0, lane.getWidth() - 2 * (p / 2));
        const int top = lane.getY(), laneHeight = lane.getHeight();

        // The strip is shared out from both ends: name at the left, gain readout at the right,
        // cells against the readout, and the meter takes what remains between. The minimum of 76
        // gives way when the strip itself is narrower.
        const int nw = juce::jmin (juce::jmax (ottRound (0.1 * w), 76), stripW, 170);
        l.name[b] = juce::Rectangle<int> (stripX, top, nw, laneHeight);
        // The range text lies in the lower half of the name box, which keeps the full lane height;
        // paintLane therefore writes the name only into the upper part.
        l.range[b] = juce::Rectangle<int> (stripX, top + laneHeight / 2, nw, laneHeight - laneHeight / 2);

        const int gw = juce::jmin (juce::jmax (ottRound (0.1 * w), 50), stripW - nw, 150);
        l.gain[b] = juce::Rectangle<int> (stripX + stripW - gw, top, gw, laneHeight);

        // The cells want 30 % of the width and at least 150, held to a third of the lane, to the
        // room left in the strip and to 470. In the example 240 is cut to 655 / 3 = 218.
        const int raw = juce::jmin (juce::jmin (juce::jmax (ottRound (0.3 * w), 150), blockW / 3, stripW - nw - gw), 470);
        l.cellsBlockWidth[b] = raw;
        const juce::Rectangle<int> cells (l.gain[b].getX() - raw, top + 2, raw, juce::jmax (laneHeight, 4) - 4);

        const int meterLeft = stripX + nw;
        const int room = cells.getX() - meterLeft;
        const int r = ottRound (0.16 * lh);
        // The gap towards the cells shrinks with the room, so a tight lane gives a meter of zero
        // width and not a negative one. In the example 269 pixels of room leave a meter 262 wide
        // and, with an inset of 10 at top and bottom, 42 high.
        l.meter[b] = juce::Rectangle<int> (meterLeft, top + r, juce::jmax (0, room - juce::jmin (gap, room)),
                                           juce::jmax (0, laneHeight - 2 * r));

        // Four cells stand in a row when the block is wide enough or the lane too low for two
        // rows. The example, 218 wide in a lane of 62, falls to the two-by-two grid.
        if (raw >= 280 || laneHeight <= 40)
        {
            for (int c = 0; c < 4; ++c)
                l.cells[b][c] = juce::Rectangle<int> (cells.getX() + c * raw / 4, cells.getY(), raw / 4, cells.getHeight());
        }
        else
        {
            const int cw2 = raw / 2, ch2 = cells.getHeight() / 2;

            // The remainder of c picks the column and the quotient the row, so UP and DOWN are on
            // top with THRESHOLD and GAIN below. Each cell is 109 by 29 in the example.
            for (int c = 0; c < 4; ++c)
                l.cells[b][c] = juce::Rectangle<int> (cells.getX() + (c % 2) * cw2, cells.getY() + (c / 2) * ch2, cw2, ch2);
        }
    }

    const auto rowsArea = l.column.reduced (juce::jmax (p / 2, 2), p);
    const int third = rowsArea.getHeight() / 3;
    // Two rows take a third each and the last takes the remainder, so the rounding loss ends there
    // and the area is filled exactly: 178 pixels split into 59, 59 and 60.
    const int second = juce::jmin (third, rowsArea.getHeight() - third);
    l.rows[0] = rowsArea.withHeight (third);
    l.rows[1] = juce::Rectangle<int> (rowsArea.getX(), rowsArea.getY() + third, rowsArea.getWidth(), second);
    l.rows[2] = juce::Rectangle<int> (rowsArea.getX(), rowsArea.getY() + third + second, rowsArea.getWidth(),
                                      rowsArea.getHeight() - third - second);
    return l;
}

OttFaceGraph::OttFaceGraph()
{
    // An opaque component tells JUCE not to draw what lies behind it, so paint has to cover the
    // whole bounds.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

void OttFaceGraph::setParams (const Band (&newBands)[3], double newDepth, double newTime, double newUp,
                              double newDown, float newIn, float newOut)
{
    bool changed = false;

    // Takes float and double members alike by comparing both as double. The tolerance keeps
    // repeated identical values from causing a repaint.
    const auto take = [&changed] (auto& held, auto value)
    {
        if (std::abs ((double) held - (double) value) > 1e-9)
        {
            held = value;
            changed = true;
        }
    };

    for (int b = 0; b < 3; ++b)
    {
        // While a drag is on, all four values of its band are left alone, a crossover drag
        // included; otherwise an incoming older value would pull the control away from the
        // pointer. The other bands and the global values still follow.
        if (drag.kind != 0 && drag.band == b)
            continue;

        take (bands[b].up, newBands[b].up);
        take (bands[b].down, newBands[b].down);
        take (bands[b].thresholdPct, newBands[b].thresholdPct);
        take (bands[b].gainDb, newBands[b].gainDb);
    }

    take (depth, newDepth);
    take (time, newTime);
    take (upwardPct, newUp);
    take (downwardPct, newDown);
    take (inGainDb, newIn);
    take (outGainDb, newOut);

    if (changed)
        repaint();
}

void OttFaceGraph::setCrossovers (float lowHz, float highHz)
{
    bool changed = false;

    // Only the crossover under the pointer is held back during a drag. The other one goes on
    // following the incoming value, and with it the limit that rangeOf derives from it.
    if (drag.kind != 3 && std::abs (lowCrossover - lowHz) > 0.001f)
    {
        lowCrossover = lowHz;
        changed = true;
    }

    if (drag.kind != 4 && std::abs (highCrossover - highHz) > 0.001f)
    {
        highCrossover = highHz;
        changed = true;
    }

    if (changed)
        repaint();
}

// Both arrays must hold three values, one for each band. While the face is not lit the input is
// replaced by -120 dB and no change, so the meters fall to rest.
void OttFaceGraph::setLive (const float* levels, const float* changes)
{
    bool moved = false;

    for (int b = 0; b < 3; ++b)
    {
        const float level = lit ? juce::jmax (levels[b], -120.0f) : -120.0f;
        const float change = lit ? changes[b] : 0.0f;
        // The comparison has to come before the two assignments below it, which overwrite the
        // previous values it needs.
        moved = moved || std::abs (level - bandLevels[b]) > 0.05f || std::abs (change - bandChanges[b]) > 0.02f;
        bandLevels[b] = level;
        bandChanges[b] = change;
    }

    if (! moved)
        return;

    // Only the parts that show live levels are repainted: the meters with a small margin, the gain
    // readouts and the summed column. Names, cells and deck do not depend on these values.
    const auto l = layout();

    for (int b = 0; b < 3; ++b)
    {
        repaint (l.meter[b].expanded (2));
        repaint (l.gain[b]);
    }

    repaint (l.column);
}

OttFaceLayout OttFaceGraph::layout() const
{
    return ottFaceLayout (getLocalBounds(), hero, deckOn);
}

// Translates a point into what a press there would edit. Kind 0 is nothing, 1 a cell, 2 the meter
// as a handle for the band's threshold, 3 the low crossover and 4 the high one. The other methods
// read these numbers, so a new kind must be handled in paramOf, rangeOf, valueOf and commit
// together.
OttFaceGraph::DragState OttFaceGraph::target (const OttFaceLayout& l, juce::Point<float> p) const
{
    DragState d;
    const auto hit = [p] (juce::Rectangle<int> r) { return r.toFloat().contains (p); };

    for (int b = 0; b < 3; ++b)
    {
        for (int c = 0; c < 4; ++c)
        {
            if (hit (l.cells[b][c]))
            {
                d.kind = 1;
                d.band = b;
                d.cell = c;
                return d;
            }
        }

        const auto m = l.meter[b];
        // The meter can be grabbed 2 pixels above and below its drawn edge.
        const juce::Rectangle<int> grown (m.getX(), m.getY() - 2, juce::jmax (0, m.getWidth()), juce::jmax (0, m.getHeight() + 4));

        if (hit (grown))
        {
            d.kind = 2;
            d.band = b;
            return d;
        }

        const auto r = l.range[b];

        if (hit (r))
        {
            d.band = b;
            // The low band touches only the low crossover and the high band only the high one. The
            // mid band lies between both, so its text is split in the middle: left half low, right
            // half high.
            d.kind = b == 0 ? 3 : (b == 2 ? 4 : (p.x < (float) (r.getX() + r.getWidth() / 2) ? 3 : 4));
            return d;
        }
    }

    return d;
}

juce::String OttFaceGraph::rangeText (int band) const
{
    if (band == 0)
        return "TO " + ottHzText (lowCrossover);

    if (band == 1)
        return ottHzText (lowCrossover) + juce::String::fromUTF8 (" \xe2\x80\x93 ") + ottHzText (highCrossover);

    return "FROM " + ottHzText (highCrossover);
}

juce::String OttFaceGraph::cellValueText (int band, int cell) const
{
    const auto& b = bands[juce::jlimit (0, 2, band)];

    switch (cell)
    {
        // Up and down are held as fractions and multiplied by 100 here, while the threshold is
        // already in percent: an up of 0.5 and a threshold of 50 both read "50%".
        case 0:  return juce::String (ottRound (b.up * 100.0)) + "%";
        case 1:  return juce::String (ottRound (b.down * 100.0)) + "%";
        case 2:  return juce::String (ottRound (b.thresholdPct)) + "%";
        default: return ottDbText (b.gainDb) + " dB";
    }
}

void OttFaceGraph::rowTexts (Row (&rows)[3]) const
{
    double in = 0.0, out = 0.0;

    // The bands are added as powers, not as decibels: two bands at -20 dB give 0.01 + 0.01 = 0.02,
    // which is -17.0 dB. The output sum adds each band's own gain, its live change and the common
    // output gain to the level first.
    for (int b = 0; b < 3; ++b)
    {
        in += std::pow (10.0, bandLevels[b] / 10.0);
        out += std::pow (10.0, (bands[b].gainDb + bandLevels[b] + bandChanges[b] + outGainDb) / 10.0);
    }

    // The small constant keeps the logarithm finite when a sum is vanishingly small and sets a
    // floor of -120 dB.
    const double inDb = 10.0 * std::log10 (in + 1e-12);
    const double outDb = 10.0 * std::log10 (out + 1e-12);
    rows[0].caption = "IN";
    rows[1].caption = "OUT";
    rows[2].caption = "CHANGE";

    // Below -100 dB the figures would only describe silence, so all three rows show a dash, as
    // they do while the face is not lit. In and out are written without a plus sign; the change
    // row gets one from ottDbText.
    if (lit && inDb > -100.0)
    {
        const auto level = [] (double v) { return (v < -0.05 ? ottMinus : juce::String()) + juce::String (std::abs (v), 1) + " dB"; };
        rows[0].value = level (inDb);
        rows[1].value = level (outDb);
        rows[2].value = ottDbText (outDb - inDb) + " dB";
    }
    else
    {
        for (auto& row : rows)
            row.value = ottDash;
    }
}

// The meter and the threshold cell lead to the same parameter, and the crossovers carry no band
// prefix. Kind 0 gives an empty name, which commit never sends because it returns before that.
juce::String OttFaceGraph::paramOf (const DragState& d) const
{
    const juce::String prefix = ottBandPrefix[juce::jlimit (0, 2, d.band)];

    switch (d.kind)
    {
        case 1:  return prefix + ottCellKeys[juce::jlimit (0, 3, d.cell)];
        case 2:  return prefix + "threshold_pct";
        case 3:  return "crossover_lo_hz";
        case 4:  return "crossover_hi_hz";
        default: return {};
    }
}

std::pair<double, double> OttFaceGraph::rangeOf (const DragState& d) const
{
    if (d.kind == 4)
    {
        // The high crossover stays at least a third above the low one and never under 200 Hz: a
        // low crossover of 3000 gives a minimum of 3999. The outer maximum on the next line keeps
        // the pair in order, as jlimit needs.
        const double low = juce::jmax ((double) lowCrossover * 1.333, 200.0);
        return { low, juce::jmax (low, 16000.0) };
    }

    // The mirror of the rule above: the low crossover may reach three quarters of the high one, at
    // most 4000 Hz. With the high one at 2500 the range is 30 to 1875.
    if (d.kind == 3)
        return { 30.0, juce::jmax (juce::jmin ((double) highCrossover * 0.75, 4000.0), 30.0) };

    const auto key = paramOf (d);
    // A meter drag carries no cell of its own, so it is treated as cell 2 to get the threshold's
    // fallback limits.
    const int cell = d.kind == 2 ? 2 : d.cell;
    const double fallbackLow = cell == 3 ? -12.0 : 0.0;
    const double fallbackHigh = cell == 3 ? 12.0 : (cell == 2 ? 200.0 : 1.0);
    return deviceParamRange ("ott", key, fallbackLow, fallbackHigh);
}

double OttFaceGraph::valueOf (const DragState& d) const
{
    const auto& b = bands[juce::jlimit (0, 2, d.band)];

    switch (d.kind)
    {
        case 1:  return d.cell == 0 ? b.up : (d.cell == 1 ? b.down : (d.cell == 2 ? b.thresholdPct : b.gainDb));
        case 2:  return b.thresholdPct;
        case 3:  return lowCrossover;
        case 4:  return highCrossover;
        default: return 0.0;
    }
}

// The one way an edit gets in, whether from a drag, a double-click or an accessible control. The
// value is held to its range first, so the stored and the reported value obey the same limits.
// final is false for the steps of a drag and true for a finished edit.
void OttFaceGraph::commit (const DragState& d, double value, bool final)
{
    if (d.kind == 0)
        return;

    const auto range = rangeOf (d);
    const double v = juce::jlimit (range.first, range.second, value);
    auto& b = bands[juce::jlimit (0, 2, d.band)];

    if (d.kind == 3)
        lowCrossover = (float) v;
    else if (d.kind == 4)
        highCrossover = (float) v;
    else if (d.kind == 2 || d.cell == 2)
        b.thresholdPct = v;
    else if (d.cell == 0)
        b.up = v;
    else if (d.cell == 1)
        b.down = v;
    else
        b.gainDb = v;

    // The new value is stored before the callback runs, so code that reads the face from inside
    // the callback already finds it.
    if (onEdit)
        onEdit (paramOf (d), v, final);

    repaint();
}

juce::String OttFaceGraph::tooltipAt (juce::Point<int> p) const
{
    static const char* const titles[4] = { "Up", "Down", "Threshold", "Gain" };
    static const char* const bodies[4] = {
        "How much of the upward side this band takes: 100 % lifts quiet material as far as the law does, 0 leaves it. Drag up or down; double-click for 100 %.",
        "How much of the downward side this band takes: 100 % cuts loud material as far as the law does, 0 leaves it. Drag up or down; double-click for 100 %.",
        "Where both of this band's sides start: over 100 % more is lifted and less is cut, under it the other way. Drag up or down (or across the meter); double-click for 100 %.",
        "A gain after this band, in dB. Drag up or down; double-click for 0.",
    };
    static const char* const rangeTips[3] = {
        "Low crossover\nWhere the low band ends. Drag sideways; double-click for 88.3 Hz.",
        "Crossovers\nWhere the mid band starts (the left half) and ends (the right half). Drag sideways; double-click for 88.3 Hz / 2.5 kHz.",
        "High crossover\nWhere the high band starts. Drag sideways; double-click for 2.5 kHz.",
    };
    static const char* const rowTips[3] = { "In\nThe three bands going in, summed, now.",
                                            "Out\nThe three bands coming out, summed, now.",
                                            "Change\nWhat OTT is doing to the level now: out minus in." };

    const auto l = layout();

    // The same rectangles as in target are tested, in the same order, so the tip describes what a
    // press would take hold of. The gain readout and the three rows have tips but cannot be
    // dragged.
    for (int b = 0; b < 3; ++b)
    {
        const juce::String name (ottBandNames[b]);
        const auto lower = name.toLowerCase();

        for (int c = 0; c < 4; ++c)
            if (l.cells[b][c].contains (p))
                return juce::String (titles[c]) + " (" + lower + " band)\n" + bodies[c];

        if (l.meter[b].contains (p))
            return name + " level\nThe faint bar is the band going in, the bright line what comes out. Warm along the foot: "
                          "the band is lifted below there. Red: it is cut above there. Drag across to move both thresholds; "
                          "double-click for 100 %.";

        if (l.range[b].contains (p))
            return rangeTips[b];

        if (l.gain[b].contains (p))
            return name + " gain\nWhat the band is doing now, in dB: warm a lift, red a cut (its own Gain included).";
    }

    for (int r = 0; r < 3; ++r)
        if (l.rows[r].contains (p))
            return rowTips[r];

    return {};
}

juce::Array<FaceSlot> OttFaceGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();

    // An empty key list has to leave here, since the column width below divides by its size. A
    // hidden deck has an empty rectangle and leaves by the width test.
    if (deckKeys.isEmpty() || l.deck.getWidth() < 20)
        return slots;

    const int n = deckKeys.size();
    const int colW = l.deck.getWidth() / n;

    for (int i = 0; i < n; ++i)
    {
        const int x = l.deck.getX() + i * colW;
        // The last column takes what the division dropped: 782 pixels over five keys give four
        // columns of 156 and one of 158.
        const int width = i == n - 1 ? l.deck.getRight() - x : colW;
        const juce::Rectangle<int> column (x, l.deck.getY(), width, l.deck.getHeight());
        slots.add (faceColumn (deckKeys[i], deckCaptionOfKey (*this, deckKeys[i]), column, l.knobSize, l.captionHeight,
                               l.valueHeight));
    }

    return slots;
}

juce::String OttFaceGraph::deckValueFor (const juce::String& key, const juce::String& text) const
{
    // These two arrive as text holding a fraction and are shown as a percentage, so "0.5" becomes
    // "50%". Other keys take the common deck formatting.
    if (key == "depth" || key == "time")
        return juce::String (ottRound (text.getDoubleValue() * 100.0)) + "%";

    return deckValue (key, text);
}

std::vector<FaceControl> OttFaceGraph::faceControls()
{
    std::vector<FaceControl> controls;
    const auto l = layout();
    // The callbacks below may be called after the component has been deleted. The safe pointer
    // then turns null, so they return 0 or do nothing.
    juce::Component::SafePointer<OttFaceGraph> self (this);

    const auto add = [&] (DragState d, juce::Rectangle<int> area, const juce::String& name, std::function<double()> step)
    {
        FaceControl c;
        c.area = area;
        c.name = name;
        // The limits are read once, when the list is built. A crossover's real limit moves with
        // the other crossover, so setValue goes through commit, which works out the range afresh.
        const auto range = rangeOf (d);
        c.minimum = range.first;
        c.maximum = range.second;
        c.getValue = [self, d] { return self != nullptr ? self->valueOf (d) : 0.0; };
        c.setValue = [self, d] (double v) { if (self != nullptr) self->commit (d, v, true); };
        c.step = std::move (step);
        controls.push_back (std::move (c));
    };

    // Steps in cell order and in each value's own unit: 0.05 is 5 % of up or down, 5 is five
    // points of threshold and 0.5 is half a decibel.
    static constexpr double steps[4] = { 0.05, 0.05, 5.0, 0.5 };

    for (int b = 0; b < 3; ++b)
    {
        for (int c = 0; c < 4; ++c)
        {
            DragState d;
            d.kind = 1;
            d.band = b;
            d.cell = c;
            const double step = steps[c];
            add (d, l.cells[b][c], juce::String (ottBandNames[b]).toLowerCase() + " " + juce::String (ottCellNames[c]).toLowerCase(),
                 [step] { return step; });
        }
    }

    DragState low;
    low.kind = 3;
    low.band = 0;
    // The step is 6 % of the present frequency and is worked out at each call, so it grows with
    // the value: about 5.3 Hz at 88.3 Hz and 150 Hz at 2500 Hz.
    add (low, l.range[0], "low crossover, Hz", [self] { return self != nullptr ? 0.06 * self->lowCrossover : 0.0; });

    DragState high;
    high.kind = 4;
    high.band = 2;
    add (high, l.range[2], "high crossover, Hz", [self] { return self != nullptr ? 0.06 * self->highCrossover : 0.0; });
    return controls;
}

juce::String OttFaceGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String OttFaceGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

void OttFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto d = target (layout(), e.position);
    setMouseCursor (d.kind == 1 ? juce::MouseCursor::UpDownResizeCursor
                                : (d.kind != 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::NormalCursor));
}

void OttFaceGraph::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the component with the button held, and its cursor stays until the release.
    if (drag.kind == 0)
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void OttFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    // The target is fixed at the press and kept for the whole gesture, even when the pointer
    // crosses other controls. Position and value are stored with it, because mouseDrag measures
    // from the press and not from the last event; rounding and clamping therefore do not pile up.
    drag = target (layout(), e.position);
    drag.pressX = e.position.x;
    drag.pressY = e.position.y;
    drag.pressValue = valueOf (drag);
    drag.moved = false;
}

void OttFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    // JUCE reports a drag only after a small movement or a longer hold, so a slight tremor during
    // a click does not edit anything.
    if (drag.kind == 0 || ! e.mouseWasDraggedSinceMouseDown())
        return;

    const double dx = e.position.x - drag.pressX;
    // Screen y grows downwards, so the difference is reversed to make an upward drag raise the
    // value.
    const double dy = drag.pressY - e.position.y;
    double value = drag.pressValue;

    if (drag.kind == 3 || drag.kind == 4)
    {
        // Every 60 pixels is one octave, which feels the same at any frequency: 120 pixels to the
        // right take 88.3 Hz to 353.2 Hz.
        value = drag.pressValue * std::pow (2.0, dx / 60.0);
    }
    else if (drag.kind == 2)
    {
        const auto meter = layout().meter[juce::jlimit (0, 2, drag.band)];
        // Pixels become decibels on the meter's 90 dB scale, then are divided by the band's factor
        // so that the lift threshold's edge moves with the pointer. On a meter 300 wide, 20 pixels
        // are 6 dB; with a factor of 1 that takes 100 % to about 200 %. The width is at least 1 to
        // avoid dividing by zero.
        const double db = (90.0 / juce::jmax (meter.getWidth(), 1)) * dx / ottlaw::kUpThrK[juce::jlimit (0, 2, drag.band)];
        // The inverse of ottLawDb: the start value goes into decibels, the movement is added there
        // and the sum is turned back into percent.
        value = 100.0 * std::pow (10.0, (db + ottLawDb (drag.pressValue)) / 20.0);
    }
    else
    {
        const auto range = rangeOf (drag);
        // 150 pixels cover the full range, so with a span of 24 dB a move of 15 pixels changes the
        // value by 2.4 dB.
        value = drag.pressValue + (dy / 150.0) * (range.second - range.first);
    }

    drag.moved = true;
    commit (drag, value, false);
}

void OttFaceGraph::mouseUp (const juce::MouseEvent&)
{
    // A press without movement sends nothing. After a drag the last value is sent once more with
    // final set, and drag is cleared only afterwards, so a setParams call made from within the
    // callback still spares this band.
    if (drag.kind != 0 && drag.moved)
    {
        const auto d = drag;
        commit (d, valueOf (d), true);
    }

    drag = DragState();
}

void OttFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto d = target (layout(), e.position);

    switch (d.kind)
    {
        case 1:  commit (d, d.cell == 2 ? 100.0 : (d.cell == 3 ? 0.0 : 1.0), true); break;
        case 2:  commit (d, 100.0, true); break;
        case 3:  commit (d, (double) 88.3f, true); break;
        // The reset obeys the limits in commit: with the low crossover at 3000 Hz it lands on 3999
        // and not on 2500.
        case 4:  commit (d, 2500.0, true); break;
        default:
            if (onZoom)
                onZoom();
            break;
    }
}

// The margins, the gaps and the deck area report no hit, so JUCE offers mouse events there to
// whatever lies behind.
bool OttFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();

    for (const auto& lane : l.lane)
        if (lane.contains (x, y))
            return true;

    return l.column.contains (x, y);
}

void OttFaceGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);

    const auto l = layout();

    for (int b = 0; b < 3; ++b)
        paintLane (g, l, b);

    // The card is painted before the column's texts because it lies under them.
    paintGlassCard (g, l.column);
    paintColumn (g, l);
    paintFaceSlots (g, *this, faceSlots(), lit);
}

void OttFaceGraph::paintLane (juce::Graphics& g, const OttFaceLayout& l, int b) const
{
    const float litAlpha = lit ? 1.0f : 0.45f;
    const auto& band = bands[b];
    paintGlassCard (g, l.lane[b]);

    const auto name = l.name[b];
    // The upper part takes the odd pixel, since the range box below is half the height rounded
    // down; the two meet without a gap or an overlap.
    const int upperH = name.getHeight() - name.getHeight() / 2;
    const float nameSize = juce::jlimit (9.0f, 16.0f, 0.3f * (float) name.getHeight());
    drawFaceText (g, ottBandNames[b], name.withHeight (upperH), boldFaceFont (nameSize, 0.1f), ottInk.withAlpha (0.92f * litAlpha),
             juce::Justification::bottomLeft);

    const auto range = l.range[b];
    const auto rangeStr = rangeText (b);
    // The size is estimated from the length at 0.6 of the font size per character: 15 characters
    // in 80 pixels give about 8.9. Below 7 it shrinks no further.
    const float rangeSize = juce::jlimit (7.0f, 12.0f, juce::jmin ((float) range.getWidth() / ((float) rangeStr.length() * 0.6f),
                                                                    (float) range.getHeight() * 0.5f));
    drawFaceText (g, rangeStr, range, juce::Font (rangeSize), PelPalette::textDim.withMultipliedAlpha (litAlpha),
             juce::Justification::topLeft);

    const auto meter = l.meter[b];
    hw::screenBg (g, meter.toFloat());
    hw::screenEdges (g, meter.toFloat());

    if (meter.getWidth() >= 20)
    {
        const float mx = (float) meter.getX(), my = (float) meter.getY();
        const float mw = (float) meter.getWidth(), mh = (float) meter.getHeight();

        g.setColour (juce::Colours::white.withAlpha (0.0384f));

        // One line at each fifth of the width is one every 18 dB, the same places as the figures
        // -72, -54, -36 and -18 under the last lane.
        for (int k = 1; k <= 4; ++k)
            g.fillRect (juce::Rectangle<float> (std::floor (mx + mw * 0.2f * (float) k), my, 1.0f, 0.7f * mh));

        const float stripY = my + 0.72f * mh, stripH = 0.28f * mh;
        // A side counts as active only if depth, the global amount for that side and the band's
        // own amount are all above zero. Otherwise its strip stays visible but faint, so the
        // threshold can still be read.
        const bool upOn = depth > 0.0 && upwardPct > 0.0 && band.up > 0.0;
        const bool downOn = depth > 0.0 && downwardPct > 0.0 && band.down > 0.0;
        // The lift strip runs from the left edge up to its threshold, the cut strip from its
        // threshold to the right edge. Both positions are clamped to the meter, so neither width
        // can be negative.
        const float upX = ottMeterX (meter, ottUpThresholdDb (b, band.thresholdPct));
        const float downX = ottMeterX (meter, ottDownThresholdDb (b, band.thresholdPct));
        g.setColour (ottWarm.withAlpha (litAlpha * (upOn ? 0.42f : 0.1f)));
        g.fillRect (juce::Rectangle<float> (mx, stripY, upX - mx, stripH));
        g.setColour (ottRed.withAlpha (litAlpha * (downOn ? 0.48f : 0.1f)));
        g.fillRect (juce::Rectangle<float> (downX, stripY, mx + mw - downX, stripH));

        const float level = bandLevels[b], change = bandChanges[b];

        if (lit && level > -110.0f)
        {
            g.setColour (PelPalette::textDim.withAlpha (0.38f));
            g.fillRect (juce::Rectangle<float> (mx, my + 0.12f * mh, ottMeterX (meter, level) - mx, 0.5f * mh));

            const float markerW = juce::jlimit (2.0f, 3.0f, 0.007f * (float) getHeight());
            // The line shows the level after the live change, the band gain and the common output
            // gain. Its colour below leaves the output gain out, so turning that up moves the line
            // but does not make a cut look like a lift.
            const float markerX = ottMeterX (meter, level + change + band.gainDb + outGainDb) - 1.0f;
            g.setColour (band.gainDb + change < 0.0 ? ottRed : ottWarm);
            g.fillRect (juce::Rectangle<float> (markerX, my + 0.04f * mh, markerW, 0.66f * mh));
        }

        // One scale serves all three meters, so it is drawn under the last lane only, and only
        // when the face is taller than 219 pixels.
        if (b == 2 && getHeight() > 219)
        {
            const float s = juce::jlimit (7.5f, 11.0f, 0.026f * (float) getHeight());
            const juce::Font font (juce::jmax (0.85f * s, 7.0f));

            for (int v : { -72, -54, -36, -18, 0 })
            {
                const juce::Rectangle<int> box ((int) (ottMeterX (meter, v) - 20.0f), meter.getBottom() + 1, 40, (int) (1.3f * s));
                drawFaceText (g, v == 0 ? juce::String ("0") : ottMinus + juce::String (-v), box, font,
                         PelPalette::textFaint.withMultipliedAlpha (litAlpha),
                         v == 0 ? juce::Justification::centredRight : juce::Justification::centred);
            }
        }

        for (int c = 0; c < 4; ++c)
        {
            const auto cell = l.cells[b][c];
            const float h = (float) cell.getHeight();
            const juce::String caption = c == 2 && cell.getWidth() < 80 ? "THRESH" : ottCellNames[c];
            const auto value = cellValueText (b, c);
            const float cSize = juce::jlimit (7.0f, 13.0f, 0.22f * h);
            // The caption shrinks to its cell at an estimated 0.78 of the size per character, but
            // not under 7.
            const float cFit = juce::jmax (7.0f, juce::jmin ((float) cell.getWidth() / ((float) caption.length() * 0.78f), cSize));
            const float vSize = juce::jlimit (9.0f, 26.0f, 0.36f * h);
            // Counting at least three characters limits how large a short value such as "5%" can
            // grow in a narrow cell.
            const float vFit = juce::jmin ((float) cell.getWidth() / ((float) juce::jmax (value.length(), 3) * 0.62f), vSize);
            const bool dragged = drag.kind == 1 && drag.band == b && drag.cell == c;
            ottCaptionValue (g, cell, caption, cSize, cFit, value, vSize, vFit, PelPalette::textDim.withMultipliedAlpha (litAlpha),
                             (dragged ? ottInk : PelPalette::accent).withMultipliedAlpha (litAlpha));
        }

        const auto readout = l.gain[b];
        // The readout is the band's own gain plus its live change, without the output gain; it
        // shows 0.0 while the face is not lit.
        const double gNow = lit ? band.gainDb + bandChanges[b] : 0.0;
        const auto text = ottDbText (gNow) + " dB";
        const float size = juce::jmin ((float) readout.getWidth() / ((float) text.length() * 0.66f), (float) readout.getHeight() * 0.48f);
        // The limits are the same 0.05 as in ottDbText, so a figure is coloured exactly when it
        // carries a sign.
        const auto colour = gNow > 0.05 ? ottWarm : (gNow < -0.05 ? ottRed : PelPalette::textDim);
        drawFaceText (g, text, readout.withTrimmedRight (juce::jmax (4, readout.getWidth() / 16)), boldFaceFont (size),
                 colour.withMultipliedAlpha (litAlpha), juce::Justification::centredRight);
    }
}

void OttFaceGraph::paintColumn (juce::Graphics& g, const OttFaceLayout& l) const
{
    const float litAlpha = lit ? 1.0f : 0.45f;
    Row rows[3];
    rowTexts (rows);

    for (int r = 0; r < 3; ++r)
    {
        const auto box = l.rows[r];
        const float h = (float) box.getHeight();
        const float e = juce::jlimit (7.0f, 13.0f, 0.2f * h);
        const float f = juce::jlimit (9.0f, 28.0f, 0.34f * h);
        const float fFit = juce::jmin ((float) box.getWidth() / ((float) juce::jmax (rows[r].value.length(), 3) * 0.6f), f);
        auto colour = PelPalette::textDim;

        // The change row takes its colour from the finished text: the minus character means red, a
        // plus means warm, and an unsigned zero or the dash stays dim.
        if (r == 1)
            colour = ottInk;
        else if (r == 2)
            colour = rows[r].value.startsWith (ottMinus) ? ottRed : (rows[r].value.startsWith ("+") ? ottWarm : PelPalette::textDim);

        ottCaptionValue (g, box, rows[r].caption, e, e, rows[r].value, f, fFit, PelPalette::textDim.withMultipliedAlpha (litAlpha),
                         colour.withMultipliedAlpha (litAlpha));
    }
}

}
