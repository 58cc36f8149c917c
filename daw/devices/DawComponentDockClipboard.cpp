// The device dock's side of the clipboard commands: the session's (daw/core/DockClipboard.h)
// on the dock's selection and the chain it shows, which the dock's view holds.
#include "daw/window/DawComponent.h"

#include "daw/core/DockClipboard.h"
#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/DeviceClipboard.h"
#include "daw/devices/chainview/DeviceChainView.h"

namespace dock_clipboard_detail
{
    /** The dock's chain view as the session's clipboard works on it. */
    struct ViewDock : dawcore::dockclipboard::Dock
    {
        explicit ViewDock (DeviceChainView& v) : view (v) {}

        juce::String channel() const override   { return view.nodeId; }
        bool hasSelection() const override      { return view.hasDeviceSelection(); }
        int copySelection (bool cut) override   { return DeviceClipboard::instance().copyFrom (view, cut); }
        int pasteClipboard() override           { return DeviceClipboard::instance().pasteInto (view); }

        bool removeSelectedDevices() override
        {
            std::erase_if (view.selection, [] (const DeviceChainView::SelKey& key) { return key.isPlugin(); });
            return view.deleteSelectedDevice();
        }

        int shownDeviceCount() const override
        {
            auto* node = DawMonitorHost::nodeOf (view.getHost());
            return node != nullptr ? node->getChainEntryCount() : 0;
        }

        DeviceChainView& view;
    };
}

std::optional<juce::var> DawComponent::dockClipboard (DockClipboard act, dawcmd::Call& call)
{
    if (deviceView == nullptr)
        return std::nullopt;

    dock_clipboard_detail::ViewDock dock (*deviceView);
    return dawcore::dockclipboard::run (act, call, dock);
}
