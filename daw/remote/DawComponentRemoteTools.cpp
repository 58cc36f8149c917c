// The window's side of the MCP server: the session's tool record and its own tools
// (daw/core/RemoteTools.h: "get_project", "list_commands", "run_command", every other tool
// reaching the brain as the errand "mcp_tool"), under the names the window's remote switch
// and its tests call them by.
#include "daw/window/DawComponent.h"

#include "daw/core/RemoteTools.h"

juce::var DawComponent::mcpToolDefs()
{
    return dawcore::remotetools::toolDefs();
}

mcpbridge::Handlers DawComponent::mcpHandlers (McpOffFlag off)
{
    return dawcore::remotetools::handlers (*session, std::move (off));
}

juce::var DawComponent::mcpCall (const juce::String& tool, const juce::var& args)
{
    return dawcore::remotetools::call (*session, tool, args);
}

juce::var DawComponent::mcpProjectRead (const juce::String& track, const juce::String& appId)
{
    return dawcore::remotetools::projectRead (*session, track, appId);
}
