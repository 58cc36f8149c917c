// The Auto Mix menu: eleven targets, each handing a short brief to the window.
#include "daw/agent/panel/EngineerPanel.h"

#include "daw/look/PopupMenus.h"

#include <iterator>

namespace auto_mix_targets
{
    // A row's position is its identity: row i is menu item i + 1, and i is what autoMixChoice
    // holds. Inserting or reordering rows therefore changes which row a held choice ticks, and can
    // move rows across the "Intent presets" header, which is tied to item 5.
    struct AutoMixTarget
    {
        // UTF-8 bytes, so it has to be read through juce::String::fromUTF8. The literals break off
        // after \x92 because a hex escape takes in all hex digits that follow it; without the
        // break the 14 of "14 LUFS" would become part of the escape.
        const char* label;
        // May be empty, as in the ceiling-only row, so an empty brief does not by itself mean that
        // nothing was chosen.
        const char* brief;
    };

    // The labels put two blanks and a real minus sign before the loudness; the briefs a hyphen.
    const AutoMixTarget targets[] = {
        { "Streaming  \xe2\x88\x92" "14 LUFS", "master for streaming" },
        { "Podcast  \xe2\x88\x92" "16 LUFS", "master to -16 LUFS" },
        { "Club  \xe2\x88\x92" "8 LUFS", "master for club" },
        { "Ceiling only \xe2\x80\x94 no loudness target", "" },
        { "Vocal-forward", "vocal-forward mix, master for streaming" },
        { "Punchy drums", "punchy drums, master for streaming" },
        { "Warm master", "warm master, master for streaming" },
        { "Wide pop", "wide pop mix, master for streaming" },
        { "Club loud", "club-loud, master for club" },
        { "Podcast clean", "podcast-clean, master to -16 LUFS" },
        { "Clean up separation artifacts (AI)", "clean up separation artifacts" },
    };

    // Counted from the table, so a new row gets its menu item and its range check without further
    // edits. The ids run from 1 to this count and must stay below voiceItem.
    constexpr int targetCount = (int) std::size (targets);
    /** The menu's items for the errands whose buttons the panel had no room for. */
    constexpr int voiceItem = 101, referenceItem = 102;
}

using auto_mix_targets::targets;
using auto_mix_targets::targetCount;

// Turns a menu result, which counts from 1, into that row's brief: 2 reads targets[1] and gives
// "master to -16 LUFS". A result outside the table, such as the 0 of a dismissed menu, gives an
// empty string.
juce::String EngineerPanel::autoMixBrief (int result)
{
    return result >= 1 && result <= targetCount ? juce::String::fromUTF8 (targets[result - 1].brief) : juce::String();
}

juce::PopupMenu EngineerPanel::autoMixMenu() const
{
    juce::PopupMenu menu;

    for (int r = 1; r <= targetCount; ++r)
    {
        // Section headers take no id, so the items keep the unbroken numbering that autoMixBrief
        // and autoMixResult count on.
        if (r == 1)
            menu.addSectionHeader (juce::String::fromUTF8 ("Auto Mix \xe2\x80\x94 master to"));
        else if (r == 5)
            menu.addSectionHeader ("Intent presets");

        // autoMixChoice counts from 0 and the items from 1: a choice of 2 ticks item 3, and -1
        // would tick none.
        menu.addItem (r, juce::String::fromUTF8 (targets[r - 1].label), true, r == autoMixChoice + 1);
    }

    // The panel's other errands, when it is too narrow to show their buttons.
    const auto folded = [] (const juce::TextButton& b) { return ! b.isVisible() || b.getWidth() < captionWidth (b.getButtonText()) + 8; };
    // An errand is offered here only if it has a callback and its button is hidden or narrower
    // than its caption plus 8 pixels.
    const bool voiceFolded = onVoice != nullptr && folded (voiceButton);
    const bool referenceFolded = onReference != nullptr && folded (referenceButton);

    if (voiceFolded || referenceFolded)
    {
        menu.addSeparator();

        if (voiceFolded)
            menu.addItem (auto_mix_targets::voiceItem, voiceButton.getButtonText());

        if (referenceFolded)
            menu.addItem (auto_mix_targets::referenceItem, juce::String::fromUTF8 ("Reference\xe2\x80\xa6"));
    }

    return menu;
}

void EngineerPanel::showAutoMixMenu()
{
    // The menu returns at once and reports later. The panel may have been deleted by then, so the
    // callback holds a SafePointer and not a bare this.
    autoMixMenu().showMenuAsync (menus::base().withTargetComponent (&autoMixButton),
                                 [self = juce::Component::SafePointer<EngineerPanel> (this)] (int result)
                                 {
                                     if (self != nullptr)
                                         self->autoMixResult (result);
                                 });
}

void EngineerPanel::autoMixResult (int result)
{
    // The errands return early so that they leave autoMixChoice, and with it the tick, alone.
    // Without a callback the id falls through to the range check below, which drops it.
    if (result == auto_mix_targets::voiceItem && onVoice)
    {
        onVoice();
        return;
    }

    if (result == auto_mix_targets::referenceItem && onReference)
    {
        onReference();
        return;
    }

    if (result < 1 || result > targetCount)
        return;

    // Stored before the callback runs, so code called from onAutoMix already sees the new choice.
    autoMixChoice = result - 1;

    if (onAutoMix)
        onAutoMix (autoMixBrief (result));
}
