// What a remote caller may run on a session, and the words of each refusal, in their order.
#include "daw/core/RemoteGuards.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/core/AutomationOps.h"
#include "daw/core/ChannelOps.h"
#include "daw/core/DeckArrows.h"
#include "daw/core/Session.h"
#include "daw/devices/DeviceChainPlugin.h"

#include "engine/model/Edit.h"
#include "engine/playback/TransportControl.h"

#include <set>
#include <string>

namespace remote_guards_detail
{
    // Each entry is matched against the part of a key before its first dot, so one word here
    // denies every key of that family, including keys the catalogue gains later.
    const std::set<std::string>& deniedFamilies()
    {
        static const std::set<std::string> families { "record", "audio_input", "midi_input", "midi_output",
                                                      "midi_sync", "osc", "control_surface", "browser" };
        return families;
    }

    // Whole keys, for families that otherwise stay open: "transport.record" is denied while
    // another "transport." key passes. Only an exact match counts, so a renamed command needs its
    // entry here renamed too.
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

    /** The master chain's state as the guards read it; void without one. */
    juce::var masterChain (dawcore::Session& session)
    {
        // The chain is looked up afresh on each call, so the limiter check judges the master as it
        // stands now.
        auto* chain = dawcore::chainFor (session, "master");
        return chain != nullptr ? chain->getChainVar() : juce::var();
    }
}

namespace dawcore::remoteguards
{
// Tests the key's text alone and does not ask whether such a command exists; commandRefusal looks
// the key up first.
bool commandAllowed (const juce::String& key)
{
    namespace rg = remote_guards_detail;

    if (key.isEmpty())
        return false;

    const auto text = key.toStdString();

    if (rg::deniedCommands().count (text) != 0)
        return false;

    const auto dot = text.find ('.');
    // A key without a dot is its own family, so a bare "browser" is denied. "midi_input.x" is cut
    // to "midi_input" and denied, while "recorder.x" passes because "recorder" as a whole is not
    // in the set.
    return rg::deniedFamilies().count (dot == std::string::npos ? text : text.substr (0, dot)) == 0;
}

juce::String commandRefusal (Session& session, const juce::String& key, const juce::var& args, bool fromBrain)
{
    const auto* row = dawcmd::specForId (dawcmd::idForKey (key));

    if (row == nullptr)
        return remote_guards_detail::unknownCommand (key);

    if (! commandAllowed (key) || key == "agent.run" || key == "agent.auto_mix" || key == "agent.advise")
        return "'" + key + "' is not available remotely (recording, the screen, this computer's audio and MIDI settings, "
               "other projects and Quorvel's own model stay in the app)";

    // Remote callers stay inside the project's folders (the brain's folder beside it).
    const auto second = session.host().remoteFolder();

    // When the host names no remote folder, the project's own folder takes its place, so an empty
    // path is never handed over as a folder.
    if (auto path = dawcmd::remotePathRefusal (key, args, second != juce::File() ? second : session.folder(), session.folder());
        path.isNotEmpty())
        return path;

    // The brain's entry puts a command that needs a yes to the user itself.
    if (! fromBrain && dawcmd::needsUserYes (*row, key, args))
        return "'" + key + juce::String::fromUTF8 ("' needs the user's yes in Quorvel \xe2\x80\x94 ask them to do it in the app");

    return {};
}

// The first refusal found is the answer. The two busy states come before the key is looked up, so
// even an unknown key is told to try again while the engineer works.
juce::String refusal (Session& session, const juce::String& key, const juce::var& args)
{
    // A chat app's call through the engineer's tools is not the engineer at work.
    if (session.errandQueues().remoteToolRunning.load())
        return juce::String::fromUTF8 ("another chat app's call is running in this project \xe2\x80\x94 try again in a moment");

    if (engineerAtWork (session))
        return juce::String::fromUTF8 ("Quorvel's own engineer is working in this project \xe2\x80\x94 try again when it has finished");

    const int id = dawcmd::idForKey (key);
    const auto* row = dawcmd::specForId (id);

    // commandRefusal makes this check too, but the row is read for user_only before that call, so
    // a null row has to leave here.
    if (row == nullptr)
        return remote_guards_detail::unknownCommand (key);

    if (row->user_only)
        return "'" + key + "' is a user-only control";

    // With fromBrain false, a command that needs the user's yes is refused here.
    if (auto text = commandRefusal (session, key, args, false); text.isNotEmpty())
        return text;

    if (auto text = dawcmd::agentMasterSafetyRefusal (key, args); text.isNotEmpty())
        return text;

    if (auto text = dawcmd::agentPostLimiterRefusal (key, args, remote_guards_detail::masterChain (session)); text.isNotEmpty())
        return text;

    // During a take, command 10923 passes while the deck takes the arrows and goes to the take
    // check once it does not. That check's text is returned as it is, so an empty one also lets
    // the command run.
    if (takeInProgress (session) && ! playheadKeySteersDeck (session, id))
        return dawcmd::agentTakeRefusal (id, true);

    return {};
}

bool engineerAtWork (Session& session)
{
    auto& errands = session.errands();

    // Other running errands do not count as the engineer's work. The current errand's name is read
    // only while one runs.
    if (errands.isRunning() && (Errands::isAgentTurn (errands.current) || errands.current == "separate"))
        return true;

    return session.chatWaits().any();
}

// The deck is consulted for these two ids only; any other command gives false and meets the take
// check as usual.
bool playheadKeySteersDeck (Session& session, int commandId)
{
    // The left and right arrows move the deck's pad selection while the deck takes them.
    return (commandId == 10923 || commandId == 10924) && deckarrows::deckTakesArrows (session);
}

bool takeInProgress (Session& session)
{
    return channelops::takeInProgress (session);
}
}
