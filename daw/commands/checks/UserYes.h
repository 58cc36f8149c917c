#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"

#include <juce_core/juce_core.h>

namespace dawcmd
{
    /** The command waits for the user's yes before it runs: its row asks for one, the
        assistant's confirm rule does, or it would replace what is there (a rack preset of the
        same name, a user instrument preset saved with overwrite, sounds a sample pack holds). */
    bool needsUserYes (const Spec& row, const juce::String& key, const juce::var& args);
}
