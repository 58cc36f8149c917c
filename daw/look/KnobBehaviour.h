#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The behaviour every knob of the program shares: units-aware value texts and parsing, a
    value bubble while dragging or hovering, Alt-double-click to reset and double-click to
    type a value into a small LCD box in a call-out.

    Component properties on the slider steer it, set by its owner before or after attaching:
    "uxOff" (a value shown as "OFF", typed as "off"), "uxFreq" (values of 1000 and more in
    thousands with "k"), "uxNoPlus" (no "+" in front of non-negative values of a range that
    goes below 0). Attaching sets "uxAttached" and "uxResetVal". Message thread. */
namespace hw
{
    /** Attaches the behaviour (once: a second call does nothing). The value bubble shows in
        `popupParent`, or on the desktop when it is null. Value-text functions the owner
        installed earlier stay. */
    void attachKnobUX (juce::Slider& slider, juce::Component* popupParent);

    /** Opens the slider's type-in box (what a double-click opens) beside it. */
    void openTypeIn (juce::Slider& slider);

    /** Sets the slider to its reset value (what Alt-double-click does); false without one. */
    bool resetToDefault (juce::Slider& slider);

    /** The value text of the shared formatter. */
    juce::String knobText (const juce::Slider&, double value);

    /** The value the shared parser reads from a typed text. */
    double knobValue (const juce::Slider&, const juce::String& text);

    /** Listens to one slider for double-clicks: Alt resets, a plain one opens the type-in
        box. Made by `attachKnobUX`; deletes itself with its slider. */
    class KnobTypeIn : public juce::MouseListener, public juce::ComponentListener
    {
    public:
        explicit KnobTypeIn (juce::Slider& s) : slider (&s) {}

        void mouseDoubleClick (const juce::MouseEvent&) override;
        void componentBeingDeleted (juce::Component&) override;

    private:
        juce::Slider* slider;
    };

    /** The type-in box shown in a call-out: one LCD text editor with the slider's value
        text. Return sets the typed value and ends the drag; Escape sets nothing; the box
        closes when its slider is deleted. */
    class KnobTypeInContent : public juce::Component, public juce::ComponentListener
    {
    public:
        explicit KnobTypeInContent (juce::Slider&);
        ~KnobTypeInContent() override;

        void resized() override;
        void parentHierarchyChanged() override;
        void componentBeingDeleted (juce::Component&) override;

        juce::TextEditor& getEditor() noexcept   { return editor; }

    private:
        void commit();
        void close();

        juce::Component::SafePointer<juce::Slider> slider;
        juce::Component* watched;
        juce::TextEditor editor;
    };
}
