// Focus and selection of the session window, by node id: the selection and its anchor,
// the engine's selection, the MIDI track that follows the MIDI inputs, the dock's node and
// the zoomed device pinned to a node; the strips, the header rows, the lanes and the Rizu
// Vuva show the selection.
#include "daw/window/DawComponent.h"

#include "daw/core/RecordingOps.h"

#include "daw/mixer/ChannelStrip.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/timeline/ArrangeView.h"

#include "engine/model/AudioTrack.h"
#include "engine/playback/TransportControl.h"

void DawComponent::focusNode (const juce::String& id)
{
    if (id.isEmpty())
        return;

    // Focusing one node of a larger selection keeps the selection.
    if (! (selectedTrackNames.size() > 1 && selectedTrackNames.contains (id)))
    {
        selectedTrackNames = juce::StringArray (id);
        selectionAnchor = id;
    }

    applyFocus (id);
}

void DawComponent::selectNode (const juce::String& id)
{
    dawcore::selectTrack (*session, id);
}

void DawComponent::selectionChanged (const juce::String& focus)
{
    applyFocus (focus);
}

void DawComponent::applyFocus (const juce::String& id)
{
    // The zoomed device view, when one is open.
    auto* zoomView = dynamic_cast<DeviceChainView*> (dockOverlay.get());

    if (zoomView != nullptr)
        zoomView->flushPendingCoedits();

    if (deviceView != nullptr)
    {
        deviceView->flushPendingCoedits();
        deviceView->clearDeviceSelection();
    }

    // The deck's keyboard ring leaves a pad of another channel.
    if (session->deckSelection().leaveFor (id) && launcherPanel != nullptr)
    {
        launcherPanel->repaintPanel();
        launcherPanel->repaint();
    }

    const bool changed = focusedNode != id;
    focusedNode = id;
    focusedTrackName = id;

    if (changed && edit != nullptr)
    {
        // The engine selects the track; the master, buses, returns and VCAs select nothing.
        if (auto* track = trackById (id))
        {
            if (! (selectionManager.getNumObjectsSelected() == 1 && selectionManager.getSelectedObject (0) == track))
                selectionManager.selectOnly (track);
        }
        else if (selectionManager.getNumObjectsSelected() > 0)
        {
            selectionManager.deselectAll();
        }

        // The MIDI arm follows now, or once a take running now ends.
        dawcore::recordingops::focusMoved (*session, id);
    }

    // The dock edits the node's chain (the master's while nothing is focused); a node without
    // one leaves it empty.
    const auto dockNode = id.isNotEmpty() ? id : juce::String ("master");
    dockHost.stem = dockNode;

    if (auto found = trackedNodes.find (dockNode); found != trackedNodes.end() && found->second != nullptr)
        dockHost.setNode (found->second);
    else
        dockHost.setNode (nullptr);

    // The strips light the selection and the focus, and mark the faders that move together.
    const bool gang = selectionGangsStrips();

    for (auto* strip : strips)
    {
        const bool selected = selectedTrackNames.contains (strip->key), focused = strip->key == id;
        const bool ganged = gang && selected && strip->key != "master" && ! strip->key.startsWith ("vca:");

        if (strip->selected != selected || strip->focused != focused || strip->ganged != ganged)
        {
            strip->selected = selected;
            strip->focused = focused;
            strip->ganged = ganged;
            strip->updateLampBar();
            strip->repaint();
        }
    }

    // The arrangement shows the whole selection, with the focused node's lane.
    if (arrangeView != nullptr)
        arrangeView->setSelectedTracks (selectedTrackNames, id);

    if (trackHeads != nullptr)
    {
        trackHeads->selectedIds = selectedTrackNames;
        trackHeads->focusId = id;
        trackHeads->repaint();
    }

    // The deck shows the selection too.
    if (launcherPanel != nullptr && (launcherPanel->selectedTracks != selectedTrackNames || launcherPanel->focusedTrack != id))
    {
        launcherPanel->selectedTracks = selectedTrackNames;
        launcherPanel->focusedTrack = id;
        launcherPanel->repaint();
    }

    // The view names the chain it shows: the master's while nothing is focused.
    const auto showDockNode = [&dockNode] (DeviceChainView& view)
    {
        if (view.nodeId != dockNode)
        {
            view.nodeId = dockNode;
            view.clearDeviceSelection();
            view.scheduleRebuild();
        }

        view.repaint();
    };

    if (deviceView != nullptr)
        showDockNode (*deviceView);

    // A zoomed device that is pinned to no node follows the focus like the dock, its own
    // host (when it has one) bound to the same chain.
    if (zoomView != nullptr && dockOverlayNode.isEmpty())
    {
        if (&zoomView->getHost() == &static_cast<MonitorHost&> (zoomHost))
        {
            zoomHost.stem = dockNode;
            const auto found = trackedNodes.find (dockNode);
            zoomHost.setNode (found != trackedNodes.end() ? found->second : nullptr);
        }

        showDockNode (*zoomView);
    }

    // A zoomed device pinned to another node closes once the focus has moved on.
    if (dockOverlay != nullptr && dockOverlayNode.isNotEmpty() && changed)
        juce::MessageManager::callAsync ([weak = weakSelf, pinned = dockOverlayNode]
        {
            if (auto* window = weak.get(); window != nullptr && window->dockOverlayNode == pinned)
                window->closeDeviceZoom();
        });

    markSnapshotOwed (false);
    repaint();
}

void DawComponent::followSelectionWithMidiArm (const juce::String& id)
{
    dawcore::recordingops::followFocus (*session, id);
}

void DawComponent::closeDeviceZoom()
{
    if (dockOverlay == nullptr)
        return;

    dockOverlay.reset();
    dockOverlayNode.clear();
    expandedDeviceType.clear();
    expandedDeviceOccurrence = -1;
    markSnapshotOwed (false);
    updateView();
}
