// The device dock's side of the clipboard commands: the built-in devices selected in the
// dock copied or cut, and the copied ones pasted onto the chain it shows. A cut removes only
// what it copied: a hosted plug-in's state is its own, so a selected plug-in stays on its
// track (and with nothing copied the cut removes nothing).
#include "daw/window/DawComponent.h"

#include "daw/commands/core/SessionClipOps.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceClipboard.h"
#include "daw/devices/chainview/DeviceChainView.h"

namespace dock_clipboard_detail
{
    using Call = dawcmd::Call;

    const char* const hostedStateText = "nothing copied: a hosted plug-in's state is its own";

    juce::String devicesText (int n, const char* verb)
    {
        return juce::String (n) + (n == 1 ? " device " : " devices ") + verb;
    }

    /** The built-in devices the chain shows, counted as entries other than the fader. */
    int shownDeviceCount (DeviceChainView& view)
    {
        auto* node = DawMonitorHost::nodeOf (view.getHost());
        return node != nullptr ? node->getChainEntryCount() : 0;
    }
}

std::optional<juce::var> DawComponent::dockClipboard (DockClipboard act, dawcmd::Call& call)
{
    using namespace dock_clipboard_detail;
    auto* view = deviceView.get();
    auto& devices = DeviceClipboard::instance();

    if (view == nullptr)
        return std::nullopt;

    if (act == DockClipboard::paste)
    {
        if (devices.isEmpty())
            return std::nullopt;

        if (runThread.isThreadRunning())
            return Call::fail (juce::String::fromUTF8 ("the copied device can't be pasted while the engineer is working - paste "
                                                       "it when the turn has ended (the agent's own door is "
                                                       "device.move_to_track {copy: true})"));

        nodeForTrack (view->nodeId);
        call.beginStep (devices.size() == 1 ? "paste device" : "paste devices");
        const int n = devices.pasteInto (*view);

        if (n < 1)
            return Call::fail ("nothing pasted");

        statusNow (devicesText (n, "pasted"));
        return clipargs::clipboardReply (call, "device", n, {}, "pasted");
    }

    const bool cut = act == DockClipboard::cut;

    if (! view->hasDeviceSelection() || (cut && runThread.isThreadRunning()))
        return std::nullopt;

    // The dock's chain reports its changes to the brain once it is wired.
    nodeForTrack (view->nodeId);
    const int n = devices.copyFrom (*view, cut);

    if (n == 0)
    {
        statusNow (hostedStateText);

        if (! cut && call.agentTurn)
            return Call::fail ("clip.copy: nothing copied - a hosted plug-in's state is its own");

        return clipargs::clipboardReply (call, "device", 0, {});
    }

    clearClipAndTrackClipboards();

    if (! cut)
    {
        statusNow (devicesText (n, "copied"));
        return clipargs::clipboardReply (call, "device", n, {});
    }

    std::erase_if (view->selection, [] (const DeviceChainView::SelKey& key) { return key.isPlugin(); });
    call.beginStep (n == 1 ? "cut device" : "cut devices");
    const int before = shownDeviceCount (*view);

    // A refused chain (a frozen track) tries and keeps its devices: that is no cut.
    if (! view->deleteSelectedDevice() || shownDeviceCount (*view) >= before)
        return Call::fail ("device not removed");

    statusNow (devicesText (n, "cut"));
    return clipargs::clipboardReply (call, "device", n, {});
}
