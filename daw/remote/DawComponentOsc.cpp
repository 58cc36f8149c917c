// The window's OSC bridge: bound from the stored OSC settings while the window is in front,
// every command it parses run one message-loop turn later, after the OSC guard. A local OSC
// sender may run what the user could, short of starting the engineer, a command that asks
// the user first, or a path outside the project's folder.
#include "daw/window/DawComponent.h"

#include "daw/commands/catalogue/CommandCatalogue.h"
#include "daw/remote/OscBridge.h"
#include "daw/session/DawSessionDevices.h"
#include "daw/session/DawTrackKinds.h"

namespace osc_detail
{
    juce::String u8 (const char* text)  { return juce::String::fromUTF8 (text); }
}

bool DawComponent::applyOscConfig()
{
    if (osc != nullptr)
        osc->stop();

    const auto [enabled, port] = dawsession::getOscConfig (engine);

    if (! enabled || backgrounded)
        return true;

    if (osc == nullptr)
    {
        juce::WeakReference<DawComponent> weak (this);

        osc = std::make_unique<oscbridge::OscBridge> ([weak] (int index) -> juce::String
        {
            auto* w = weak.get();
            return w != nullptr && w->edit != nullptr ? dawsession::nonAgentTrackIdAtIndex (*w->edit, index) : juce::String();
        });

        osc->onCommand = [weak] (const juce::String& key, const juce::var& args)
        {
            // The receiver calls on the message thread; the command runs one turn later,
            // never inside the receiver's own delivery.
            juce::MessageManager::callAsync ([weak, key, args = args.clone()]
            {
                if (auto* w = weak.get(); w != nullptr && ! w->backgrounded)
                    w->runOscCommand (key, args);
            });
        };
    }

    return osc->start (port);
}

juce::String DawComponent::oscRefusal (const juce::String& key, const juce::var& args)
{
    using osc_detail::u8;
    const auto* row = dawcmd::specForId (dawcmd::idForKey (key));

    if (row == nullptr)
        return "OSC: unknown command " + key;

    if (row->user_only)
        return "OSC: '" + key + "' is a user-only control";

    if (key == "agent.run" || key == "agent.auto_mix" || key == "agent.advise")
        return "OSC: '" + key + u8 ("' starts the engineer \xe2\x80\x94 start it in the app");

    // Remote senders stay inside the project's folder, as over MCP.
    if (const auto path = mcpPathRefusal (key, args); path.isNotEmpty())
        return "OSC: " + path;

    if (needsUserYes (*row, key, args))
        return "OSC: '" + key + u8 ("' needs confirmation \xe2\x80\x94 do it in the app");

    return {};
}

void DawComponent::runOscCommand (const juce::String& key, const juce::var& args)
{
    if (const auto refusal = oscRefusal (key, args); refusal.isNotEmpty())
    {
        setStatus (refusal, false, true);
        return;
    }

    const auto reply = invokeCommand (dawcmd::idForKey (key), args);

    if (reply.isObject() && ! (bool) reply.getProperty ("ok", true))
    {
        auto error = reply.getProperty ("error", "that didn't apply").toString();

        // The interpreter's errors often start with the key; the line names it once.
        if (error.startsWithIgnoreCase (key + ":"))
            error = error.substring (key.length() + 1).trimStart();

        setStatus ("OSC: " + key + " - " + error, false, true);
        return;
    }

    setStatus ("OSC: " + key);
}
