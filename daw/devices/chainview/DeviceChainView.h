#pragma once

#include "daw/devices/faces/EqGraph.h"
#include "daw/look/SpokenZones.h"
#include "daw/look/TimerPace.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class DeviceChain;
class MonitorHost;

/** The device dock: one node's chain as a horizontal strip of boxes (one per built-in
    device, one for all EQ bands, one for all dynamic-EQ bands, one per hosted plug-in), with
    level meters in the gutters, an add tile at the end and the output meter at the right.
    The strip is rebuilt only when the chain's structure or the track's plug-ins change and
    otherwise takes the values into the standing boxes (DeviceChainViewRebuild.cpp); it is
    laid out and its selection kept in DeviceChainViewLayout.cpp and
    DeviceChainViewSelection.cpp. Edits go through the host (DeviceChainViewParams.cpp,
    DeviceChainViewSwitches.cpp), each committed edit reported once as a co-edit. The window
    reaches the view only through the callbacks below; an unset one is skipped, an unset
    query answers no. A second view with `expandedType` set shows one device enlarged (the
    zoom view). Message thread. */
class DeviceChainView : public juce::Component,
                        public juce::DragAndDropTarget,
                        public juce::Timer
{
public:
    /** One band of the reference track's tonal difference: its frequency range, how many dB
        the mix differs there, and its name (the EQ face's own record). */
    using ReferenceBand = devicegraphs::EqGraph::RefBand;
    /** The reference's bands for the EQ faces (empty clears them) and the reference's name,
        kept in `referenceBands` and `referenceName` and handed to the EQ bank box's face
        when the view has one; a bank box built later starts with them (EqBankBox.cpp). */
    void setReferenceBands (const juce::Array<ReferenceBand>& bands, const juce::String& name);

    explicit DeviceChainView (MonitorHost& host);
    ~DeviceChainView() override;

    MonitorHost& getHost() const noexcept               { return host; }

    class DeviceBox;
    class PluginBox;
    class EqCurveBox;
    class DynEqBox;
    class BoundaryMeter;
    class ConsolePanel;
    class SmokedStrip;

    /** Covers the whole view while the chain refuses changes; its tooltip is the refusal. */
    class LockVeil : public juce::Component, public juce::SettableTooltipClient
    {
    public:
        void paint (juce::Graphics&) override;
    };

    /** The viewport's content: parent of the add tile, the gutter meters and every box. */
    class ReorderStrip : public juce::Component
    {
    public:
        /** x of the reorder drop mark in strip coordinates; -1 for none. */
        int reorderMark = -1;
        void paint (juce::Graphics&) override;
    };

    /** The "+" tile after the last box: opens the add menu. */
    class AddTile : public juce::Button
    {
    public:
        explicit AddTile (DeviceChainView&);
        void paintButton (juce::Graphics&, bool highlighted, bool down) override;

    private:
        DeviceChainView& view;
    };

    /** Listens to the view and all its children: every touch raises the shared twin count
        (so that a twin view resynchronises), and a press opens the user edit of its gesture. */
    class TouchWatch : public juce::MouseListener
    {
    public:
        explicit TouchWatch (DeviceChainView& v) : view (v) {}
        void mouseDown (const juce::MouseEvent&) override;
        void mouseDrag (const juce::MouseEvent&) override        { touch(); }
        void mouseUp (const juce::MouseEvent&) override          { touch(); }
        void mouseDoubleClick (const juce::MouseEvent&) override { touch(); }
        void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { touch(); }

    private:
        static void touch()                             { twinTouched().fetch_add (1); }
        DeviceChainView& view;
    };

    /** The process-wide count of touches of every chain view (it only grows). */
    static std::atomic<int>& twinTouched();

    /** Forces a rebuild at the next look of the chain and posts that look to a later
        message-thread turn (a look posted for a view that is gone does nothing). */
    void scheduleRebuild();
    /** Repaints each showing device box of the node shown (hostTrackId) that the assistant's
        glow touches now ("device:" + node + ":" + type + "#" + occurrence); nothing while no
        glow of the node is active or without a node. The number of boxes repainted. */
    int repaintGlowingBoxes();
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
    /** Adds one built-in device of the type ("mb_sat" a three-band saturation, "arp" through
        onAddArp) with its default settings, ahead of the strip's width on a track or bus
        (DeviceChainViewAddDevice.cpp), and tells onDeviceAdded when the chain gained it. */
    void addDevice (const juce::String& type);
    /** The work of addDevice without telling onDeviceAdded: the refusals, one committed
        step, its reports and a rebuild. */
    void addDeviceEntry (const juce::String& type);
    /** Switches the occurrence-th saturation between three bands (on) and one band, as one
        committed step with its report. */
    void setSatMultiband (int occurrence, bool on);
    /** When the window refuses changes of the chain (`addRefusal`), tells onStatus why and
        answers true. */
    bool refusesChange() const;
    /** Posts every report that re-creates the entry's settings (the occurrence-th of its
        type) after `base`. */
    void persistEntryParams (const juce::String& base, const juce::String& type, int occurrence, const juce::var& entry);
    /** The "after" placement of a device added without a place of its own: the drop's
        placement while a browser drop is being added, else the item id of the last hosted
        effect box in the strip, else the empty text. */
    juce::String placeForNewDevice() const;
    /** Selects the plug-in box of that hosted index with the click rule. */
    void selectPlugin (int listIndex, juce::ModifierKeys mods)   { selectKey ({ "plugin", -1, listIndex }, mods); }
    /** The write path of the sampler's and the arpeggiator's body knobs: one gesture per key
        ("arp:" or "sampler:" + key) whose end replays the last value as final; the value goes
        to onArpParam or onSamplerParam and every write raises the twin count. */
    void hostedKnob (bool isArp, const juce::String& key, double value, bool final);
    /** The hosted index of the selection when it is exactly one plug-in box; -1 otherwise. */
    int selectedPluginIndex() const;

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
    /** Folds (`mode` 1), unfolds (0 or above 1) or switches (below 0) the box `which` names:
        a device type ("comp"), a type and occurrence ("comp#1"), "eq", "dynamic_eq" or
        "plugin:" and a hosted index (Folds.cpp). Answers 1 folded, 0 open, -1 when the strip
        has no such box or the view is a zoom view (nothing changes then). */
    int setDeviceFolded (const juce::String& which, int mode);
    /** The folds as the snapshot reports them: per chain key (ascending) the folded boxes,
        "comp", "comp#1", "eq", "plugin:<index>", in the order they were folded. */
    juce::var foldedDevicesVar() const;
    /** How many rebuilds ran (a rebuild asked for several times runs once); a reading for
        tests, the rebuild's own counter. */
    int rebuilds = 0;
    /** How many boxes repaintGlowingBoxes repainted in all (a reading for tests). */
    int glowRepaints = 0;

    //==============================================================================
    // The selection, and copying, pasting and deleting what it holds (DeviceChainViewClipboard.cpp,
    // DeviceChainViewDelete.cpp)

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
    /** Deep copies of the entries of the type in the chain the host holds as set, in chain
        order: every one of the type for a negative occurrence, else only that one. */
    juce::Array<juce::var> captureDeviceEntries (const juce::String& type, int occurrence) const;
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
    /** Removes every entry of a bank type ("eq" or "dynamic_eq") as one undo step; false when
        the chain refuses changes or the type is no bank (DeviceChainViewDelete.cpp). */
    bool removeWholeBandDevice (const juce::String& type);
    /** The selected boxes as a command's arguments: {"track": the chain key, "devices": a
        device token, a bank's bare type or "plugin:" and an index per box, in strip order}. */
    juce::var selectionAsCommandArgs() const;

    /** The built-in device types a chain of this key may hold, in the add menu's order. */
    static juce::StringArray addableTypesFor (const juce::String& chainKey);
    /** Empty when the chain can take `adding` more devices of `type`; else the sentence,
        beginning with `chainName`, that names the limit reached. */
    static juce::String capacityRefusal (const juce::var& chain, const juce::String& type, int adding,
                                         const juce::String& chainName);

    /** The hosted plug-in at that index of the track shown is an instrument (swapped, never
        deleted from the strip); unset: none is. */
    std::function<bool (int)> isInstrumentPlugin;

    //==============================================================================
    // The frame (DeviceChainViewFrame.cpp)

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    bool isInterestedInDragSource (const SourceDetails&) override;
    void itemDragEnter (const SourceDetails&) override;
    void itemDragExit (const SourceDetails&) override;
    void itemDropped (const SourceDetails&) override;
    /** The 60 Hz tick. Once its quiet check held for a second (nothing fed, changed or owed;
        the pointer elsewhere) it runs ten times a second, each tick counting as six, so the
        lock, the half-second resync and the spoken faces keep their times; anything that
        moves brings the full rate back. */
    void timerCallback() override;

    /** Shows the lock veil while `addRefusal` gives a text (its tooltip), hides it else. */
    void reflectLock();
    /** Paints the output meter column. */
    void drawOutputMeter (juce::Graphics&);
    /** The current gain reduction of a device in dB (0 or below): 0 for a type without a
        read-out or an occurrence past its slots (ChainMeters.cpp). */
    float deviceGrDb (const juce::String& type, int occurrence) const;
    /** Brings the spoken zones over every face of the view up to date while they are wanted,
        else empties every face's layer (SpokenFaces.cpp). */
    void syncSpokenFaces();
    /** The spoken zones of one face, in order: the display zone (when the face drew texts
        outside its hinted areas), one zone per hinted area, one per face control. */
    static std::vector<dawui::SpokenZone> spokenZonesOfFace (juce::Component& face, const juce::String& deviceLabel);
    /** The modulator record of a live parameter target from `chainModifiers`; void for none. */
    juce::var modifierOn (const juce::String& target) const;
    /** Makes sure the target carries a modulator, then opens the modulator editor on it in a
        call-out pointing at the anchor (the view when null). */
    void openModifierEditor (const juce::String& target, double lo, double hi, juce::Component* anchor, double value);
    class ModifierEditor;
    /** Some showing device box still owes its face a repaint. */
    bool anyFaceFeedOwed() const;
    /** The placement of a device dropped at strip x: the item id of the right-most hosted
        effect box whose centre lies left of x; empty for none. */
    juce::String placeAtX (int x) const;
    /** Opens the add-device menu at the add tile, at once returning (AddMenu.cpp). */
    void showAddMenu();
    /** Appends the types under their family headers (those of no family under "OTHER"); the
        item of the type at position i gets the id firstId + i. */
    static void addDeviceTypesByFamily (juce::PopupMenu& menu, const juce::StringArray& types, int firstId);
    /** The add menu of the chain shown: its addable types (kept in `types`) by family, the
        hosted effect plug-ins `addablePlugins` names (on chains that host plug-ins: not the
        master, not a rack's chain), then the arpeggiator and the instruments where the chain
        may hold them. */
    juce::PopupMenu buildAddMenu (juce::StringArray& types) const;
    /** The add menu's id of the plug-in at position i of `addablePlugins`: pluginItemBase + i. */
    static constexpr int pluginItemBase = 100000;
    /** Whether the chain shown takes hosted plug-ins (tracks, buses and returns do). */
    bool chainHostsPlugins() const;
    /** The add menu's answer for the types it was built with: it holds the view weakly, so a
        pick after the view went does nothing. */
    std::function<void (int)> addMenuAnswer (const juce::StringArray& types);

    //==============================================================================
    // Rebuild and sync (DeviceChainViewRebuild.cpp)

    /** The look with the entries already read and the current spectrum: rebuilds when the
        chain's structure or the hosted plug-ins changed, else writes values into the boxes
        (which repaint what changed in them); the whole view is repainted after a rebuild or
        when `repaintView` asks it. */
    void syncFromChain (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum, bool repaintView = true);
    /** Tears the strip down and builds it again. */
    void rebuild (const juce::Array<juce::var>& entries, const juce::Array<float>& spectrum);
    /** The entry (or return entry) of the occurrence-th device of the type; void for none. */
    static juce::var findEntry (const juce::Array<juce::var>& entries, const juce::String& type, int occurrence);
    /** The device keys of a chain, in chain order: "gain" adds none, a "send_return" its
        return devices, every other entry its type. */
    static juce::StringArray entryTypes (const juce::Array<juce::var>& entries);
    /** The structure of a chain, values left out ("gain.eq.saturation:mb."). */
    static juce::String chainSig (const juce::Array<juce::var>& entries);
    /** The structure of the hosted plug-ins (index, name, kind, quarantine, a rack's shape). */
    static juce::String hostedSig (const juce::Array<juce::var>& hosted);
    /** The fold key of a box: the chain key, "|", a name, "#" and a number. */
    juce::String foldKey (const juce::String& name, int number) const;
    /** Moves the selection with a chain that gained or lost one device since the last rebuild. */
    void rekeySelectionForChain (const juce::StringArray& newTypes);
    void ensureEqBox();
    void ensureDynEqBox();

    // The EQ bank and the dynamic EQ (EqBankBox.cpp, DynEqBox.cpp): every "eq" entry is one
    // band of the bank, every "dynamic_eq" entry one band of the dynamic EQ.

    /** Adds one band to the bank after its last EQ-family entry, unless refused or full. */
    void eqAdd (double freqHz, double gainDb, double q);
    /** Moves one band; commit false while dragging, true at the drag's end. */
    void eqMove (int occurrence, double freqHz, double gainDb, bool commit);
    void removeEqBand (int occurrence);
    void setEqShape (int occurrence, const juce::String& shape);
    /** Removes every "eq" entry (tilts and match EQs stay) as one step. */
    void removeAllEq();
    /** Adds one dynamic-EQ band at the end of the chain, unless refused or six are there. */
    void dynEqAdd (double freqHz);
    void removeAllDynEq();
    /** Flips a fold key: true when the box is now folded (a zoom view records the key and
        answers false). */
    bool toggleFoldKey (const juce::String& key);
    /** The narrow strip of a folded box: a lip in the track colour and the title upwards. */
    void paintFoldedStrip (juce::Graphics&, juce::Rectangle<int> bounds, const juce::String& title, bool lit) const;

    //==============================================================================
    // Layout, gutter meters and taps (DeviceChainViewLayout.cpp)

    /** Sizes and places the boxes, the gutter meters and the add tile in the strip. */
    void layoutStrip();
    /** Builds the gutter meters anew from the boxes' taps. */
    void layOutGutterMeters();
    /** The engine stage a box of the strip ends on; -1 for none. */
    int boxTap (const juce::Component* box) const;
    /** The index of the last engine chain entry of that type; -1 for none. */
    int lastEntryOfType (const juce::String& type) const;
    /** The taps of the strip's boxes ("3,3=,-1,"): the gutters are laid out again when it changes. */
    juce::String currentGutterTapSig() const;
    /** Moves a box while it is dragged along the strip (its left edge to strip x) and moves
        the drop mark with it (DeviceChainViewReorder.cpp). */
    void reorderDrag (juce::Component& box, int x);
    /** Ends the reorder of the box dragged last: the chain takes the order the boxes now
        stand in, each moved device running before or after the hosted plug-ins by where it
        landed; a drop that changes nothing only snaps the box back. */
    void reorderDrop();
    /** Ends the reorder drag of that box. */
    void reorderDrop (juce::Component& box);
    /** x of the drop mark for the dragged box in strip coordinates; -1 for none. */
    int reorderMarkFor (const juce::Component& box) const;
    /** Rewrites the chain's entries in the order of the device tokens given ("comp#1", or a
        bare type for all of it) and commits it; entries no token names keep their neighbour. */
    void applyOrder (const juce::StringArray& order);
    /** Starts the drag of a box out of the view once the mouse has left it vertically by more
        than 12 px (its "peldevice:" description); true when one started. */
    /** The picture that follows the pointer while a device box is dragged out: its name. */
    static juce::Image dragImageFor (const juce::String& label);
    bool maybeStartCrossDrag (juce::Component& box, const juce::MouseEvent&, const juce::String& type, int occurrence,
                              const juce::String& label = {});
    /** The box a reorder drag moves; null outside one. */
    juce::Component::SafePointer<juce::Component> reorderBox;
    /** The modulation menu of a device box (counted in `lfoMenuRequests`). */
    void showLfoMenu (DeviceBox& box);
    /** Gives every direct text-button child of the component the glass look, unless it is
        marked "noBorder", "well" or "glass" already (FocusConsole.cpp). */
    static void glassKeysOn (juce::Component& box);
    /** One extra control of a console row and its width; an extra whose component carries
        the property "channelDots" is the channel control. */
    using ConsoleExtra = std::pair<juce::Component*, int>;
    /** The tooltip of a knob that has none: its name, a line break, its range with one
        decimal and the drag hint. */
    static juce::String knobTooltip (const juce::String& name, const juce::Slider& knob);
    /** Centres a zoomed box's console in `area`: one column per slider, then the channel
        control and the extras, with captions under the sliders (FocusConsole.cpp). */
    static void layoutFocusConsole (ConsolePanel& panel, juce::Rectangle<int> area, const juce::Array<juce::Slider*>& sliders,
                                    const juce::Array<juce::Label*>& labels, const juce::StringArray& names,
                                    const std::vector<ConsoleExtra>& extras);
    /** The engine's stage number of a chain entry index; 0 for none or outside the table. */
    int stageOfEntry (int index) const;

    //==============================================================================
    // Selection (DeviceChainViewSelection.cpp)

    /** The key of a box of the strip; false for a component that is none. */
    bool keyForBox (const juce::Component* box, SelKey& key) const;
    /** The place in `stripOrder` of the box of that key; -1 for none. */
    int indexInDisplayOrder (const SelKey& key) const;
    /** The click rule: plain, Ctrl (toggle) and Shift (range from the anchor). */
    void selectKey (const SelKey& key, juce::ModifierKeys mods);
    /** The selection after device `occurrence` of `type` left the chain. */
    void applyRemovalToSelection (const juce::String& type, int occurrence);
    /** The selection after a device of `type` went in at `occurrence`. */
    void applyInsertionToSelection (const juce::String& type, int occurrence);
    /** Gives a box's remove button its glyph and, when it has none, the removal tooltip. */
    static void styleHeaderX (juce::TextButton& button);
    /** The remove button's tooltip, with the undo key press as this system writes it. */
    static juce::String removeTooltip();

    /** The caption under a console column: the label in upper case, " · " and the unit its
        key names, unless the label already holds it. */
    static juce::String consoleCaption (const juce::String& label, const juce::String& key);
    /** Paints the smoked-glass plate of the console and the knob block. */
    static void consoleGlass (juce::Graphics&, juce::Rectangle<float>);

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
        step when `commit`, else live), then reports the removal; true when the chain allowed
        it and held that device. */
    bool removeDevice (const juce::String& type, int occurrence, bool commit);
    /** Takes the devices of `type` out one after another, each occurrence counted on the chain
        the removals before it left, and commits the chain once: what is reported is what
        removeDevice with `commit` reports for each of them in turn (each removal's report,
        the device order after it), and each removal's follow-up (onDeviceRemoved) runs in
        that turn, once the chain they all left is committed. One flag per occurrence: that
        device was there and went. */
    std::vector<bool> removeDevices (const juce::String& type, const std::vector<int>& occurrences, bool commit);
    static juce::String setStemWidthUrl (const juce::String& prefix, double width);
    /** The stem width report of a width entry: its "width" (1 when missing) and its
        stereoize query. */
    static juce::String setStemWidthUrl (const juce::String& prefix, const juce::var& entry);
    /** Reports the chain's device order. */
    void postOrder();
    /** Reports a device order already written as its query ("order=…&after=…"). */
    void postOrder (const juce::String& orderQuery);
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
                                      const DeviceChain& chain);


    //==============================================================================
    // Members, in the order the view keeps them. The callbacks are filled by the window
    // (a zoom view gets only some of them).

    using Text = juce::String;

    std::function<void (const Text& target, double centre, double depth)> onAddModifier;
    std::function<void (const Text& target)> onClearModifier;
    std::function<void (const Text& target, const juce::var& settings)> onPushModifier;
    /** A built-in device (type, occurrence) left the chain shown. */
    std::function<void (const Text&, int)> onDeviceRemoved;
    /** The chain's modulators (a list of objects with "target"). */
    std::function<juce::var()> chainModifiers;
    std::function<bool()> transportPlaying;
    std::function<double()> currentBpm;
    std::function<double()> playheadTime;
    /** The bar and beat at a time in seconds. */
    std::function<std::pair<int, double> (double)> barBeatOf;

    /** The note of the last paste: empty when everything was pasted. */
    Text lastPasteNote;

    /** A line for the status bar. */
    std::function<void (const Text&)> onStatus;
    /** The window's refusal of any device change on the chain shown; empty allows. */
    std::function<Text()> addRefusal;
    /** The colour of a chain key's track. */
    std::function<juce::Colour (const Text&)> trackColour;
    /** The key sources a side-chain menu lists for the own track. */
    std::function<juce::StringArray (const Text&)> keySourceNames;
    std::function<void (const Text& stem, const Text& key)> onDuckKey;
    std::function<void (const Text& track, const Text& key)> onFilterKey;
    /** Hands the assistant a brief. */
    std::function<void (const Text&)> onAskAgent;
    /** The id of the track shown ("master" for the master). */
    std::function<Text()> hostTrackId;
    /** The name of the track shown, for the assistant's glow on the EQ bank's bands. */
    std::function<Text()> currentTrackName;
    std::function<void()> onUndoAgent;

    std::vector<devicegraphs::EqGraph::RefBand> referenceBands;
    Text referenceName;

    std::function<void (const Text&, int)> onOpenZoom;
    /** Closes the zoom view (its close button, a double click). */
    std::function<void()> onCollapse;
    std::function<void (const Text&, int)> onDeviceAdded;
    std::function<void (const Text&)> onAddPlugin;
    /** The hosted effect plug-ins the add menu offers, by name (scanned and not quarantined). */
    std::function<juce::StringArray()> addablePlugins;
    /** The hosted plug-ins of the track shown (objects of "index", "name", "kind" ...). */
    std::function<juce::Array<juce::var>()> hostedPlugins;
    std::function<bool()> isAudioTrackChain;
    std::function<void (const Text&)> onAddInstrument;
    std::function<void (const Text&, double, bool)> onArpParam;
    std::function<void (const Text&)> onAddArp;
    std::function<void (const Text&, double, bool)> onSamplerParam;
    std::function<void (const Text& path)> onLoadInstrumentSample;
    std::function<void()> onChooseSample;
    std::function<void (int note, const Text& path)> onPadSample;
    std::function<void (int note)> onAuditionNote;
    std::function<void (int note)> onRemovePad;
    std::function<void (int plugin)> onOpenPluginEditor;
    /** Removes the hosted plug-in at that index (with its name when known) from the track
        whose chain is shown. */
    std::function<void (int, const Text&)> onRemovePlugin;
    /** Switches a hosted plug-in (index, on, as part of a group switch). */
    std::function<void (int, bool, bool)> onPluginPower;
    /** Begins a new undo transaction of that name (one per gesture). */
    std::function<void (const Text&)> onBeginUndo;
    std::function<juce::var (int plugin)> pluginPrograms;
    std::function<void (int plugin, int program)> onSetPluginProgram;
    std::function<juce::var (int plugin)> pluginSidechain;
    std::function<void (int plugin, const Text& source)> onSetPluginSidechain;
    std::function<juce::Image (const Text& name)> pluginPreview;
    std::function<void (int plugin, const Text& name)> onRequestPreview;
    std::function<void (int plugin, const Text& name)> onRefreshPreview;
    std::function<void (bool parallel)> onWrapInRack;
    std::function<void()> onGroupSelected;
    std::function<void (int plugin)> onUngroupRack;
    std::function<void (int plugin, const Text& command, const juce::var& args)> onRackCommand;
    std::function<void (int plugin, int macro)> onArmRackMacro;
    std::function<void (int plugin, int chain, int slot)> onOpenRackPlugin;
    std::function<void (int plugin, int chain, const Text& type, int occurrence)> onOpenRackDevice;
    /** Told (node id, parameter path) on every edit, for macro learning. */
    std::function<void (const Text&, const Text&)> onParamTouched;
    std::function<void (const Text&)> onDropRack;
    std::function<void (const Text& name)> onTrustPlugin;
    std::function<void (const Text& name)> onQuarantinePlugin;
    std::function<void (const Text& target)> onMidiLearn;
    std::function<void (const Text& target)> onMidiUnmap;

    LockVeil veil;
    bool wasFeeding = true;
    /** The output meter shows only its card (a hosted effect stands in the strip). */
    bool outputMeterOff = false;
    /** Smoothed output peak left, peak right, RMS left, RMS right (dB). */
    float outLevels[4] { -100.0f, -100.0f, -100.0f, -100.0f };
    float outHeldDb = -100.0f;
    juce::uint32 outHeldAtMs = 0, outClipAtMs = 0, outLastTickMs = 0;
    /** What the output meter showed at its last repaint, in the meter's steps; -1 owes one. */
    juce::int64 outMeterPainted = -1;
    bool hasModTargets = false;
    int feedCount = 0;
    /** The gutter taps at the last gutter layout. */
    Text gutterTapSig;
    Text dropPlacement;
    bool dropPlacementSet = false;

    // The faces' view choices, seeded and mirrored by the window.
    bool compScope = false;   std::function<void (bool)> onCompScope;
    bool gateTape = false;    std::function<void (bool)> onGateTape;
    bool mbTapes = false;     std::function<void (bool)> onMbTapes;
    int spectrogramPicture = 0, spectrogramUnder = 1;
    bool spectrogramFull = false;
    std::function<void (const Text&, int)> onSpectrogramView;
    int widthScope = 0;       std::function<void (int)> onWidthScope;
    bool satCards = false;    std::function<void (bool)> onSatCards;
    bool satTape = false;     std::function<void (bool)> onSatTape;
    bool revTape = false;     std::function<void (bool)> onRevTape;
    bool delayTape = false;   std::function<void (bool)> onDelayTape;
    bool irPrint = false;     std::function<void (bool)> onIrPrint;
    bool ottTapes = false;    std::function<void (bool)> onOttTapes;
    bool clipScope = false;   std::function<void (bool)> onClipScope;
    bool odScope = false;     std::function<void (bool)> onOdScope;

    // The face view setters (FaceViewFlags.cpp): each stores its switch and hands it to every
    // face of the matching type that exists now; faces built later take it from the switch.
    void setCompScope (bool on);
    void setGateTape (bool on);
    void setMbTapes (bool on);
    /** Reaches only saturation boxes built for a multiband entry. */
    void setSatCards (bool on);
    /** Reaches only saturation boxes built for a single-band entry. */
    void setSatTape (bool on);
    void setClipScope (bool on);
    void setOdScope (bool on);
    void setRevTape (bool on);
    void setDelayTape (bool on);
    /** Repaints every convolution face whose print changed. */
    void setIrPrint (bool on);
    /** Stores the mode as given; the width faces take it clamped to 0..2. */
    void setWidthScope (int mode);
    /** Stores the three values as given; the spectrogram faces take them normalised. */
    void setSpectrogramView (int picture, int under, bool full);

    juce::Viewport viewport;
    /** The output meter column. */
    juce::Rectangle<int> meterArea;
    ReorderStrip strip;
    juce::OwnedArray<BoundaryMeter> gutterMeters;
    /** The meter in the gutter left of each box of `stripOrder`, or null. */
    std::vector<BoundaryMeter*> gutterSlots;
    juce::OwnedArray<DeviceBox> deviceBoxes;
    juce::OwnedArray<PluginBox> pluginBoxes;
    /** The hosted plug-ins taken at the last rebuild. */
    juce::Array<juce::var> pluginItems;
    std::unique_ptr<EqCurveBox> eqBox;
    std::unique_ptr<DynEqBox> dynEqBox;
    /** Every shown box, left to right. */
    std::vector<juce::Component*> stripOrder;
    /** Each chain box's placement token (the item id of the plug-in it runs after). */
    std::map<juce::Component*, Text> boxAfter;
    SelKey anchor;
    bool anchorValid = false;
    AddTile addTile { *this };
    juce::TextButton closeButton { juce::String::fromUTF8 ("\xc3\x97") };
    /** The device type a zoom view shows; empty in the main view. */
    Text expandedType;
    /** The occurrence a zoom view shows; -1 shows every device of the type. */
    int expandedOccurrence = -1;
    /** The structure of the chain and hosted plug-ins at the last rebuild; empty forces one. */
    Text lastSignature;
    /** The device keys of the chain of the last rebuild. */
    juce::StringArray lastEntryTypes;
    bool dragHover = false;
    juce::Array<float> liveSpectrum;
    int tickCount = 0;
    /** Ticks that went past the quiet check (a reading for tests and the benchmark). */
    int fullTicks = 0;
    TimerPace pace { *this, 60, 10, 1000 };
    /** Whether the last tick found nothing moving (the half-second resync aside). */
    bool tickQuiet = false;
    void tickOnce();
    int lastChainSerial = -1;
    TouchWatch touchWatch { *this };
    int lastTwinTouch = -1;
    int resyncCount = 0;
    juce::Array<juce::var> liveEntries;
    /** The view took the selection. */
    std::function<void()> onSelectDevice;
    /** Modulation menus asked for (the menu itself comes with the modulator editor). */
    int lfoMenuRequests = 0;

    bool isZoomView() const noexcept                    { return expandedType.isNotEmpty(); }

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
    /** Reports one entry put into the chain: a strip width as the stem's width, any other
        entry as an added device with its settings. */
    void reportAddedEntry (const juce::String& prefix, const juce::String& type, int occurrence, const juce::var& entry);
    /** Takes every entry of a bank's type ("eq", "dynamic_eq") out of the chain as one step,
        hides its box and reports each removal from the last down. */
    void removeWholeBank (const juce::String& type);
    /** The entry of each open gesture as it was before the gesture's first write, by key. */
    std::map<juce::String, juce::var> gestureBaselines;
    bool isGestureOpen (const juce::String& key) const;
    /** Completes the waiting Q change of the EQ bank or the dynamic EQ, when one waits. */
    void completeWaitingQ (bool dynamicEq);
    /** The entry an edit compares with (see gestureBaselines), keeping the map in step. */
    juce::var gestureBaseline (const juce::String& gesture, bool wasOpen, bool commit, const juce::var& before);

    JUCE_DECLARE_NON_COPYABLE (DeviceChainView)
};

/** The description of a device box dragged out of a chain view: "peldevice:", the type, ":"
    and the occurrence (-1 for a whole bank), then "|" and the chain key unless it is empty. */
juce::String deviceDragPayload (const juce::String& type, int occurrence, const juce::String& chainKey);
