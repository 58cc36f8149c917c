#pragma once

#include "daw/devices/faces/FaceFramework.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

/*  The test kit of the device faces: it plays the device box. It sizes a face, fills its
    deck as a box would, sends it mouse events from the desktop's main mouse source (the
    handlers are called directly), paints it into an image with a text recorder installed and
    hands back the texts with their rectangles, and logs what the face's callbacks send. */
namespace facekit
{
    using Texts = std::vector<devicegraphs::FaceTextRecorder::Item>;

    /** A painted face: the picture and the texts noted while painting it. */
    struct Painted
    {
        juce::Image image;
        Texts texts;
    };

    /** Paints the whole component into an image (scale 1) with a fresh recorder installed as
        current, restoring the previous one afterwards. */
    Painted paint (juce::Component& face);

    /** Only the texts of `paint`. */
    Texts paintedTexts (juce::Component& face);

    /** The first recorded text equal to `text`; null when there is none. */
    const devicegraphs::FaceTextRecorder::Item* find (const Texts& texts, const juce::String& text);

    /** How many recorded texts equal `text`. */
    int count (const Texts& texts, const juce::String& text);

    /** Fills the deck as the device box does: keys, captions, the value-text function
        (`values` answers per key; empty for a key it does not know) and the shown flag. */
    void fillDeck (devicegraphs::KnobFace& face, const juce::StringArray& keys, const juce::StringArray& captions,
                   std::function<juce::String (const juce::String&)> values);

    /** A mouse event on the component at a point, as the main mouse source sends it. */
    juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, int clicks = 1,
                            bool dragged = false, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier);

    /** Press at `at` and release there (no drag between). */
    void click (juce::Component& c, juce::Point<float> at);

    /** Press at `from`, drag through `steps` equal steps to `to`, release at `to`. */
    void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps = 4);

    /** A double-click at a point (only the double-click handler). */
    void doubleClick (juce::Component& c, juce::Point<float> at);

    /** One wheel step at a point. */
    void wheel (juce::Component& c, juce::Point<float> at, float deltaX, float deltaY);

    /** A log of callback calls, each written as one line ("threshold -12.0 final"). */
    struct CallLog
    {
        std::vector<juce::String> lines;

        void add (const juce::String& line) { lines.push_back (line); }
        int count (const juce::String& prefix) const;
        juce::String last() const { return lines.empty() ? juce::String() : lines.back(); }
        void clear() { lines.clear(); }
    };

    /** Counts the repaints a component asks for, as it asks (installed as its cached image,
        so while counting the component paints nothing; the component is made visible).
        `setCachedComponentImage (nullptr)` ends the count. */
    std::shared_ptr<int> countRepaints (juce::Component& c);

    /** How far apart two colours are: the largest difference of their red, green and blue. */
    int colourDistance (juce::Colour a, juce::Colour b);

    /** How many pixels of an area of the image lie within `tolerance` of a colour. */
    int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance);

    /** Runs the message loop until the predicate holds (bounded); answers whether it held. */
    bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs = 5000);
}
