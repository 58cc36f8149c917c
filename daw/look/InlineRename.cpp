#include "daw/look/InlineRename.h"

InlineRename::InlineRename()
{
    editor.setMultiLine (false);
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    editor.onReturnKey = [this]
    {
        const auto text = editor.getText().trim();
        auto callback = commit;
        hide();

        if (callback != nullptr && text.isNotEmpty())
            callback (text);
    };
    editor.onEscapeKey = [this] { hide(); };
    editor.onFocusLost = [this] { hide(); };
}

void InlineRename::show (juce::Rectangle<int> area, const juce::String& initial, std::function<void (const juce::String&)> onCommit,
                         float fontHeight, juce::Colour textColour)
{
    commit = std::move (onCommit);
    shownArea = area;
    editor.setFont (juce::Font (fontHeight, juce::Font::bold));
    editor.setColour (juce::TextEditor::textColourId, textColour);
    editor.setText (initial, false);
    editor.setBounds (area);
    editor.setVisible (true);
    editor.selectAll();
    editor.grabKeyboardFocus();
}

void InlineRename::hide()
{
    commit = nullptr;

    if (! editor.isVisible())
        return;

    editor.setVisible (false);

    if (auto* owner = editor.getParentComponent())
        owner->repaint (shownArea.expanded (2));
}
