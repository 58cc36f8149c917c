#pragma once

#include "engine/io/JsonWriter.h"

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
}

/** The track records of the edit snapshot, kept from one snapshot to the next while
    nothing they read changed, with the one-line text of each of their values.

    What a record reads is stamped three ways:
    - the track's own tree: any property or child changed anywhere under the track's state
      counts for that track alone, except a change to the track's own properties other than
      those only its record reads (mute, solo, colour), which counts for all;
    - the rest of the edit's tree (the track list, folders, tempo, racks, inputs, any other
      track's name): any change there counts for every record, but for the transport's
      state (the playhead is written there while playing), which no record reads;
    - what no tree holds: the record's place, its live chain, the chain's revision and its
      engine's hand-overs, the selection's clip on this track and its implicit arm, the
      track's inputs, arm and freeze owner (the inputs from a summary made once per
      snapshot), every plug-in's count of moved values (and the values a modifier moves),
      program and latency (read again only once the count of the track's plug-in list
      moved, but for hosted plug-ins and modified values, read every time), the chain's
      lanes, held targets and modifiers, the plug-in guard's list, the lost files, the
      return ids and the output devices: read again for every snapshot and compared.
    The chain's device rows take their live levels afresh, a kept row (with its text) staying
    while its levels are the same; the chain's other keys are the kept record's; the
    launcher slots (their play states) are written afresh into every record; the rest is
    the kept record's. The snapshot's undo part is kept while the undo manager announces no
    change. A record built afresh is the same object, byte for byte, as one built from
    nothing. Message thread only. */
namespace snapshotcache
{
    /** The inputs of every track as the edit has them now, read in one walk of its inputs for
        a whole snapshot: for each input feeding a track, in the inputs' order, its place, name,
        kind and monitoring, and the feed's lane, arm and monitoring. What a record says of its
        inputs, arms and monitoring is read from these alone. */
    class InputSummary
    {
    public:
        explicit InputSummary (tracktion::engine::Edit&);

        /** The track's part, empty when no input feeds it. */
        const std::string& of (const tracktion::engine::AudioTrack&) const;

    private:
        std::unordered_map<juce::uint64, std::string> perTrack;
        std::string none;
    };

    /** The plug-in part of each track's context as last read, kept while the count of its
        plug-in list stands (and none of its plug-ins is hosted or has a value a modifier
        moves, which move without that count). */
    class PluginParts
    {
    public:
        /** The part of the track's context its plug-ins write, as it would be read now. */
        const std::string& of (tracktion::engine::AudioTrack&);
        void clear()    { parts.clear(); }

    private:
        struct Part
        {
            const void* list = nullptr;
            juce::uint32 stamp = 0;
            bool stands = false;
            std::string text;
        };

        std::unordered_map<juce::int64, Part> parts;
    };

    /** The context of one track's record that no tree holds, compared as text; its plug-in
        part from `plugins` when given. */
    std::string recordContext (tracktion::engine::AudioTrack& track, int index,
                               tracktion::engine::DeviceChainPlugin* chain,
                               const void* selectedClipHere, bool implicitArm, const InputSummary& inputs,
                               PluginParts* plugins = nullptr);

    class RecordCache : private juce::ValueTree::Listener
    {
    public:
        RecordCache() = default;
        ~RecordCache() override;

        /** Starts a snapshot of the edit: watches its tree (again, when it is another edit's)
            and drops every record when the edit-wide stamp or one of the given lists moved. */
        void begin (tracktion::engine::Edit& edit, const std::map<int, juce::String>& returnIds,
                    const juce::StringArray& quarantine, const juce::StringArray& lostFiles);

        /** The kept record of the track with its live keys written afresh, or void when the
            record must be built. */
        juce::var find (tracktion::engine::AudioTrack& track, const std::string& context,
                        tracktion::engine::DeviceChainPlugin* chain, int& selectedClipIndex);

        /** The track's stamp, read before its record is built. */
        juce::uint64 stampOf (tracktion::engine::AudioTrack& track) const;

        /** Keeps a record just built from the tree as it was at `stamp`; chainKeys are the
            names the chain wrote into it. Answers the record to list: the same properties,
            carrying the texts of its values. */
        juce::var store (tracktion::engine::AudioTrack& track, juce::uint64 stamp, std::string context,
                         const juce::var& record, const juce::Array<juce::Identifier>& chainKeys,
                         int selectedClipIndex);

        /** The snapshot's "undo" part: the one kept while the undo manager announced no
            change and its newest step, which may be renamed without one, is the same; else
            made again by `make` and kept. */
        juce::var undoPart (tracktion::engine::Edit& edit, const std::function<juce::var()>& make);

        /** Drops every kept record and stops watching. */
        void clear();

        int recordsBuilt = 0, recordsKept = 0;

        /** The plug-in parts of the records' contexts. */
        PluginParts plugins;

    private:
        struct Entry
        {
            const void* track = nullptr;
            juce::uint64 stamp = 0;
            std::string context;
            juce::NamedValueSet properties;
            std::shared_ptr<const tracktion::engine::json::WrittenValues> texts;
            juce::Array<juce::Identifier> chainKeys;
            bool slots = false;
            int selectedClipIndex = -1;
        };

        juce::ValueTree watched;
        const void* watchedEdit = nullptr;
        juce::uint64 editStamp = 0, editStampSeen = 0;
        std::unordered_map<juce::int64, juce::uint64> trackStamps;
        std::unordered_map<juce::int64, Entry> entries;
        std::map<int, juce::String> returnIdsSeen;
        juce::StringArray quarantineSeen, lostFilesSeen;
        juce::String outputDevicesSeen;

        /** Hears the undo manager's change messages (sent on every step done, undone, redone or
            cleared), which the snapshot delivers before reading it. */
        struct UndoWatch : juce::ChangeListener
        {
            juce::WeakReference<tracktion::engine::Edit> edit;
            juce::UndoManager* undo = nullptr;
            bool moved = true;
            juce::var kept;
            juce::String keptNewest;

            void changeListenerCallback (juce::ChangeBroadcaster*) override   { moved = true; }
            void stop();
        };

        UndoWatch undoWatch;

        juce::uint64 trackStamp (juce::int64 id) const;
        void changedUnder (const juce::ValueTree& tree, const juce::Identifier* ownProperty);

        void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier&) override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override;
        void valueTreeRedirected (juce::ValueTree&) override;
    };
}
