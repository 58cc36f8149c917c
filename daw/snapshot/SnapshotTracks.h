#pragma once

#include "daw/snapshot/SnapshotSelection.h"

#include <juce_core/juce_core.h>

#include <map>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
}

namespace snapshotcache
{
class RecordCache;
}

namespace editsnapshot
{
    /** The live built-in device-chain plug-ins of the window, keyed by track name. */
    using LiveChainMap = std::map<juce::String, tracktion::engine::DeviceChainPlugin*>;

    /** What the track walk of a snapshot gives back: the "tracks" array and where the
        selection's clip was met (empty name and -1 when it was not). */
    struct TrackWalk
    {
        juce::var tracks;
        juce::String selectedClipTrack;
        int selectedClipIndex = -1;
    };

    /** The live chain plug-in the map holds under the exact name; null without a map. */
    tracktion::engine::DeviceChainPlugin* liveChainFor (const LiveChainMap* liveChains, const juce::String& name);

    /** Rounds to the given number of decimals with halves to the even neighbour: the value
        is scaled in single precision, rounded, and divided in double precision. */
    double roundEven (float value, int decimals);

    /** "pan" (to 0.001) and "pan_shown" from the track's volume-and-pan plug-in, when it has one. */
    void panInto (juce::DynamicObject& record, tracktion::engine::AudioTrack& track);

    /** "delay_ms": the track delay of the first device-chain plug-in in the track's list,
        to 0.01 ms, when it exceeds 0.005 ms in size. */
    void trackDelayInto (juce::DynamicObject& record, tracktion::engine::AudioTrack& track);

    /** Writes one record per audio track of the edit (returns and the null sink left out),
        each with its clips, in edit order.
        @param liveChains      the window's live chain plug-ins, may be null
        @param selection       the window's selection; its clip and implicit-arm track are read
        @param returnIdsByBus  return id by aux bus number (dawsession::returnIdsByBus)
        @param quarantine      the plug-in guard's quarantined plug-in names
        @param kept            the records kept from earlier snapshots of this edit, reused
                               where nothing they read changed; null builds every record */
    TrackWalk writeTracks (tracktion::engine::Edit& edit,
                           const LiveChainMap* liveChains,
                           const Selection& selection,
                           const std::map<int, juce::String>& returnIdsByBus,
                           const juce::StringArray& quarantine,
                           snapshotcache::RecordCache* kept = nullptr);
}
