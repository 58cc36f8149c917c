/*
 * Draws a limiter's face and handles clicks on its three style pads. Each call to addSample
 * appends to the level and reduction histories and updates the hold values, then asks for a
 * repaint; paint hands that state to paintLimiterGraphBody. One pure function, limFaceLayout,
 * computes the rectangles used for drawing, for hit testing and for placing the deck controls, so
 * these agree as long as each passes the same bounds and deck settings. Two shared scales turn
 * decibels into pixels: limLevelY for levels and the ceiling, limReductionFraction for gain
 * reduction.
 */
#include "LimiterGraph.h"

#include "DynamicsFaceParts.h"
#include "FacePainters.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace devicegraphs
{

namespace
{
    // Red is the whole gain reduction, dark red the inner share of it and pink that share's
    // outline. Pale marks levels and lit text; amber marks the reduction hold and the loudness
    // target.
    const juce::Colour limRed { 0xffe5564e };
    const juce::Colour limDarkRed { 0xff7e1a22 };
    const juce::Colour limPink { 0xffff9a9a };
    const juce::Colour limPale { 0xffe8ecef };
    const juce::Colour limAmber { 0xffe8913a };

    int limRound (double v) { return juce::roundToInt (v); }

    /** Fills a shape hanging from the top of the scale down to each sample's fraction. */
    juce::Path limHangingShape (const juce::Array<float>& xs, const juce::Array<float>& fractions, float top,
                                float height, float right)
    {
        // The caller must pass at least one point, and as many fractions as xs. Fraction 0 stays
        // on the top edge and 1 reaches top + height, so deeper reduction hangs lower.
        juce::Path p;
        p.startNewSubPath (xs.getFirst(), top);

        for (int i = 0; i < xs.size(); ++i)
            p.lineTo (xs[i], top + height * fractions[i]);

        p.lineTo (right, top);
        p.closeSubPath();
        return p;
    }
}

// An index outside 0 to 2 gives an empty label instead of reading past the table.
const char* limPadLabel (int pad)
{
    static const char* const labels[] = { "CLEAN", "LOUD", "GLUE" };
    return pad >= 0 && pad < 3 ? labels[pad] : "";
}

// Pad order differs from style numbering: pad 1 (LOUD) selects style 2 and pad 2 (GLUE) selects
// style 1. Compare styles with the result of this function, never with the pad index. An index out
// of range falls back to style 0.
int limPadStyle (int pad)
{
    static const int styles[] = { 0, 2, 1 };
    return pad >= 0 && pad < 3 ? styles[pad] : 0;
}

// Maps -18 dB to the bottom and +3 dB to the top, a span of 21 dB. 0 dB gives f = 18/21, about
// 0.857, so it lands about 14% below the top; -6 dB gives 12/21 and lands about 43% below it.
float limLevelY (float top, float height, double levelDb)
{
    const auto f = (levelDb + 18.0) / 21.0;

    // Levels under -18 dB, including the -120 used for silence, rest on the bottom edge; the jmin
    // below does the same at the top for levels over +3 dB.
    if (f < 0.0)
        return top + height;

    return top + height * (float) (1.0 - juce::jmin (f, 1.0));
}

// Takes gain change as a negative number: -6 dB gives 0.5, -12 dB or lower gives 1, and zero or
// positive gain gives 0.
float limReductionFraction (double gainDb)
{
    return (float) juce::jlimit (0.0, 1.0, gainDb / -12.0);
}

// The cut-off at -69 makes the -70 written by the reset in addSample read as -INF.
juce::String limLoudnessText (double lufs)
{
    return lufs > -69.0 ? juce::String (lufs, 1) : juce::String ("-INF");
}

// Anything at or below -99 dB counts as silence, which covers the -120 placeholder used when there
// is no input.
juce::String limLevelText (double levelDb)
{
    return levelDb > -99.0 ? juce::String (levelDb, 1) : juce::String ("-INF");
}

// Splits the face into a left column (gain spot and pads), the graph with an optional deck below
// it, and a meter column on the right. Sizes follow the height, then are capped by the space left,
// so widths and heights shrink to zero instead of going negative on small faces. For 800 x 300 at
// the origin: margin 9, gap 7, left column 156, meters 247, graph 365.
LimFaceLayout limFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn, int deckCount)
{
    LimFaceLayout l;
    const auto W = bounds.getWidth();
    const auto H = bounds.getHeight();

    const auto pad = juce::jlimit (6, 12, limRound (0.03 * H));
    const auto inner = bounds.reduced (pad);
    const auto gap = juce::jlimit (4, 10, limRound (0.022 * H));
    const auto iw = juce::jmax (inner.getWidth(), 0);
    const auto ih = juce::jmax (inner.getHeight(), 0);

    // At 300 high the wish is 0.56 * 300 = 168, but a fifth of the inner width, 782 / 5 = 156,
    // wins. The floor of 100 applies to the height-based wish alone, so a narrow face can still go
    // below it.
    const auto lw = juce::jmax (0, std::min ({ juce::jmax (limRound (0.56 * H), 100), iw / 5, iw, 260 }));
    l.leftColumn = { inner.getX(), inner.getY(), lw, ih };

    // u is the width left after the left column and its gap. The gap itself is limited to what
    // remains, which keeps u at zero or more; mw is derived the same way after the meters take
    // their part.
    const auto u = juce::jmax (0, iw - lw - juce::jmin (iw - lw, gap));
    const auto rw = juce::jmax (0, std::min ({ juce::jmax (limRound (0.92 * H), 170), 2 * u / 5, u, 420 }));
    l.meterColumn = { inner.getRight() - rw, inner.getY(), rw, ih };
    const auto mw = juce::jmax (0, u - rw - juce::jmin (u - rw, gap));
    const auto mx = inner.getX() + lw + gap;

    // Pads at the bottom of the left column.
    const auto padArea = juce::jmax (0, std::min ({ juce::jmax (limRound (0.32 * H), 54), ih, 150 }));
    const auto pg = juce::jlimit (3, 6, limRound (0.012 * H));
    const auto padH = juce::jmax (0, (padArea - 2 * pg) / 3);
    const auto padTop = inner.getY() + ih - padArea;
    auto y = padTop;

    for (auto& p : l.pads)
    {
        // Each pad is cut off at the bottom of the inner area, so on a very low face the last pads
        // get height 0 and can't be hit.
        const auto h = juce::jmax (0, juce::jmin (padH, inner.getY() + ih - y));
        p = { inner.getX(), y, lw, h };
        y += h + pg;
    }

    // The GAIN spot above the pads.
    auto left = ih - padArea;
    // From here the column is filled upwards from the pads: left is the height still free and
    // bottom the current lower edge. Both must drop by the same amount at each step, or the
    // caption, value and knob drift apart.
    auto bottom = padTop;
    const auto space = juce::jmin (gap, left);
    left -= space;
    bottom -= space;
    const auto capH = juce::jmax (0, juce::jmin (left, juce::jlimit (10, 18, limRound (0.04 * H))));
    l.gainCaption = { inner.getX(), bottom - capH, lw, capH };
    left -= capH;
    bottom -= capH;
    const auto vh = juce::jlimit (16, 32, limRound (0.068 * H));
    const auto rowH = juce::jmax (0, juce::jmin (left, vh));
    const auto vw = juce::jmax (0, juce::jmin (4 * vh, lw - 8));
    // The value box keeps its full height vh even when the row was squeezed, and is centred on
    // that row.
    l.gainValue = { inner.getX() + (lw - vw) / 2, bottom - rowH + (rowH - vh) / 2, vw, vh };
    left -= rowH;
    bottom -= rowH;
    const auto s3 = juce::jmin (juce::jmax (left, 0), 3);
    left -= s3;
    // The knob is a square that fits both the free height and the column width less side margins,
    // but never gets smaller than 24. At 800 x 300 with 144 left, min(142, 156 - 18) gives 138.
    const auto side = juce::jmax (juce::jmin (left - 2, lw - 2 * juce::jlimit (4, 16, limRound (0.03 * H))), 24);
    const juce::Rectangle<int> above (inner.getX(), inner.getY(), lw, juce::jmax (left, 0));
    l.gainKnob = juce::Rectangle<int> (side, side).withCentre (above.getCentre());

    // The deck under the graph.
    auto graphH = ih;

    if (deckOn)
    {
        // Each control gets an equal share of the deck width, and 30 pixels of that share are kept
        // free beside the knob. With four controls in 240 pixels, 240 / 4 - 30 gives a 30 pixel
        // knob; the limits hold it between 28 and 76.
        l.deckKnob = juce::jlimit (28, 76, juce::jmin (juce::jmax (limRound (0.16 * H), 28), mw / juce::jmax (deckCount, 1) - 30));
        l.deckValueHeight = juce::jlimit (16, 30, limRound (0.06 * H));
        l.deckCaptionHeight = juce::jlimit (10, 18, limRound (0.04 * H));
        const auto D = juce::jmin (l.deckKnob + l.deckValueHeight + l.deckCaptionHeight + 4, ih);
        l.deck = { mx, inner.getY() + ih - D, mw, D };
        // The graph gives up the deck's height plus a gap, so switching the deck on shortens the
        // graph and leaves its width alone.
        graphH = ih - D;
        graphH -= juce::jmin (gap, graphH);
    }

    l.graph = { mx, inner.getY(), mw, juce::jmax (graphH, 0) };

    // Meters and the loudness row.
    const auto m = juce::jlimit (6, 14, limRound (0.025 * H));
    const auto col = l.meterColumn.reduced (m);
    const auto colH = juce::jmax (col.getHeight(), 0);
    const auto colW = juce::jmax (col.getWidth(), 0);
    const auto lr = juce::jmax (0, std::min ({ juce::jmax (limRound (0.17 * H), 30), colH, 80 }));
    l.loudnessRow = { col.getX(), col.getY() + colH - lr, colW, lr };
    auto meterH = colH - lr;
    meterH -= juce::jmin (gap, meterH);
    // Integer division can leave a remainder, which the last meter takes: 100 pixels split into
    // 33, 33 and 34, with no hole at the right edge.
    const auto third = colW / 3;
    const auto second = juce::jmin (third, colW - third);
    l.meters[0] = { col.getX(), col.getY(), third, meterH };
    l.meters[1] = { col.getX() + third, col.getY(), second, meterH };
    l.meters[2] = { col.getX() + third + second, col.getY(), colW - third - second, meterH };

    l.numberFont = juce::jlimit (15.0f, 52.0f, 0.1f * (float) H);
    // Height is tested first: below 220 the tier is 0 at any width. Tier 2 needs both hero and 560
    // pixels; a hero face 500 wide gets tier 1, the same as a normal one.
    l.sizeTier = H < 220 ? 0 : (hero && W >= 560 ? 2 : (W >= 440 ? 1 : 0));
    return l;
}

// Needs no component, just values. With a null state the style is taken as 0 and neither the hold
// marker nor the loudness row is drawn; with a null innerGr the graph leaves out the inner shape.
void paintLimiterGraphBody (juce::Graphics& g, juce::Rectangle<int> bounds, double ceiling, bool enabled,
                            const juce::Array<float>& input, const juce::Array<float>& gr,
                            const LimHeroState* state, bool hero, bool deckOn, int deckCount,
                            const juce::Array<float>* innerGr)
{
    const auto l = limFaceLayout (bounds, hero, deckOn, deckCount);

    // With either column this narrow nothing of the body is drawn, pads included.
    if (l.graph.getWidth() < 24 || l.meterColumn.getWidth() < 24)
        return;

    const float d = enabled ? 1.0f : 0.4f;
    const auto faceH = (float) bounds.getHeight();
    const auto accent = PelPalette::accent;

    // Readings.
    const float grNow = gr.isEmpty() ? 0.0f : juce::jmin (gr.getLast(), 0.0f);
    // The inner reduction may not exceed the total. With a total of -6 dB, an inner -2 stays -2,
    // but an inner -8 becomes -6. Without inner data it equals the total, so the dark bar covers
    // the whole red one.
    const float innerNow = innerGr == nullptr || innerGr->isEmpty() ? grNow
                                                                     : juce::jmax (grNow, juce::jmin (innerGr->getLast(), 0.0f));
    const float inNow = input.isEmpty() ? -120.0f : input.getLast();
    // Output is estimated, not measured: input plus reduction, capped at the ceiling. Input +4
    // with -2 reduction and a ceiling of -1 gives -1, not +2. Silent input stays at -120 so that
    // the reading is -INF.
    const float outNow = inNow > -99.0f ? (float) juce::jmin ((double) (inNow + grNow), ceiling) : -120.0f;

    // faceSlots returns nothing while the deck is off, so the gain spot is filled with a knob
    // drawn here.
    if (! deckOn)
        hw::knob (g, l.gainKnob.toFloat(), 0.0f, accent, enabled, 0.0f, false);

    // Pads.
    const int style = state != nullptr ? state->style : 0;

    for (int i = 0; i < 3; ++i)
    {
        const auto& p = l.pads[(size_t) i];
        // Compares the pad's mapped style, since pad index and style number differ for two of the
        // pads.
        const bool lit = limPadStyle (i) == style;
        const juce::Rectangle<float> r ((float) p.getX() + 0.5f, (float) p.getY() + 0.5f, (float) p.getWidth() - 1.0f,
                                        (float) p.getHeight() - 1.0f);

        if (r.getWidth() > 0.0f && r.getHeight() > 0.0f)
        {
            g.setColour (juce::Colours::black.withAlpha (lit ? 0.3f : 0.16f));
            g.fillRoundedRectangle (r, 3.0f);
            g.setColour (juce::Colours::white.withAlpha (lit ? 0.0f : 0.06f));
            g.drawRoundedRectangle (r.reduced (0.5f), 3.0f, 1.0f);

            if (lit)
            {
                g.setColour (accent.withAlpha (0.16f * d));
                g.fillRoundedRectangle (r, 3.0f);
                g.setColour (accent.withAlpha (0.9f * d));
                g.drawRoundedRectangle (r, 3.0f, 1.2f);
            }
        }

        g.setFont (dynFaceFont (juce::jlimit (9.0f, 17.0f, 0.48f * (float) p.getHeight()), true, 0.08f));
        g.setColour ((lit ? limPale : PelPalette::textFaint).withMultipliedAlpha (d));
        dynFaceText (g, limPadLabel (i), p, juce::Justification::centred);
    }

    // Graph frame and scale.
    const auto graph = l.graph;
    const auto gf = graph.toFloat();
    hw::screenBg (g, gf);
    hw::screenEdges (g, gf);
    g.setColour (juce::Colours::white.withAlpha (0.065f));
    g.drawRect (graph, 1);
    // The scale starts one pixel inside the frame at both ends. The history, grid lines and
    // ceiling all use this t and h, which keeps them aligned.
    const float t = (float) graph.getY() + 1.0f;
    const float h = (float) graph.getHeight() - 2.0f;

    const float scaleFont = juce::jlimit (8.0f, 13.0f, 0.03f * faceH);

    for (const auto& [db, label, alpha] : { std::tuple<double, const char*, float> { 0.0, "0", 0.07f },
                                            { -6.0, "-6", 0.035f }, { -12.0, "-12", 0.035f } })
    {
        const auto y = limLevelY (t, h, db);
        g.setColour (juce::Colours::white.withAlpha (alpha));
        g.fillRect (gf.getX(), std::floor (y), gf.getWidth(), 1.0f);
        g.setFont (dynFaceFont (scaleFont, false));
        g.setColour (PelPalette::textFaint.withAlpha (0.8f));
        const auto boxH = (int) scaleFont + 2;
        dynFaceText (g, label, { graph.getX() + 4, (int) y - 2 - boxH, 30, boxH }, juce::Justification::centredLeft);
    }

    // History.
    if (gr.size() >= 2)
    {
        juce::Graphics::ScopedSaveState saved (g);
        g.reduceClipRegion (graph.reduced (1));
        const int n = juce::jmin (gr.size(), LimiterGraph::historyLength);
        // 219 steps span the width, so 220 points fill it. The newest point sits on the right edge
        // and a shorter history leaves the left side empty.
        const float step = gf.getWidth() / 219.0f;
        const float right = gf.getRight();
        const float scaleBottom = t + h;
        juce::Array<float> xs, yIn, yOut, fr, innerFr;
        // Requiring n inner values keeps the index below from going negative.
        const bool withInner = innerGr != nullptr && innerGr->size() >= n;

        for (int i = 0; i < n; ++i)
        {
            const auto gi = gr.size() - n + i;
            // Both histories are matched from their newest end. If the input history is shorter,
            // its missing older points count as -120 dB and lie on the bottom edge.
            const auto ii = input.size() - n + i;
            const float L = ii >= 0 && ii < input.size() ? input[ii] : -120.0f;
            const float G = gr[gi];
            xs.add (right - step * (float) (n - 1 - i));
            yIn.add (limLevelY (t, h, L));
            // The same estimate as outNow, applied per point; positive gain values are treated as
            // no reduction.
            yOut.add (limLevelY (t, h, juce::jmin ((double) (L + juce::jmin (G, 0.0f)), ceiling)));
            fr.add (limReductionFraction (G));

            if (withInner)
                innerFr.add (limReductionFraction (juce::jmax (G, (*innerGr)[innerGr->size() - n + i])));
        }

        auto area = [&] (const juce::Array<float>& ys)
        {
            juce::Path p;
            p.startNewSubPath (xs.getFirst(), scaleBottom);

            for (int i = 0; i < n; ++i)
                p.lineTo (xs[i], ys[i]);

            p.lineTo (right, scaleBottom);
            p.closeSubPath();
            return p;
        };

        g.setColour (juce::Colours::white.withAlpha (0.07f * d));
        g.fillPath (area (yIn));

        g.setGradientFill (juce::ColourGradient (limPale.withAlpha (0.3f * d), 0.0f, t, limPale.withAlpha (0.1f * d),
                                                 0.0f, scaleBottom, false));
        g.fillPath (area (yOut));

        juce::Path line;
        line.startNewSubPath (xs[0], yOut[0]);

        for (int i = 1; i < n; ++i)
            line.lineTo (xs[i], yOut[i]);

        g.setColour (limPale.withAlpha (0.85f * d));
        g.strokePath (line, juce::PathStrokeType (1.3f));

        // Order matters: total reduction goes over the level curves, then the inner share over the
        // total, so the red still visible is the part the inner share doesn't account for.
        g.setColour (limRed.withAlpha (0.88f * d));
        g.fillPath (limHangingShape (xs, fr, t, h, right));

        if (withInner)
        {
            g.setColour (limDarkRed.withAlpha (0.96f * d));
            g.fillPath (limHangingShape (xs, innerFr, t, h, right));

            juce::Path edge;
            edge.startNewSubPath (xs[0], t + h * innerFr[0]);

            for (int i = 1; i < n; ++i)
                edge.lineTo (xs[i], t + h * innerFr[i]);

            g.setColour (limPink.withAlpha (0.55f * d));
            g.strokePath (edge, juce::PathStrokeType (1.0f));
        }
    }

    // The ceiling.
    {
        // Drawn after the history so the line stays visible over it: a faint 4 pixel glow, then a
        // 1.5 pixel core, both centred on the ceiling's level.
        const auto c = limLevelY (t, h, ceiling);
        g.setColour (accent.withAlpha (0.25f * d));
        g.fillRect (gf.getX() + 1.0f, c - 2.0f, gf.getWidth() - 2.0f, 4.0f);
        g.setColour (accent.withAlpha (0.95f * d));
        g.fillRect (gf.getX() + 1.0f, c - 0.75f, gf.getWidth() - 2.0f, 1.5f);
    }

    // Meters.
    paintGlassCard (g, l.meterColumn);
    const float S = l.numberFont;
    const int ch = (int) juce::jlimit (10.0f, 18.0f, 0.42f * S);
    const float cf = juce::jlimit (8.0f, 14.0f, 0.36f * S);
    const float grHold = state != nullptr ? state->grHold : 0.0f;
    static const char* const captions[] = { "IN", "GR", "OUT" };

    for (int k = 0; k < 3; ++k)
    {
        const auto m = l.meters[(size_t) k];
        auto rest = m;
        const auto capRow = rest.removeFromTop (juce::jmin (m.getHeight(), ch));
        g.setFont (dynFaceFont (cf, true, 0.1f));
        g.setColour (PelPalette::textFaint);
        dynFaceText (g, captions[k], capRow, juce::Justification::centred);

        const auto numberRow = rest.removeFromTop (juce::jmax (0, juce::jmin (m.getHeight() - ch, (int) S + 6)));
        juce::String number;

        if (k == 0)
            number = limLevelText (inNow);
        else if (k == 2)
            number = limLevelText (outNow);
        else
            number = juce::String (grNow < -0.05f ? (double) grNow : 0.0, 1);

        phosphorText (g, number, numberRow, S, k == 1 ? limRed.withAlpha (0.95f * d) : limPale.withAlpha (d),
                      juce::Justification::centred);

        rest.removeFromTop (juce::jmin (rest.getHeight(), juce::jmax ((int) (0.012f * faceH), 3)));
        // The bar takes 45% of the column, at least 8 pixels: a 77 pixel column gets 34.
        const auto bw = juce::jmax (m.getWidth() * 9 / 20, 8);
        const juce::Rectangle<int> well (m.getX() + (m.getWidth() - bw) / 2, rest.getY(), bw, rest.getHeight());

        if (well.getHeight() <= 0)
            continue;

        hw::screenBg (g, well.toFloat());
        hw::screenEdges (g, well.toFloat());
        const auto in = well.reduced (3).toFloat();

        if (k == 1)
        {
            // Both bars hang from the top, red for the total and dark red over it. At -6 total and
            // -2 inner, red reaches half way down and dark red covers the first sixth.
            g.setColour (limRed.withAlpha (0.9f * d));
            g.fillRect (in.withHeight (in.getHeight() * limReductionFraction (grNow)));
            g.setColour (limDarkRed.withAlpha (0.98f * d));
            g.fillRect (in.withHeight (in.getHeight() * limReductionFraction (innerNow)));

            if (grHold > 0.05f)
            {
                g.setColour (limAmber.withAlpha (0.95f * d));
                // grHold is a positive amount in dB, unlike the negative gain values, so it's
                // divided by 12 directly: 3 dB puts the marker a quarter of the way down.
                g.fillRect ((float) well.getX() - 2.0f, in.getY() + in.getHeight() * juce::jmin (grHold / 12.0f, 1.0f) - 1.0f,
                            (float) bw + 4.0f, 2.0f);
            }
        }
        else
        {
            const auto value = k == 0 ? inNow : outNow;
            const auto top = limLevelY (in.getY(), in.getHeight(), value);
            g.setColour ((k == 0 ? PelPalette::textFaint : limPale).withAlpha (0.85f * d));
            g.fillRect (in.getX(), top, in.getWidth(), in.getBottom() - top);
            g.setColour (accent.withAlpha (0.95f * d));
            g.fillRect ((float) well.getX() - 2.0f, limLevelY (in.getY(), in.getHeight(), ceiling) - 1.0f, (float) bw + 4.0f, 2.0f);
        }
    }

    // The loudness row.
    if (state != nullptr)
    {
        auto row = l.loudnessRow;
        g.setColour (juce::Colours::white.withAlpha (0.06f));
        g.fillRect (row.getX(), row.getY(), row.getWidth(), 1);
        const auto mt = juce::jmin (row.getHeight(), juce::jmax (row.getHeight() / 8, 2));
        row.removeFromTop (mt);
        const float nf = juce::jmin (0.8f * (float) row.getHeight(), S);
        const auto number = limLoudnessText (state->loudness);
        // The text is measured in the number's own font and rounded up with 2 pixels to spare, so
        // the LUFS label can start right after it. The cap at the row width keeps widthLeft below
        // from going negative.
        const auto numberW = juce::jmin (row.getWidth(), (int) std::ceil (dynFaceFont (nf, true).getStringWidthFloat (number)) + 2);
        const auto numberH = (int) (nf + 4.0f);
        const juce::Rectangle<int> numberBox (row.getX(), row.getY() + (row.getHeight() - numberH) / 2, numberW, numberH);
        phosphorText (g, number, numberBox, nf, limPale.withAlpha (d), juce::Justification::centredLeft);

        const float lf = juce::jmax (0.42f * nf, 9.0f);
        auto restX = numberBox.getRight();
        auto widthLeft = row.getRight() - restX;
        const auto spacing = juce::jmin (widthLeft, (int) (0.4f * lf));
        restX += spacing;
        widthLeft -= spacing;
        const auto drop = (int) (0.3f * nf);
        const juce::Rectangle<int> lufsBox (restX, numberBox.getY() + drop, juce::jmin (widthLeft, (int) (3.2f * lf)),
                                            juce::jmax (numberH - drop, 0));
        g.setFont (dynFaceFont (lf, true, 0.1f));
        g.setColour (PelPalette::textFaint);
        dynFaceText (g, "LUFS", lufsBox, juce::Justification::centredLeft);

        if (state->showTarget)
        {
            // The target gets whatever width the number and LUFS label leave, aligned to the right
            // edge.
            const juce::Rectangle<int> targetBox (lufsBox.getRight(), lufsBox.getY(), row.getRight() - lufsBox.getRight(),
                                                  lufsBox.getHeight());
            g.setColour (limAmber.withAlpha (0.9f * d));
            dynFaceText (g, "TARGET " + juce::String (juce::roundToInt (state->target)), targetBox,
                     juce::Justification::centredRight);
        }
    }
}

LimiterGraph::LimiterGraph()
{
    // An opaque component must cover its whole bounds when painting, because JUCE doesn't draw
    // what lies behind it.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
    ownDeckTexts = true;
}

// Takes one reading per call, with gr and envGr as negative dB. All decay amounts are per call, so
// the speed of the holds and of the scrolling graph depends on how often this is called.
void LimiterGraph::addSample (float inPeak, float gr, float envGr)
{
    if (enabled)
    {
        // Rises at once and falls by at most 1.8 dB per call: after -3, an input of -20 is stored
        // as -4.8, then -6.6. An empty history starts from the new peak, so a value held before a
        // reset isn't carried over.
        heldInputDb = inputHistory.isEmpty() ? inPeak : juce::jmax (inPeak, heldInputDb - 1.8f);

        auto push = [] (juce::Array<float>& history, float v)
        {
            history.add (v);

            // Drops the oldest values from the front, which keeps the newest at the end, where the
            // painter expects them.
            if (history.size() > historyLength)
                history.removeRange (0, history.size() - historyLength);
        };

        push (grHistory, gr);
        push (inputHistory, heldInputDb);
        push (innerGrHistory, juce::jmax (gr, juce::jmin (envGr, 0.0f)));
        // The sign flips here: -6 dB of gain is held as 6. It then falls by about 0.018 per call,
        // or 1.1 dB over 60 calls, unless a deeper reduction arrives.
        heroState.grHold = juce::jmax (heroState.grHold - 0.018333334f, juce::jmax (-gr, 0.0f));
        heroState.inputSlowHold = juce::jmax (heldInputDb, heroState.inputSlowHold - 0.07333334f);
    }
    else if (! grHistory.isEmpty() || ! inputHistory.isEmpty() || ! innerGrHistory.isEmpty())
    {
        // The first call after disabling empties the graph and resets the readings; later calls
        // find the histories empty and skip this. The chosen style is kept.
        grHistory.clearQuick();
        inputHistory.clearQuick();
        innerGrHistory.clearQuick();
        heroState.grHold = 0.0f;
        heroState.loudness = -70.0f;
        heroState.outputHold = -120.0f;
        heroState.inputSlowHold = -120.0f;
    }

    repaint();
}

// The gain control sits in the left column, so it doesn't count towards the deck's columns. The
// result is at least 1 because it's used as a divisor. With the deck off the layout ignores the
// number.
int LimiterGraph::deckCount() const
{
    if (! deckOn)
        return 4;

    return juce::jmax (1, deckKeys.size() - (deckKeys.contains ("gain_db") ? 1 : 0));
}

LimFaceLayout LimiterGraph::layout() const
{
    return limFaceLayout (getLocalBounds(), hero, deckOn, deckCount());
}

// Returns -1 when the point is on no pad. The layout is computed afresh on each call, so hits
// follow the current size with nothing cached.
int LimiterGraph::padAt (juce::Point<int> p) const
{
    const auto l = layout();

    for (int i = 0; i < 3; ++i)
        if (l.pads[(size_t) i].contains (p))
            return i;

    return -1;
}

juce::Array<FaceSlot> LimiterGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;

    if (! deckOn)
        return slots;

    // Gain goes first, into the left column. The remaining keys share the deck with the ceiling in
    // front, then the others in the order of deckKeys. Keys that aren't in deckKeys get no slot.
    const auto l = layout();

    if (deckKeys.contains ("gain_db"))
        slots.add ({ "gain_db", deckCaptionOfKey (*this, "gain_db"), l.gainKnob, l.gainValue, l.gainCaption });

    juce::StringArray others;

    if (deckKeys.contains ("ceiling_dbtp"))
        others.add ("ceiling_dbtp");

    for (const auto& key : deckKeys)
        if (key != "gain_db" && key != "ceiling_dbtp")
            others.add (key);

    // Also keeps the division by count below from dividing by zero. A gain slot already added is
    // still returned.
    if (others.isEmpty() || l.deck.getWidth() < 20)
        return slots;

    const auto count = others.size();
    // Columns are at most three knobs wide and the group is centred. Two controls with 48 pixel
    // knobs in a 500 pixel deck get 144 each, starting 106 pixels in.
    const auto cw = juce::jmin (3 * l.deckKnob, l.deck.getWidth() / count);
    auto x = l.deck.getX() + (l.deck.getWidth() - count * cw) / 2;

    for (const auto& key : others)
    {
        const auto w = juce::jmax (0, juce::jmin (l.deck.getRight() - x, cw));
        slots.add (faceColumn (key, deckCaptionOfKey (*this, key), { x, l.deck.getY(), w, l.deck.getHeight() },
                               l.deckKnob, l.deckCaptionHeight, l.deckValueHeight));
        x += w;
    }

    return slots;
}

// Painted back to front: frame, body, then the deck's glass card, which appears at size tier 1
// alone, and last the controls. Drawing the card after the controls would cover them.
void LimiterGraph::paint (juce::Graphics& g)
{
    frame.paint (g, getLocalBounds(), {});

    paintLimiterGraphBody (g, getLocalBounds(), ceiling, enabled, inputHistory, grHistory, &heroState, hero, deckOn,
                           deckCount(), &innerGrHistory);

    const auto l = layout();

    if (deckOn && l.sizeTier == 1 && l.deck.getWidth() >= 1 && l.deck.getHeight() >= 1)
        paintGlassCard (g, l.deck.reduced (4, 2));

    paintFaceSlots (g, *this, faceSlots(), enabled);
}

void LimiterGraph::mouseMove (const juce::MouseEvent& e)
{
    setMouseCursor (padAt (e.getPosition()) >= 0 ? juce::MouseCursor::PointingHandCursor
                                                  : juce::MouseCursor::NormalCursor);
}

// A pad responds on release, judged by where the mouse is let go; a press that turned into a drag
// does nothing.
void LimiterGraph::mouseUp (const juce::MouseEvent& e)
{
    const auto pad = padAt (e.getPosition());

    if (pad < 0 || e.mouseWasDraggedSinceMouseDown())
        return;

    const auto style = limPadStyle (pad);

    if (style != heroState.style)
    {
        // The new style is stored before the callback runs, so code called from onStyle already
        // sees it.
        heroState.style = juce::jlimit (0, 2, style);
        repaint();
    }

    // Runs even when the clicked pad was already lit, so the listener must accept the same style
    // twice in a row.
    if (onStyle)
        onStyle (style);
}

// Only the pads claim the mouse. Clicks anywhere else on the face pass through to whatever lies
// behind this component.
bool LimiterGraph::hitTest (int x, int y)
{
    return padAt ({ x, y }) >= 0;
}
}
