/*
 * Paints the synth editor in one pass from the laid-out rectangles, the slider bounds and the
 * synth's current values. paint() runs the section painters in a fixed order, and these share
 * helpers for frames, screens, knob plates and LCD boxes, going from the back layer to the front.
 * Static functions work out the text and curves as plain strings, fractions and paths, without
 * touching the synth. The curves are drawn from formulas over the parameter values, not from
 * rendered audio. Knob text comes from the sliders' own formatters, so a changed value shows on
 * the LCD after the editor repaints.
 */
#include "VessomEditorView.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/look/VessomSkin.h"

#include "engine/plugins/FourOscPlugin.h"

#include <cmath>

namespace te = tracktion::engine;

namespace
{
    // The bytes are UTF-8 for a middle dot. fromUTF8 is needed because a JUCE string built from a
    // plain char pointer expects ASCII.
    const juce::String vessomDot = juce::String::fromUTF8 ("\xc2\xb7");
    const juce::Colour vessomLine { 0xff0a0b0c };

    juce::Colour vessomTrace()    { return PelPalette::accent.brighter (0.35f); }

    // Centres a 58 by 16 box under k, 9 px below its bottom edge. A slider at x 100, 40 wide, with
    // its bottom at 80 gets a box from (91, 89), which spans 91 to 149 around the centre 120. Deck
    // sizing and LCD painting both call this, so they agree.
    juce::Rectangle<int> vessomLcdOf (juce::Rectangle<int> k)
    {
        return { k.getX() + k.getWidth() / 2 - 29, k.getBottom() + 9, 58, 16 };
    }

    void vessomPlainStroke (juce::Graphics& g, const juce::Path& p)
    {
        g.setColour (PelPalette::textFaint.withAlpha (0.5f));
        g.strokePath (p, juce::PathStrokeType (1.2f));
    }

    // getTextFromValue is not const in JUCE, hence the cast. It goes through the slider's
    // textFromValueFunction, so the LCD shows the unit and rounding chosen when the knob was
    // built.
    juce::String vessomSliderText (const juce::Slider& s)
    {
        return const_cast<juce::Slider&> (s).getTextFromValue (s.getValue());
    }

    // Gives the knob position from 0 to 1 with the skew included, so a drawn segment grows in step
    // with the knob rather than with the raw value. At skew 0.2, a value 1 % up the range already
    // sits at 0.01^0.2, about 0.40.
    float vessomProportion (const juce::Slider& s)
    {
        return (float) const_cast<juce::Slider&> (s).valueToProportionOfLength (s.getValue());
    }
}

//==============================================================================
juce::String VessomEditorView::headerSubtitle()   { return "4OSC " + vessomDot + " POLYSYNTH"; }
juce::String VessomEditorView::filterSubtitle()   { return juce::String::fromUTF8 ("CC74 \xe2\x86\x92 CUTOFF"); }
juce::String VessomEditorView::envTag()           { return "A " + vessomDot + " D " + vessomDot + " S " + vessomDot + " R"; }
juce::String VessomEditorView::matrixSubtitle (int routes)   { return juce::String (routes) + " ROUTES"; }
juce::Font VessomEditorView::headerTitleFont()    { return editkit::boldFont (25.0f, 0.15f); }
juce::Font VessomEditorView::headerSubtitleFont() { return editkit::boldFont (10.0f, 0.2f); }

// Title first, subtitle with what is left. Both are cut to the space that remains, so widths
// cannot go negative and, in a box at least 24 px wide, the text ends 12 px or more before the
// right edge. With a width of 60, w is 36 and p is 26, so the title gets at most 10 px.
std::pair<juce::Rectangle<int>, juce::Rectangle<int>> VessomEditorView::headerTextAreas (juce::Rectangle<int> box)
{
    auto w = juce::jmax (box.getWidth() - 24, 0);
    auto p = juce::jmin (w, 26);
    auto titleWidth = juce::jmin (w - p, headerTitleFont().getStringWidth ("VESSOM") + 10);
    auto titleX = box.getX() + p + 12;
    auto h = juce::jmax (box.getHeight(), 0);
    return { { titleX, box.getY(), titleWidth, h },
             { titleX + titleWidth, box.getY(), juce::jmax (0, juce::jmin (w - p - titleWidth, headerSubtitleFont().getStringWidth (headerSubtitle()) + 4)), h } };
}

// The clamp keeps a stored shape outside 0 to 5 from reading past the table. Shape 3 with one
// voice gives SAW; with four voices the multiplication sign and 4 follow it.
juce::String VessomEditorView::oscTag (int shape, int voices)
{
    static const char* const tags[] = { "OFF", "SIN", "SQR", "SAW", "TRI", "NSE" };
    juce::String tag (tags[juce::jlimit (0, 5, shape)]);
    return voices >= 2 ? tag + juce::String::fromUTF8 (" \xc3\x97") + juce::String (voices) : tag;
}

// Draws two cycles, sampled about every 2 px: a width of 100 gives n = 50 and 51 points. The floor
// of 2 on n keeps the division valid for an empty rectangle. Shape 0 shares the saw case, so a
// silent oscillator still has a curve, which paintOsc strokes faintly.
juce::Path VessomEditorView::oscWavePath (int shape, int voices, float pulseWidth, juce::Rectangle<float> r)
{
    auto n = juce::jmax ((int) r.getWidth() / 2, 2);
    // Keeps a sliver of both square levels on screen even at the ends of the pulse width range.
    auto pw = juce::jlimit (0.05f, 0.95f, pulseWidth);
    // The seed depends on the voice count and shape alone, so the noise trace comes out identical
    // at each repaint. A freshly seeded generator would make it jump whenever the editor redraws.
    juce::Random random (7 * voices + shape);
    juce::Path path;

    for (int j = 0; j <= n; ++j)
    {
        auto t = (float) j / (float) n;
        // Keeps the fractional part of two cycles: t = 0.75 gives 1.5, so phase 0.5. At t = 1 the
        // phase wraps to 0, which brings the last point back to the start of a cycle.
        auto phase = 2.0f * t - std::floor (2.0f * t);
        float v = 0.0f;

        switch (shape)
        {
            case 1:  v = std::sin (juce::MathConstants<float>::twoPi * phase); break;
            case 2:  v = phase < pw ? 1.0f : -1.0f; break;
            case 0:
            case 3:  v = 2.0f * phase - 1.0f; break;
            // Rises from -1 at phase 0 to 1 at 0.5, then falls back: phase 0.25 and 0.75 both give
            // 0.
            case 4:  v = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase; break;
            case 5:  v = 2.0f * random.nextFloat() - 1.0f; break;
            default: v = 0.0f; break;
        }

        // y grows downwards, so v is subtracted. A full swing takes 0.46 of the height on either
        // side of the middle, leaving a small margin for the stroke.
        juce::Point<float> point (r.getX() + t * r.getWidth(), r.getY() + r.getHeight() / 2.0f - v * 0.46f * r.getHeight());
        if (j == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

// Horizontal place of the cutoff, linear in its note-number scale: 60 gives 60 / 135.07623, about
// 0.44. The clamp holds the marker inside the plot, so a cutoff of 0 sits at 0.02.
float VessomEditorView::filterMarkerFraction (float cutoff)
{
    return juce::jlimit (0.02f, 0.98f, cutoff / 135.07623f);
}

// Returns a height measured down from the top of the plot, so larger means quieter; 0.35 is the
// pass level. L is the signed horizontal distance from the cutoff. Type 1 falls to the right, 2 to
// the left and 3 on both sides, with k as the steepness. For type 1 at L = 0.1 without resonance,
// slope 12 gives 0.54 and slope 24 gives 0.69. Type 0 stays flat.
float VessomEditorView::filterFraction (int type, int slope, float resonance, float L)
{
    auto k = slope == 24 ? 3.4f : 1.9f;
    float f = 0.35f;

    if (type >= 1 && type <= 3)
    {
        float base = 0.35f;
        if (type == 1)       base = L > 0.0f ? 0.35f + juce::jmin (L * k, 0.62f) : 0.35f;
        else if (type == 2)  base = L < 0.0f ? 0.35f + juce::jmin (-L * k, 0.62f) : 0.35f;
        else                 base = 0.35f + juce::jmin (std::abs (L) * k, 0.62f);
        // Resonance lifts the curve in a narrow bell around the cutoff. At resonance 100 the lift
        // is 0.5 for L = 0 but only about 0.07 for L = 0.1. The full peak works out at 0.35 - 0.5
        // = -0.15, which the final clamp turns into 0.04.
        f = base - 0.5f * (resonance / 100.0f) * std::exp (-(14.0f * L) * (14.0f * L));
    }
    else if (type == 4)
    {
        // The notch drops to 0.90 at the cutoff and is back at the pass level once L is about
        // 0.092 away. Slope and resonance do not change its shape.
        f = 0.35f + juce::jmax (0.55f - 6.0f * std::abs (L), 0.0f);
    }

    return juce::jlimit (0.04f, 0.96f, f);
}

// Takes the corner position from filterMarkerFraction, the same function paintFilter uses for its
// vertical marker, so the curve and marker stay aligned when the scale changes.
juce::Path VessomEditorView::filterPath (int type, int slope, float cutoff, float resonance, juce::Rectangle<float> plot)
{
    auto c = filterMarkerFraction (cutoff);
    auto n = juce::jmax ((int) plot.getWidth() / 2, 2);
    juce::Path path;

    for (int j = 0; j <= n; ++j)
    {
        auto x = (float) j / (float) n;
        juce::Point<float> point (plot.getX() + x * plot.getWidth(),
                                  plot.getY() + filterFraction (type, slope, resonance, x - c) * plot.getHeight());
        if (j == 0)
            path.startNewSubPath (point);
        else
            path.lineTo (point);
    }

    return path;
}

// The slope is appended for type 0 as well, so a filter that is off at slope 12 reads OFF 12.
juce::String VessomEditorView::filterTag (int type, int slope)
{
    static const char* const labels[] = { "OFF", "LP", "HP", "BP", "NT" };
    return juce::String (labels[juce::jlimit (0, 4, type)]) + " " + juce::String (slope);
}

// Finds the area a plate must cover: each chosen slider joined with the LCD box below it, plus the
// extra slider if given. A negative count means up to the last knob. The result is empty when
// nothing was selected, and paintKnobDeck relies on that to skip the plate.
juce::Rectangle<int> VessomEditorView::knobDeckCells (const juce::OwnedArray<Knob>& knobs, int first, int count,
                                                      const juce::Slider* extra)
{
    juce::Rectangle<int> cells;
    // A range running past the array is cut to its size. With 7 knobs, first 4 and count 3 end at
    // 7; a count of 5 ends there too.
    auto end = count < 0 || first + count > knobs.size() ? knobs.size() : first + count;

    auto add = [&cells] (const juce::Slider& s)
    {
        auto b = s.getBounds();
        auto cell = b.isEmpty() ? vessomLcdOf (b) : b.getUnion (vessomLcdOf (b));
        // The first cell replaces the empty start rectangle, so the area begins at a real knob and
        // not at the origin.
        cells = cells.isEmpty() ? cell : cells.getUnion (cell);
    };

    for (int i = juce::jmax (first, 0); i < end; ++i)
        add (knobs[i]->slider);

    if (extra != nullptr)
        add (*extra);

    return cells;
}

//==============================================================================
void VessomEditorView::paintModuleFrame (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& title,
                                         const juce::String& subtitle, bool hasPower)
{
    // The frame has a 22 px title strip, with a dark line at 23 and a light one at 24 below it.
    // Screens and knobs are painted afterwards, because the panel fill would cover them.
    auto x = (float) box.getX(), y = (float) box.getY(), w = (float) box.getWidth();
    vessomskin::panel (g, box.toFloat(), 3.0f);

    g.setColour (juce::Colours::white.withAlpha (0.025f));
    g.fillRoundedRectangle (x + 1.0f, y + 1.0f, w - 2.0f, 22.0f, 3.0f);
    g.setColour (vessomLine);
    g.fillRect (x + 1.0f, y + 23.0f, w - 2.0f, 1.0f);
    g.setColour (juce::Colours::white.withAlpha (0.05f));
    g.fillRect (x + 1.0f, y + 24.0f, w - 2.0f, 1.0f);

    g.setFont (editkit::boldFont (10.5f, 0.16f));
    g.setColour (PelPalette::textDim);
    // With a power button the title starts 32 px in rather than 10, which leaves the left end of
    // the strip free. The width shrinks to match, so the right margin is 10 px in both cases.
    auto titleArea = hasPower ? juce::Rectangle<int> (box.getX() + 32, box.getY() + 1, juce::jmax (box.getWidth() - 42, 0), 22)
                              : juce::Rectangle<int> (box.getX() + 10, box.getY() + 1, juce::jmax (box.getWidth() - 20, 0), 22);
    g.drawText (title, titleArea, juce::Justification::centredLeft, true);

    if (subtitle.isNotEmpty())
    {
        g.setFont (editkit::boldFont (8.5f, 0.1f));
        g.setColour (PelPalette::textFaint);
        g.drawText (subtitle, juce::Rectangle<int> (box.getX() + 10, box.getY() + 1, box.getWidth() - 20, 22),
                    juce::Justification::centredRight, true);
    }
}

// Splits the screen into 8 columns and 4 rows. The casts to int drop the lines onto whole pixels;
// at fractional positions a 1 px line would blur over two.
void VessomEditorView::paintScreenGrid (juce::Graphics& g, juce::Rectangle<float> r)
{
    g.setColour (juce::Colours::white.withAlpha (0.084f));
    for (int k = 1; k <= 7; ++k)
        g.fillRect ((float) (int) (r.getX() + r.getWidth() * (float) k / 8.0f), r.getY(), 1.0f, r.getHeight());
    for (int k = 1; k <= 3; ++k)
        g.fillRect (r.getX(), (float) (int) (r.getY() + r.getHeight() * (float) k / 4.0f), r.getWidth(), 1.0f);

    // Lies on top of the second row line from the loop above, so the centre reads brighter than
    // the rest of the grid.
    g.setColour (juce::Colours::white.withAlpha (0.168f));
    g.fillRect (r.getX(), (float) (int) (r.getY() + r.getHeight() / 2.0f), r.getWidth(), 1.0f);
}

// Background, edges and grid in that order. Callers draw their trace and tag afterwards, so these
// sit above the grid.
void VessomEditorView::paintScreen (juce::Graphics& g, juce::Rectangle<int> screen)
{
    hw::screenBg (g, screen.toFloat());
    hw::screenEdges (g, screen.toFloat());
    paintScreenGrid (g, screen.toFloat());
}

void VessomEditorView::paintScreenTag (juce::Graphics& g, juce::Rectangle<int> screen, const juce::String& text, bool lit)
{
    g.setFont (editkit::boldFont (8.5f, 0.22f));
    g.setColour ((lit ? juce::Colour (0xffe8ecef) : PelPalette::textFaint).withAlpha (0.6f));
    g.drawText (text, juce::Rectangle<int> (screen.getX() + 8, screen.getY() + 4, screen.getWidth() - 16, 10),
                juce::Justification::centredLeft, true);
}

void VessomEditorView::paintLcdBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& text, bool lit)
{
    auto r = box.toFloat();
    g.setColour (PelPalette::lcd);
    g.fillRoundedRectangle (r, 2.5f);
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.drawLine (r.getX() + 2.5f, r.getY() + 1.0f, r.getRight() - 2.5f, r.getY() + 1.0f, 1.6f);
    g.setColour (juce::Colour (0xff060808));
    // The half-pixel inset puts the centre of the 1 px stroke in the middle of a pixel, which
    // keeps the border sharp and inside the box.
    g.drawRoundedRectangle (r.getX() + 0.5f, r.getY() + 0.5f, r.getWidth() - 1.0f, r.getHeight() - 1.0f, 2.5f, 1.0f);
    hw::lcdValue (g, text, box, 10.0f, lit, juce::Justification::centred, juce::Colours::transparentBlack);
}

// The caption starts 1 px above the slider's bottom and is 10 px high, so it ends exactly where
// the LCD box from vessomLcdOf begins, at bottom + 9. Moving one of them means moving the other.
// It is also 10 px wider than the slider on both sides, to fit longer words.
void VessomEditorView::paintKnobCell (juce::Graphics& g, const juce::Slider& s, const juce::String& caption, bool lit)
{
    auto b = s.getBounds();
    g.setFont (editkit::boldFont (8.0f, 0.08f));
    g.setColour (PelPalette::textFaint);
    g.drawText (caption, juce::Rectangle<int> (b.getX() - 10, b.getBottom() - 1, b.getWidth() + 20, 10), juce::Justification::centred, true);
    paintLcdBox (g, vessomLcdOf (b), vessomSliderText (s), lit);
}

// Knobs marked sideCell get their text to the right and ignore lit, since paintSideCell draws its
// value lit regardless.
void VessomEditorView::paintKnobCells (juce::Graphics& g, const juce::OwnedArray<Knob>& knobs, bool lit)
{
    for (auto* k : knobs)
    {
        if (k->sideCell)
            paintSideCell (g, *k);
        else
            paintKnobCell (g, k->slider, k->caption, lit);
    }
}

// Both parts are placed around the slider's vertical centre c: the caption covers c - 22 to c - 10
// and the LCD c - 8 to c + 8. The LCD ends 80 px right of the slider, a width paintHeader also
// counts on for its plate.
void VessomEditorView::paintSideCell (juce::Graphics& g, const Knob& k)
{
    auto b = k.slider.getBounds();
    auto c = b.getCentreY();
    g.setFont (editkit::boldFont (8.5f, 0.12f));
    g.setColour (PelPalette::textFaint);
    g.drawText (k.caption, juce::Rectangle<int> (b.getRight() + 9, c - 22, 72, 12), juce::Justification::centredLeft, true);
    paintLcdBox (g, { b.getRight() + 8, c - 8, 72, 16 }, vessomSliderText (k.slider), true);
}

void VessomEditorView::paintPlate (juce::Graphics& g, juce::Rectangle<float> plate)
{
    g.setColour (juce::Colour (0xff101214));
    g.fillRoundedRectangle (plate, 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.3f));
    g.drawLine (plate.getX() + 4.0f, plate.getY() + 0.8f, plate.getRight() - 4.0f, plate.getY() + 0.8f, 1.2f);
    g.setColour (PelPalette::border);
    g.drawRoundedRectangle (plate.reduced (0.5f), 4.0f, 1.0f);
}

// Call this before paintKnobCells: the plate is filled with an opaque colour and would hide
// captions and LCDs already drawn. The sliders themselves are child components, which JUCE paints
// after the parent, so they stay on top.
void VessomEditorView::paintKnobDeck (juce::Graphics& g, const juce::OwnedArray<Knob>& knobs, int first, int count,
                                      const juce::Slider* extra)
{
    auto cells = knobDeckCells (knobs, first, count, extra);
    if (cells.isEmpty())
        return;

    paintPlate (g, cells.toFloat().expanded (9.0f, 4.0f));
}

//==============================================================================
void VessomEditorView::paintHeader (juce::Graphics& g)
{
    auto box = headerArea;
    vessomskin::panel (g, box.toFloat(), 3.0f);

    auto [titleArea, subtitleArea] = headerTextAreas (box);
    g.setFont (headerTitleFont());
    // Reads the button, not the synth, so the title follows the state that refreshFromPlugin last
    // copied into the button.
    g.setColour (power.getToggleState() ? PelPalette::text : PelPalette::textFaint);
    g.drawText ("VESSOM", titleArea, juce::Justification::centredLeft, true);

    g.setFont (headerSubtitleFont());
    g.setColour (PelPalette::textFaint);
    g.drawText (headerSubtitle(), subtitleArea, juce::Justification::centredLeft, true);

    // One plate spans both side-cell knobs. The 80 px added to the right of each slider is the 8
    // px gap plus the 72 px LCD of paintSideCell.
    juce::Rectangle<int> plate;
    for (auto* k : { &glide, &master })
    {
        auto b = k->slider.getBounds();
        auto cell = b.getUnion ({ b.getRight() + 8, b.getY(), 80, b.getHeight() });
        plate = plate.isEmpty() ? cell : plate.getUnion (cell);
    }
    if (! plate.isEmpty())
        paintPlate (g, plate.toFloat().expanded (10.0f, 5.0f));

    paintSideCell (g, glide);
    paintSideCell (g, master);
}

void VessomEditorView::paintOsc (juce::Graphics& g, int i)
{
    auto* s = getSynth();
    // paint() asks for four oscillators whatever the synth has; an index beyond its count draws
    // nothing, not even a frame.
    if (s == nullptr || i >= s->getNumOscillators())
        return;

    auto& o = *s->oscParams[(size_t) i];
    auto shape = o.waveShapeValue.get();
    auto lit = shape != 0;
    paintModuleFrame (g, oscArea[(size_t) i], "OSC " + juce::String (i + 1), {}, true);

    auto screen = oscScreen[(size_t) i];
    paintScreen (g, screen);

    // A missing pulse width parameter falls back to 0.5, an even square.
    auto pw = o.pulseWidth != nullptr ? o.pulseWidth->getCurrentValue() : 0.5f;
    auto wave = oscWavePath (shape, o.voicesValue.get(), pw,
                             { (float) screen.getX() + 6.0f, (float) screen.getY() + 8.0f, (float) juce::jmax (screen.getWidth() - 12, 0),
                               (float) juce::jmax (screen.getHeight() - 16, 0) });
    if (lit)
        hw::phosphorStroke (g, wave, vessomTrace(), 1.6f);
    else
        vessomPlainStroke (g, wave);

    paintScreenTag (g, screen, oscTag (shape, o.voicesValue.get()), lit);

    auto& knobs = osc[(size_t) i].knobs;
    // Two plates, split by the order in which buildOsc adds the knobs: TUNE, FINE, LEVEL and PAN
    // on the first, PW, DETUNE and SPREAD on the second. Inserting a knob there shifts these
    // indices.
    paintKnobDeck (g, knobs, 0, 4, nullptr);
    paintKnobDeck (g, knobs, 4, 3, nullptr);
    paintKnobCells (g, knobs, lit);
}

void VessomEditorView::paintFilter (juce::Graphics& g)
{
    auto* s = getSynth();
    if (s == nullptr)
        return;

    auto type = s->filterTypeValue.get();
    auto slope = s->filterSlopeValue.get();
    auto lit = type != 0;
    paintModuleFrame (g, filterArea, "FILTER", filterSubtitle(), true);

    auto screen = filterScreen;
    paintScreen (g, screen);

    auto cutoff = s->filterFreq != nullptr ? s->filterFreq->getCurrentValue() : 60.0f;
    auto resonance = s->filterResonance != nullptr ? s->filterResonance->getCurrentValue() : 0.0f;
    // Curve and marker share this inset plot, which leaves 6 px at the sides and 7 px above and
    // below for the glow of the stroke.
    juce::Rectangle<float> plot ((float) screen.getX() + 6.0f, (float) screen.getY() + 7.0f,
                                 (float) juce::jmax (screen.getWidth() - 12, 0), (float) juce::jmax (screen.getHeight() - 14, 0));
    auto curve = filterPath (type, slope, cutoff, resonance, plot);

    if (lit)
    {
        hw::phosphorStroke (g, curve, vessomTrace(), 1.6f);
        g.setColour (juce::Colours::white.withAlpha (0.125f));
        g.fillRect ((float) (int) (plot.getX() + filterMarkerFraction (cutoff) * plot.getWidth()), plot.getY(), 1.0f, plot.getHeight());
    }
    else
    {
        vessomPlainStroke (g, curve);
    }

    paintScreenTag (g, screen, filterTag (type, slope), lit);

    g.setFont (editkit::boldFont (10.0f, 0.06f));
    g.setColour ((lit ? PelPalette::accent : PelPalette::textFaint).withAlpha (0.9f));
    // Converts the note number to Hz as fmtCutoff does: 69 gives 440 Hz, and 12 more doubles it to
    // 880. The text shares the tag's line but is right-justified, and it stays visible in a faint
    // colour when the filter is off.
    g.drawText (fmtHz (440.0 * std::pow (2.0, (cutoff - 69.0) / 12.0)),
                juce::Rectangle<int> (screen.getX() + 8, screen.getY() + 4, screen.getWidth() - 16, 12), juce::Justification::centredRight, true);

    paintKnobDeck (g, filterKnobs, 0, -1, nullptr);
    paintKnobCells (g, filterKnobs, lit);
}

void VessomEditorView::paintEnvModule (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& title,
                                       const juce::OwnedArray<Knob>* knobs, bool lit)
{
    // The title text decides two things: which screen rectangle is used, and whether space is left
    // for a power button. Changing the AMP ENV string in paint() without changing it here would
    // draw the amp envelope on the filter envelope's screen.
    auto isAmp = title == "AMP ENV";
    paintModuleFrame (g, box, title, {}, ! isAmp);

    auto screen = isAmp ? ampEnvScreen : filterEnvScreen;
    paintScreen (g, screen);
    paintScreenTag (g, screen, envTag(), lit);

    // Without a synth paint() passes null, and the module then keeps its frame, grid and tag but
    // has no curve or knobs.
    if (knobs == nullptr || knobs->size() < 4)
        return;

    // Knobs 0 to 3 must be attack, decay, sustain and release, the order set in buildEnvs. The
    // three times enter as knob positions from 0 to 1, while sustain is its raw value on a scale
    // to 100.
    auto a = vessomProportion ((*knobs)[0]->slider), d = vessomProportion ((*knobs)[1]->slider);
    auto sus = (float) (*knobs)[2]->slider.getValue(), r = vessomProportion ((*knobs)[3]->slider);
    auto W = (float) juce::jmax (screen.getWidth() - 12, 0), H = (float) juce::jmax (screen.getHeight() - 16, 0);
    auto left = (float) screen.getX() + 6.0f, bottom = (float) screen.getY() + 8.0f + H, top = (float) screen.getY() + 8.0f + 0.06f * H;

    // Each time segment has a minimum share, so a zero attack still shows as a slope. With W = 200
    // and the three positions at 0.5, A is 30, D is 32 and R is 36, which leaves 102 px for the
    // sustain line.
    auto A = W * (0.04f + 0.22f * a), D = W * (0.04f + 0.24f * d), R = W * (0.05f + 0.26f * r);
    auto S = bottom - (bottom - top) * sus / 100.0f;
    // The sustain line takes the rest of the width. At their longest the other segments use 0.85
    // W, so the 10 px floor only comes into play in plots narrower than about 67 px.
    auto x0 = left + A + D + juce::jmax (W - A - D - R, 10.0f);

    juce::Path path;
    path.startNewSubPath (left, bottom);
    // Nine points bend the attack, and the exact corner is added after the loop so that it meets
    // the peak handle. An exponent below 1 moves quickly first and then eases: halfway along,
    // 0.5^0.7 has covered about 0.62 of the height. Decay and release follow the same pattern.
    for (int k = 1; k <= 9; ++k)
        path.lineTo (left + A * (float) k / 10.0f, bottom - (bottom - top) * std::pow ((float) k / 10.0f, 0.7f));
    path.lineTo (left + A, top);
    for (int k = 1; k <= 9; ++k)
        path.lineTo (left + A + D * (float) k / 10.0f, top + (S - top) * std::pow ((float) k / 10.0f, 0.55f));
    path.lineTo (left + A + D, S);
    path.lineTo (x0, S);
    for (int k = 1; k <= 9; ++k)
        path.lineTo (x0 + R * (float) k / 10.0f, S + (bottom - S) * std::pow ((float) k / 10.0f, 0.6f));
    path.lineTo (x0 + R, bottom);

    auto colour = lit ? vessomTrace() : PelPalette::textFaint.withAlpha (0.5f);
    hw::phosphorStroke (g, path, colour, 1.5f);

    // Marks the peak, the end of the decay and the end of the sustain. The halo multiplies the
    // colour's own alpha, so an unlit envelope gets 0.5 * 0.3 = 0.15 rather than a bright ring.
    for (auto pt : { juce::Point<float> (left + A, top), juce::Point<float> (left + A + D, S), juce::Point<float> (x0, S) })
    {
        g.setColour (colour.withMultipliedAlpha (0.3f));
        g.fillEllipse (juce::Rectangle<float> (9.0f, 9.0f).withCentre (pt));
        g.setColour (colour);
        g.fillEllipse (juce::Rectangle<float> (4.5f, 4.5f).withCentre (pt));
    }

    paintKnobDeck (g, *knobs, 0, -1, nullptr);
    paintKnobCells (g, *knobs, lit);
}

void VessomEditorView::paintLfo (juce::Graphics& g, int i)
{
    auto* s = getSynth();
    if (s == nullptr || i >= s->getNumLfos())
        return;

    auto& l = *s->lfoParams[(size_t) i];
    auto& ui = lfo[(size_t) i];
    auto shape = l.waveShapeValue.get();
    paintModuleFrame (g, lfoArea[(size_t) i], "LFO " + juce::String (i + 1), {}, true);

    auto screen = lfoScreen[(size_t) i];
    paintScreen (g, screen);

    auto left = (float) screen.getX() + 5.0f, W = (float) juce::jmax (screen.getWidth() - 10, 0);
    auto H = (float) juce::jmax (screen.getHeight() - 12, 0), cy = (float) screen.getY() + 6.0f + H / 2.0f;
    auto n = juce::jmax ((int) W / 2, 2);
    // A fixed seed per LFO keeps the random steps still between repaints and gives the two LFOs
    // different patterns.
    juce::Random random (i + 17);
    float held = 0.0f;
    juce::Path path;

    for (int j = 0; j <= n; ++j)
    {
        auto t = (float) j / (float) n;
        auto phase = 3.0f * t - std::floor (3.0f * t);
        float v = 0.0f;
        switch (shape)
        {
            // Shape 0 borrows the sine, which is then stroked faintly as the picture of an LFO
            // that is off.
            case 0:
            case 1:  v = std::sin (juce::MathConstants<float>::twoPi * phase); break;
            case 2:  v = phase < 0.5f ? 4.0f * phase - 1.0f : 3.0f - 4.0f * phase; break;
            case 3:  v = 2.0f * phase - 1.0f; break;
            case 4:  v = 1.0f - 2.0f * phase; break;
            case 5:  v = phase < 0.5f ? 1.0f : -1.0f; break;
            case 6:
                // One sample advances the phase by 3 / n, so this test picks roughly the first
                // sample of each of the three cycles. With n = 60 the step is 0.05: a new level is
                // drawn near the start of a cycle and held for about 20 samples.
                if (phase < 3.0f / (float) n)
                    held = 2.0f * random.nextFloat() - 1.0f;
                v = held;
                break;
            default: v = 0.0f; break;
        }

        juce::Point<float> pt (left + t * W, cy - v * 0.42f * H);
        if (j == 0)
            path.startNewSubPath (pt);
        else
            path.lineTo (pt);
    }

    if (shape != 0)
        hw::phosphorStroke (g, path, vessomTrace(), 1.4f);
    else
        vessomPlainStroke (g, path);

    paintKnobDeck (g, ui.knobs, 0, -1, nullptr);

    // Free-running LFOs can use the generic cells. In sync mode the first cell shows the beat
    // length instead of the rate, so both cells are painted by hand below. The size test protects
    // the indexing of knobs 0 and 1.
    if (! l.syncValue.get() || ui.knobs.size() < 2)
    {
        paintKnobCells (g, ui.knobs, true);
        return;
    }

    auto b = ui.knobs[0]->slider.getBounds();
    // Painting also stores this rectangle in the LFO's state, and it is updated only on the sync
    // path. It therefore holds the place of the beat display as of the last synced repaint.
    ui.beatCell = vessomLcdOf (b);
    g.setFont (editkit::boldFont (8.0f));
    g.setColour (PelPalette::textFaint);
    g.drawText ("BEAT", juce::Rectangle<int> (b.getX() - 10, b.getBottom() - 1, b.getWidth() + 20, 10), juce::Justification::centred, true);
    paintLcdBox (g, ui.beatCell, fmtBeats (l.beatValue.get()), true);

    auto& depth = ui.knobs[1]->slider;
    auto db = depth.getBounds();
    g.setFont (editkit::boldFont (8.0f));
    g.setColour (PelPalette::textFaint);
    g.drawText ("DEPTH", juce::Rectangle<int> (db.getX() - 10, db.getBottom() - 1, db.getWidth() + 20, 10), juce::Justification::centred, true);
    paintLcdBox (g, vessomLcdOf (db), vessomSliderText (depth), true);
}

void VessomEditorView::paintModEnv (juce::Graphics& g, int i)
{
    paintModuleFrame (g, modEnvArea[(size_t) i], "MOD ENV " + juce::String (i + 1), {}, false);
    auto screen = modEnvGraph[(size_t) i];
    paintScreen (g, screen);

    auto& knobs = modEnv[(size_t) i].knobs;
    // No synth check is needed here, because the knobs exist only if buildModEnv found this
    // envelope. Otherwise the frame and an empty screen remain.
    if (knobs.size() < 4)
        return;

    auto a = vessomProportion (knobs[0]->slider), d = vessomProportion (knobs[1]->slider);
    auto sus = (float) knobs[2]->slider.getValue(), r = vessomProportion (knobs[3]->slider);
    auto left = (float) screen.getX() + 5.0f, top = (float) screen.getY() + 6.0f;
    auto bottom = top + (float) juce::jmax (screen.getHeight() - 12, 0), T = (float) juce::jmax (screen.getWidth() - 10, 0);
    auto P = top + 2.0f;
    // At full length the three segments take 0.30, 0.30 and 0.32 of the width, which leaves at
    // least 0.08 for sustain. The 6 px floor in x1 matters below a width of 75.
    auto A = T * (0.06f + 0.24f * a), D = T * (0.06f + 0.24f * d), R = T * (0.06f + 0.26f * r);
    auto S = bottom - (bottom - P) * sus / 100.0f;
    auto x1 = left + A + D + juce::jmax (T - A - D - R, 6.0f);

    juce::Path path;
    path.startNewSubPath (left, bottom);
    path.lineTo (left + A, P);
    // The control point already lies at the sustain level, 40 % into the decay, so the curve drops
    // fast and arrives flat. The release does the same towards the baseline, with its control
    // point halfway.
    path.quadraticTo (left + A + 0.4f * D, S, left + A + D, S);
    path.lineTo (x1, S);
    path.quadraticTo (x1 + 0.5f * R, bottom, x1 + R, bottom);
    hw::phosphorStroke (g, path, vessomTrace(), 1.3f);

    paintKnobDeck (g, knobs, 0, -1, nullptr);
    paintKnobCells (g, knobs, true);
}

void VessomEditorView::paintMatrix (juce::Graphics& g)
{
    if (getSynth() == nullptr)
        return;
    // Draws just the frame and the route count; the count is the one the matrix object reports at
    // this repaint.
    paintModuleFrame (g, matrixArea, "MOD MATRIX", matrixSubtitle (matrix.getNumRoutes()), false);
}

void VessomEditorView::paintFx (juce::Graphics& g)
{
    auto* s = getSynth();
    if (s == nullptr)
        return;

    static const char* const titles[] = { "DRIVE", "CHORUS", "DELAY", "REVERB" };
    // Index order is shared by titles, on, fxArea and fx, and buildFx wires its buttons and knobs
    // in the same order. Reordering one list means reordering them together.
    const bool on[] = { s->distortionOnValue.get(), s->chorusOnValue.get(), s->delayOnValue.get(), s->reverbOnValue.get() };

    for (int j = 0; j < 4; ++j)
    {
        paintModuleFrame (g, fxArea[(size_t) j], titles[j], {}, true);
        auto& knobs = fx[(size_t) j].knobs;
        // The delay time slider is not in the knob array, so it is handed over separately to widen
        // the plate. Its caption and LCD need their own call below for the same reason.
        paintKnobDeck (g, knobs, 0, -1, j == 2 ? &delayTime.slider : nullptr);
        paintKnobCells (g, knobs, on[j]);
        if (j == 2)
            paintKnobCell (g, delayTime.slider, delayTime.caption, on[j]);
    }
}

void VessomEditorView::paint (juce::Graphics& g)
{
    g.fillAll (PelPalette::bg);
    paintHeader (g);
    for (int i = 0; i < 4; ++i)
        paintOsc (g, i);
    paintFilter (g);

    // Oscillators, filter, LFOs, matrix and effects draw nothing without a synth, whereas the two
    // envelopes keep their empty modules because they receive null instead.
    auto resolves = getSynth() != nullptr;
    paintEnvModule (g, filterEnvArea, "FILTER ENV", resolves ? &filterEnvKnobs : nullptr, true);
    paintEnvModule (g, ampEnvArea, "AMP ENV", resolves ? &ampEnvKnobs : nullptr, true);
    paintLfo (g, 0);
    paintLfo (g, 1);
    paintModEnv (g, 0);
    paintModEnv (g, 1);
    paintMatrix (g);
    paintFx (g);
}
