/*
 * Writes shortcuts as display text in one fixed form. A command key is looked up in the catalogue,
 * its row's flags become framework modifiers, and the resulting key press goes through the same
 * two functions that write any other key press, so both read alike.
 */
#include "daw/commands/catalogue/KeyTexts.h"

#include "daw/commands/catalogue/CommandCatalogue.h"

juce::String dawui::modifierText (const juce::ModifierKeys& mods)
{
    juce::StringArray parts;

    // Command and ctrl share one test, so a press holding both still says "Ctrl" once.
    if (mods.isCommandDown() || mods.isCtrlDown())  parts.add ("Ctrl");
    if (mods.isAltDown())                           parts.add ("Alt");
    if (mods.isShiftDown())                         parts.add ("Shift");

    return parts.joinIntoString ("+");
}

juce::String dawui::keyPressText (const juce::KeyPress& key)
{
    auto text = modifierText (key.getModifiers());

    if (text.isNotEmpty())
        text << "+";

    const auto code = key.getKeyCode();

    // Raises a lower-case code: 's' is 115, and 115 - 97 + 65 = 83, which is 'S'.
    if (code >= 'a' && code <= 'z')
        return text + juce::String::charToString ((juce::juce_wchar) (code - 'a' + 'A'));

    if ((code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || juce::String ("=-,.;'/[]\\`").containsChar ((juce::juce_wchar) code))
        return text + juce::String::charToString ((juce::juce_wchar) code);

    // Named keys (arrows, Return, function keys) as the framework names them, first letter up.
    const auto named = juce::KeyPress (code).getTextDescription();
    // This KeyPress was built from the code alone, so its description brings no second set of
    // modifiers.
    return text + named.substring (0, 1).toUpperCase() + named.substring (1);
}

juce::String dawui::commandKeyText (const juce::String& commandKey)
{
    // An unknown command key arrives here as id -1; the null check below covers a lookup that
    // finds no row.
    const auto* row = dawcmd::specForId (dawcmd::idForKey (commandKey));

    if (row == nullptr || row->keyCode == 0)
        return {};

    // The catalogue's flags: 1 shift, 2 ctrl, 4 alt, 8 command.
    int mods = 0;
    if ((row->modifiers & 1) != 0) mods |= juce::ModifierKeys::shiftModifier;
    if ((row->modifiers & 2) != 0) mods |= juce::ModifierKeys::ctrlModifier;
    if ((row->modifiers & 4) != 0) mods |= juce::ModifierKeys::altModifier;
    if ((row->modifiers & 8) != 0) mods |= juce::ModifierKeys::commandModifier;

    // modifierText sets the order, not the bits: flags 3 (shift and ctrl) with 'S' give
    // "Ctrl+Shift+S".
    return keyPressText (juce::KeyPress (row->keyCode, juce::ModifierKeys (mods), 0));
}
