#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Keys as the texts of this system write them (Ctrl, Alt, Shift, never another system's
    signs): what the menus, tooltips, refusals and the brain read of a shortcut. */
namespace dawui
{
    /** A key press as texts of this system name it: "Ctrl+", "Alt+" and "Shift+" in that
        order, then the key (a letter in upper case, else the framework's name of the key),
        e.g. "Ctrl+Alt+Z". The command key is Ctrl. */
    juce::String keyPressText (const juce::KeyPress& key);

    /** Modifier keys alone as keyPressText writes them, joined by "+" without the key:
        "Alt", "Shift", "Ctrl+Alt"; empty for none. */
    juce::String modifierText (const juce::ModifierKeys& mods);

    /** The default key press of the catalogue command with this key, as keyPressText
        writes it ("Ctrl+S" for "session.save"); empty when it has none. */
    juce::String commandKeyText (const juce::String& commandKey);
}
