#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

class DawMonitorHost;

/** The device dock: one node's chain, box by box, on a device host. This form keeps what
    the session window hands it and reads back (the node it shows, its folded boxes, its
    device selection) and rebuilds on a later message-thread turn when asked. */
class DeviceChainView : public juce::Component,
                        private juce::AsyncUpdater
{
public:
    explicit DeviceChainView (DawMonitorHost& host);
    ~DeviceChainView() override;

    DawMonitorHost& getHost() noexcept                  { return host; }

    /** Asks for a rebuild of the strip on a later message-thread turn. */
    void scheduleRebuild()                              { triggerAsyncUpdate(); }
    /** Drops the selected device box. */
    void clearDeviceSelection()                         { selectedDevice = {}; }
    /** Sends the co-edits held back for batching (none are held in this form). */
    void flushPendingCoedits() {}

    /** The node whose chain the view shows. */
    juce::String nodeId { "master" };
    /** The folded device boxes: a device type, "#" and its occurrence, or "plugin:", a
        plug-in name, "#" and a number. */
    juce::StringArray foldedDevices;
    juce::String selectedDevice;
    /** How many rebuilds ran (a rebuild asked for several times runs once). */
    int rebuilds = 0;

    void paint (juce::Graphics&) override;

private:
    DawMonitorHost& host;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (DeviceChainView)
};
