#pragma once

#include "daw/commands/catalogue/CommandCatalogue.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Project; }

namespace dawcmd
{
    /** The command waits for the user's yes before it runs: its row asks for one, the
        assistant's confirm rule does, or it would replace what is there (a rack preset of the
        same name, a user instrument preset saved with overwrite, sounds a sample pack holds). */
    bool needsUserYes (const Spec& row, const juce::String& key, const juce::var& args);

    /** The question the confirmation window asks before the command runs: the row's title,
        what it acts on (the return or bus removed, the library item of an edit. or
        library.remove command found in `library` when there is one, the preset or plug-in
        named, the pack and the sound removed from it) and, for pack.add and
        pack.multisample, the names of what the pack already holds that they would replace. */
    juce::String userYesQuestion (const Spec& row, const juce::String& key, const juce::var& args,
                                  tracktion::engine::Project* library);
}
