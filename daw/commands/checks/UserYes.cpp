/*
 * Decides whether a command must wait for the user's confirmation and words the question to ask.
 * needsUserYes takes the catalogue row's flag and the agent rule first, then looks at what is
 * already stored, so its answer for a preset or pack can change between two equal calls.
 * userYesQuestion is separate and does not repeat that decision; it finds the subject by the kind
 * of key and leaves the wording to confirmQuestion.
 */
#include "daw/commands/checks/UserYes.h"

#include "daw/commands/checks/AgentGuards.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/devices/RackPresets.h"
#include "daw/instruments/SynthPresets.h"

#include "engine/model/projects/Project.h"

namespace dawcmd
{
bool needsUserYes (const Spec& row, const juce::String& key, const juce::var& args)
{
    // Either of these settles the matter without looking at any file. The cases below only add a
    // confirmation where something would be replaced.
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

        // The names are tested before fileFor builds a path from them, and && stops at the first
        // failure. A blank category is allowed. Without overwrite, or with a name that has a
        // problem, no confirmation is asked for here.
        return (bool) args.getProperty ("overwrite", false) && vessompresets::nameProblem (name, false).isEmpty()
            && (category.trim().isEmpty() || vessompresets::nameProblem (category, true).isEmpty())
            && vessompresets::fileFor (category, name).existsAsFile();
    }

    // An overwrite that would replace what a sample pack already holds.
    if (key == "pack.add" || key == "pack.multisample")
        return ! samplepacks::namesAddWouldReplace (args).isEmpty();

    return false;
}

// The library may be null; the question is then built without an item name. The key tests run in
// order, and the first match alone sets the subject.
juce::String userYesQuestion (const Spec& row, const juce::String& key, const juce::var& args, tracktion::engine::Project* library)
{
    const auto text = [&args] (const char* name) { return args.getProperty (name, {}).toString(); };
    juce::String subject;

    if (key == "return.remove" || key == "bus.remove")
    {
        for (auto* name : { "id", "bus", "return" })
            if (subject.isEmpty())
                subject = text (name);
    }
    else if (key.startsWith ("edit.") || key == "library.remove")
    {
        if (library != nullptr)
            if (auto item = library->getProjectItemForID (tracktion::engine::ProjectItemID (text ("id"))))
                subject = item->getName();
    }
    else if (key == "rack.preset_save" || key == "instrument.preset_save" || key.startsWith ("plugin."))
    {
        subject = text ("name");
    }
    else if (key == "pack.remove")
    {
        // "sound" goes before "instrument" when both are given.
        const auto sound = text ("sound").isNotEmpty() ? text ("sound") : text ("instrument");
        subject = sound + "\" from the pack \"" + text ("pack");
    }
    else if (key == "pack.add" || key == "pack.multisample")
    {
        subject = text ("pack");
    }

    // The same lookup that makes needsUserYes ask for a pack command, so the question can name
    // what would be replaced.
    const auto replaced = key == "pack.add" || key == "pack.multisample" ? samplepacks::namesAddWouldReplace (args)
                                                                         : juce::StringArray();
    return confirmQuestion (juce::String::fromUTF8 (row.title), key, args, subject, replaced);
}
}
