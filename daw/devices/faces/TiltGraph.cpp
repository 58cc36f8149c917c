/*
 * Draws and edits a tilt equaliser: a low and a high shelf with opposite gains around one pivot
 * frequency, shown as a single summed curve over a spectrum. The layout is computed afresh from
 * the bounds for painting, hit testing and dragging, so they agree on where things lie. A press
 * stores a zone and the starting values, each drag step works out a new tilt or pivot and reports
 * it as not final, and the release reports it as final. The curve is drawn from the same shelf
 * coefficients that hit testing uses, so the grab area moves with the line.
 */
#include "TiltGraph.h"

#include "FacePainters.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    const juce::Colour tiltLowOrb { 0xff53dac2 };
    const juce::Colour tiltHighOrb { 0xffe8913a };
    const juce::Colour tiltMarker { 0xfff4f7f9 };
    const juce::Colour tiltCutOut { 0xff07090b };

    // Squared magnitude of a biquad at w radians per sample. The array holds the three numerator
    // terms, then two denominator terms, with the leading denominator term taken as 1. The
    // imaginary parts omit their minus sign because they are squared.
    double tiltMagSquared (const std::array<double, 5>& c, double w)
    {
        const auto c1 = std::cos (w), c2 = std::cos (2.0 * w), s1 = std::sin (w), s2 = std::sin (2.0 * w);
        const auto nr = c[0] + c[1] * c1 + c[2] * c2, ni = c[1] * s1 + c[2] * s2;
        const auto dr = 1.0 + c[3] * c1 + c[4] * c2, di = c[3] * s1 + c[4] * s2;
        return (nr * nr + ni * ni) / (dr * dr + di * di);
    }

    // The factor is 10, not 20, because the input is already squared. The floor keeps log10 away
    // from zero and joins without a step, as 1e-12 gives exactly -120.
    double tiltTermDb (double magSquared) { return magSquared <= 1.0e-12 ? -120.0 : 10.0 * std::log10 (magSquared); }

    // Tiers 1 and 2 share the large drawing sizes; they differ in the deck column's knob, text and
    // cell sizes.
    bool tiltBig (const TiltFaceLayout& l) { return l.tier > 0; }
}

TiltFaceLayout tiltFaceLayout (juce::Rectangle<int> bounds, bool hero, bool deckOn)
{
    TiltFaceLayout l;
    const int W = bounds.getWidth(), H = bounds.getHeight();
    // Height is tested first: 600 by 219 is tier 0 even for a hero. At 600 by 300 a hero gets tier
    // 2 and any other face tier 1.
    l.tier = H <= 219 ? 0 : (hero && W >= 560 ? 2 : (W >= 440 ? 1 : 0));
    const bool big = l.tier > 0;

    const int x0 = bounds.getX() + (big ? 8 : 4), y0 = bounds.getY() + (big ? 6 : 4);
    const int iw = juce::jmax (W - (big ? 16 : 8), 0), ih = juce::jmax (H - (big ? 12 : 8), 0);

    // Each size is capped by what remains of the bounds, so a tiny face yields empty rectangles
    // rather than negative ones. The tilt cell takes its width first and the pivot cell gets the
    // rest.
    const int hh = juce::jmin (ih, big ? 34 : 26);
    const int ch = juce::jmin (hh, big ? 11 : 9);
    const int vh = juce::jmin (big ? 22 : 16, hh - ch);
    const int lw = juce::jmin (iw, big ? 84 : 62);
    const int rw = juce::jmin (iw - lw, big ? 84 : 62);
    l.tiltCaption = { x0, y0, lw, ch };
    l.tiltValue = { x0, y0 + ch, lw, vh };
    l.pivotCaption = { x0 + iw - rw, y0, rw, ch };
    l.pivotValue = { x0 + iw - rw, y0 + ch, rw, vh };

    const int rest = ih - hh;
    int width = iw;

    if (deckOn)
    {
        static const int knob[] = { 34, 40, 44 }, value[] = { 14, 16, 22 }, caption[] = { 10, 12, 14 },
                         cell[] = { 44, 52, 62 };
        // The column sits in the bottom right corner. At tier 0 it wants 34 + 14 + 10 + 2 = 60
        // pixels of height, and the plot then gives up the cell width plus a gap.
        const int dh = juce::jmin (rest, knob[l.tier] + value[l.tier] + caption[l.tier] + 2);
        const int dw = juce::jmin (iw, cell[l.tier]);
        l.deckCell = { x0 + iw - dw, y0 + ih - dh, dw, dh };
        width = iw - dw;
        width -= juce::jmin (width, big ? 6 : 2);
    }

    l.plot = { x0, y0 + hh, width, rest - juce::jmin (rest, big ? 14 : 12) };
    // Zero lies slightly below the middle, at 54% of the height, and 8 dB spans 40%, so the scale
    // runs from 14% to 94% and stays inside the plot. A plot 100 high starting at y 30 has zero at
    // 84, +8 at 44 and -8 at 124.
    l.zeroY = (float) (l.plot.getY() + l.plot.getHeight() / 2) + 0.04f * (float) l.plot.getHeight();
    l.dbSpan = 0.4f * (float) l.plot.getHeight();
    return l;
}

juce::String tiltPivotText (double pivotHz)
{
    if (pivotHz >= 1000.0)
        return juce::String (pivotHz / 1000.0, 1) + "K";

    // Rounding down keeps 999.7 at "999" instead of "1000", which would clash with the "1.0K"
    // shown from 1000 on.
    return juce::String ((int) std::floor (pivotHz));
}

TiltGraph::TiltGraph()
{
    // Opaque tells JUCE not to draw what lies behind, so paint has to cover the full bounds, which
    // is why the frame is painted before any early return.
    setOpaque (true);
    setInterceptsMouseClicks (true, false);
}

TiltFaceLayout TiltGraph::layout() const { return tiltFaceLayout (getLocalBounds(), hero, deckOn); }

// Turns the tilt into two opposite shelves at the same pivot: a tilt of +6 asks for -6 dB on the
// low shelf and +6 dB on the high one.
void TiltGraph::shelfCoeffs (std::array<double, 5>& low, std::array<double, 5>& high) const
{
    eqCoeffs ("low_shelf", sampleRate, pivotHz, 0.5, -tiltDb, low[0], low[1], low[2], low[3], low[4]);
    eqCoeffs ("high_shelf", sampleRate, pivotHz, 0.5, tiltDb, high[0], high[1], high[2], high[3], high[4]);
}

// The shelves act in series, so their gains multiply and their decibels add. Taking ready
// coefficients lets a caller evaluate many frequencies without rebuilding them.
double TiltGraph::curveDbWith (const std::array<double, 5>& low, const std::array<double, 5>& high, double hz) const
{
    const auto w = juce::MathConstants<double>::twoPi * hz / sampleRate;
    return tiltTermDb (tiltMagSquared (low, w)) + tiltTermDb (tiltMagSquared (high, w));
}

double TiltGraph::curveDbAt (double hz) const
{
    std::array<double, 5> low {}, high {};
    shelfCoeffs (low, high);
    return curveDbWith (low, high, hz);
}

float TiltGraph::levelY (const TiltFaceLayout& l, double db)
{
    // The drawing stops at 8 dB either way although the tilt reaches 12, so the curve flattens at
    // the outer lines while the cell still shows the real value.
    return l.zeroY - (float) (juce::jlimit (-8.0, 8.0, db) / 8.0) * l.dbSpan;
}

float TiltGraph::curveYAt (const TiltFaceLayout& l, double hz) const { return levelY (l, curveDbAt (hz)); }

int TiltGraph::zoneAt (juce::Point<float> p) const
{
    const auto l = layout();
    // Flooring, unlike a plain cast, keeps a position of -0.5 out of a cell that starts at 0.
    const juce::Point<int> pi ((int) std::floor (p.x), (int) std::floor (p.y));

    // The cells are tested before the plot because their enlarged grab area reaches a few pixels
    // into its top edge.
    if (l.tiltValue.expanded (2, 4).contains (pi))
        return tiltCellZone;

    if (l.pivotValue.expanded (2, 4).contains (pi))
        return pivotCellZone;

    if (! l.plot.toFloat().contains (p) || l.plot.getWidth() <= 15)
        return none;

    const bool big = tiltBig (l);
    const auto plot = l.plot.toFloat();
    const auto px = freqAxisX (plot, pivotHz);

    // The marker hangs below the curve, so its grab area runs from 6 pixels above the line down to
    // the plot's bottom. It is tested before the curve and wins where the two overlap.
    if (std::abs (p.x - px) < (big ? 15.0f : 11.0f) && p.y > curveYAt (l, pivotHz) - 6.0f)
        return pivotZone;

    // The axis is logarithmic over three decades: the left edge is 20 Hz, the middle about 632 Hz
    // and the right edge 20 kHz.
    const auto hz = 20.0 * std::pow (10.0, 3.0 * (p.x - plot.getX()) / plot.getWidth());

    if (std::abs (p.y - curveYAt (l, hz)) < (big ? 16.0f : 12.0f))
        return curveZone;

    return none;
}

bool TiltGraph::hitTest (int x, int y)
{
    // A hero takes the mouse everywhere, which lets a double click on empty space reach the zoom
    // callback. Other faces let points outside the zones fall through to whatever is behind.
    return hero || zoneAt ({ (float) x, (float) y }) != none;
}

void TiltGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto z = zoneAt (e.position);

    if (z != hoverZone)
    {
        hoverZone = z;
        repaint();
    }

    setMouseCursor (z == pivotZone ? juce::MouseCursor::LeftRightResizeCursor
                    : z == none    ? juce::MouseCursor::NormalCursor
                                   : juce::MouseCursor::UpDownResizeCursor);
}

void TiltGraph::mouseExit (const juce::MouseEvent&)
{
    hoverZone = none;
    repaint();
}

void TiltGraph::mouseDown (const juce::MouseEvent& e)
{
    dragZone = zoneAt (e.position);

    if (dragZone != none)
    {
        // Drags measure from these stored values rather than adding up steps, so pulling past a
        // limit and back does not shift the result.
        dragStart = e.position;
        dragStartTiltDb = tiltDb;
        dragStartPivotHz = pivotHz;
        // Right of the pivot, pulling up raises the tilt; left of it, pulling up lowers it, so the
        // curve follows the pointer. The side is fixed at the press and does not flip when the
        // drag crosses the pivot.
        dragSide = e.position.x > freqAxisX (layout().plot.toFloat(), pivotHz) ? 1.0 : -1.0;
    }

    repaint();
}

void TiltGraph::mouseDrag (const juce::MouseEvent& e)
{
    const auto l = layout();

    // The size checks come before the divisions by plot width and dbSpan below; they stop cell
    // drags on a tiny plot too.
    if (dragZone == none || l.plot.getWidth() < 16 || l.dbSpan < 4.0f)
        return;

    const double dy = e.position.y - dragStart.y;
    const auto plot = l.plot.toFloat();

    switch (dragZone)
    {
        case curveZone:
            // A distance of dbSpan pixels is worth 8 dB. With dbSpan 60, moving 30 pixels up adds
            // 4 dB on the right side and takes off 4 dB on the left.
            tiltDb = juce::jlimit (-12.0, 12.0, dragStartTiltDb + dragSide * dy * -8.0 / l.dbSpan);
            break;
        case pivotZone:
        {
            // The pivot follows the pointer's absolute position, not the distance from the press,
            // so it jumps to the pointer on the first drag step.
            const auto t = juce::jlimit (0.0, 1.0, (double) ((e.position.x - plot.getX()) / plot.getWidth()));
            pivotHz = juce::jlimit (200.0, 8000.0, 20.0 * std::pow (10.0, 3.0 * t));
            break;
        }
        case tiltCellZone:
            tiltDb = juce::jlimit (-12.0, 12.0, dragStartTiltDb - 0.1 * dy);
            break;
        case pivotCellZone:
            // Exponential, so equal distances give equal intervals: 60 pixels up doubles the
            // pivot, from 1000 to 2000 Hz, and 60 down halves it.
            pivotHz = juce::jlimit (200.0, 8000.0, dragStartPivotHz * std::pow (2.0, -dy / 60.0));
            break;
        default:
            break;
    }

    repaint();
    sendChange (false);
}

void TiltGraph::mouseUp (const juce::MouseEvent&)
{
    // A press without movement still commits, so that the edit's gesture is always closed.
    if (dragZone != none)
        sendChange (true);

    dragZone = none;
    repaint();
}

void TiltGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Off the zones this zooms; on a zone it resets the value that zone edits and leaves the other
    // alone. The reset is sent as a final change at once, with no drag steps before it.
    const auto z = zoneAt (e.position);

    if (z == none)
    {
        if (onZoom)
            onZoom();

        return;
    }

    if (z == pivotZone || z == pivotCellZone)
        pivotHz = 1000.0;
    else
        tiltDb = 0.0;

    repaint();
    sendChange (true);
}

void TiltGraph::sendChange (bool final)
{
    // Both values go out together whichever one was edited. The check matters because calling an
    // empty std::function throws.
    if (onChange)
        onChange (tiltDb, pivotHz, final);
}

juce::Array<FaceSlot> TiltGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();

    if (! deckKeys.contains ("output_db") || l.deckCell.isEmpty())
        return slots;

    // These sizes repeat the tables in tiltFaceLayout, which derives the cell height from them, so
    // change both together.
    static const int knob[] = { 34, 40, 44 }, caption[] = { 10, 12, 14 }, value[] = { 14, 16, 22 };
    slots.add (faceColumn ("output_db", deckCaptionOfKey (*this, "output_db"), l.deckCell, knob[l.tier],
                           caption[l.tier], value[l.tier]));
    return slots;
}

void TiltGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const bool big = tiltBig (l);
    const float s = enabled ? 1.0f : 0.4f;
    const auto accent = PelPalette::accent;

    frame.paint (g, getLocalBounds(), {});

    // On a plot this small the captions, cells and deck slots are skipped as well, leaving just
    // the frame.
    if (l.plot.getWidth() < 16 || l.plot.getHeight() < 16)
        return;

    const auto plot = l.plot.toFloat();

    if (spectrum.size() >= 2)
        paintFineSpectrum (g, l.plot, spectrum, 0.3f, 0.0f, -84.0f, accent);

    paintFreqGrid (g, l.plot, true, true);

    static const int levels[] = { 8, 4, 0, -4, -8 };
    static const char* const levelNames[] = { "+8", "+4", "0", "-4", "-8" };

    for (int i = 0; i < 5; ++i)
    {
        const auto y = levelY (l, levels[i]);
        g.setColour (juce::Colours::white.withAlpha (levels[i] == 0 ? 0.15f : 0.065f));
        g.drawHorizontalLine ((int) std::round (y), plot.getX(), plot.getRight());

        if (big)
        {
            const juce::Rectangle<int> box (l.plot.getX() + 3, (int) std::round (y - 6.0f), 22, 12);
            g.setFont (juce::Font (8.0f));
            g.setColour (facecolours::pale.withAlpha (0.45f));
            g.drawText (levelNames[i], box, juce::Justification::centredLeft, true);
            noteFaceText (levelNames[i], box);
        }
    }

    // The coefficients are built once per paint, because the curve below evaluates them at every
    // second pixel.
    std::array<double, 5> low {}, high {};
    shelfCoeffs (low, high);
    const auto yAt = [&] (double hz) { return levelY (l, curveDbWith (low, high, hz)); };

    juce::Path curve;

    for (int x = l.plot.getX();; x += 2)
    {
        // Clamping the last step makes the curve end exactly on the right edge when the width is
        // odd: from 4 to 249, x runs to 248, then 250 is drawn at 249 and the loop ends.
        const auto px = (float) juce::jmin (x, l.plot.getRight());
        const auto hz = 20.0 * std::pow (10.0, 3.0 * (px - plot.getX()) / plot.getWidth());

        if (x == l.plot.getX())
            curve.startNewSubPath (px, yAt (hz));
        else
            curve.lineTo (px, yAt (hz));

        if (px >= (float) l.plot.getRight())
            break;
    }

    // While a drag is in progress its zone alone is highlighted, whatever the last hover was.
    const bool curveActive = dragZone == curveZone || (dragZone == none && hoverZone == curveZone);
    const float glow = curveActive ? 0.34f : 0.18f, bright = curveActive ? 0.55f : 0.35f;
    g.setColour (accent.withAlpha (s * glow));
    g.strokePath (curve, juce::PathStrokeType (big ? 10.0f : 7.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    g.setColour (accent.brighter (bright).withAlpha (0.95f * s));
    g.strokePath (curve, juce::PathStrokeType (big ? 4.0f : 3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // The pivot marker.
    {
        const bool active = dragZone == pivotZone || (dragZone == none && hoverZone == pivotZone);
        const auto x = freqAxisX (plot, pivotHz), tip = yAt (pivotHz);
        const float a = big ? 13.0f : 9.0f, bottom = plot.getBottom() - 1.0f;
        juce::Path outer, inner;
        // The paint order makes the shape: the smaller dark triangle hollows out the light one,
        // and the dot then covers the tip on the curve.
        outer.addTriangle (x, tip + 3.0f, x - a, bottom, x + a, bottom);
        inner.addTriangle (x, tip + 10.0f, x - 0.55f * a, bottom - 3.0f, x + 0.55f * a, bottom - 3.0f);
        g.setColour (tiltMarker.withAlpha (active ? s : s * 0.92f));
        g.fillPath (outer);
        g.setColour (tiltCutOut);
        g.fillPath (inner);
        const float d = big ? 10.0f : 8.0f;
        g.setColour ((active ? facecolours::pale : accent).withAlpha (s));
        g.fillEllipse (x - d / 2.0f, tip - d / 2.0f, d, d);
    }

    // The energy orbs.
    {
        double lowEnergy = 0.0, highEnergy = 0.0;

        if (spectrum.size() >= 4)
        {
            // Each half is averaged over its own count, so an odd number of bins is no problem: 5
            // bins split into 2 and 3.
            const int half = spectrum.size() / 2;
            double a = 0.0, b = 0.0;

            for (int i = 0; i < spectrum.size(); ++i)
                (i < half ? a : b) += spectrum[i];

            lowEnergy = a / half + 60.0;
            highEnergy = b / (spectrum.size() - half) + 60.0;
        }

        // An average of -60 or less gives the smallest orb and -10 or more the largest. At -35 the
        // energy is 25, half of the range, so a big face gets a radius of 8 + 4.5 = 12.5.
        const auto radius = [big] (double e) { return (big ? 8.0f : 5.0f) + (float) juce::jlimit (0.0, 1.0, e / 50.0) * (big ? 9.0f : 5.0f); };
        const juce::Point<float> lowAt (plot.getX(), yAt (20.0)), highAt (plot.getRight(), yAt (20000.0));
        const auto rl = radius (lowEnergy), rh = radius (highEnergy);
        paintOrb (g, lowAt, rl, tiltLowOrb, s);
        paintOrb (g, highAt, rh, tiltHighOrb, s);

        g.setFont (juce::Font (big ? 8.0f : 7.0f, juce::Font::bold).withExtraKerningFactor (0.15f));
        // The labels hang 3 pixels below their orbs and move with the curve's ends; each box
        // reaches 4 pixels beyond its side of the plot.
        const juce::Rectangle<int> lowBox ((int) std::round (lowAt.x - 4.0f), (int) std::round (lowAt.y + rl + 3.0f), 30, 10);
        const juce::Rectangle<int> highBox (l.plot.getRight() - 26, (int) std::round (highAt.y + rh + 3.0f), 30, 10);
        g.setColour (tiltLowOrb.withAlpha (0.9f * s));
        g.drawText ("LOW", lowBox, juce::Justification::centredLeft, false);
        noteFaceText ("LOW", lowBox);
        g.setColour (tiltHighOrb.withAlpha (0.9f * s));
        g.drawText ("HIGH", highBox, juce::Justification::centredRight, false);
        noteFaceText ("HIGH", highBox);
    }

    // The cells.
    const auto cellActive = [this] (int zone) { return dragZone == zone || (dragZone == none && hoverZone == zone); };
    // The middle dot is not ASCII, so the bytes go through CharPointer_UTF8; a plain char literal
    // is expected to hold ASCII.
    paintFaceCaption (g, l.tiltCaption, juce::String (juce::CharPointer_UTF8 ("TILT \xc2\xb7 DB")));
    // Negative numbers bring their own sign, so a plus is added from zero up: 0 reads "+0.0".
    paintFaceCell (g, l.tiltValue, (tiltDb >= 0.0 ? "+" : "") + juce::String (tiltDb, 1), enabled, cellActive (tiltCellZone));
    paintFaceCaption (g, l.pivotCaption, juce::String (juce::CharPointer_UTF8 ("PIVOT \xc2\xb7 HZ")));
    paintFaceCell (g, l.pivotValue, tiltPivotText (pivotHz), enabled, cellActive (pivotCellZone));

    paintFaceSlots (g, *this, faceSlots(), enabled);
}

}
