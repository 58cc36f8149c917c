// The window's side of the agent and remote guards: the master chain they read, the
// remote path rule with the window's folders, whether a command waits for the user's yes,
// and the question the confirmation window asks.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/app/Prefs.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/core/brain/BrainEntry.h"
#include "daw/window/DawComponent.h"

juce::var DawComponent::masterChainForGuard() const
{
    return dawcore::brainentry::masterChain (*session);
}

juce::String DawComponent::mcpPathRefusal (const juce::String& key, const juce::var& args) const
{
    return dawcmd::remotePathRefusal (key, args, projectDir, projectFolder);
}

bool DawComponent::needsUserYes (const dawcmd::Spec& row, const juce::String& key, const juce::var& args) const
{
    return dawcmd::needsUserYes (row, key, args);
}

bool DawComponent::exportNeedsNoYes (const juce::String& key, const juce::var& args, const juce::File& folder,
                                     const juce::File& secondFolder) const
{
    return dawcmd::exportRunsUnasked (key, args, folder, secondFolder, dawprefs::live().exportStems);
}
