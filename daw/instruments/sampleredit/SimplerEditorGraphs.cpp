/*
 * Lays out, draws and hit-tests the amp envelope, filter and LFO graphs, and turns drags on them
 * into parameter values. The path starts at hitGraph, which maps a point to a Drag; with that
 * handle in graphDrag, applyGraphDrag converts the mouse position to values, sends them through
 * liveSet and notes their keys in touched. The draw functions read the sampler state afresh on
 * each call, so a repaint shows what the drag wrote. Position-to-value formulas in applyGraphDrag
 * are inverses of the value-to-position formulas in the draw code and envWeights, so a change to
 * one side needs the same change on the other.
 */
#include "SimplerEditorView.h"

#include "daw/instruments/SimplerPlugin.h"
#include "daw/look/VessomSkin.h"

#include <cmath>

namespace
{
    const juce::Colour graphAmber { 0xffe8913a };
    const juce::Colour graphJade { 0xff53dac2 };

    // Relative widths of the envelope's stages; total also counts a fixed 0.55 for the sustain
    // stretch, which has no time of its own.
    struct EnvWeights
    {
        double a, d, r, total;
    };

    EnvWeights envWeights (const SimplerEditorView::EnvParams& e)
    {
        // Log scale: 0 ms weighs 0 and 9999 ms weighs 1. The +1 keeps the logarithm defined at
        // zero, and negative times count as zero.
        const auto a = std::log10 (std::max (e.attack, 0.0) + 1.0) / 4.0;
        const auto d = std::log10 (std::max (e.decay, 0.0) + 1.0) / 4.0;
        const auto r = std::log10 (std::max (e.release, 0.0) + 1.0) / 4.0;
        // The constant 0.55 also keeps total above zero when all three times are 0, so envNodes
        // can divide by it.
        return { a, d, r, a + d + r + 0.55 };
    }

    double num (const juce::var& state, const char* key, double fallback)
    {
        // The fallback applies when the state lacks the key.
        return (double) state.getProperty (key, fallback);
    }

    /** The drag field's height of the filter and LFO plots: their lowest 50 px lie behind the knobs. */
    float dragHeight (juce::Rectangle<float> plot)   { return std::max (plot.getHeight() - 50.0f, 0.0f); }
}

//==============================================================================
SimplerEditorView::EnvParams SimplerEditorView::ampEnv (const juce::var& s)
{
    return { num (s, "attack_ms", 3.0), num (s, "decay_ms", 500.0), num (s, "sustain", 1.0), num (s, "release_ms", 120.0) };
}

SimplerEditorView::EnvParams SimplerEditorView::filtEnv (const juce::var& s)
{
    // Same layout as ampEnv under the f_ keys, but a missing attack falls back to 1 ms instead of
    // 3.
    return { num (s, "f_attack_ms", 1.0), num (s, "f_decay_ms", 500.0), num (s, "f_sustain", 1.0), num (s, "f_release_ms", 120.0) };
}

std::array<juce::Point<float>, 3> SimplerEditorView::envNodes (juce::Rectangle<float> r, const EnvParams& e)
{
    // With attack 3, decay 500 and release 120 ms the weights are about 0.15, 0.67 and 0.52, total
    // 1.90, which puts the nodes at about 8, 44 and 73 percent of the width. What is left to the
    // right of the third node is the release's share.
    const auto w = envWeights (e);
    const auto xA = r.getX() + (float) (r.getWidth() * w.a / w.total);
    const auto xD = xA + (float) (r.getWidth() * w.d / w.total);
    const auto yS = r.getBottom() - (float) juce::jlimit (0.0, 1.0, e.sustain) * r.getHeight();
    const auto xR = xD + (float) (r.getWidth() * 0.55 / w.total);
    // The third node marks where the release starts, not where it ends, and shares the sustain
    // height with the second.
    return { juce::Point<float> (xA, r.getY()), juce::Point<float> (xD, yS), juce::Point<float> (xR, yS) };
}

juce::Rectangle<float> SimplerEditorView::plotOf (juce::Rectangle<int> card)
{
    // Margins are 8 px at each side, 18 above and 4 below; a card too small for them gives a zero
    // size, never a negative one.
    return { (float) card.getX() + 8.0f, (float) card.getY() + 18.0f, (float) std::max (card.getWidth() - 16, 0),
             (float) std::max (card.getHeight() - 22, 0) };
}

juce::Rectangle<float> SimplerEditorView::insetArea() const
{
    const auto plot = plotOf (filterArea);
    const auto W = plot.getWidth();
    // The filter envelope's inset takes the right 34 percent of the filter plot, less 6 px on each
    // side: a 300 px plot gives 102, so the inset is 90 px wide.
    const auto G = std::min (W, 0.34f * W);
    return { plot.getX() + W - G + 6.0f, plot.getY() + 6.0f, std::max (G - 12.0f, 0.0f), std::max (dragHeight (plot) - 12.0f, 0.0f) };
}

int SimplerEditorView::titleZoneFor (float t, int panelWidth)
{
    // At 124 the text plus its 16 px margin comes to exactly 140, so the zone grows from here
    // without a jump. In a 1000 px panel a 300 px title gets 316, and one of 500 px is held at
    // 420.
    if (t < 124.0f)
        return 140;

    return juce::jmin (juce::jmax (140, panelWidth * 42 / 100), (int) (t + 16.0f));
}

juce::Font SimplerEditorView::titleFont()
{
    return editkit::boldFont (11.5f, 0.06f);
}

int SimplerEditorView::titleZoneWidth() const
{
    return titleZoneFor (titleFont().getStringWidthFloat (title.toUpperCase()), getWidth());
}

//==============================================================================
SimplerEditorView::Drag SimplerEditorView::hitGraph (juce::Point<float> p) const
{
    auto* s = getSampler();
    if (s == nullptr)
        return dragNone;

    const auto state = s->getSamplerVar();
    // Handles are tested before the plot fields, because the filter inset's nodes lie inside the
    // filter plot and would otherwise start a cutoff drag. Where nodes overlap, the earliest stage
    // wins.
    const auto amp = envNodes (plotOf (ampArea), ampEnv (state));
    for (int i = 0; i < 3; ++i)
        if (p.getDistanceFrom (amp[(size_t) i]) <= 8.0f)
            return (Drag) (dragAttack + i);

    const auto inset = insetArea();
    const auto filt = envNodes (inset, filtEnv (state));
    for (int i = 0; i < 3; ++i)
        if (p.getDistanceFrom (filt[(size_t) i]) <= 8.0f)
            return (Drag) (dragFAttack + i);

    // The inset's backdrop, 5 px larger on each side as drawFilterShape paints it, swallows
    // presses that miss a node, so they don't move the cutoff lying behind it.
    if (juce::Rectangle<float> (inset.getX() - 5.0f, inset.getY() - 5.0f, inset.getWidth() + 10.0f, inset.getHeight() + 10.0f).contains (p))
        return dragNone;

    auto inField = [p] (juce::Rectangle<float> plot)
    {
        return p.x >= plot.getX() && p.x < plot.getRight() && p.y >= plot.getY() && p.y < plot.getY() + dragHeight (plot);
    };

    if (inField (plotOf (filterArea)))
        return dragFilter;
    if (inField (plotOf (lfoArea)))
        return dragLfo;

    return dragNone;
}

void SimplerEditorView::applyGraphDrag (const juce::MouseEvent& e)
{
    auto* s = getSampler();
    if (s == nullptr || graphDrag == dragNone)
        return;

    const auto state = s->getSamplerVar();
    const auto px = (double) e.position.x, py = (double) e.position.y;

    auto write = [this] (const juce::String& key, double value)
    {
        liveSet (key, value);
        // A drag writes the same key on many mouse events; it is listed once.
        touched.addIfNotAlreadyThere (key);
    };

    // Depends on the enum order: the six envelope handles come before dragFilter and dragLfo.
    if (graphDrag <= dragFRelease)
    {
        const bool amp = graphDrag <= dragRelease;
        const auto r = amp ? plotOf (ampArea) : insetArea();
        const auto env = amp ? ampEnv (state) : filtEnv (state);
        const auto w = envWeights (env);
        const auto w1 = std::max ((double) r.getWidth(), 1.0), h1 = std::max ((double) r.getHeight(), 1.0);
        const auto level = juce::jlimit (0.0, 1.0, (r.getBottom() - py) / h1);
        // Folds both envelope groups onto 0 attack, 1 decay, 2 release; dragFDecay is 5, so (5 -
        // 1) % 3 gives 1.
        const auto zone = (graphDrag - dragAttack) % 3;
        const juce::String prefix = amp ? "" : "f_";
        const auto sustainKey = amp ? "sustain" : "f_sustain";

        // Inverts envNodes: a stage filling share u of the width, beside other weights summing to
        // others, weighs u * others / (1 - u), and envWeights' logarithm is then undone. An attack
        // dragged to u = 0.2 with others at 1.75 gives 10^1.75 - 1, about 55 ms. Callers cap u at
        // 0.85, since u = 1 would divide by zero.
        auto timeFor = [] (double u, double others) { return std::pow (10.0, 4.0 * u * others / (1.0 - u)) - 1.0; };

        if (zone == 0)
        {
            const auto u = juce::jlimit (0.0, 0.85, (px - r.getX()) / w1);
            write (prefix + "attack_ms", juce::jlimit (0.0, 5000.0, timeFor (u, w.d + w.r + 0.55)));
        }
        else if (zone == 1)
        {
            // Decay is measured from the attack node, not from the left edge of the plot.
            const auto xA = (double) envNodes (r, env)[0].x;
            const auto u = juce::jlimit (0.0, 0.85, (px - xA) / w1);
            write (prefix + "decay_ms", juce::jlimit (1.0, 10000.0, timeFor (u, w.a + w.r + 0.55)));
            write (sustainKey, level);
        }
        else
        {
            // Release is the stretch from the node to the right edge, so dragging left lengthens
            // it. This handle sets sustain too, because it sits at the sustain level.
            const auto u = juce::jlimit (0.0, 0.85, (r.getRight() - px) / w1);
            write (prefix + "release_ms", juce::jlimit (1.0, 10000.0, timeFor (u, w.a + w.d + 0.55)));
            write (sustainKey, level);
        }
    }
    else
    {
        const auto plot = plotOf (graphDrag == dragFilter ? filterArea : lfoArea);
        const auto W = std::max ((double) plot.getWidth(), 1.0);
        const auto Hd = (double) dragHeight (plot);
        // Full level is at the top of the plot and zero at the end of the drag field, 50 px above
        // the plot's bottom; below that it stays 0.
        const auto level = juce::jlimit (0.0, 1.0, (plot.getY() + Hd - py) / std::max (Hd, 1.0));

        if (graphDrag == dragFilter)
        {
            const auto xn = (px - plot.getX()) / W;
            // Three decades across the width: the left edge is 20 Hz, the middle about 632 Hz and
            // the right edge 20 kHz.
            const auto cutoff = xn < 0.0 ? 20.0 : 20.0 * std::pow (1000.0, std::min (xn, 1.0));
            write ("cutoff_hz", juce::jlimit (20.0, 20000.0, cutoff));
            write ("resonance", level);
        }
        else
        {
            const auto xn = juce::jlimit (0.0, 1.0, (px - plot.getX()) / W);

            if ((bool) state.getProperty ("lfo_sync", false))
                write ("lfo_rate_beats", snapBeats (16.0 * std::pow (2.0, -8.0 * xn)));
            else
                write ("lfo_rate_hz", 0.01 * std::pow (4000.0, xn));

            write ("lfo_amount", level);
        }
    }

    repaint();
}

//==============================================================================
void SimplerEditorView::drawAdsr (juce::Graphics& g, juce::Rectangle<float> r, const EnvParams& env, juce::Colour colour, int mode, float alpha)
{
    if (r.getWidth() <= 0.0f || r.getHeight() <= 0.0f)
        return;

    const auto nodes = envNodes (r, env);
    const auto bottom = r.getBottom();
    // Mode 2 drops the release almost straight down, 2 px past its node; the other modes run it to
    // the right edge.
    const auto end = mode == 2 ? nodes[2].x + 2.0f : r.getRight();

    juce::Path envelope;
    envelope.startNewSubPath (r.getX(), bottom);
    for (auto n : nodes)
        envelope.lineTo (n);

    // Kept apart from the envelope path because its stroke differs by mode, while the fill covers
    // both.
    juce::Path release;
    release.startNewSubPath (nodes[2]);
    release.lineTo (end, bottom);

    auto fill = envelope;
    fill.lineTo (end, bottom);
    fill.lineTo (r.getX(), bottom);
    fill.closeSubPath();
    g.setColour (colour.withAlpha (0.14f * alpha));
    g.fillPath (fill);

    hw::phosphorStroke (g, envelope, colour.withAlpha (alpha), 1.6f);

    // Mode 1, used for one_shot, draws the release as a thin plain line marked END instead of a
    // glowing stroke.
    if (mode == 1)
    {
        g.setColour (colour.withAlpha (0.6f * alpha));
        g.strokePath (release, juce::PathStrokeType (1.0f));
        g.setFont (editkit::boldFont (7.5f));
        g.drawText ("END", (int) (nodes[2].x + 3.0f), (int) (r.getY() + 2.0f), 24, 9, juce::Justification::centredLeft, false);
    }
    else
    {
        hw::phosphorStroke (g, release, colour.withAlpha (alpha), mode == 2 ? 1.2f : 1.6f);
    }

    for (auto n : nodes)
    {
        g.setColour (juce::Colours::black.withAlpha (0.6f * alpha));
        g.fillEllipse (juce::Rectangle<float> (8.0f, 8.0f).withCentre (n));
        g.setColour (colour.withAlpha (alpha));
        g.fillEllipse (juce::Rectangle<float> (5.6f, 5.6f).withCentre (n));
    }
}

void SimplerEditorView::drawAmpEnv (juce::Graphics& g)
{
    auto* s = getSampler();
    if (s == nullptr)
        return;

    const auto state = s->getSamplerVar();
    const auto m = state.getProperty ("mode", "classic").toString();
    drawAdsr (g, plotOf (ampArea), ampEnv (state), PelPalette::accent, m == "one_shot" ? 1 : m == "slice" ? 2 : 0, 1.0f);
}

void SimplerEditorView::drawFilterShape (juce::Graphics& g)
{
    auto* s = getSampler();
    const auto plot = plotOf (filterArea);
    if (s == nullptr || plot.getWidth() <= 0.0f || filterArea.getHeight() <= 22)
        return;

    const auto state = s->getSamplerVar();
    const auto type = state.getProperty ("filter_type", "off").toString();
    const auto W = plot.getWidth(), H = plot.getHeight(), left = plot.getX(), top = plot.getY(), right = left + W;

    if (type == "off")
    {
        g.setColour (graphAmber.withAlpha (0.25f));
        g.fillRect (left, top + H / 2.0f - 0.6f, W, 1.2f);
    }
    else
    {
        const auto c = num (state, "cutoff_hz", 20000.0);
        const auto q = (float) num (state, "resonance", 0.0);
        // Inverse of the cutoff drag: 632 Hz lands in the middle, and values outside 20 to 20000
        // Hz sit at the edges.
        const auto cx = left + W * (c < 20.0 ? 0.0f : (float) (std::log (std::min (c, 20000.0) / 20.0) / std::log (1000.0)));
        const auto yP = top + 0.22f * H, yF = top + H - 2.0f, yM = (yP + yF) / 2.0f;
        // Resonance lifts a control point, not the curve itself, so that point may lie above the
        // plot. With H = 100 and q = 1 it is 33 px above the top, yet the low-pass curve peaks
        // about 1.6 px below the top.
        const auto p = (0.35f * H + (yP - top) - 2.0f) * q;
        const auto B = 0.055f * W;

        juce::Path curve;
        if (type == "lp")
        {
            curve.startNewSubPath (left, yP);
            curve.lineTo (std::max (left, cx - 2.0f * B), yP);
            curve.quadraticTo (cx - 0.4f * B, yP - p, cx + 0.2f * B, yM);
            curve.quadraticTo (cx + 0.8f * B, yF, std::min (cx + 2.2f * B, right), yF);
        }
        else if (type == "hp")
        {
            // Mirror image of the low-pass, drawn from the right edge towards the cutoff.
            curve.startNewSubPath (right, yP);
            curve.lineTo (std::min (cx + 2.0f * B, right), yP);
            curve.quadraticTo (cx + 0.4f * B, yP - p, cx - 0.2f * B, yM);
            curve.quadraticTo (cx - 0.8f * B, yF, std::max (cx - 2.2f * B, left), yF);
        }
        else
        {
            // Any other type is drawn as one hump around the cutoff. Its apex reaches only halfway
            // to the control point: with H = 100 it lies 60 px down without resonance and 50 px
            // down at full.
            curve.startNewSubPath (std::max (left, cx - 0.16f * W), yF);
            curve.quadraticTo (cx, std::max (top + 2.0f, yP - 0.6f * p), std::min (cx + 0.16f * W, right), yF);
        }

        hw::phosphorStroke (g, curve, graphAmber, 1.7f);
    }

    // Painted after the curve so that its backdrop covers it, and also when the filter is off. The
    // envelope is dimmed while filter_env is practically zero.
    const auto inset = insetArea();
    if (inset.getWidth() > 0.0f && inset.getHeight() > 0.0f)
    {
        g.setColour (juce::Colours::black.withAlpha (0.38f));
        g.fillRoundedRectangle (inset.expanded (5.0f), 3.0f);
        const auto alpha = std::abs (num (state, "filter_env", 0.0)) > 0.001 ? 0.95f : 0.35f;
        drawAdsr (g, inset, filtEnv (state), graphAmber, 0, alpha);
        g.setColour (PelPalette::textFaint);
        g.setFont (editkit::boldFont (8.0f));
        g.drawText ("ENV", (int) inset.getX() - 2, (int) inset.getY() - 4, 30, 10, juce::Justification::centredLeft, false);
    }
}

void SimplerEditorView::drawLfoWave (juce::Graphics& g)
{
    auto* s = getSampler();
    const auto plot = plotOf (lfoArea);
    if (s == nullptr || plot.getWidth() <= 0.0f || lfoArea.getHeight() <= 22)
        return;

    const auto state = s->getSamplerVar();
    const auto shape = state.getProperty ("lfo_shape", "sine").toString();
    const auto amount = num (state, "lfo_amount", 0.0);
    double f;

    if ((bool) state.getProperty ("lfo_sync", false))
    {
        const auto b = num (state, "lfo_rate_beats", 1.0);
        // Undoes the drag's beat scale: 16 beats gives 0, 1 beat 0.5 and 1/16 beat 1.
        f = b < 1.0 / 16.0 ? 1.0 : 1.0 - std::log (std::min (b, 16.0) * 16.0) / std::log (256.0);
    }
    else
    {
        const auto h = num (state, "lfo_rate_hz", 1.0);
        f = h < 0.01 ? 0.0 : std::log (std::min (h, 40.0) / 0.01) / std::log (4000.0);
    }

    // Shows 1 to 10 cycles across the plot, a picture of the rate rather than a true time axis; f
    // = 0.5 draws 5.5.
    const auto n = f < 0.0 ? 1.0 : 1.0 + 9.0 * std::min (f, 1.0);
    const auto W = (double) plot.getWidth();
    // An amount of 0 still leaves 30 percent of the height, so the shape stays readable: 11.4 px
    // each way in a 100 px plot, against 38 px at full amount.
    const auto a = 0.38 * plot.getHeight() * (0.3 + 0.7 * amount);
    const auto yc = plot.getY() + plot.getHeight() / 2.0f;

    juce::Path wave;
    for (int i = 0; i <= (int) W; ++i)
    {
        const auto phi = n * i / std::max (W, 1.0);
        const auto r = phi - std::floor (phi);
        double v;
        if (shape == "triangle")    v = 1.0 - 4.0 * std::abs (r - 0.5);
        else if (shape == "saw")    v = 2.0 * r - 1.0;
        else if (shape == "square") v = r < 0.5 ? 1.0 : -1.0;
        else if (shape == "sh")     v = std::sin (std::floor (2.0 * phi) * 12.9898);
        else                        v = std::sin (juce::MathConstants<double>::twoPi * r);

        const juce::Point<float> pt (plot.getX() + (float) i, yc - (float) (v * a));
        if (i == 0)
            wave.startNewSubPath (pt);
        else
            wave.lineTo (pt);
    }

    hw::phosphorStroke (g, wave, graphJade, 1.6f);
}
