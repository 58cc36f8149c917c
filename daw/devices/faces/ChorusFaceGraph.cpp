/*
 * Draws the chorus face and handles its mouse input: three mode keys, a plot of both delay lines,
 * a level lane, four read-out cells and a deck of slots. Geometry isn't stored; painting, hit
 * testing, tips and controls each rebuild it through layout(), so they agree for the current
 * bounds. setParams brings in the settings and setLive the clock and levels, and both write the
 * members that the paint methods read. Mode picks go out through onMode, from the mouse and from
 * the face controls alike.
 */
#include "ChorusFaceGraph.h"

#include "DynamicsFaceParts.h"
#include "EqGraph.h"
#include "FacePainters.h"

#include "daw/devices/ChorusLaw.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace devicegraphs
{

namespace
{
    const juce::Colour chorusPale { 0xffe8ecef };
    const juce::Colour chorusAmber { 0xffe8913a };

    // The dash shown where a read-out has no value. The bytes are UTF-8, so they go through
    // CharPointer_UTF8 rather than the plain char constructor, which expects ASCII.
    juce::String chorusDash() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x94")); }

    /** A number with `places` decimals, signed "+" or "−" unless it rounds to 0. */
    juce::String chorusSigned (double v, int places)
    {
        // The magnitude is rounded before the sign is chosen, so -0.04 at one place gives "0.0"
        // and not a signed zero, while -0.06 gives a minus and "0.1".
        const auto scale = std::pow (10.0, places);
        const auto m = std::round (std::abs (v) * scale) / scale;
        const juce::String sign = m > 0.0 ? (v > 0.0 ? juce::String ("+") : juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92")))
                                          : juce::String();
        return sign + (places == 0 ? juce::String ((juce::int64) m) : juce::String (m, places));
    }

    // A triangle wave over one cycle: 0 at p = 0, 1 at 0.25, 0 at 0.5, -1 at 0.75 and back to 0 at
    // 1. It doesn't wrap p, so the caller must pass the fractional part.
    double chorusTriangle (double p) { return p < 0.25 ? 4.0 * p : (p < 0.75 ? 2.0 - 4.0 * p : 4.0 * p - 4.0); }

    // Appends at the end and drops the oldest entries from the front beyond historyLength, so the
    // last element is the newest reading.
    void chorusPush (juce::Array<float>& history, float v)
    {
        history.add (v);

        if (history.size() > ChorusFaceGraph::historyLength)
            history.removeRange (0, history.size() - ChorusFaceGraph::historyLength);
    }

    /** The plot's graph area for a face that tall; empty when too small to draw. */
    juce::Rectangle<float> chorusGraph (juce::Rectangle<int> plot, int faceHeight, float& font)
    {
        // The font follows the face height, and the gutter for the "ms" labels follows the font: a
        // 400 pixel face gives 9.6, so the graph starts 30.7 pixels into the plot. paintLane
        // repeats these sums to line up with the plot, so change both together.
        font = juce::jlimit (7.5f, 11.0f, 0.024f * (float) faceHeight);
        const auto left = (float) plot.getX() + 3.2f * font;
        const auto top = (float) plot.getY() + 0.5f * font;
        const auto w = juce::jmax (0.0f, juce::jmax ((float) plot.getRight() - left, 0.0f) - 0.6f * font);
        const auto h = juce::jmax (0.0f, juce::jmax ((float) plot.getBottom() - top, 0.0f) - 0.3f * font);
        return { left, top, w, h };
    }

    juce::String chorusTip (const char* title, const char* body) { return juce::String (title) + "\n" + body; }
}

// Splits the face into a main card, a read-out column on the right and, when wanted, a deck along
// the bottom. Sizes are shares of the height held between limits, then capped by the room left, so
// a tiny face yields empty rectangles rather than negative ones.
ChorusFaceLayout chorusFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    ChorusFaceLayout l;
    const auto H = bounds.getHeight();
    const auto P = juce::jlimit (6, 12, juce::roundToInt (0.03 * H));
    auto inner = bounds.reduced (P);
    inner.setSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight()));
    const auto G = juce::jlimit (4, 10, juce::roundToInt (0.022 * H));
    const auto Q = juce::jlimit (4, 10, juce::roundToInt (0.03 * H));
    const auto half = Q / 2;
    auto bodyHeight = inner.getHeight();

    if (deckOn)
    {
        l.deckKnob = juce::jlimit (26, 72, juce::roundToInt (0.15 * H));
        l.deckValueHeight = juce::jlimit (16, 30, juce::roundToInt (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, juce::roundToInt (0.04 * H));
        // The deck is taken from the bottom first and the cards get the rest. At height 400 the
        // padding is 12 and the inner height 376; the deck takes 60 + 24 + 16 + 4 = 104, and after
        // a gap of 9 the cards are 263 tall.
        const auto deckHeight = juce::jmin (l.deckKnob + l.deckValueHeight + l.deckCaptionHeight + 4, inner.getHeight());
        l.deck = inner.withTop (inner.getBottom() - deckHeight);
        const auto left = inner.getHeight() - deckHeight;
        bodyHeight = left - juce::jmin (G, left);
    }

    // The column is 40% of the height, at least 70, but never more than a quarter of the inner
    // width or 200, so the plot keeps most of a narrow face.
    const auto C = std::min ({ juce::jmax (juce::roundToInt (0.4 * H), 70), inner.getWidth() / 4, inner.getWidth(), 200 });
    l.columnCard = { inner.getRight() - C, inner.getY(), C, bodyHeight };
    l.mainCard = { inner.getX(), inner.getY(), inner.getWidth() - C - juce::jmin (G, inner.getWidth() - C), bodyHeight };

    auto card = l.mainCard.reduced (Q);
    card.setSize (juce::jmax (0, card.getWidth()), juce::jmax (0, card.getHeight()));
    const auto KH = std::min ({ juce::jmax (juce::roundToInt (0.05 * H), 15), card.getHeight(), 22 });
    l.keyRow = card.withHeight (KH);

    const auto KW = juce::jmax (juce::roundToInt (0.11 * H), 30);
    const auto S = juce::jmax (half, 3);
    // Keys are cut from the left until the row runs out, so on a narrow card the later ones can
    // end up with no width. paintKeys and keyAt skip those.
    auto row = l.keyRow;
    l.keys[0] = row.removeFromLeft (std::min ({ KW, row.getWidth(), 60 }));

    for (int k = 1; k < 3; ++k)
    {
        row.removeFromLeft (juce::jmin (row.getWidth(), S));
        l.keys[(size_t) k] = row.removeFromLeft (std::min ({ KW, row.getWidth(), 60 }));
    }

    // The height below the keys goes to the lane first (22%, at least 10 where it fits), then to
    // the plot, less a gap. With a 243 pixel card and 20 pixel keys, 218 is left: lane 48, plot
    // 165.
    const auto space = juce::jmin (card.getHeight() - KH, half);
    const auto R = juce::jmax (0, card.getHeight() - KH - space);
    const auto laneHeight = juce::jmin (juce::jmax (juce::roundToInt (0.22 * R), 10), R);
    l.lane = { card.getX(), card.getBottom() - laneHeight, card.getWidth(), laneHeight };
    const auto plotHeight = R - laneHeight;
    l.plot = { card.getX(), card.getY() + KH + space, card.getWidth(), plotHeight - juce::jmin (plotHeight, half) };

    const auto cellsHeight = juce::jmax (0, bodyHeight - 2 * Q);
    const auto quarter = cellsHeight / 4;

    // The last cell takes the remainder of the division so that the four fill the column exactly:
    // 243 pixels give 60, 60, 60 and 63.
    for (int i = 0; i < 4; ++i)
        l.cells[(size_t) i] = { l.columnCard.getX() + half, l.columnCard.getY() + Q + i * quarter, juce::jmax (C - 2 * half, 0),
                                i < 3 ? quarter : cellsHeight - 3 * quarter };

    return l;
}

ChorusFaceGraph::ChorusFaceGraph()
{
    setInterceptsMouseClicks (true, false);
    setOpaque (true);
    ownDeckTexts = true;
}

ChorusFaceGraph::~ChorusFaceGraph() = default;

const char* ChorusFaceGraph::modeWord (int m)
{
    static const char* const words[] = { "I", "II", "I+II" };
    return words[juce::jlimit (0, 2, m)];
}

// The delay in milliseconds of one line at time t, computed from the law table alone, so past and
// future times work equally. The right side runs half a cycle apart, which mirrors it about the
// centre delay. Taking x minus its floor also wraps negative times correctly; the plot needs that
// while the clock is below 3.5 seconds.
double ChorusFaceGraph::lineDelayMs (int line, double t, bool right)
{
    const auto* row = choruslaw::kLines[juce::jlimit (0, 1, line)];
    const auto x = row[choruslaw::kRate] * t + row[choruslaw::kPhase] + (right ? 0.5 : 0.0);
    return row[choruslaw::kCentre] + row[choruslaw::kDepth] * chorusTriangle (x - std::floor (x));
}

ChorusFaceLayout ChorusFaceGraph::layout() const { return chorusFaceLayout (getLocalBounds(), hero, deckOn); }

// Compares summed power, not averaged decibels, so loud moments weigh more than quiet ones. Levels
// are turned into power first (-20 dB is 0.01). A steady -17 out against -20 in gives 3 dB; an
// empty or practically silent history on either side gives 0.
double ChorusFaceGraph::liftDb() const
{
    const auto n = juce::jmin (outputHistory.size(), inputHistory.size());
    double out = 0.0, in = 0.0;

    for (int j = 0; j < n; ++j)
    {
        out += std::pow (10.0, outputHistory[j] / 10.0);
        in += std::pow (10.0, inputHistory[j] / 10.0);
    }

    return out <= 1.0e-12 || in <= 1.0e-12 ? 0.0 : 10.0 * std::log10 (out / in);
}

// Builds the four read-outs in the order of the layout's cells, which tooltipAt also relies on:
// detune, rate, correlation, lift.
std::array<ChorusFaceGraph::Row, 4> ChorusFaceGraph::rowTexts() const
{
    juce::String detune, rate;

    for (int line = 0; line < 2; ++line)
    {
        if (! lineLit (line))
            continue;

        // The slope is measured across 0.2 ms around the current clock, in milliseconds of delay
        // per second. A moving delay scales pitch by 1 - slope / 1000: a delay growing by 5 ms per
        // second gives 0.995, about -9 cents. The lower bound keeps the logarithm defined for
        // extreme slopes.
        const auto slope = (lineDelayMs (line, clockSeconds + 0.0001, false) - lineDelayMs (line, clockSeconds - 0.0001, false)) / 0.0002;
        const auto cents = 1200.0 * std::log2 (juce::jmax (1.0 - slope / 1000.0, 0.000001));

        // The text is non-empty only once an earlier line has been written, so the separators
        // appear only when both lines play.
        if (detune.isNotEmpty())
        {
            detune << " / ";
            rate << " + ";
        }

        detune << chorusSigned (cents, 0);
        rate << juce::String (choruslaw::kLines[line][choruslaw::kRate], 2);
    }

    // Correlation and lift need at least one reading; setLive empties the histories while the
    // device is off, so they fall back to the dash. The rate is a fixed property of the mode and
    // stays visible.
    const auto live = enabled && ! outputHistory.isEmpty();
    std::array<Row, 4> rows;
    rows[0] = { "DETUNE", enabled ? detune + " ct" : chorusDash() };
    rows[1] = { "RATE", rate + " Hz" };
    rows[2] = { "CORR", live ? juce::String (correlation, 2) : chorusDash() };
    rows[3] = { "LIFT", live ? chorusSigned (liftDb(), 1) + " dB" : chorusDash() };
    return rows;
}

// Takes the device's settings and repaints only if something shown has changed.
void ChorusFaceGraph::setParams (int newMode, double newStereo, bool isEnabled)
{
    const auto before = std::make_tuple (mode, enabled, stereo);
    mode = juce::jlimit (0, 2, newMode);
    enabled = isEnabled;

    // After setLiveParam, up to eight calls carrying a different stereo value are ignored, so an
    // older value can't pull the picture back during a change. The hold ends early once the
    // incoming value matches to within 0.0001; otherwise the ninth call is accepted.
    if (stereoHoldTicks > 0 && std::abs (newStereo - stereo) > 0.0001)
        --stereoHoldTicks;
    else
    {
        stereoHoldTicks = 0;
        stereo = juce::jlimit (0.0, 1.0, newStereo);
    }

    if (before != std::make_tuple (mode, enabled, stereo))
        repaint();
}

// Adds one reading per call. After quietLimit calls in a row without a wet signal above -90 dB the
// face freezes: the clock and both histories stop and repainting ends. The first louder reading
// starts them again.
void ChorusFaceGraph::setLive (double clock, double wetPeakDb, double inDb, double outDb, double corr)
{
    if (enabled && wetPeakDb > -90.0)
        idleTicks = 0;
    else if (idleTicks < quietLimit)
        ++idleTicks;

    // Read after the count has moved, so the call that reaches the limit is already frozen and
    // adds nothing.
    const auto frozen = idleTicks >= quietLimit;

    if (! enabled)
    {
        inputHistory.clearQuick();
        outputHistory.clearQuick();
    }
    else if (! frozen)
    {
        // Both histories are pushed together, which keeps their entries paired by index for liftDb
        // and paintLane.
        clockSeconds = clock;
        chorusPush (inputHistory, (float) inDb);
        chorusPush (outputHistory, (float) outDb);
    }

    correlation = enabled ? (float) corr : 1.0f;

    // A disabled face still repaints on each call, since its histories were just cleared; only an
    // enabled, frozen one is left alone.
    if (! (frozen && enabled))
        repaint();
}

// The returned index is also the mode number, so callers hand it straight to pickMode; -1 means no
// key.
int ChorusFaceGraph::keyAt (const ChorusFaceLayout& l, juce::Point<int> p) const
{
    for (int k = 0; k < 3; ++k)
        if (l.keys[(size_t) k].getWidth() > 0 && l.keys[(size_t) k].getHeight() > 0 && l.keys[(size_t) k].contains (p))
            return k;

    return -1;
}

// Common path for mouse presses and face controls. The mode is stored before onMode runs, so a
// callback that reads the face sees the new one, and picking the current mode again sends nothing.
// The number isn't clamped here; callers pass 0 to 2.
void ChorusFaceGraph::pickMode (int m)
{
    if (m == mode)
        return;

    mode = m;

    if (onMode)
        onMode (m);

    repaint();
}

// Tips exist only in the hero view. The text is a title, a line break and a body, and gaps between
// the zones give an empty string.
juce::String ChorusFaceGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();

    switch (keyAt (l, p))
    {
        case 0: return chorusTip ("I", "One line, slow (0.40 Hz) and wide - the gentle chorus.");
        case 1: return chorusTip ("II", "One line, faster (0.83 Hz) and a little deeper - more motion.");
        case 2: return chorusTip ("I+II", "Both lines at once - the thickest and loudest.");
        default: break;
    }

    if (l.cells[0].contains (p))
        return chorusTip ("Detune", "How far each playing line bends the pitch right now, in cents: sharp while its delay shortens, flat while it grows.");
    if (l.cells[1].contains (p))
        return chorusTip ("Rate", "The speed of each playing line's sweep.");
    if (l.cells[2].contains (p))
        return chorusTip ("Corr", "The output's stereo correlation: 1 is mono, 0 fully wide, below 0 cancels when folded to mono.");
    if (l.cells[3].contains (p))
        return chorusTip ("Lift", "How much louder the output is than what went in, over the lane.");
    if (l.plot.contains (p))
        return chorusTip ("The lines", "Each line's delay over the last few seconds and the next half second: the left solid, the right fainter. The white line is now.");
    if (l.lane.contains (p))
        return chorusTip ("In and out", "The fill is what comes out, the line what went in.");

    return {};
}

juce::String ChorusFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String ChorusFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

// Offers the keys as named, pressable areas. The names hold the mode at the time of the call, so
// the list must be fetched again after a change, and the press actions capture this face and must
// not outlive it.
std::vector<FaceControl> ChorusFaceGraph::faceControls()
{
    const auto l = layout();
    std::vector<FaceControl> controls;

    for (int k = 0; k < 3; ++k)
    {
        FaceControl c;
        c.area = l.keys[(size_t) k];
        c.name = juce::String ("Mode ") + modeWord (k) + (k == mode ? ", on" : "");
        c.press = [this, k] { pickMode (k); };
        controls.push_back (std::move (c));
    }

    return controls;
}

juce::Array<FaceSlot> ChorusFaceGraph::faceSlots() const
{
    const auto l = layout();
    return dynDeckColumns (*this, l.deck, l.deckKnob, l.deckCaptionHeight, l.deckValueHeight);
}

// Shows a stereo change at once and starts the hold that setParams counts down. Other keys are
// ignored because nothing drawn from them here needs an early value.
void ChorusFaceGraph::setLiveParam (const juce::String& key, double value)
{
    if (key != "stereo")
        return;

    stereo = juce::jlimit (0.0, 1.0, value);
    stereoHoldTicks = 8;
    repaint();
}

// These two parameters are written as shares of 1 and shown as percentages: "0.35" becomes "35%".
// Text that isn't a number reads as 0.
juce::String ChorusFaceGraph::deckValueFor (const juce::String& key, const juce::String& text) const
{
    if (key == "stereo" || key == "mix")
        return juce::String (juce::roundToInt (text.getDoubleValue() * 100.0)) + "%";

    return deckValue (key, text);
}

juce::String ChorusFaceGraph::deckCaptionFor (const juce::String& key, const juce::String& caption) const
{
    return key == "output_db" ? juce::String ("VOLUME") : deckCaption (key, caption);
}

// The factor a dims the lit key and all lettering when the device is off; the plate and border of
// an unlit key are faint already and don't use it.
void ChorusFaceGraph::paintKeys (juce::Graphics& g, const ChorusFaceLayout& l, float a)
{
    for (int k = 0; k < 3; ++k)
    {
        const auto r = l.keys[(size_t) k];

        if (r.getWidth() <= 0 || r.getHeight() <= 0)
            continue;

        const auto on = k == mode;
        g.setColour (on ? PelPalette::accent.withAlpha (0.18f * a) : juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (r.toFloat(), 3.0f);
        g.setColour (on ? PelPalette::accent.withAlpha (0.8f * a) : juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (r.toFloat().reduced (0.5f), 3.0f, 1.0f);
        g.setFont (dynFaceFont (juce::jlimit (8.0f, 13.0f, 0.6f * r.getHeight()), true, 0.06f));
        g.setColour ((on ? PelPalette::accent : PelPalette::textFaint).withMultipliedAlpha (a));
        dynFaceText (g, modeWord (k), r, juce::Justification::centred);
    }
}

// Draws both delay curves against time, with the present moment marked. The curves come from
// lineDelayMs rather than from recorded data, which is why the half second ahead can be shown.
void ChorusFaceGraph::paintPlot (juce::Graphics& g, const ChorusFaceLayout& l, float a)
{
    hw::screenBg (g, l.plot.toFloat());
    hw::screenEdges (g, l.plot.toFloat());
    float F = 0.0f;
    const auto graph = chorusGraph (l.plot, getHeight(), F);

    // Below this size only the empty screen is left, since labels and curves would be unreadable.
    if (graph.getWidth() < 30.0f || graph.getHeight() < 14.0f)
        return;

    // The vertical axis runs from 1 ms at the bottom to 6 ms at the top, so 3.5 ms lies halfway.
    // Nothing is clamped, so a law with delays outside that range would draw outside the graph.
    const auto Y = [&] (double d) { return graph.getBottom() - (float) ((d - 1.0) / 5.0) * graph.getHeight(); };
    // The window spans 4 seconds, 3.5 behind the clock and 0.5 ahead, which puts the present at
    // 3.5 / 4 = 0.875 of the width. paintLane places its newest reading at the same share.
    const auto t0 = clockSeconds - 3.5;
    const auto X = [&] (double t) { return graph.getX() + (float) ((t - t0) / 4.0) * graph.getWidth(); };

    for (int d = 2; d <= 5; ++d)
    {
        const auto y = std::floor (Y (d));
        g.setColour (juce::Colours::white.withAlpha (0.0384f));
        g.fillRect (graph.getX(), y, graph.getWidth(), 1.0f);

        if (d == 2 || d == 4)
        {
            g.setFont (dynFaceFont (F, false));
            g.setColour (PelPalette::textFaint.withMultipliedAlpha (a));
            const auto text = juce::String (d) + " ms";
            const auto box = juce::Rectangle<float> ((float) l.plot.getX(), Y (d) - 0.7f * F,
                                                     juce::jmax (0.0f, graph.getX() - 3.0f - (float) l.plot.getX()), 1.4f * F).toNearestInt();
            g.drawText (text, box, juce::Justification::centredRight, true);
            noteFaceText (text, box);
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.024f));

    // The marks sit on whole seconds of the clock, not at fixed places, so they scroll along with
    // the curves.
    for (auto s = std::ceil (t0); s < t0 + 4.0; s += 1.0)
        g.fillRect (std::floor (X (s)), graph.getY(), 1.0f, graph.getHeight());

    // About one step per pixel, but at least 160, or 25 ms each, so the corners of the triangle
    // stay crisp in a small graph.
    const auto n = juce::jmax ((int) graph.getWidth(), 160);
    const juce::Colour colours[] = { PelPalette::accent, chorusAmber };
    const auto joint = juce::PathStrokeType::curved;
    const auto cap = juce::PathStrokeType::rounded;

    for (int line = 0; line < 2; ++line)
    {
        juce::Path left, right;

        for (int i = 0; i <= n; ++i)
        {
            const auto t = t0 + 4.0 * i / n;
            const juce::Point<float> pl (X (t), Y (lineDelayMs (line, t, false))), pr (X (t), Y (lineDelayMs (line, t, true)));

            if (i == 0)
            {
                left.startNewSubPath (pl);
                right.startNewSubPath (pr);
            }
            else
            {
                left.lineTo (pl);
                right.lineTo (pr);
            }
        }

        // A line the mode doesn't use stays visible as a thin grey trace. For a playing line the
        // right side is fainter than the left, and fainter still when stereo is close to 0.
        const auto lit = lineLit (line);
        const auto colour = lit ? colours[line] : PelPalette::textDim;
        g.setColour (colour.withAlpha (lit ? a : 0.22f * a));
        g.strokePath (left, juce::PathStrokeType (lit ? juce::jmax (0.2f * F, 1.4f) : 1.0f, joint, cap));
        g.setColour (colour.withAlpha (lit ? (stereo < 0.01 ? 0.22f : 0.5f) * a : 0.22f * a));
        g.strokePath (right, juce::PathStrokeType (1.0f, joint, cap));
    }

    const auto nowX = X (clockSeconds);
    g.setColour (juce::Colours::white.withAlpha (0.35f * a));
    g.fillRect (std::floor (nowX), graph.getY(), 1.0f, graph.getHeight());

    const auto r = juce::jlimit (2.5f, 6.0f, 0.012f * (float) getHeight());

    // The dots get their own pass after both curves, so neither curve crosses them. A slightly
    // larger disc in the background colour separates each dot from the traces; left is filled,
    // right is a ring.
    for (int line = 0; line < 2; ++line)
    {
        if (! lineLit (line))
            continue;

        for (const auto right : { false, true })
        {
            const juce::Point<float> at (nowX, Y (lineDelayMs (line, clockSeconds, right)));
            g.setColour (PelPalette::bg);
            g.fillEllipse (juce::Rectangle<float> (2.0f * (r + 1.5f), 2.0f * (r + 1.5f)).withCentre (at));

            if (right)
            {
                g.setColour (colours[line].withAlpha (stereo < 0.01 ? 0.35f * a : a));
                g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (at), 1.5f);
            }
            else
            {
                g.setColour (colours[line].withAlpha (a));
                g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (at));
            }
        }
    }
}

// Draws the output level as a filled shape and the input level as a line over it, on the plot's
// time axis.
void ChorusFaceGraph::paintLane (juce::Graphics& g, const ChorusFaceLayout& l, float a)
{
    hw::screenBg (g, l.lane.toFloat());
    hw::screenEdges (g, l.lane.toFloat());
    const auto gh = (float) juce::jmax (l.lane.getHeight() - 2, 0);

    if (gh < 6.0f || outputHistory.isEmpty())
        return;

    const auto F = juce::jlimit (7.5f, 11.0f, 0.024f * (float) getHeight());
    const auto x0 = (float) l.plot.getX() + 3.2f * F;
    const auto w = juce::jmax (juce::jmax ((float) l.plot.getRight() - x0, 0.0f) - 0.6f * F, 0.0f);
    const auto top = (float) l.lane.getY() + 1.0f;
    // Maps -48..0 dB to the lane's height and clamps the rest: -12 dB reaches three quarters, and
    // anything under -48 lies on the floor.
    const auto Y = [&] (float level) { return top + gh - juce::jlimit (0.0f, 1.0f, (level + 48.0f) / 48.0f) * gh; };
    const auto n = outputHistory.size();
    // Each reading is 1/120 of the width apart, counted back from the newest at 0.875. Against the
    // plot's 4 second window that matches when setLive runs 30 times a second; another rate would
    // make the lane drift from the curves.
    const auto X = [&] (int j) { return x0 + 0.875f * w - (float) (n - 1 - j) * w / 120.0f; };

    juce::Path out, in;
    bool started = false;

    for (int j = 0; j < n; ++j)
    {
        const auto x = X (j);

        // Readings that have moved past the left edge are skipped, so the path starts at the first
        // visible one.
        if (x < x0)
            continue;

        const auto inLevel = inputHistory.isEmpty() ? -120.0f : inputHistory[juce::jmin (j, inputHistory.size() - 1)];

        if (! started)
        {
            // The fill starts on the floor, climbs to the first level and is brought back down
            // below the newest reading before closing, so its base stays flat.
            out.startNewSubPath (x, top + gh);
            in.startNewSubPath (x, Y (inLevel));
            started = true;
        }
        else
            in.lineTo (x, Y (inLevel));

        out.lineTo (x, Y (outputHistory[j]));
    }

    if (! started)
        return;

    out.lineTo (X (n - 1), top + gh);
    out.closeSubPath();

    // The clip holds the stroke inside the lane and ends with this scope, so later painting isn't
    // cut.
    juce::Graphics::ScopedSaveState save (g);
    g.reduceClipRegion (juce::Rectangle<float> (x0, top, w, gh).toNearestInt());
    g.setColour (PelPalette::accent.withAlpha (0.28f * a));
    g.fillPath (out);

    if (! inputHistory.isEmpty())
    {
        g.setColour (PelPalette::textDim.withAlpha (0.85f * a));
        g.strokePath (in, juce::PathStrokeType (1.0f));
    }
}

// Backgrounds come first: the frame with the main card, then the keys, plot and lane on it, then
// the column card under its cells. An inactive device is drawn at 45% strength.
void ChorusFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto a = enabled ? 1.0f : 0.45f;
    frame.paint (g, getLocalBounds(), { l.mainCard });
    paintKeys (g, l, a);
    paintPlot (g, l, a);
    paintLane (g, l, a);
    paintGlassCard (g, l.columnCard);

    const auto rows = rowTexts();

    for (int i = 0; i < 4; ++i)
        EqGraph::paintFaceCell (g, l.cells[(size_t) i], rows[(size_t) i].caption, rows[(size_t) i].value,
                                enabled ? (i == 3 ? chorusAmber : chorusPale) : PelPalette::textDim, false);

    paintFaceSlots (g, *this, faceSlots(), enabled);
}

void ChorusFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (keyAt (layout(), e.getPosition()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                           : juce::MouseCursor::NormalCursor);
}

void ChorusFaceGraph::mouseExit (const juce::MouseEvent&) { setMouseCursor (juce::MouseCursor::NormalCursor); }

void ChorusFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto k = keyAt (layout(), e.getPosition());

    if (k >= 0)
        pickMode (k);
}

// A double click on a key doesn't zoom, because its presses already pick a mode.
void ChorusFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (keyAt (layout(), e.getPosition()) < 0 && onZoom)
        onZoom();
}

// Only the two cards take the mouse. The margins, the gap and the deck count as outside this
// component, so clicks there go to whatever lies behind it.
bool ChorusFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    return l.mainCard.contains (x, y) || l.columnCard.contains (x, y);
}
}
