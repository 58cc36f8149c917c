#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** A card over the window's top right listing, whole, what an import left out or changed:
    a title, the list (scrolls when long, never cut) and a button that closes it. It stays
    until that button is pressed. */
class ImportReportCard : public juce::Component
{
public:
    ImportReportCard (const juce::String& title, const juce::StringArray& lines);

    /** Called when the user closes the card (the card may be deleted inside). */
    std::function<void()> onClose;

    /** The list as it is shown, one line a thing. */
    juce::String getListText() const            { return list.getText(); }
    juce::String getTitle() const               { return title; }
    juce::Button& getCloseButton()              { return close; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;

private:
    juce::String title;
    juce::TextEditor list;
    juce::TextButton close { "Close" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ImportReportCard)
};
