// The inline name field.
#include "daw/look/InlineRename.h"

#include "daw/look/PelPalette.h"

InlineRename::InlineRename()
{
    getProperties().set ("noBorder", true);
    setBorder ({});
    setIndents (0, 0);
    setJustification (juce::Justification::centredLeft);
    setSelectAllWhenFocused (true);
    setColour (juce::TextEditor::backgroundColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::focusedOutlineColourId, juce::Colours::transparentBlack);
    setColour (juce::TextEditor::highlightColourId, PelPalette::accent.withAlpha (0.4f));
    onReturnKey = [this] { commit(); };
    onEscapeKey = [this] { cancel(); };
    onFocusLost = [this] { commit(); };
}

void InlineRename::repaintAround()
{
    // The field's background is clear, so what lies behind it is the parent's own drawing; the
    // parent is painted again over the bounds and 2 px around them.
    if (auto* parent = getParentComponent())
        parent->repaint (getBounds().expanded (2));
}

void InlineRename::show (juce::Rectangle<int> area, const juce::String& text, std::function<void (const juce::String&)> onCommit,
                         float fontHeight, juce::Colour colour)
{
    commitAction = std::move (onCommit);
    setFont (juce::Font (fontHeight, juce::Font::bold));
    applyFontToAllText (juce::Font (fontHeight, juce::Font::bold));
    applyColourToAllText (colour);
    setColour (juce::TextEditor::textColourId, colour);
    setColour (juce::TextEditor::highlightedTextColourId, colour);
    setColour (juce::CaretComponent::caretColourId, colour);
    setBounds (area);
    setText (text, juce::dontSendNotification);
    setVisible (true);
    repaintAround();
    toFront (isShowing());

    // Keyboard focus can go only to a component that is on screen, so a field opened in a hidden
    // view skips this.
    if (isShowing())
        grabKeyboardFocus();

    selectAll();
}

void InlineRename::commit()
{
    if (! isVisible())
        return;

    // The callback leaves the member and the field hides before the call. Hiding can fire
    // onFocusLost and enter commit() again, which then stops at the visibility test; calling last
    // lets the callback open a new rename that this one no longer hides or clears.
    auto action = std::move (commitAction);
    commitAction = nullptr;
    const auto name = getText().trim();
    setVisible (false);
    repaintAround();

    // "  Lead " arrives as "Lead"; blanks alone close the field without a call.
    if (action != nullptr && name.isNotEmpty())
        action (name);
}

void InlineRename::cancel()
{
    commitAction = nullptr;
    setVisible (false);
    repaintAround();
}
