/*
 * Draws a stereo width device's face: a scope with three views, keys to choose one, a phase lamp,
 * and a panel with correlation, width and stereoize columns. setGonio and setInput copy samples
 * into fixed buffers with slowly falling peaks, and paint later scales the dots and rays by those
 * peaks. Painting, hit tests, tooltips and deck slots take their rectangles from one layout
 * function, so what is drawn and what reacts stay aligned. The layout is computed afresh from the
 * current bounds and the hero flag on each call. Key presses from the mouse and from faceControls
 * both end in selectView.
 */
#include "WidthGraph.h"

#include "FacePainters.h"
#include "FaceText.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"

#include <cmath>

namespace devicegraphs
{

namespace
{
    // Red marks a negative correlation and the output trace while the phase lamp is lit; orange
    // marks a correlation from 0 up to 0.2 and an active stereoize.
    const juce::Colour widthRed { 0xffe5564e };
    const juce::Colour widthInk { 0xffe8ecef };
    const juce::Colour widthOrange { 0xffe8913a };
    const juce::Colour widthKeyFill { 0xff121417 };
    const juce::Colour widthOutline { 0xff2e343a };
    const juce::Colour widthGrid { 0xff262b30 };

    // Pixel sizes for one size class. The table below fills these fields by position, so a field
    // added or moved here needs the same change in each row.
    struct WidthClassSizes
    {
        int marginX, marginY, scopePad, inset, headGap, panelPad, barWidth, panelMin, panelMax, headRow, labelRow,
            lampMax, columnHead, valueCell;
    };

    // Indexed by sizeClass: 0 small, 1 medium, 2 large. The large row differs from the medium one
    // mainly in margins, text rows and the upper limit of the panel width.
    constexpr WidthClassSizes widthClassSizes[] = {
        { 4, 3, 5, 3, 2, 3, 22, 132, 260, 16, 11, 92, 15, 15 },
        { 8, 6, 10, 6, 4, 8, 30, 170, 260, 20, 14, 92, 18, 20 },
        { 12, 10, 10, 6, 4, 8, 30, 170, 380, 26, 18, 120, 24, 26 },
    };

    // Shrinks a block by 2 px left and right and 1 px above and below, for the card drawn behind
    // it. A block narrower than 4 px gives width 0, not a negative one.
    juce::Rectangle<int> widthCardArea (juce::Rectangle<int> r)
    {
        return { r.getX() + 2, r.getY() + 1, juce::jmax (0, r.getWidth() - 4), juce::jmax (0, r.getHeight() - 2) };
    }

    /** A vertical fader: its track, the fill from the origin to the position and the thumb. */
    void paintWidthFader (juce::Graphics& g, juce::Rectangle<int> bar, double position, double origin, juce::Colour colour,
                          float alpha)
    {
        // The colour comes in already dimmed by the caller; alpha dims the thumb only.
        const float x = (float) bar.getX(), y = (float) bar.getY(), w = (float) bar.getWidth(), h = (float) bar.getHeight();
        const float tw = juce::jmax (0.22f * w, 4.0f);
        const float cx = x + w / 2.0f;
        g.setColour (widthKeyFill);
        g.fillRoundedRectangle (cx - tw / 2.0f, y, tw, h, tw / 2.0f);

        // Position 0 is the bottom of the bar and 1 the top. With y = 40, h = 200, origin 0.5 and
        // position 0.75, from is 140 and to is 90, so the fill covers 90 to 140. Only position is
        // clamped; origin must already lie in 0 to 1.
        const float p = (float) juce::jlimit (0.0, 1.0, position);
        const float from = y + h - h * (float) origin, to = y + h - h * p;
        g.setColour (colour);
        // Taking the smaller end as the top and the absolute difference as the height lets the
        // fill run down from the origin as well as up.
        g.fillRoundedRectangle (cx - tw / 2.0f, juce::jmin (from, to), tw, std::abs (to - from), tw / 2.0f);

        // f is the thumb's radius. The thumb is centred on the fill's end, so at either extreme
        // half of it reaches past the bar.
        const float f = juce::jmax (0.32f * w, 5.0f);
        const juce::Rectangle<float> thumb (cx - f, to - f, 2.0f * f, 2.0f * f);
        g.setColour (PelPalette::text.withMultipliedAlpha (alpha));
        g.fillEllipse (thumb);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.drawEllipse (thumb, 1.0f);
    }
}

WidthFaceLayout widthFaceLayout (juce::Rectangle<int> bounds, bool hero)
{
    WidthFaceLayout l;
    const int X = bounds.getX(), Y = bounds.getY(), W = bounds.getWidth(), H = bounds.getHeight();
    // Small bounds win over hero: 600 x 200 is class 0 even when hero is set. Class 2 needs hero
    // and a width of at least 560; without hero the face stays at class 1 however wide it gets.
    l.sizeClass = (H < 220 || W < 440) ? 0 : (hero && W >= 560 ? 2 : 1);
    const auto& c = widthClassSizes[l.sizeClass];

    // The panel takes 26 % of the inner width within its class limits, then the gap, then the
    // scope gets the rest. For 600 x 300 with hero, iw is 576, 26 % is 149, raised to 170; the gap
    // is 12 and the scope 394. If the inner width is below panelMin, the panel takes all of it and
    // the scope becomes 0 wide.
    const int iw = juce::jmax (0, W - 2 * c.marginX), ih = juce::jmax (0, H - 2 * c.marginY);
    int panelW = iw * 26 / 100;
    panelW = panelW < c.panelMin ? c.panelMin : juce::jmin (panelW, c.panelMax);
    panelW = juce::jmin (panelW, iw);
    const int gap = juce::jmin (iw - panelW, c.marginX);
    const int scopeW = iw - panelW - gap;
    l.scope = { X + c.marginX, Y + c.marginY, scopeW, ih };
    l.panel = { X + c.marginX + iw - panelW, Y + c.marginY, panelW, ih };

    // The scope block: head row with the keys, the view's name and the lamp, then the plot.
    const int sx = l.scope.getX() + c.scopePad, sy = l.scope.getY() + c.inset;
    // From here down each size is cut to what the earlier ones left over, so in a tight space the
    // later parts shrink first.
    const int pw = juce::jmax (0, scopeW - 2 * c.scopePad), ph = juce::jmax (0, ih - 2 * c.inset);
    const int headH = juce::jmin (ph, c.headRow);
    const int kh = headH - 2, kw = kh * 3 / 2;
    l.scopeHead = { sx, sy, pw, headH };

    // x and room move together: room is what remains of the head row to the right of x. After the
    // keys it is shared by the view's name and the lamp.
    int room = pw, x = sx;

    for (int k = 0; k < 3; ++k)
    {
        // A key keeps its full size even when its slot is narrower; it is then centred on the slot
        // and can overlap its neighbours. With a 26 px head row, kh is 24 and kw 36, so the keys
        // sit 38 px apart.
        const int slot = juce::jmin (room, kw);
        l.keys[(size_t) k] = { x + (slot - kw) / 2, sy + 1, kw, kh };
        x += slot;
        room -= slot;
        const int g = juce::jmin (room, 2);
        x += g;
        room -= g;
    }

    // A narrow scope gets a fixed 56 px lamp, a wider one a fifth of the row up to lampMax. With
    // pw = 374 in class 2 that is 74; the keys leave 260, so the name gets 260 - 74 - 12 = 174.
    const int lampL = scopeW - 2 * c.scopePad < 280 ? 56 : juce::jmin (c.lampMax, pw / 5);
    const int lampW = juce::jmin (room, lampL);
    l.lamp = { sx + pw - lampW, sy + 1, juce::jmax (0, lampW), juce::jmax (0, kh) };
    l.modeText = { x + 6, sy, juce::jmax (0, room - lampW - 12), headH };

    // Head, gap, plot and label row add up to ph exactly, with the plot taking the remainder: 268
    // - 26 - 4 - 18 = 220 in the 600 x 300 example.
    const int g = juce::jmin (ph - headH, c.headGap);
    const int lh = juce::jmin (ph - headH - g, c.labelRow);
    const int plotH = ph - headH - g - lh;
    l.plot = { sx, sy + headH + g, pw, plotH };
    l.labelL = { sx, l.plot.getBottom(), juce::jmin (pw, 24), lh };
    const int r = juce::jmin (pw - l.labelL.getWidth(), 24);
    l.labelR = { sx + pw - r, l.plot.getBottom(), r, lh };

    // The meter panel: three columns of head, bar and value.
    const int px = l.panel.getX() + c.panelPad, py = l.panel.getY() + c.inset;
    const int ppw = juce::jmax (0, panelW - 2 * c.panelPad), pph = juce::jmax (0, ih - 2 * c.inset);
    // Integer division can leave up to 2 px unused at the panel's right edge.
    const int cw = ppw / 3;
    const int hh = juce::jmin (pph, c.columnHead);
    const int vh = juce::jmin (pph - hh, c.valueCell);
    const int rr = pph - hh - vh;
    // The inset above the bar is granted before the one below it, and the bar gets what remains.
    // With rr = 218 and an inset of 6 the bar is 206 high.
    const int a = juce::jmin (rr, c.inset);
    const int barH = rr - a - juce::jmin (rr - a, c.inset);
    const int bw = juce::jmin (c.barWidth, cw);

    for (int i = 0; i < 3; ++i)
    {
        const int cx = px + i * cw;
        l.heads[(size_t) i] = { cx, py, cw, hh };
        l.values[(size_t) i] = { cx, py + hh + rr, cw, vh };
        l.bars[(size_t) i] = { cx + (cw - bw) / 2, py + hh + a, bw, barH };
    }

    // The switch sits at the left end of the third column's head, and the STEREOIZE caption starts
    // 2 px after it. With ppw = 154 and a 24 px head, s is 22 and the offset (17 - 22) / 2 = -2,
    // so it may begin slightly left of its column.
    const int s = c.columnHead - 2;
    l.toggle = { px + 2 * cw + (juce::jmin (c.columnHead, ppw / 9) - s) / 2, py + (hh - s) / 2, s, s };
    return l;
}

WidthGraph::WidthGraph()
{
    phaseHold = 0;
    outCount = inCount = 0;
    inPeak = outPeak = 0.0f;
    // The face receives clicks itself, while child components get none.
    setInterceptsMouseClicks (true, false);
    // An opaque component promises JUCE to cover its whole area, so paint has to fill the full
    // bounds; otherwise stale pixels could show.
    setOpaque (true);
}

juce::String WidthGraph::viewName (int mode)
{
    // The order is that of scopeMode and of the keys; paintScope and paintKey branch on the same
    // numbers.
    static const char* const names[] = { "POLAR SAMPLE", "POLAR LEVEL", "LISSAJOUS" };
    return names[juce::jlimit (0, 2, mode)];
}

// Angle of a sample from straight up, in radians, negative to the left. Equal channels give 0,
// left alone gives -45 degrees, and opposite channels approach 90 degrees to either side. Taking
// the absolute mid folds negative half-waves upwards, so the result stays in the upper half
// circle. The tiny offset keeps the second argument above zero.
double WidthGraph::sampleAngle (float left, float right)
{
    const double side = ((double) left - (double) right) / 2.0, mid = ((double) left + (double) right) / 2.0;
    return std::atan2 (-side, std::abs (mid) + 1e-9);
}

// Maps -90 to +90 degrees evenly onto bins 0 to levelBins - 1, rounding to the nearest. Mono lands
// in the middle and left alone a quarter of the way in. The ray drawing in paintScope reverses
// this mapping, so the two must change together.
int WidthGraph::levelBin (float left, float right)
{
    const double theta = sampleAngle (left, right);
    const double bin = std::nearbyint ((theta / juce::MathConstants<double>::halfPi + 1.0) * 0.5 * (levelBins - 1));
    return juce::jlimit (0, levelBins - 1, (int) bin);
}

juce::String WidthGraph::widthText (double w)
{
    // A factor of 1 reads 0 %, 0 reads -100 % and 2 reads 100 %. Rounding before the cast keeps a
    // product just under a whole percent from losing one.
    return juce::String ((int) std::nearbyint ((w - 1.0) * 100.0)) + "%";
}

WidthFaceLayout WidthGraph::layout() const
{
    return widthFaceLayout (getLocalBounds(), hero);
}

int WidthGraph::keyAt (juce::Point<int> p) const
{
    const auto l = layout();

    // Where squeezed keys overlap, the lower index wins.
    for (int k = 0; k < 3; ++k)
        if (l.keys[(size_t) k].contains (p))
            return k;

    return -1;
}

juce::Rectangle<int> WidthGraph::stereoizeSeat() const
{
    return layout().toggle;
}

juce::String WidthGraph::stereoizeHead (const WidthFaceLayout& l) const
{
    // The font sizes and the 2 px after the switch have to match those in paintPanel, or the width
    // measured here is not the width drawn there.
    const float size = l.sizeClass == 0 ? 8.0f : (l.sizeClass == 2 ? 10.5f : 9.0f);
    const auto font = boldFaceFont (size, 0.1f);
    const int room = l.heads[2].getRight() - (l.toggle.getRight() + 2);
    return room < (int) std::ceil (font.getStringWidthFloat ("STEREOIZE")) ? "STEREO" : "STEREOIZE";
}

void WidthGraph::setGonio (const float* left, const float* right, int count)
{
    const int n = juce::jlimit (0, maxPoints, count);
    float peak = 0.0f;

    for (int i = 0; i < n; ++i)
    {
        outL[i] = left[i];
        outR[i] = right[i];
        peak = juce::jmax (peak, std::abs (left[i]), std::abs (right[i]));
    }

    outCount = n;
    // The peak rises at once and falls by 6 % per call: after 1.0, a block peaking at 0.1 leaves
    // 0.94, then about 0.88. The scope divides by it, so a quiet passage grows to full size
    // gradually instead of jumping.
    outPeak = juce::jmax (peak, outPeak * 0.94f);
    repaint();
}

// Keeps every eighth sample of the first 2048, which is at most 256 points, and fewer if maxPoints
// is lower. The peak is taken from the kept points only, so it fits what is drawn. There is no
// repaint here; the new input shows with the next one, such as that of setGonio.
void WidthGraph::setInput (const float* left, const float* right, int count, double sampleRate)
{
    juce::ignoreUnused (sampleRate);
    inCount = 0;
    float peak = 0.0f;
    const int n = juce::jmin (count, 2048);

    for (int j = 0; j < n && inCount < maxPoints; j += 8)
    {
        inL[inCount] = left[j];
        inR[inCount] = right[j];
        peak = juce::jmax (peak, std::abs (left[j]), std::abs (right[j]));
        ++inCount;
    }

    inPeak = juce::jmax (peak, inPeak * 0.94f);
}

juce::String WidthGraph::tooltipAt (juce::Point<int> p) const
{
    const auto l = layout();

    if (const int k = keyAt (p); k >= 0)
        return "Scope: " + viewName (k).toLowerCase()
               + "\nPolar sample: each sample a dot - mono straight up, one side alone on the diagonals. Polar level: "
                 "the loudest sample in each direction. Lissajous: the classic diamond.";

    // The switch lies inside the panel, so it must be tested before the panel or its own text
    // would never appear.
    if (l.toggle.contains (p))
        return "Stereoize on / off\nSwitches Stereoize in or out. It only acts while the width is above 0 %.";

    if (l.lamp.contains (p))
        return "Mono safe / Phase\nRed (PHASE) while the output's correlation over the last third of a second is "
               "below 0: the sound cancels there when the mix is folded to mono.";

    if (l.plot.contains (p))
        return "Scope\nThe output, lit; the input, a faint ghost under it. Past the diagonals the two channels are out "
               "of phase.";

    if (l.panel.contains (p))
    {
        // Splits the panel into equal thirds. In a 170 px panel, an offset of 60 gives 180 / 170 =
        // 1, the width column.
        const int column = juce::jlimit (0, 2, 3 * (p.x - l.panel.getX()) / juce::jmax (1, l.panel.getWidth()));

        if (column == 0)
            return "Correlation\n+1 is mono, 0 two unrelated channels, -1 out of phase.";

        if (column == 1)
            return "Width\nThe side's level: -100 % is mono, 0 % as it is, +100 % twice the side. The mid is never "
                   "touched.";

        return "Stereoize\nAbove 0 % width, adds side made from the mid through a short decorrelation filter this long "
               "(1-20 ms): longer is wider. It widens a part that is close to mono; the lows stay narrower than the "
               "top. The switch beside its name turns it on.";
    }

    return {};
}

juce::String WidthGraph::getTooltip()
{
    return tooltipAt (getMouseXYRelative());
}

// The caller supplies the point, so this also answers for places where hitTest turns the mouse
// away and getTooltip has no use.
juce::String WidthGraph::zoneTipAt (juce::Point<int> p) const
{
    return tooltipAt (p);
}

juce::Array<FaceSlot> WidthGraph::faceSlots() const
{
    juce::Array<FaceSlot> slots;
    const auto l = layout();

    // Slots follow the order of deckKeys, and keys other than these two are skipped. Each knob
    // area is the bar itself, so the deck's control falls on the fader that paintPanel draws.
    for (const auto& key : deckKeys)
    {
        if (key != "width" && key != "stereoize_ms")
            continue;

        FaceSlot slot;
        slot.key = key;
        slot.caption = deckCaptionOfKey (*this, key);
        slot.knobArea = key == "width" ? l.bars[1] : l.bars[2];
        slots.add (slot);
    }

    return slots;
}

void WidthGraph::setLiveParam (const juce::String& key, double value)
{
    // Matching the end of the key accepts names with a prefix in front. The two endings exclude
    // each other, so the order of the tests does not matter.
    if (key.endsWith ("stereoize_ms"))
        stereoizeMs = value;
    else if (key.endsWith ("width"))
        width = value;

    repaint();
}

void WidthGraph::selectView (int key)
{
    const int mode = juce::jlimit (0, 2, key);

    if (mode != scopeMode)
    {
        scopeMode = mode;
        repaint();
    }

    // Runs even when the view was already chosen, and after scopeMode is updated, so a listener
    // that reads the face sees the new view.
    if (onScopeMode)
        onScopeMode (key);
}

// The areas and the ", on" suffix describe the moment of the call and go stale after a resize or a
// change of view. Each press action holds a plain pointer to this face, so the list must not be
// used after the face is gone.
std::vector<FaceControl> WidthGraph::faceControls()
{
    std::vector<FaceControl> controls;
    const auto l = layout();

    for (int k = 0; k < 3; ++k)
    {
        FaceControl control;
        control.area = l.keys[(size_t) k];
        control.name = "Scope view: " + viewName (k).toLowerCase() + (k == scopeMode ? ", on" : "");
        control.press = [this, k] { selectView (k); };
        controls.push_back (std::move (control));
    }

    return controls;
}

void WidthGraph::mouseDown (const juce::MouseEvent& e)
{
    const int k = keyAt (e.getPosition());

    if (k >= 0)
        selectView (juce::jmin (k, 2));
}

void WidthGraph::mouseDoubleClick (const juce::MouseEvent& e)
{
    // Two quick clicks on a key only select a view; zooming needs a double-click elsewhere on the
    // face.
    if (keyAt (e.getPosition()) < 0 && onZoom)
        onZoom();
}

bool WidthGraph::hitTest (int x, int y)
{
    // Unless hero is set, only the keys take the mouse and the rest lets it through to whatever
    // lies behind. The double-click zoom therefore works only in the hero view.
    return hero || keyAt ({ x, y }) >= 0;
}

void WidthGraph::paintKey (juce::Graphics& g, juce::Rectangle<int> r, int key, float a)
{
    const bool active = key == scopeMode;
    // The half-pixel offset puts the 1 px outline on pixel centres, which keeps it sharp.
    const juce::Rectangle<float> body ((float) r.getX() + 0.5f, (float) r.getY() + 0.5f,
                                       (float) juce::jmax (0, r.getWidth() - 1), (float) juce::jmax (0, r.getHeight() - 1));
    g.setColour ((active ? PelPalette::accent.withAlpha (0.18f) : widthKeyFill).withMultipliedAlpha (a));
    g.fillRoundedRectangle (body, 3.0f);
    g.setColour ((active ? PelPalette::accent : widthOutline).withMultipliedAlpha (a));
    g.drawRoundedRectangle (body, 3.0f, 1.0f);

    g.setColour ((active ? PelPalette::accent : PelPalette::textDim).withMultipliedAlpha (a));
    const float cx = body.getCentreX(), b = body.getBottom() - 3.0f, m = 0.38f * body.getHeight();
    const auto rad = [] (float degrees) { return juce::degreesToRadians (degrees); };

    if (key == 0)
    {
        // Seven dots on an arc from -60 to +60 degrees, 20 degrees apart, around a point 3 px
        // above the key's lower edge.
        for (int i = -3; i <= 3; ++i)
        {
            const float t = rad (20.0f * (float) i), rr = 1.1f * m;
            g.fillRect (cx + rr * std::sin (t) - 1.0f, b - rr * std::cos (t) - 1.0f, 2.0f, 2.0f);
        }
    }
    else if (key == 1)
    {
        static const float lengths[] = { 0.46271706f, 0.67239434f, 0.8458869f, 0.9601483f, 1.0f,
                                         0.9601483f, 0.8458869f, 0.67239434f, 0.46271706f };

        // Nine rays, 15 degrees apart. The length table is symmetric about index 4, the upright
        // ray, so a change to one side needs its mirror.
        for (int i = 0; i < 9; ++i)
        {
            const float t = rad (15.0f * (float) (i - 4)), len = 1.2f * m * lengths[i];
            g.drawLine (cx, b, cx + len * std::sin (t), b - len * std::cos (t), 1.0f);
        }
    }
    else
    {
        const auto c = body.getCentre();
        juce::Path diamond;
        diamond.addQuadrilateral (c.x, c.y - m, c.x + m, c.y, c.x, c.y + m, c.x - m, c.y);
        g.strokePath (diamond, juce::PathStrokeType (1.0f));
    }
}

void WidthGraph::paintLamp (juce::Graphics& g, juce::Rectangle<int> r, float a, bool small)
{
    paintPhaseLamp (g, r, phaseLit, enabled, a, small ? 8.0f : 9.5f);
}

void WidthGraph::paintScope (juce::Graphics& g, const WidthFaceLayout& l, float a)
{
    const auto plot = l.plot.toFloat();

    // Stops before a tiny plot could make the radius below zero or too small to read.
    if (l.plot.getWidth() < 20 || l.plot.getHeight() < 16)
        return;

    const auto outColour = (phaseLit ? widthRed : widthInk).withMultipliedAlpha (a);
    const auto inColour = PelPalette::textFaint.withAlpha (0.45f * a);

    struct Set { const float* left; const float* right; int count; float peak; juce::Colour colour; float dot; bool input; };
    // The input comes first so that the output is painted over it. Each set is scaled by its own
    // peak, so the two traces compare in shape, not in loudness.
    const Set sets[] = { { inL, inR, inCount, inPeak, inColour, 2.0f, true },
                         { outL, outR, outCount, outPeak, outColour, 2.4f, false } };

    if (scopeMode == 2)
    {
        const float cx = plot.getCentreX(), cy = plot.getCentreY();
        const float gr = 0.46f * juce::jmin (plot.getWidth(), plot.getHeight());
        g.setColour (widthGrid);
        juce::Path diamond;
        diamond.addQuadrilateral (cx, cy - gr, cx + gr, cy, cx, cy + gr, cx - gr, cy);
        g.strokePath (diamond, juce::PathStrokeType (1.0f));
        g.drawLine (cx, cy - gr, cx, cy + gr, 1.0f);
        g.drawLine (cx - gr, cy, cx + gr, cy, 1.0f);

        for (const auto& set : sets)
        {
            // The absolute side and mid of a sample add up to its louder channel, so no point
            // leaves the diamond: a mono sample at the peak reaches 0.9 of the way to a corner.
            // The floor of 0.0001 avoids a division by zero in silence.
            const float k = 0.9f * gr / juce::jmax (set.peak, 0.0001f);
            g.setColour (set.colour);

            for (int i = 0; i < set.count; ++i)
            {
                const float side = (set.left[i] - set.right[i]) / 2.0f, mid = (set.left[i] + set.right[i]) / 2.0f;
                g.fillRect (cx + side * k - set.dot / 2.0f, cy - mid * k - set.dot / 2.0f, set.dot, set.dot);
            }
        }

        return;
    }

    // The half circle stands on the plot's lower edge, so its radius is limited by half the width
    // or by the full height, whichever is smaller.
    const float R = juce::jmin (plot.getWidth() / 2.0f - 4.0f, plot.getHeight() - 4.0f);
    const float cx = plot.getCentreX(), cy = plot.getBottom() - 1.0f;
    g.setColour (widthGrid);

    for (int q = 1; q <= 4; ++q)
    {
        const float rq = R * (float) q / 4.0f;
        juce::Path arc;
        // JUCE measures arc angles clockwise from the top, so minus to plus a quarter turn is the
        // upper half.
        arc.addCentredArc (cx, cy, rq, rq, 0.0f, -juce::MathConstants<float>::halfPi, juce::MathConstants<float>::halfPi, true);
        g.strokePath (arc, juce::PathStrokeType (1.0f));
    }

    g.drawLine (cx, cy, cx, cy - R, 1.0f);
    g.setColour (PelPalette::textFaint.withAlpha (0.5f * a));
    // The 45 degree lines are where one channel is silent. Beyond them the side exceeds the mid,
    // which happens only when left and right have opposite signs.
    const float diag = R * std::sqrt (0.5f);
    g.drawLine (cx, cy, cx - diag, cy - diag, 1.0f);
    g.drawLine (cx, cy, cx + diag, cy - diag, 1.0f);

    for (const auto& set : sets)
    {
        const float scale = juce::jmax (set.peak, 0.0001f);
        g.setColour (set.colour);

        if (scopeMode == 0)
        {
            for (int i = 0; i < set.count; ++i)
            {
                const float side = (set.left[i] - set.right[i]) / 2.0f, mid = (set.left[i] + set.right[i]) / 2.0f;
                const float theta = (float) sampleAngle (set.left[i], set.right[i]);
                // A mono sample at the peak reaches R, while one channel alone at the peak reaches
                // about 0.71 R.
                const float d = R * juce::jmin (std::sqrt (mid * mid + side * side) / scale, 1.0f);
                g.fillRect (cx + d * std::sin (theta) - set.dot / 2.0f, cy - d * std::cos (theta) - set.dot / 2.0f, set.dot,
                            set.dot);
            }

            continue;
        }

        float bins[levelBins] {};

        for (int i = 0; i < set.count; ++i)
        {
            const float side = (set.left[i] - set.right[i]) / 2.0f, mid = (set.left[i] + set.right[i]) / 2.0f;
            auto& bin = bins[levelBin (set.left[i], set.right[i])];
            // Keeps the loudest sample of each direction, not a sum, so a ray's length does not
            // depend on how many samples fell into its bin.
            bin = juce::jmax (bin, std::sqrt (mid * mid + side * side) / scale);
        }

        // With R = 220 the output's rays are 2 px thick and the input's about 1.4; the lower
        // limits keep both visible in a small plot.
        const float thickness = set.input ? juce::jmax (R / 160.0f, 1.0f) : juce::jmax (R / 110.0f, 1.5f);

        for (int j = 0; j < levelBins; ++j)
        {
            if (bins[j] <= 0.0f)
                continue;

            // Turns a bin back into its angle, so the 30 has to equal levelBins - 1. Bin 0 then
            // lies flat to the left and bin 15 points straight up.
            const float theta = ((float) j / 30.0f * 2.0f - 1.0f) * juce::MathConstants<float>::halfPi;
            const float len = R * juce::jmin (bins[j], 1.0f);
            g.drawLine (cx, cy, cx + len * std::sin (theta), cy - len * std::cos (theta), thickness);
        }
    }
}

void WidthGraph::paintPanel (juce::Graphics& g, const WidthFaceLayout& l, float a, bool small, bool large)
{
    const float headSize = small ? 8.0f : (large ? 10.5f : 9.0f);
    const float valueSize = small ? 10.0f : (large ? 15.0f : 12.0f);
    const auto headFont = boldFaceFont (headSize, 0.1f);
    const auto faint = PelPalette::textFaint.withMultipliedAlpha (a);

    drawFaceText (g, "CORR", l.heads[0], headFont, faint, juce::Justification::centred);
    drawFaceText (g, "WIDTH", l.heads[1], headFont, faint, juce::Justification::centred);
    const juce::Rectangle<int> room (l.toggle.getRight() + 2, l.heads[2].getY(),
                                     juce::jmax (0, l.heads[2].getRight() - l.toggle.getRight() - 2), l.heads[2].getHeight());
    drawFaceText (g, stereoizeHead (l), room, headFont, (stereoize ? PelPalette::text : PelPalette::textFaint).withMultipliedAlpha (a),
                  juce::Justification::centredLeft);

    // The correlation meter: track, scale, bar from the zero line and marker.
    const auto bar = l.bars[0].toFloat();
    const float t = bar.getCentreX();
    g.setColour (widthOutline);
    g.fillRect (t - 1.0f, bar.getY(), 2.0f, bar.getHeight());

    const juce::Font scaleFont (small ? 7.0f : 8.5f);
    const auto scaleColour = PelPalette::textFaint.withAlpha (0.8f * a);
    // The literal is split because a hex escape takes in every hex digit that follows; joined, the
    // 1 would become part of the last byte.
    const juce::String scaleLabels[] = { "+1", "0", juce::String (juce::CharPointer_UTF8 ("\xe2\x88\x92" "1")) };

    for (int i = 0; i < 3; ++i)
    {
        const float level = bar.getY() + bar.getHeight() * (float) i / 2.0f;
        g.setColour (scaleColour);
        g.fillRect (t - 4.0f, level - 0.5f, 8.0f, 1.0f);
        drawFaceText (g, scaleLabels[i], { juce::roundToInt (t + 5.0f), juce::roundToInt (level - 6.0f), 18, 12 }, scaleFont,
                      scaleColour, juce::Justification::centredLeft);
    }

    const float c = juce::jlimit (-1.0f, 1.0f, corr);
    // +1 is the top of the bar and -1 the bottom: a correlation of 0.5 gives 1 - 0.75, a quarter
    // of the way down. The fill then runs between that level and the middle.
    const float v = bar.getY() + bar.getHeight() * (1.0f - (c + 1.0f) / 2.0f);
    const float zero = bar.getY() + bar.getHeight() / 2.0f;
    const auto corrColour = c < 0.0f ? widthRed : (c < 0.2f ? widthOrange : widthInk);
    g.setColour (corrColour.withAlpha (0.85f * a));
    g.fillRect (t - 3.0f, juce::jmin (zero, v), 6.0f, std::abs (v - zero));
    g.fillRect (t - 7.0f, v - 1.0f, 14.0f, 2.0f);
    const auto valueFont = boldFaceFont (valueSize);
    drawFaceText (g, juce::String (c, 2), l.values[0], valueFont,
                  (c < 0.0f ? widthRed : PelPalette::text).withMultipliedAlpha (a), juce::Justification::centred);

    // The width fader, from the middle (0 %) of its bar.
    const auto accent = PelPalette::accent.withMultipliedAlpha (a);
    // Halving maps a width of 0 to 2 onto the bar. At 1 the thumb is in the middle with no fill;
    // above 2 the thumb stays at the top while the text still shows the real value.
    paintWidthFader (g, l.bars[1], width * 0.5, 0.5, accent, a);
    drawFaceText (g, widthText (width), l.values[1], valueFont, accent, juce::Justification::centred);

    // The stereoize-time fader, lit only while stereoize acts (switched on and the width above 1).
    const bool active = stereoize && width > 1.0;
    const auto stereoColour = (active ? widthOrange : PelPalette::textFaint).withMultipliedAlpha (a);
    // Maps 1 to 20 ms onto the bar, filled from the bottom: 10.5 ms is halfway.
    paintWidthFader (g, l.bars[2], (stereoizeMs - 1.0) / 19.0, 0.0, stereoColour, a);
    drawFaceText (g, juce::String (stereoizeMs, 1) + "ms", l.values[2], valueFont, stereoColour, juce::Justification::centred);

    // Tells a stereoize that is switched on but held back by the width from one that is off. The
    // text lies one value cell higher, over the lower end of the bar, so it must be drawn after
    // the fader.
    if (! small && stereoize && ! active)
        drawFaceText (g, "IDLE", l.values[2].translated (0, -l.values[2].getHeight()), boldFaceFont (headSize, 0.12f), faint,
                      juce::Justification::centred);

    // The stereoize switch: a power symbol.
    const auto sw = l.toggle.toFloat();
    const float rx = juce::jmax (sw.getWidth() - 4.0f, 0.0f) / 2.0f, ry = juce::jmax (sw.getHeight() - 4.0f, 0.0f) / 2.0f;
    const float scx = sw.getX() + 2.0f + rx, scy = sw.getY() + 2.0f + ry;
    g.setColour ((stereoize ? widthOrange : PelPalette::textFaint).withMultipliedAlpha (a));
    juce::Path ring;
    // The arc runs clockwise from 35 to 325 degrees, leaving a gap at the top for the upright
    // line.
    ring.addCentredArc (scx, scy, rx, ry, 0.0f, 0.61086524f, 5.67232f, true);
    g.strokePath (ring, juce::PathStrokeType (1.5f));
    g.drawLine (scx, sw.getY() + 2.0f, scx, scy, 1.5f);
}

void WidthGraph::paint (juce::Graphics& g)
{
    const auto l = layout();
    const float a = enabled ? 1.0f : 0.4f;
    // The frame and its cards are the background, so they have to be painted before everything
    // else.
    frame.paint (g, getLocalBounds(), { widthCardArea (l.scope), widthCardArea (l.panel) });

    for (int k = 0; k < 3; ++k)
        paintKey (g, l.keys[(size_t) k], k, a);

    const float modeSize = l.sizeClass == 0 ? 8.5f : (l.sizeClass == 1 ? 9.5f : 11.0f);
    drawFaceText (g, viewName (scopeMode), l.modeText, boldFaceFont (modeSize, 0.12f),
                  PelPalette::textFaint.withMultipliedAlpha (a), juce::Justification::centred);
    paintLamp (g, l.lamp, a, l.sizeClass == 0);
    paintScope (g, l, a);

    // The L and R labels belong to the half-circle views; the diamond view goes without them,
    // though the layout still reserves their row.
    if (scopeMode != 2)
    {
        const auto labelFont = boldFaceFont (l.sizeClass == 0 ? 8.0f : 10.0f);
        const auto labelColour = PelPalette::textFaint.withMultipliedAlpha (a);
        drawFaceText (g, "L", l.labelL, labelFont, labelColour, juce::Justification::centredLeft);
        drawFaceText (g, "R", l.labelR, labelFont, labelColour, juce::Justification::centredRight);
    }

    paintPanel (g, l, a, l.sizeClass == 0, l.sizeClass == 2);
}

}
