#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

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

    DawMonitorHost& getHost() const noexcept            { return host; }

    /** Asks for a rebuild of the strip on a later message-thread turn. */
    void scheduleRebuild()                              { triggerAsyncUpdate(); }
    /** Drops the selected boxes. */
    void clearDeviceSelection()                         { selection.clear(); }
    /** Sends the co-edits held back for batching (none are held in this form). */
    void flushPendingCoedits() {}

    /** The node whose chain the view shows. */
    juce::String nodeId { "master" };
    /** The folded device boxes: a device type, "#" and its occurrence, or "plugin:", a
        plug-in name, "#" and a number. */
    juce::StringArray foldedDevices;
    /** Which entries of a bank were on before the bank was switched off, keyed by the
        chain's key, "|" and the bank's type. */
    std::map<juce::String, juce::Array<bool>> bankEnabled;

    /** A chain's folds and bank memory move to its new key (keys "<old>|…" become
        "<new>|…"; a key of another chain that merely starts with the old one stays). */
    void foldsFollowRename (const juce::String& oldKey, const juce::String& newKey);
    /** A chain's folds and bank memory are forgotten. */
    void forgetFolds (const juce::String& key);
    /** A chain's folds and bank memory after device `occurrence` of `type` left the chain
        `chainKey`: that device's fold and flag go, later ones of the type move down one. */
    void foldsFollowRemoval (const juce::String& chainKey, const juce::String& type, int occurrence);
    /** How many rebuilds ran (a rebuild asked for several times runs once). */
    int rebuilds = 0;

    //==============================================================================
    // The selection, and copying, pasting and deleting what it holds (DeviceChainEdits.cpp)

    /** One selected box: a device box (type, occurrence), a whole-bank box (the bank's type,
        occurrence -1) or a hosted plug-in box (type "plugin" and the plug-in's index). */
    struct SelKey
    {
        juce::String type;
        int occ = -1;
        int pluginIndex = -1;

        bool isPlugin() const noexcept                  { return type == "plugin"; }
        bool operator== (const SelKey& o) const noexcept
        {
            return type == o.type && occ == o.occ && pluginIndex == o.pluginIndex;
        }
    };

    /** The selected boxes, in the order they were selected. */
    std::vector<SelKey> selection;
    bool hasDeviceSelection() const noexcept            { return ! selection.empty(); }

    /** Deep copies of the chain entries the selected built-in boxes cover, in chain order,
        each once; hosted plug-ins are never copied (their state is their own). With
        `occurrences`, each copy's occurrence of its type in the chain. */
    juce::Array<juce::var> copySelectedDeviceEntries (std::vector<int>* occurrences = nullptr) const;
    /** Appends copies of the entries at the end of the chain shown, one by one with the
        refusals of adding (types this chain cannot hold, capacity), as one undo step;
        answers how many went in. With `placed`, the index among `entries` and the
        occurrence of each copy placed. What did not fit is noted in lastPasteNote and the
        status line. */
    int pasteDeviceEntries (const juce::Array<juce::var>& entries, std::vector<std::pair<int, int>>* placed = nullptr);
    /** Deletes the selection: hosted plug-ins through onRemovePlugin (an instrument is
        kept), built-in devices from the highest occurrence of each type down, as one undo
        step. False for an empty selection or when only instruments were selected. */
    bool deleteSelectedDevice();
    /** Takes device `occurrence` of `type` out of the chain shown and commits it (as the
        gesture's last step when `last`, else live), then reports the removal. */
    void removeDevice (const juce::String& type, int occurrence, bool last);
    /** The note of the last paste: empty when everything was pasted. */
    juce::String lastPasteNote;

    /** The built-in device types a chain of this key may hold, in the add menu's order. */
    static juce::StringArray addableTypesFor (const juce::String& chainKey);
    /** Empty when the chain can take `adding` more devices of `type`; else the sentence,
        beginning with `chainName`, that names the limit reached. */
    static juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int adding,
                                         const juce::String& chainName);

    /** The window's refusal of any device change on the chain shown; empty allows. */
    std::function<juce::String()> addRefusal;
    /** A line for the status bar. */
    std::function<void (const juce::String&)> onStatus;
    /** Removes the hosted plug-in at that index (with its name when known) from the track
        whose chain is shown. */
    std::function<void (int, const juce::String&)> onRemovePlugin;
    /** A built-in device (type, occurrence) left the chain shown. */
    std::function<void (const juce::String&, int)> onDeviceRemoved;
    /** The hosted plug-in at that index of the track shown is an instrument (swapped, never
        deleted from the strip); unset: none is. */
    std::function<bool (int)> isInstrumentPlugin;

    void paint (juce::Graphics&) override;

private:
    DawMonitorHost& host;
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (DeviceChainView)
};
