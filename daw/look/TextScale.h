#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

/** The text size factor (1.00 to 1.75) every view multiplies its text sizes with. */
namespace textscale
{
    /** The text steps in percent; the first and last are the factor's bounds. */
    const juce::Array<int>& steps();

    /** The one factor of the process (1.0 at start); `get` and `set` read and write it. */
    float& factorRef();

    /** Clamps the factor to the bounds and makes it current. Message thread. */
    void set (float factor);
    float get();

    /** The neighbouring text step (direction > 0: larger) as a factor. */
    float nextStep (float factor, int direction);

    /** Lays the component out over the area, drawn at the text scale: at a factor other than
        1 it gets the area's size over the factor and a transform scaling by the factor and
        moving to the area's corner; at 1 the identity and the area itself. */
    void setScaledBounds (juce::Component& c, juce::Rectangle<int> area);

    /** A component that owns one content component and shows it scaled by the factor; it is
        made at the content's size times the factor. */
    class Holder : public juce::Component
    {
    public:
        explicit Holder (std::unique_ptr<juce::Component> content);

        juce::Component* getContent() const noexcept { return content.get(); }
        void resized() override;

    private:
        std::unique_ptr<juce::Component> content;
    };
}
