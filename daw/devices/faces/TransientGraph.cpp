/*
 * Turns two gain amounts and a rolling list of transient amounts into one picture. Each addSample
 * call extends or clears the list and asks for a repaint; paint then hands the fields to
 * paintTransGraphBody, which samples transEnvelope through the factor from transScale and takes
 * its brightness from transHitGlow. Painting and faceSlots both go through transFaceLayout with
 * the same bounds and flags, so the knobs stay beside the picture as long as that stays true. The
 * free functions keep no state; what lasts between ticks is hitHistory, oldest entry first.
 */
#include "TransientGraph.h"

#include "FacePainters.h"
#include "FaceText.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour transWarm { 0xffe8913a };
    const juce::Colour transInk { 0xffe8ecef };
    const juce::Colour transLine { 0xffecf2f0 };
    const juce::Colour transDarkLamp { 0xff141a1e };

    // The rows are indexed by TransFaceLayout::sizeClass, so they must stay in the order 0, 1, 2.
    struct TransDeckSizes { int knob, value, caption; };
    constexpr TransDeckSizes transDeckSizes[] = { { 34, 14, 10 }, { 40, 16, 12 }, { 44, 22, 14 } };

    // Zero counts as positive and gets a plus, as in "ATT +0.0"; a negative number brings its own
    // minus from the String conversion.
    juce::String transSigned (const juce::String& prefix, double v)
    {
        return prefix + (v >= 0.0 ? "+" : "") + juce::String (v, 1);
    }

    /** The attack or sustain column of the face's own slot rule. */
    FaceSlot transColumn (const KnobFace& face, const juce::String& key, juce::Rectangle<int> slot, int sizeClass)
    {
        const auto& sizes = transDeckSizes[juce::jlimit (0, 2, sizeClass)];
        // The knob is sized from the slot's width first: a 62 px slot in class 0 gives 62 - 18 + 8
        // = 52, and the column is then 52 + 14 + 10 + 2 = 78 px high. In a lower slot the texts
        // keep their height and the knob gives way: at 60 px it shrinks to 60 - 14 - 10 - 2 = 34.
        const int k = slot.getWidth() - 18 + (sizeClass == 0 ? 8 : 0);
        const int h = juce::jmin (slot.getHeight(), k + sizes.value + sizes.caption + 2);
        const auto column = slot.withSizeKeepingCentre (slot.getWidth(), h);
        const int knob = juce::jmin (h - sizes.value - sizes.caption - 2, k);
        return faceColumn (key, deckCaptionOfKey (face, key), column, knob, sizes.caption, sizes.value);
    }
}

TransFaceLayout transFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckShown)
{
    TransFaceLayout l;
    const int w = bounds.getWidth(), h = bounds.getHeight();
    // Height is tested first, so a face under 220 px is class 0 however wide it is. At 600 by 300
    // the class is 2 as hero and 1 otherwise.
    l.sizeClass = h < 220 ? 0 : (hero && w >= 560 ? 2 : (w >= 440 ? 1 : 0));
    const int c = l.sizeClass;
    const int d = c == 0 ? 4 : 8;
    const juce::Rectangle<int> inner (bounds.getX() + d, bounds.getY() + d, juce::jmax (0, w - 2 * d),
                                      juce::jmax (0, h - 2 * d));
    auto area = inner;

    if (deckShown)
    {
        const int slotW = c == 0 ? 62 : (c == 1 ? 84 : 106);
        const int gap = c == 0 ? 6 : 10;
        const int attackW = juce::jmin (inner.getWidth(), slotW);
        // The attack slot is served first; on a very narrow face the sustain slot takes what is
        // left, down to nothing, so the two never overlap.
        const int sustainW = juce::jmin (inner.getWidth() - attackW, slotW);
        l.attackSlot = inner.withWidth (attackW);
        l.sustainSlot = juce::Rectangle<int> (inner.getRight() - sustainW, inner.getY(), sustainW, inner.getHeight());
        area = juce::Rectangle<int> (inner.getX() + attackW + gap, inner.getY(),
                                     juce::jmax (inner.getWidth() - attackW - sustainW - 2 * gap, 0), inner.getHeight());

        // Below this height l.deck stays empty and the picture keeps the whole middle column.
        // Classes 1 and 2 start at 220 px, which leaves at least 204 inside the margins, so the
        // test can fail only in class 0.
        const int threshold = c == 0 ? 107 : (c == 1 ? 130 : 140);

        if (inner.getHeight() >= threshold)
        {
            const auto& sizes = transDeckSizes[c];
            // The first term reserves 62 or 78 px for lamp row and graph. In class 0 an inner
            // height of 107 gives a deck of 45 px, and the full 4 + 34 + 14 + 10 = 62 is reached
            // from 124 px on.
            const int deckH = juce::jmin (inner.getHeight() - (c == 0 ? 62 : 78),
                                          d + sizes.knob + sizes.value + sizes.caption);
            l.deck = juce::Rectangle<int> (area.getX(), inner.getBottom() - deckH, area.getWidth(), deckH);
            area.setHeight (area.getHeight() - deckH);
        }
    }

    const int lampH = juce::jmin (area.getHeight(), c == 0 ? 16 : 22);
    l.lampRow = area.withHeight (lampH);
    const int gap = c == 0 ? 2 : 4;
    // The height gives up twice the gap, so 2 or 4 px stay free under the graph as well as above
    // it.
    l.graph = juce::Rectangle<int> (area.getX(), area.getY() + lampH + gap, area.getWidth(),
                                    juce::jmax (area.getHeight() - lampH - (c == 0 ? 4 : 8), 0));
    return l;
}

double transEnvelope (double t, double attackDb, double sustainDb)
{
    // Both amounts are applied as linear gain factors, so 0 dB gives 1 and +6 dB about 2.
    const double a = std::pow (10.0, attackDb / 20.0), s = std::pow (10.0, sustainDb / 20.0);
    const double tau = 0.9 * t;
    // Everything rises linearly over the first 12 ms. The burst then decays with a time constant
    // of 50 ms, while the body, at 0.42 of its gain, decays with 420 ms from the very start. The
    // peak therefore lies at 12 ms, at about 1.41 for 0 dB on both.
    const double ramp = juce::jmin (tau / 0.012, 1.0);
    const double burst = std::exp (-juce::jmax (tau - 0.012, 0.0) / 0.05);
    const double body = std::exp (-tau / 0.42);
    return a * ramp * burst + s * 0.42 * ramp * body;
}

double transScale (int graphHeight, double attackDb, double sustainDb)
{
    const double a = std::pow (10.0, attackDb / 20.0), s = std::pow (10.0, sustainDb / 20.0);
    // The neutral sum is the least divisor, so a cut curve is drawn lower against an unchanged
    // outline, while a boost shrinks curve and outline together. A neutral curve in a graph 100 px
    // high gets 90 / 1.373 = 65.5 px per unit and peaks near 92 px.
    return 0.9 * graphHeight / juce::jmax (0.975 * a + 0.3982499249879562 * s, 1.3732499249879562, 1.2);
}

double transHitGlow (const juce::Array<float>& history)
{
    const int n = history.size();

    if (n < 2)
        return 0.0;

    // An edge needs a predecessor, so at most the newest 13 entries are read and i - 1 never falls
    // below 0.
    const int span = juce::jmin (n, 13) - 1;

    for (int age = 1; age <= span; ++age)
    {
        const int i = n - age;

        // Only the step from at or below 0.5 to above it counts, so an amount that stays high
        // glows once and fades. The search runs from the newest entry back, and the latest hit
        // wins: age 1 returns 12/13, age 12 returns 1/13, and older hits return 0.
        if (history[i] > 0.5f && ! (history[i - 1] > 0.5f))
            return 1.0 - age / 13.0;
    }

    return 0.0;
}

void paintTransGraphBody (juce::Graphics& g, juce::Rectangle<int> bounds, double attackDb, double sustainDb, bool lit,
                          bool hero, bool deckShown, const juce::Array<float>& history)
{
    const auto l = transFaceLayout (bounds, hero, deckShown);
    const auto graph = l.graph;

    if (graph.getWidth() < 16 || graph.getHeight() < 16)
        return;

    const float e = lit ? 1.0f : 0.4f;
    const auto gf = graph.toFloat();
    hw::screenBg (g, gf);
    hw::screenEdges (g, gf);

    g.setColour (juce::Colours::white.withAlpha (0.065f));

    for (int q = 1; q <= 3; ++q)
    {
        const float y = gf.getY() + gf.getHeight() * (float) q / 4.0f;
        g.drawHorizontalLine ((int) y, gf.getX(), gf.getRight());
    }

    const float left = gf.getX() + 2.0f, width = gf.getWidth() - 4.0f;
    const float base = gf.getBottom() - 1.0f;
    const double scale = transScale (graph.getHeight(), attackDb, sustainDb);
    const double glow = transHitGlow (history);
    const float f = (float) (0.55 + 0.45 * glow);

    const auto pointAt = [&] (double t, double a, double s)
    {
        // Screen y grows downwards, so the envelope is subtracted from the base line.
        return juce::Point<float> (left + width * (float) t, base - (float) (transEnvelope (t, a, s) * scale));
    };

    const auto filled = [&] (double tEnd, int points)
    {
        juce::Path p;
        p.startNewSubPath (left, base);

        for (int i = 0; i < points; ++i)
            p.lineTo (pointAt (tEnd * i / (points - 1), attackDb, sustainDb));

        p.lineTo (left + width * (float) tEnd, base);
        p.closeSubPath();
        return p;
    };

    g.setColour (transInk.withAlpha (e * f * 0.28f));
    g.fillPath (filled (1.0, 97));
    g.setColour (transWarm.withAlpha (e * f * 0.75f));
    // The first 9% of the axis, 81 ms, holds the ramp and most of the burst; it goes over the pale
    // fill, so the order of the two fills matters.
    g.fillPath (filled (0.09, 97));

    juce::Path neutral;

    for (int i = 0; i < 141; ++i)
    {
        // The outline uses the scale of the current amounts, not its own, or the two curves could
        // not be compared by height.
        const auto p = pointAt (i / 140.0, 0.0, 0.0);

        if (i == 0)
            neutral.startNewSubPath (p);
        else
            neutral.lineTo (p);
    }

    g.setColour (juce::Colours::white.withAlpha (0.35f * e));
    g.strokePath (neutral, juce::PathStrokeType (1.0f));

    juce::Path line;
    line.startNewSubPath (left, base);

    for (int i = 0; i < 141; ++i)
        line.lineTo (pointAt (i / 140.0, attackDb, sustainDb));

    g.setColour (transLine.withAlpha (e * (float) (0.5 + 0.5 * glow)));
    g.strokePath (line, juce::PathStrokeType (1.5f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    const bool big = l.sizeClass > 0;
    const auto labelFont = boldFaceFont (big ? 8.5f : 7.5f, 0.12f);
    drawFaceText (g, "ATTACK", { graph.getX() + 6, graph.getBottom() - 13, 60, 11 }, labelFont, transWarm.withAlpha (0.9f * e),
               juce::Justification::centredLeft);
    drawFaceText (g, "SUSTAIN", { graph.getRight() - 66, graph.getBottom() - 13, 60, 11 }, labelFont,
               transInk.withAlpha (0.9f * e), juce::Justification::centredRight);

    const auto lamp = l.lampRow;
    const juce::Point<float> centre ((float) lamp.getCentreX() - (big ? 14.0f : 10.0f), lamp.toFloat().getCentreY());
    const float radius = big ? 6.0f : 4.5f;
    const auto disc = juce::Rectangle<float> (2.0f * radius, 2.0f * radius).withCentre (centre);

    // The glow is either 0 or at least 1/13, about 0.077, so this asks whether any hit is still
    // fading.
    if (glow > 0.05)
    {
        paintOrb (g, centre, radius, transInk.withAlpha ((float) (0.35 + 0.65 * glow)), e);
    }
    else
    {
        g.setColour (transDarkLamp);
        g.fillEllipse (disc);
    }

    g.setColour (transInk.withAlpha (0.6f * e));
    g.drawEllipse (disc, 1.0f);

    const auto hitFont = boldFaceFont (big ? 10.5f : 9.0f, 0.15f);
    const juce::Rectangle<int> hitBox ((int) (centre.x + radius) + 6, lamp.getY(), 40, lamp.getHeight());
    drawFaceText (g, "HIT", hitBox, hitFont, (glow > 0.05 ? transInk : PelPalette::textFaint).withAlpha (e),
               juce::Justification::centredLeft);

    // With the deck shown the knob columns stand for these values. The texts stay 40 px clear of
    // the centre on both sides, which is the room the lamp and the HIT box take.
    if (! deckShown)
    {
        const auto valueFont = boldFaceFont (big ? 10.5f : 9.0f, 0.0f);
        const int cx = lamp.getCentreX();
        drawFaceText (g, transSigned ("ATT ", attackDb), lamp.withRight (cx - 40), valueFont, transWarm.withAlpha (0.95f * e),
                   juce::Justification::centredRight);
        drawFaceText (g, transSigned ("SUS ", sustainDb), lamp.withLeft (cx + 40), valueFont, transInk.withAlpha (0.95f * e),
                   juce::Justification::centredLeft);
    }
}

TransientGraph::TransientGraph()
{
    // An opaque component must cover all its pixels; paint does so by filling the full bounds
    // before anything else.
    setOpaque (true);
    setInterceptsMouseClicks (false, false);
    ownDeckTexts = false;
}

void TransientGraph::addSample (float levelDb, float gainDb, float amount)
{
    juce::ignoreUnused (levelDb, gainDb);

    if (lit)
    {
        // Entries are appended, and the trim drops the oldest, which keeps the order transHitGlow
        // relies on.
        hitHistory.add (amount);

        if (hitHistory.size() > historyLength)
            hitHistory.removeRange (0, hitHistory.size() - historyLength);
    }
    else
    {
        // Clearing while unlit keeps an old hit from glowing when the face is lit again.
        hitHistory.clear();
    }

    repaint();
}

TransFaceLayout TransientGraph::layout() const
{
    return transFaceLayout (getLocalBounds(), hero, deckOn);
}

juce::Array<FaceSlot> TransientGraph::faceSlots() const
{
    const auto l = layout();
    juce::Array<FaceSlot> slots;
    juce::StringArray rest;

    if (! deckOn)
        return slots;

    for (const auto& key : deckKeys)
    {
        if (key == "attack_db")
            slots.add (transColumn (*this, key, l.attackSlot, l.sizeClass));
        else if (key == "sustain_db")
            slots.add (transColumn (*this, key, l.sustainSlot, l.sizeClass));
        else
            rest.add (key);
    }

    // The other keys keep their order from deckKeys. On a low face l.deck is empty, and faceDeck
    // is still called with it.
    slots.addArray (faceDeck (*this, rest, l.deck, l.sizeClass));
    return slots;
}

void TransientGraph::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    hw::screenBg (g, bounds);
    hw::screenEdges (g, bounds);
    paintTransGraphBody (g, getLocalBounds(), attack, sustain, lit, hero, deckOn, hitHistory);
    paintFaceSlots (g, *this, faceSlots(), lit);
}

}
