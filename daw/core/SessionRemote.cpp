// The session's remote control: the engine's control surfaces follow the session's edit and
// the selection they read and set; the OSC remote listens on the loopback while the stored
// settings have it on, and runs what a local sender may run, short of starting the engineer,
// a command that asks the user first, or a path outside the project's folders.
#include "daw/core/Session.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/commands/checks/AgentGuards.h"
#include "daw/commands/checks/UserYes.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"

#include "engine/model/Edit.h"
#include "engine/model/SelectionManager.h"
#include "engine/model/surfaces/ExternalControllerManager.h"

namespace dawcore
{
void Session::attachSurfaces (bool afresh)
{
    auto* e = edit();

    if (e == nullptr)
        return;

    if (afresh)
        dawsession::detachControlSurfaces (engineRef, e);

    engineRef.getExternalControllerManager().setCurrentEdit (e, surfaceSelectionManager.get());
}

//==============================================================================
bool Session::applyOsc()
{
    if (osc != nullptr)
        osc->stop();

    const auto [enabled, port] = dawsession::getOscConfig (engineRef);

    if (! enabled || hostRef.remoteHeldOff())
        return true;

    if (osc == nullptr)
    {
        juce::WeakReference<Session> weak (this);

        osc = std::make_unique<oscbridge::OscBridge> ([weak] (int index) -> juce::String
        {
            auto* s = weak.get();
            auto* e = s != nullptr ? s->edit() : nullptr;
            return e != nullptr ? dawsession::nonAgentTrackIdAtIndex (*e, index) : juce::String();
        });

        osc->onCommand = [weak] (const juce::String& key, const juce::var& args)
        {
            // The receiver calls on the message thread; the command runs one turn later,
            // never inside the receiver's own delivery.
            juce::MessageManager::callAsync ([weak, key, args = args.clone()]
            {
                if (auto* s = weak.get(); s != nullptr && ! s->hostRef.remoteHeldOff())
                    s->runOscCommand (key, args);
            });
        };
    }

    return osc->start (port);
}

juce::String Session::oscInUseText (const juce::String& forHowLong) const
{
    return "OSC remote: could not listen on port " + juce::String (dawsession::getOscConfig (engineRef).second) + " (in use) - it is off "
         + forHowLong;
}

juce::String Session::oscRefusal (const juce::String& key, const juce::var& args) const
{
    const auto u8 = [] (const char* text) { return juce::String::fromUTF8 (text); };
    const auto* row = dawcmd::specForId (dawcmd::idForKey (key));

    if (row == nullptr)
        return "OSC: unknown command " + key;

    if (row->user_only)
        return "OSC: '" + key + "' is a user-only control";

    if (key == "agent.run" || key == "agent.auto_mix" || key == "agent.advise")
        return "OSC: '" + key + u8 ("' starts the engineer \xe2\x80\x94 start it in the app");

    // Remote senders stay inside the project's folders, as over MCP.
    const auto second = hostRef.remoteFolder();

    if (const auto path = dawcmd::remotePathRefusal (key, args, second != juce::File() ? second : folder(), folder());
        path.isNotEmpty())
        return "OSC: " + path;

    if (dawcmd::needsUserYes (*row, key, args))
        return "OSC: '" + key + u8 ("' needs confirmation \xe2\x80\x94 do it in the app");

    return {};
}

void Session::runOscCommand (const juce::String& key, const juce::var& args)
{
    if (const auto refusal = oscRefusal (key, args); refusal.isNotEmpty())
    {
        hostRef.warn (refusal);
        return;
    }

    const auto reply = windowRunner != nullptr ? windowRunner (dawcmd::idForKey (key), args) : run (key, args);

    if (reply.isObject() && ! (bool) reply.getProperty ("ok", true))
    {
        auto error = reply.getProperty ("error", "that didn't apply").toString();

        // The interpreter's errors often start with the key; the line names it once.
        if (error.startsWithIgnoreCase (key + ":"))
            error = error.substring (key.length() + 1).trimStart();

        hostRef.warn ("OSC: " + key + " - " + error);
        return;
    }

    hostRef.status ("OSC: " + key);
}
}
