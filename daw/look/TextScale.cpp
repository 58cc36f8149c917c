/*
 * Keeps one text size factor for the process and lays components out so that they appear enlarged
 * by it. Setting the factor just stores it: a component already laid out keeps its old scale until
 * setScaledBounds runs on it again.
 */
#include "TextScale.h"

#include "daw/app/LookFiles.h"

namespace textscale
{

float& factorRef()
{
    static float factor = 1.0f;
    return factor;
}

const juce::Array<int>& steps()
{
    static const juce::Array<int> table { 100, 115, 130, 150, 175 };
    return table;
}

void set (float factor)
{
    factorRef() = juce::jlimit ((float) steps().getFirst() / 100.0f, (float) steps().getLast() / 100.0f, factor);
}

float get()
{
    return factorRef();
}

float nextStep (float factor, int direction)
{
    return lookfiles::nextStep (steps(), factor, direction);
}

void setScaledBounds (juce::Component& c, juce::Rectangle<int> area)
{
    const float f = get();

    // The identity also clears a transform left from a larger factor.
    if (f == 1.0f)
    {
        c.setTransform ({});
        c.setBounds (area);
        return;
    }

    // At 1.5, an area of 300 by 150 at (20, 10) gives bounds of 200 by 100, drawn as 300 by 150.
    // Moving after scaling keeps the corner itself unscaled.
    c.setTransform (juce::AffineTransform::scale (f).translated ((float) area.getX(), (float) area.getY()));
    c.setBounds (0, 0, juce::roundToInt ((float) area.getWidth() / f), juce::roundToInt ((float) area.getHeight() / f));
}

Holder::Holder (std::unique_ptr<juce::Component> contentToShow) : content (std::move (contentToShow))
{
    if (content == nullptr)
        return;

    addAndMakeVisible (*content);
    const float f = get();
    // The change of size calls resized, which lays the content out, so the content must already be
    // in place.
    setSize (juce::roundToInt ((float) content->getWidth() * f), juce::roundToInt ((float) content->getHeight() * f));
}

void Holder::resized()
{
    if (content != nullptr)
        setScaledBounds (*content, getLocalBounds());
}

} // namespace textscale
