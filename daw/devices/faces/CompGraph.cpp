/*
 * Draws and runs the face of a compressor: a header of clickable words, a plot of output against
 * input level, a scrolling history, a gain meter and an optional row of knob slots. Painting, hit
 * tests, tooltips and drags all take their rectangles from compFaceLayout, so what is seen and
 * what is clicked stay in step. Samples arrive through addSample and lengthen three parallel
 * histories, which paint reads back from the newest end. A gesture changes the local field first,
 * then reports it through a callback whose flag is false while it goes on and true for its closing
 * edit. Mouse up closes a drag, and a timer closes a run of wheel steps.
 */
#include "CompGraph.h"

#include "FacePainters.h"

#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChainComp.h"
#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>

namespace devicegraphs
{

namespace
{
    // Indices 0 to 5 are the character words in compCharacterWords order, so these three carry on
    // from there. mouseUp relies on it when it takes anything from wordStereo upwards as a channel
    // word; -1 stands for no word.
    constexpr int wordStereo = 6, wordMid = 7, wordSide = 8;
    /** How long the wheel rests before a run of wheel steps ends in its one final edit. */
    constexpr int wheelRestMs = 350;

    /** 0 at -48 dB and below, 1 at 0 dB and above. */
    double levelNorm (double v)
    {
        // For example -12 dB gives 36 / 48 = 0.75, while +6 dB is first cut to 0 and gives 1.
        return v < -48.0 ? 0.0 : (juce::jmin (v, 0.0) + 48.0) / 48.0;
    }

    // Screen y grows downwards, so 0 dB lies on the top edge and -48 dB on the bottom one. In a
    // plot 200 high starting at y 10, -12 dB lands at 210 - 150 = 60.
    float levelY (juce::Rectangle<int> plot, double v)
    {
        return (float) plot.getBottom() - (float) levelNorm (v) * (float) plot.getHeight();
    }

    // Uses the same scale as levelY, so on a square plot equal input and output levels fall on the
    // diagonal.
    float levelX (juce::Rectangle<int> plot, double v)
    {
        return (float) plot.getX() + (float) levelNorm (v) * (float) plot.getWidth();
    }

    // compFaceLayout measures the header words with this font, kerning included, so a change here
    // also changes the width of the clickable boxes.
    juce::Font wordFontOf (float height)
    {
        juce::Font font (height, juce::Font::bold);
        font.setExtraKerningFactor (0.08f);
        return font;
    }

    juce::Font captionFontOf (float height)
    {
        juce::Font font (height, juce::Font::bold);
        font.setExtraKerningFactor (0.12f);
        return font;
    }

    /** The output level for a gain change through the mix. */
    double mixedOut (double inputDb, double gainDb, double mix)
    {
        // The gain is turned into a factor, blended with the dry share and turned back into dB.
        // With -12 dB at mix 0.5 the factor is 0.5 * 0.251 + 0.5 = 0.626, about -4.1 dB, so -10 dB
        // in comes out near -14.1. The tiny floor keeps log10 away from zero when nothing dry is
        // left.
        return inputDb + 20.0 * std::log10 (juce::jmax (mix * std::pow (10.0, gainDb / 20.0) + (1.0 - mix), 0.000000001));
    }

    // The fallback covers a value that is not an object or lacks the key. A key that is present
    // but holds text without a number reads as 0, not as the fallback.
    double readNumber (const juce::var& object, const char* key, double fallback)
    {
        if (auto* o = object.getDynamicObject())
            if (o->hasProperty (key))
                return (double) o->getProperty (key);

        return fallback;
    }

    // Looks in the half's own object first, then at the top level, then takes the fallback. With a
    // top-level mix of 0.8 and a "mid" object that has no mix, "mid" gives 0.8. "stereo" reads the
    // top level directly.
    double halfValue (const juce::var& params, const juce::String& half, const char* key, double fallback)
    {
        const auto top = readNumber (params, key, fallback);

        if (half == "mid" || half == "side")
            if (auto* o = params.getDynamicObject())
            {
                // A missing half comes back as a void value, which fails the isObject test below
                // and leaves the top-level number in force.
                const auto object = o->getProperty (juce::Identifier (half));

                if (object.isObject())
                    return readNumber (object, key, top);
            }

        return top;
    }

    bool holdsObject (const juce::var& params, const char* name)
    {
        if (auto* o = params.getDynamicObject())
            return o->getProperty (name).isObject();

        return false;
    }

    // The makeup joins the computed gain before the mix, so it lifts the compressed share and
    // leaves the dry share alone. At mix 0 the output therefore equals the input whatever the
    // makeup is.
    double lawOut (int style, double threshold, double ratio, double makeup, double mix, double knee, double inputDb)
    {
        // The last argument is the distance from the threshold, negative below it. A ratio under 1
        // is raised to 1 before the law sees it.
        const auto gain = monitorchain::compStaticDb (style, (float) threshold, (float) juce::jmax (ratio, 1.0),
                                                      (float) knee, (float) (inputDb - threshold));
        return mixedOut (inputDb, makeup + gain, mix);
    }
}

// The order is a contract: the position of a word is the number sent to onCharacter, compared with
// the current character and used to index the layout's boxes. The loops over these words count to
// six, so they must change along with the list.
const juce::StringArray& compCharacterWords()
{
    static const juce::StringArray words { "CLEAN", "PUNCH", "SMOOTH", "GLUE", "VOCAL", "MASTERING" };
    return words;
}

// A fraction is cut off towards zero and the result held within 0 to 5, so 2.9 gives 2 and 9 gives
// 5.
int compFaceStyle (const juce::var& params)
{
    return juce::jlimit (0, 5, (int) readNumber (params, "style", 0.0));
}

// Returned as stored, without limits; the callers clamp it to 0..1 before they use it in a blend.
double compFaceMix (const juce::var& params, const juce::String& half)
{
    return halfValue (params, half, "mix", 1.0);
}

double compFaceKnee (const juce::var& params, const juce::String& half)
{
    return halfValue (params, half, "knee_db", 0.0);
}

// Side readings apply when the side half is shown and at least one half has its own settings
// object. With neither object present, "side" falls back to the main readings.
bool compFaceReadsSide (const juce::var& params, const juce::String& half)
{
    return half == "side" && (holdsObject (params, "mid") || holdsObject (params, "side"));
}

// Threshold, ratio and makeup are arguments because during a gesture the live fields can be ahead
// of params. Style, mix and knee come from params, as they do in paintCompFaceBody, which keeps
// handlePos on the painted curve.
double compFaceLawOut (const juce::var& params, const juce::String& half, double threshold, double ratio,
                       double makeup, double inputDb)
{
    return lawOut (compFaceStyle (params), threshold, ratio, makeup, juce::jlimit (0.0, 1.0, compFaceMix (params, half)),
                   compFaceKnee (params, half), inputDb);
}

// Space is carved off step by step: header, then the deck from the bottom, then the law card on
// the left, the meter card on the right and the history in what remains. Sizes scale with the
// height between fixed limits, and each is cut to the space still free so that tiny bounds give
// empty rectangles instead of negative ones.
CompFaceLayout compFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    juce::ignoreUnused (hero);
    CompFaceLayout l;
    const auto H = (double) bounds.getHeight();
    const auto R = [] (double v) { return juce::roundToInt (v); };

    const int pad = juce::jlimit (6, 12, R (0.03 * H));
    // The padding is capped at half of each side, so very small bounds shrink to nothing rather
    // than turning inside out.
    const auto inner = bounds.reduced (juce::jmin (pad, bounds.getWidth() / 2), juce::jmin (pad, bounds.getHeight() / 2));

    // Between 15 and 30 pixels, 18 for a face 240 high, but no more than the inner area has.
    const int headerHeight = juce::jmax (0, juce::jmin (juce::jmax (R (0.075 * H), 15), inner.getHeight(), 30));
    l.header = inner.withHeight (headerHeight);
    const int gap = juce::jlimit (4, 10, R (0.022 * H));

    const int bodyTop = l.header.getBottom() + juce::jmin (gap, inner.getHeight() - headerHeight);
    auto body = juce::Rectangle<int> (inner.getX(), bodyTop, inner.getWidth(), juce::jmax (0, inner.getBottom() - bodyTop));

    // Words: the characters from the left, SIDE at the right edge, MID and STEREO before it.
    l.wordFont = (float) juce::jlimit (8.0, 13.0, 0.032 * H);
    const auto font = wordFontOf (l.wordFont);
    const int spacing = juce::jmax (R (0.3 * l.wordFont), 2);
    // The text width is rounded up and padded on both sides, so the box is not narrower than the
    // word it was measured for.
    const auto boxWidth = [&] (const juce::String& word)
    {
        return 2 * R (1.1 * l.wordFont) + (int) std::ceil (font.getStringWidthFloat (word));
    };

    int x = l.header.getX();

    // Words that no longer fit are narrowed down to zero width. An empty box contains no point, so
    // such a word cannot be hovered or clicked either.
    for (int i = 0; i < 6; ++i)
    {
        const int w = juce::jmax (0, juce::jmin (boxWidth (compCharacterWords()[i]), l.header.getRight() - x));
        l.characterWords[i] = { x, l.header.getY(), w, l.header.getHeight() };
        x += w;
        x += juce::jmax (0, juce::jmin (spacing, l.header.getRight() - x));
    }

    int right = l.header.getRight();
    juce::Rectangle<int>* channelWords[3] = { &l.sideWord, &l.midWord, &l.stereoWord };
    const char* channelNames[3] = { "SIDE", "MID", "STEREO" };

    // Runs from the right edge inwards, which is why SIDE comes first. The limit is the header's
    // left edge, not the end of the character words.
    for (int i = 0; i < 3; ++i)
    {
        const int w = juce::jmax (0, juce::jmin (boxWidth (channelNames[i]), right - l.header.getX()));
        *channelWords[i] = { right - w, l.header.getY(), w, l.header.getHeight() };
        right -= w;
        right -= juce::jmax (0, juce::jmin (spacing, right - l.header.getX()));
    }

    if (deckOn)
    {
        l.deckKnob = juce::jlimit (26, 72, R (0.15 * H));
        l.deckValueHeight = juce::jlimit (16, 30, R (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, R (0.04 * H));
        // At a height of 300 this is 45 + 18 + 12 + 4 = 79 pixels, cut to the body if that is
        // lower.
        const int D = juce::jmin (l.deckKnob + l.deckValueHeight + l.deckCaptionHeight + 4, body.getHeight());
        l.deck = { inner.getX(), body.getBottom() - D, inner.getWidth(), D };
        body.setHeight (body.getHeight() - D);
        body.setHeight (body.getHeight() - juce::jmin (gap, body.getHeight()));
    }

    // At most a third of the inner width and no wider than it is tall, because the plot inside is
    // square and extra width would be wasted.
    const int lawWidth = juce::jmax (0, juce::jmin (inner.getWidth() / 3, body.getHeight()));
    l.lawCard = { inner.getX(), body.getY(), lawWidth, body.getHeight() };
    int left = l.lawCard.getRight();
    left += juce::jmin (gap, inner.getRight() - left);
    const int widthLeft = juce::jmax (0, inner.getRight() - left);

    // With a height of 300 and 500 pixels left, the smallest of 126, 166, 500 and 190 wins: 126.
    // On a narrow face the third takes over, even below the 70 pixel floor, so the history keeps
    // most of the room.
    const int meterWidth = juce::jmax (0, std::min ({ juce::jmax (R (0.42 * H), 70), widthLeft / 3, widthLeft, 190 }));
    l.meterCard = { inner.getRight() - meterWidth, body.getY(), meterWidth, body.getHeight() };
    const int between = juce::jmax (0, l.meterCard.getX() - left);
    l.historyCard = { left, body.getY(), juce::jmax (0, between - juce::jmin (gap, between)), body.getHeight() };

    const int inset = juce::jlimit (4, 10, R (0.03 * H));
    l.numberFont = (float) juce::jlimit (15.0, 52.0, 0.11 * H);
    l.smallFont = (float) juce::jlimit (7.5, 11.0, 0.024 * H);

    const auto shrink = [] (juce::Rectangle<int> r, int by)
    {
        return juce::Rectangle<int> (r.getX() + by, r.getY() + by, juce::jmax (0, r.getWidth() - 2 * by),
                                     juce::jmax (0, r.getHeight() - 2 * by));
    };

    const auto lawInner = shrink (l.lawCard, inset);
    const int lm = juce::jmin (R (2.6 * l.smallFont), lawInner.getWidth());
    const int bm = juce::jmin (R (1.6 * l.smallFont), lawInner.getHeight());
    // The square takes whichever direction is tighter once the label margins are off. An inner
    // area of 182 by 182 with margins of 20 on the left and 12 below gives min (170, 162) = 162.
    const int side = juce::jmax (juce::jmin (lawInner.getHeight() - bm, lawInner.getWidth() - lm), 0);
    l.lawPlot = { l.lawCard.getX() + inset + lm, l.lawCard.getY() + inset, side, side };

    l.historyPlot = shrink (l.historyCard, inset);

    const auto m = shrink (l.meterCard, inset);
    const int mx = m.getX(), my = m.getY(), mw = m.getWidth(), mh = m.getHeight();
    const int c = juce::jmin (juce::jmax (R (1.5 * l.smallFont), 10), mh);
    l.grCaption = { mx, my, mw, c };
    const int v = juce::jmax (0, juce::jmin (R (1.2 * l.numberFont), mh - c));
    l.grValue = { mx, my + c, mw, v };
    // What is left under the caption and the number is shared by the gap, the ladders and their
    // captions. rowTop plus the final heightLeft meets the card's inner bottom edge, where the
    // captions sit.
    int heightLeft = mh - c - v;
    const int space = juce::jmax (0, juce::jmin (gap, heightLeft));
    heightLeft -= space;
    const int rowTop = my + c + v + space;
    const int cr = juce::jmax (0, juce::jmin (heightLeft, juce::jmax (R (1.5 * l.smallFont), 10)));
    const int lw = mw / 6 > 6 ? mw / 6 : 6;
    // Gives three equal gaps around the two ladders. With mw 108 the ladders are 18 wide and sp is
    // (108 - 36) / 3 = 24, so they start at 24 and 66 and leave 24 on the right.
    const int sp = juce::jmax ((mw - 2 * lw) / 3, 2);
    // The 6 pixels are 3 above the ladder and 3 between its foot and the caption.
    const int ladderHeight = juce::jmax (heightLeft - cr - 6, 0);
    l.inLadder = { mx + sp, rowTop + 3, lw, ladderHeight };
    l.outLadder = { mx + 2 * sp + lw, rowTop + 3, lw, ladderHeight };
    // A fixed 48 pixels centred on the ladder, since the ladder itself may be as thin as 6.
    l.inCaption = { l.inLadder.getX() + lw / 2 - 24, my + mh - cr, 48, cr };
    l.outCaption = { l.outLadder.getX() + lw / 2 - 24, my + mh - cr, 48, cr };
    return l;
}

// Keeps no state: everything drawn comes from the arguments. The threshold, ratio and makeup
// passed in override whatever params says for the shown half, so an edit in progress is visible at
// once.
void paintCompFaceBody (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::var& params, double threshold,
                        double ratio, double makeup, bool enabled, const juce::String& mode, int character,
                        const juce::Array<float>& grMain, const juce::Array<float>& grSide,
                        const juce::Array<float>& input, bool hero, bool deckOn, int hoverWord)
{
    const auto l = compFaceLayout (bounds, hero, deckOn);

    // Too narrow for plots means nothing is painted here, the header words included.
    if (l.lawCard.getWidth() < 24 || l.historyPlot.getWidth() < 24)
        return;

    const float d = enabled ? 1.0f : 0.4f;
    const auto& pale = facecolours::pale;
    const auto& red = facecolours::red;
    // addSample picks the input level by the same test, so the reduction shown and the input
    // recorded under it belong to the same half.
    const auto& shown = compFaceReadsSide (params, mode) ? grSide : grMain;

    const auto style = compFaceStyle (params);
    const auto mix = juce::jlimit (0.0, 1.0, compFaceMix (params, mode));
    const auto knee = compFaceKnee (params, mode);

    // Words.
    for (int i = 0; i < 6; ++i)
        paintCompWord (g, l.characterWords[i], compCharacterWords()[i], i == character, hoverWord == i, l.wordFont, enabled);

    paintCompWord (g, l.stereoWord, "STEREO", mode == "stereo", hoverWord == wordStereo, l.wordFont, enabled);
    paintCompWord (g, l.midWord, "MID", mode == "mid", hoverWord == wordMid, l.wordFont, enabled);
    paintCompWord (g, l.sideWord, "SIDE", mode == "side", hoverWord == wordSide, l.wordFont, enabled);

    // The law card and its grid.
    paintGlassCard (g, l.lawCard);
    const auto plot = l.lawPlot;
    const auto pf = plot.toFloat();
    g.setFont (juce::Font (l.smallFont, juce::Font::plain));

    const int lw = juce::roundToInt (2.4 * l.smallFont), lh = juce::roundToInt (1.4 * l.smallFont);
    // Each number is drawn twice, beside the plot for the output axis and below it for the input
    // axis, as both share one scale.
    const auto axisLabels = [&] (const juce::String& text, float y, float x)
    {
        g.setColour (pale.withAlpha (0.55f));
        const juce::Rectangle<int> left (plot.getX() - lw - 3, juce::roundToInt (y - (float) lh / 2.0f), lw, lh);
        const juce::Rectangle<int> under (juce::roundToInt (x - (float) lw / 2.0f), plot.getBottom() + 2, lw, lh);
        g.drawText (text, left, juce::Justification::centredRight, false);
        noteFaceText (text, left);
        g.drawText (text, under, juce::Justification::centred, false);
        noteFaceText (text, under);
    };

    g.setColour (juce::Colours::white.withAlpha (0.15f));
    g.drawHorizontalLine (plot.getY(), pf.getX(), pf.getRight());
    g.drawVerticalLine (plot.getRight(), pf.getY(), pf.getBottom());
    axisLabels ("0", pf.getY(), pf.getRight());

    for (int n : { -12, -24, -36, -48 })
    {
        g.setColour (juce::Colours::white.withAlpha (n == -48 ? 0.15f : 0.065f));
        g.drawHorizontalLine ((int) levelY (plot, n), pf.getX(), pf.getRight());
        g.drawVerticalLine ((int) levelX (plot, n), pf.getY(), pf.getBottom());

        if (n == -24 || n == -48)
            axisLabels (juce::String (n), levelY (plot, n), levelX (plot, n));
    }

    g.setColour (juce::Colours::white.withAlpha (0.11f));
    // The line of no change, where output equals input; a curve below it means reduction.
    g.drawLine (pf.getX(), pf.getBottom(), pf.getRight(), pf.getY(), 1.0f);

    const auto sw = juce::jlimit (1.4f, 2.6f, 0.006f * (float) bounds.getHeight());
    const juce::PathStrokeType stroke (sw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // One point per dB, 49 in all. levelY clamps, so an output above 0 dB or below -48 dB runs
    // along the plot's edge instead of leaving it.
    const auto lawPath = [&] (double t, double r, double mk, double mixOf, double kneeOf)
    {
        juce::Path path;

        for (int in = -48; in <= 0; ++in)
        {
            const juce::Point<float> p (levelX (plot, in), levelY (plot, lawOut (style, t, r, mk, mixOf, kneeOf, in)));

            if (in == -48)
                path.startNewSubPath (p);
            else
                path.lineTo (p);
        }

        return path;
    };

    // The other half's curve appears when both halves have settings of their own. Its numbers come
    // from its object, since the arguments describe the shown half, and it is stroked first so
    // that the main curve lies on top.
    if ((mode == "mid" || mode == "side") && holdsObject (params, "mid") && holdsObject (params, "side"))
    {
        const juce::String other = mode == "mid" ? "side" : "mid";
        const auto object = params.getDynamicObject()->getProperty (juce::Identifier (other));
        const auto path = lawPath (readNumber (object, "threshold_db", -18.0), readNumber (object, "ratio", 2.0),
                                   readNumber (object, "makeup_db", 0.0),
                                   juce::jlimit (0.0, 1.0, compFaceMix (params, other)), compFaceKnee (params, other));
        g.setColour (PelPalette::textFaint.withAlpha (0.7f * d));
        g.strokePath (path, juce::PathStrokeType (0.8f * sw, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    g.setColour (pale.withAlpha (0.95f * d));
    g.strokePath (lawPath (threshold, ratio, makeup, mix, knee), stroke);

    // The threshold may lie below the plotted range. At -55 dB the dot waits on the left edge at
    // -48, and handlePos clamps the same way so it can still be grabbed there.
    const auto tClamped = juce::jlimit (-48.0, 0.0, threshold);
    const juce::Point<float> lawDot (levelX (plot, tClamped),
                                     levelY (plot, lawOut (style, threshold, ratio, makeup, mix, knee, tClamped)));
    paintGrabDot (g, lawDot, PelPalette::accent, d);

    // Within half a dB of the plot's floor the live dot is left out, so silence does not park it
    // in the corner.
    if (enabled && ! input.isEmpty() && input.getLast() > -47.5f)
    {
        const auto L = juce::jlimit (-48.0, 0.0, (double) input.getLast());
        const juce::Point<float> live (levelX (plot, L), levelY (plot, lawOut (style, threshold, ratio, makeup, mix, knee, L)));
        g.setColour (juce::Colours::white.withAlpha (0.25f));
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (live));
        g.setColour (juce::Colours::white);
        g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (live));
    }

    // The history card.
    paintGlassCard (g, l.historyCard);
    const auto hp = l.historyPlot;
    const auto hf = hp.toFloat();
    g.setColour (facecolours::plotWell.withAlpha (0.55f));
    g.fillRoundedRectangle (hf, 3.0f);
    g.setColour (juce::Colours::white.withAlpha (0.04f));

    for (float part : { 0.25f, 0.5f, 0.75f })
        g.fillRect (juce::Rectangle<float> (hf.getX(), hf.getY() + part * hf.getHeight(), hf.getWidth(), 1.0f));

    // The two histories are matched at their newest ends. If one held 220 values and the other
    // 200, N would be 200 and the lambdas below would skip the 20 oldest of the longer one.
    const int N = juce::jmin (shown.size(), input.size());

    if (N >= 2)
    {
        // 220 samples span the full width with 219 steps between them. The newest sits on the
        // right edge, so a shorter history starts part of the way across.
        const auto step = hf.getWidth() / 219.0f;
        const auto xAt = [&] (int i) { return hf.getRight() - step * (float) (N - 1 - i); };
        const auto inputAt = [&] (int i) { return (double) input[input.size() - N + i]; };
        const auto gainAt = [&] (int i) { return (double) shown[shown.size() - N + i]; };
        // Reduction hangs from the top edge: -6 dB reaches an eighth of the height, and -24 dB or
        // more stops at half. That is the same number of pixels per dB as the levels use.
        const auto depthAt = [&] (int i)
        { return hf.getY() + (float) juce::jlimit (0.0, 1.0, gainAt (i) / -24.0) * hf.getHeight() * 0.5f; };

        juce::Path inputArea, reductionArea, inputLine, outputLine, reductionLine;
        inputArea.startNewSubPath (xAt (0), hf.getBottom());
        reductionArea.startNewSubPath (xAt (0), hf.getY());
        bool inRun = false, inReduction = false;

        for (int i = 0; i < N; ++i)
        {
            const auto x = xAt (i);
            const auto L = inputAt (i);
            const auto yIn = levelY (hp, L);
            // The output is not recorded but worked out from the stored input and reduction with
            // the present makeup and mix, so changing either redraws the whole visible past.
            const auto yOut = levelY (hp, mixedOut (L, makeup + gainAt (i), mix));
            inputArea.lineTo (x, yIn);
            reductionArea.lineTo (x, depthAt (i));

            // Near the floor the lines break off and a new sub-path starts when the level returns;
            // otherwise a stroke would bridge the silence. The filled area has no such breaks.
            if (L > -47.5)
            {
                if (inRun) { inputLine.lineTo (x, yIn); outputLine.lineTo (x, yOut); }
                else       { inputLine.startNewSubPath (x, yIn); outputLine.startNewSubPath (x, yOut); }
                inRun = true;
            }
            else
                inRun = false;

            // Changes smaller than 0.05 dB count as no reduction, which keeps a red line from
            // running along the top edge.
            if (gainAt (i) < -0.05)
            {
                if (inReduction) reductionLine.lineTo (x, depthAt (i));
                else             reductionLine.startNewSubPath (x, depthAt (i));
                inReduction = true;
            }
            else
                inReduction = false;
        }

        // The outlines return to the edge they started from, bottom for the input and top for the
        // reduction, so that closing them gives a fillable shape.
        inputArea.lineTo (hf.getRight(), hf.getBottom());
        inputArea.closeSubPath();
        reductionArea.lineTo (hf.getRight(), hf.getY());
        reductionArea.closeSubPath();

        g.setColour (pale.withAlpha (0.1f * d));
        g.fillPath (inputArea);
        g.setColour (pale.withAlpha (0.3f * d));
        g.strokePath (inputLine, juce::PathStrokeType (1.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (pale.withAlpha (0.9f * d));
        g.strokePath (outputLine, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        g.setColour (red.withAlpha (0.18f * d));
        g.fillPath (reductionArea);
        g.setColour (red.withAlpha (0.85f * d));
        g.strokePath (reductionLine, juce::PathStrokeType (1.4f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Below -48 dB the line rests on the bottom edge. The dot's inset from the right is repeated
    // in handlePos, and the two must change together.
    const auto yThreshold = levelY (hp, threshold);
    g.setColour (PelPalette::accent.withAlpha (0.85f * d));
    g.fillRect (juce::Rectangle<float> (hf.getX(), yThreshold - 0.6f, hf.getWidth(), 1.2f));
    paintGrabDot (g, { hf.getRight() - juce::jmax (0.06f * hf.getHeight(), 8.0f), yThreshold }, PelPalette::accent, d);

    // The meter card.
    paintGlassCard (g, l.meterCard);
    const auto caption = [&] (const juce::String& text, juce::Rectangle<int> area)
    {
        g.setFont (captionFontOf (l.smallFont));
        g.setColour (PelPalette::textFaint);
        g.drawText (text, area, juce::Justification::centred, false);
        noteFaceText (text, area);
    };

    caption ("GR", l.grCaption);
    // The stored gain is negative for reduction, so its sign is turned here and any positive gain
    // counts as 0.
    const auto depth = enabled && ! shown.isEmpty() ? juce::jmax (-(double) shown.getLast(), 0.0) : 0.0;
    // Up to 0.05 the text is made from a plain 0.0, because rounding a small negative number would
    // print "-0.0".
    phosphorText (g, depth > 0.05 ? juce::String (-depth, 1) : juce::String (0.0, 1), l.grValue, l.numberFont,
                  red.withAlpha (enabled ? 0.95f : 0.4f), juce::Justification::centred);

    // Far below the ladders' -48 dB end, so both read empty when the face is off or has no samples
    // yet.
    double in = -120.0, out = -120.0;

    if (enabled && ! input.isEmpty())
    {
        in = input.getLast();
        out = mixedOut (in, makeup + (shown.isEmpty() ? 0.0 : (double) shown.getLast()), mix);
    }

    paintLadderV (g, l.inLadder, in, in, -48.0, 0.0, false, enabled);
    paintLadderV (g, l.outLadder, out, out, -48.0, 0.0, false, enabled);
    caption ("IN", l.inCaption);
    caption ("OUT", l.outCaption);
}

CompGraph::CompGraph()
{
    // An opaque component must cover its whole area, as JUCE does not paint what lies behind it.
    // paint meets this by handing the full bounds to the frame first.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

// Each call while enabled adds one value to each of the three histories, so their indices stay
// aligned. Both reductions are kept and paint chooses between them, while of the two inputs just
// the chosen one is stored.
void CompGraph::addSample (float inMain, float grMain, float grSide, float inSide)
{
    if (enabled)
    {
        const auto level = compFaceReadsSide (params, mode) ? inSide : inMain;
        // Rises at once and falls by at most 1.8 dB per sample: after -6, an input of -30 is
        // stored as -7.8. An empty history takes the level as it is, so a held value from before
        // the face was switched off cannot leak in.
        heldInputDb = inputHistory.isEmpty() ? level : juce::jmax (level, heldInputDb - 1.8f);

        // Drops values from the front once the limit is passed, so the last element stays the
        // newest.
        const auto append = [] (juce::Array<float>& history, float value)
        {
            history.add (value);

            if (history.size() > historyLength)
                history.removeRange (0, history.size() - historyLength);
        };

        append (grHistory, grMain);
        append (grSideHistory, grSide);
        append (inputHistory, heldInputDb);
    }
    else if (! grHistory.isEmpty() || ! grSideHistory.isEmpty() || ! inputHistory.isEmpty())
    {
        grHistory.clearQuick();
        grSideHistory.clearQuick();
        inputHistory.clearQuick();
    }

    repaint();
}

// Worked out afresh on each call, so a change of size or of deckOn needs no separate update.
CompFaceLayout CompGraph::layout() const
{
    return compFaceLayout (getLocalBounds(), hero, deckOn);
}

// 12 pixels on a face 300 high, held between 10 and 18 so the dot stays easy to catch on a small
// one.
float CompGraph::grabRadius() const
{
    return juce::jlimit (10.0f, 18.0f, 0.04f * (float) getHeight());
}

// The first match wins, so where boxes meet in a narrow header a character word goes before a
// channel word.
int CompGraph::wordAt (juce::Point<int> p) const
{
    const auto l = layout();

    for (int i = 0; i < 6; ++i)
        if (l.characterWords[i].contains (p))
            return i;

    if (l.stereoWord.contains (p)) return wordStereo;
    if (l.midWord.contains (p))    return wordMid;
    if (l.sideWord.contains (p))   return wordSide;
    return -1;
}

// Must give the same points that paintCompFaceBody draws, since the grab tests and the drag tag
// are placed by it.
juce::Point<float> CompGraph::handlePos (bool onHistory) const
{
    const auto l = layout();

    if (onHistory)
    {
        const auto hp = l.historyPlot;
        return { (float) hp.getRight() - juce::jmax (0.06f * (float) hp.getHeight(), 8.0f), levelY (hp, threshold) };
    }

    const auto input = juce::jlimit (-48.0, 0.0, threshold);
    return { levelX (l.lawPlot, input), levelY (l.lawPlot, compFaceLawOut (params, mode, threshold, ratio, makeup, input)) };
}

// The area reaches 4 pixels above and below the plot, so a threshold resting on an edge can be
// caught from both sides. The reach around the line is 0.6 of the grab radius, 7.2 pixels at a
// height of 300.
bool CompGraph::lineHit (juce::Point<float> p) const
{
    const auto hp = layout().historyPlot;
    const auto top = (float) hp.getY() - 4.0f;

    return p.x >= (float) hp.getX() && p.x < (float) (hp.getX() + juce::jmax (hp.getWidth(), 0))
        && p.y >= top && p.y < top + (float) juce::jmax (hp.getHeight() + 8, 0)
        && std::abs (p.y - levelY (hp, threshold)) < 0.6f * grabRadius();
}

// Tests the law plot's dot alone; the history's dot sits on the threshold line, where lineHit
// finds it.
bool CompGraph::onGrabDot (juce::Point<float> p) const
{
    return p.getDistanceFrom (handlePos (false)) < grabRadius();
}

// Goes from the small targets to the cards they lie on, or the card's text would hide theirs.
// hitTest also calls this, so on a hero face giving a new area a tip makes that area take mouse
// clicks too.
juce::String CompGraph::tooltipAt (juce::Point<int> p) const
{
    if (! hero)
        return {};

    const auto word = wordAt (p);

    if (word >= 0 && word < 6)
        return compCharacterWords()[word]
             + juce::String::fromUTF8 (" — the compressor's character. Picking one sets the ratio, attack, release and knee it is heard at.");
    if (word == wordStereo) return juce::String::fromUTF8 ("STEREO — compress left and right together.");
    if (word == wordMid)    return juce::String::fromUTF8 ("MID — compress the centre (mid).");
    if (word == wordSide)   return juce::String::fromUTF8 ("SIDE — compress the sides.");

    if (onGrabDot (p.toFloat()) || lineHit (p.toFloat()))
        return "Threshold " + juce::String (threshold, 1) + " dB. Drag to move it, double-click for -18 dB.";

    const auto l = layout();

    if (l.lawCard.contains (p))
        return "The law: output level against input. The wheel sets the ratio.";
    if (l.historyCard.contains (p))
        return "The last seven seconds: the input, the output (the line), the reduction (red) and the threshold. "
               "The wheel sets the ratio.";
    if (l.meterCard.contains (p))
        return "Gain reduction now, and the input and output levels.";

    return {};
}

juce::String CompGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

juce::String CompGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

// Known keys come first in a fixed order whatever order deckKeys has, then the remaining ones as
// listed. Equal columns share the deck's width.
juce::Array<FaceSlot> CompGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;

    if (! deckOn)
        return slots;

    juce::StringArray keys;

    for (const char* key : { "threshold_db", "ratio", "attack_ms", "release_ms", "knee_db", "makeup_db", "mix" })
        if (deckKeys.contains (key))
            keys.add (key);

    // The contains test also drops duplicates, so a key listed twice gets one slot.
    for (const auto& key : deckKeys)
        if (! keys.contains (key))
            keys.add (key);

    const auto l = layout();

    if (keys.isEmpty() || l.deck.getWidth() < 20)
        return slots;

    // keys is not empty here, so the division is sound. It rounds down: 400 pixels for 7 keys
    // gives 57 each and leaves 1 unused at the right.
    const int columnWidth = l.deck.getWidth() / keys.size();
    int x = l.deck.getX();

    for (const auto& key : keys)
    {
        const int w = juce::jmax (0, juce::jmin (columnWidth, l.deck.getRight() - x));
        const juce::Rectangle<int> column (x, l.deck.getY(), w, l.deck.getHeight());
        slots.add (faceColumn (key, deckCaptionOfKey (*this, key), column, l.deckKnob, l.deckCaptionHeight,
                               l.deckValueHeight));
        x += w;
    }

    return slots;
}

// Matching the end of the key lets one with a prefix through as well. Threshold is ignored during
// a drag and ratio while the wheel timer runs, so a late echo of an older value cannot pull the
// control back under the user's hand. No repaint is asked for here.
void CompGraph::setLiveParam (const juce::String& key, double value)
{
    if (key.endsWith ("threshold_db"))
    {
        if (! dragging)
            threshold = value;
    }
    else if (key.endsWith ("ratio"))
    {
        if (! isTimerRunning())
            ratio = value;
    }
    else if (key.endsWith ("makeup_db"))
        makeup = value;
}

// Later layers cover earlier ones, so the drag tag comes last and stays readable over curves and
// knobs.
void CompGraph::paint (juce::Graphics& g)
{
    frame.paint (g, getLocalBounds(), {});

    paintCompFaceBody (g, getLocalBounds(), params, threshold, ratio, makeup, enabled, mode, character, grHistory,
                       grSideHistory, inputHistory, hero, deckOn, hoverWord);
    paintFaceSlots (g, *this, faceSlots(), enabled);

    if (dragging)
        paintDragTag (g, handlePos (dragOnHistory), juce::String (threshold, 1));
}

// Repaints when the hovered word changes, not on each movement; the cursor is set every time
// because the grab areas matter to it too.
void CompGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto word = wordAt (e.getPosition());

    if (word != hoverWord)
    {
        hoverWord = word;
        repaint();
    }

    const bool pointing = word >= 0 || onGrabDot (e.position) || lineHit (e.position);
    setMouseCursor (pointing ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor);
}

void CompGraph::mouseExit (const juce::MouseEvent&)
{
    if (hoverWord != -1)
    {
        hoverWord = -1;
        repaint();
    }
}

// Presses on a word are left for mouseUp to handle as clicks. Otherwise the place of the press
// decides which plot the drag follows until release.
void CompGraph::mouseDown (const juce::MouseEvent& e)
{
    if (wordAt (e.getPosition()) >= 0)
        return;

    if (lineHit (e.position))
        dragOnHistory = true;
    else if (onGrabDot (e.position))
        dragOnHistory = false;
    else
        return;

    // The starting point and threshold are kept so that the drag is relative and the value does
    // not jump to the pointer. A press without movement also counts as a drag, and mouseUp closes
    // it with a final edit of the unchanged value.
    dragging = true;
    dragStart = e.position;
    dragStartThreshold = threshold;
    repaint();
}

void CompGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (! dragging)
        return;

    const auto l = layout();
    const auto plot = dragOnHistory ? l.historyPlot : l.lawPlot;

    // Guards the division below: on a plot of a few pixels the smallest movement would sweep most
    // of the range.
    if (plot.getWidth() < 16 || plot.getHeight() < 16)
        return;

    const auto [lo, hi] = deviceParamRange ("comp", "threshold_db", -60.0, 0.0);
    // Upwards raises the threshold on the history and rightwards raises it on the law plot,
    // following each plot's level axis.
    const auto delta = dragOnHistory ? (dragStart.y - e.position.y) / (float) plot.getHeight()
                                     : (e.position.x - dragStart.x) / (float) plot.getWidth();
    // A full plot length is 48 dB, so the handle keeps pace with the pointer: 50 pixels up on a
    // plot 200 high adds 12, taking -18 to -6. Counting from the start value avoids adding up
    // rounding from step to step.
    threshold = juce::jlimit (lo, hi, dragStartThreshold + (double) delta * 48.0);

    if (onThreshold)
        onThreshold (threshold, false);

    repaint();
}

// Ends a drag or completes a click on a word. The final edit goes out while dragging is still
// true, so a threshold fed back during the callback is ignored.
void CompGraph::mouseUp (const juce::MouseEvent& e)
{
    if (dragging)
    {
        if (onThreshold)
            onThreshold (threshold, true);

        dragging = false;
        repaint();
        return;
    }

    // A press that wandered is no click, so sliding across the header picks nothing.
    if (e.mouseWasDraggedSinceMouseDown())
        return;

    const auto word = wordAt (e.getPosition());

    if (word >= 0 && word < 6)
    {
        // The field changes before the callback, so the word lights up without waiting for an
        // answer. The callback runs even when the word was already chosen.
        if (character != word)
        {
            character = word;
            repaint();
        }

        if (onCharacter)
            onCharacter (word);
    }
    else if (word >= wordStereo)
    {
        const juce::String picked = word == wordStereo ? "stereo" : (word == wordMid ? "mid" : "side");

        if (mode != picked)
        {
            mode = picked;
            repaint();
        }

        if (onMode)
            onMode (picked);
    }
}

// JUCE calls this after the second mouseUp, whose own final edit has gone out by then, so -18 dB
// is the value that stands. Away from the handles, or with no threshold callback installed, a
// double-click asks for the zoom.
void CompGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    if ((onGrabDot (e.position) || lineHit (e.position)) && onThreshold)
    {
        threshold = -18.0;
        onThreshold (-18.0, true);
        repaint();
        return;
    }

    if (onZoom)
        onZoom();
}

// Takes mainly vertical movement over the two plots; anything else goes to the base class, which
// passes it to the parent so that scrolling there still works.
void CompGraph::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto l = layout();
    const auto p = e.getPosition();

    if ((l.lawPlot.contains (p) || l.historyPlot.contains (p)) && std::abs (wheel.deltaX) <= std::abs (wheel.deltaY))
    {
        // Each step multiplies, so it feels alike at low and high ratios: a delta of 0.1 is a
        // factor of 1.06, taking 4.0 to 4.24.
        ratio = juce::jlimit (1.0, 10.0, (1.0 + 0.6 * (double) wheel.deltaY) * ratio);

        if (onRatio)
            onRatio (ratio, false);

        // Each step renews both the time stamp and the timer, which puts off the final edit and
        // keeps setLiveParam from overwriting the ratio meanwhile.
        lastWheelMs = juce::Time::getMillisecondCounterHiRes();
        startTimer (wheelRestMs);
        repaint();
        return;
    }

    juce::Component::mouseWheelMove (e, wheel);
}

// Points that fail this test go to whatever lies behind the component. Without the hero tips, that
// includes the margins of the law and history cards and the deck.
bool CompGraph::hitTest (int x, int y)
{
    const juce::Point<int> p (x, y);
    const auto l = layout();

    return wordAt (p) >= 0 || onGrabDot (p.toFloat()) || lineHit (p.toFloat()) || l.lawPlot.contains (p)
        || l.historyPlot.contains (p) || l.meterCard.contains (p) || tooltipAt (p).isNotEmpty();
}

void CompGraph::timerCallback()
{
    // A timer started while the message thread was busy can come early: the run ends only
    // once the wheel has really rested that long.
    if (const double rested = juce::Time::getMillisecondCounterHiRes() - lastWheelMs; rested < wheelRestMs)
    {
        // Waits just for the remainder: waking after 200 ms asks for another 150. Rounding up with
        // a minimum of 1 avoids a zero interval.
        startTimer (juce::jmax (1, (int) std::ceil (wheelRestMs - rested)));
        return;
    }

    // Stopped before the callback, both to make this the run's one final edit and so that
    // setLiveParam accepts a ratio fed back from it.
    stopTimer();

    if (onRatio)
        onRatio (ratio, true);
}

}
