/*
 * Hit-tests and paints the editors' small controls from plain state held in each widget. Pointer
 * events turn a position into a segment, half or side, store it as hover or press state and
 * repaint; paint then reads that state to pick the colours. A release inside a control is reported
 * through a handler, which may be empty and is therefore tested before the call. Chip, SegRow and
 * CycleCell do not change their lit, selected or value state on a click, so the owner has to write
 * the new state back. Stepper asks its reader for the value whenever it paints or steps.
 */
#include "EditKit.h"

#include "daw/look/HardwareLook.h"
#include "daw/look/PelPalette.h"
#include "daw/look/VessomSkin.h"

namespace editkit
{
bool stillInPlace (const juce::ValueTree& device, const juce::ValueTree& track, const juce::ValueTree& edit)
{
    // isAChildOf accepts an ancestor at any depth, so a device nested deeper in the track still
    // counts. An invalid tree has no parent and gives false.
    return device.isAChildOf (track) && track.isAChildOf (edit);
}

juce::Font boldFont (float height, float kerning)
{
    auto font = juce::Font (height, juce::Font::bold);
    return kerning != 0.0f ? font.withExtraKerningFactor (kerning) : font;
}

void centredText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area, juce::Colour colour)
{
    g.setColour (colour);
    g.drawText (text, area, juce::Justification::centred, true);
}

//==============================================================================
Power::Power()
{
    hw::powerGlyph (*this, "Device on / off");
    // The lit state stays as it was after a click; the owner sets it from the device's real state.
    setClickingTogglesState (false);
}

//==============================================================================
void Chip::setOn (bool shouldBeOn)
{
    if (on != shouldBeOn)
    {
        on = shouldBeOn;
        repaint();
    }
}

void Chip::mouseUp (const juce::MouseEvent& e)
{
    // A component gets the release of any press that began on it, even when the pointer has left,
    // so the bounds test lets the user cancel by dragging off.
    if (getLocalBounds().contains (e.getPosition()) && onClick)
        onClick();
}

void Chip::paint (juce::Graphics& g)
{
    auto w = (float) getWidth(), h = (float) getHeight();
    auto hover = isMouseOver();
    vessomskin::chip (g, { 1.0f, 0.5f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f) }, hover, on, 3.0f);
    g.setFont (boldFont (fontSize, 0.08f));
    centredText (g, caption, getLocalBounds(), on ? PelPalette::accent : hover ? PelPalette::textDim : PelPalette::textFaint);
}

//==============================================================================
int SegRow::segmentAt (int px) const
{
    auto n = labels.size();
    if (n < 2)
        return 0;

    // Scans from the right for the first segment whose left edge is at or before px, with the same
    // integer edges paint uses. Three labels over 100 pixels start at 0, 33 and 66, so px 65 is
    // segment 1 and px 66 is segment 2. A px left of the row falls through to 0.
    for (int i = n - 1; i >= 0; --i)
        if (px >= i * getWidth() / n)
            return i;

    return 0;
}

void SegRow::setSelected (int index)
{
    if (selected != index)
    {
        selected = index;
        repaint();
    }
}

void SegRow::mouseMove (const juce::MouseEvent& e)
{
    auto s = segmentAt (e.x);
    if (s != hovered)
    {
        hovered = s;
        repaint();
    }
}

void SegRow::mouseExit (const juce::MouseEvent&)
{
    hovered = -1;
    repaint();
}

void SegRow::mouseUp (const juce::MouseEvent& e)
{
    // Only reports the pick: the highlight moves when the owner answers with setSelected.
    if (getLocalBounds().contains (e.getPosition()) && onPick)
        onPick (segmentAt (e.x));
}

juce::String SegRow::getTooltip()
{
    // tips may be shorter than labels or hold blanks; those segments, and a hovered of -1, fall
    // back to the tip of the whole row.
    if (juce::isPositiveAndBelow (hovered, tips.size()) && tips[hovered].isNotEmpty())
        return tips[hovered];

    return rowTip;
}

void SegRow::paint (juce::Graphics& g)
{
    auto n = labels.size();
    auto m = juce::jmax (n, 1);
    auto w = getWidth(), h = getHeight();
    g.setFont (boldFont (fontSize, 0.06f));

    for (int j = 0; j < n; ++j)
    {
        // Each right edge is the next segment's left edge, so the division's remainder leaves no
        // gap: 100 pixels in three give widths 33, 33 and 34.
        auto x0 = j * w / m, x1 = (j + 1) * w / m;
        vessomskin::chip (g, { (float) x0 + 1.5f, 0.5f, (float) juce::jmax (x1 - x0 - 3, 0), juce::jmax ((float) h - 1.0f, 0.0f) },
                          j == hovered, j == selected, 3.0f);
        centredText (g, labels[j], { x0, 0, x1 - x0, h },
                     j == selected ? PelPalette::accent : j == hovered ? PelPalette::textDim : PelPalette::textFaint);
    }
}

//==============================================================================
int Stepper::halfAt (juce::Point<int> p) const
{
    if (! getLocalBounds().contains (p))
        return 0;

    // At width 100 the block is 62 wide and each half 17, so minus covers 38 to 54 and plus 83 to
    // 99. The pixels between belong to the LCD and give 0.
    auto right = getWidth(), c = blockWidth(), s = halfWidth();

    if (p.x >= right - c && p.x < right - c + s)
        return -1;

    if (p.x >= right - s && p.x < right)
        return 1;

    return 0;
}

juce::Rectangle<float> Stepper::lcdArea() const
{
    auto c = blockWidth();
    // The 34 is both halves, the 2 a one-pixel gap on each side. At width 100 the window starts at
    // 56 and is 26 wide, ending just short of the plus half at 83. The clamps keep the width from
    // going negative on a narrow stepper.
    auto b = juce::jmax (juce::jmax (c - 34, 0) - 2, 0);
    return { (float) (getWidth() - c + 18), 0.5f, (float) b, juce::jmax ((float) getHeight() - 1.0f, 0.0f) };
}

void Stepper::mouseMove (const juce::MouseEvent& e)
{
    auto d = halfAt (e.getPosition());
    if (d != hoveredHalf)
    {
        hoveredHalf = d;
        repaint();
    }
}

void Stepper::mouseExit (const juce::MouseEvent&)
{
    if (hoveredHalf != 0 || pressedHalf != 0)
    {
        hoveredHalf = pressedHalf = 0;
        repaint();
    }
}

void Stepper::mouseDown (const juce::MouseEvent& e)
{
    hoveredHalf = pressedHalf = halfAt (e.getPosition());
    repaint();
}

void Stepper::mouseUp (const juce::MouseEvent& e)
{
    auto d = halfAt (e.getPosition());
    pressedHalf = 0;
    hoveredHalf = d;
    repaint();

    if (d == 0 || ! reader || ! writer)
        return;

    // Reads the value afresh, since it may have changed since the last paint. The clamp also pulls
    // in a value that was already out of range: with a range of 0 to 10 and a reading of 15, minus
    // writes 10, not 14.
    auto v = reader();
    if ((d < 0 && v > minimum) || (d > 0 && v < maximum))
        writer (juce::jlimit (minimum, maximum, v + d));
}

void Stepper::paint (juce::Graphics& g)
{
    auto w = getWidth(), h = getHeight(), right = w;
    auto c = blockWidth(), s = halfWidth();

    if (caption.isNotEmpty())
    {
        g.setFont (boldFont (8.0f));
        g.setColour (PelPalette::textFaint);
        // The caption ends 66 pixels from the right edge, 4 short of the 62-pixel control block.
        g.drawText (caption, juce::Rectangle<int> (0, 0, w - 66, h), juce::Justification::centredRight, true);
    }

    g.setFont (boldFont (11.0f));

    // A half that cannot step further ignores hover and press, so its look agrees with the limit
    // test in mouseUp.
    auto half = [&] (juce::Rectangle<float> r, bool enabled, int which, const char* glyph)
    {
        auto hover = enabled && hoveredHalf == which;
        vessomskin::chip (g, r, hover, enabled && pressedHalf == which, 3.0f);
        centredText (g, glyph, r.toNearestInt(),
                     ! enabled ? PelPalette::textFaint : hover ? PelPalette::text : PelPalette::textDim);
    };

    half ({ (float) (right - c + 1), 1.0f, (float) juce::jmax (s - 2, 0), (float) juce::jmax (h - 2, 0) }, minusEnabled(), -1, "-");
    half ({ (float) (right - s + 1), 1.0f, (float) juce::jmax (s - 2, 0), (float) juce::jmax (h - 2, 0) }, plusEnabled(), 1, "+");

    hw::lcdWell (g, lcdArea(), 2.5f, 0.5f);

    hw::lcdValue (g, juce::String (shownValue()), { right - c + 17, 0, juce::jmax (c - 34, 0), h }, 11.0f, true,
                  juce::Justification::centred, juce::Colours::transparentBlack);
}

//==============================================================================
juce::Rectangle<int> CycleCell::valueArea() const
{
    // The label's strip takes 11 pixels, or the whole height of a lower cell, which leaves the
    // value area empty rather than negative. paint computes the same strip for the label.
    auto c = juce::jmin (getHeight(), 11);
    return { 0, 0, getWidth(), getHeight() - c };
}

void CycleCell::hoverAt (juce::Point<int> p)
{
    auto side = isEnabled() && getLocalBounds().contains (p) ? sideAt (p) : 0;
    if (side != hoveredSide)
    {
        hoveredSide = side;
        repaint();
    }
}

void CycleCell::mouseMove (const juce::MouseEvent& e)    { hoverAt (e.getPosition()); }
void CycleCell::mouseEnter (const juce::MouseEvent& e)   { hoverAt (e.getPosition()); }

void CycleCell::mouseExit (const juce::MouseEvent&)
{
    if (hoveredSide != 0)
    {
        hoveredSide = 0;
        repaint();
    }
}

void CycleCell::enablementChanged()
{
    // A disabled cell must not keep an old highlight that would reappear once it is enabled again.
    if (! isEnabled())
        hoveredSide = 0;
    repaint();
}

void CycleCell::mouseUp (const juce::MouseEvent& e)
{
    if (isEnabled() && onStep && getLocalBounds().contains (e.getPosition()))
        onStep (sideAt (e.getPosition()));
}

juce::MouseCursor CycleCell::getMouseCursor()
{
    return isEnabled() ? juce::MouseCursor::PointingHandCursor : juce::MouseCursor::NormalCursor;
}

void CycleCell::paint (juce::Graphics& g)
{
    auto w = getWidth(), h = getHeight();

    if (w > 0 && h > 0)
    {
        g.setColour (juce::Colours::black.withAlpha (0.26f));
        g.fillRoundedRectangle (getLocalBounds().toFloat(), 2.5f);
        g.setColour (juce::Colours::white.withAlpha (0.085f));
        g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax ((float) w - 1.0f, 0.0f), juce::jmax ((float) h - 1.0f, 0.0f), 2.5f, 1.0f);
    }

    if (isEnabled() && hoveredSide != 0)
    {
        // The right half takes the odd pixel, matching sideAt: a cell 81 wide splits into 40 and
        // 41.
        auto half = hoveredSide < 0 ? juce::Rectangle<int> (0, 0, w / 2, h) : juce::Rectangle<int> (w / 2, 0, w - w / 2, h);
        g.setColour (juce::Colours::white.withAlpha (0.035f));
        g.fillRoundedRectangle ((float) half.getX() + 1.5f, (float) half.getY() + 1.5f, (float) juce::jmax (half.getWidth() - 3, 0),
                                (float) juce::jmax (half.getHeight() - 3, 0), 2.0f);
    }

    auto c = juce::jmin (h, 11);
    hw::lcdValue (g, valueText, valueArea(), 13.0f, true, juce::Justification::centred, juce::Colours::transparentBlack);
    g.setFont (boldFont (8.0f, 0.1f));
    centredText (g, label, { 0, h - c, w, c }, PelPalette::textFaint);

    // Drawn last, so the veil dims the value and the label along with the background.
    if (! isEnabled())
    {
        g.setColour (PelPalette::lcd.withAlpha (0.62f));
        g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 2.5f);
    }
}
}
