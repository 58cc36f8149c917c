#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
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

    /** Why `count` devices of `type` do not fit into the chain description at `place`
        ("chain 2", a track's name); empty when they fit. Every device fits in this form
        unless a capacity rule is installed. */
    juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int count, const juce::String& place) const
    {
        return capacityRule != nullptr ? capacityRule (chain, type, count, place) : juce::String();
    }
    /** The room rule capacityRefusal answers by, when one is installed. */
    std::function<juce::String (const juce::var&, const juce::String&, int, const juce::String&)> capacityRule;

    /** The device types that can live on a channel ("master", "return:…", "bus:…",
        "vca:…", else a track), in the order the add menu lists them. */
    static juce::StringArray addableTypesFor (const juce::String& reference);
    /** Removes the device of that type and occurrence from the chain the view shows, as one
        chain step, with what rode on it (the later devices of its type keep theirs); nothing
        when no entry matches. */
    void removeDevice (const juce::String& type, int occurrence, bool reportCoedit);
    /** Inserts entries of one type into the chain the view shows at `position` (the end for
        -1 or past it; ahead of the first "width" on a track that is not the master, a return
        or a rack; with `masterGuard`, a type other than "limiter" ahead of the last
        limiter), as one chain step; `occurrenceOut` (may be null) gets the occurrence of the
        first. False, and nothing inserted, for a type the channel cannot hold or entries the
        chain has no room for. */
    bool insertDeviceEntries (const juce::String& type, const juce::Array<juce::var>& entries, bool masterGuard,
                              int* occurrenceOut, int position);
    /** Selects the plug-in box of that list index (none is shown in this form). */
    void selectPlugin (int listIndex, juce::ModifierKeys)    { selectedPluginIndex = listIndex; }
    /** The plug-in box selected, by list index; -1 for none. */
    int selectedPluginIndex = -1;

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
