/*
 * Draws and edits a three-band compressor face: a spectrum field with draggable crossovers and
 * thresholds, three gain towers and an optional knob deck. One layout, computed afresh from the
 * bounds on each use, serves both painting and hit tests, so what is drawn and what can be grabbed
 * stay aligned. Samples and edits change the held band state and request a repaint; paint then
 * compares keys and redraws a static background image, a live picture over it, or neither. Mouse
 * edits change the local values first and then report them through callbacks, with a flag that
 * tells a running drag from a finished edit.
 */
#include "MbFaceGraph.h"

#include "BandFaceParts.h"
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
    const juce::Colour mbRed { 0xffe5564e };
    const juce::Colour mbWell { 0xff0a0d0c };
    const char* const mbPrefixes[] = { "low_", "mid_", "high_" };

    int mbRound (double v) { return (int) std::lround (v); }

    // Rounded up, so a box sized from it is never narrower than the measured text.
    int mbTextWidth (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text));
    }
}

// Indices outside 0 to 2 are clamped, so -1 gives LOW and 5 gives HIGH.
const char* mbBandWord (int band)
{
    static const char* const words[] = { "LOW", "MID", "HIGH" };
    return words[juce::jlimit (0, 2, band)];
}

juce::Colour mbBandColour (int band)
{
    static const juce::Colour colours[] = { juce::Colour (0xffc678dd), juce::Colour (0xff5b9be8),
                                            juce::Colour (0xff7be08f) };
    return colours[juce::jlimit (0, 2, band)];
}

juce::String hzText (double hz)
{
    if (hz >= 1000.0)
        return juce::String (hz / 1000.0, 1) + " kHz";

    return juce::String (mbRound (hz)) + " Hz";
}

// Changes within 0.05 dB read as a plain "0.0" without a sign. paintTowers uses the same limit to
// pick the readout's colour, so text and colour switch together.
juce::String grText (float db)
{
    if (db < -0.05f)
        return juce::String (db, 1);

    if (db > 0.05f)
        return "+" + juce::String (db, 1);

    return "0.0";
}

// Cuts the deck off the bottom, then the towers off the right, and leaves the rest to the field.
// At 900 x 300 with a deck: pad 9, gap 7, inner 882 x 282, towers 186 wide, deck 79 high, field
// 689 x 196. Each gap is limited to the space that is left, so tiny bounds give empty rectangles
// and not negative ones. The hero and tapes flags have no effect on the result.
MbFaceLayout mbFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn, bool tapes)
{
    juce::ignoreUnused (hero, tapes);
    MbFaceLayout l;
    l.deckOn = deckOn;
    const auto H = bounds.getHeight();
    const auto pad = juce::jlimit (6, 12, mbRound (0.03 * H));
    const auto gap = juce::jlimit (4, 10, mbRound (0.022 * H));
    const auto innerRaw = bounds.reduced (pad);
    const juce::Rectangle<int> inner (innerRaw.getX(), innerRaw.getY(), juce::jmax (0, innerRaw.getWidth()),
                                      juce::jmax (0, innerRaw.getHeight()));
    const auto iw = inner.getWidth();
    const auto ih = inner.getHeight();
    // The towers want 0.62 of the height and at least 110 px, but take no more than a third of the
    // inner width or 300 px.
    const auto T = std::min ({ juce::jmax (mbRound (0.62 * H), 110), iw / 3, 300 });

    auto fieldH = ih;
    juce::Rectangle<int> deck;

    if (deckOn)
    {
        // Three cells of three knobs share the width left of the towers, hence the ninth, less 22
        // px per knob. At 900 x 300 that allows 54, and the height's 45 wins. The clamp after it
        // can raise a narrow result back to 20.
        auto knob = juce::jmin (juce::jmax (mbRound (0.15 * H), 26), (iw - gap - T) / 9 - 22);
        knob = juce::jlimit (20, 72, knob);
        l.deckKnob = knob;
        l.deckValueHeight = juce::jlimit (16, 30, mbRound (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, mbRound (0.04 * H));
        const auto deckH = juce::jmin (ih, l.deckValueHeight + l.deckCaptionHeight + knob + 4);
        deck = { inner.getX(), inner.getBottom() - deckH, iw, deckH };
        const auto rest = ih - deckH;
        fieldH = rest - juce::jmin (rest, gap);
    }

    const auto towersW = juce::jmin (iw, T);
    l.towers = { inner.getRight() - towersW, inner.getY(), towersW, fieldH };
    const auto rest = iw - towersW;
    l.field = { inner.getX(), inner.getY(), rest - juce::jmin (rest, gap), fieldH };

    if (deckOn)
    {
        l.deckAux = { l.towers.getX(), deck.getY(), towersW, deck.getHeight() };
        const auto dw = rest - juce::jmin (rest, gap);
        const auto third = dw / 3;
        l.deckCells[0] = { deck.getX(), deck.getY(), third, deck.getHeight() };
        l.deckCells[1] = { deck.getX() + third, deck.getY(), third, deck.getHeight() };
        // The last cell takes the remainder of the division: 689 px splits into 229, 229 and 231,
        // so the cells end where the field does.
        l.deckCells[2] = { deck.getX() + 2 * third, deck.getY(), dw - 2 * third, deck.getHeight() };
    }

    l.smallFont = juce::jlimit (7.5f, 11.0f, 0.024f * (float) H);
    l.mediumFont = juce::jlimit (8.0f, 13.0f, 0.032f * (float) H);
    l.bigFont = juce::jlimit (11.0f, 34.0f, 0.07f * (float) H);

    const auto d = juce::jlimit (4, 10, mbRound (0.03 * H));
    const auto fx = l.field.getX() + d;
    const auto fy = l.field.getY() + d;
    const auto fw = juce::jmax (0, l.field.getWidth() - 2 * d);
    const auto fh = juce::jmax (0, l.field.getHeight() - 2 * d);
    const auto G = juce::jmax (0, std::min ({ juce::jmax (mbRound (0.075 * H), 15), fh, 30 }));
    // A margin left of the plot. The header starts after it as well, so band words and crossovers
    // share the plot's x axis.
    const auto labelColumn = juce::jmin (fw, mbRound (2.6 * l.smallFont));
    l.header = { fx + labelColumn, fy, fw - labelColumn, G };
    const auto below = fh - G;
    const auto plotTop = fy + G + juce::jmin (below, gap / 2);
    const auto remaining = fy + fh - plotTop;
    const auto plotH = remaining - juce::jmin (remaining, mbRound (1.6 * l.smallFont));
    l.plot = { fx + labelColumn, plotTop, fw - labelColumn, plotH };

    const auto tx = l.towers.getX() + d;
    const auto ty = l.towers.getY() + d;
    const auto tw = juce::jmax (0, l.towers.getWidth() - 2 * d);
    const auto th = juce::jmax (0, l.towers.getHeight() - 2 * d);
    const auto Tw = tw / 3;
    const auto readH = juce::jmin (mbRound (1.3 * l.bigFont), th);
    const auto labelH = juce::jmin (th - readH, juce::jmax (mbRound (1.6 * l.smallFont), 10));
    const auto mid = th - readH - labelH;
    const auto barW = juce::jmax (mbRound (0.34 * Tw), 6);
    const auto barTop = ty + readH + juce::jmin (mid, gap / 2);
    const auto barBottom = ty + th - labelH;

    // Each tower stacks its readout on top, the bar in the middle and the label at the bottom,
    // with the bar centred in its third of the width.
    for (int b = 0; b < 3; ++b)
    {
        const auto x = tx + b * Tw;
        l.readouts[(size_t) b] = { x, ty, Tw, readH };
        l.labels[(size_t) b] = { x, ty + th - labelH, Tw, labelH };
        l.bars[(size_t) b] = { x + (Tw - barW) / 2, barTop, barW, juce::jmax (0, barBottom - barTop) };
    }

    return l;
}

MbFaceGraph::MbFaceGraph()
{
    // The component is opaque because paint covers it with an RGB image.
    ownDeckTexts = true;
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
}

MbFaceLayout MbFaceGraph::layout() const
{
    return mbFaceLayout (getLocalBounds(), hero, deckOn, tapes);
}

void MbFaceGraph::setHero (bool newHero)
{
    if (newHero == hero)
        return;

    hero = newHero;
    // Clearing the key makes the next paint rebuild the background, and the new build count in
    // liveKey then renews the live picture as well.
    backgroundKey = {};
    repaint();
}

float MbFaceGraph::crossoverX (const MbFaceLayout& l, int which) const
{
    return freqAxisX (l.plot.toFloat(), which == 0 ? loCrossoverHz : hiCrossoverHz);
}

float MbFaceGraph::thresholdY (const MbFaceLayout& l, int band) const
{
    return bandLevelY (l.plot.toFloat(), bands[(size_t) juce::jlimit (0, 2, band)].thresholdDb);
}

// The strips meet at the crossovers and together span the plot. The jmax calls turn a high
// crossover left of the low one into an empty strip instead of a reversed one.
juce::Range<float> MbFaceGraph::bandRange (const MbFaceLayout& l, int band) const
{
    const auto plot = l.plot.toFloat();
    const auto lo = crossoverX (l, 0);
    const auto hi = crossoverX (l, 1);

    if (band == 0)
        return { plot.getX(), lo };

    if (band == 1)
        return { lo, juce::jmax (lo, hi) };

    return { hi, juce::jmax (hi, plot.getRight()) };
}

// Calls modeWord for the band before, which calls nameWord for that band, and so on down to band
// 0, where the recursion ends. This pushes words to the right when crossovers are close: with the
// low crossover at x = 100 MID starts at 103, but if LOW's chip ends at 110 it starts at 114.
juce::Rectangle<int> MbFaceGraph::nameWord (const MbFaceLayout& l, int band) const
{
    const auto font = dynFaceFont (l.mediumFont, true, 0.1f);
    int x = l.plot.getX() + 3;

    if (band > 0)
    {
        x = (int) crossoverX (l, band - 1) + 3;
        x = juce::jmax (x, modeWord (l, band - 1).getRight() + 4);
    }

    const auto w = mbTextWidth (font, mbBandWord (band)) + (int) (0.8f * l.mediumFont);
    return { x, l.header.getY(), w, l.header.getHeight() };
}

juce::Rectangle<int> MbFaceGraph::modeWord (const MbFaceLayout& l, int band) const
{
    const auto name = nameWord (l, band);
    const auto font = dynFaceFont (0.95f * l.mediumFont, true, 0.1f);
    // Measured from "COMP" even when the chip reads LIFT, so switching the mode doesn't move this
    // chip or the words after it.
    const auto w = mbTextWidth (font, "COMP") + (int) (1.6f * l.mediumFont);
    return { name.getRight(), name.getY() + 1, w, name.getHeight() - 2 };
}

int MbFaceGraph::modeAt (const MbFaceLayout& l, juce::Point<int> p) const
{
    for (int b = 0; b < 3; ++b)
        if (modeWord (l, b).contains (p))
            return b;

    return -1;
}

int MbFaceGraph::crossoverAt (const MbFaceLayout& l, juce::Point<float> p) const
{
    return bandCrossoverAt (l.plot, p, crossoverX (l, 0), crossoverX (l, 1));
}

// Looks only at the band under the pointer's x, so the other bands' lines can't be grabbed there.
// The 6 px of extra height keep a line at the plot's top or bottom edge within reach from outside.
int MbFaceGraph::thrHit (const MbFaceLayout& l, juce::Point<float> p) const
{
    if (! l.plot.toFloat().expanded (0.0f, 6.0f).contains (p))
        return -1;

    const auto band = bandAtX (l.plot, p.x, loCrossoverHz, hiCrossoverHz);
    return std::abs (p.y - thresholdY (l, band)) < bandGrabTolerance (l.plot) ? band : -1;
}

// The first match wins, from the small targets to the large: mode chip, crossover, threshold,
// tower, then the plot in general. Testing the plot earlier would hide the tips of the lines
// inside it. An empty string means that nothing of the face is here, and hitTest relies on that.
juce::String MbFaceGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();
    const auto pf = p.toFloat();

    if (const auto band = modeAt (l, p); band >= 0)
        return juce::String (mbBandWord (band)) + " mode\nCOMP pulls the band down above its threshold. LIFT brings it "
               "up below the threshold (upward compression, quiet detail forward). Click to switch.";

    if (const auto which = crossoverAt (l, pf); which >= 0)
        return juce::String (which == 0 ? "Low crossover" : "High crossover")
               + "\nWhere the bands split. Drag; double-click for " + (which == 0 ? "150 Hz." : "2 kHz.");

    if (const auto band = thrHit (l, pf); band >= 0)
        return juce::String (mbBandWord (band)) + " threshold\nThe level the band starts compressing at (or, in LIFT, "
               "lifting below). Drag; double-click for -24 dB.";

    for (int b = 0; b < 3; ++b)
    {
        const auto& well = l.bars[(size_t) b];

        // The bar's hover zone reaches one bar width to either side, so a 19 px bar reacts over 57
        // px.
        if (well.expanded (well.getWidth(), 0).contains (p) || l.readouts[(size_t) b].contains (p))
            return juce::String (mbBandWord (b)) + " reduction\nHow much the band is being pulled right now (red, from "
                   "the top) or lifted (its colour, from the floor), on a 0-24 dB scale.";
    }

    if (l.plot.contains (p))
        return "The spectrum in (the fill) and out (the line): red where a band is pulling, a band's colour where it lifts.";

    return {};
}

juce::String MbFaceGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String MbFaceGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

juce::Array<FaceSlot> MbFaceGraph::faceSlots() const
{
    // Without a deck the layout's cells are empty, so there are no slots to place.
    if (! deckOn)
        return {};

    const auto l = layout();
    return bandDeckSlots (*this, { "threshold_db", "ratio", "makeup_db" }, l.deckCells, l.deckAux, l.deckKnob,
                          l.deckCaptionHeight, l.deckValueHeight);
}

// Stores the new values first, so the state is current even when the repaint is skipped. A
// disabled face stores silence and no gain change, which lets its meters drop to zero and then
// counts as quiet.
void MbFaceGraph::addSample (const std::array<float, 3>& levels, const std::array<float, 3>& gains)
{
    bool quiet = true;

    for (size_t b = 0; b < 3; ++b)
    {
        levelDb[b] = enabled ? levels[b] : -120.0f;
        gainDb[b] = enabled ? gains[b] : 0.0f;

        if (std::abs (gainDb[b]) > 0.05f || levelDb[b] > -59.0f)
            quiet = false;
    }

    // Quiet samples still repaint until the count passes idleLimit, then repainting stops. One
    // sample with a gain change above 0.05 dB or a level above -59 dB resets the count.
    if (! quiet)
        quietTicks = 0;
    else if (quietTicks++ > idleLimit)
        return;

    const auto l = layout();
    repaint (l.field);
    repaint (l.towers);
}

juce::String MbFaceGraph::cacheKey (float scale) const
{
    return bandFaceCacheKey (getLocalBounds(), enabled, *this, scale);
}

void MbFaceGraph::rebuildBackground (float scale)
{
    // Sized in physical pixels so text and lines stay sharp on a scaled display, and at least 1 x
    // 1 because an image without an area isn't valid.
    const auto w = juce::jmax (1, mbRound (scale * (float) getWidth()));
    const auto h = juce::jmax (1, mbRound (scale * (float) getHeight()));
    background = juce::Image (juce::Image::RGB, w, h, true);
    FaceTextRecorder own;
    auto& current = FaceTextRecorder::current();
    auto* const outer = current;
    // Text noted while the background is painted goes into the local recorder. The outer one has
    // to be put back afterwards, since own ends with this method.
    current = &own;

    {
        juce::Graphics ig (background);
        ig.addTransform (juce::AffineTransform::scale (scale));
        paintBackground (ig, layout());
    }

    current = outer;
    backgroundTexts = std::move (own.items);
    backgroundKey = cacheKey (scale);
    // The count is the first entry of liveKey, so a new background also invalidates the picture
    // that was drawn over the old one.
    ++backgroundBuilds;
}

// Lists the values that the live painting depends on; paint redraws the picture only if this list
// changes. A new live element needs its values added here, or it would stay on screen in its old
// state. The spectrum's size and values are included, and so are the deck's texts as hashes.
std::vector<double> MbFaceGraph::liveKey() const
{
    std::vector<double> key { (double) backgroundBuilds, (double) loCrossoverHz, (double) hiCrossoverHz,
                              (double) hoverMode, (double) dragCrossover, (double) dragBand, enabled ? 1.0 : 0.0,
                              (double) PelPalette::textFaint.getARGB() };

    for (size_t b = 0; b < 3; ++b)
        key.insert (key.end(), { (double) gainDb[b], (double) bands[b].thresholdDb, (double) bands[b].makeupDb,
                                 bands[b].up ? 1.0 : 0.0 });

    key.push_back ((double) spectrum.size());
    key.insert (key.end(), spectrum.begin(), spectrum.end());

    if (deckOn)
        for (const auto& slot : faceSlots())
            key.push_back ((double) deckSlotValueText (*this, slot).hashCode64());

    return key;
}

void MbFaceGraph::paint (juce::Graphics& g)
{
    // Never below 1, so a shrunken view is drawn at full size and scaled down at the end.
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (! background.isValid() || backgroundKey != cacheKey (scale))
        rebuildBackground (scale);

    // The live parts are drawn over a copy of the static picture, and that is kept until what
    // they show changes: a repaint with nothing new (a deck knob's neighbour, the parent's
    // repaint) copies one image. They are drawn in the order they would be drawn here, over the
    // same pixels, so the picture is the same.
    auto key = liveKey();

    if (! picture.isValid() || key != pictureKey)
    {
        const auto l = layout();
        // Not cleared first, because the background has the same size and covers each pixel.
        picture = juce::Image (juce::Image::RGB, background.getWidth(), background.getHeight(), false);
        FaceTextCapture capture;

        {
            juce::Graphics pg (picture);
            // Copied before the scale is added: the background is already in physical pixels,
            // while the painters after it work in logical ones.
            pg.drawImageAt (background, 0, 0);
            pg.addTransform (juce::AffineTransform::scale (scale));
            paintField (pg, l);
            paintTowers (pg, l);
            paintFaceSlotValues (pg, *this, faceSlots(), enabled);

            // Drawn last so the tag lies on top of the lines and the towers.
            if (dragBand >= 0)
            {
                const auto range = bandRange (l, dragBand);
                paintDragTag (pg, { range.getStart() + 0.5f * range.getLength(), thresholdY (l, dragBand) },
                              juce::String (mbBandWord (dragBand)) + " " + juce::String (bands[(size_t) dragBand].thresholdDb, 1)
                                  + " dB");
            }
        }

        pictureTexts = std::move (capture.items());
        pictureKey = std::move (key);
        ++pictureBuilds;
    }

    g.drawImageTransformed (picture, juce::AffineTransform::scale (1.0f / scale));
    // A paint that reuses the images draws no text, so the recorded texts of both are noted again
    // each time.
    noteFaceTexts (backgroundTexts, 0, backgroundTexts.size());
    noteFaceTexts (pictureTexts, 0, pictureTexts.size());
}

// Holds just the parts that stay the same between samples: screen, cards, grid, empty wells, band
// labels and slot boxes. What is drawn here changes only when cacheKey does, so values that move
// with the sound or a drag belong in paintField or paintTowers.
void MbFaceGraph::paintBackground (juce::Graphics& g, const MbFaceLayout& l)
{
    const float s = enabled ? 1.0f : 0.4f;
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);
    paintGlassCard (g, l.field);
    paintGlassCard (g, l.towers);

    if (l.plot.getWidth() > 16 && l.plot.getHeight() > 16)
        paintBandPlotGrid (g, l.plot, l.smallFont, s);

    for (int b = 0; b < 3; ++b)
    {
        const auto well = l.bars[(size_t) b].toFloat();

        if (! well.isEmpty())
        {
            g.setColour (mbWell);
            g.fillRoundedRectangle (well, 2.0f);
            g.setColour (PelPalette::border);
            g.drawRoundedRectangle (well.expanded (0.5f), 2.0f, 1.0f);
        }

        g.setFont (dynFaceFont (l.smallFont, true, 0.12f));
        g.setColour (mbBandColour (b).withAlpha (0.9f * s));
        dynFaceText (g, mbBandWord (b), l.labels[(size_t) b], juce::Justification::centred);
    }

    paintFaceSlotBoxes (g, *this, faceSlots());
}

void MbFaceGraph::paintField (juce::Graphics& g, const MbFaceLayout& l)
{
    if (l.plot.getWidth() < 16 || l.plot.getHeight() < 16)
        return;

    const float s = enabled ? 1.0f : 0.4f;
    const auto plot = l.plot.toFloat();
    const auto count = spectrum.size();

    // Two values at least, because the position is a division by count - 1.
    if (count >= 2)
    {
        const auto points = juce::jmin (juce::jmax (l.plot.getWidth(), 24), 480);
        // At least 1, so no value is drawn twice. With 1024 values and a plot 600 px wide there
        // are 480 points and a step of about 2.13, which picks indices 0, 2, 4, 6, 8, 10 and so
        // on.
        const auto step = juce::jmax (1.0, (double) count / points);
        std::vector<juce::Point<float>> inPoints, outPoints;

        for (double at = 0.0; at < count; at += step)
        {
            const auto i = juce::jmin (count - 1, (int) at);
            const auto t = (double) i / (count - 1);
            // Treats the values as evenly spaced on a log axis from 20 Hz to 20 kHz; the middle
            // one stands for about 632 Hz.
            const auto f = 20.0 * std::pow (10.0, 3.0 * t);
            const auto x = plot.getX() + (float) t * plot.getWidth();
            const auto weights = bandWeights (f, loCrossoverHz, hiCrossoverHz);
            auto out = spectrum[i];

            // The output line is calculated, not measured: each band adds its gain change and
            // makeup by its weight at this frequency. An input of -30 dB wholly inside a band with
            // -6 dB of gain and 2 dB of makeup comes out at -34 dB.
            for (size_t b = 0; b < 3; ++b)
                out += weights[b] * (gainDb[b] + bands[b].makeupDb);

            inPoints.push_back ({ x, bandLevelY (plot, spectrum[i]) });
            outPoints.push_back ({ x, bandLevelY (plot, out) });
        }

        const auto last = inPoints.size() - 1;

        for (int b = 0; b < 3; ++b)
        {
            // Each band draws only the stretch of the lines that reaches its strip, a few points
            // past either side: inside the strip that draws what the whole lines draw, with a
            // third of the edges to scan.
            const auto range = bandRange (l, b);
            const auto strip = juce::Rectangle<float> (range.getStart(), plot.getY(), range.getLength(), plot.getHeight())
                                   .getSmallestIntegerContainer();
            constexpr float reach = 8.0f;
            size_t first = 0, end = last;

            while (first + 2 < inPoints.size() && inPoints[first + 2].x < (float) strip.getX() - reach)
                ++first;

            // The indices are unsigned, so end >= 2 has to be checked before end - 2 is used.
            while (end >= 2 && inPoints[end - 2].x > (float) strip.getRight() + reach)
                --end;

            if (end <= first)
                continue;

            juce::Path inLine, outLine;
            inLine.startNewSubPath (inPoints[first]);
            outLine.startNewSubPath (outPoints[first]);

            for (auto i = first + 1; i <= end; ++i)
            {
                inLine.lineTo (inPoints[i]);
                outLine.lineTo (outPoints[i]);
            }

            auto inFill = inLine;

            // Sampling can stop a little short of the last value, so the fill continues level to
            // the plot's right edge.
            if (end == last)
                inFill.lineTo (plot.getRight(), inPoints[end].y);

            inFill.lineTo (end == last ? plot.getRight() : inPoints[end].x, plot.getBottom());
            inFill.lineTo (first == 0 ? plot.getX() : inPoints[first].x, plot.getBottom());
            inFill.closeSubPath();

            auto difference = inLine;

            // Goes along the input line and back along the output line, which encloses the area
            // between them. The decrement inside the condition visits end down to first and stops
            // correctly when first is 0.
            for (auto i = end + 1; i-- > first;)
                difference.lineTo (outPoints[i]);

            difference.closeSubPath();

            // Both lines are outlined once and filled (what a stroke does).
            juce::Path inStroke, outStroke;
            juce::PathStrokeType (1.0f).createStrokedPath (inStroke, inLine);
            juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (outStroke, outLine);

            const auto colour = mbBandColour (b);
            juce::Graphics::ScopedSaveState save (g);
            // The stretches reach past their strip, so the clip keeps one band's colour out of its
            // neighbours. The saved state lifts it again at the end of each round.
            g.reduceClipRegion (strip);
            g.setColour (colour.withAlpha (0.1f * s));
            g.fillPath (inFill);
            g.setColour (colour.withAlpha (0.35f * s));
            g.fillPath (inStroke);
            // One colour for the whole strip, chosen by the band's net change: -6 dB of gain with
            // 2 dB of makeup is -4 and red, while 8 dB of makeup would turn it to the band's
            // colour.
            const auto change = gainDb[(size_t) b] + bands[(size_t) b].makeupDb;
            g.setColour (change < 0.0f ? mbRed.withAlpha (0.38f * s) : colour.withAlpha (0.45f * s));
            g.fillPath (difference);
            g.setColour (juce::Colours::white.withAlpha (0.92f * s));
            g.fillPath (outStroke);
        }
    }

    // Outside the spectrum's condition, so thresholds, words and chips are there before the first
    // spectrum arrives, and on top of it afterwards.
    for (int b = 0; b < 3; ++b)
    {
        const auto range = bandRange (l, b);
        const auto colour = mbBandColour (b);
        const auto y = thresholdY (l, b);
        g.setColour (colour.withAlpha (0.7f * s));
        g.fillRect (juce::Rectangle<float> (range.getStart() + 2.0f, y - 0.6f, juce::jmax (0.0f, range.getLength() - 4.0f), 1.2f));
        paintGrabDot (g, { range.getStart() + 0.5f * range.getLength(), y }, colour, s);

        g.setFont (dynFaceFont (l.mediumFont, true, 0.1f));
        g.setColour (colour.withAlpha (s));
        dynFaceText (g, mbBandWord (b), nameWord (l, b), juce::Justification::centredLeft);

        paintBandChip (g, modeWord (l, b), bands[(size_t) b].up ? "LIFT" : "COMP", colour, hoverMode == b, l.mediumFont,
                       s);
    }

    for (int which = 0; which < 2; ++which)
        paintBandCrossover (g, l.plot, crossoverX (l, which), hzText (which == 0 ? loCrossoverHz : hiCrossoverHz),
                            dragCrossover == which, l.smallFont, s);
}

void MbFaceGraph::paintTowers (juce::Graphics& g, const MbFaceLayout& l)
{
    const float s = enabled ? 1.0f : 0.4f;

    for (int b = 0; b < 3; ++b)
    {
        const auto& well = l.bars[(size_t) b];

        if (well.isEmpty())
            continue;

        const auto gain = gainDb[(size_t) b];
        // Full height is 24 dB, so 12 dB fills half the well and larger changes stay at full
        // height.
        const auto f = juce::jmin (std::abs (gain) / 24.0f, 1.0f);

        if (f > 0.003f)
        {
            const auto inner = well.toFloat().reduced (1.5f);
            const auto h = f * inner.getHeight();
            // Reduction hangs from the top of the well and lift rises from its floor, so the
            // direction shows without the colour.
            const auto bar = gain < 0.0f ? inner.withHeight (h) : inner.withTop (inner.getBottom() - h);
            g.setColour ((gain < 0.0f ? mbRed : mbBandColour (b)).withAlpha (0.85f * s));
            g.fillRoundedRectangle (bar, 1.5f);
        }

        const auto colour = gain > 0.05f ? mbBandColour (b) : gain < -0.05f ? mbRed : PelPalette::textFaint;
        phosphorText (g, grText (gain), l.readouts[(size_t) b], l.bigFont, colour.withAlpha (enabled ? 0.95f : 0.4f),
                      juce::Justification::centred);
    }
}

void MbFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto mode = modeAt (l, e.getPosition());

    // Repaints only when the pointer enters or leaves a chip, not on each move.
    if (mode != hoverMode)
    {
        hoverMode = mode;
        repaint (l.field);
    }

    setMouseCursor (crossoverAt (l, e.position) >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                    : thrHit (l, e.position) >= 0   ? juce::MouseCursor::UpDownResizeCursor
                    : mode >= 0                     ? juce::MouseCursor::PointingHandCursor
                                                    : juce::MouseCursor::NormalCursor);
}

void MbFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverMode != -1)
    {
        hoverMode = -1;
        repaint (layout().field);
    }
}

// Decides what the press controls until mouseUp: one crossover, one threshold or nothing. A press
// on a mode chip starts no drag, even where a line is also in reach, because the switch happens on
// release.
void MbFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();

    if (modeAt (l, e.getPosition()) >= 0)
        return;

    if (const auto which = crossoverAt (l, e.position); which >= 0)
        dragCrossover = which;
    else if (const auto band = thrHit (l, e.position); band >= 0)
    {
        dragBand = band;
        // The start position and value are kept because a threshold moves relative to them; the
        // line doesn't jump to the pointer when it is grabbed slightly off centre.
        dragStartY = e.position.y;
        dragStartThresholdDb = bands[(size_t) band].thresholdDb;
    }
    else
        return;

    repaint();
}

void MbFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = layout().plot;

    if (dragCrossover >= 0)
    {
        // A plot this narrow gives no useful frequency per pixel, so the crossover stays where it
        // is.
        if (plot.getWidth() < 8)
            return;

        (dragCrossover == 0 ? loCrossoverHz : hiCrossoverHz) =
            bandCrossoverDragged (plot, dragCrossover, e.position.x, loCrossoverHz, hiCrossoverHz);
        const double value = dragCrossover == 0 ? loCrossoverHz : hiCrossoverHz;

        if (onCrossover)
            onCrossover (dragCrossover, value, false);

        repaint();
    }
    else if (dragBand >= 0)
    {
        if (plot.getHeight() < 16)
            return;

        // Builds the parameter's name from band and suffix, such as "low_threshold_db" for band 0,
        // to look up its range.
        const auto key = juce::String (mbPrefixes[dragBand]) + "threshold_db";
        const auto [lo, hi] = deviceParamRange ("mb_comp", key, -60.0, 0.0);
        // The plot's height is worth 60 dB, and up is louder. From -24 dB, a drag of 50 px up in a
        // plot 200 px high adds 15 dB and gives -9 dB, which is then limited to the range.
        // Measuring from the start and not from the last event keeps rounding from adding up.
        const auto value = juce::jlimit (lo, hi, (double) dragStartThresholdDb
                                                     + (double) (dragStartY - e.position.y) / plot.getHeight() * 60.0);
        bands[(size_t) dragBand].thresholdDb = (float) value;

        if (onThreshold)
            onThreshold (dragBand, value, false);

        repaint();
    }
}

// Ends a drag by reporting the value once more with true as the final flag. The drag index is
// cleared before the callback runs, so code called from there finds no drag in progress.
void MbFaceGraph::mouseUp (const juce::MouseEvent& e)
{
    if (dragCrossover >= 0)
    {
        const auto which = dragCrossover;
        dragCrossover = -1;

        if (onCrossover)
            onCrossover (which, which == 0 ? loCrossoverHz : hiCrossoverHz, true);
    }
    else if (dragBand >= 0)
    {
        const auto band = dragBand;
        dragBand = -1;

        if (onThreshold)
            onThreshold (band, bands[(size_t) band].thresholdDb, true);
    }
    else if (! e.mouseWasDraggedSinceMouseDown())
    {
        if (const auto band = modeAt (layout(), e.getPosition()); band >= 0)
        {
            auto& up = bands[(size_t) band].up;
            up = ! up;

            if (onMode)
                onMode (band, up);
        }
    }

    repaint();
}

// Puts a crossover or threshold back to its default and reports it as a finished edit; other
// places call onZoom. The defaults 150 Hz, 2 kHz and -24 dB also appear in tooltipAt's texts, so
// both have to change together.
void MbFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();

    if (const auto which = crossoverAt (l, e.position); which >= 0)
    {
        auto& hz = which == 0 ? loCrossoverHz : hiCrossoverHz;
        hz = which == 0 ? 150.0f : 2000.0f;

        if (onCrossover)
            onCrossover (which, hz, true);

        repaint();
    }
    else if (const auto band = thrHit (l, e.position); band >= 0)
    {
        bands[(size_t) band].thresholdDb = -24.0f;

        if (onThreshold)
            onThreshold (band, -24.0, true);

        repaint();
    }
    else if (onZoom)
        onZoom();
}

// The face takes the mouse where it has a control or a tooltip and leaves the rest, such as the
// deck's knobs, to what lies behind. Giving an area a tooltip in tooltipAt therefore also makes it
// catch clicks.
bool MbFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);
    return modeAt (l, p) >= 0 || crossoverAt (l, p.toFloat()) >= 0 || thrHit (l, p.toFloat()) >= 0
           || tooltipAt (p).isNotEmpty();
}
}
