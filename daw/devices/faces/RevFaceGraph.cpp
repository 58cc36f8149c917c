/*
 * Draws the reverb's decay time and tone colour over frequency, with four read-outs beside them
 * and the knob deck below, and lets two handles on the curves be dragged. Parameter values come in
 * through setParams and setLiveParam, and the curves computed from them are cached until decay,
 * tone or sample rate changes. A drag writes the field itself, reports it through `onParamEdit`,
 * and keeps setParams from overwriting the values until the button is released. Level ticks go
 * through setLive into a ring of flags, whose filled share becomes the WASH read-out. Layout is
 * recomputed from the bounds on demand, so painting, hit testing and tooltips agree on where
 * things are.
 */
#include "RevFaceGraph.h"

#include "DynamicsFaceParts.h"
#include "EqGraph.h"
#include "FacePainters.h"
#include "ReturnFaceParts.h"

#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/DeviceChainReturns.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour revInk { 0xffe8ecef };
    const juce::Colour revAmber { 0xffe8913a };
    const juce::Colour revRed { 0xffff6b6b };

    // A rate of zero or below falls back to 48 kHz so that the filter formulas have a usable rate.
    double revRate (double sampleRate) { return sampleRate > 0.0 ? sampleRate : 48000.0; }

    /** The filter-law name of a shape number of the reverb's output voicing. */
    const char* revShapeName (int shape)
    {
        switch (shape)
        {
            case 1:  return "low_shelf";
            case 2:  return "high_shelf";
            case 3:  return "lpf";
            default: return "hpf";
        }
    }

    // Logarithmic axis from 20 Hz at the left edge to 20 kHz at the right, three decades in all; 1
    // kHz lands at about 0.57 of the width. Frequencies above 20 kHz are pinned to the right edge,
    // and `f` must be above zero for the logarithm.
    float revFreqX (juce::Rectangle<int> plot, double f)
    {
        return (float) plot.getX() + (float) (std::log (juce::jmin (f, 20000.0) / 20.0) / std::log (1000.0)) * (float) plot.getWidth();
    }

    // The plot spans -24 to +24 dB with 0 dB at half height, and values outside are pinned to the
    // edges. +12 dB sits a quarter of the height above the middle.
    float revLevelY (juce::Rectangle<int> plot, double v)
    {
        return (float) plot.getY() + (float) plot.getHeight() / 2.0f
             - 0.5f * (float) juce::jlimit (-1.0, 1.0, v / 24.0) * (float) plot.getHeight();
    }

    /** A grid label of the decay plot: whole seconds bare, others with up to two decimals. */
    juce::String revGridLabel (double s)
    {
        // Whole numbers leave here, so the zero trimming below works on fractions only: 0.5
        // becomes "0.50", then "0.5 s". The grid passes multiples of 0.25, which two decimals hold
        // exactly.
        if (std::abs (s - std::round (s)) < 1.0e-9)
            return juce::String ((int) std::round (s)) + " s";

        auto t = juce::String (s, 2);

        while (t.endsWithChar ('0'))
            t = t.dropLastCharacters (1);

        return t + " s";
    }

    constexpr double revRefHz[3] = { 100.0, 1000.0, 10000.0 };
}

// The part of the colour that the tone control moves: a high shelf whose frequency, gain and Q
// come from the tone row, plus a low shelf at 400 Hz where only the gain follows the tone.
double revToneDb (double f, double tone, double sampleRate)
{
    const auto fs = revRate (sampleRate);
    const auto row = reverblaw::toneRowAt (tone);
    return (float) (eqLawMagDb ("high_shelf", row.shelfHz, row.shelfDb, row.shelfQ, 12, fs, f)
                    + eqLawMagDb ("low_shelf", 400.0, row.lowDb, 0.7, 12, fs, f));
}

// Adds the output voicing on top of the tone shelves. The voicing does not depend on `tone`, so at
// a given frequency and rate it is a constant offset, which mouseDrag relies on to get back to the
// tone part alone.
double revColourDb (double f, double tone, double sampleRate)
{
    const auto fs = revRate (sampleRate);
    auto db = revToneDb (f, tone, fs);

    for (const auto& s : reverblaw::kOutEq)
        db += eqLawMagDb (revShapeName (s.shape), s.freqHz, s.gainDb, s.q, s.slope, fs, f);

    return (float) db;
}

juce::String revToneText (double tone, double sampleRate)
{
    // Reads the tone shelves without the voicing, at 10 kHz. Rounding comes before the sign is
    // chosen, so -0.4 dB reads "FLAT" rather than a signed zero, and 3.6 dB reads "+4 dB".
    const auto v = juce::roundToInt (revToneDb (10000.0, tone, sampleRate));

    if (v == 0)
        return "FLAT";

    return (v > 0 ? juce::String ("+") : returnMinus()) + juce::String (std::abs (v)) + " dB";
}

RevFaceLayout revFaceLayout (juce::Rectangle<int> b, bool hero, bool deckShown)
{
    juce::ignoreUnused (hero);
    const auto f = returnFaceFrame (b, deckShown);
    RevFaceLayout l;
    l.deckStrip = f.deckStrip;
    l.deckKnob = f.deckKnob;
    l.deckValueH = f.deckValueH;
    l.deckCaptionH = f.deckCaptionH;
    l.column = f.column;
    const auto x = b.getX() + f.pad, y = b.getY() + f.pad;
    // The curve card gets three fifths of the height left after one gap, and the tone card takes
    // the rest, so integer rounding leaves no stray pixels. With picH 263 and gap 9: 152 for the
    // curve, 9 for the gap, 102 for the tone.
    const auto curveH = juce::jmin (f.picH, (f.picH - f.gap) * 3 / 5);
    l.curveCard = { x, y, f.cardW, curveH };
    const auto rest = f.picH - curveH;
    const auto g2 = juce::jmin (rest, f.gap);
    l.toneCard = { x, y + curveH + g2, f.cardW, rest - g2 };
    const auto plotOf = [&f] (juce::Rectangle<int> c)
    {
        return juce::Rectangle<int> (c.getX() + f.inset, c.getY() + f.inset, juce::jmax (0, c.getWidth() - 2 * f.inset),
                                     juce::jmax (0, c.getHeight() - 2 * f.inset));
    };
    l.curvePlot = plotOf (l.curveCard);
    l.tonePlot = plotOf (l.toneCard);
    l.rows = returnFaceRows (f, y + f.inset, juce::jmax (0, f.picH - 2 * f.inset));
    return l;
}

RevFaceGraph::RevFaceGraph()
{
    setOpaque (true);
    // The face takes clicks itself but keeps them from reaching child components.
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

RevFaceGraph::~RevFaceGraph() = default;

RevFaceLayout RevFaceGraph::layout() const
{
    return revFaceLayout (getLocalBounds(), hero, deckOn);
}

// Rebuilds the cached curves and their peak when the key differs from the last build. It is const
// so that painting and handle placement can call it; whoever reads the arrays or `t60Max` must
// call it first.
void RevFaceGraph::refreshCurves() const
{
    // Six decimals bound the precision: a smaller change in decay or tone gives the same key and
    // by itself causes no rebuild.
    const auto key = juce::String (decayS, 6) + "|" + juce::String (tone, 6) + "|" + juce::String (sampleRate, 1);

    if (key == curveKey)
        return;

    curveKey = key;
    ++curveBuilds;
    t60Max = 0.0;

    for (int j = 0; j < curvePoints; ++j)
    {
        // Points are evenly spaced on the logarithmic axis: index 0 is 20 Hz, 40 about 632 Hz and
        // 80 is 20 kHz. The painters place point j at j / 80 of the width, so the divisor must
        // stay the same in all three places.
        const auto f = 20.0 * std::pow (1000.0, j / 80.0);
        t60Curve[(size_t) j] = DeviceChain::reverbT60At (decayS, tone, f, sampleRate);
        colourCurve[(size_t) j] = (float) revColourDb (f, tone, sampleRate);
        // The colour at middle tone, drawn as the faint reference line. It varies only with the
        // sample rate but is built in the same pass.
        neutralCurve[(size_t) j] = (float) revColourDb (f, 0.5, sampleRate);
        t60Max = juce::jmax (t60Max, t60Curve[(size_t) j]);
    }
}

// Seconds at the top edge of the decay plot. The 1.18 leaves headroom above the longest decay, so
// a peak of 2 s gives 2.36 s, and very short tails still get a scale of half a second. During a
// drag the value fixed in mouseDown is used instead.
double RevFaceGraph::timeTop() const
{
    if (dragTopS > 0.0)
        return dragTopS;

    refreshCurves();
    return juce::jmax (1.18 * t60Max, 0.5);
}

juce::Point<float> RevFaceGraph::decayHandle (const RevFaceLayout& l) const
{
    const auto top = timeTop();
    const auto s = DeviceChain::reverbT60At (decayS, tone, 1000.0, sampleRate);
    const auto& p = l.curvePlot;
    // Uses the same mapping from seconds to pixels as paintCurve, clamped to the plot, so the
    // handle keeps to the drawn line even when the decay exceeds the scale.
    return { revFreqX (p, 1000.0), (float) p.getBottom() - (float) juce::jlimit (0.0, 1.0, s / top) * (float) p.getHeight() };
}

juce::Point<float> RevFaceGraph::toneHandle (const RevFaceLayout& l) const
{
    // The handle rides on the full colour, voicing included, because that is the curve drawn; the
    // text next to it gives the tone part only.
    return { revFreqX (l.tonePlot, 10000.0), revLevelY (l.tonePlot, revColourDb (10000.0, tone, sampleRate)) };
}

// Returns 1 for the decay handle, 2 for the tone handle and 0 for neither. Where both grab zones
// cover a point, decay wins; tooltipAt tests in the same order.
int RevFaceGraph::nodeAt (juce::Point<float> p) const
{
    const auto l = layout();
    const auto grab = returnHandleGrab (getHeight());

    if (p.getDistanceFrom (decayHandle (l)) <= grab)
        return 1;

    if (p.getDistanceFrom (toneHandle (l)) <= grab)
        return 2;

    return 0;
}

// Inverts revToneDb at 10 kHz by bisection, which needs that level to rise with the tone. Forty
// halvings narrow the interval to 2^-40. A level beyond what the tone can reach ends up at
// practically 0 or 1, so no separate clamp is needed.
double RevFaceGraph::toneForLevel (double wanted) const
{
    double lo = 0.0, hi = 1.0;

    for (int i = 0; i < 40; ++i)
    {
        const auto m = 0.5 * (lo + hi);

        if (wanted > revToneDb (10000.0, m, sampleRate))
            lo = m;
        else
            hi = m;
    }

    return 0.5 * (lo + hi);
}

double RevFaceGraph::washShare() const
{
    int n = 0;

    for (auto on : washRing)
        n += on ? 1 : 0;

    // The divisor is the full ring length even before the ring has been filled once, so the share
    // climbs gradually after a start or a reset.
    return n / (double) washTicks;
}

// The order matters: paint colours index 3 as the wash, and tooltipAt lists its row texts in the
// same sequence.
std::array<std::pair<juce::String, juce::String>, 4> RevFaceGraph::rowTexts() const
{
    const auto T = [this] (double f) { return returnSecondsText (DeviceChain::reverbT60At (decayS, tone, f, sampleRate)); };
    return { { { "LOWS", T (125.0) }, { "MIDS", T (1000.0) }, { "TOP", T (10000.0) },
               { "WASH", juce::String (juce::roundToInt (washShare() * 100.0)) + " %" } } };
}

void RevFaceGraph::setParams (double decay, double preDelay, double newTone, double newMix, bool isEnabled)
{
    // While a handle is held, incoming values are dropped so they cannot pull it from under the
    // pointer. The hold counters stand still as well.
    if (dragNode == 0)
    {
        double* fields[4] = { &decayS, &preDelayMs, &tone, &mix };
        const double incoming[4] = { decay, preDelay, newTone, newMix };
        const auto oldDecay = decayS, oldTone = tone;

        for (int i = 0; i < 4; ++i)
        {
            auto& hold = holdTicks[(size_t) i];

            // A field set by setLiveParam ignores older values still arriving. If tone was set to
            // 0.8 and 0.5 keeps coming, 30 calls are ignored and the 31st is taken; an incoming
            // value that matches within the tolerance ends the hold at once. The looser tolerance
            // is for the pre-delay, which is in milliseconds.
            if (hold <= 0)
                *fields[i] = incoming[i];
            else
                hold = std::abs (incoming[i] - *fields[i]) <= (i == 1 ? 0.001 : 0.0001) ? 0 : hold - 1;
        }

        // Pre-delay and mix shape neither curve, so a change in them alone needs no rebuild or
        // repaint here.
        if (decayS != oldDecay || tone != oldTone)
        {
            markCurvesStale();
            repaint();
        }
    }

    if (isEnabled != enabled)
    {
        enabled = isEnabled;

        if (! enabled)
        {
            // Clearing the ring makes the wash start again from 0 % when the reverb is switched
            // back on.
            washRing.fill (false);
            washNext = 0;
        }

        repaint();
    }
}

void RevFaceGraph::setSampleRate (double rate)
{
    if (rate <= 0.0 || rate == sampleRate)
        return;

    sampleRate = rate;
    markCurvesStale();
    repaint();
}

void RevFaceGraph::setBackdrop (const juce::Array<float>& levels)
{
    if (levels == backdrop)
        return;

    backdrop = levels;
    // The spectrum appears only behind the tone curve, so the other cards are left alone.
    repaint (layout().toneCard);
}

// Call once per tick: each call lets the held levels fall by one step and writes one flag, so the
// call rate sets how much time the ring covers.
void RevFaceGraph::setLive (float inDb, float wetDb)
{
    if (! enabled)
        inDb = wetDb = -120.0f;

    liveDb[0] = returnHeldDb (liveDb[0], inDb);
    liveDb[1] = returnHeldDb (liveDb[1], wetDb);
    auto dry = liveDb[0];

    // Raises the dry reference by the loss that a gain of 1 - mix causes: about 6 dB at a mix of
    // 0.5 and 20 dB at 0.9. Close to fully wet the term would grow without bound, so it is left
    // out.
    if (mix < 0.999)
        dry -= (float) (20.0 * std::log10 (juce::jmax (1.0 - mix, 0.001)));

    const auto before = washShare();
    // A tick counts as wash only if the held reverb level beats the dry reference and is above -45
    // dB, so a faint tail after the source stops does not add to the share.
    washRing[(size_t) washNext] = liveDb[1] > dry && liveDb[1] > -45.0f;
    washNext = (washNext + 1) % washTicks;

    // Both shares are a whole count over the same divisor, so comparing them exactly is sound.
    // Most of the face is spared a repaint when a new flag equals the one it replaces.
    if (washShare() != before)
        repaint (layout().column);
}

void RevFaceGraph::setLiveParam (const juce::String& key, double value)
{
    // The order of keys, limits and fields here must match the field order in setParams, since
    // both use the same index into `holdTicks`. A key not listed changes nothing.
    static const char* keys[4] = { "decay_s", "pre_delay_ms", "tone", "mix" };
    static const double lows[4] = { 0.2, 0.0, 0.0, 0.0 }, highs[4] = { 12.0, 250.0, 1.0, 1.0 };
    double* fields[4] = { &decayS, &preDelayMs, &tone, &mix };

    for (int i = 0; i < 4; ++i)
    {
        if (key == keys[i])
        {
            *fields[i] = juce::jlimit (lows[i], highs[i], value);
            // Keeps the new value through up to 30 setParams calls, until the incoming parameters
            // have caught up.
            holdTicks[(size_t) i] = 30;
            markCurvesStale();
            repaint();
        }
    }
}

juce::Array<FaceSlot> RevFaceGraph::faceSlots() const
{
    const auto l = layout();
    return dynDeckColumns (*this, l.deckStrip, l.deckKnob, l.deckCaptionH, l.deckValueH);
}

juce::String RevFaceGraph::deckValueFor (const juce::String& key, const juce::String& text) const
{
    // Shows the tone as its level at 10 kHz instead of the plain parameter text.
    if (deckBareParam (key) == "tone")
        return revToneText (tone, sampleRate);

    return deckValue (key, text);
}

bool RevFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    // The handles are tested apart from the cards because their grab zones can reach past a card's
    // edge. Padding, gaps and deck strip report no hit unless a handle is in reach.
    return nodeAt ({ (float) x, (float) y }) != 0 || l.curveCard.contains (x, y) || l.toneCard.contains (x, y)
        || l.column.contains (x, y);
}

void RevFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto all = getLocalBounds().toFloat();
    hw::screenBg (g, all);
    hw::screenEdges (g, all);
    // Must come before paintTone, which reads the colour arrays without refreshing them.
    refreshCurves();

    paintGlassCard (g, l.curveCard);
    paintCurve (g, l);
    paintGlassCard (g, l.toneCard);
    paintTone (g, l);

    paintGlassCard (g, l.column);
    const auto rows = rowTexts();
    const auto s = washShare();
    const auto washColour = s < 0.15 ? PelPalette::accent : (s < 0.4 ? revAmber : revRed);

    for (int i = 0; i < 4; ++i)
        EqGraph::paintFaceCell (g, l.rows[(size_t) i], rows[(size_t) i].first, rows[(size_t) i].second,
                                ! enabled ? PelPalette::textDim : (i == 3 ? washColour : revInk), false);

    paintFaceSlots (g, *this, faceSlots(), enabled);

    // The tag is painted last so that cards and knobs cannot cover it. For decay it shows the
    // parameter itself, not the time computed at 1 kHz.
    if (dragNode == 1)
        paintDragTag (g, decayHandle (l), returnSecondsText (decayS));
    else if (dragNode == 2)
        paintDragTag (g, toneHandle (l), revToneText (tone, sampleRate));
}

void RevFaceGraph::paintCurve (juce::Graphics& g, const RevFaceLayout& l)
{
    const auto& p = l.curvePlot;

    if (p.getHeight() < 12)
        return;

    const auto A = enabled ? 1.0f : 0.45f;
    const auto H = getHeight();
    const auto letter = returnFaceLetter (H);
    const auto top = timeTop();
    const auto y = [&p, top] (double s) { return (float) p.getBottom() - (float) juce::jlimit (0.0, 1.0, s / top) * (float) p.getHeight(); };

    g.setColour (juce::Colours::white.withAlpha (0.048f));

    for (auto f : revRefHz)
        g.fillRect (revFreqX (p, f), (float) p.getY(), 1.0f, (float) p.getHeight());

    // Widens the grid step as the scale grows to keep labels apart: a top of 2.36 s uses 0.5 s
    // steps and draws lines at 0.5, 1, 1.5 and 2 s.
    const auto step = top < 1.5 ? 0.25 : (top < 4.0 ? 0.5 : (top < 8.0 ? 1.0 : 2.0));
    g.setFont (juce::Font (letter));

    for (int i = 1; i * step < top; ++i)
    {
        const auto s = i * step;
        const auto gy = (int) y (s);
        g.setColour (juce::Colours::white.withAlpha (0.048f));
        g.fillRect (p.getX(), gy, p.getWidth(), 1);
        g.setColour (PelPalette::textFaint);
        dynFaceText (g, revGridLabel (s), { p.getX() + 4, gy - (int) (1.4f * letter), 60, (int) (1.3f * letter) },
                     juce::Justification::centredLeft);
    }

    juce::Path line;
    line.startNewSubPath ((float) p.getX(), y (t60Curve[0]));

    for (int j = 1; j < curvePoints; ++j)
        line.lineTo ((float) p.getX() + (float) j / 80.0f * (float) p.getWidth(), y (t60Curve[(size_t) j]));

    // The fill closes a copy of the path along the bottom; the original stays open so that its
    // stroke follows the curve only.
    auto area = line;
    area.lineTo ((float) p.getRight(), (float) p.getBottom());
    area.lineTo ((float) p.getX(), (float) p.getBottom());
    area.closeSubPath();
    g.setColour (PelPalette::accent.withAlpha (0.16f * A));
    g.fillPath (area);
    g.setColour (PelPalette::accent.withAlpha (A));
    g.strokePath (line, juce::PathStrokeType (juce::jmax ((float) H * 0.006f, 1.6f), juce::PathStrokeType::curved,
                                              juce::PathStrokeType::rounded));

    const auto h = decayHandle (l);
    const auto r = returnHandleRadius (H);
    // A slightly larger disc in the background colour sets the handle off from the line beneath
    // it.
    g.setColour (PelPalette::bg.withAlpha (A));
    g.fillEllipse (h.x - (r + 1.5f), h.y - (r + 1.5f), 2.0f * (r + 1.5f), 2.0f * (r + 1.5f));
    g.setColour (revInk.withAlpha (A));
    g.fillEllipse (h.x - r, h.y - r, 2.0f * r, 2.0f * r);
}

void RevFaceGraph::paintTone (juce::Graphics& g, const RevFaceLayout& l)
{
    const auto& p = l.tonePlot;

    if (p.getHeight() < 12)
        return;

    const auto A = enabled ? 1.0f : 0.45f;
    const auto H = getHeight();
    const auto letter = returnFaceLetter (H);

    if (backdrop.size() > 1)
        paintFineSpectrum (g, p, backdrop, 0.35f, 0.0f, -84.0f, PelPalette::accent);

    g.setColour (juce::Colours::white.withAlpha (0.048f));

    for (auto f : revRefHz)
        g.fillRect (revFreqX (p, f), (float) p.getY(), 1.0f, (float) p.getHeight());

    g.setColour (juce::Colours::white.withAlpha (0.108f));
    g.fillRect ((float) p.getX(), (float) p.getY() + (float) p.getHeight() / 2.0f, (float) p.getWidth(), 1.0f);

    const auto curveOf = [&p] (const std::array<float, curvePoints>& values)
    {
        juce::Path path;

        for (int j = 0; j < curvePoints; ++j)
        {
            const juce::Point<float> at ((float) p.getX() + (float) j / 80.0f * (float) p.getWidth(), revLevelY (p, values[(size_t) j]));

            if (j == 0)
                path.startNewSubPath (at);
            else
                path.lineTo (at);
        }

        return path;
    };

    // At middle tone both curves coincide, so the reference line is drawn only when the tone has
    // moved away.
    if (std::abs (tone - 0.5) > 1.0e-6)
    {
        g.setColour (PelPalette::textDim.withAlpha (0.55f * A));
        g.strokePath (curveOf (neutralCurve), juce::PathStrokeType (1.0f));
    }

    g.setColour (revInk.withAlpha (0.95f * A));
    g.strokePath (curveOf (colourCurve), juce::PathStrokeType (juce::jmax ((float) H * 0.005f, 1.4f), juce::PathStrokeType::curved,
                                                                juce::PathStrokeType::rounded));

    const auto h = toneHandle (l);
    const auto r = returnHandleRadius (H);
    g.setColour (PelPalette::bg.withAlpha (A));
    g.fillEllipse (h.x - (r + 1.5f), h.y - (r + 1.5f), 2.0f * (r + 1.5f), 2.0f * (r + 1.5f));
    g.setColour (PelPalette::accent.withAlpha (A));
    g.fillEllipse (h.x - r, h.y - r, 2.0f * r, 2.0f * r);

    g.setFont (juce::Font (letter));
    g.setColour (PelPalette::textFaint);
    static const char* labels[3] = { "100", "1k", "10k" };

    for (int i = 0; i < 3; ++i)
        dynFaceText (g, labels[i], { (int) revFreqX (p, revRefHz[i]) + (int) (0.5f * letter) + 2, p.getBottom() - (int) (1.5f * letter),
                                     40, (int) (1.3f * letter) },
                     juce::Justification::centredLeft);
}

// `commit` is false for the running values of a drag and true for the final value on release or
// double-click. Without a listener the edit changes only the face.
void RevFaceGraph::edit (const juce::String& key, double value, bool commit)
{
    if (onParamEdit)
        onParamEdit (key, value, commit);
}

void RevFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (nodeAt (e.position) != 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor);
}

void RevFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);
}

void RevFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    dragNode = nodeAt (e.position);
    dragMoved = false;

    if (dragNode == 0)
        return;

    pressY = e.position.y;
    pressDecayS = decayS;
    pressTone = tone;
    // The peak must be current before the scale is fixed from it. Holding the scale for the whole
    // drag keeps the plot from rescaling as the decay changes, which would make the handle drift
    // from the pointer.
    refreshCurves();
    dragTopS = juce::jmax (1.18 * t60Max, 0.5);
    repaint();
}

void RevFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (dragNode == 0)
        return;

    // Movement under 3 pixels counts as a click. Once the drag has begun the test no longer
    // applies, so the value can be brought back exactly to its start.
    if (! dragMoved && std::abs (e.position.y - pressY) < 3.0f)
        return;

    dragMoved = true;
    const auto l = layout();
    const auto d = (double) (pressY - e.position.y);

    if (dragNode == 1)
    {
        const auto t0 = DeviceChain::reverbT60At (pressDecayS, tone, 1000.0, sampleRate);
        // Pixels become seconds on the fixed scale, then decay by the ratio of time to decay at
        // the press. With decay and t0 both 2 s, a top of 3 s and a plot 150 pixels high, 50
        // pixels up asks for 3 s and gives a decay of 3. Working from the press values avoids
        // adding up rounding errors.
        const auto wanted = juce::jmax (t0 + d / juce::jmax (l.curvePlot.getHeight(), 1) * dragTopS, 0.05);
        decayS = juce::jlimit (0.2, 12.0, wanted / juce::jmax (t0 / pressDecayS, 0.1));
        markCurvesStale();
        edit ("decay_s", decayS, false);
    }
    else
    {
        // Subtracting the voicing, taken as colour minus tone part at middle tone, leaves the tone
        // level at the press. The plot covers 48 dB, so a move of a quarter of its height adds 12
        // dB, and the handle follows the pointer until the tone reaches its limit.
        const auto wanted = (revColourDb (10000.0, pressTone, sampleRate)
                             - (revColourDb (10000.0, 0.5, sampleRate) - revToneDb (10000.0, 0.5, sampleRate)))
                          + 48.0 * d / juce::jmax (l.tonePlot.getHeight(), 1);
        tone = toneForLevel (wanted);
        markCurvesStale();
        edit ("tone", tone, false);
    }

    repaint();
}

void RevFaceGraph::mouseUp (const juce::MouseEvent&)
{
    // A press without a real move sends no edit.
    if (dragMoved)
    {
        if (dragNode == 1)
            edit ("decay_s", decayS, true);
        else if (dragNode == 2)
            edit ("tone", tone, true);
    }

    // Ending the drag lets setParams write the fields again, and a `dragTopS` of zero hands the
    // scale back to the curve's own peak.
    dragNode = 0;
    dragMoved = false;
    dragTopS = 0.0;
    markCurvesStale();
    repaint();
}

// A double-click on a handle resets its parameter and sends a final edit; anywhere else on the
// face it asks for the zoom.
void RevFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto node = nodeAt (e.position);

    if (node == 2)
    {
        tone = 0.5;
        markCurvesStale();
        edit ("tone", 0.5, true);
        repaint();
    }
    else if (node == 1)
    {
        decayS = 1.8;
        markCurvesStale();
        edit ("decay_s", 1.8, true);
        repaint();
    }
    else if (onZoom)
        onZoom();
}

juce::String RevFaceGraph::tooltipAt (juce::Point<int> p) const
{
    // Tips are given only on the hero face; the others return an empty string.
    if (! hero)
        return {};

    const auto l = layout();
    const auto grab = returnHandleGrab (getHeight());
    const auto pf = p.toFloat();

    // The handles come before the cards because they lie on them; in the other order the card's
    // text would hide theirs.
    if (pf.getDistanceFrom (decayHandle (l)) <= grab)
        return "Decay " + juce::String (decayS, 1)
             + " s - how long the tail rings around 1 kHz. Drag up for longer, double-click for 1.8 s.";

    if (pf.getDistanceFrom (toneHandle (l)) <= grab)
        return "Tone " + revToneText (tone, sampleRate)
             + " at 10 kHz - how bright the tail is. Drag up for brighter, down for darker; double-click for the middle.";

    static const char* rowTips[4] = {
        "Lows: how long the tail rings at 125 Hz.",
        "Mids: how long the tail rings at 1 kHz - where Decay is read.",
        "Top: how long the tail rings at 10 kHz. Tone moves it with the brightness.",
        "Wash: the share of the last three seconds the reverb was louder than the source - the number that says it is "
        "drowning it. Amber past 15 %, red past 40 %.",
    };

    for (int i = 0; i < 4; ++i)
        if (l.rows[(size_t) i].contains (p))
            return rowTips[i];

    if (l.curveCard.contains (p))
        return "The decay by frequency: how long each part of the tail rings. The lows reach furthest and the top falls away first.";

    if (l.toneCard.contains (p))
        return "The tail's colour with the tone, over this track's spectrum. The faint line is the tone in the middle, where it "
               "is the space as measured.";

    return {};
}

juce::String RevFaceGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String RevFaceGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}
}
