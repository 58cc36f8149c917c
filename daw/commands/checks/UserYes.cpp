#include "daw/commands/checks/UserYes.h"

#include "daw/commands/checks/AgentGuards.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/devices/RackPresets.h"
#include "daw/instruments/SynthPresets.h"

namespace dawcmd
{
bool needsUserYes (const Spec& row, const juce::String& key, const juce::var& args)
{
    if (row.needs_confirm || agentConfirmFor (key, args))
        return true;

    // Saving a rack preset over one of the same name replaces it.
    if (key == "rack.preset_save")
        return dawrack::presetFile (args.getProperty ("name", {}).toString()).existsAsFile();

    // So does an instrument preset saved with overwrite over a user preset that exists.
    if (key == "instrument.preset_save")
    {
        const auto name = args.getProperty ("name", {}).toString();
        const auto category = args.getProperty ("category", {}).toString();

        return (bool) args.getProperty ("overwrite", false) && vessompresets::nameProblem (name, false).isEmpty()
            && (category.trim().isEmpty() || vessompresets::nameProblem (category, true).isEmpty())
            && vessompresets::fileFor (category, name).existsAsFile();
    }

    // An overwrite that would replace what a sample pack already holds.
    if (key == "pack.add" || key == "pack.multisample")
        return ! samplepacks::namesAddWouldReplace (args).isEmpty();

    return false;
}
}
