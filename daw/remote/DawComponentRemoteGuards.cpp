// What a remote caller (a chat application over MCP, or a brain tool it called) may run,
// and the words of each refusal. Recording, the screen, the machine's audio and MIDI
// settings, other projects and the engineer's own model stay with the user in the app.
#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/window/DawComponent.h"

#include <set>
#include <string>

namespace remote_guards_detail
{
    const std::set<std::string>& deniedFamilies()
    {
        static const std::set<std::string> families { "record", "audio_input", "midi_input", "midi_output",
                                                      "midi_sync", "osc", "control_surface", "browser" };
        return families;
    }

    const std::set<std::string>& deniedCommands()
    {
        static const std::set<std::string> keys {
            "view.snapshot", "transport.record", "launcher.record", "slot.record", "edit.new", "edit.open",
            "edit.delete", "edit.duplicate", "edit.rename", "project.switch", "project.import_chain",
            "project.import_dawproject", "project.import_track", "plugin.scan", "plugin.quarantine",
            "plugin.trust", "agent.run", "agent.advise", "agent.auto_mix", "agent.cancel", "agent.reference",
            "view.command_palette", "view.shortcuts"
        };
        return keys;
    }

    juce::String unknownCommand (const juce::String& key)
    {
        return "unknown command: " + key + " (list_commands names them)";
    }
}

bool DawComponent::mcpCommandAllowed (const juce::String& key)
{
    namespace rg = remote_guards_detail;

    if (key.isEmpty())
        return false;

    const auto text = key.toStdString();

    if (rg::deniedCommands().count (text) != 0)
        return false;

    const auto dot = text.find ('.');
    return rg::deniedFamilies().count (dot == std::string::npos ? text : text.substr (0, dot)) == 0;
}

juce::String DawComponent::mcpCommandRefusal (const juce::String& key, const juce::var& args, bool fromBrain) const
{
    const int id = dawcmd::idForKey (key);
    const auto* row = dawcmd::specForId (id);

    if (row == nullptr)
        return remote_guards_detail::unknownCommand (key);

    if (! mcpCommandAllowed (key) || key == "agent.run" || key == "agent.auto_mix" || key == "agent.advise")
        return "'" + key + "' is not available remotely (recording, the screen, this computer's audio and MIDI settings, "
               "other projects and Quorvel's own model stay in the app)";

    if (auto path = mcpPathRefusal (key, args); path.isNotEmpty())
        return path;

    // The brain's entry puts a command that needs a yes to the user itself.
    if (! fromBrain && needsUserYes (*row, key, args))
        return "'" + key + juce::String::fromUTF8 ("' needs the user's yes in Quorvel \xe2\x80\x94 ask them to do it in the app");

    return {};
}

juce::String DawComponent::mcpRefusal (const juce::String& key, const juce::var& args)
{
    // A chat app's call through the engineer's tools is not the engineer at work.
    if (remoteToolRunning.load())
        return juce::String::fromUTF8 ("another chat app's call is running in this project \xe2\x80\x94 try again in a moment");

    if (agentTurnBusy())
        return juce::String::fromUTF8 ("Quorvel's own engineer is working in this project \xe2\x80\x94 try again when it has finished");

    const int id = dawcmd::idForKey (key);
    const auto* row = dawcmd::specForId (id);

    if (row == nullptr)
        return remote_guards_detail::unknownCommand (key);

    if (row->user_only)
        return "'" + key + "' is a user-only control";

    if (auto text = mcpCommandRefusal (key, args, false); text.isNotEmpty())
        return text;

    if (auto text = dawcmd::agentMasterSafetyRefusal (key, args); text.isNotEmpty())
        return text;

    if (auto text = dawcmd::agentPostLimiterRefusal (key, args, masterChainForGuard()); text.isNotEmpty())
        return text;

    if (takeInProgress() && ! playheadKeySteersDeck (id))
        return dawcmd::agentTakeRefusal (id, true);

    return {};
}

bool DawComponent::playheadKeySteersDeck (int commandId) const
{
    // The left and right arrows move the deck's slot selection while the launcher shows one.
    return (commandId == 10923 || commandId == 10924) && launcherShown && launcherPanel != nullptr
        && launcherPanel->keySelSlot >= 0 && launcherPanel->keySelChannel.isNotEmpty();
}
