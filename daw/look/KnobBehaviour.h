#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The knob behaviour every slider of the interface shares. */
namespace hw
{
    /** Gives the slider the shared behaviour once (marked "uxAttached"): its enabled
        double-click value moves into "uxResetVal" and its own double-click return is
        switched off; clicks take no keyboard focus; value text functions are supplied when
        it has none; the value bubble shows while dragging and on hover; a double-click
        opens a type-in box over it, an Alt+double-click sets it back to "uxResetVal". */
    void attachKnobUX (juce::Slider& slider, juce::Component* popupParent);

    /** The double-click of an attached slider; deletes itself with its slider. */
    class KnobTypeIn : public juce::MouseListener, public juce::ComponentListener
    {
    public:
        explicit KnobTypeIn (juce::Slider& s) : slider (&s) {}

        void mouseDoubleClick (const juce::MouseEvent&) override;
        void componentBeingDeleted (juce::Component&) override;

    private:
        juce::Slider* slider;
    };
}
