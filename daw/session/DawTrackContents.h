#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
class Plugin;
class PluginList;
class RackType;
}

/** What stands where in a track's plug-in list: arpeggiators, the instrument, the device
    chain, hosted plug-ins and racks (each possibly followed by a chain tail), pre-fader
    sends, volume and pan, the meter. Removing plug-ins with the rack types nothing uses
    any more, and the chain tails that run parts of the chain after hosted plug-ins.
    Message thread; each runs inside the caller's undo transaction. */
namespace dawsession
{
    /** Where an instrument goes: the number of arpeggiators at the very front. */
    int instrumentSlot (tracktion::engine::AudioTrack&);
    /** Where a hosted plug-in or rack goes: before the first volume plug-in or meter and
        the sends directly in front of it; -1 when the list has neither. */
    int hostedInsertIndex (tracktion::engine::AudioTrack&);
    /** A plug-in after the head that the chain can be cut at: a hosted effect, or a rack
        that is not a drum rack (also one without a rack type). */
    bool isChainBreakPlugin (tracktion::engine::PluginList&, tracktion::engine::Plugin*, int headIndex);
    /** The hosted run: the list indices, in list order, of the hosted plug-ins that are not
        instruments and of the rack instances. */
    juce::Array<int> hostedRunIndices (tracktion::engine::PluginList&);
    /** The hosted run of the track's plug-in list. */
    juce::Array<int> hostedRunIndices (tracktion::engine::AudioTrack&);

    /** A rack instance on an audio track or the master list uses the rack type. */
    bool rackTypeStillPlaced (tracktion::engine::Edit&, const tracktion::engine::RackType&);
    /** rackTypeStillPlaced, or a rack instance inside another rack type uses it. */
    bool rackIsPlaced (tracktion::engine::Edit&, const tracktion::engine::RackType&);

    /** Removes the plug-in and, for a rack, its rack type once no track or the master uses
        it; true when a rack type went with it. */
    bool removeTrackPlugin (tracktion::engine::Edit&, tracktion::engine::Plugin&);
    /** removeTrackPlugin for an instrument; nothing for null. */
    void removeTrackInstrument (tracktion::engine::Edit&, tracktion::engine::Plugin*);

    /** What syncChainTails changed. */
    struct ChainTailSync
    {
        bool tailsChanged = false;
        bool chainChanged = false;
    };

    /** Keeps the chain tails, the head's parts and its "after" tokens in step with the list.
        Without rewrite only the parts and the tails' part numbers are worked out again;
        with it, stale anchors move to the nearest break before their old tail (or back to
        the head), and tails are added, moved behind their plug-in and removed. At most
        fifteen parts. */
    ChainTailSync syncChainTails (tracktion::engine::PluginList&, tracktion::engine::DeviceChainPlugin* head, bool rewrite);
}
