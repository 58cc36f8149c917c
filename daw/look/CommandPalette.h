#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

/** The modal search popup over the session window: it lists every catalogue command whose
    title, key and category contain all the typed words, in catalogue order, and Return or a
    click runs the highlighted one through `onInvoke`. Disabled commands are listed but never
    run. Message thread only. */
class CommandPalette : public juce::Component, private juce::TextEditor::Listener
{
public:
    explicit CommandPalette (juce::ApplicationCommandManager&);
    ~CommandPalette() override;

    /** The search field: the arrow keys go to the palette, every other key is the field's. */
    class SearchBox : public juce::TextEditor
    {
    public:
        bool keyPressed (const juce::KeyPress&) override;
    };

    /** Runs a command by id; set by the window. */
    std::function<juce::var (int)> onInvoke;
    /** Closes the palette (deleting it later); set by the window. */
    std::function<void()> onDismiss;

    /** Recomputes the rows from the search text. */
    void rebuild();
    /** Runs the selected row when it is enabled, after closing the palette. */
    void invokeSelected();

    /** The size and place of the palette on a parent of that size. */
    static juce::Rectangle<int> placementFor (int parentWidth, int parentHeight);
    /** How many rows fit (at least one). */
    int visibleRows() const;
    /** The row under a point, -1 for none. */
    int rowAt (juce::Point<int>) const;
    /** The shortcut text of a command: its last key press as the window writes key texts. */
    juce::String shortcutText (int commandId) const;

    SearchBox search;
    std::vector<const dawcmd::Spec*> rows;
    std::vector<bool> enabledFlags;
    int selected = 0, scrollTop = 0, hover = -1;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parentSizeChanged() override;
    void visibilityChanged() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool) override { return false; }
    void mouseMove (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    /** A mouse press outside the palette closes it like Escape. */
    void inputAttemptWhenModal() override;

private:
    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void dismiss();
    void moveSelection (int direction);
    void keepSelectionVisible();

    juce::ApplicationCommandManager& commands;
};
