#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/*  The frame most faces paint first: the screen they stand on (its gradient and edges) with
    their glass cards over it. It is drawn once into an opaque image and copied from there
    while the face's size, its cards and the display's pixel scale stay the same, which draws
    the same pixels as painting it each time. Message thread only. */
namespace devicegraphs
{
    class FaceFrame
    {
    public:
        /** Paints the screen over `bounds`, a glass card on each of `cards` (the areas as
            `paintGlassCard` takes them) and then a screen with its edges on each of `screens`,
            in that order. */
        void paint (juce::Graphics&, juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& cards,
                    const std::vector<juce::Rectangle<int>>& screens = {});

        /** As above, and then what `still` paints over the frame, kept in the same image: the
            face's still parts that lie under everything it draws live. It is drawn afresh also
            whenever `stillKey` (what those parts show) changed. */
        void paint (juce::Graphics&, juce::Rectangle<int> bounds, const std::vector<juce::Rectangle<int>>& cards,
                    const std::vector<juce::Rectangle<int>>& screens, const juce::String& stillKey,
                    const std::function<void (juce::Graphics&)>& still);

        /** How often the frame was drawn afresh (the cache's misses). */
        int builds = 0;

    private:
        juce::Image screen, image;   // the screen with its cards; the image shown (the screen, or a copy with the still parts)
        std::vector<int> key;
        juce::String keptStillKey;
    };

    /** A still part of a face's picture (drawn over what lies under it), kept in a
        transparent image over its area while the face's own key for it and the display's pixel
        scale stay the same. Message thread only. */
    class FaceLayer
    {
    public:
        /** Draws what `draw` paints inside `area` (in face coordinates), drawing it afresh
            only when `key` or the pixel scale changed. */
        void paint (juce::Graphics&, juce::Rectangle<int> area, std::vector<double> key,
                    const std::function<void (juce::Graphics&)>& draw);

        /** How often the layer was drawn afresh (the cache's misses). */
        int builds = 0;

    private:
        juce::Image image;
        std::vector<double> key;
    };
}
