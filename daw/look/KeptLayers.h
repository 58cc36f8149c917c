#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

/** The still parts of the look's painters (a knob's track, ticks, shadow and body; a raised
    button, a glass key, an LCD well) kept as pictures at the display's pixel scale, so that a
    widget painted again copies them instead of drawing their gradients and strokes; and text
    layouts kept by text and area size. A picture is kept by what it shows
    relative to the top left of its area, so equal widgets at other places share it. Drawn
    from a picture, a part differs from drawing it directly by at most a level or two where
    its translucent pixels are blended. Off the message thread everything is drawn directly. */
namespace keptlayer
{
    /** Paints what `draw` paints (in the caller's coordinates, inside `area`) from the
        picture kept for `key` at the context's pixel scale, drawing the picture first when
        there is none. `key` must hold everything the part's pixels depend on, its geometry
        relative to `area`'s top left included; the pixel scale is added here. Where the scale
        is not a whole number (a picture would not fall on whole pixels), the area is empty,
        keeping is off or the caller is not the message thread, `draw` paints directly. */
    void paint (juce::Graphics&, juce::Rectangle<int> area, std::vector<double> key,
                const std::function<void (juce::Graphics&)>& draw);

    /** As `paint`, over the whole pixels around `r` grown by `margin` (which must hold all
        that `draw` paints); `r`'s place relative to them and its size are added to the key,
        so the key holds only what the part shows besides its rectangle. */
    void paintAround (juce::Graphics&, juce::Rectangle<float> r, float margin, std::vector<double> key,
                      const std::function<void (juce::Graphics&)>& draw);

    /** Draws the text as `Graphics::drawText` draws it (in the current font and colour, one
        line, no ellipsis), from a layout kept by font, text, area size and justification and
        moved to the area: equal texts in equal areas at other places share it, and the
        framework's own cache of 128 layouts is not run through by a view of many texts.
        Kept layouts are dropped all at once past a few thousand. */
    void drawText (juce::Graphics&, const juce::String& text, juce::Rectangle<int> area, juce::Justification);

    /** How many text layouts are kept now. */
    int keptTexts();

    /** Whether pictures and text layouts are kept (on by default); off, every part and text
        is drawn directly. */
    void setEnabled (bool);
    bool isEnabled();

    /** How many pictures were drawn since the process started (the misses). */
    int builds();
    /** How many pictures are kept now. */
    int kept();
    /** Forgets every kept picture and text layout. */
    void clear();
}
