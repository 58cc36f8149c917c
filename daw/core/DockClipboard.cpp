// The device dock's side of the clipboard commands, with the dock's selection and chain behind
// an interface the host's view answers.
#include "daw/core/DockClipboard.h"
#include "daw/core/ChainHooks.h"
#include "daw/core/Session.h"
#include "daw/core/TrackPaste.h"

#include "daw/commands/core/SessionClipOps.h"
#include "daw/commands/interpreter/Call.h"
#include "daw/devices/DeviceClipboard.h"

namespace dock_clipboard_core_detail
{
    const char* const hostedStateText = "nothing copied: a hosted plug-in's state is its own";

    juce::String devicesText (int n, const char* verb)
    {
        return juce::String (n) + (n == 1 ? " device " : " devices ") + verb;
    }

    /** The engineer's errand runs on the session's errand thread. */
    bool engineerWorking (dawcore::Session& session)
    {
        return session.errands().thread().isThreadRunning();
    }
}

namespace dawcore::dockclipboard
{
std::optional<juce::var> run (SessionHost::DockClipboard act, dawcmd::Call& call, Dock& dock)
{
    using namespace dock_clipboard_core_detail;
    using Call = dawcmd::Call;
    auto& devices = DeviceClipboard::instance();
    auto& session = call.session;

    if (act == SessionHost::DockClipboard::paste)
    {
        if (devices.isEmpty())
            return std::nullopt;

        if (engineerWorking (session))
            return Call::fail (juce::String::fromUTF8 ("the copied device can't be pasted while the engineer is working - paste "
                                                       "it when the turn has ended (the agent's own door is "
                                                       "device.move_to_track {copy: true})"));

        // The chain reports its changes to the brain once it is wired.
        chainhooks::wiredNode (session, dock.channel());
        call.beginStep (devices.size() == 1 ? "paste device" : "paste devices");
        const int n = dock.pasteClipboard();

        if (n < 1)
            return Call::fail ("nothing pasted");

        call.host.statusNow (devicesText (n, "pasted"));
        return clipargs::clipboardReply (call, "device", n, {}, "pasted");
    }

    const bool cut = act == SessionHost::DockClipboard::cut;

    if (! dock.hasSelection() || (cut && engineerWorking (session)))
        return std::nullopt;

    chainhooks::wiredNode (session, dock.channel());
    const int n = dock.copySelection (cut);

    if (n == 0)
    {
        call.host.statusNow (hostedStateText);

        if (! cut && call.agentTurn)
            return Call::fail ("clip.copy: nothing copied - a hosted plug-in's state is its own");

        return clipargs::clipboardReply (call, "device", 0, {});
    }

    // The latest copy of any kind is the one that pastes.
    trackpaste::clearWithClips();

    if (! cut)
    {
        call.host.statusNow (devicesText (n, "copied"));
        return clipargs::clipboardReply (call, "device", n, {});
    }

    call.beginStep (n == 1 ? "cut device" : "cut devices");
    const int before = dock.shownDeviceCount();

    // A refused chain (a frozen track) tries and keeps its devices: that is no cut.
    if (! dock.removeSelectedDevices() || dock.shownDeviceCount() >= before)
        return Call::fail ("device not removed");

    call.host.statusNow (devicesText (n, "cut"));
    return clipargs::clipboardReply (call, "device", n, {});
}
}
