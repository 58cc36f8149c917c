/*
 * Finds the box for the status text by laying it out and measuring. The window's state gives the
 * display area and the free room to its left; the box then starts as the line's own part and grows
 * left only when the text does not fit.
 */
#include "daw/window/StatusLineFit.h"

#include "daw/transport/TransportBar.h"
#include "daw/window/DawComponent.h"

#include <cmath>

namespace dawui
{

juce::Font statusLineFont()
{
    return juce::Font (13.0f, juce::Font::bold);
}

juce::TextLayout statusLineLayout (const juce::String& text, const juce::Font& font, float width, juce::Colour colour)
{
    juce::AttributedString as;
    as.setJustification (juce::Justification::right);
    as.setWordWrap (juce::AttributedString::byWord);
    as.append (text, font, colour);

    juce::TextLayout layout;
    layout.createLayout (as, width);
    return layout;
}

bool statusLineReadsWhole (const juce::String& text, const juce::Font& font, juce::Rectangle<int> box)
{
    if (box.isEmpty())
        return text.isEmpty();

    const auto layout = statusLineLayout (text, font, (float) box.getWidth());

    // Height alone is not enough, since a long word may leave a line wider than the box. Half a
    // pixel is allowed for rounding.
    for (int i = 0; i < layout.getNumLines(); ++i)
        if (layout.getLine (i).getLineBoundsX().getLength() > (float) box.getWidth() + 0.5f)
            return false;

    return std::ceil (layout.getHeight()) <= (float) box.getHeight();
}

juce::Rectangle<int> statusLineBox (const juce::String& text, const juce::Font& font, juce::Rectangle<int> own,
                                    int leftmost)
{
    if (statusLineReadsWhole (text, font, own) || leftmost >= own.getX())
        return own;

    const auto widest = own.withLeft (leftmost);

    if (! statusLineReadsWhole (text, font, widest))
        return widest;

    // The least growth that reads whole, in steps of 8 px.
    int lo = 0, hi = (own.getX() - leftmost + 7) / 8;

    // Halves the range of 8-pixel steps; the upper end is known to fit. With own at 200 and
    // leftmost at 150, hi starts at 7, and 200 - 56 = 144 is held at 150.
    while (lo < hi)
    {
        const int mid = (lo + hi) / 2;

        if (statusLineReadsWhole (text, font, own.withLeft (std::max (leftmost, own.getX() - mid * 8))))
            hi = mid;
        else
            lo = mid + 1;
    }

    return own.withLeft (std::max (leftmost, own.getX() - lo * 8));
}

juce::Rectangle<int> statusLinePart (juce::Rectangle<int> lcd)
{
    // The right margin, CLIP, a gap, the load, a gap, the MIDI part and the gap before the line.
    constexpr int taken = 6 + 34 + 8 + 76 + 8 + 40 + 16;
    // The parts taken add up to 188, so a display 500 wide leaves 312, and one narrower than 188
    // leaves an empty box.
    return lcd.withWidth (std::max (0, lcd.getWidth() - taken));
}

juce::Rectangle<int> statusLineBoxInBand (const juce::String& text, juce::Rectangle<int> lcd, int transportRight,
                                          bool bandTaken)
{
    const auto part = statusLinePart (lcd);
    // The minimum keeps the limit from passing the part's own left edge: with the part at 600, a
    // transport ending at 500 allows 512, while one ending at 595 allows no growth.
    const int leftmost = bandTaken || transportRight < 0 ? part.getX() : std::min (part.getX(), transportRight + 12);
    return statusLineBox (text, statusLineFont(), part, leftmost);
}

juce::Rectangle<int> statusLineBoxOf (const DawComponent& w, const juce::String& text)
{
    const bool transportShown = w.transportBar != nullptr && w.transportBar->isVisible();
    return statusLineBoxInBand (text, w.lcdArea, transportShown ? w.transportBar->getRight() : -1, w.noticeText.isNotEmpty());
}

}
