#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

/** The user's key mappings: the file of differences from the default keys, and the
    rule that a key an application menu owns is not given to another command. */
namespace dawui
{
    /** Writes the mappings that differ from the defaults as the framework's key-mapping
        XML; false when there is nothing to write or writing failed. */
    bool saveKeyMappings (const juce::File& file, juce::ApplicationCommandManager& manager);

    /** Removes key presses assigned since `previous` that a menu item owns (per
        `menuOwner`, which names the item or answers empty) and are not the command's own
        defaults; answers one sentence per removal. */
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

    juce::StringArray takeBackMenuChords (juce::ApplicationCommandManager& manager,
                                          const std::map<int, juce::Array<juce::KeyPress>>& previous,
                                          const std::function<juce::String (const juce::KeyPress&)>& menuOwner);
}
