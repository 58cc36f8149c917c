// Drops from the browser onto the chain view: which descriptions a chain takes, the hover
// outline, and what a drop adds (a built-in device at the drop place, a plug-in, an
// instrument or a rack through the window).
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/look/DragImage.h"

namespace chain_view_drops_detail
{
    const juce::String devicePrefix { "pelbrowser:device:" }, rackPrefix { "pelbrowser:rack:" },
                       pluginPrefix { "pelbrowser:plugin:" }, instrumentPrefix { "pelbrowser:instrument:" };

    /** The chain takes no instrument: the master, a return, a bus, a rack chain, or an audio
        track. */
    bool instrumentLess (const DeviceChainView& view)
    {
        const auto& key = view.nodeId;
        return key == "master" || key.startsWith ("return:") || key.startsWith ("bus:") || key.startsWith ("rack:")
            || (view.isAudioTrackChain != nullptr && view.isAudioTrackChain());
    }

}

bool DeviceChainView::isInterestedInDragSource (const SourceDetails& details)
{
    using namespace chain_view_drops_detail;

    const auto text = details.description.toString();

    if (text.startsWith (devicePrefix) || text.startsWith (rackPrefix))
        return true;

    if (text.startsWith (pluginPrefix))
        return chainHostsPlugins();

    return text.startsWith (instrumentPrefix) && ! instrumentLess (*this);
}

void DeviceChainView::itemDragEnter (const SourceDetails&)
{
    dragHover = true;
    repaint();
}

void DeviceChainView::itemDragExit (const SourceDetails&)
{
    dragHover = false;
    repaint();
}

void DeviceChainView::itemDropped (const SourceDetails& details)
{
    dragimage::endDroppedPictures();
    using namespace chain_view_drops_detail;

    const auto text = details.description.toString();

    if (text.startsWith (devicePrefix))
    {
        // While the flag is on, the new device runs where it was dropped among the hosted effects.
        dropPlacement = placeAtX (strip.getLocalPoint (this, details.localPosition).x);
        dropPlacementSet = true;
        addDevice (text.substring (devicePrefix.length()));
        dropPlacementSet = false;
    }
    else if (text.startsWith (pluginPrefix) && onAddPlugin != nullptr)
    {
        onAddPlugin (text.substring (pluginPrefix.length()));
    }
    else if (text.startsWith (instrumentPrefix) && onAddInstrument != nullptr)
    {
        onAddInstrument (text.substring (instrumentPrefix.length()));
    }
    else if (text.startsWith (rackPrefix) && onDropRack != nullptr)
    {
        onDropRack (text.substring (rackPrefix.length()));
    }

    dragHover = false;
    repaint();
}
