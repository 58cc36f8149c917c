#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>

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
    /** Which entries of a bank were on before the bank was switched off, keyed by the
        chain's key, "|" and the bank's type. */
    std::map<juce::String, juce::Array<bool>> bankEnabled;

    /** A chain's folds and bank memory move to its new key (keys "<old>|…" become
        "<new>|…"; a key of another chain that merely starts with the old one stays). */
    void foldsFollowRename (const juce::String& oldKey, const juce::String& newKey);
    /** A chain's folds and bank memory are forgotten. */
    void forgetFolds (const juce::String& key);
    /** How many rebuilds ran (a rebuild asked for several times runs once). */
    int rebuilds = 0;

    void paint (juce::Graphics&) override;

private:
    DawMonitorHost& host;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (DeviceChainView)
};
