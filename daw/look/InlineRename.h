#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

/** The text field laid over a name a view draws itself, to type a new name in place: no
    frame or background, the caller's font and colour. Return or losing the focus commits,
    Escape cancels; the new name (trimmed, never empty) goes to the callback. */
class InlineRename : public juce::TextEditor
{
public:
    InlineRename();

    /** Starts a rename over the area; a rename still open is abandoned without a call. */
    void show (juce::Rectangle<int> area, const juce::String& text, std::function<void (const juce::String&)> onCommit,
               float fontHeight, juce::Colour colour);
    /** Ends the rename and hands the name over (nothing when the field is hidden). */
    void commit();
    /** Drops the rename without a call. */
    void cancel();

    std::function<void (const juce::String&)> commitAction;

private:
    void repaintAround();
};
