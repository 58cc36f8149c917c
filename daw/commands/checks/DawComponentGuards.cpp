// The window's side of the agent and remote guards: the master chain they read, the
// remote path rule with the window's folders, whether a command waits for the user's yes,
// and the question the confirmation window asks.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/app/Prefs.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/content/SamplePackAdd.h"
#include "daw/window/DawComponent.h"

juce::var DawComponent::masterChainForGuard() const
{
    const auto it = trackedNodes.find ("master");

    // A missing entry and an entry holding null are treated alike: the guard receives a void var
    // instead of a chain.
    if (it == trackedNodes.end() || it->second == nullptr)
        return {};

    return it->second->getChainVar();
}

juce::String DawComponent::mcpPathRefusal (const juce::String& key, const juce::var& args) const
{
    return dawcmd::remotePathRefusal (key, args, projectDir, projectFolder);
}

bool DawComponent::needsUserYes (const dawcmd::Spec& row, const juce::String& key, const juce::var& args) const
{
    // The window adds no condition of its own, so this answer is the same as that of the free
    // function for the same call.
    return dawcmd::needsUserYes (row, key, args);
}

bool DawComponent::exportNeedsNoYes (const juce::String& key, const juce::var& args, const juce::File& folder,
                                     const juce::File& secondFolder) const
{
    // The stems preference is read at each call, so the answer follows its current value.
    return dawcmd::exportRunsUnasked (key, args, folder, secondFolder, dawprefs::live().exportStems);
}

// Picks the name of the thing at stake by the kind of key and hands it to confirmQuestion.
// userYesQuestion makes the same choice with a library passed in, so a change to one belongs in
// the other too.
juce::String DawComponent::agentConfirmText (const dawcmd::Spec& row, const juce::String& key, const juce::var& args) const
{
    const auto text = [&args] (const char* name) { return args.getProperty (name, {}).toString(); };
    juce::String subject;

    if (key == "return.remove" || key == "bus.remove")
    {
        // The first name that holds text wins, so "id" goes before "bus" and "bus" before
        // "return".
        for (auto* name : { "id", "bus", "return" })
            if (subject.isEmpty())
                subject = text (name);
    }
    else if (key.startsWith ("edit.") || key == "library.remove")
    {
        // Without a library, or with an id it does not know, the subject stays empty.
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
        const auto sound = text ("sound").isNotEmpty() ? text ("sound") : text ("instrument");
        // The inner quotes only pair up when the subject is itself put between double quotes: Kick
        // and Drums then read "Kick" from the pack "Drums".
        subject = sound + "\" from the pack \"" + text ("pack");
    }
    else if (key == "pack.add" || key == "pack.multisample")
    {
        subject = text ("pack");
    }

    // Other keys pass an empty list, so the pack lookup runs only for the two commands that add to
    // a pack.
    const auto replaced = key == "pack.add" || key == "pack.multisample" ? samplepacks::namesAddWouldReplace (args)
                                                                         : juce::StringArray();
    return dawcmd::confirmQuestion (juce::String::fromUTF8 (row.title), key, args, subject, replaced);
}
