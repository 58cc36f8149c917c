#pragma once

#include "daw/core/SessionHost.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; class DeviceChainPlugin; class Plugin; class PluginList; class Track; }

namespace dawcore
{
    class TrackIndex;

    /** The device chains of the session's channels, found from the edit alone: a channel's
        chain node by its id, the ids that carry one, the refusals that read the edit, and the
        bookkeeping a change of a chain's placements owes the brain and the views. The ids are
        those of the track index ("Vox", "bus:Drums", "return:A"), "master" for the master's
        chain and "rack:<rack>#<chain>" for a rack chain's own. Message thread. */
    namespace devices
    {
        /** The chain node of the channel the id names: the first device chain plug-in of its
            track (of the master's plug-ins for "master", the rack chain's own for a rack
            chain id); null when none or without an edit. */
        tracktion::engine::DeviceChainPlugin* chainNode (const TrackIndex&, const juce::String& id);

        /** The ids of the channels that carry a chain node, in name order. */
        juce::StringArray chainChannelIds (const TrackIndex&);

        /** The first 16 of chainChannelIds, joined by ", ". */
        juce::String chainChannelNames (const TrackIndex&);

        /** "there is no channel named '<track>' (channels: <the channels with a chain>)". */
        juce::String noChainChannelText (const TrackIndex&, const juce::String& track);

        /** The frozen refusal of the track of that exact name for `what` it would get; empty
            when it is not frozen or there is no such track. */
        juce::String frozenRefusal (const TrackIndex&, const juce::String& id, const juce::String& what);

        /** The plug-in at that index of the track's list when the node's chain may be cut
            there (a hosted effect or a rack); null otherwise. */
        tracktion::engine::Plugin* chainBreakAt (tracktion::engine::Track* track, tracktion::engine::DeviceChainPlugin& node,
                                                 int index);

        /** Before the hosted plug-in `moving` moves: the chain's devices placed after it follow
            the nearest hosted effect or effect rack before it (between the chain plug-in and
            it), or lose their placement when there is none; one undoable chain step. True when
            a device was placed afresh. */
        bool rehomeFollowers (tracktion::engine::PluginList& list, tracktion::engine::DeviceChainPlugin& node,
                              tracktion::engine::Plugin& moving);

        /** The co-edit that tells the brain the device order of the channel's chain. */
        juce::String orderCoedit (const tracktion::engine::DeviceChainPlugin& node, const juce::String& channel);

        /** Tells the brain the device order of a track's chain (its first chain plug-in) as the
            user's co-edit, under the track's name, the id the brain keeps its stem by; a chain
            that is no track's own (a rack chain's, the master's) tells nothing. */
        void tellOrder (tracktion::engine::DeviceChainPlugin& node, SessionHost& host);

        /** Brings the chain tails of the track's first chain plug-in in step with its list
            (rewrite: placements re-pointed and tails added or removed): a rewritten chain that
            does not report itself tells the host its device order, and any change tells the
            host the track's devices changed. */
        void syncChainTails (tracktion::engine::Track& track, bool rewrite, SessionHost& host);

        /** syncChainTails on every audio track of the edit, in track order. */
        void syncAllChainTails (tracktion::engine::Edit& edit, bool rewrite, SessionHost& host);

        /** The words of one key command's refusals of a trigger. */
        struct KeyWords
        {
            juce::String prefix;    // "duck.set_key: "
            juce::String selfKey;   // the refusal of a channel keyed from itself
            juce::String device;    // "Duck", "Auto Filter"
            juce::String type;      // "duck", "auto_filter"
        };

        /** The refusal of `key` as the trigger of `channel`'s device (whose chain is `node`):
            itself, a bus or a return, no track, a loop of triggers however long (followed 64
            triggers back), or another trigger its other keyed device has; empty when it may
            key it. */
        juce::String triggerRefusal (const TrackIndex&, tracktion::engine::DeviceChainPlugin& node, const juce::String& channel,
                                     const juce::String& key, const KeyWords& words);

        /** Points every keyed chain's sidechain at the track of its trigger (or clears it),
            the master's excepted. */
        void wireSidechains (const TrackIndex&);
    }
}
