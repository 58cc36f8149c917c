/*
 * Lays out, paints and edits the three-band saturation face. satFaceLayout derives the rectangles
 * from the bounds, and painting, hit testing and tooltips go through it, so what is drawn and what
 * can be grabbed stay in step. setLive feeds the held levels; paint then brings each band's gain,
 * harmonics and THD up to date through refreshBand before drawing them over a cached background.
 * Mouse edits change the face's own fields first and then report through the callbacks, with the
 * last argument false while dragging and true when the edit is finished.
 */
#include "SatFaceGraph.h"

#include "BandFaceParts.h"
#include "DynamicsFaceParts.h"
#include "FacePainters.h"
#include "MbFaceGraph.h"
#include "SatCurve.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChainFilters.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace devicegraphs
{

namespace
{
    const juce::Colour satBandWell { 0xff0a0d0c };
    // Indexed by band, low to high. mouseDrag joins one of these to "drive_db" to look up that
    // band's drive range, so the order must match the bands array.
    const char* const satBandPrefixes[] = { "low_", "mid_", "high_" };

    int satBandRound (double v) { return (int) std::lround (v); }

    // Rounds up, so a rectangle of this width is not a fraction of a pixel narrower than its text.
    int satBandTextWidth (const juce::Font& font, const juce::String& text)
    {
        return (int) std::ceil (font.getStringWidthFloat (text));
    }

    // Brings a character into the range of satchar::kCurve before it is used as an index, so a
    // value out of range picks the first or last curve rather than reading past the table.
    int satBandCharacter (int character) { return juce::jlimit (0, satchar::kCurves - 1, character); }

    juce::String satBandDash() { return juce::String (juce::CharPointer_UTF8 ("\xe2\x80\x93")); }
}

// Splits the bounds into the field on the left, the meter card on the right and, with the deck on,
// a strip of knobs below both. Sizes scale with the height H inside fixed limits. Nearly every
// piece is taken as the smaller of its wish and what is left, so a tiny face shrinks pieces to
// zero instead of giving negative sizes. At 600 x 300 the pad is 9, the gap 7 and the meter card
// 126 wide.
SatFaceLayout satFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn, bool cards)
{
    // The flag has no effect on any rectangle.
    juce::ignoreUnused (cards);
    SatFaceLayout l;
    l.deckOn = deckOn;
    const int W = bounds.getWidth(), H = bounds.getHeight();
    // A height under 220 forces tier 0 whatever the width. Above that, tier 2 needs both hero and
    // 560 px, and a hero face between 440 and 559 px wide gets tier 1, the same as a plain one.
    l.tier = H < 220 ? 0 : (hero && W >= 560 ? 2 : (W >= 440 ? 1 : 0));

    const int pad = juce::jlimit (6, 12, satBandRound (0.03 * H));
    const int gap = juce::jlimit (4, 10, satBandRound (0.022 * H));
    const int x0 = bounds.getX() + pad, y0 = bounds.getY() + pad;
    const int IW = juce::jmax (W - 2 * pad, 0), IH = juce::jmax (H - 2 * pad, 0);
    const int MW = std::min ({ juce::jmax (satBandRound (0.42 * H), 84), IW / 4, 200 });
    const int m = juce::jmin (IW, MW);
    int HA = IH;

    if (deckOn)
    {
        // Nine knobs, three for each band, share the width left of the meter card, so each gets a
        // ninth of it less 22 px. At 600 x 300 that is 449 / 9 - 22 = 27, which wins over the 45
        // px the height would allow.
        l.deckKnob = juce::jlimit (20, 72, juce::jmin (juce::jmax (satBandRound (0.15 * H), 26), (IW - gap - MW) / 9 - 22));
        l.deckValueHeight = juce::jlimit (16, 30, satBandRound (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, satBandRound (0.04 * H));
        const int D = juce::jmin (IH, l.deckKnob + l.deckValueHeight + l.deckCaptionHeight + 4);
        const int deckY = y0 + IH - D;
        // The cards above give up the deck's height and then the gap, or as much of the gap as
        // still fits. At 600 x 300 with the deck on, 282 - 61 - 7 leaves 214.
        HA = (IH - D) - juce::jmin (IH - D, gap);

        l.otherDeck = { x0 + IW - m, deckY, m, D };
        const int rest = IW - m;
        // The three band decks together are as wide as the field above them. The high deck takes
        // what integer division leaves over: 449 px splits into 149, 149 and 151.
        const int split = rest - juce::jmin (rest, gap);
        const int low = split / 3;
        const int mid = juce::jmin (split - low, split / 3);
        l.lowDeck = { x0, deckY, low, D };
        l.midDeck = { x0 + low, deckY, mid, D };
        l.highDeck = { x0 + low + mid, deckY, split - low - mid, D };
    }

    l.meterCard = { x0 + IW - m, y0, m, HA };
    l.field = { x0, y0, IW - m - juce::jmin (IW - m, gap), HA };

    l.smallFont = juce::jlimit (7.5f, 11.0f, 0.024f * (float) H);
    l.mediumFont = juce::jlimit (8.0f, 13.0f, 0.032f * (float) H);
    l.bigFont = juce::jlimit (10.0f, 34.0f, 0.07f * (float) H);

    const int ins = juce::jlimit (4, 10, satBandRound (0.03 * H));
    const int fiw = juce::jmax (l.field.getWidth() - 2 * ins, 0);
    const int fih = juce::jmax (HA - 2 * ins, 0);
    // The field's height is handed out from here in order: the word row, the THD row, a small gap,
    // the margin under the plot, and the plot last. When space runs out the plot is therefore the
    // first to vanish, and the words stay longest.
    const int WH = std::min ({ juce::jmax (satBandRound (0.075 * H), 15), fih, 30 });
    const int r1 = fih - WH;
    const int TH = juce::jmin (r1, satBandRound (1.2 * l.bigFont));
    const int r2 = r1 - TH;
    const int g2 = juce::jmin (r2, gap / 2);
    const int r3 = r2 - g2;
    const int BM = juce::jmin (r3, satBandRound (1.6 * l.smallFont));
    // Room kept free to the left of the plot. The word and THD rows start at the same x as the
    // plot, so the words line up with the bands below them.
    const int LM = juce::jmin (fiw, satBandRound (2.6 * l.smallFont));
    const int px = l.field.getX() + ins + LM;
    const int fy = l.field.getY() + ins;
    l.wordRow = { px, fy, juce::jmax (fiw - LM, 0), WH };
    l.thdRow = { px, fy + WH, juce::jmax (fiw - LM, 0), TH };
    l.plot = { px, fy + WH + TH + g2, fiw - LM, r3 - BM };

    const int ix = l.meterCard.getX() + ins, iy = l.meterCard.getY() + ins;
    const int miw = juce::jmax (m - 2 * ins, 0), mih = juce::jmax (HA - 2 * ins, 0);
    // Each meter gets half of the card's inner width. The output's rectangles are the input's
    // moved right by this amount, so a change to the input column carries over to the output.
    const int cw = miw / 2;
    const int vh = juce::jmin (mih, satBandRound (1.2 * l.bigFont));
    const int chh = juce::jmin (mih - vh, juce::jmax (satBandRound (1.6 * l.smallFont), 10));
    const int bh = mih - vh - chh;
    const int bw = juce::jlimit (6, 30, satBandRound (0.42 * cw));
    const int bg = juce::jmin (bh, gap / 2);
    l.inValue = { ix, iy, cw, vh };
    l.inBar = { ix + (cw - bw) / 2, iy + vh + bg, bw, bh - bg };
    l.inCaption = { ix, iy + vh + bh, cw, chh };
    l.outValue = l.inValue.translated (cw, 0);
    l.outBar = l.inBar.translated (cw, 0);
    l.outCaption = l.inCaption.translated (cw, 0);
    return l;
}

// Being opaque, the component must cover all its pixels in paint, because JUCE does not draw what
// lies behind it; the background image spans the full bounds for that reason. Child components get
// no clicks, so the mouse handlers here receive them.
SatFaceGraph::SatFaceGraph()
{
    ownDeckTexts = true;
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
}

SatFaceLayout SatFaceGraph::layout() const
{
    return satFaceLayout (getLocalBounds(), hero, deckOn, cards);
}

// Clearing the key makes the next paint rebuild the background. An unchanged value returns early
// and costs no repaint.
void SatFaceGraph::setHero (bool newHero)
{
    if (newHero == hero)
        return;

    hero = newHero;
    backgroundKey = {};
    repaint();
}

juce::String SatFaceGraph::hzText (double hz) { return devicegraphs::hzText (hz); }

// Takes a ratio, not a percentage, and shows one decimal only below 10 %: 0.034 gives "3.4 %" and
// 0.25 gives "25 %".
juce::String SatFaceGraph::thdText (float ratio)
{
    const auto percent = 100.0 * ratio;
    return (percent < 10.0 ? juce::String (percent, 1) : juce::String (satBandRound (percent))) + " %";
}

float SatFaceGraph::crossoverX (const SatFaceLayout& l, int which) const
{
    return freqAxisX (l.plot.toFloat(), which == 0 ? loCrossoverHz : hiCrossoverHz);
}

// The plot's height stands for 60 dB, with 0 at the top. Depth is the drive plus the curve's own
// offset, so changing the character moves the knee even at the same drive. A depth of 12 dB lies a
// fifth of the way down; depths outside 0 to 60 stay on the plot's edge.
float SatFaceGraph::kneeY (const SatFaceLayout& l, int band) const
{
    const auto& b = bands[(size_t) juce::jlimit (0, 2, band)];
    const auto depth = (double) b.drive + satchar::kCurve[satBandCharacter (b.character)].offsetDb;
    return (float) l.plot.getY() + (float) l.plot.getHeight() * (float) (juce::jlimit (0.0, 60.0, depth) / 60.0);
}

// The right ends are held at or beyond the left ends, so crossovers that meet or swap give an
// empty span rather than a negative one.
juce::Range<float> SatFaceGraph::bandSpan (const SatFaceLayout& l, int band) const
{
    const auto lo = crossoverX (l, 0);
    const auto hi = crossoverX (l, 1);

    if (band == 0)
        return { (float) l.plot.getX(), lo };

    if (band == 1)
        return { lo, juce::jmax (lo, hi) };

    return { hi, juce::jmax (hi, (float) l.plot.getRight()) };
}

// Calls curveWord for the band to the left, which in turn calls this for that band; the chain ends
// at band 0. A band's name starts just right of its crossover, unless the previous band's chip
// reaches further, in which case it is pushed right so the words do not overlap on narrow bands.
juce::Rectangle<int> SatFaceGraph::nameWord (const SatFaceLayout& l, int band) const
{
    const auto font = dynFaceFont (l.mediumFont, true, 0.1f);
    int x = l.plot.getX() + 3;

    if (band > 0)
        x = juce::jmax (curveWord (l, band - 1).getRight() + 4, (int) crossoverX (l, band - 1) + 3);

    const auto w = satBandTextWidth (font, mbBandWord (band)) + (int) (0.8f * l.mediumFont);
    return { x, l.wordRow.getY(), w, l.wordRow.getHeight() };
}

juce::Rectangle<int> SatFaceGraph::curveWord (const SatFaceLayout& l, int band) const
{
    const auto name = nameWord (l, band);
    const auto font = dynFaceFont (0.95f * l.mediumFont, true, 0.1f);
    // Measured on one fixed word and not on the current character, so clicking through the
    // characters neither resizes the chip nor shifts the names to its right.
    const auto w = satBandTextWidth (font, "HEAVY") + (int) (1.6f * l.mediumFont);
    return { name.getRight(), name.getY() + 1, w, name.getHeight() - 2 };
}

// Runs from the band's name to just before the next crossover, but at least to the end of its
// chip, so a narrow band still has room for its reading. The high band has no crossover after it
// and runs to the end of the row.
juce::Rectangle<int> SatFaceGraph::thdZone (const SatFaceLayout& l, int band) const
{
    const auto x = nameWord (l, band).getX();
    const auto end = band < 2 ? juce::jmax ((int) crossoverX (l, band) - 3, curveWord (l, band).getRight())
                              : l.thdRow.getRight();
    return { x, l.thdRow.getY(), juce::jmax (0, end - x), l.thdRow.getHeight() };
}

int SatFaceGraph::wordAt (const SatFaceLayout& l, juce::Point<int> p) const
{
    for (int b = 0; b < 3; ++b)
        if (curveWord (l, b).contains (p))
            return b;

    return -1;
}

int SatFaceGraph::crossoverAt (const SatFaceLayout& l, juce::Point<float> p) const
{
    return bandCrossoverAt (l.plot, p, crossoverX (l, 0), crossoverX (l, 1));
}

// The pointer's x picks the band and only its height is compared with the knee, so the knee can be
// grabbed anywhere along the band and not just at its dot.
int SatFaceGraph::kneeHit (const SatFaceLayout& l, juce::Point<float> p) const
{
    // The 6 px above and below keep a knee that sits on the plot's edge, as at a depth of 0 dB,
    // easy to grab from both sides.
    if (! l.plot.toFloat().expanded (0.0f, 6.0f).contains (p))
        return -1;

    const auto band = bandAtX (l.plot, p.x, loCrossoverHz, hiCrossoverHz);
    return std::abs (p.y - kneeY (l, band)) < bandGrabTolerance (l.plot) ? band : -1;
}

// Tests the small draggable targets before the larger zones, since the plot contains the
// crossovers and knees and would otherwise answer for them. hitTest also relies on the empty
// result, so giving a new area a tip makes it catch the mouse too.
juce::String SatFaceGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();
    const auto pf = p.toFloat();

    if (const auto band = wordAt (l, p); band >= 0)
        return juce::String (mbBandWord (band))
               + " character\nSOFT rounds the peaks, TAPE adds a tape tone, TUBE adds even harmonics (warmth), HEAVY "
                 "squashes hard. Click for the next one.";

    // The resting frequencies named here are the ones mouseDoubleClick sets; the two have to
    // change together.
    if (const auto which = crossoverAt (l, pf); which >= 0)
        return juce::String (which == 0 ? "Low crossover" : "High crossover")
               + "\nWhere the bands split. Drag; double-click for " + (which == 0 ? "150 Hz." : "2 kHz.");

    if (const auto band = kneeHit (l, pf); band >= 0)
        return juce::String (mbBandWord (band))
               + " knee\nThe level this band's curve starts to bend at. Drag down for more drive; double-click for none.";

    for (int b = 0; b < 3; ++b)
        if (thdZone (l, b).contains (p))
            return juce::String (mbBandWord (b))
                   + " THD\nHow much of the band's sound is harmonics the curve added, at the band's level right now.";

    if (l.inBar.expanded (l.inBar.getWidth(), 0).contains (p) || l.inValue.contains (p))
        return "IN\nThe device's input peak.";

    if (l.outBar.expanded (l.outBar.getWidth(), 0).contains (p) || l.outValue.contains (p))
        return "OUT\nThe device's output peak: each band driven, at its level and mix, summed.";

    if (l.plot.contains (p))
        return "The spectrum in (the fill) and out (each band's line), and the harmonics each band adds, drawn where "
               "they land.";

    return {};
}

juce::String SatFaceGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String SatFaceGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

// Without the deck there are no slots. With it, each band gets the same three parameters in its
// own rectangle, and both the cached boxes and the live values in paint are drawn from this list.
juce::Array<FaceSlot> SatFaceGraph::faceSlots() const
{
    if (! deckOn)
        return {};

    const auto l = layout();
    return bandDeckSlots (*this, { "drive_db", "mix", "output_db" }, { l.lowDeck, l.midDeck, l.highDeck }, l.otherDeck,
                          l.deckKnob, l.deckCaptionHeight, l.deckValueHeight);
}

// bandLevels must point to at least three values. The held levels keep the order low, mid, high,
// input, output, which refreshBand and paintMeters index directly. As an example, a hold at -10 dB
// with a level of -30 goes to -11.8, while a level of -5 lifts it to -5 at once.
void SatFaceGraph::setLive (const float* bandLevels, float inDb, float outDb)
{
    // Each hold jumps up at once and falls 1.8 dB per update, starting afresh below -110 dB.
    // A disabled device's holds all fall to -120 and stay there: restarting the input and
    // output holds from the live levels would bring them back up every sixty updates.
    const float levels[] = { bandLevels[0], bandLevels[1], bandLevels[2], inDb, outDb };

    for (size_t i = 0; i < held.size(); ++i)
    {
        auto& h = held[i];

        if (enabled)
            h = juce::jmax ((h < -110.0f ? levels[i] : h) - 1.8f, levels[i]);
        else
            h = h < -110.0f ? -120.0f : juce::jmax (h - 1.8f, -120.0f);
    }

    // The output's hold is not part of this test. After the last loud update three quiet ones
    // still repaint, so the falling levels get drawn, and from the fourth on the face stays idle
    // until something is loud again.
    const bool loud = held[0] > -59.0f || held[1] > -59.0f || held[2] > -59.0f || held[3] > -59.0f;

    if (loud)
        quietUpdates = 0;
    else if (quietUpdates++ > 2)
        return;

    const auto l = layout();
    repaint (l.field);
    repaint (l.meterCard);
}

// Works out, for a sine at the band's held level, the gain of its fundamental and the harmonics
// the curve adds. The analysis is repeated only when a rounded setting changes, since paint calls
// this for each band on every repaint.
void SatFaceGraph::refreshBand (int k)
{
    const auto& b = bands[(size_t) k];
    const auto level = held[(size_t) k];
    const auto character = satBandCharacter (b.character);
    // Each setting is cut to steps: a quarter dB for drive, 1 dB for level and 0.4 dB for output.
    // Smaller moves keep the previous result.
    const int driveKey = juce::jlimit (0, 96, (int) (4.0f * b.drive));
    const int levelKey = juce::jlimit (0, 200, (int) (level + 120.0f));
    const int outputKey = juce::jlimit (0, 63, (int) ((b.output + 12.0f) * 2.5f));
    // Packs the settings into separate bits: output in the lowest 6, level in the next 8, drive in
    // 7 and the character on top. The limits above keep each within its field. Drive 6 dB (24),
    // character 1, level -20 dB (100) and output 0 dB (30) give 2496798. Widening a limit means
    // moving the shifts as well.
    const int key = (((driveKey << 8) | (character << 15) | levelKey) << 6) | outputKey;
    // One number stands for both mixes. A 0.01 step of the band's mix moves it by 1.01, more than
    // the device mix's whole span from 0 to 1, so pairs set in whole percents do not collide.
    const float mixKey = b.mix * 101.0f + mix;

    if (key == recomputeKey[(size_t) k] && mixKey == recomputeMixKey[(size_t) k])
        return;

    recomputeKey[(size_t) k] = key;
    recomputeMixKey[(size_t) k] = mixKey;
    ++bandAnalyses;

    const double A = std::pow (10.0, juce::jlimit (-90.0, 0.0, (double) level) / 20.0);
    double X[8] {};
    satSpectrumAt (character, b.drive, A, X);

    // The floor keeps the divisions by the fundamental below finite when the curve gives next to
    // nothing.
    const double fund = std::max (2.0 * X[1] / 256.0, 1.0e-12);
    // The gain the fundamental gets through the curve and the band's output, before any mixing.
    const double P = std::pow (10.0, b.output / 20.0) * fund / A;
    const double mb = b.mix, mg = mix;
    // Blends that gain with the dry signal twice, first by the band's mix and then by the
    // device's, dry counting as a gain of 1. With P = 2, a band mix of 0.5 and a device mix of 1
    // this is 1.5, about +3.5 dB.
    const double U = mg * (mb * P + 1.0 - mb) + 1.0 - mg;
    bandGain[(size_t) k] = (float) (20.0 * std::log10 (std::max (U, 1.0e-6)));

    // The driven part's share of the mixed fundamental. Harmonics exist only in the driven part,
    // so dry signal dilutes them: in the example above the share is 2 * 0.5 / 1.5 = 0.67, and a
    // harmonic at 3 % of the curve's fundamental counts as 2 %.
    const double W = P * mb * mg / std::max (U, 1.0e-9);
    double sum = 0.0;

    for (int h = 2; h <= 7; ++h)
    {
        const double ratio = W * (2.0 * X[h] / 256.0) / fund;
        // Stored in dB relative to the mixed fundamental, which is why paintField adds bandGain to
        // get the level to draw. The floor puts an absent harmonic at -140 dB instead of minus
        // infinity.
        harmonics[(size_t) k][(size_t) h - 2] = (float) (20.0 * std::log10 (std::max (ratio, 1.0e-7)));
        sum += ratio * ratio;
    }

    // The root of the summed squares, as a ratio: harmonics of 0.03 and 0.04 give 0.05, shown as
    // "5.0 %".
    thd[(size_t) k] = (float) std::sqrt (sum);
}

juce::String SatFaceGraph::cacheKey (float scale) const
{
    return bandFaceCacheKey (getLocalBounds(), enabled, *this, scale);
}

// Draws the parts that do not move with the sound or the mouse into an image at physical pixel
// size. What is drawn here has to depend only on things cacheKey covers, or clear backgroundKey
// when it changes as setHero does; otherwise the old picture stays up.
void SatFaceGraph::rebuildBackground (const SatFaceLayout& l, float scale)
{
    const float s = enabled ? 1.0f : 0.4f;
    background = juce::Image (juce::Image::ARGB, juce::jmax (1, satBandRound (scale * (float) getWidth())),
                              juce::jmax (1, satBandRound (scale * (float) getHeight())), true);
    juce::Graphics g (background);
    // From here drawing uses the component's own coordinates, so the layout's rectangles apply
    // unchanged at any display scale.
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);
    paintGlassCard (g, l.field);
    paintGlassCard (g, l.meterCard);

    if (l.plot.getWidth() > 16 && l.plot.getHeight() > 16)
        paintBandPlotGrid (g, l.plot, l.smallFont, s);

    const std::pair<juce::Rectangle<int>, juce::Rectangle<int>> meters[] = { { l.inBar, l.inCaption },
                                                                             { l.outBar, l.outCaption } };
    const char* const captions[] = { "IN", "OUT" };

    for (size_t i = 0; i < 2; ++i)
    {
        const auto well = meters[i].first.toFloat();

        if (! well.isEmpty())
        {
            g.setColour (satBandWell);
            g.fillRoundedRectangle (well, 2.0f);
            g.setColour (PelPalette::border);
            g.drawRoundedRectangle (well.expanded (0.5f), 2.0f, 1.0f);
        }

        g.setFont (dynFaceFont (l.smallFont, true, 0.12f));
        g.setColour (facecolours::pale.withAlpha (0.6f * s));
        dynFaceText (g, captions[i], meters[i].second, juce::Justification::centred);
    }

    paintFaceSlotBoxes (g, *this, faceSlots());
    ++backgroundBuilds;
}

// Works from back to front: the cached background, the field, the meters, the slot values, and the
// tag of a running drag on top.
void SatFaceGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const auto scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());
    const auto key = cacheKey (scale);

    if (! background.isValid() || backgroundKey != key)
    {
        rebuildBackground (l, scale);
        backgroundKey = key;
    }

    // The image holds physical pixels, so on a scaled display it is shrunk by the same factor and
    // lands pixel for pixel.
    if (scale == 1.0f)
        g.drawImageAt (background, 0, 0);
    else
        g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / scale));

    // Has to come before paintField, which reads the gains, harmonics and THD worked out here.
    for (int b = 0; b < 3; ++b)
        refreshBand (b);

    const float alpha = enabled ? 1.0f : 0.4f;
    paintField (g, l, alpha);
    paintMeters (g, l, alpha);
    paintFaceSlotValues (g, *this, faceSlots(), enabled);

    if (kneeDragBand >= 0)
    {
        const auto span = bandSpan (l, kneeDragBand);
        paintDragTag (g, { span.getStart() + 0.5f * span.getLength(), kneeY (l, kneeDragBand) },
                      juce::String (mbBandWord (kneeDragBand)) + " DRIVE "
                          + juce::String (bands[(size_t) kneeDragBand].drive, 1) + " dB");
    }

    if (crossoverDrag >= 0)
        paintDragTag (g, { crossoverX (l, crossoverDrag), (float) l.plot.getCentreY() },
                      juce::String (crossoverDrag == 0 ? "LOW / MID " : "MID / HIGH ")
                          + hzText (crossoverDrag == 0 ? loCrossoverHz : hiCrossoverHz));
}

void SatFaceGraph::paintField (juce::Graphics& g, const SatFaceLayout& l, float s) const
{
    if (l.plot.getWidth() < 16 || l.plot.getHeight() < 16)
        return;

    const auto plot = l.plot.toFloat();
    const auto n = spectrum.size();

    if (n >= 2)
    {
        // Thins the spectrum to about one point per pixel, with 480 as the widest width counted:
        // 1024 points on a 400 px plot are read in steps of 2.
        const int step = juce::jmax (n / juce::jlimit (24, 480, l.plot.getWidth()), 1);
        juce::Path inLine, outLine;
        float firstX = plot.getX();

        for (int i = 0; i < n; i += step)
        {
            const auto t = (double) i / (n - 1);
            const auto x = plot.getX() + (float) t * plot.getWidth();
            // The spectrum's points are taken as evenly spaced on a log axis over three decades,
            // from 20 Hz at the first to 20 kHz at the last. The middle point stands for about 632
            // Hz.
            const auto f = juce::jmax (20.0 * std::pow (10.0, 3.0 * juce::jmin (t, 1.0)), 20.0);
            const auto weights = bandWeights (f, loCrossoverHz, hiCrossoverHz);
            const auto in = spectrum.getUnchecked (i);
            auto out = in;

            // The output line is a prediction: the input plus the band gains in dB, weighted by
            // how much each band takes at this frequency, so the line bends gradually around a
            // crossover.
            for (size_t b = 0; b < 3; ++b)
                out += weights[b] * bandGain[b];

            const juce::Point<float> pin (x, bandLevelY (plot, in)), pout (x, bandLevelY (plot, out));

            if (i == 0)
            {
                firstX = x;
                inLine.startNewSubPath (pin);
                outLine.startNewSubPath (pout);
            }
            else
            {
                inLine.lineTo (pin);
                outLine.lineTo (pout);
            }
        }

        auto inFill = inLine;
        inFill.lineTo (plot.getRight(), plot.getBottom());
        inFill.lineTo (firstX, plot.getBottom());
        inFill.closeSubPath();

        // Both lines are outlined once and filled per band, which draws what a stroke per band
        // would without outlining the same line three times.
        juce::Path inStroke, outStroke;
        juce::PathStrokeType (1.0f).createStrokedPath (inStroke, inLine);
        juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
            .createStrokedPath (outStroke, outLine);

        for (int b = 0; b < 3; ++b)
        {
            const auto span = bandSpan (l, b);
            const auto colour = mbBandColour (b);
            // Restores the clip at the end of each pass. Without it the next band's clip would be
            // cut down to the one before, and little or nothing of that band would show.
            juce::Graphics::ScopedSaveState save (g);
            g.reduceClipRegion (juce::Rectangle<float> (span.getStart(), plot.getY(), span.getLength(), plot.getHeight())
                                    .getSmallestIntegerContainer());
            g.setColour (colour.withAlpha (0.1f * s));
            g.fillPath (inFill);
            g.setColour (colour.withAlpha (0.3f * s));
            g.fillPath (inStroke);
            g.setColour (colour.withAlpha (0.95f * s));
            g.fillPath (outStroke);
        }
    }

    const auto mw = juce::jlimit (2.0f, 6.0f, 0.005f * plot.getWidth());
    // The outer bands have no crossover on one side, so 40 Hz and 16 kHz stand in as their ends
    // when the centre is found.
    const double edges[3][2] = { { 40.0, loCrossoverHz }, { loCrossoverHz, hiCrossoverHz }, { hiCrossoverHz, 16000.0 } };

    for (int b = 0; b < 3; ++b)
    {
        const auto colour = mbBandColour (b);
        const auto lower = edges[b][0], upper = edges[b][1];
        // The geometric mean is the middle of the band on a log axis. With a crossover at 2 kHz
        // the high band's centre is about 5657 Hz, so its 2nd and 3rd harmonics are drawn at about
        // 11.3 and 17 kHz, and the 4th is past the axis.
        const auto centre = std::sqrt (juce::jmax (lower, 40.0) * juce::jmax (upper, lower));
        // The level assumed for the fundamental while there is no spectrum to read it from.
        float spectrumDb = -24.0f;

        if (n >= 2)
        {
            // The inverse of the frequency formula above, giving a fractional index to interpolate
            // at. Stopping at n - 2 keeps the right neighbour inside the array when the centre
            // falls on the last point.
            const auto at = juce::jlimit (0.0, 1.0, std::log10 (juce::jmin (centre, 20000.0) / 20.0) / 3.0) * (n - 1);
            const auto i0 = juce::jmin ((int) at, n - 2);
            const auto frac = (float) (at - i0);
            spectrumDb = spectrum.getUnchecked (i0) + frac * (spectrum.getUnchecked (i0 + 1) - spectrum.getUnchecked (i0));
        }

        for (int h = 0; h < 6; ++h)
        {
            const auto hz = centre * (h + 2);

            if (hz >= 20000.0)
                break;

            const auto level = spectrumDb + bandGain[(size_t) b] + harmonics[(size_t) b][(size_t) h];

            // Moves on rather than stopping, because a later harmonic can be louder than this one.
            // The frequency test above can stop, since the frequencies only rise.
            if (level <= -60.0f)
                continue;

            const auto top = bandLevelY (plot, level);
            // h counts from the 2nd harmonic, so an even h is an even harmonic and gets the
            // stronger colour.
            g.setColour (colour.withAlpha (s * (h % 2 == 0 ? 0.95f : 0.6f)));
            g.fillRoundedRectangle ({ freqAxisX (plot, hz) - 0.5f * mw, top, mw, plot.getBottom() - top }, 1.0f);
        }
    }

    // A pass of its own after the harmonics, so no band's bars cover another band's knee or words.
    for (int b = 0; b < 3; ++b)
    {
        const auto span = bandSpan (l, b);
        const auto colour = mbBandColour (b);
        const auto y = kneeY (l, b);
        g.setColour (colour.withAlpha (0.7f * s));
        g.fillRect (juce::Rectangle<float> (span.getStart() + 2.0f, y - 0.6f, juce::jmax (0.0f, span.getLength() - 4.0f), 1.2f));
        paintGrabDot (g, { span.getStart() + 0.5f * span.getLength(), y }, colour, s);

        g.setFont (dynFaceFont (l.mediumFont, true, 0.1f));
        g.setColour (colour.withAlpha (s));
        dynFaceText (g, mbBandWord (b), nameWord (l, b), juce::Justification::centredLeft);
        paintBandChip (g, curveWord (l, b), satCharacterWord (bands[(size_t) b].character), colour, hoverWord == b,
                       l.mediumFont, s);
        phosphorText (g, thdText (thd[(size_t) b]), thdZone (l, b), l.bigFont,
                      facecolours::pale.withAlpha (enabled ? 0.95f : 0.4f), juce::Justification::centredLeft);
    }

    for (int which = 0; which < 2; ++which)
        paintBandCrossover (g, l.plot, crossoverX (l, which), hzText (which == 0 ? loCrossoverHz : hiCrossoverHz),
                            crossoverDrag == which, l.smallFont, s);
}

// The bars cover the top 48 dB, so -12 dB fills three quarters. The numbers go further down, to
// -100 dB, before a dash takes their place.
void SatFaceGraph::paintMeters (juce::Graphics& g, const SatFaceLayout& l, float s) const
{
    const struct
    {
        float level;
        juce::Rectangle<int> bar, value;
        float fill;
    } meters[] = { { held[3], l.inBar, l.inValue, 0.45f }, { held[4], l.outBar, l.outValue, 0.85f } };

    for (const auto& m : meters)
    {
        const auto q = juce::jlimit (0.0f, 1.0f, (m.level + 48.0f) / 48.0f);

        if (q > 0.003f && ! m.bar.isEmpty())
        {
            const auto inner = m.bar.toFloat().reduced (1.5f);
            g.setColour (facecolours::pale.withAlpha (m.fill * s));
            g.fillRoundedRectangle (inner.withTop (inner.getBottom() - q * inner.getHeight()), 1.5f);
        }

        phosphorText (g, m.level > -100.0f ? juce::String (m.level, 1) : satBandDash(), m.value, 0.8f * l.bigFont,
                      facecolours::pale.withAlpha (enabled ? 0.95f : 0.4f), juce::Justification::centred);
    }
}

void SatFaceGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    const auto word = wordAt (l, e.getPosition());

    // Repaints only when the hovered word changes, so plain mouse movement over the face costs no
    // drawing.
    if (word != hoverWord)
    {
        hoverWord = word;
        repaint (l.field);
    }

    setMouseCursor (crossoverAt (l, e.position) >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                    : kneeHit (l, e.position) >= 0   ? juce::MouseCursor::UpDownResizeCursor
                    : word >= 0                      ? juce::MouseCursor::PointingHandCursor
                                                     : juce::MouseCursor::NormalCursor);
}

void SatFaceGraph::mouseExit (const juce::MouseEvent&)
{
    setMouseCursor (juce::MouseCursor::NormalCursor);

    if (hoverWord != -1)
    {
        hoverWord = -1;
        repaint (layout().field);
    }
}

// Starts at most one drag. A press on a character word starts none, which leaves it for mouseUp to
// treat as a click.
void SatFaceGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();

    if (wordAt (l, e.getPosition()) >= 0)
        return;

    if (const auto which = crossoverAt (l, e.position); which >= 0)
        crossoverDrag = which;
    else if (const auto band = kneeHit (l, e.position); band >= 0)
    {
        kneeDragBand = band;
        // Both the height and the drive at the press are kept, so the knee moves by the distance
        // dragged and does not jump to the pointer.
        dragStartY = e.position.y;
        dragStartDrive = bands[(size_t) band].drive;
    }
    else
        return;

    repaint();
}

void SatFaceGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto plot = layout().plot;

    if (crossoverDrag >= 0)
    {
        if (plot.getWidth() < 8)
            return;

        auto& hz = crossoverDrag == 0 ? loCrossoverHz : hiCrossoverHz;
        // Written to the field before the callback runs, so the line, its label and the reported
        // value agree.
        hz = bandCrossoverDragged (plot, crossoverDrag, e.position.x, loCrossoverHz, hiCrossoverHz);

        if (onCrossover)
            onCrossover (crossoverDrag, hz, false);

        repaint();
    }
    else if (kneeDragBand >= 0)
    {
        if (plot.getHeight() < 16)
            return;

        const auto [lo, hi] =
            deviceParamRange ("saturation", juce::String (satBandPrefixes[kneeDragBand]) + "drive_db", 0.0, 24.0);
        // 60 dB per plot height is the scale kneeY draws with, so the dot keeps pace with the
        // pointer until a limit stops it. On a 200 px plot, dragging 10 px down adds 3 dB.
        const auto drive = juce::jlimit (lo, hi, (double) dragStartDrive
                                                     + (double) (e.position.y - dragStartY) / plot.getHeight() * 60.0);
        bands[(size_t) kneeDragBand].drive = (float) drive;

        if (onBandDrive)
            onBandDrive (kneeDragBand, drive, false);

        repaint();
    }
}

// Ends a drag with one final callback, or steps the character if the mouse was not dragged.
void SatFaceGraph::mouseUp (const juce::MouseEvent& e)
{
    if (crossoverDrag >= 0)
    {
        const auto which = crossoverDrag;
        // Cleared before the callback, so code it runs finds the drag already over; the local copy
        // keeps the index for the call.
        crossoverDrag = -1;

        if (onCrossover)
            onCrossover (which, which == 0 ? loCrossoverHz : hiCrossoverHz, true);
    }
    else if (kneeDragBand >= 0)
    {
        const auto band = kneeDragBand;
        kneeDragBand = -1;

        if (onBandDrive)
            onBandDrive (band, bands[(size_t) band].drive, true);
    }
    else if (! e.mouseWasDraggedSinceMouseDown())
    {
        if (const auto band = wordAt (layout(), e.getPosition()); band >= 0)
        {
            auto& character = bands[(size_t) band].character;
            // Steps through 0, 1, 2, 3 and back to 0. The clamp comes first, so a stored value out
            // of range also leads to a valid one.
            character = (satBandCharacter (character) + 1) % 4;

            if (onBandCurve)
                onBandCurve (band, character);
        }
    }

    repaint();
}

// Puts the crossover or knee under the pointer back to its resting value and reports it as final
// straight away, as no drag follows. Elsewhere it passes the double-click on to onZoom.
void SatFaceGraph::mouseDoubleClick (const juce::MouseEvent& e)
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
    else if (const auto band = kneeHit (l, e.position); band >= 0)
    {
        bands[(size_t) band].drive = 0.0f;

        if (onBandDrive)
            onBandDrive (band, 0.0, true);

        repaint();
    }
    else if (onZoom)
        onZoom();
}

// Points without a control or a tip answer false, and JUCE then offers the mouse to whatever lies
// behind the face.
bool SatFaceGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<int> p (x, y);
    return wordAt (l, p) >= 0 || crossoverAt (l, p.toFloat()) >= 0 || kneeHit (l, p.toFloat()) >= 0
           || tooltipAt (p).isNotEmpty();
}

}
