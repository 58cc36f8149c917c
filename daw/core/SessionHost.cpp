/*
 * Answers a view command by default with a failed reply built from the command's key, running
 * nothing.
 */
#include "daw/core/SessionHost.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/CommandChecks.h"

namespace dawcore
{
juce::var SessionHost::viewCommand (int commandId, const juce::var& args)
{
    juce::ignoreUnused (args);
    return dawcmd::failReply (dawcmd::needsWindowRefusal (dawcmd::keyForId (commandId)));
}
}
