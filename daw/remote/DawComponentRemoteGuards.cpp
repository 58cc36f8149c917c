// What a remote caller (a chat application over MCP, or a brain tool it called) may run: the
// session's guards (daw/core/RemoteGuards.h), under the names the window's MCP tools, its brain
// entry and its frame call them by.
#include "daw/core/RemoteGuards.h"
#include "daw/window/DawComponent.h"

bool DawComponent::mcpCommandAllowed (const juce::String& key)
{
    return dawcore::remoteguards::commandAllowed (key);
}

juce::String DawComponent::mcpCommandRefusal (const juce::String& key, const juce::var& args, bool fromBrain) const
{
    return dawcore::remoteguards::commandRefusal (*session, key, args, fromBrain);
}

juce::String DawComponent::mcpRefusal (const juce::String& key, const juce::var& args)
{
    return dawcore::remoteguards::refusal (*session, key, args);
}

bool DawComponent::playheadKeySteersDeck (int commandId) const
{
    return dawcore::remoteguards::playheadKeySteersDeck (*session, commandId);
}
