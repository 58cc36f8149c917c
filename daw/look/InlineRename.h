#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The inline rename editor: a borderless single-line box shown over an area of its
    owner, calling back with the new name. The owner adds `editor` as a hidden child. */
class InlineRename
{
public:
    InlineRename();

    /** Shows the editor over the area with a bold font of that height and colour and the
        initial text. Return commits (hides, repaints around the area and calls back with
        the trimmed text when it is not empty); Escape or losing the focus cancels. */
    void show (juce::Rectangle<int> area, const juce::String& initial, std::function<void (const juce::String&)> onCommit,
               float fontHeight, juce::Colour textColour);

    void hide();

    juce::TextEditor editor;

private:
    std::function<void (const juce::String&)> commit;
    juce::Rectangle<int> shownArea;
};
