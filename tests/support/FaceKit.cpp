/*
 * Drives a component without a real mouse or window and measures what it draws. The mouse helpers
 * build their events through event() and call the handlers directly, so a gesture is over when the
 * helper returns. paint() yields a picture for pixelsNear and texts for find and count.
 */
#include "FaceKit.h"

#include "MessageLoop.h"

#include <cstdlib>

namespace facekit
{

Painted paint (juce::Component& face)
{
    Painted painted;
    devicegraphs::FaceTextRecorder recorder;
    // current() gives the shared pointer by reference, so assigning to it installs the recorder.
    // The recorder is a local, so the old pointer must be back before this function returns.
    auto& current = devicegraphs::FaceTextRecorder::current();
    auto* previous = current;
    current = &recorder;

    // A face without a size still gets a valid 1 x 1 image.
    painted.image = juce::Image (juce::Image::ARGB, juce::jmax (1, face.getWidth()), juce::jmax (1, face.getHeight()), true);
    {
        juce::Graphics g (painted.image);
        face.paintEntireComponent (g, true);
    }

    current = previous;
    painted.texts = std::move (recorder.items);
    return painted;
}

Texts paintedTexts (juce::Component& face)
{
    return paint (face).texts;
}

// The result points into `texts`, so keep that list alive while using it.
const devicegraphs::FaceTextRecorder::Item* find (const Texts& texts, const juce::String& text)
{
    for (const auto& item : texts)
        if (item.text == text)
            return &item;

    return nullptr;
}

int count (const Texts& texts, const juce::String& text)
{
    int n = 0;

    for (const auto& item : texts)
        if (item.text == text)
            ++n;

    return n;
}

void fillDeck (devicegraphs::KnobFace& face, const juce::StringArray& keys, const juce::StringArray& captions,
               std::function<juce::String (const juce::String&)> values)
{
    face.deckKeys = keys;
    face.deckCaptions = captions;
    face.deckOn = ! keys.isEmpty();
    face.deckValueText = std::move (values);
}

juce::MouseEvent event (juce::Component& c, juce::Point<float> at, juce::Point<float> downAt, int clicks, bool dragged,
                        juce::ModifierKeys mods)
{
    // One time serves as both press and event time, so the press has zero length; click count and
    // dragged state come only from the arguments.
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                             &c, &c, now, downAt, now, clicks, dragged);
}

void click (juce::Component& c, juce::Point<float> at)
{
    c.mouseDown (event (c, at, at));
    c.mouseUp (event (c, at, at, 1, false, {}));
}

void drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, int steps)
{
    c.mouseDown (event (c, from, from));

    for (int i = 1; i <= steps; ++i)
    {
        // From x 0 to x 40 in 4 steps, the drags land at 10, 20, 30 and 40.
        const auto t = (float) i / (float) steps;
        c.mouseDrag (event (c, from + (to - from) * t, from, 1, true));
    }

    c.mouseUp (event (c, to, from, 1, true, {}));
}

void doubleClick (juce::Component& c, juce::Point<float> at)
{
    c.mouseDoubleClick (event (c, at, at, 2));
}

void wheel (juce::Component& c, juce::Point<float> at, float deltaX, float deltaY)
{
    juce::MouseWheelDetails details;
    details.deltaX = deltaX;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    c.mouseWheelMove (event (c, at, at, 1, false, {}), details);
}

int CallLog::count (const juce::String& prefix) const
{
    // A prefix "move 1" also matches "move 10 ..."; end it with a space to count one id.
    int n = 0;

    for (const auto& line : lines)
        if (line.startsWith (prefix))
            ++n;

    return n;
}

namespace
{
    struct RepaintCounter : juce::CachedComponentImage
    {
        std::shared_ptr<int> requests = std::make_shared<int> (0);

        void paint (juce::Graphics&) override {}
        // Returning false stops JUCE from passing the repaint on to the parent.
        bool invalidateAll() override                          { ++*requests; return false; }
        bool invalidate (const juce::Rectangle<int>&) override { ++*requests; return false; }
        void releaseResources() override {}
    };
}

std::shared_ptr<int> countRepaints (juce::Component& c)
{
    // The component takes ownership of the counter; the shared count outlives it. Installing the
    // image itself triggers a repaint, so compare against a value read after this call.
    auto* counter = new RepaintCounter();
    auto requests = counter->requests;
    c.setVisible (true);
    c.setCachedComponentImage (counter);
    return requests;
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    return juce::jmax (std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()));
}

int pixelsNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance)
{
    int n = 0;

    // Pixels outside the image read as transparent black, and alpha is ignored, so they can match
    // a dark colour.
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (colourDistance (image.getPixelAt (x, y), colour) <= tolerance)
                ++n;

    return n;
}

bool pumpUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    // Without the qualifier this call would find itself and recurse.
    return qtest::pumpUntil (predicate, timeoutMs);
}

}
