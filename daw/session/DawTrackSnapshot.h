#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <map>
#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
class Plugin;
class RackType;
class Track;
}

namespace dawsession
{
    /** A value copy of one audio track: all it takes to build the same track again, in
        the same edit or another, without pointing into the source. Copies share the trees
        and objects inside; nothing alters them in place (every tree is deep-copied and
        every chain object cloned before a change). */
    struct TrackSnapshot
    {
        struct Slot
        {
            /** The slot's position in the track's launcher slot list. */
            int index = 0;
            /** A deep copy of the slot's clip. */
            juce::ValueTree clip;
        };

        struct SendCopy
        {
            /** A deep copy of the aux send's state. */
            juce::ValueTree state;
            /** The return the send's bus feeds. */
            juce::String returnId;
            /** The send stood before the volume plug-in. */
            bool preFader = false;
        };

        struct CurvePoint
        {
            double timeSeconds = 0.0;
            float value = 0.0f;
            /** The shape of the segment after the point. */
            float curve = 0.0f;
        };

        /** The name when taken (restoreTrack takes the new name as an argument). */
        juce::String name;
        /** Deep copies of the arrangement clips, in the track's clip order. */
        juce::Array<juce::ValueTree> clips;
        float volumeDb = 0.0f;
        float pan = 0.0f;
        /** Fully transparent reads as no colour. */
        juce::Colour colour { 0u };
        /** Deep copies of the other plug-ins (hosted, instruments, racks, the workstation's
            instruments and devices), in list order. */
        juce::Array<juce::ValueTree> pluginStates;
        /** Rack type id as text → a copy of the rack type's whole state, for every rack
            type an instance on the track uses. */
        std::map<juce::String, juce::ValueTree> racks;
        /** A clone of the device chain's description; void without one. */
        juce::var chain;
        /** "midi" or "audio". */
        juce::String kind;
        std::vector<Slot> slots;
        bool muted = false;
        bool soloed = false;
        bool keepsLatency = true;
        /** The device chain's automation lanes, every point. */
        juce::var lanes;
        juce::var modifiers;
        double trackDelayMs = 0.0;
        /** The stored output text. */
        juce::String outputTarget;
        std::vector<CurvePoint> panCurve;
        std::vector<CurvePoint> volumeCurve;
        /** The aux sends that feed an existing return. */
        std::vector<SendCopy> sends;
        /** How many of pluginStates stood before the device chain, so that a restore puts
            them back on the same side of it; -1 when not known (a track without a chain, a
            record filled by hand): arpeggiators and instruments then go before the chain
            and everything else after it. */
        int pluginsBeforeChain = -1;
    };

    /** Takes the snapshot; flushes the state of every plug-in and rack type it copies and
        changes nothing else. Opens no undo transaction. */
    TrackSnapshot snapshotTrack (tracktion::engine::AudioTrack&);

    /** Takes the track's device chain into the snapshot: its description and where it stands
        among the plug-ins taken so far, with its automation lanes and modifiers when
        `withLanes` is set. */
    void snapshotChain (TrackSnapshot&, tracktion::engine::DeviceChainPlugin&, bool withLanes);

    /** Builds a new track named exactly `name` from the snapshot, with new ids for every
        clip, plug-in, send and rack type (two instances of one rack share one new rack
        type with a unique name), right after insertAfter when given. chainOut receives
        the new track's device chain (also when nothing was added); pluginIdMap becomes
        old plug-in id → new plug-in id. Null when no track could be added. Its changes
        belong to the caller's undo transaction. */
    tracktion::engine::AudioTrack* restoreTrack (tracktion::engine::Edit&, const TrackSnapshot&, const juce::String& name,
                                                 tracktion::engine::AudioTrack* insertAfter,
                                                 tracktion::engine::DeviceChainPlugin** chainOut,
                                                 std::map<juce::String, juce::String>* pluginIdMap);

    /** The rack types the track's rack instances use, each once, in list order. */
    juce::Array<juce::ReferenceCountedObjectPtr<tracktion::engine::RackType>> racksOnTrack (tracktion::engine::Track&);

    /** Removes every rack type of the list that no rack instance in the edit uses any more;
        answers how many went. */
    int dropUnplacedRacks (tracktion::engine::Edit&,
                           const juce::Array<juce::ReferenceCountedObjectPtr<tracktion::engine::RackType>>&);

    /** A plug-in the workstation puts on a track by itself: volume and pan, the level
        meter, the device chain and a chain tail. */
    bool isTrackBuiltInPlugin (tracktion::engine::Plugin&);
}
