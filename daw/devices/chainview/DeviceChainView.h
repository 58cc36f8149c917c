#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>
#include <vector>

class MonitorChain;
class MonitorHost;

/** The device dock: one node's chain, box by box, on a monitor host. This form keeps what
    the session window hands it and reads back (the node it shows, its folded boxes, its
    device selection), edits parameters, switches, channels and devices through the host
    (DeviceChainViewParams.cpp, DeviceChainViewSwitches.cpp), reporting each committed edit
    once as a co-edit, and rebuilds on a later message-thread turn when asked. */
class DeviceChainView : public juce::Component,
                        private juce::AsyncUpdater
{
public:
    /** One band of the reference track's tonal difference: its frequency range, how many dB
        the mix differs there, and its name. */
    struct ReferenceBand
    {
        double lo = 20.0, hi = 20000.0, deltaDb = 0.0;
        juce::String name;
    };
    /** The reference's bands for the EQ faces (empty clears them) and the reference's name. */
    void setReferenceBands (const juce::Array<ReferenceBand>& bands, const juce::String& name)
    {
        referenceBands = bands;
        referenceName = name;
    }
    juce::Array<ReferenceBand> referenceBands;
    juce::String referenceName;

    explicit DeviceChainView (MonitorHost& host);
    ~DeviceChainView() override;

    MonitorHost& getHost() const noexcept               { return host; }

    class DeviceBox;

    /** Asks for a rebuild of the strip on a later message-thread turn. */
    void scheduleRebuild()                              { triggerAsyncUpdate(); }
    /** Drops the selected boxes (an empty selection changes nothing). */
    void clearDeviceSelection();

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

    //==============================================================================
    // Parameter edits, gestures and their reports (DeviceChainViewParams.cpp)

    /** One open control gesture: its closing action repeats its last edit as its end. */
    struct OpenGesture
    {
        juce::String key;           // "p:comp#0.threshold_db", "eqq:2", "dq:1", "eq:3" ...
        juce::String family;        // "eq" or "dynamic_eq" on bank bands, else empty
        int occurrence = 0;         // band or occurrence the gesture is on
        std::function<void()> close;
    };

    /** A Q change of a bank band that waits for its undo step and report. */
    struct PendingQ
    {
        int band = -1;              // -1 when none waits
        double q = 0.0;
        juce::uint32 due = 0;       // millisecond counter value it is completed at
    };

    /** One parameter edit: commit false while a gesture moves, true when it ends (and for a
        single click). The value is bounded by the clamp table, written into a copy of the
        chain and committed live or as the gesture's one undo step; a commit reports the edit
        once, unless it left the entry as the gesture found it or the device is not there. */
    void editParam (const juce::String& type, int occurrence, const juce::String& key, double value, bool commit);
    /** Writes a text parameter as one undo step and posts the caller's report. */
    void editParamString (const juce::String& type, int occurrence, const juce::String& key,
                          const juce::String& text, const juce::String& report);
    /** The Q of the band-th "eq" entry; uncommitted changes of one band wait 250 ms for their
        undo step and report. */
    void eqSetQ (int band, double q, bool commit);
    /** The Q of the band-th "dynamic_eq" entry, waiting the same way. */
    void dynEqSetQ (int band, double q, bool commit);
    /** Records (commit false) or ends (commit true) the gesture of that key. */
    void noteGesture (const juce::String& key, bool commit, std::function<void()> close,
                      const juce::String& family, int occurrence);
    /** Ends every open gesture the test picks, running their closing actions in order. */
    void closeOpenGestures (const std::function<bool (const OpenGesture&)>& pick);
    /** Ends everything pending at once: waiting Q changes, then every open gesture. */
    void flushPendingCoedits();
    /** Completes a waiting Q change whose deadline has come at `now` (the timer's tick). */
    void completeDueQEdits (juce::uint32 now);
    void completeDueQEdits()                            { completeDueQEdits (millisecondCounter()); }
    /** Tells the window (onParamTouched) which parameter is touched. */
    void reportParamTouched (const juce::String& type, int occurrence, const juce::String& key);
    /** A flag that only the sound hears while a key is held ("listen", "delta", "listen_mid",
        "listen_side"): set or removed with a sound-only commit, never stored or reported. */
    void setLiveDeviceFlag (const juce::String& type, int occurrence, const juce::String& flag, bool on);
    void setDeessListen (int occurrence, bool on)       { setLiveDeviceFlag ("deess", occurrence, "listen", on); }
    void setClipDelta (int occurrence, bool on)         { setLiveDeviceFlag ("clip", occurrence, "delta", on); }
    /** Opens one user edit for a direct gesture at its press ("edit Compressor", "edit
        plug-in", "edit devices", "add device" ...): calls onBeginUndo with the name. */
    void openUserEdit (const juce::String& name);
    /** The name of the user edit a press on a box of that type opens: "edit " and its label;
        "edit plug-in" for "plugin"; "edit devices" for an empty type. */
    static juce::String userEditName (const juce::String& type);

    std::vector<OpenGesture> openGestures;
    bool closingGestures = false;
    PendingQ pendingEqQ, pendingDynEqQ;
    /** The millisecond counter the Q deadlines read (juce::Time::getMillisecondCounter;
        tests put a clock of their own). */
    std::function<juce::uint32()> millisecondCounter { [] { return juce::Time::getMillisecondCounter(); } };

    /** Told (node id, parameter path) on every edit, for macro learning. */
    std::function<void (const juce::String&, const juce::String&)> onParamTouched;
    /** Begins a new undo transaction of that name (one per gesture). */
    std::function<void (const juce::String&)> onBeginUndo;

    //==============================================================================
    // Power switches, channels and removal (DeviceChainViewSwitches.cpp)

    /** The power switch of a box: a device box (type, occurrence, -1), a bank box (type, -1,
        -1) or a plug-in box (its plug-in index); a selected box switches the whole selection
        as one undo step. */
    void powerFromBox (const juce::String& type, int occurrence, int pluginIndex, bool on);
    /** Switches every device of the type; switching the bank off remembers which were on. */
    void setBankEnabled (const juce::String& type, bool on);
    /** Switches one device, as one undo step. */
    void setEnabled (const juce::String& type, int occurrence, bool on);
    /** True when the chain's "width" device is the track's strip width (not the master, a
        return or a rack). */
    bool stripWidthNode() const;
    /** Takes device `occurrence` of `type` out of the chain shown and commits it (as one undo
        step when `commit`, else live), then reports the removal. */
    void removeDevice (const juce::String& type, int occurrence, bool commit);
    static juce::String setStemWidthUrl (const juce::String& prefix, double width);
    /** Reports the chain's device order. */
    void postOrder();
    /** The entry the sound plays (the host's monitor chain), returns inside a send-return
        included; void when there is none. */
    juce::var findEntry (const juce::String& type, int occurrence) const;
    /** Sets a device's channel ("stereo", "mid", "side"); a compressor going to mid or side
        for the first time gets its two halves. */
    void setDeviceChannel (const juce::String& type, int occurrence, const juce::String& channel);
    /** Brings the boxes in step with the chain at once (a sync of values in this form). */
    void syncFromChain();
    /** How many syncs ran. */
    int chainSyncs = 0;

    /** The last removal, for the next rebuild's selection. */
    bool removalPending = false;
    juce::String removedType;
    int removedOccurrence = -1;

    //==============================================================================
    // The wet inserts of return devices (DeviceChainViewWetInsert.cpp)

    /** The wet-insert ordinal of device `occurrence` of a return type in a chain's
        "entries": how many top-level return devices (delay, reverb or convolution) stand
        before it. -1 for a device that stands inside a "send_return" entry (it has no wet
        insert of its own) and for an occurrence the chain does not hold. */
    static int wetInsertOrdinal (const juce::Array<juce::var>& entries, const juce::String& type, int occurrence);

    /** The level entering a return device's wet insert and its wet output level, in dB. */
    struct WetLevels
    {
        float inDb = -120.0f;
        float wetDb = -120.0f;
    };

    /** The two live levels of a return device: its wet insert's readings, or the
        send-return readings for a device without a wet insert of its own. */
    static WetLevels wetInsertLevels (const juce::Array<juce::var>& entries, const juce::String& type, int occurrence,
                                      const MonitorChain& chain);

    /** Switches a hosted plug-in (index, on, as part of a group switch). */
    std::function<void (int, bool, bool)> onPluginPower;

private:
    MonitorHost& host;

    /** "http://127.0.0.1:" and the host's port, or empty when the host takes no reports. */
    juce::String reportPrefix() const;
    /** Commits a chain through the host (as one undo step or live), keeping the sound-only
        flags out of what is stored. */
    void commitEdited (const juce::var& chain, bool undoStep);
    /** Reports added entries (index among `entries`, occurrence): each device with its
        settings, then the chain's order. */
    void reportAddedEntries (const std::vector<std::pair<int, int>>& placed, const juce::Array<juce::var>& entries);
    /** The entry of each open gesture as it was before the gesture's first write, by key. */
    std::map<juce::String, juce::var> gestureBaselines;
    bool isGestureOpen (const juce::String& key) const;
    /** Completes the waiting Q change of the EQ bank or the dynamic EQ, when one waits. */
    void completeWaitingQ (bool dynamicEq);
    /** The entry an edit compares with (see gestureBaselines), keeping the map in step. */
    juce::var gestureBaseline (const juce::String& gesture, bool wasOpen, bool commit, const juce::var& before);
    void handleAsyncUpdate() override;

    JUCE_DECLARE_NON_COPYABLE (DeviceChainView)
};
