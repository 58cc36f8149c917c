// The zoom panel: a second chain view in the lower band that shows one device large, bound to
// a named channel's node or following the focused channel's through the dock's host.
#include "daw/devices/DeviceZoomFollowUp.h"

#include "daw/window/DawComponent.h"

#include "daw/devices/DeviceViewWiring.h"
#include "daw/devices/chainview/DeviceChainView.h"
#include "daw/devices/DeviceChainPlugin.h"
#include "daw/instruments/sampleredit/SimplerEditorView.h"

namespace
{
    /** Closes every editor of the lower band the zoom panel takes over, each followed by a
        layout update. */
    void closeBandEditorsForZoom (DawComponent& w)
    {
        if (w.pianoRoll != nullptr || w.pianoRollClip != nullptr)
            w.closePianoRoll();

        if (w.drumRackEditor != nullptr)
            w.closeDrumRack();

        if (w.stepGrid != nullptr || w.stepGridClip != nullptr)
            w.closeStepGrid();

        w.closeSamplerEditor();

        if (w.audioClipEditor != nullptr || w.audioClipEditorClip != nullptr)
            w.closeAudioClipEditor();
    }
}

DeviceChainView* dawsession::deviceZoomView (const DawComponent& window)
{
    return dynamic_cast<DeviceChainView*> (window.dockOverlay.get());
}

void DawComponent::openDeviceZoom (const juce::String& deviceType, int occurrence, const juce::String& trackId)
{
    if (deviceZoomAskedForTest != nullptr)
    {
        deviceZoomAskedForTest (deviceType, occurrence, trackId);
        return;
    }

    // Another channel: the panel is made again on the other host.
    if (trackId != dockOverlayNode && dockOverlay != nullptr)
        closeDeviceZoom();

    dockOverlayNode = trackId;

    if (trackId.isNotEmpty())
    {
        zoomHost.setNode (nodeForTrack (trackId));
        zoomHost.stem = trackId;
    }

    // The same device asked for again closes the panel.
    auto* shown = dawsession::deviceZoomView (*this);

    if (deviceType.isEmpty()
        || (shown != nullptr && expandedDeviceType == deviceType && (occurrence == -1 || occurrence == expandedDeviceOccurrence)))
    {
        closeDeviceZoom();
        dockOverlayNode.clear();
        return;
    }

    closeBandEditorsForZoom (*this);

    expandedDeviceType = deviceType;
    expandedDeviceOccurrence = occurrence;

    if (shown == nullptr)
    {
        auto view = std::make_unique<DeviceChainView> (trackId.isNotEmpty() ? static_cast<MonitorHost&> (zoomHost)
                                                                               : static_cast<MonitorHost&> (dockHost));
        dawsession::wireDeviceViewCallbacks (*this, *view);

        const auto key = trackId.isNotEmpty() ? trackId : focusedNode.isNotEmpty() ? focusedNode : juce::String ("master");

        if (view->nodeId != key)
        {
            view->nodeId = key;
            view->clearDeviceSelection();
            view->scheduleRebuild();
        }

        view->repaint();

        // Closing from the view's own button runs once the click has returned.
        view->onCollapse = [weak = weakSelf]
        {
            juce::MessageManager::callAsync ([weak]
            {
                if (auto* window = weak.get())
                    window->closeDeviceZoom();
            });
        };

        shown = view.get();
        addAndMakeVisible (*view);
        dockOverlay = std::move (view);
    }

    shown->expandedType = deviceType;
    shown->expandedOccurrence = occurrence;
    shown->closeButton.setVisible (true);
    shown->addTile.setVisible (false);
    shown->scheduleRebuild();
    markSnapshotOwed (false);
    updateView();
}
