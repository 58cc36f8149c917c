/*
 * Draws and edits a three-band stereo width display: a half-disc stage with frequency running
 * outward and width as angle, beside a card of knobs, cells, lamps and a correlation history. One
 * pure layout function turns bounds into rectangles, and painting, hit testing, tooltips and
 * dragging read the same result, so they agree on positions. The setters store fed values and ask
 * for a repaint; drags change the same fields and report through callbacks. Painting has two
 * layers, keyed images for what stands still and live drawing on top, so the cached picture must
 * be refreshed before the still layer is keyed and drawn.
 */
#include "ImagerGraph.h"

#include "BandWidthGraph.h"
#include "FacePainters.h"
#include "FaceText.h"
#include "StereoFaceLamp.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>
#include <cstdint>

namespace devicegraphs
{

namespace
{
    /** The smallest rectangle holding every pixel of the image that is not fully transparent. */
    juce::Rectangle<int> imgOpaqueBounds (const juce::Image& image)
    {
        // The pixels are read as PixelARGB, so the image must be in ARGB format, as the one
        // keepStageBack creates is.
        const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
        // The edges start inverted, so the first pixel with alpha sets all four. If none is found,
        // right stays at -1 and the result is an empty rectangle. Right and bottom name the last
        // pixel hit, hence the + 1 when the rectangle is built.
        int left = image.getWidth(), right = -1, top = image.getHeight(), bottom = -1;

        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto* row = data.getLinePointer (y);

            for (int x = 0; x < image.getWidth(); ++x)
                if (reinterpret_cast<const juce::PixelARGB*> (row + x * data.pixelStride)->getAlpha() != 0)
                {
                    left = juce::jmin (left, x);
                    right = juce::jmax (right, x);
                    top = juce::jmin (top, y);
                    bottom = juce::jmax (bottom, y);
                }
        }

        return right < 0 ? juce::Rectangle<int>() : juce::Rectangle<int>::leftTopRightBottom (left, top, right + 1, bottom + 1);
    }

    const juce::Colour imgRed { 0xffe5564e };
    const juce::Colour imgOrange { 0xffe8913a };
    const juce::Colour imgInk { 0xffe8ecef };
    const juce::Colour imgFloor { 0xff07090b };
    constexpr float imgHalfPi = juce::MathConstants<float>::halfPi;

    // Pixel measures for one size class. The rows of imgSizes are filled by position, so a new
    // member needs a value at the same place in all three rows.
    struct ImgSizes
    {
        int mx, my, cardGap, stageInset, headRow, headGap, bottomReserve, sideInset, historyH, historyGap, knob, ringGap,
            cellH, nameH, lampH, cellMax, lampMax, splitGap, splitCell, splitSlot;
    };

    // Indexed by ImagerFaceLayout::sizeClass. The first row has zero for the head row and the
    // history, and the layout leaves those rectangles empty in that class.
    constexpr ImgSizes imgSizes[3] = {
        { 6, 4, 4, 4, 0, 0, 9, 6, 0, 0, 34, 7, 14, 10, 12, 56, 58, 10, 66, 96 },
        { 8, 6, 8, 6, 18, 4, 13, 10, 30, 6, 40, 10, 16, 12, 15, 68, 72, 12, 82, 120 },
        { 12, 10, 12, 8, 20, 6, 13, 14, 42, 10, 44, 13, 22, 14, 18, 88, 92, 18, 104, 170 },
    };

    bool imgHas (juce::Rectangle<int> r) { return r.getWidth() > 0 && r.getHeight() > 0; }

    juce::String imgUtf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

    // Polar to screen: theta is measured from straight up, positive to the right, and y is
    // subtracted because screen y grows downward. Theta 0 gives the point d above c, and a quarter
    // turn gives the point d to its right. Path::addCentredArc measures angles the same way, so
    // points and arcs line up.
    juce::Point<float> imgAt (juce::Point<float> c, float d, float theta)
    {
        return { c.x + d * std::sin (theta), c.y - d * std::cos (theta) };
    }

    /** The upper half circle of a radius around a centre, left to right over the top. */
    juce::Path imgHalfCircle (juce::Point<float> c, float r)
    {
        juce::Path p;
        p.addCentredArc (c.x, c.y, r, r, 0.0f, -imgHalfPi, imgHalfPi, true);
        return p;
    }

    // Halves in whole pixels, so the ring sits on the same pixel centre the layout used to place
    // the knob.
    juce::Point<float> imgKnobCentre (juce::Rectangle<int> knob)
    {
        return { (float) (knob.getX() + knob.getWidth() / 2), (float) (knob.getY() + knob.getHeight() / 2) };
    }

    /** Whether the correlation rings of neighbouring bands overlap (in a narrow side card). */
    bool imgRingsMeet (const ImagerFaceLayout& l)
    {
        // In class 0 the ring radius is 34 / 2 + 7 = 24, so rings count as meeting when the knob
        // centres are less than 53 px apart. A 150 px side card has columns of 138 / 3 = 46 px and
        // they meet; a 214 px card has 67 px and they do not.
        return (float) (l.knobs[1].getCentreX() - l.knobs[0].getCentreX()) < 2.0f * l.ringRadius + 5.0f;
    }

    juce::Font imgPlainFont (float size, float kerning)
    {
        juce::Font font (size);
        font.setExtraKerningFactor (kerning);
        return font;
    }
}

// Maps a frequency to a fraction of the stage radius on a log scale, each decade taking 0.3: 20 Hz
// gives 0.1, 200 Hz 0.4, 2 kHz 0.7 and 20 kHz 1.0. Frequencies outside that range stick to the
// ends, and the inner tenth stays free around the centre.
double imagerStagePos (double hz)
{
    return hz < 20.0 ? 0.1 : 0.1 + 0.9 * std::log10 (juce::jmin (hz, 20000.0) / 20.0) / 3.0;
}

// The inverse of imagerStagePos, from pixels to Hz. The clamp on t keeps the result within 20 Hz
// to 20 kHz even for a point at the centre or beyond the rim, and a radius below 1 counts as 1 so
// the division holds. A distance of 0.4 of the radius gives t = 1/3 and so 200 Hz.
double imagerStageFreq (double distance, double radius)
{
    const double t = juce::jlimit (0.0, 1.0, (distance / juce::jmax (radius, 1.0) - 0.1) / 0.9);
    return 20.0 * std::pow (10.0, 3.0 * t);
}

juce::String imagerSplitText (double hz)
{
    return bwFaceFreq (hz);
}

ImagerFaceLayout imagerFaceLayout (juce::Rectangle<int> bounds, bool hero)
{
    ImagerFaceLayout l;
    const int X = bounds.getX(), Y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    // Height is tested first, so a low face is class 0 however wide it is. Class 2 needs hero as
    // well as 560 px of width; the same width without hero gives class 1.
    l.sizeClass = H < 220 ? 0 : (hero && W >= 560 ? 2 : (W >= 440 ? 1 : 0));
    const auto& k = imgSizes[l.sizeClass];

    // The two cards.
    const int g = W - 2 * k.mx, iw = juce::jmax (0, g), ih = juce::jmax (0, H - 2 * k.my);
    int s = 0;

    // Each limit on g is where the percentage reaches the fixed minimum, so the side card does not
    // jump while the face is resized: 341 * 44 / 100 is 150, 469 * 44 / 100 is 206 and 900 * 40 /
    // 100 is 360.
    if (l.sizeClass == 0)
        s = g < 341 ? 150 : juce::jmin (iw * 44 / 100, 214);
    else if (l.sizeClass == 1)
        s = g < 469 ? 206 : juce::jmin (iw * 44 / 100, 300);
    else
        s = g < 900 ? 360 : juce::jmin (iw * 40 / 100, 560);

    // Leaves at least 60 px for the stage and the gap once g is 121 or more. With g = 200 in class
    // 0 the wished 150 becomes 140. Below 121 the side card shrinks to 60, or to the whole width
    // if that is less.
    s = juce::jmax (0, juce::jmin (s, g < 121 ? 60 : g - 60, iw));
    l.sideCard = { X + k.mx + iw - s, Y + k.my, s, ih };
    // The gap takes no more than what the side card leaves, so the stage width does not go
    // negative.
    const int sw = iw - s - juce::jmin (iw - s, k.cardGap);
    l.stageCard = { X + k.mx, Y + k.my, sw, ih };

    // The stage.
    const int x0 = X + 2 * k.mx, w0 = juce::jmax (0, sw - 2 * k.mx);
    int y1 = Y + k.my + k.stageInset, h1 = juce::jmax (0, ih - 2 * k.stageInset);

    if (l.sizeClass > 0)
    {
        l.stageHead = { x0, y1, w0, juce::jmin (h1, k.headRow) };
        // Row and gap are each cut to the height still left, so h1 cannot drop below zero on a
        // very low face.
        const int take = l.stageHead.getHeight() + juce::jmin (h1 - l.stageHead.getHeight(), k.headGap);
        y1 += take;
        h1 -= take;
    }

    l.stage = { x0, y1, w0, h1 };
    // The centre is the listening point at the bottom middle of the stage, raised by bottomReserve
    // so that the baseline has room beneath it. The radius is the smaller of the height above it
    // and half the width less 2 px, and is zero when nothing fits.
    l.centre = { (float) (x0 + w0 / 2), (float) (y1 + h1 - k.bottomReserve) };
    l.radius = (float) juce::jmax (0, juce::jmin (h1 - k.bottomReserve, w0 / 2 - 2));

    // The side card: head, history at the bottom, the band columns between.
    const int x2 = l.sideCard.getX() + k.sideInset, w2 = juce::jmax (0, s - 2 * k.sideInset);
    int y3 = Y + 2 * k.my, E = juce::jmax (0, ih - 2 * k.my);

    if (l.sizeClass > 0)
    {
        l.sideHead = { x2, y3, w2, juce::jmin (E, k.headRow) };
        const int take = l.sideHead.getHeight() + juce::jmin (E - l.sideHead.getHeight(), k.headGap);
        y3 += take;
        E -= take;
        // The history is cut from the bottom of the remaining height. Its rectangle uses E before
        // E is reduced, so this order matters; what is left in E afterwards belongs to the band
        // columns and the split cells.
        const int hh = juce::jmin (E, k.historyH);
        l.history = { x2, y3 + E - hh, w2, hh };
        E -= hh;
        E -= juce::jmin (E, k.historyGap);
    }

    const int cw = w2 / 3;
    // Height of one band column from the top of the ring to the bottom of the lamp. The 10 is the
    // sum of the fixed gaps used in the loop below, 4 above the width cell, 2 above the name and 4
    // above the lamp, and must change along with them.
    const int Q = k.knob + k.cellH + k.nameH + k.lampH + 2 * k.ringGap + 10;
    // S is the height left over after the columns and the split row. Half of it goes above to
    // centre both blocks; when it is negative the columns start at the top and run over at the
    // bottom. In class 0 Q is 94, so E = 134 gives S = 4 and a shift of 2 px.
    const int S = E - (k.cellH + 2) - k.nameH - k.splitGap - Q;
    const int top = S / 2 < 0 ? y3 : y3 + S / 2;
    const int cellW = juce::jmin (k.cellMax, cw - 6), lampW = juce::jmin (k.lampMax, cw - 6);

    for (int c = 0; c < 3; ++c)
    {
        // The middle of column c: a sixth of the width is half a column, then one full column per
        // band.
        const int x = x2 + w2 / 6 + c * cw;
        const auto i = (size_t) c;
        l.knobs[i] = { x - k.knob / 2, top + k.ringGap, k.knob, k.knob };
        l.widthCells[i] = { x - cellW / 2, top + k.knob + 2 * k.ringGap + 4, cellW, k.cellH };
        l.bandLabels[i] = { x2 + 2 + c * cw, l.widthCells[i].getBottom() + 2, cw - 4, k.nameH };
        l.lamps[i] = { x - lampW / 2, l.bandLabels[i].getBottom() + 4, lampW, k.lampH };
    }

    l.knobRadius = (float) k.knob / 2.0f;
    l.ringRadius = (float) k.knob / 2.0f + (float) k.ringGap;

    const int ys = top + Q + k.splitGap;

    // The split cells are placed only if a whole cell still fits below the columns; the caption
    // may run past the end. Otherwise the four rectangles stay empty, which imgHas reports, and
    // both splitAt and paintStill then skip them.
    if (juce::jmin (juce::jmax (0, y3 + E - ys), k.cellH + 2 + k.nameH) >= k.cellH)
    {
        const int half = w2 / 2;
        // Two slots of width q lie side by side around the middle of the card, each no wider than
        // half of it. Starting from a cell centred on the card, the low one moves q / 2 to the
        // left and the high one q / 2 to the right, which puts each in the middle of its slot,
        // with its caption centred below.
        const int q = juce::jmin (k.splitSlot, half);
        const int u = juce::jmin (k.splitCell, q - 8);
        const int a = x2 + half - u / 2;
        l.loSplit = { a - q / 2, ys, u, k.cellH };
        l.hiSplit = { a + q / 2, ys, u, k.cellH };
        l.loSplitCaption = { x2 + half - (q / 2) * 2 + 2, ys + k.cellH + 2, q - 4, k.nameH };
        l.hiSplitCaption = { x2 + half + 2, ys + k.cellH + 2, q - 4, k.nameH };
    }

    return l;
}

ImagerGraph::ImagerGraph()
{
    setInterceptsMouseClicks (true, false);
    // An opaque component promises JUCE that paint covers its whole bounds, because nothing behind
    // it is drawn first.
    setOpaque (true);
}

juce::Colour ImagerGraph::bandColour (int band)
{
    static const juce::Colour colours[] = { juce::Colour (0xffc678dd), juce::Colour (0xff5b9be8), juce::Colour (0xff7be08f) };
    return colours[juce::jlimit (0, 2, band)];
}

ImagerFaceLayout ImagerGraph::layout() const { return imagerFaceLayout (getLocalBounds(), hero); }

// A frequency exactly on a crossover belongs to the band above it.
int ImagerGraph::bandOf (double hz) const { return hz < loHz ? 0 : (hz < hiHz ? 1 : 2); }

// The angle from straight ahead to either edge of a band's wedge. Width 0 to 2 maps to 0 to 90
// degrees, so 1.0 gives 45 and 0.5 gives 22.5. The grains in paintStage use the same scale, so
// measured and set width can be compared on the stage.
double ImagerGraph::edgeAngle (int band) const
{
    return juce::jlimit (0.0, 1.0, widths[juce::jlimit (0, 2, band)] * 0.5) * juce::MathConstants<double>::halfPi;
}

// Finds what lies under a point of the stage. The three results are reset first, so they read -1
// whenever it returns false. On true, band is set, while ring and wedge are set only near a
// crossover ring or a wedge edge, and not both.
bool ImagerGraph::stageZone (const ImagerFaceLayout& l, juce::Point<float> p, int& ring, int& wedge, int& band) const
{
    ring = wedge = band = -1;
    const float R = l.radius;
    const float d = p.getDistanceFrom (l.centre);

    // A radius under 12 px is too small to aim at. Otherwise the zone reaches 6 px past the rim
    // and 4 px below the baseline, so that the edges can be grabbed from outside.
    if (R < 12.0f || d > R + 6.0f || p.y > l.centre.y + 4.0f)
        return false;

    band = bandOf (imagerStageFreq (d, R));

    // A ring wins over a wedge edge where they cross, and the low ring wins over the high one when
    // both are within 6 px.
    if (std::abs (d - R * (float) imagerStagePos (loHz)) <= 6.0f)
        ring = 0;
    else if (std::abs (d - R * (float) imagerStagePos (hiHz)) <= 6.0f)
        ring = 1;
    else
    {
        const float theta = std::atan2 (p.x - l.centre.x, l.centre.y - p.y);

        // The inner abs folds the left half onto the right, so either edge of the wedge can be
        // taken. The tolerance is an angle of about 8 degrees, so in pixels it widens toward the
        // rim.
        if (std::abs (std::abs (theta) - (float) edgeAngle (band)) <= 0.14f)
            wedge = band;
    }

    return true;
}

int ImagerGraph::splitAt (const ImagerFaceLayout& l, juce::Point<float> p) const
{
    // The target is 2 px wider at each side and 3 px taller at top and bottom than the drawn cell.
    // An empty rectangle is turned down first; otherwise these margins would make a target of a
    // cell that was not laid out.
    const auto in = [p] (juce::Rectangle<int> r)
    {
        return imgHas (r) && p.x >= (float) r.getX() - 2.0f && p.x < (float) r.getRight() + 2.0f
               && p.y >= (float) r.getY() - 3.0f && p.y < (float) r.getBottom() + 3.0f;
    };

    return in (l.loSplit) ? 0 : (in (l.hiSplit) ? 1 : -1);
}

juce::String ImagerGraph::stageKey (const ImagerFaceLayout& l, float scale) const
{
    // Crossovers enter as whole Hz, so 150.2 and 150.8 give the same key. The code that moves a
    // crossover therefore also clears backgroundKey, which forces a redraw whatever the new key
    // says. Anything added to paintStageBack that can change needs a place in this key.
    return juce::String (l.stage.getX()) + " " + juce::String (l.stage.getY()) + " " + juce::String (l.stage.getWidth()) + " "
           + juce::String (l.stage.getHeight()) + "|" + juce::String (l.radius, 1) + "|" + juce::String ((int) loHz) + "|"
           + juce::String ((int) hiHz) + "|" + juce::String ((juce::uint32) PelPalette::accent.getARGB()) + "|"
           + (enabled ? "1" : "0") + "|" + juce::String (scale, 2);
}

void ImagerGraph::setHero (bool h)
{
    if (h != hero)
    {
        hero = h;
        backgroundKey.clear();
        repaint();
    }
}

void ImagerGraph::setParams (double widthLow, double widthMid, double widthHigh, bool newEnabled)
{
    // While a wedge is dragged the fed widths are ignored, or a late value from the feed would
    // pull the edge back under the pointer. The enabled state below is taken even then.
    if (wedgeDrag < 0 && (widths[0] != widthLow || widths[1] != widthMid || widths[2] != widthHigh))
    {
        widths[0] = widthLow;
        widths[1] = widthMid;
        widths[2] = widthHigh;
        repaint();
    }

    if (newEnabled != enabled)
    {
        enabled = newEnabled;
        repaint();
    }
}

void ImagerGraph::setCrossovers (double lo, double hi)
{
    // A ring being dragged keeps its own value over the feed's, and an unchanged pair causes no
    // redraw.
    if (ringDrag >= 0 || (lo == loHz && hi == hiHz))
        return;

    loHz = lo;
    hiHz = hi;
    backgroundKey.clear();
    repaint();
}

// Takes one correlation per band, so corr3 must point to at least three floats. Each call is one
// step of time for the face: it advances the phase lamps, the history and the grain pattern
// together.
void ImagerGraph::setCorr (const float* corr3)
{
    for (int b = 0; b < 3; ++b)
    {
        bandCorr[b] = juce::jlimit (-1.0f, 1.0f, corr3[b]);
        phaseLampStep (bandCorr[b], phaseLit[b], phaseHold[b]);
        corrHistory[b][historyPos] = bandCorr[b];
    }

    // historyPos is the slot the next sample goes to, which is also the oldest one once the buffer
    // is full. historyCount stops at historyLength, and paintHistory uses both to find where the
    // trace begins.
    historyPos = (historyPos + 1) % historyLength;
    historyCount = juce::jmin (historyCount + 1, historyLength);
    ++tickCount;
    repaint();
}

void ImagerGraph::setBackdrop (const juce::Array<float>& values)
{
    // An identical spectrum costs only the comparison. A new one repaints the stage card alone,
    // since the side card does not show it.
    if (values == backdrop)
        return;

    backdrop = values;
    repaint (layout().stageCard);
}

// Keeps a moved crossover in its range and about a 4:3 ratio away from the other. With the low one
// at 3000 Hz the high one stops at 3999; with the high one at 2000 the low one stops at 1500. The
// fixed limits are 30 to 4000 Hz for the low and 200 to 16000 Hz for the high.
double ImagerGraph::clampSplit (int which, double f) const
{
    if (which == 1)
    {
        const double least = juce::jmax (loHz * 1.333, 200.0);
        return f < least ? least : juce::jmin (f, 16000.0);
    }

    return f < 30.0 ? 30.0 : juce::jmin (f, hiHz * 0.75, 4000.0);
}

// Moves the wedge or ring chosen by mouseDown. The field is changed before the callback runs, so
// the face follows the pointer without waiting for the feed. commit is false while dragging and
// true on release.
void ImagerGraph::applyDrag (const ImagerFaceLayout& l, juce::Point<float> p, bool commit)
{
    if (wedgeDrag >= 0)
    {
        const float theta = std::abs (std::atan2 (p.x - l.centre.x, l.centre.y - p.y));
        // The drag is relative to the press, so the width does not jump when the wedge is taken
        // away from its edge. Pressing at 45 degrees with width 1.0 and moving to 67.5 adds 22.5 /
        // 90 * 2 = 0.5 and gives 1.5.
        widths[wedgeDrag] = juce::jlimit (0.0, 2.0, pressWidth + (theta - pressAngle) / imgHalfPi * 2.0);

        if (onWidthEdit)
            onWidthEdit (wedgeDrag, widths[wedgeDrag], commit);

        repaint();
        return;
    }

    if (ringDrag < 0)
        return;

    // A ring goes straight to the pointer: its distance from the centre, held within the radius,
    // is turned into a frequency and then limited against the other crossover.
    const double f = clampSplit (ringDrag, imagerStageFreq (juce::jlimit (0.0f, l.radius, p.getDistanceFrom (l.centre)), l.radius));
    (ringDrag == 0 ? loHz : hiHz) = f;

    if (onCrossoverEdit)
        onCrossoverEdit (ringDrag, f, commit);

    backgroundKey.clear();
    repaint();
}

void ImagerGraph::applyCellDrag (juce::Point<float> p, bool commit)
{
    if (cellDrag < 0)
        return;

    // 60 px sideways is one octave, counted from the frequency at the press: 60 px to the right of
    // 150 Hz gives 300, and 60 px to the left gives 75.
    const double f = clampSplit (cellDrag, pressHz * std::pow (2.0, (p.x - pressX) / 60.0));
    (cellDrag == 0 ? loHz : hiHz) = f;

    if (onCrossoverEdit)
        onCrossoverEdit (cellDrag, f, commit);

    backgroundKey.clear();
    repaint();
}

juce::String ImagerGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();
    const auto in = [p] (juce::Rectangle<int> r) { return imgHas (r) && r.contains (p); };

    // The order of the tests decides which text wins where the enlarged targets overlap: a band's
    // knob, then its width cell, then its lamp. The stage comes last, after the split cells and
    // the history.
    for (int b = 0; b < 3; ++b)
    {
        const juce::String name (kImgBandLong[b]);
        const auto i = (size_t) b;

        if (imgHas (l.knobs[i]) && l.knobs[i].expanded (6).contains (p))
            return name + " width\nHow much of this band's stereo (its Side signal) is kept: 1.00 leaves it untouched, 0 "
                          "folds the band to mono, 2 doubles its spread. The ring around the knob is the band's live correlation.";

        if (imgHas (l.widthCells[i]) && l.widthCells[i].expanded (0, 4).contains (p))
            return name + " width\nThe band's Side multiplier. Double-click the knob to type one.";

        if (in (l.lamps[i]))
            return "Mono safe\nLit while this band's correlation, over the last third of a second, stays at or above 0 - "
                   "folded to mono it does not cancel. PHASE means it does: the width has pushed the band into anti-phase. "
                   "Once lit it holds for half a second, and goes out above +0.1.";
    }

    const juce::String splitTip ("\nWhere the imager splits the signal, in Hz. Drag the cell sideways to move it, or drag its "
                                 "labelled ring on the stage; double-click for the default.");

    if (imgHas (l.loSplit) && l.loSplit.expanded (2, 4).contains (p))
        return "Low crossover" + splitTip;

    if (imgHas (l.hiSplit) && l.hiSplit.expanded (2, 4).contains (p))
        return "High crossover" + splitTip;

    if (in (l.history))
        return "Correlation history\nThe last 12 seconds of each band's correlation, +1 (mono) at the top to -1 (anti-phase) "
               "at the bottom. Below the centre line a band loses level in a mono fold-down.";

    int ring = -1, wedge = -1, band = -1;

    if (stageZone (l, p.toFloat(), ring, wedge, band))
        return juce::String ("Stage\nA top-down view from the listening position: frequency runs outward (sub nearest, air at "
                             "the rim), and each band's wedge is its width - 45 degrees untouched, straight ahead mono, the "
                             "full quarter twice as wide. The grains are what the band actually measures; amber ones have "
                             "spilled past the width you asked for. Drag a wedge edge to set the width, a labelled ring to "
                             "move a crossover, double-click a wedge for 1.00.")
               + " You are over the " + kImgBandLong[band] + " band.";

    return {};
}

juce::String ImagerGraph::getTooltip() { return tooltipAt (getMouseXYRelative()); }

juce::String ImagerGraph::zoneTipAt (juce::Point<int> p) const { return tooltipAt (p); }

juce::Array<FaceSlot> ImagerGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();

    // Slots follow the order of deckKeys, not of the bands, and a key that is not one of the three
    // width keys gives none. The slot area is the layout's knob rectangle, where paintStill draws
    // its own knob while the deck is off.
    for (const auto& key : deckKeys)
    {
        for (int b = 0; b < 3; ++b)
        {
            if (key != kImgWidthKey[b] || ! imgHas (l.knobs[(size_t) b]))
                continue;

            FaceSlot slot;
            slot.key = key;
            slot.caption = deckCaptionOfKey (*this, key);
            slot.knobArea = l.knobs[(size_t) b];
            slots.add (slot);
        }
    }

    return slots;
}

void ImagerGraph::mouseMove (const juce::MouseEvent& e)
{
    const auto l = layout();
    int ring = -1, wedge = -1, band = -1;
    // The return value can be ignored here: off the stage, ring and wedge come back as -1, which
    // clears the hover.
    stageZone (l, e.position, ring, wedge, band);

    // Only a change of target repaints, and only the card concerned, so moving within one target
    // costs no drawing.
    if (ring != hoverRing || wedge != hoverWedge)
    {
        hoverRing = ring;
        hoverWedge = wedge;
        repaint (l.stageCard);
    }

    const int cell = splitAt (l, e.position);

    if (cell != hoverCell)
    {
        hoverCell = cell;
        repaint (l.sideCard);
    }

    setMouseCursor (cell >= 0 || wedge >= 0 ? juce::MouseCursor::LeftRightResizeCursor
                                            : (ring >= 0 ? juce::MouseCursor::UpDownResizeCursor : juce::MouseCursor::NormalCursor));
}

void ImagerGraph::mouseExit (const juce::MouseEvent&)
{
    const auto l = layout();

    if (hoverWedge >= 0 || hoverRing >= 0)
    {
        hoverWedge = hoverRing = -1;
        repaint (l.stageCard);
    }

    if (hoverCell >= 0)
    {
        hoverCell = -1;
        repaint (l.sideCard);
    }
}

void ImagerGraph::mouseDown (const juce::MouseEvent& e)
{
    const auto l = layout();
    const int cell = splitAt (l, e.position);

    // Split cells are tested before the stage. The press only records where it began and the
    // frequency then; nothing is reported until a drag or the release.
    if (cell >= 0)
    {
        cellDrag = cell;
        pressX = e.position.x;
        pressHz = cell == 0 ? loHz : hiHz;
        repaint (l.sideCard);
        return;
    }

    int ring = -1, wedge = -1, band = -1;

    if (! stageZone (l, e.position, ring, wedge, band))
        return;

    if (ring >= 0)
    {
        ringDrag = ring;
        // Applied at once, so the ring snaps to the pointer on the press and an uncommitted edit
        // is sent before any movement.
        applyDrag (l, e.position, false);
        return;
    }

    // A press anywhere in a band takes its wedge, not just one near the edge. The angle and width
    // of the press are kept as the base for the relative drag in applyDrag.
    wedgeDrag = band;
    pressAngle = std::abs (std::atan2 (e.position.x - l.centre.x, l.centre.y - e.position.y));
    pressWidth = widths[band];
}

void ImagerGraph::mouseDrag (const juce::MouseEvent& e)
{
    if (cellDrag >= 0)
        applyCellDrag (e.position, false);
    else if (wedgeDrag >= 0 || ringDrag >= 0)
        applyDrag (layout(), e.position, false);
}

// The release sends the final value once more with commit set, so a listener gets a committed
// value even after a plain click, when the width has not moved from pressWidth.
void ImagerGraph::mouseUp (const juce::MouseEvent& e)
{
    if (cellDrag >= 0)
    {
        applyCellDrag (e.position, true);
        cellDrag = -1;
        repaint();
    }
    else if (wedgeDrag >= 0 || ringDrag >= 0)
    {
        // The repaint requested in here runs later, after the drag marks are cleared below, so the
        // highlight is drawn from the finished state.
        applyDrag (layout(), e.position, true);
    }

    wedgeDrag = ringDrag = -1;
}

void ImagerGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto l = layout();
    const int cell = splitAt (l, e.position);

    if (cell >= 0)
    {
        const double value = cell == 0 ? 150.0 : 2000.0;
        (cell == 0 ? loHz : hiHz) = value;

        if (onCrossoverEdit)
            onCrossoverEdit (cell, value, true);

        backgroundKey.clear();
        repaint();
        return;
    }

    int ring = -1, wedge = -1, band = -1;

    // Only the hero face resets a band to 1.00 on a double click. On the small face, and on the
    // hero outside the stage, the click goes to onZoom.
    if (hero && stageZone (l, e.position, ring, wedge, band))
    {
        widths[band] = 1.0;

        if (onWidthEdit)
            onWidthEdit (band, 1.0, true);

        repaint();
        return;
    }

    if (onZoom)
        onZoom();
}

// The hero face takes the mouse over its whole area. The small one takes it only on split cells,
// rings and wedge edges, so that other clicks reach whatever lies beneath it.
bool ImagerGraph::hitTest (int x, int y)
{
    const auto l = layout();
    const juce::Point<float> p ((float) x, (float) y);

    if (splitAt (l, p) >= 0 || hero)
        return true;

    int ring = -1, wedge = -1, band = -1;
    return stageZone (l, p, ring, wedge, band) && (ring >= 0 || wedge >= 0);
}

void ImagerGraph::headText (juce::Graphics& g, juce::Rectangle<int> r, const juce::String& text, juce::Justification j,
                            juce::Colour colour, float fontSize)
{
    drawFaceText (g, text, r, boldFaceFont (fontSize, 0.16f), colour, j);
}

void ImagerGraph::paintStageBack (juce::Graphics& g, const ImagerFaceLayout& l, float a)
{
    const auto c = l.centre;
    const float R = l.radius;
    const bool labelled = l.sizeClass > 0;
    juce::Path floor = imgHalfCircle (c, R);
    floor.closeSubPath();
    g.setColour (imgFloor.withAlpha (0.65f));
    g.fillPath (floor);

    const float guides[] = { 15.0f, 30.0f, 45.0f, 60.0f, 75.0f, 90.0f };

    // Guides stand every 15 degrees on both sides. The 45 degree pair is brighter because that is
    // where the wedge edge of width 1.00 lies. They start at a tenth of the radius, the place of
    // 20 Hz.
    for (const float deg : guides)
    {
        g.setColour (juce::Colours::white.withAlpha (deg == 45.0f ? 0.1f : 0.05f));

        for (const float sign : { -1.0f, 1.0f })
        {
            const float t = sign * juce::degreesToRadians (deg);
            g.drawLine (juce::Line<float> (imgAt (c, 0.1f * R, t), imgAt (c, R, t)), 1.0f);
        }
    }

    g.setColour (juce::Colours::white.withAlpha (0.12f));
    g.drawLine (juce::Line<float> (imgAt (c, 0.1f * R, 0.0f), imgAt (c, R, 0.0f)), 1.0f);

    const double rings[] = { 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0 };

    for (const double f : rings)
    {
        const bool strong = f == 100.0 || f == 1000.0 || f == 10000.0;
        const float rr = R * (float) imagerStagePos (f);
        g.setColour (juce::Colours::white.withAlpha (strong ? 0.132f : 0.0672f));
        g.strokePath (imgHalfCircle (c, rr), juce::PathStrokeType (1.0f));

        if (labelled && strong)
        {
            // The two factors are the sine and cosine of about 84.6 degrees, so each label sits on
            // its ring just above the right end of the baseline. The 18 and 5 are half of the 36
            // by 10 box.
            const juce::Rectangle<int> box ((int) (c.x + 0.99556196f * rr) - 18, (int) (c.y - 0.094108306f * rr) - 5, 36, 10);
            drawFaceText (g, f == 100.0 ? juce::String ("100") : imagerSplitText (f), box,
                          juce::Font (l.sizeClass == 2 ? 8.5f : 7.5f), PelPalette::textFaint.withAlpha (0.75f), juce::Justification::centred);
        }
    }

    g.setColour (PelPalette::accent.withAlpha (0.22f * a));
    g.strokePath (imgHalfCircle (c, R), juce::PathStrokeType (1.0f));
    g.drawLine (c.x - R, c.y, c.x + R, c.y, 1.0f);

    const float d = R + (labelled ? 5.0f : 3.0f);
    g.setColour (PelPalette::textFaint.withAlpha (0.8f));

    // 0.5 and 0.8660254 are the sine and cosine of 30 degrees: one dot on each side of straight
    // ahead, just outside the rim.
    for (const float sign : { -1.0f, 1.0f })
        g.fillEllipse (c.x + sign * 0.5f * d - 2.0f, c.y - 0.8660254f * d - 2.0f, 4.0f, 4.0f);

    if (labelled)
    {
        const auto font = boldFaceFont (l.sizeClass == 2 ? 9.5f : 8.5f, 0.1f);
        const auto colour = PelPalette::textFaint.withAlpha (0.9f);
        drawFaceText (g, "L", { (int) (c.x - R) - 4, (int) c.y - 4, 20, 12 }, font, colour, juce::Justification::centredLeft);
        drawFaceText (g, "R", { (int) (c.x + R) - 16, (int) c.y - 4, 20, 12 }, font, colour, juce::Justification::centredRight);
    }
}

// Redraws the cached stage picture when its key no longer matches. It must run before stillKey is
// read in paint, since that key contains backgroundKey.
void ImagerGraph::keepStageBack (const ImagerFaceLayout& l, float a, float scale)
{
    const auto key = stageKey (l, scale);

    if (! background.isValid() || backgroundKey != key)
    {
        // The picture covers the whole component in physical pixels, so it stays sharp on a scaled
        // display. At least one pixel each way keeps the image valid when the component has no
        // size.
        background = juce::Image (juce::Image::ARGB, juce::jmax (1, juce::roundToInt (scale * (float) getWidth())),
                                  juce::jmax (1, juce::roundToInt (scale * (float) getHeight())), true);
        // The capture has to exist while the picture is drawn. Its texts are kept with the image,
        // so that paint can note them again in the frames where the picture is reused.
        FaceTextCapture capture;
        juce::Graphics bg (background);
        bg.addTransform (juce::AffineTransform::scale (scale));
        paintStageBack (bg, l, a);
        backgroundTexts = std::move (capture.items());
        backgroundKey = key;
        // These bounds are in image pixels, which match component coordinates only at scale 1;
        // drawStageBack uses them in that case alone.
        backgroundDrawn = imgOpaqueBounds (background);
    }
}

void ImagerGraph::drawStageBack (juce::Graphics& g, float scale, float opacity) const
{
    g.setOpacity (opacity);

    // Only the part of the picture that holds something is drawn: the rest is transparent.
    if (scale == 1.0f)
    {
        if (! backgroundDrawn.isEmpty())
            g.drawImageAt (background.getClippedImage (backgroundDrawn), backgroundDrawn.getX(), backgroundDrawn.getY());
    }
    else
        g.drawImageTransformed (background, juce::AffineTransform::scale (1.0f / scale));
}

void ImagerGraph::paintStage (juce::Graphics& g, const ImagerFaceLayout& l, float a)
{
    const auto c = l.centre;
    const float R = l.radius;
    const int cls = l.sizeClass;

    {
        // Grains and wedges are clipped to the half disc, with 1 px to spare for the rim. The
        // crossover rings and their cells are drawn after this block, because the cells may reach
        // past the rim.
        juce::Graphics::ScopedSaveState save (g);
        juce::Path clip = imgHalfCircle (c, R + 1.0f);
        clip.closeSubPath();
        g.reduceClipRegion (clip);

        // Grains: the live spectrum scattered by each band's measured correlation.
        if (enabled && backdrop.size() >= 2)
        {
            const int step = cls == 0 ? 3 : (cls == 1 ? 2 : 1);
            const float L = cls == 0 ? 4.0f : (cls == 1 ? 6.0f : 9.0f);
            const float d = cls == 2 ? 1.5f : 1.2f;
            // The seed depends only on tickCount, so a repaint caused by hovering shows the same
            // grains and a new pattern comes with the next setCorr. The arithmetic relies on
            // unsigned overflow wrapping around.
            std::uint32_t r = 12345u + (std::uint32_t) tickCount * 2654435761u;
            const auto draw = [&r]
            {
                r = r * 1664525u + 1013904223u;
                // Uses the upper 24 bits, divided by 2 to the 24th, which gives a value from 0 up
                // to but not including 1.
                return (float) (r >> 8) / 16777216.0f;
            };
            const int n = backdrop.size();

            for (int i = 0; i < n; i += step)
            {
                // The backdrop is read as evenly spaced on a log scale: the first value stands at
                // 20 Hz, the last at 20 kHz, and the middle one near 632 Hz.
                const double f = 20.0 * std::pow (10.0, 3.0 * juce::jmin ((double) i / (n - 1), 1.0));
                const int b = bandOf (f);
                // Levels from -60 to 0 become strengths from 0 to 1, so -30 gives 0.5. The
                // strength sets both the number of grains and their opacity, and levels near the
                // floor draw none.
                const float h = juce::jlimit (0.0f, 1.0f, (backdrop[i] + 60.0f) / 60.0f);

                if (h <= 0.02f)
                    continue;

                const float gd = R * (float) imagerStagePos (f);
                const float cb = juce::jlimit (-1.0f, 1.0f, bandCorr[b]);
                // Turns correlation into the widest angle a grain may take: +1 gives 0 degrees,
                // 0.5 gives 30, 0 gives 45 and -1 gives 90. The jmax calls keep a rounding error
                // from reaching the square roots as a negative number.
                const float spread = std::atan2 (std::sqrt (juce::jmax (1.0f - cb, 0.0f)), std::sqrt (juce::jmax (1.0f + cb, 0.0f)));
                // One grain is added so that a faint level still shows. In class 1 a strength of
                // 0.5 gives 6 * 0.5 + 1 = 4.
                const int grains = juce::roundToInt (L * h) + 1;
                // The small margin of 0.02 radians keeps grains lying right on the wedge edge in
                // the band's colour; those beyond it turn orange.
                const float o = (float) edgeAngle (b) + 0.02f;

                for (int k = 0; k < grains; ++k)
                {
                    const float theta = spread * (2.0f * draw() - 1.0f);
                    const auto colour = std::abs (theta) > o ? imgOrange : bandColour (b);
                    // Moves the grain up to 1.5 percent in or out, so that the grains of one level
                    // do not line up on a thin arc.
                    const auto at = imgAt (c, gd * (0.985f + 0.03f * draw()), theta);
                    g.setColour (colour.withAlpha (a * (0.5f * h + 0.28f)));
                    g.fillRect (at.x - d / 2.0f, at.y - d / 2.0f, d, d);
                }
            }
        }

        // The wedges.
        const double edges[] = { 20.0, loHz, hiHz, 20000.0 };

        for (int b = 0; b < 3; ++b)
        {
            const float ri = R * (float) imagerStagePos (edges[b]), ro = R * (float) imagerStagePos (edges[b + 1]);
            const float e = (float) edgeAngle (b);
            const auto colour = enabled ? bandColour (b) : PelPalette::textFaint;

            // At this angle, a width of about 0.005, the sector would collapse, so a nearly mono
            // band is drawn as a single upright line without edge handles.
            if (e > 0.004f)
            {
                juce::Path sector;
                // The outer arc runs left to right and the inner one back again. Passing false
                // joins it to the first, so the closed path is a ring segment with straight sides.
                sector.addCentredArc (c.x, c.y, ro, ro, 0.0f, -e, e, true);
                sector.addCentredArc (c.x, c.y, ri, ri, 0.0f, e, -e, false);
                sector.closeSubPath();
                g.setColour (colour.withAlpha (a * (b == 1 ? 0.07f : 0.1f)));
                g.fillPath (sector);
                g.setColour (colour.withAlpha (a * 0.75f));
                g.strokePath (sector, juce::PathStrokeType (cls == 2 ? 1.8f : 1.3f));

                const bool lit = hoverWedge == b || wedgeDrag == b;
                const float dia = cls == 2 ? 9.0f : 6.4f;
                g.setColour (PelPalette::text.withAlpha (lit ? a : 0.65f * a));

                for (const float sign : { -1.0f, 1.0f })
                {
                    const auto at = imgAt (c, ro, sign * e);
                    g.fillEllipse (at.x - dia / 2.0f, at.y - dia / 2.0f, dia, dia);
                }
            }
            else
            {
                g.setColour (colour.withAlpha (a * 0.85f));
                g.drawLine (c.x, c.y - ri, c.x, c.y - ro, cls == 2 ? 2.4f : 1.8f);
            }

            // Name and width are written only if the wedge has room: enough depth between its
            // radii, and enough arc length at the middle radius, which is the full angle 2e times
            // that radius. In class 1 at 45 degrees the middle radius must exceed about 29 px.
            if (cls > 0 && ro - ri > (cls == 2 ? 34.0f : 26.0f) && 2.0f * e * (ri + ro) / 2.0f > (cls == 2 ? 58.0f : 46.0f))
            {
                const float m = (ri + ro) / 2.0f;
                const int bx = (int) (c.x - 40.0f);
                drawFaceText (g, kImgBandLong[b], { bx, (int) (c.y - m - (cls == 2 ? 13.0f : 10.0f)), 80, 12 },
                              boldFaceFont (cls == 2 ? 10.0f : 8.5f, 0.14f), PelPalette::text.withAlpha (0.9f * a),
                              juce::Justification::centred);
                drawFaceText (g, juce::String (widths[b], 2) + imgUtf8 ("\xc3\x97"), { bx, (int) (c.y - m + (cls == 2 ? 1.0f : 0.0f)), 80, 12 },
                              boldFaceFont (cls == 2 ? 11.0f : 9.0f), imgInk.withAlpha (0.9f * a), juce::Justification::centred);
            }
        }
    }

    // The crossover rings and, in the larger sizes, their cells.
    for (int which = 0; which < 2; ++which)
    {
        const float rr = R * (float) imagerStagePos (which == 0 ? loHz : hiHz);
        const bool lit = hoverRing == which || ringDrag == which;
        juce::Path stroked;
        juce::PathStrokeType (lit ? 2.0f : 1.4f).createStrokedPath (stroked, imgHalfCircle (c, rr));
        g.setColour (imgInk.withAlpha ((lit ? 0.95f : 0.55f) * a));
        g.fillPath (stroked);
    }

    if (cls > 0)
    {
        const bool large = cls == 2;
        const int cw = large ? 52 : 40, ch = large ? 16 : 13;
        const float rLo = R * (float) imagerStagePos (loHz), rHi = R * (float) imagerStagePos (hiHz);
        // Each cell is centred on the left end of its ring: the offset is half the cell width, 20
        // of 40 px, or 26 of 52 in the large size.
        const int loX = (int) (c.x - rLo) - (large ? 6 : 0) - 20;
        const int loY = (int) c.y - (large ? 4 : 0) - 16;
        const int hiX = (int) (c.x - rHi) - (large ? 6 : 0) - 20;
        const bool crowded = hiX < (int) (c.x - rLo) + (large ? 6 : 0) + 24;
        const int hiY = (int) c.y - (crowded ? (large ? 39 : 32) : (large ? 20 : 16));
        paintFaceCell (g, { loX, loY, cw, ch }, imagerSplitText (loHz), enabled, hoverRing == 0 || ringDrag == 0);
        paintFaceCell (g, { hiX, hiY, cw, ch }, imagerSplitText (hiHz), enabled, hoverRing == 1 || ringDrag == 1);
    }

    const float dot = cls > 0 ? 3.5f : 2.5f;
    g.setColour (PelPalette::text.withAlpha (0.85f * a));
    g.fillEllipse (c.x - dot, c.y - dot, 2.0f * dot, 2.0f * dot);
}

namespace
{
    juce::PathStrokeType imgCorrStroke (const ImagerFaceLayout& l)
    {
        return { l.sizeClass == 2 ? 3.0f : 2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded };
    }

    // The arc starts at the lower left and ends at the mirrored angle, 270 degrees through the
    // top, so a correlation of 0 ends exactly at the top.
    const float imgCorrStart = juce::degreesToRadians (-135.0f);
}

void ImagerGraph::paintCorrTrack (juce::Graphics& g, const ImagerFaceLayout& l, juce::Point<float> p)
{
    const float r = l.ringRadius;
    juce::Path track;
    track.addCentredArc (p.x, p.y, r, r, 0.0f, imgCorrStart, -imgCorrStart, true);
    g.setColour (juce::Colours::white.withAlpha (0.08f));
    g.strokePath (track, imgCorrStroke (l));
}

void ImagerGraph::paintCorrValue (juce::Graphics& g, const ImagerFaceLayout& l, juce::Point<float> p, float corr, float a)
{
    // setCorr clamps to -1 and above, so a stored value below that can only be one it did not
    // write, and it draws no arc.
    if (! enabled || corr < -1.0f)
        return;

    const float r = l.ringRadius;
    const auto stroke = imgCorrStroke (l);
    const float start = imgCorrStart;
    // Maps -1 to +1 onto 0 to 270 degrees: a correlation of 0.5 gives 1.5 / 2 * 270 = 202.5.
    const float span = (juce::jmin (corr, 1.0f) + 1.0f) / 2.0f * juce::degreesToRadians (270.0f);
    juce::Path value;
    value.addCentredArc (p.x, p.y, r, r, 0.0f, start, start + span, true);
    g.setColour ((corr < 0.0f ? imgRed : (corr < 0.2f ? imgOrange : PelPalette::accent)).withAlpha (0.9f * a));
    g.strokePath (value, stroke);
}

// paintPhaseLamp takes the phase state, the opposite of this method's lit, so the flag is turned
// round here. Callers pass lit as true while the band is mono safe.
void ImagerGraph::paintLamp (juce::Graphics& g, juce::Rectangle<int> r, bool lit, float a, bool small)
{
    paintPhaseLamp (g, r, ! lit, enabled, a, small ? 7.5f : 9.0f, 0.12f, small ? "SAFE" : "MONO SAFE");
}

void ImagerGraph::paintHistoryBack (juce::Graphics& g, const ImagerFaceLayout& l)
{
    const auto h = l.history;
    paintFaceCell (g, h, {}, true, false);
    const float x = (float) h.getX(), y = (float) h.getY(), w = (float) h.getWidth(), hh = (float) h.getHeight();
    // The middle of the area inset by 3 px at top and bottom, the same inset paintHistory uses, so
    // a correlation of 0 falls exactly on this line.
    const float mid = (y + 3.0f + y + hh - 3.0f) / 2.0f;
    g.setColour (juce::Colours::white.withAlpha (0.14f));
    g.drawLine (x + 2.0f, mid, x + w - 2.0f, mid, 1.0f);

    const juce::Rectangle<int> inner (h.getX() + 4, h.getY() + 1, juce::jmax (h.getWidth() - 8, 0), juce::jmax (h.getHeight() - 2, 0));
    const juce::Font font (7.0f);
    const auto faint = PelPalette::textFaint.withAlpha (0.7f);
    drawFaceText (g, "+1", inner, font, faint, juce::Justification::topLeft);
    drawFaceText (g, imgUtf8 ("\xe2\x88\x92" "1"), inner, font, faint, juce::Justification::bottomLeft);
    drawFaceText (g, "12 S", inner, font, faint, juce::Justification::bottomRight);
}

void ImagerGraph::paintHistory (juce::Graphics& g, const ImagerFaceLayout& l, float a)
{
    const auto h = l.history;
    const float x = (float) h.getX(), y = (float) h.getY(), w = (float) h.getWidth(), hh = (float) h.getHeight();
    const int n = historyCount;

    // A line needs two samples, so nothing is drawn until the second setCorr.
    if (n < 2)
        return;

    // Skips samples when there are more than pixels: 360 samples in 100 px are drawn in steps of
    // 3.
    const int s = juce::jmax (1, n / juce::jmax (1, h.getWidth()));

    for (int b = 0; b < 3; ++b)
    {
        juce::Path trace;

        for (int k = 0; k < n; k += s)
        {
            // k = 0 is the oldest sample, historyCount slots before the write position. The added
            // 720 keeps the index from going negative, and it leaves the chosen slot unchanged
            // only as long as historyLength divides 720.
            const float v = corrHistory[b][(historyPos - n + k + 720) % historyLength];
            const float px = x + 3.0f + (w - 6.0f) * (float) k / (float) juce::jmax (n - 1, 1);
            const float py = (y + hh - 3.0f) - (hh - 6.0f) * (juce::jlimit (-1.0f, 1.0f, v) + 1.0f) / 2.0f;

            if (k == 0)
                trace.startNewSubPath (px, py);
            else
                trace.lineTo (px, py);
        }

        g.setColour (bandColour (b).withAlpha (0.85f * a));
        g.strokePath (trace, juce::PathStrokeType (1.2f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }
}

// Covers what paintStill shows. A value drawn there but left out here would stay at its old state
// in the kept image. Correlation, history and stage hovering are absent because they are drawn
// live on each paint.
juce::String ImagerGraph::stillKey (const ImagerFaceLayout& l) const
{
    // Below a radius of 24 paintStill leaves the stage picture out, so its key is left out too.
    // The limit must match the one in paint and paintStill.
    juce::String key (l.radius >= 24.0f ? backgroundKey : juce::String());
    key << "|" << (int) enabled << (int) hero << (int) deckOn << (int) hoverCell << (int) cellDrag << "|"
        << imagerSplitText (loHz) << "|" << imagerSplitText (hiHz) << "|" << (juce::int64) PelPalette::accent.getARGB() << "|"
        << (juce::int64) PelPalette::lcdText.getARGB() << "|" << (juce::int64) PelPalette::lcd.getARGB();

    for (int b = 0; b < 3; ++b)
    {
        key << "|" << (int) phaseLit[b] << juce::String (widths[b], 6);

        if (deckOn && deckValueText)
            key << "|" << deckValueText (kImgWidthKey[b]);
    }

    return key;
}

void ImagerGraph::paintStill (juce::Graphics& g, const ImagerFaceLayout& l, float a, float scale)
{
    FaceTextCapture capture;
    const int cls = l.sizeClass;
    const float headSize = cls == 2 ? 10.5f : 9.0f, noteSize = cls == 2 ? 9.5f : 8.0f;

    if (imgHas (l.stageHead))
    {
        headText (g, l.stageHead, "STAGE", juce::Justification::centredLeft, PelPalette::textFaint.withAlpha (a), headSize);
        headText (g, l.stageHead, imgUtf8 ("WEDGE = WIDTH \xc2\xb7 GRAINS = MEASURED"), juce::Justification::centredRight,
                  PelPalette::textFaint.withAlpha (0.85f), noteSize);
    }

    // The stage picture shows at the opacity the head's note leaves (0.85) where there is a head.
    if (l.radius >= 24.0f)
        drawStageBack (g, scale, imgHas (l.stageHead) ? 0.85f : 1.0f);

    // Marks how many texts belong to the stage's head. Paint uses this index to note the stage's
    // own texts between the two parts.
    stillStageTexts = capture.items().size();

    if (imgHas (l.sideHead))
    {
        headText (g, l.sideHead, "BAND WIDTH", juce::Justification::centredLeft, PelPalette::textFaint.withAlpha (a), headSize);
        headText (g, l.sideHead, "CORRELATION", juce::Justification::centredRight, PelPalette::textFaint.withAlpha (0.85f), noteSize);
    }

    const auto labelFont = imgPlainFont (cls == 0 ? 8.0f : (cls == 1 ? 9.0f : 10.0f), 0.12f);

    for (int b = 0; b < 3; ++b)
    {
        const auto i = (size_t) b;
        const auto knob = l.knobs[i];

        if (! imgHas (knob))
            continue;

        // The live correlation arc lies on this track, clear of the knob and the cells below;
        // where neighbouring rings meet, each track is drawn live over the arc beside it.
        if (! imgRingsMeet (l))
            paintCorrTrack (g, l, imgKnobCentre (knob));

        // Width 0 to 2 becomes a knob position from 0 to 1, so 1.00 stands in the middle. With the
        // deck on the face draws no knob of its own.
        if (! deckOn)
            hw::knob (g, knob.reduced (2).toFloat(), (float) juce::jlimit (0.0, 1.0, widths[b] * 0.5), PelPalette::accent, enabled, 0.5f, false);

        const auto text = deckOn && deckValueText ? deckValueText (kImgWidthKey[b]) : juce::String (widths[b], 2);
        paintFaceCell (g, l.widthCells[i], text, enabled, false);
        drawFaceText (g, juce::String (cls == 0 ? kImgBandShort[b] : kImgBandLong[b]) + imgUtf8 (" \xc3\x97"), l.bandLabels[i],
                      labelFont, bandColour (b).withAlpha (0.9f * a), juce::Justification::centred);
        paintLamp (g, l.lamps[i], ! phaseLit[b], a, cls == 0);
    }

    for (int which = 0; which < 2; ++which)
    {
        const auto cell = which == 0 ? l.loSplit : l.hiSplit;

        if (! imgHas (cell))
            continue;

        const bool focused = cellDrag == which || hoverCell == which;
        paintFaceCell (g, cell, imagerSplitText (which == 0 ? loHz : hiHz) + (cls > 0 ? " HZ" : ""), enabled, focused);
        drawFaceText (g, which == 0 ? "LOW SPLIT" : "HIGH SPLIT", which == 0 ? l.loSplitCaption : l.hiSplitCaption, labelFont,
                      PelPalette::textFaint.withAlpha (0.9f), juce::Justification::centred);
    }

    if (imgHas (l.history))
        paintHistoryBack (g, l);

    stillTexts = std::move (capture.items());
}

void ImagerGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const float a = enabled ? 1.0f : 0.4f;
    const bool staged = l.radius >= 24.0f;
    std::vector<juce::Rectangle<int>> cards;

    for (const auto& card : { l.stageCard, l.sideCard })
        if (imgHas (card))
            cards.push_back ({ card.getX() + 4, card.getY() + 2, juce::jmax (0, card.getWidth() - 8), juce::jmax (0, card.getHeight() - 4) });

    // The stage's background (cached at the display's pixel scale until its key changes), the
    // heads, the knobs and the cells stay in the frame's image; what moves is drawn over it.
    const float scale = juce::jmax (1.0f, g.getInternalContext().getPhysicalPixelScaleFactor());

    if (staged)
        keepStageBack (l, a, scale);

    frame.paint (g, getLocalBounds(), cards, {}, stillKey (l), [&] (juce::Graphics& still) { paintStill (still, l, a, scale); });

    // The kept texts are noted in the order they are drawn: the stage's head and picture, the
    // stage's live texts, then the side card's.
    noteFaceTexts (stillTexts, 0, stillStageTexts);

    if (staged)
    {
        noteFaceTexts (backgroundTexts, 0, backgroundTexts.size());
        paintStage (g, l, a);
    }

    noteFaceTexts (stillTexts, stillStageTexts, stillTexts.size());

    for (int b = 0; b < 3; ++b)
    {
        const auto knob = l.knobs[(size_t) b];

        if (! imgHas (knob))
            continue;

        if (imgRingsMeet (l))
            paintCorrTrack (g, l, imgKnobCentre (knob));

        // Drawn after the track of the same band and before the next band's, so in a narrow card
        // the ring further right lies on top.
        paintCorrValue (g, l, imgKnobCentre (knob), bandCorr[b], a);
    }

    if (imgHas (l.history))
        paintHistory (g, l, a);
}

}
