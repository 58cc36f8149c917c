// The composer's dictation (the dictated stretch of the text, the Voice button's state and
// its level) and the pictures a sent message's user line shows.

#include "daw/agent/panel/EngineerPanel.h"

#include "daw/look/PelPalette.h"

// Switches the Voice button between its two looks and lays the panel out again, since the two
// captions differ in width. It does not touch the text; dictationBegin and dictationText do that.
void EngineerPanel::setDictating (bool on)
{
    dictating = on;
    voiceButton.setButtonText (on ? "Listening" : "Voice");

    for (auto id : { juce::TextButton::textColourOffId, juce::TextButton::textColourOnId })
        voiceButton.setColour (id, on ? PelPalette::accent : PelPalette::textDim);

    voiceButton.setTitle (on ? "Stop dictating" : "Dictate");

    // Set directly, past the threshold in dictationLevelChanged, so no old level is left for the
    // next dictation.
    if (! on)
        dictationLevel = 0.0f;

    resized();
    repaint();
}

// Fixes where the dictated stretch starts. A caret right after a word gets a blank as prefix, so
// "mix" and "louder" do not run together; at the start of the text or after whitespace the prefix
// is empty.
void EngineerPanel::dictationBegin()
{
    dictationAnchor = editor.getCaretPosition();
    dictationLength = 0;
    const auto before = editor.getText().substring (0, dictationAnchor);
    dictationPrefix = before.isNotEmpty() && ! juce::CharacterFunctions::isWhitespace (before.getLastCharacter())
                          ? juce::String (" ")
                          : juce::String();

    if (isShowing())
        editor.grabKeyboardFocus();
}

// Replaces the whole stretch on each call, so the text passed in must be everything dictated so
// far, not just the new words. With anchor 3 and a blank as prefix, "turn" fills 3 to 8, and "turn
// it up" then replaces exactly that. Empty text removes the stretch together with its prefix.
void EngineerPanel::dictationText (const juce::String& text)
{
    const auto replacement = text.isNotEmpty() ? dictationPrefix + text : juce::String();
    // The box may have become shorter since the last call. With anchor 10, length 5 and 8
    // characters left, both ends become 8 and the words go in at the end.
    const int end = juce::jmin (dictationAnchor + dictationLength, editor.getTotalNumChars());
    const int start = juce::jmin (end, dictationAnchor);
    editor.setHighlightedRegion ({ start, end });
    editor.insertTextAtCaret (replacement);
    dictationLength = replacement.length();
    refreshSendButton();
}

void EngineerPanel::dictationLevelChanged (float level)
{
    // Compared with the last level accepted, not the last one received, so a slow drift still gets
    // through once it adds up to 0.01.
    if (std::abs (level - dictationLevel) < 0.01f)
        return;

    dictationLevel = level;
    ++dictationLevelRepaints;
    repaint (voiceButton.getBounds().expanded (2));
}

void EngineerPanel::picturesOnLastUserLine (const juce::StringArray& storedPaths, const juce::Array<juce::Point<int>>& sizes)
{
    // Searches from the newest block back and stops at the first user line. The test comes before
    // the decrement because the index is unsigned. If the feed has no user line, nothing changes.
    for (auto i = feed.blocks.size(); i-- > 0;)
    {
        auto& b = feed.blocks[i];

        if (b.kind != FeedView::user)
            continue;

        b.pictureFiles = storedPaths;
        b.pictureSizes.clear();

        for (const auto& s : sizes)
            b.pictureSizes.emplace_back (s.x, s.y);

        historyDirty = true;
        // The picture rows add to the block's height, so a repaint alone would not do.
        feed.relayout();
        feed.repaint();
        return;
    }
}
