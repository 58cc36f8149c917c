#include "daw/look/DragImage.h"

#include "daw/look/PelPalette.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>

namespace drag_image_detail
{
    double linear (juce::uint8 channel)
    {
        const double c = channel / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow ((c + 0.055) / 1.055, 2.4);
    }

    double luminance (juce::Colour c)
    {
        return 0.2126 * linear (c.getRed()) + 0.7152 * linear (c.getGreen()) + 0.0722 * linear (c.getBlue());
    }

    juce::Font font()
    {
        return juce::Font (12.5f, juce::Font::bold);
    }
}

double dragimage::contrast (juce::Colour a, juce::Colour b)
{
    using namespace drag_image_detail;
    const double la = luminance (a), lb = luminance (b);
    return (std::max (la, lb) + 0.05) / (std::min (la, lb) + 0.05);
}

juce::Colour dragimage::textOn (juce::Colour box)
{
    return contrast (PelPalette::text, box) >= contrast (PelPalette::bg, box) ? PelPalette::text : PelPalette::bg;
}

juce::Image dragimage::make (const juce::String& text, juce::Colour box, juce::Colour mark)
{
    const auto f = drag_image_detail::font();
    const bool marked = ! mark.isTransparent();
    const int left = marked ? 10 : 7;
    const int width = juce::jlimit (122, 260, left + 8 + (int) std::ceil (f.getStringWidthFloat (text)));
    juce::Image image (juce::Image::ARGB, width, 22, true);
    juce::Graphics g (image);

    // Opaque to the last pixel: the box, a dark edge, the mark.
    const auto fill = box.withAlpha (1.0f);
    g.fillAll (fill);
    g.setColour (PelPalette::border);
    g.drawRect (image.getBounds(), 1);

    if (marked)
    {
        g.setColour (mark.withAlpha (1.0f));
        g.fillRect (1, 1, 4, image.getHeight() - 2);
    }

    g.setColour (textOn (fill));
    g.setFont (f);
    g.drawText (text, image.getBounds().withTrimmedLeft (left).withTrimmedRight (6), juce::Justification::centredLeft, true);
    return image;
}

void dragimage::endDroppedPictures()
{
    auto& desktop = juce::Desktop::getInstance();
    auto& animator = desktop.getAnimator();

    if (! animator.isAnimating())
        return;

    // A picture that may leave the window is a window of its own, hidden as its fade begins
    // (a stand-in shows the fade); one inside the window fades there and goes with its
    // stand-in. Nothing else in the program animates, and at a drop no picture slides back.
    juce::RectangleList<int> where;

    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* c = desktop.getComponent (i); c != nullptr && ! c->isVisible() && animator.isAnimating (c))
            where.add (c->getScreenBounds());

    animator.cancelAllAnimations (false);

    for (int i = 0; i < desktop.getNumComponents(); ++i)
    {
        auto* window = desktop.getComponent (i);

        if (window == nullptr || ! window->isShowing())
            continue;

        for (const auto& area : where)
            if (const auto local = window->getLocalArea (nullptr, area).getIntersection (window->getLocalBounds()); ! local.isEmpty())
                window->repaint (local);

        if (auto* peer = window->getPeer())
            peer->performAnyPendingRepaintsNow();
    }
}
