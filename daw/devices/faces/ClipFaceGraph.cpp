/*
 * Draws and operates a clipper's face: the knee plot with its draggable node, a scope, three level
 * readouts, two oversample keys and an optional deck of knobs. Settings arrive through setParams
 * and setLiveParam, and levels through addSample, which updates dots, averages and peak holds
 * before asking for a repaint. Painting, tooltips and mouse handling all take their geometry from
 * layout(), and the drawn curves all come from clipFaceLaw, so they agree with one another. A
 * press on the node starts a drag whose state lives in dragMode; edits go out through the
 * callbacks, and setParams leaves clip and softness alone until the drag ends.
 */
#include "ClipFaceGraph.h"

#include "DynamicsFaceParts.h"
#include "FacePainters.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    // Red marks what the clip takes off, pale the output, and amber the ceiling with its knee
    // band.
    const juce::Colour clipRed { 0xffe5564e };
    const juce::Colour clipPale { 0xffe8ecef };
    const juce::Colour clipAmber { 0xffe8913a };

    int clipRound (double v) { return juce::roundToInt (v); }

    /** Across the knee plot: 0 below -18 dB, 1 at +12 dB and above. */
    float clipKneeX (double v) { return v < -18.0 ? 0.0f : (float) ((juce::jmin (v, 12.0) + 18.0) / 30.0); }

    /** Down the knee plot: 0 at +3 dB and above, 1 below -18 dB. */
    float clipKneeY (double v) { return v < -18.0 ? 1.0f : (float) ((3.0 - juce::jmin (v, 3.0)) / 21.0); }

    // The floor of 0.000001 keeps the logarithm finite: an amplitude of zero reads as -120 dB, the
    // same level the rest of the face uses for silence.
    double clipDbOf (double amplitude) { return 20.0 * std::log10 (juce::jmax (std::abs (amplitude), 0.000001)); }

    // A small face can squeeze a key to zero size; such a key is neither painted nor clickable.
    bool clipKeyShown (juce::Rectangle<int> key) { return key.getWidth() >= 1 && key.getHeight() >= 1; }

    // Appends the newest value and drops the oldest ones beyond the capacity, so index 0 is the
    // oldest.
    void clipPush (juce::Array<float>& history, float v, int capacity)
    {
        history.add (v);

        if (history.size() > capacity)
            history.removeRange (0, history.size() - capacity);
    }

    float clipMean (const juce::Array<float>& history)
    {
        // An empty history reads as silence, which also avoids a division by zero below.
        if (history.isEmpty())
            return -120.0f;

        // This averages the dB values themselves, not the power behind them.
        double sum = 0.0;

        for (auto v : history)
            sum += v;

        return (float) (sum / history.size());
    }

    /** A peak hold that stays `holdTicks` samples after its last rise, then falls. */
    void clipHold (float& held, int& count, float value)
    {
        // An equal value counts as a rise too, so a steady level keeps restarting the hold.
        if (value >= held)
        {
            held = value;
            count = 0;
            return;
        }

        // Once the hold has run out, each further lower value takes off 0.1333 dB, or 2 dB in 15
        // calls. The fall may end slightly under the current value; the next call then lifts it
        // back.
        if (count >= ClipFaceGraph::holdTicks)
            held -= 0.13333334f;

        ++count;
    }
}

// Splits the bounds into deck, card and column, with sizes scaled from the height and held in
// limits. For a height of 400 with the deck on, the padding is 12 and the gap 9; the deck takes 60
// + 24 + 16 + 4 = 104 of the inner 376, which leaves 263 for the body. The repeated jmin and jmax
// calls keep widths and heights from going negative on tiny bounds.
ClipFaceLayout clipFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    ClipFaceLayout l;
    const auto H = bounds.getHeight();
    const auto gap = juce::jlimit (4, 10, clipRound (0.022 * H));
    const auto pad = juce::jlimit (6, 12, clipRound (0.03 * H));
    const auto inner = bounds.reduced (pad);
    const auto iw = juce::jmax (inner.getWidth(), 0);
    const auto ih = juce::jmax (inner.getHeight(), 0);

    auto bodyH = ih;

    if (deckOn)
    {
        l.deckKnob = juce::jlimit (26, 72, clipRound (0.15 * H));
        l.deckValueHeight = juce::jlimit (16, 30, clipRound (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, clipRound (0.04 * H));
        const auto D = juce::jmin (l.deckKnob + l.deckValueHeight + l.deckCaptionHeight + 4, ih);
        l.deck = { inner.getX(), inner.getY() + ih - D, iw, D };
        bodyH = ih - D - juce::jmin (ih - D, gap);
    }

    // The column wants 0.4 of the height and at least 70, but a quarter of the inner width
    // overrides that minimum: an inner width of 240 gives a column of 60.
    const auto cw = juce::jmax (0, std::min ({ juce::jmax (clipRound (0.4 * H), 70), iw / 4, iw, 200 }));
    l.column = { inner.getX() + iw - cw, inner.getY(), cw, bodyH };
    l.card = { inner.getX(), inner.getY(), juce::jmax (0, iw - cw - juce::jmin (iw - cw, gap)), bodyH };

    const auto t = juce::jlimit (4, 10, clipRound (0.03 * H));
    const auto e = t / 2;
    const auto inside = l.card.reduced (t);
    const auto cwi = juce::jmax (inside.getWidth(), 0);
    const auto chi = juce::jmax (inside.getHeight(), 0);

    const auto kh = juce::jmax (0, std::min ({ juce::jmax (clipRound (0.05 * H), 15), chi, 22 }));
    l.keyRow = { inside.getX(), inside.getY(), cwi, kh };
    // The keys are placed from the right edge: the double key takes its width first, then the
    // spacing, and the off key gets what remains, possibly nothing.
    const auto kw = juce::jlimit (30, 56, clipRound (0.11 * H));
    const auto dw = juce::jmin (cwi, kw);
    l.doubleKey = { inside.getX() + cwi - dw, inside.getY(), dw, kh };
    auto rest = cwi - dw;
    const auto spacing = juce::jmin (rest, juce::jmax (e, 3));
    rest -= spacing;
    const auto ow = juce::jmin (rest, kw);
    l.offKey = { l.doubleKey.getX() - spacing - ow, inside.getY(), ow, kh };

    const auto below = juce::jmin (chi - kh, e);
    const auto top = inside.getY() + kh + below;
    const auto v = juce::jmax (0, chi - kh - below);
    // The knee plot is limited by both width and height, so it does not stretch on a wide card;
    // the scope takes the rest.
    const auto G = juce::jmax (0, std::min ({ clipRound (0.42 * cwi), clipRound (1.25 * v), cwi }));
    l.knee = { inside.getX(), top, G, v };
    const auto scopeGap = juce::jmin (cwi - G, gap + e);
    l.scope = { inside.getX() + G + scopeGap, top, juce::jmax (0, cwi - G - scopeGap), v };

    // Integer thirds lose a remainder, which the last row picks up: a height of 100 splits into
    // 33, 33 and 34.
    auto rows = l.column.reduced (e, t);
    const auto rh = juce::jmax (rows.getHeight(), 0);
    const auto third = rh / 3;
    l.shaveRow = rows.removeFromTop (third);
    l.wonRow = rows.removeFromTop (juce::jmin (third, rows.getHeight()));
    l.peakRow = rows;
    return l;
}

double clipFaceLaw (double x, double clipDb, double softness, int oversample)
{
    const auto c = std::pow (10.0, clipDb / 20.0);
    const auto s = softness;
    const auto m = std::abs (x);
    double y;

    if (s <= 0.0)
        y = juce::jmin (m, c);
    else if (m <= (1.0 - s) * c)
        y = m;
    else if (m >= (1.0 + s) * c)
        y = c;
    else
    {
        const auto over = m - (1.0 - s) * c;
        y = m - over * over / (4.0 * s * c);
    }

    // The law is worked out on the magnitude, so the sign goes back on here and both halves of a
    // wave are treated alike.
    if (x < 0.0)
        y = -y;

    // This limit changes something only when the ceiling is above 0 dB, since the law never
    // exceeds the ceiling.
    if (oversample >= 2)
        y = juce::jlimit (-1.0, 1.0, y);

    return y;
}

ClipFaceGraph::ClipFaceGraph()
{
    // JUCE does not draw what lies behind an opaque component, so paint must cover the whole area.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

// Computed afresh on each call, so a change of size, hero or deckOn takes effect without any
// cached geometry to refresh.
ClipFaceLayout ClipFaceGraph::layout() const
{
    return clipFaceLayout (getLocalBounds(), hero, deckOn);
}

float ClipFaceGraph::labelSize() const
{
    return juce::jlimit (7.5f, 11.0f, 0.024f * (float) getHeight());
}

// The knee card less its margins: 2.4 label sizes on the left for the output labels and 1.5 at the
// bottom for the input labels. Drags use the same rectangle to turn pixels into dB, so changing a
// margin also changes the drag scale.
juce::Rectangle<float> ClipFaceGraph::plotArea (const ClipFaceLayout& l) const
{
    const auto r = labelSize();
    const auto k = l.knee.toFloat();
    const auto px = k.getX() + 2.4f * r;
    const auto pt = k.getY() + 0.3f * r;
    const auto pw = juce::jmax (juce::jmax (k.getRight() - px, 0.0f) - 0.3f * r, 0.0f);
    const auto ph = juce::jmax (juce::jmax (k.getHeight() - 1.5f * r, 0.0f) - 0.3f * r, 0.0f);
    return { px, pt, pw, ph };
}

float ClipFaceGraph::nodeRadius() const
{
    return juce::jlimit (4.0f, 8.0f, 0.016f * (float) getHeight());
}

// The grab area is wider than the drawn node: at a height of 400 the node's radius is 6.4 and the
// grab radius 12.8.
float ClipFaceGraph::grabRadius() const
{
    return juce::jmax (2.0f * nodeRadius(), 9.0f);
}

juce::Point<float> ClipFaceGraph::nodePos (const ClipFaceLayout& l) const
{
    const auto p = plotArea (l);

    // A ceiling under the plot's range parks the node in the corner, where it can still be
    // grabbed.
    if (clipDb < -18.0)
        return p.getBottomLeft();

    const auto c = std::pow (10.0, clipDb / 20.0);
    const auto out = clipDbOf (clipFaceLaw (c, clipDb, softness, oversample));
    return { p.getX() + p.getWidth() * clipKneeX (clipDb), p.getY() + p.getHeight() * clipKneeY (out) };
}

bool ClipFaceGraph::onNode (juce::Point<float> p) const
{
    return p.getDistanceFrom (nodePos (layout())) <= grabRadius();
}

juce::String ClipFaceGraph::dbText (float value)
{
    // The 0.05 threshold matches the one-decimal display, so a tiny value prints as a plain 0.0
    // with no sign, while -3.26 prints as 3.3 behind a true minus character.
    const juce::String sign = value < -0.05f ? juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92"))
                                             : (value > 0.05f ? juce::String ("+") : juce::String());
    const auto magnitude = sign.isEmpty() ? 0.0f : std::abs (value);
    return sign + juce::String (magnitude, 1);
}

std::vector<std::pair<juce::String, juce::String>> ClipFaceGraph::rowTexts() const
{
    const juce::String none (juce::CharPointer_UTF8 ("\xe2\x80\x94"));
    // Until the held input rises above -100 dB there is nothing to measure, and all three rows
    // show a dash.
    const bool live = heldInDb > -100.0f;
    // Crest is held peak less average. Input 0 over -12 gives 12, output -3 over -12.5 gives 9.5,
    // so 2.5 dB is won; a negative result shows as zero.
    const auto won = juce::jmax ((heldInDb - inAvgDb) - (heldOutDb - outAvgDb), 0.0f);
    return { { "SHAVE", live ? dbText (-lastShave) + " dB" : none },
             { "WON", live ? dbText (won) + " dB" : none },
             { "PEAK OUT", live ? dbText (heldOutDb) + " dB" : none } };
}

juce::String ClipFaceGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto l = layout();
    auto tip = [] (const char* title, const char* body) { return juce::String (title) + "\n" + juce::String (body); };

    // The node is tested before the plot it lies on; in the other order its own tip would be
    // hidden by the plot's.
    if (p.toFloat().getDistanceFrom (nodePos (l)) <= grabRadius())
        return tip ("The knee", "Drag up or down for Clip (the ceiling), sideways for Softness (how far under the ceiling "
                                "it starts to bend); double-click for 100 % and a brickwall.");

    if ((clipKeyShown (l.offKey) && l.offKey.contains (p)) || (clipKeyShown (l.doubleKey) && l.doubleKey.contains (p)))
        return tip ("Oversample", "OFF clips at the sample rate; 2x clips at twice it (far less aliasing on bright "
                                  "material, a short latency) and then holds the output under 0 dBFS. Also the OS "
                                  "header button.");

    if (l.shaveRow.contains (p))
        return tip ("Shave", "What the last hit lost: the most the clip took off it, in dB.");

    if (l.wonRow.contains (p))
        return tip ("Won", "Crest in minus crest out over the last 1.5 s: the dB of peak the clipper removed without "
                           "lowering the loudness - how much further the limiter can be pushed.");

    if (l.peakRow.contains (p))
        return tip ("Peak out", "The output's peak, held 1.5 s.");

    if (l.knee.contains (p))
        return tip ("The knee", "Level in (after Gain) across, level out up: the line the clip plays. The amber line is "
                                "the ceiling, the shaded band the knee's width; the dots are the last two-thirds of a "
                                "second.");

    if (l.scope.contains (p))
        return tip ("Scope", "A wave at the input's held peak through the same law: the input a faint ghost, the output "
                             "bright, what came off red. The white lines are 0 dBFS.");

    return {};
}

juce::String ClipFaceGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String ClipFaceGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

// Takes the current settings without letting them fight the user. Clip and softness are ignored
// during a drag, and after setLiveParam up to eight differing values are skipped, so readings that
// lag behind the edit do not pull the node back. A matching value ends the wait at once, and a
// ninth differing one is accepted. Oversample and enabled are taken straight away.
void ClipFaceGraph::setParams (double newClipDb, double newSoftness, int newOversample, bool newEnabled)
{
    bool changed = false;

    if (dragMode == 0)
    {
        if (clipEchoSkips > 0 && std::abs (newClipDb - clipDb) > 0.001)
            --clipEchoSkips;
        else
        {
            changed = changed || newClipDb != clipDb;
            clipDb = newClipDb;
            clipEchoSkips = 0;
        }

        if (softnessEchoSkips > 0 && std::abs (newSoftness - softness) > 0.0001)
            --softnessEchoSkips;
        else
        {
            changed = changed || newSoftness != softness;
            softness = newSoftness;
            softnessEchoSkips = 0;
        }
    }

    if (newOversample != oversample)
    {
        oversample = newOversample;
        changed = true;
    }

    if (newEnabled != enabled)
    {
        enabled = newEnabled;
        changed = true;
    }

    if (changed)
        repaint();
}

// Takes one reading: the input level, the gain change in dB, and the averages of input and output.
void ClipFaceGraph::addSample (float in, float gain, float inAvg, float outAvg)
{
    ++ticks;

    // A disabled face is fed silence instead of being frozen, so its dots, averages and holds
    // drain away.
    if (! enabled)
    {
        in = -120.0f;
        gain = 0.0f;
        inAvg = -120.0f;
        outAvg = -120.0f;
    }

    // Only reduction counts: a positive gain is treated as zero, so the output never reads above
    // the input.
    const auto out = in + juce::jmin (gain, 0.0f);
    dots.add ({ in, out });

    if (dots.size() > dotCount)
        dots.removeRange (0, dots.size() - dotCount);

    clipPush (inAvgHistory, inAvg, averageLength);
    clipPush (outAvgHistory, outAvg, averageLength);
    inAvgDb = clipMean (inAvgHistory);
    outAvgDb = clipMean (outAvgHistory);

    clipHold (heldInDb, inHoldTicks, in);
    clipHold (heldOutDb, outHoldTicks, out);

    // A hit lasts as long as the gain stays under -0.05 dB, and its deepest cut is published when
    // it ends. Gains of -1, -3.2, -2 and 0 set lastShave to 3.2 on the fourth call; until then the
    // row shows the previous hit.
    if (gain < -0.05f)
    {
        inHit = true;
        hitMax = juce::jmax (hitMax, -gain);
    }
    else if (inHit)
    {
        lastShave = juce::jmax (hitMax, -gain);
        inHit = false;
        hitMax = 0.0f;
    }

    // After a run of quiet readings only the repaint is skipped. The state above is already
    // updated, so the first louder reading resets the counter and draws current data.
    if (in <= -24.0f && heldInDb <= -18.0f)
    {
        const auto before = quietTicks++;

        if (before > idleLimit)
            return;
    }
    else
    {
        quietTicks = 0;
    }

    // Only the card and the column depend on the readings, so the deck is left out of the live
    // repaint.
    const auto l = layout();
    repaint (l.card);
    repaint (l.column);
}

juce::Array<FaceSlot> ClipFaceGraph::faceSlots() const
{
    if (! deckOn)
        return {};

    const auto l = layout();
    return dynDeckColumns (*this, l.deck, l.deckKnob, l.deckCaptionHeight, l.deckValueHeight);
}

// Shows a knob edit at once, without calling back. Clip comes as a percentage of full scale: 50
// becomes -6.02 dB, and 0 is floored at -80 dB to keep the logarithm finite. Each edit restarts
// the eight-value wait in setParams.
void ClipFaceGraph::setLiveParam (const juce::String& key, double value)
{
    if (key == "clip_pct")
    {
        clipDb = 20.0 * std::log10 (juce::jmax (juce::jlimit (0.0, 100.0, value) / 100.0, 0.0001));
        clipEchoSkips = 8;
        repaint();
    }
    else if (key == "softness")
    {
        softness = juce::jlimit (0.0, 1.0, value);
        softnessEchoSkips = 8;
        repaint();
    }
}

void ClipFaceGraph::paintKeys (juce::Graphics& g, const ClipFaceLayout& l)
{
    const auto a = alpha();
    // Any factor of 2 or more lights the double key, and anything lower lights the off key, so
    // exactly one is lit.
    const std::pair<juce::Rectangle<int>, bool> keys[] = { { l.offKey, oversample < 2 }, { l.doubleKey, oversample >= 2 } };
    const juce::String labels[] = { "OFF", juce::String ("2") + juce::String (juce::CharPointer_UTF8 ("\xc3\x97")) };

    for (int i = 0; i < 2; ++i)
    {
        const auto& [key, lit] = keys[i];

        if (! clipKeyShown (key))
            continue;

        const auto r = key.toFloat();
        g.setColour (lit ? PelPalette::accent.withAlpha (0.18f * a) : juce::Colours::black.withAlpha (0.3f));
        g.fillRoundedRectangle (r, 3.0f);
        g.setColour (lit ? PelPalette::accent.withAlpha (0.8f * a) : juce::Colours::white.withAlpha (0.12f));
        g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);
        g.setFont (dynFaceFont (juce::jlimit (8.0f, 12.0f, 0.55f * (float) key.getHeight()), true, 0.08f));
        g.setColour (lit ? PelPalette::accent : PelPalette::textFaint.withMultipliedAlpha (a));
        dynFaceText (g, labels[i], key, juce::Justification::centred);
    }
}

void ClipFaceGraph::paintKnee (juce::Graphics& g, const ClipFaceLayout& l)
{
    const auto p = plotArea (l);

    if (p.getHeight() < 16.0f || p.getWidth() < 30.0f)
        return;

    const auto a = alpha();
    const auto r = labelSize();
    const auto k = l.knee.toFloat();
    hw::screenBg (g, k);
    hw::screenEdges (g, k);

    auto X = [&] (double v) { return p.getX() + p.getWidth() * clipKneeX (v); };
    auto Y = [&] (double v) { return p.getY() + p.getHeight() * clipKneeY (v); };

    // Grid.
    for (const auto& [f, alphaOf] : { std::pair<float, float> { 0.2f, 0.0384f }, { 0.4f, 0.0384f }, { 0.6f, 0.0816f }, { 0.8f, 0.0384f } })
    {
        // Fractions of the 30 dB width from -18: 0.2, 0.4, 0.6 and 0.8 are -12, -6, 0 and +6 dB,
        // with 0 dB the brightest.
        g.setColour (juce::Colours::white.withAlpha (alphaOf));
        g.fillRect (std::floor (p.getX() + f * p.getWidth()), p.getY(), 1.0f, p.getHeight());
    }

    // Fractions of the 21 dB height down from +3: 1/7 is 0 dB, 3/7 is -6 and 5/7 is -12.
    for (const auto& [f, alphaOf] : { std::pair<float, float> { 1.0f / 7.0f, 0.0816f }, { 3.0f / 7.0f, 0.0384f }, { 5.0f / 7.0f, 0.0384f } })
    {
        g.setColour (juce::Colours::white.withAlpha (alphaOf));
        g.fillRect (p.getX(), std::floor (p.getY() + f * p.getHeight()), p.getWidth(), 1.0f);
    }

    // Labels.
    g.setFont (dynFaceFont (r, false));
    g.setColour (PelPalette::textFaint.withMultipliedAlpha (a));
    const auto labelH = (int) (1.4f * r);

    for (const auto v : { -12.0f, -6.0f, 0.0f, 6.0f })
    {
        // Cutting at the point turns "+6.0" into "+6".
        const auto text = dbText (v).upToFirstOccurrenceOf (".", false, false);
        const auto x = X (v);
        dynFaceText (g, text, { (int) (x - 20.0f), (int) p.getBottom() + 1, 40, labelH }, juce::Justification::centred);
    }

    for (const auto v : { -12.0f, 0.0f })
    {
        const auto text = dbText (v).upToFirstOccurrenceOf (".", false, false);
        const auto y = Y (v);
        dynFaceText (g, text, { l.knee.getX(), (int) (y - (float) (int) (0.7f * r)), juce::jmax (0, (int) p.getX() - 3 - l.knee.getX()), labelH },
                  juce::Justification::centredRight);
    }

    const auto s = softness;
    const auto c = std::pow (10.0, clipDb / 20.0);

    if (s > 0.0)
    {
        // The knee's edges are amplitudes, so the band is lopsided in dB: with the ceiling at 0 dB
        // and softness 0.5 it runs from -6.02 to +3.52. At softness 1 the lower edge is zero
        // amplitude, which lands on the left border.
        const auto x0 = X (clipDbOf ((1.0 - s) * c));
        const auto x1 = X (clipDbOf ((1.0 + s) * c));
        g.setColour (clipAmber.withAlpha (0.12f * a));
        g.fillRect (x0, p.getY(), juce::jmax (x1 - x0, 1.0f), p.getHeight());
    }

    g.setColour (juce::Colours::white.withAlpha (0.18f * a));
    // The line where output equals input. It leaves the top at +3 dB, and (3 + 18) / 30 is 0.7 of
    // the width.
    g.drawLine (p.getX(), p.getBottom(), p.getX() + 0.7f * p.getWidth(), p.getY(), 1.0f);

    g.setColour (clipAmber.withAlpha (0.9f * a));
    g.drawLine (p.getX(), Y (clipDb), p.getRight(), Y (clipDb), juce::jmax (0.13f * r, 1.0f));

    juce::Path law;

    for (int j = 0; j <= 160; ++j)
    {
        const auto in = -18.0 + 30.0 * j / 160.0;
        const auto out = clipDbOf (clipFaceLaw (std::pow (10.0, in / 20.0), clipDb, softness, oversample));
        const juce::Point<float> at (X (in), Y (out));

        if (j == 0)
            law.startNewSubPath (at);
        else
            law.lineTo (at);
    }

    g.setColour (PelPalette::accent.withAlpha (a));
    g.strokePath (law, juce::PathStrokeType (juce::jmax (0.22f * r, 1.6f), juce::PathStrokeType::curved,
                                             juce::PathStrokeType::rounded));

    for (int i = 0; i < dots.size(); ++i)
    {
        const auto [in, out] = dots.getReference (i);

        // Dots between -19 and -18 dB still show, pinned to the left border; quieter ones are
        // dropped.
        if (in < -19.0f)
            continue;

        const juce::Point<float> at (X (in), Y (out));

        if (i == dots.size() - 1)
        {
            const auto rad = juce::jlimit (3.0f, 6.0f, 0.55f * r);
            g.setColour (clipPale.withAlpha (a));
            g.fillEllipse (juce::Rectangle<float> (2.0f * rad, 2.0f * rad).withCentre (at));
        }
        else
        {
            const auto rad = juce::jlimit (1.5f, 3.0f, 0.28f * r);
            // Older dots are fainter, rising from 0.15 opacity towards 0.6; the newest is drawn
            // larger and pale.
            g.setColour (PelPalette::accent.withAlpha (a * (0.15f + 0.45f * (float) i / (float) dots.size())));
            g.fillEllipse (juce::Rectangle<float> (2.0f * rad, 2.0f * rad).withCentre (at));
        }
    }

    // Drawn last so that curve and dots cannot cover the handle; the background-coloured ring sets
    // it apart from them.
    const auto node = nodePos (l);
    const auto kr = nodeRadius();
    g.setColour (PelPalette::bg.withAlpha (a));
    g.fillEllipse (juce::Rectangle<float> (2.0f * (kr + 1.5f), 2.0f * (kr + 1.5f)).withCentre (node));
    g.setColour (clipAmber.withAlpha (a));
    g.fillEllipse (juce::Rectangle<float> (2.0f * kr, 2.0f * kr).withCentre (node));
}

// Draws a made-up wave scaled by the held input peak, not the recorded audio, and passes it
// through the same law as the knee plot.
void ClipFaceGraph::paintScope (juce::Graphics& g, const ClipFaceLayout& l)
{
    if (l.scope.getWidth() < 30 || l.scope.getHeight() < 16)
        return;

    const auto a = alpha();
    const auto sc = l.scope.toFloat();
    hw::screenBg (g, sc);
    hw::screenEdges (g, sc);

    const auto A = heldInDb > -100.0f ? std::pow (10.0, heldInDb / 20.0) : 0.0;
    const auto m = sc.getY() + sc.getHeight() / 2.0f;
    const auto half = 0.5f * sc.getHeight() - 2.0f;
    // The scale shows at least 1.12 of full level, which keeps the 0 dBFS lines in view, and
    // widens for hotter input: a peak of 2.0 gives 2.12.
    const auto full = juce::jmax (1.06 * A, 1.12);
    auto yOf = [&] (double u) { return m - (float) (u / full) * half; };

    g.setColour (juce::Colours::white.withAlpha (0.0432f));
    g.fillRect (sc.getX(), std::floor (m), sc.getWidth(), 1.0f);

    const auto c = std::pow (10.0, clipDb / 20.0);
    const auto s = softness;

    if (s > 0.0)
    {
        g.setColour (clipAmber.withAlpha (0.09f * a));

        for (const auto sign : { 1.0, -1.0 })
        {
            const auto y0 = yOf (sign * (1.0 - s) * c);
            const auto y1 = yOf (sign * (1.0 + s) * c);
            g.fillRect (juce::Rectangle<float>::leftTopRightBottom (sc.getX(), juce::jmin (y0, y1), sc.getRight(), juce::jmax (y0, y1)));
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.35f * a));
    g.fillRect (sc.getX(), std::floor (yOf (1.0)), sc.getWidth(), 1.0f);
    g.fillRect (sc.getX(), std::floor (yOf (-1.0)), sc.getWidth(), 1.0f);

    const auto lineSize = juce::jlimit (7.5f, 11.0f, 0.024f * (float) getHeight());
    g.setColour (clipAmber.withAlpha (0.9f * a));
    g.drawLine (sc.getX(), yOf (c), sc.getRight(), yOf (c), juce::jmax (lineSize * 0.13f, 1.0f));
    g.drawLine (sc.getX(), yOf (-c), sc.getRight(), yOf (-c), juce::jmax (lineSize * 0.13f, 1.0f));

    // With no signal, the centre, full-scale and ceiling lines stay and only the wave is left out.
    if (A <= 0.0)
        return;

    const int n = juce::jmax (l.scope.getWidth() / 2, 200);
    juce::Path inWave, outWave, cut;
    juce::Array<juce::Point<float>> ins, outs;

    for (int i = 0; i <= n; ++i)
    {
        const auto f = (double) i / n;
        // Four cycles span the width, and each tick moves the phase on by 0.073 radians, so the
        // wave scrolls only as addSample is called.
        const auto p = ticks * 0.073 + f * 4.0 * juce::MathConstants<double>::twoPi;
        const auto u = A * (std::sin (p) + 0.28 * std::sin (2.0 * p + 0.4) + 0.12 * std::sin (5.3 * p + 1.0) + 0.06 * std::sin (9.0 * p)) / 1.2;
        const auto x = sc.getX() + (float) f * sc.getWidth();
        ins.add ({ x, yOf (u) });
        outs.add ({ x, yOf (clipFaceLaw (u, clipDb, softness, oversample)) });
    }

    // Runs forward along the input and back along the output, so the closed shape covers just the
    // area between them, which is empty wherever nothing is clipped.
    cut.startNewSubPath (ins[0]);

    for (int i = 1; i <= n; ++i)
        cut.lineTo (ins[i]);

    for (int i = n; i >= 0; --i)
        cut.lineTo (outs[i]);

    cut.closeSubPath();
    g.setColour (clipRed.withAlpha (0.6f * a));
    g.fillPath (cut);

    inWave.startNewSubPath (ins[0]);
    outWave.startNewSubPath (outs[0]);

    for (int i = 1; i <= n; ++i)
    {
        inWave.lineTo (ins[i]);
        outWave.lineTo (outs[i]);
    }

    g.setColour (juce::Colours::white.withAlpha (0.3f * a));
    g.strokePath (inWave, juce::PathStrokeType (1.0f));
    g.setColour (clipPale.withAlpha (0.95f * a));
    g.strokePath (outWave, juce::PathStrokeType (juce::jmax (lineSize * 0.17f, 1.2f), juce::PathStrokeType::curved,
                                                 juce::PathStrokeType::rounded));
}

void ClipFaceGraph::paintColumn (juce::Graphics& g, const ClipFaceLayout& l)
{
    const auto texts = rowTexts();
    const juce::Rectangle<int> rows[] = { l.shaveRow, l.wonRow, l.peakRow };
    const juce::Colour colours[] = { lastShave > 0.05f ? clipRed : PelPalette::textDim, clipAmber, clipPale };

    for (int i = 0; i < 3; ++i)
        EqGraph::paintFaceCell (g, rows[i], texts[(size_t) i].first, texts[(size_t) i].second,
                                enabled ? colours[i] : PelPalette::textDim, false);
}

void ClipFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    frame.paint (g, getLocalBounds(), { l.card });

    paintKeys (g, l);
    paintKnee (g, l);
    paintScope (g, l);
    paintGlassCard (g, l.column);
    paintColumn (g, l);
    paintFaceSlots (g, *this, faceSlots(), enabled);

    // The drag tag comes last, over everything else. The ceiling is shown as a percentage, so
    // -6.02 dB reads 50%.
    if (dragMode == 2)
        paintDragTag (g, dragLast, juce::String (juce::roundToInt (std::pow (10.0, clipDb / 20.0) * 100.0)) + "%");
    else if (dragMode == 3)
        paintDragTag (g, dragLast, juce::String (juce::roundToInt (softness * 100.0)) + "%");
}

void ClipFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if (e.position.getDistanceFrom (nodePos (l)) <= grabRadius())
        setMouseCursor (juce::MouseCursor::DraggingHandCursor);
    else if ((clipKeyShown (l.offKey) && l.offKey.contains (p)) || (clipKeyShown (l.doubleKey) && l.doubleKey.contains (p)))
        setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ClipFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ClipFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if (clipKeyShown (l.offKey) && l.offKey.contains (p))
    {
        // The local value changes before the callback, so the key lights without waiting for
        // setParams.
        oversample = 1;

        if (onOversample)
            onOversample (1);

        repaint (l.card);
    }
    else if (clipKeyShown (l.doubleKey) && l.doubleKey.contains (p))
    {
        oversample = 2;

        if (onOversample)
            onOversample (2);

        repaint (l.card);
    }
    else if (e.position.getDistanceFrom (nodePos (l)) <= grabRadius())
    {
        // Values of dragMode: 0 is idle, 1 pressed with the direction still open, 2 dragging clip,
        // 3 dragging softness. The starting values are kept because each move is measured from the
        // press, not from the previous event.
        dragMode = 1;
        dragStart = dragLast = e.position;
        dragStartClipDb = clipDb;
        dragStartSoftness = softness;
        repaint();
    }
}

void ClipFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragMode == 0)
        return;

    const auto plot = plotArea (layout());
    const auto dx = e.position.x - dragStart.x;
    const auto dy = e.position.y - dragStart.y;

    if (dragMode == 1)
    {
        // Nothing changes until the pointer has moved 3 pixels on one axis. The larger movement
        // then picks the setting, with a tie going to softness, and the choice holds until
        // release.
        if (std::abs (dx) < 3.0f && std::abs (dy) < 3.0f)
            return;

        dragMode = std::abs (dx) >= std::abs (dy) ? 3 : 2;
    }

    if (dragMode == 2)
    {
        // The plot's height stands for 21 dB: on a 210 pixel plot, 30 pixels up from -6 dB gives
        // -3. The lower limit is -24 dB, or the starting value if that is lower, so grabbing a
        // very low ceiling does not make it jump.
        clipDb = juce::jlimit (juce::jmin (dragStartClipDb, -24.0), 0.0,
                               dragStartClipDb - dy * 21.0 / juce::jmax ((double) plot.getHeight(), 16.0));

        if (onClip)
            onClip (clipDb, false);
    }
    else
    {
        // Six tenths of the plot's width covers the full range: on a 300 pixel plot, 45 pixels to
        // the right adds 0.25.
        softness = juce::jlimit (0.0, 1.0, dragStartSoftness + dx / juce::jmax (0.6 * plot.getWidth(), 16.0));

        if (onSoftness)
            onSoftness (softness, false);
    }

    dragLast = e.position;
    repaint();
}

// Sends the final value with true, where moves during the drag send false. The callback runs
// before dragMode is cleared, so a setParams call made from inside it still leaves clip and
// softness alone. A press that never became a drag reports nothing.
void ClipFaceGraph::mouseUp (const juce::MouseEvent&)
{
    if (dragMode == 2 && onClip)
        onClip (clipDb, true);
    else if (dragMode == 3 && onSoftness)
        onSoftness (softness, true);

    if (dragMode != 0)
    {
        dragMode = 0;
        repaint();
    }
}

void ClipFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto p = e.getPosition();

    const bool onKey = (clipKeyShown (l.offKey) && l.offKey.contains (p))
                    || (clipKeyShown (l.doubleKey) && l.doubleKey.contains (p));

    // On the node, a double-click resets to a 0 dB ceiling with no knee and reports both as final.
    // Elsewhere it zooms, except on the keys, where two quick clicks should not.
    if (e.position.getDistanceFrom (nodePos (l)) <= grabRadius())
    {
        clipDb = 0.0;
        softness = 0.0;

        if (onClip)
            onClip (0.0, true);

        if (onSoftness)
            onSoftness (0.0, true);

        repaint();
    }
    else if (! onKey && onZoom)
    {
        onZoom();
    }
}

// Points outside the card, the column and the node's grab circle, such as those over the deck, are
// not claimed by this component.
bool ClipFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);

    return p.toFloat().getDistanceFrom (nodePos (l)) <= grabRadius()
        || (clipKeyShown (l.offKey) && l.offKey.contains (p)) || (clipKeyShown (l.doubleKey) && l.doubleKey.contains (p))
        || l.card.contains (p) || l.column.contains (p);
}
}
