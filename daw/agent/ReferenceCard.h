#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The reference-track card: the reference file and its listen switch. It is not a child
    of the session window; the window shows it in its "Reference track" window. */
class ReferenceCard : public juce::Component
{
public:
    ReferenceCard();

    /** Shows the loading state until a reference arrives. */
    void setLoading()                                   { loading = true; repaint(); }
    bool isLoading() const noexcept                     { return loading; }

    juce::File referenceFile;
    juce::ToggleButton listenButton { "Listen" };

    void resized() override;
    void paint (juce::Graphics&) override;

private:
    bool loading = false;
    JUCE_DECLARE_NON_COPYABLE (ReferenceCard)
};
