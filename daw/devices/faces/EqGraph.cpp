/*
 * Lays out and paints the equaliser face, and converts between plot pixels and frequency or gain.
 * New bands, spectra and reference bands come in through the setters, which ask for a repaint;
 * paint then brings the curve cache up to date and draws the spectra, the plot picture and the
 * head and foot in that order. Curves and pictures are kept between paints and found again by keys
 * mixed from what they show, so anything newly drawn in a kept picture has to enter its key as
 * well. The curve cache must be current before the picture keys are taken, since they read from
 * it. Bands are identified by id, while drags and readouts use the index in the list.
 */
#include "EqGraph.h"

#include "EqGraphText.h"
#include "FacePainters.h"
#include "FaceReadouts.h"

#include "daw/devices/EqLaw.h"
#include "daw/devices/DeviceChain.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace devicegraphs
{

// A shape missing from this list has its node on the 0 dB line whatever gain the band stores, see
// nodePos.
bool bandHasGain (const juce::String& shape)
{
    return shape == "peak" || shape == "low_shelf" || shape == "high_shelf" || shape == "tilt_shelf";
}

bool isCut (const juce::String& shape)
{
    return shape == "hpf" || shape == "lpf";
}

// Splits the face into head, plot and foot, then the head and foot into cells. The heights are
// taken from what is left, so a low face loses its plot first, then its foot. For 800 x 400: pad
// 12, head 30, gap 9, foot 60, which leaves a plot of 376 - 30 - 9 - 60 - 9 = 268.
EqFaceLayout eqFaceLayout (juce::Rectangle<int> bounds)
{
    EqFaceLayout l;
    const int x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();

    const int pad = juce::jlimit (4, 14, juce::roundToInt (0.03 * h));
    const int headH0 = juce::jlimit (14, 32, juce::roundToInt (0.075 * h));
    const int gap = juce::jlimit (3, 10, juce::roundToInt (0.022 * h));
    const int footH0 = juce::jlimit (28, 66, juce::roundToInt (0.15 * h));

    const int left = x + pad, top = y + pad;
    const int innerW = juce::jmax (0, w - 2 * pad), innerH = juce::jmax (0, h - 2 * pad);

    l.head = { left, top, innerW, juce::jmin (innerH, headH0) };
    int rest = innerH - l.head.getHeight();
    const int g1 = juce::jmin (rest, gap);
    rest -= g1;
    const int footH = juce::jmin (rest, footH0);
    const int r3 = rest - footH;
    // The foot is placed at the bottom of the inner area: r3 still holds the second gap, which
    // only the plot gives up.
    l.foot = { left, top + l.head.getHeight() + g1 + r3, innerW, footH };
    l.plot = { left, top + l.head.getHeight() + g1, innerW, r3 - juce::jmin (r3, gap) };

    l.headFont = juce::jlimit (8.0f, 15.0f, 0.46f * (float) headH0);
    l.footFont = juce::jlimit (8.0f, 13.0f, 0.4f * (float) headH0);
    const int F = juce::jmax (2, juce::roundToInt (0.16 * headH0));
    // Estimates a word's width from its number of letters, without measuring a font. At a head
    // font of 13.8, six letters take 84 px and one letter 30 px.
    const auto wordWidth = [&] (int n) { return juce::roundToInt ((float) n * 0.78f * l.headFont + 1.4f * l.headFont); };

    // Channel words from the right edge leftwards: R, L, SIDE, MID, STEREO.
    const int chars[5] = { 6, 3, 4, 1, 1 };
    // Goes from the last word to the first, because only the right edge is known at the start. The
    // first word's left edge then tells how much room the shape cells have.
    int edge = left + innerW;

    for (int i = 4; i >= 0; --i)
    {
        const int cw = wordWidth (chars[i]);
        l.channelCells[i] = { edge - cw, top, cw, headH0 };
        edge -= cw + F;
    }

    // Eight shape cells with seven gaps share the room left of the channel words. In the 800 x 400
    // case the words begin 498 px in, so the room is 493 and (493 - 35) / 8 = 57, which the limit
    // of 1.4 head heights brings down to 42. The lower limit of 8 px wins over the available room.
    const int space = l.channelCells[0].getX() - F - left;
    int K = (space - 7 * F) / 8;
    K = juce::jmax (8, juce::jmin (K, juce::roundToInt (1.4 * headH0)));

    for (int i = 0; i < 8; ++i)
        l.shapeCells[i] = { left + i * (K + F), top, K, headH0 };

    // A foot cell takes at most a seventh of the width, so the four of them leave at least three
    // sevenths to the button row. At 776 px inside, cells of 110 leave 336 between them, and
    // margins of 11 make the row 314 wide.
    const int cw = juce::jmin (juce::roundToInt (2.2 * footH0), innerW / 7);
    int free = innerW;
    l.qCell = { left, l.foot.getY(), juce::jmin (free, cw), footH };
    free -= l.qCell.getWidth();
    l.widthCell = { l.qCell.getRight(), l.foot.getY(), juce::jmin (free, cw), footH };
    free -= l.widthCell.getWidth();
    const int ow = juce::jmin (free, cw);
    l.outputCell = { left + innerW - ow, l.foot.getY(), ow, footH };
    free -= ow;
    const int sw = juce::jmin (free, cw);
    l.scaleCell = { l.outputCell.getX() - sw, l.foot.getY(), sw, footH };

    const int m = juce::jmax (2, cw / 10);
    const int between = l.scaleCell.getX() - l.widthCell.getRight();
    l.buttonRow = { l.widthCell.getRight() + m, l.foot.getY(), juce::jmax (0, between - 2 * m), footH };
    return l;
}

//==============================================================================
EqGraph::EqGraph()
{
    setWantsKeyboardFocus (false);
}

EqGraph::~EqGraph()
{
    // A held audition must not outlive the face that started it.
    endSolo();
}

// Returns a copy, so changing the result does not change the face. An index outside the list gives
// a default Band.
EqGraph::Band EqGraph::bandAt (int index) const
{
    return juce::isPositiveAndBelow (index, bands.size()) ? bands.getReference (index) : Band();
}

namespace
{
    // Decides whether a new set of bands is worth a repaint. The glow may differ by 0.02; as
    // setBands then keeps the old bands, slow steps add up against the stored glow until they pass
    // that limit.
    bool sameBand (const EqGraph::Band& a, const EqGraph::Band& b)
    {
        return a.id == b.id && a.shape == b.shape && a.freq == b.freq && a.gain == b.gain && a.q == b.q
               && a.slope == b.slope && a.enabled == b.enabled && a.channel == b.channel
               && std::abs (a.glow - b.glow) <= 0.02f;
    }

    // Folds a value into the key so that order counts: the same values in another order give
    // another key. Callers cast integers themselves, since a plain int would fit this overload and
    // the double one equally well and not compile.
    void mixKey (std::uint64_t& key, std::uint64_t v)
    {
        key ^= v + 0x9e3779b97f4a7c15ull + (key << 6) + (key >> 2);
        key *= 0xff51afd7ed558ccdull;
    }

    // Mixes the exact bits, so the smallest change of a value gives other input to the key.
    void mixKey (std::uint64_t& key, double v)
    {
        std::uint64_t bits = 0;
        static_assert (sizeof (bits) == sizeof (v));
        std::memcpy (&bits, &v, sizeof (v));
        mixKey (key, bits);
    }

    // Takes the index from eqChannelIndex. The first channel has the accent colour by way of the
    // default case.
    juce::Colour chanColour (int channel)
    {
        switch (channel)
        {
            case 1: return juce::Colour (0xff2547c4);
            case 2: return juce::Colour (0xffee7a2a);
            case 3: return juce::Colour (0xff53dac2);
            case 4: return juce::Colour (0xffe8913a);
            default: return PelPalette::accent;
        }
    }

    // Like gainToY, but held inside the plot, because a steep filter falls far below -12 dB. On a
    // plot 240 high starting at y 0, +6 dB gives 60, and -12 dB or less gives 240.
    float curveY (juce::Rectangle<int> plot, double m)
    {
        if (m < -12.0)
            return (float) plot.getBottom();

        return (float) plot.getY() + (float) plot.getHeight()
               - (float) plot.getHeight() * (float) (juce::jmin (m, 12.0) + 12.0) / 24.0f;
    }
}

void EqGraph::setBands (juce::Array<Band> newBands)
{
    // A set that arrives during a drag is dropped, not kept for later; otherwise it would put old
    // values back under the pointer. The new state shows with the next call after the drag.
    if (dragIndex >= 0 || cellDrag != 0)
        return;

    // The comparison goes by position, so the same bands in another order count as a change.
    if (newBands.size() == bands.size())
    {
        bool same = true;

        for (int i = 0; i < bands.size() && same; ++i)
            same = sameBand (newBands.getReference (i), bands.getReference (i));

        if (same)
            return;
    }

    // Has to run before the list is replaced, since it needs the old gain. A band with a fresh
    // glow that goes from 2.0 to 3.5 dB records +1.5; a band that was not there before has no old
    // gain and records nothing. If several qualify, the last one is kept.
    for (const auto& b : newBands)
        if (b.glow > 0.9f)
            if (auto i = indexForOcc (b.id); i >= 0 && std::abs (bands.getReference (i).gain - b.gain) > 0.05)
            {
                agentDelta = b.gain - bands.getReference (i).gain;
                agentBand = b.id;
            }

    bands = std::move (newBands);

    // The recorded change lasts as long as its band exists and still glows.
    if (agentBand >= 0)
    {
        const auto i = indexForOcc (agentBand);

        if (i < 0 || bands.getReference (i).glow <= 0.0f)
        {
            agentBand = -1;
            agentDelta = 0.0;
        }
    }

    // The selection is an id, so it survives a reorder and ends only when its band is gone.
    if (selected >= 0 && indexForOcc (selected) < 0)
        selected = -1;

    repaint();
}

// Compares the levels first, so sending the same spectra again costs no repaint. The live spectrum
// is stored during a hold too, although paintSpectra then shows the held one.
void EqGraph::setBackdrop (const juce::Array<float>& newSpectrum, const juce::Array<float>& newSideSpectrum)
{
    bool changed = false;

    if (newSpectrum != spectrum)
    {
        spectrum = newSpectrum;
        changed = true;
    }

    if (newSideSpectrum != sideSpectrum)
    {
        sideSpectrum = newSideSpectrum;
        changed = true;
    }

    if (changed)
        repaint();
}

void EqGraph::setReferenceBands (const juce::Array<RefBand>& newRefBands)
{
    // Passing the face's own array is allowed and skips the copy.
    if (&newRefBands != &refBands)
        refBands = newRefBands;

    // Without reference bands there is nothing to show or match, so both modes are switched off
    // here and do not come back by themselves with the next set.
    if (refBands.isEmpty())
        showRef = showMatch = false;

    repaint();
}

//==============================================================================
double EqGraph::xToFreq (float x) const
{
    const auto p = plotRect();
    const auto t = p.getWidth() > 0 ? juce::jlimit (0.0, 1.0, (double) (x - (float) p.getX()) / p.getWidth()) : 0.0;
    return 20.0 * std::pow (10.0, 3.0 * t);
}

// The inverse of gainToY. The result is not limited, so a point above the plot gives more than 12
// dB and callers limit it themselves. On a plot 240 high starting at y 0, y = 60 gives 180 / 240 *
// 24 - 12 = 6 dB.
double EqGraph::yToGain (float y) const
{
    const auto p = plotRect();

    if (p.getHeight() <= 0)
        return 0.0;

    return ((double) p.getY() + p.getHeight() - y) / p.getHeight() * 24.0 - 12.0;
}

float EqGraph::freqToX (double hz) const
{
    const auto p = plotRect();
    const auto f = juce::jmin (hz, 20000.0);

    // Frequencies of 20 Hz or less, zero included, end here at the left edge and never reach the
    // logarithm. Above that, 200 Hz lies one third across the plot and 2000 Hz two thirds.
    if (f <= 20.0)
        return (float) p.getX();

    return (float) p.getX() + (float) p.getWidth() * (float) (std::log10 (f / 20.0) / 3.0);
}

// Not limited to the plot: a gain beyond 12 dB either way gives a y outside it.
float EqGraph::gainToY (double db) const
{
    const auto p = plotRect();
    return (float) p.getY() + (float) p.getHeight() - (float) p.getHeight() * (float) (db + 12.0) / 24.0f;
}

juce::Point<float> EqGraph::nodePos (const Band& b) const
{
    return { freqToX (b.freq), gainToY (bandHasGain (b.shape) ? b.gain : 0.0) };
}

//==============================================================================
std::uint64_t EqGraph::computeCurveKey (juce::Rectangle<int> plot) const
{
    std::uint64_t key = 0x243f6a8885a308d3ull;

    for (auto v : { plot.getX(), plot.getY(), plot.getWidth(), plot.getHeight() })
        mixKey (key, (std::uint64_t) (std::uint32_t) v);

    mixKey (key, sampleRate);

    for (const auto& b : bands)
    {
        mixKey (key, (std::uint64_t) (std::uint32_t) b.id);
        mixKey (key, (std::uint64_t) (std::uint32_t) b.slope);
        mixKey (key, (std::uint64_t) (b.enabled ? 1 : 2));
        mixKey (key, (std::uint64_t) b.shape.hashCode64());
        mixKey (key, (std::uint64_t) b.channel.hashCode64());
        mixKey (key, b.freq);
        mixKey (key, b.gain);
        mixKey (key, b.q);
    }

    // plotPictureKey uses 0 for an empty band list, so a real key never takes that value.
    return key == 0 ? 1 : key;
}

// paint calls this only when there are bands. With an empty list the old curves stay in the cache,
// which is why the curve painters test the list before they draw.
void EqGraph::updateCurveCache()
{
    const auto plot = plotRect();
    const auto key = computeCurveKey (plot);

    if (key != curveKey)
    {
        curveKey = key;
        rebuildCurveCache (plot);
    }
}

namespace
{
    /** The sum position of kEqChannels a band adds to; -1 for a channel word it does not know. */
    int eqChannelIndex (const juce::String& channel)
    {
        for (int ch = 0; ch < 5; ++ch)
            if (channel == kEqChannels[ch])
                return ch;

        return -1;
    }

    /** Whether a cached curve was drawn from these settings (the glow and the enabled flag do
        not shape a curve; a bypassed band has none). */
    bool sameCurveSource (const EqGraph::Band& a, const EqGraph::Band& b)
    {
        return a.id == b.id && a.shape == b.shape && a.freq == b.freq && a.gain == b.gain && a.q == b.q
               && a.slope == b.slope && a.channel == b.channel;
    }
}

// Works in two passes: first the curve of each enabled band, then the sum of each channel. Both
// reuse what has not changed, and dirty carries over which channels need a new sum.
void EqGraph::rebuildCurveCache (juce::Rectangle<int> plot)
{
    // The filter law's design cache is the message thread's alone.
    JUCE_ASSERT_MESSAGE_THREAD

    ++curveBuilds;

    // Dropping the curves here means the next plot with an area draws them all anew.
    if (plot.getWidth() <= 0 || plot.getHeight() <= 0)
    {
        bandCurves.clear();
        chanCurves.clear();
        return;
    }

    // Each band's curve and its samples for the sums are kept while its settings, the plot and
    // the sample rate stay; a node drag redraws only the moved band and the sums holding it.
    const bool sameFrame = curvePlot == plot && curveRate == sampleRate;
    curvePlot = plot;
    curveRate = sampleRate;

    const auto px = (float) plot.getX(), right = (float) plot.getRight();
    const auto zero = (float) plot.getY() + (float) plot.getHeight() / 2.0f;
    const auto w = (double) plot.getWidth();

    std::vector<CachedBandCurve> kept;
    kept.reserve ((size_t) bands.size());
    bool dirty[5] = { false, false, false, false, false };

    for (const auto& b : bands)
    {
        // A bypassed band is passed over, which leaves its old curve in bandCurves. The pass over
        // the leftovers below finds it there and marks its channel.
        if (! b.enabled)
            continue;

        auto old = std::find_if (bandCurves.begin(), bandCurves.end(), [&] (const CachedBandCurve& c) { return c.id == b.id; });

        // The old curve is moved out and then erased, so that bandCurves ends up holding only
        // curves that were not reused. Erasing makes the iterator invalid, hence the continue
        // straight after it.
        if (sameFrame && old != bandCurves.end() && sameCurveSource (old->source, b))
        {
            kept.push_back (std::move (*old));
            bandCurves.erase (old);
            continue;
        }

        const auto mag = [&] (double f) { return eqLawMagDb (b.shape, b.freq, b.gain, b.q, b.slope, sampleRate, f); };

        CachedBandCurve c;
        c.id = b.id;
        c.source = b;
        ++bandCurvesDrawn;
        const auto y0 = curveY (plot, mag (20.0));
        c.line.startNewSubPath (px, y0);
        c.fill.startNewSubPath (px, zero);
        c.fill.lineTo (px, y0);

        // Samples every 3 px from the second point on, as the first was set above. The line may
        // stop up to 2 px short of the right edge; the fill goes on to the edge at the zero line,
        // so a boost is filled downwards to 0 dB and a cut upwards.
        for (int k = 3; px + (float) k <= right; k += 3)
        {
            const auto f = 20.0 * std::pow (10.0, 3.0 * juce::jmin ((double) k / w, 1.0));
            const auto y = curveY (plot, mag (f));
            c.line.lineTo (px + (float) k, y);
            c.fill.lineTo (px + (float) k, y);
        }

        c.fill.lineTo (right, zero);
        c.fill.closeSubPath();

        // Keeps unlimited dB values every 2 px, not pixel positions, since the plot's limits may
        // only be applied after the bands are added. The summing loop below must keep this same
        // step and end, because it reads these samples by index.
        for (int k = 0; px + (float) k <= right; k += 2)
            c.sumDb.push_back (mag (20.0 * std::pow (10.0, 3.0 * (double) k / w)));

        // Marks the channel the band belongs to now. If its channel was changed, the pass over the
        // leftovers marks the one it left, so both sums are drawn again.
        if (const auto ch = eqChannelIndex (b.channel); ch >= 0)
            dirty[ch] = true;

        kept.push_back (std::move (c));
    }

    // A curve left over belongs to a band removed, bypassed or changed: its old sum is stale.
    for (const auto& c : bandCurves)
        if (const auto ch = eqChannelIndex (c.source.channel); ch >= 0)
            dirty[ch] = true;

    // The order of the bands is the order of the sum's terms.
    std::vector<int> oldOrder[5], newOrder[5];

    for (const auto& c : kept)
        if (const auto ch = eqChannelIndex (c.source.channel); ch >= 0)
            newOrder[ch].push_back (c.id);

    // The terms are ids in band order, copied from the sums of the last build.
    for (const auto& c : chanCurves)
        oldOrder[c.channel] = c.terms;

    // Must come before the summing, which takes pointers into the curves held here. The list is
    // not changed again until those pointers are gone.
    bandCurves = std::move (kept);
    std::vector<CachedChanCurve> sums;

    for (int ch = 0; ch < 5; ++ch)
    {
        if (newOrder[ch].empty())
            continue;

        auto old = std::find_if (chanCurves.begin(), chanCurves.end(), [ch] (const CachedChanCurve& c) { return c.channel == ch; });

        // Three things have to hold for reuse: the same plot and rate, no changed band in the
        // channel, and the same ids in the same order. The terms alone would miss a band that kept
        // its id but changed its settings.
        if (sameFrame && ! dirty[ch] && old != chanCurves.end() && old->terms == newOrder[ch])
        {
            sums.push_back (std::move (*old));
            continue;
        }

        CachedChanCurve c;
        c.colour = chanColour (ch);
        c.channel = ch;
        c.terms = newOrder[ch];
        ++chanCurvesDrawn;

        std::vector<const std::vector<double>*> levels;

        for (const auto& band : bandCurves)
            if (eqChannelIndex (band.source.channel) == ch)
                levels.push_back (&band.sumDb);

        size_t i = 0;

        for (int k = 0; px + (float) k <= right; k += 2, ++i)
        {
            double sum = 0.0;

            // Adding decibels is multiplying gains, as for filters in series: +6 dB and -3 dB at
            // one frequency give +3 dB. The limit to the plot comes after this, in curveY, so a
            // deep cut in one band can still pull down a boost in another.
            for (const auto* level : levels)
                sum += (*level)[i];

            const auto y = curveY (plot, sum);

            if (k == 0)
                c.path.startNewSubPath (px, y);
            else
                c.path.lineTo (px + (float) k, y);
        }

        sums.push_back (std::move (c));
    }

    chanCurves = std::move (sums);
}

//==============================================================================
std::uint64_t EqGraph::plotPictureKey (juce::Rectangle<int> P, const std::vector<int>& shownReadouts, int hovered) const
{
    std::uint64_t key = 0x13198a2e03707344ull;
    const auto mixInt = [&key] (int v) { mixKey (key, (std::uint64_t) (std::uint32_t) v); };

    for (auto v : { P.getX(), P.getY(), P.getWidth(), P.getHeight() })
        mixInt (v);

    mixInt (showPiano ? 1 : 0);

    // The theme's colours (the glass trace follows the accent).
    for (auto c : { PelPalette::bg, PelPalette::textDim, PelPalette::accent, PelPalette::lcdText, PelPalette::lcd, PelPalette::grid })
        mixKey (key, (std::uint64_t) c.getARGB());

    // The curves (their cache's key holds every band's settings), the nodes and the cards.
    mixKey (key, bands.isEmpty() ? (std::uint64_t) 0 : curveKey);
    mixInt (bands.size());

    for (const auto& b : bands)
    {
        mixInt (b.id);
        mixInt (b.enabled ? 1 : 0);
        // The glow is mixed in separately because curveKey leaves it out.
        mixKey (key, (double) b.glow);
    }

    mixInt (selected);
    mixInt (hovered);
    mixInt (soloBand);
    mixInt (agentBand);
    mixKey (key, agentDelta);
    mixInt (cellDrag);
    mixInt (onSolo ? 1 : 0);
    mixInt ((int) shownReadouts.size());

    for (auto i : shownReadouts)
    {
        // The order of the indices counts too, since the cards are drawn one over the other in
        // that order.
        mixInt (i);

        if (bands.getReference (i).id == selected)
        {
            // The selected card lights its gain row and SOLO cell under the pointer.
            const auto r = layoutReadout (bands.getReference (i), true);
            const auto h = hoverInt();
            // Two flags in one number: 1 for the gain row, 2 for the SOLO cell, 0 when the pointer
            // is on neither.
            mixInt ((r.secondRow.contains (h) ? 1 : 0) | (r.soloCell.contains (h) ? 2 : 0));
        }
    }

    return key;
}

std::uint64_t EqGraph::spectraPictureKey (juce::Rectangle<int> P) const
{
    std::uint64_t key = 0xa4093822299f31d0ull;
    const auto mixInt = [&key] (int v) { mixKey (key, (std::uint64_t) (std::uint32_t) v); };
    const auto mixLevels = [&] (const juce::Array<float>& levels)
    {
        // The length goes in before the levels, so the end of one spectrum cannot be taken for the
        // start of the next.
        mixInt (levels.size());

        for (auto v : levels)
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &v, sizeof (v));
            mixKey (key, (std::uint64_t) bits);
        }
    };

    for (auto v : { P.getX(), P.getY(), P.getWidth(), P.getHeight() })
        mixInt (v);

    mixInt ((frozen ? 1 : 0) | (hideSpectrum ? 2 : 0) | (showSide ? 4 : 0));
    // During a hold the held spectrum stands in for the live one, so new live levels of the main
    // spectrum do not change the key.
    mixLevels (frozen ? freezeSpectrum : spectrum);
    mixLevels (sideSpectrum);

    // The peaks are drawn only during a hold, so they count only then.
    if (frozen)
    {
        mixInt (freezePeaks.size());

        for (const auto& p : freezePeaks)
        {
            mixKey (key, p.freq);
            mixKey (key, p.level);
            mixInt (p.fundamental ? 1 : 0);
        }
    }

    for (auto c : { PelPalette::accent, PelPalette::lcd })
        mixKey (key, (std::uint64_t) c.getARGB());

    return key;
}

// Draws from back to front: the kept spectra, the plot picture over them, the ghost of a new node,
// then the parts that are drawn at each paint.
void EqGraph::paint (juce::Graphics& g)
{
    const auto P = plotRect();

    if (! bands.isEmpty())
        updateCurveCache();

    const auto shownReadouts = visibleReadouts();
    const auto hoverPt = hoverInt();
    // There is no hovered node during a drag, so the ring does not jump to nodes the pointer
    // passes over.
    const int hovered = (mouseInside && ! anyDragRunning() && P.contains (hoverPt)) ? hitNode (hover) : -1;

    // The screen with the spectra is kept in the frame while the spectra stay (the hold, a
    // silent input). What goes over them (the grids and keys, the curves, the nodes, the
    // audition window and the cards) is kept in a see-through layer while it stays, so a new
    // spectrum is drawn under the kept layer and a pointer over the head or the foot draws
    // from both.
    frame.paint (g, getLocalBounds(), {}, {}, juce::String::toHexString ((juce::int64) spectraPictureKey (P)),
                 [&] (juce::Graphics& ig)
                 {
                     FaceTextCapture capture;
                     paintSpectra (ig, P);
                     spectraTexts = std::move (capture.items());
                 });

    // The painter above runs only when the frame is built anew. Its texts are therefore stored and
    // noted from here at each paint, whether the picture was drawn or reused. The layers below do
    // the same.
    noteFaceTexts (spectraTexts, 0, spectraTexts.size());

    // Nodes with their glow reach up to 40 px past the plot.
    const auto layerArea = P.expanded (40).getIntersection (getLocalBounds());

    if (const auto moving = bandDrawnApart(); moving >= 0)
    {
        // While a node is dragged only its band changes: the grids, the keys and the other
        // bands' curves stay in a layer of their own, and the moved band's curve (over the
        // other curves), the sums, the nodes and the cards are drawn over it.
        const auto movingId = bands.getReference (moving).id;
        const auto key = dragLayerKey (P, movingId);
        // The key is handed over as two halves of 32 bits, because a double holds whole numbers
        // exactly only up to 53 bits. As one double, two different keys could become equal.
        dragLayer.paint (g, layerArea, { (double) (key >> 32), (double) (key & 0xffffffffull) },
                         [&] (juce::Graphics& lg)
                         {
                             FaceTextCapture capture;
                             paintPlotGrids (lg, P);
                             paintBandCurves (lg, movingId, -1);
                             dragTexts = std::move (capture.items());
                         });

        noteFaceTexts (dragTexts, 0, dragTexts.size());
        // An id of -1 means no restriction, so this call skips nothing and draws just the moving
        // band.
        paintBandCurves (g, -1, movingId);
        paintPlotTop (g, P, shownReadouts, hovered, true);
    }
    else
    {
        // Card pictures serve only during a drag; outside one, the cards are part of the plot
        // layer.
        keptCards.clear();
        const auto key = plotPictureKey (P, shownReadouts, hovered);
        plotLayer.paint (g, layerArea, { (double) (key >> 32), (double) (key & 0xffffffffull) },
                         [&] (juce::Graphics& lg)
                         {
                             FaceTextCapture capture;
                             paintPlotPicture (lg, P, shownReadouts, hovered);
                             plotTexts = std::move (capture.items());
                         });

        noteFaceTexts (plotTexts, 0, plotTexts.size());
    }

    if (ghostVisible())
    {
        // The cross is held inside the plot even if the pointer is slightly outside, and the
        // frequency and gain shown are those of the held point.
        const auto x = juce::jlimit ((float) P.getX(), (float) P.getRight(), hover.x);
        const auto y = juce::jlimit ((float) P.getY(), (float) P.getBottom(), hover.y);

        g.setColour (facecolours::pale.withAlpha (0.1f));
        g.drawVerticalLine (juce::roundToInt (x), (float) P.getY(), (float) P.getBottom());
        g.drawHorizontalLine (juce::roundToInt (y), (float) P.getX(), (float) P.getRight());

        g.setColour (juce::Colours::white.withAlpha (0.5f));
        g.drawEllipse (x - 8.0f, y - 8.0f, 16.0f, 16.0f, 1.0f);
        g.drawLine (x - 4.0f, y, x + 4.0f, y, 1.0f);
        g.drawLine (x, y - 4.0f, x, y + 4.0f, 1.0f);

        // Half the label's width is 66 px, so a limit of 68 leaves 2 px to the plot's edge.
        const auto cx = juce::jlimit ((float) P.getX() + 68.0f, (float) P.getRight() - 68.0f, x);
        // The label goes to the side with more room: above the pointer in the lower half, below it
        // in the upper half. On a plot from 0 to 240, a pointer at 200 puts the top at 160 and one
        // at 20 puts it at 34. Its two lines take 26 px and so stay clear of the ring of radius 8.
        auto top = y > (float) P.getCentreY() ? y - 40.0f : y + 14.0f;
        top = juce::jlimit ((float) P.getY() + 2.0f, (float) P.getBottom() - 30.0f, top);
        const auto box = juce::Rectangle<float> (cx - 66.0f, top, 132.0f, 13.0f).toNearestInt();
        const auto f = xToFreq (x);

        g.setFont (juce::Font (11.0f, juce::Font::bold));
        g.setColour (juce::Colours::white.withAlpha (0.88f));
        eqtext::draw (g, freqLabel (f) + "   " + noteName (f) + "   " + gainLabel (juce::jlimit (-12.0, 12.0, yToGain (y))),
                      box, juce::Justification::centred);

        juce::Font small (8.5f);
        small.setExtraKerningFactor (0.08f);
        g.setFont (small);
        g.setColour (PelPalette::textDim);
        eqtext::draw (g, bands.size() > maxBands - 1 ? "BAND LIMIT REACHED" : "DOUBLE-CLICK TO ADD  PEAK",
                      box.translated (0, 13), juce::Justification::centred);
    }

    // These four are drawn directly at each paint, so what they show does not have to enter a
    // picture key.
    paintReference (g, P);
    paintAgentLine (g, P);
    paintHead (g);
    paintFoot (g);
}

void EqGraph::paintSpectra (juce::Graphics& g, juce::Rectangle<int> P)
{
    const auto& shown = frozen ? freezeSpectrum : spectrum;

    // A trace needs at least two levels, so a shorter array draws nothing.
    if (! hideSpectrum && shown.size() >= 2)
        paintFineSpectrum (g, P, shown, frozen ? 1.0f : 0.9f, 0.0f, -84.0f,
                           frozen ? facecolours::teal : PelPalette::accent);

    // The side spectrum is a live trace, so a hold hides it and only the held spectrum stays.
    if (showSide && sideSpectrum.size() >= 2 && ! hideSpectrum && ! frozen)
        paintFineSpectrum (g, P, sideSpectrum, 0.75f, 0.0f, -84.0f, facecolours::teal);

    if (frozen && ! hideSpectrum)
        paintFreezeOverlay (g, P);
}

// The whole plot in one go, back to front. The drag branch of paint splits the same sequence over
// a layer and direct calls, so a change of order here has to be made there as well.
void EqGraph::paintPlotPicture (juce::Graphics& g, juce::Rectangle<int> P, const std::vector<int>& shownReadouts, int hovered)
{
    paintPlotGrids (g, P);
    paintBandCurves (g, -1, -1);
    paintPlotTop (g, P, shownReadouts, hovered);
}

// An index outside the list counts as no drag, so callers may use a result of 0 or more without
// another check.
int EqGraph::bandDrawnApart() const
{
    return juce::isPositiveAndBelow (dragIndex, bands.size()) ? dragIndex : -1;
}

// The moving band's settings are left out on purpose: they change with each step of the drag, and
// this layer does not show them. What remains is what paintPlotGrids and the other bands' curves
// depend on.
std::uint64_t EqGraph::dragLayerKey (juce::Rectangle<int> P, int movingId) const
{
    std::uint64_t key = 0x452821e638d01377ull;
    const auto mixInt = [&key] (int v) { mixKey (key, (std::uint64_t) (std::uint32_t) v); };

    // The selection matters here because it changes a curve's width, strength and fill.
    for (auto v : { P.getX(), P.getY(), P.getWidth(), P.getHeight(), showPiano ? 1 : 0, selected, movingId })
        mixInt (v);

    for (auto c : { PelPalette::bg, PelPalette::textDim, PelPalette::accent, PelPalette::lcdText, PelPalette::lcd, PelPalette::grid })
        mixKey (key, (std::uint64_t) c.getARGB());

    // The kept curves of the bands not moving (a curve is kept while its band's settings stay).
    mixKey (key, sampleRate);
    // The cache holds enabled bands only, so bypassing another band changes this number and with
    // it the key.
    mixInt ((int) bandCurves.size());

    for (const auto& c : bandCurves)
    {
        if (c.id == movingId)
            continue;

        const auto& b = c.source;
        mixInt (b.id);
        mixInt (b.slope);
        mixKey (key, (std::uint64_t) b.shape.hashCode64());
        mixKey (key, (std::uint64_t) b.channel.hashCode64());
        mixKey (key, b.freq);
        mixKey (key, b.gain);
        mixKey (key, b.q);
    }

    return key;
}

void EqGraph::paintPlotGrids (juce::Graphics& g, juce::Rectangle<int> P)
{
    // Gain grid.
    g.setFont (juce::Font (9.5f));

    for (int gain : { 12, 6, 0, -6, -12 })
    {
        const auto y = gainToY (gain);
        g.setColour (juce::Colours::white.withAlpha (gain == 0 ? 0.12f : 0.048f));
        g.drawHorizontalLine (juce::roundToInt (y), (float) P.getX(), (float) P.getRight());

        const auto label = (gain > 0 ? "+" : "") + juce::String (gain);
        // A label sits above its line, except at the top: the +12 line is the plot's upper edge,
        // so its label is held 1 px below that edge.
        const juce::Rectangle<int> box (P.getRight() - 28, juce::jmax (P.getY() + 1, juce::roundToInt (y) - 14), 24, 12);
        g.setColour (facecolours::pale.withAlpha (0.42f));
        eqtext::draw (g, label, box, juce::Justification::centredRight);
    }

    // With the piano shown, this becomes true from a plot width of 598 px, since 5 / 0.0083624 is
    // about 597.9. paintFreqGrid is given the opposite value.
    const bool pianoLabels = showPiano && (double) P.getWidth() * 0.0083624 > 5.0;
    paintFreqGrid (g, P, ! pianoLabels, true);

    if (showPiano)
        hud::paintKeyboard (g, P);
}

// Draws the cached curves, leaving out skipId and, unless onlyId is -1, everything but onlyId. The
// cache holds no bypassed bands, so those have no curve here.
void EqGraph::paintBandCurves (juce::Graphics& g, int skipId, int onlyId)
{
    if (bands.isEmpty())
        return;

    for (const auto& c : bandCurves)
    {
        if (c.id == skipId || (onlyId != -1 && c.id != onlyId))
            continue;

        const auto colour = dynBandColour (c.id);
        const juce::PathStrokeType stroke (c.id == selected ? 1.4f : 1.0f, juce::PathStrokeType::curved,
                                           juce::PathStrokeType::rounded);

        if (c.id == selected)
        {
            g.setColour (colour.withAlpha (0.16f));
            g.fillPath (c.fill);
        }

        g.setColour (colour.withAlpha (c.id == selected ? 0.55f : 0.18f));
        g.strokePath (c.line, stroke);
    }
}

void EqGraph::paintPlotTop (juce::Graphics& g, juce::Rectangle<int> P, const std::vector<int>& shownReadouts, int hovered,
                            bool keepCards)
{
    if (! bands.isEmpty())
    {
        for (const auto& c : chanCurves)
        {
            // A lone sum gets the bright trace whatever its channel. When there are several, only
            // channel indices 0 and 1 get it, and the others are thin lines in their own colour.
            if (chanCurves.size() == 1 || c.channel <= 1)
                hw::glassTrace (g, c.path, 2.0f, 1.0f);
            else
            {
                g.setColour (c.colour.withAlpha (0.62f));
                g.strokePath (c.path, juce::PathStrokeType (1.1f));
            }
        }
    }

    // Nodes.
    for (int i = 0; i < bands.size(); ++i)
    {
        const auto& b = bands.getReference (i);
        const auto at = nodePos (b);
        const bool sel = b.id == selected;
        const float r = sel ? 10.0f : 8.0f;
        const auto colour = dynBandColour (b.id);

        if (i == hovered)
        {
            g.setColour (juce::Colours::white.withAlpha (0.7f));
            g.drawEllipse (at.x - r - 2.5f, at.y - r - 2.5f, 2 * (r + 2.5f), 2 * (r + 2.5f), 1.0f);
        }

        if (const auto t = juce::jlimit (0.0f, 1.0f, b.glow); t > 0.0f)
        {
            // The ring grows with the glow and the halo reaches 1.9 times as far. The largest case
            // is a selected node at full glow: u = 6 + 10 + 4 = 20 and a halo of 38 px, which just
            // fits the 40 px that paint adds around the plot for the layer. Larger sizes here need
            // a larger margin there.
            const auto u = 6.0f * t + r + 4.0f;
            const juce::Colour amber (0xffe8913a);
            g.setGradientFill (juce::ColourGradient (amber.withAlpha (0.42f * t), at, amber.withAlpha (0.0f),
                                                     at.translated (1.9f * u, 0.0f), true));
            g.fillEllipse (at.x - 1.9f * u, at.y - 1.9f * u, 3.8f * u, 3.8f * u);
            g.setColour (amber.withAlpha (0.85f * t));
            g.drawEllipse (at.x - u, at.y - u, 2 * u, 2 * u, 1.6f);
        }

        if (sel)
        {
            g.setColour (colour.withAlpha (0.16f));
            g.fillEllipse (at.x - 17.0f, at.y - 17.0f, 34.0f, 34.0f);
        }

        const juce::Rectangle<float> disc (at.x - r, at.y - r, 2 * r, 2 * r);
        // A bypassed band is a disc in the background colour with a coloured rim, so it stays
        // visible and can be told from an enabled one.
        g.setColour (b.enabled ? colour : PelPalette::bg);
        g.fillEllipse (disc);
        g.setColour (sel && b.enabled ? juce::Colours::white : (b.enabled ? colour : colour.withAlpha (0.7f)));
        g.drawEllipse (disc, sel ? 1.5f : 1.2f);

        g.setFont (juce::Font (sel ? 12.0f : 11.0f, juce::Font::bold));
        g.setColour (b.enabled ? PelPalette::bg : PelPalette::textDim);
        // The number comes from the id and not from the place in the list, so a node keeps it when
        // another band is removed.
        eqtext::draw (g, juce::String (b.id + 1), disc.toNearestInt(), juce::Justification::centred);
    }

    // The audition window.
    if (const auto si = indexForOcc (soloBand); si >= 0)
    {
        const auto& b = bands.getReference (si);
        const auto w = DeviceChain::soloBandwidthOctaves (b.q);
        // The window has half its octaves on each side of the band: 1000 Hz with a width of 2
        // octaves runs from 500 to 2000 Hz. Both ends are kept within the plot's 20 to 20000 Hz.
        const auto lo = juce::jmax (b.freq / std::pow (2.0, w / 2.0), 20.0);
        const auto hi = juce::jmin (b.freq * std::pow (2.0, w / 2.0), 20000.0);
        const auto x1 = freqToX (lo), x2 = freqToX (hi);
        const auto Pf = P.toFloat();

        g.setColour (juce::Colours::black.withAlpha (0.58f));
        // Darkens what lies outside the window, so the part being heard keeps its brightness.
        g.fillRect (Pf.withRight (juce::jmax (Pf.getX(), x1)));
        g.fillRect (Pf.withLeft (juce::jmin (Pf.getRight(), x2)));

        const auto colour = dynBandColour (b.id);
        g.setColour (colour.withAlpha (0.75f));
        g.drawLine (x1, Pf.getY(), x1, Pf.getBottom(), 1.0f);
        g.drawLine (x2, Pf.getY(), x2, Pf.getBottom(), 1.0f);

        juce::Font font (juce::jlimit (8.5f, 10.0f, 0.03f * (float) P.getHeight()), juce::Font::bold);
        font.setExtraKerningFactor (0.1f);
        g.setFont (font);
        g.setColour (colour);
        // The word stands 4 px right of the window's left line, but is held back near the right
        // edge so its 44 px box stays inside the plot.
        const auto tx = juce::jlimit ((float) P.getX() + 2.0f, (float) P.getRight() - 46.0f, x1 + 4.0f);
        eqtext::draw (g, "SOLO", juce::Rectangle<float> (tx, (float) P.getY() + 4.0f, 44.0f, 12.0f).toNearestInt(),
                      juce::Justification::centredLeft);
    }

    // Readout cards, the selected band's first; while a node is dragged each is kept as a
    // picture with its texts, so only the cards whose values change are drawn again.
    std::map<int, KeptCard> shownCards;

    for (auto i : shownReadouts)
    {
        const auto& b = bands.getReference (i);
        const bool isSelected = b.id == selected;

        // Without keepCards the cards are drawn straight into the caller's picture, which is
        // itself kept, so pictures of their own would gain nothing.
        if (! keepCards)
        {
            paintReadout (g, b, isSelected);
            continue;
        }

        // Takes the card's picture from the last paint out of the old map by band id. A band
        // without one starts with an empty card, which is drawn below.
        auto node = keptCards.extract (b.id);
        auto& kept = shownCards[b.id];

        if (! node.empty())
            kept = std::move (node.mapped());

        // The build counter moves along with the card, so only the difference over this call is
        // added to cardBuilds.
        const auto before = kept.layer.builds;
        kept.layer.paint (g, layoutReadout (b, isSelected).card.expanded (3, 4).getIntersection (getLocalBounds()),
                          readoutKey (b, isSelected),
                          [&] (juce::Graphics& lg)
                          {
                              FaceTextCapture capture;
                              paintReadout (lg, b, isSelected);
                              kept.texts = std::move (capture.items());
                          });

        cardBuilds += kept.layer.builds - before;
        noteFaceTexts (kept.texts, 0, kept.texts.size());
    }

    // Replacing the map drops the pictures of cards that were not shown this time.
    keptCards = std::move (shownCards);
}

// Lists what a card shows as plain numbers, so a card is drawn again only when one of its own
// values, its place or its highlight changes. A detail added to paintReadout has to be added here
// too.
std::vector<double> EqGraph::readoutKey (const Band& b, bool isSelected) const
{
    const auto r = layoutReadout (b, isSelected);
    const auto h = hoverInt();
    std::vector<double> key;

    for (const auto& area : { r.card, r.freqRow, r.secondRow, r.soloCell })
        key.insert (key.end(), { (double) area.getX(), (double) area.getY(), (double) area.getWidth(), (double) area.getHeight() });

    // The 64-bit hashes go in as two halves of 32 bits, as a double could not hold one exactly.
    const auto shape = (std::uint64_t) b.shape.hashCode64(), channel = (std::uint64_t) b.channel.hashCode64();
    // The agent's change of gain is listed only for the band it belongs to and is 0 for the
    // others, so a new value does not redraw their cards.
    key.insert (key.end(), { (double) r.rowFonts[0], (double) r.rowFonts[1], (double) r.cellFont, (double) b.id, b.freq, b.gain, b.q,
                             (double) b.slope, b.enabled ? 1.0 : 0.0, (double) (shape >> 32), (double) (shape & 0xffffffffull),
                             (double) (channel >> 32), (double) (channel & 0xffffffffull), isSelected ? 1.0 : 0.0,
                             showPiano ? 1.0 : 0.0, b.id == agentBand ? 1.0 : 0.0, b.id == agentBand ? agentDelta : 0.0,
                             (double) cellDrag, r.secondRow.contains (h) ? 1.0 : 0.0, onSolo ? 1.0 : 0.0,
                             soloBand == b.id ? 1.0 : 0.0, r.soloCell.contains (h) ? 1.0 : 0.0 });
    return key;
}


// Marks the peaks of the held spectrum on the 84 dB scale that paintSpectra uses, so that the
// ticks stand on the trace.
void EqGraph::paintFreezeOverlay (juce::Graphics& g, juce::Rectangle<int> P)
{
    g.setFont (juce::Font (9.5f, juce::Font::bold));
    g.setColour (facecolours::teal.withAlpha (0.85f));
    eqtext::draw (g, juce::String (juce::CharPointer_UTF8 ("\xe2\x9d\x84")) + " HOLD",
                  { P.getRight() - 64, P.getY() + 2, 60, 14 }, juce::Justification::centredRight);

    for (const auto& p : freezePeaks)
    {
        const auto colour = (p.fundamental ? facecolours::amber : facecolours::teal).withAlpha (0.7f);
        const auto x = freqToX (p.freq);
        // 0 dB is the top and -84 dB the bottom: a peak at -42 dB lies halfway. Levels outside
        // that range are held at the edges.
        const auto y = p.level < -84.0 ? (float) P.getBottom()
                                       : (float) P.getBottom() - (float) P.getHeight() * (float) (juce::jmin (p.level, 0.0) + 84.0) / 84.0f;
        g.setColour (colour);
        // The tick rises 14 px from the peak, or less when the top of the plot is nearer.
        g.drawLine (x, juce::jmax ((float) P.getY(), y - 14.0f), x, y, 1.0f);

        const auto label = hud::noteLabel (p.freq, p.fundamental) + "  " + juce::String (juce::roundToInt (p.freq)) + " Hz";
        // The label is 13 px high and starts 27 px above the peak, so it ends where the 14 px tick
        // begins. Near the top it is held at the plot's edge.
        const auto box = juce::Rectangle<float> (x - 44.0f, juce::jmax ((float) P.getY(), y - 27.0f), 88.0f, 13.0f).toNearestInt();
        hud::glyphs (g, box, label, colour, p.fundamental ? 10.5f : 9.0f, true, juce::Justification::centred);
    }
}

}
