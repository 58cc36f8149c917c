#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "daw/commands/catalogue/KeyTexts.h"

#include <functional>
#include <map>

/** The user's key mappings: the file of differences from the default keys, and the
    rule that a key an application menu owns is not given to another command. (The texts
    of keys are in daw/commands/catalogue/KeyTexts.h.) */
namespace dawui
{
    /** Writes the mappings that differ from the defaults as the framework's key-mapping
        XML; false when there is nothing to write or writing failed. */
    bool saveKeyMappings (const juce::File& file, juce::ApplicationCommandManager& manager);

    /** Removes key presses assigned since `previous` that a menu item owns (per
        `menuOwner`, which names the item or answers empty) and are not the command's own
        defaults; answers one sentence per removal. */
    juce::StringArray takeBackMenuChords (juce::ApplicationCommandManager& manager,
                                          const std::map<int, juce::Array<juce::KeyPress>>& previous,
                                          const std::function<juce::String (const juce::KeyPress&)>& menuOwner);
}
