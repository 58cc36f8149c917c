// The device clipboard filled from a chain view's selection and pasted into a chain view.
#include "daw/devices/DeviceClipboard.h"

#include "daw/devices/DawMonitorHost.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/devices/RackGrouping.h"
#include "daw/session/DawRackRides.h"

int DeviceClipboard::copyFrom (const DeviceChainView& view, bool cut)
{
    auto* node = DawMonitorHost::nodeOf (view.getHost());
    std::vector<int> occurrences;
    const auto copies = view.copySelectedDeviceEntries (&occurrences);

    std::vector<Item> copied;

    for (int i = 0; i < copies.size(); ++i)
    {
        Item item { copies.getReference (i), {} };

        if (node != nullptr)
        {
            item.rides = dawsession::collectNativeRides (*node, item.entry["type"].toString(), occurrences[(size_t) i]);

            if (! cut)
                if (auto* rides = item.rides.getDynamicObject())
                    rides->setProperty ("controllers", juce::Array<juce::var>());
        }

        copied.push_back (std::move (item));
    }

    fill (std::move (copied), cut);
    return size();
}

int DeviceClipboard::pasteInto (DeviceChainView& view, int* ridesMade)
{
    auto* node = DawMonitorHost::nodeOf (view.getHost());
    if (ridesMade != nullptr)
        *ridesMade = 0;

    // A window's host bound to no channel shows a stand-in chain that nothing keeps.
    if (auto* own = dynamic_cast<DawMonitorHost*> (&view.getHost()); own != nullptr && node == nullptr)
        return 0;

    std::vector<std::pair<int, int>> placed;
    const int pasted = view.pasteDeviceEntries (entries(), &placed);

    if (node == nullptr)
        return pasted;

    int made = 0;

    for (const auto& [index, occurrence] : placed)
        made += dawsession::applyNativeRides (*node, items[(size_t) index].rides, occurrence);

    // A controller drives one parameter: once pasted, the mappings of a cut stay where they went.
    if (pasted > 0 && fromCut)
        for (auto& item : items)
            if (auto* rides = item.rides.getDynamicObject())
                rides->setProperty ("controllers", juce::Array<juce::var>());

    if (ridesMade != nullptr)
        *ridesMade = made;

    return pasted;
}
