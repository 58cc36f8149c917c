#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class DeviceChainPlugin;
class Track;
}

/** Makes the edit match the brain's mix plan: its group buses with their members and
    their own outputs, and its effect returns with the sends that feed them. Both work
    inside the caller's undo transaction and write nothing when the edit already matches,
    so an unchanged plan leaves no undo step and does not restart playback. Message thread. */
namespace dawsession
{
    /** Channel name to its first device-chain plug-in (the window's node map). */
    using ChainNodeMap = std::map<juce::String, tracktion::engine::DeviceChainPlugin*>;

    /** One "bus:" track per planned bus with its chain at the head, the members routed in,
        members the plan dropped sent back to the master (with their colour from before
        grouping), buses routed into each other without ever forming a loop, and the bus
        tracks the answer removed by name (`removedBuses`, bus ids) deleted with the rack
        types only they used. A bus the plan does not name and the answer does not remove
        stays as it is, with its members. Nothing happens when `buses` is not an object. */
    void realizeBuses (tracktion::engine::Edit&, const juce::var& buses, ChainNodeMap& nodes, const juce::var& busOutputs,
                       const juce::StringArray& removedBuses = {});

    /** A planned send that found no room on its track. */
    struct SendNotPlaced
    {
        juce::String trackName, returnId;
    };

    /** One "return:" track per planned return, numbered in plan order with its aux return
        at the head and its chain at the end, playing into the master, holding its kind and
        side of the faders; the return tracks the answer removed by name (`removedReturns`,
        return ids) deleted, and those the plan does not name otherwise kept as they are
        (numbered after the planned ones, their sends untouched); every track's sends made,
        re-numbered, re-levelled, moved to the planned side of the fader or removed. Tracks
        the keep-local predicate names keep their own sends (and levels) to planned returns.
        Answers the wanted return track names; an empty set when `sendReturns` is not an object. */
    std::set<juce::String> realizeReturns (tracktion::engine::Edit&, const juce::var& sendReturns, ChainNodeMap& nodes,
                                           const std::function<bool (tracktion::engine::AudioTrack&)>& keepLocal,
                                           std::vector<SendNotPlaced>* notPlaced, const juce::StringArray& removedReturns = {});

    /** Remembers the track's colour from before its first grouping (written only when absent). */
    void notePreGroupColour (tracktion::engine::Track&, juce::Colour);
    /** Gives a track leaving its group the colour it had before, unless it was recoloured
        since (its colour is no longer the group's); forgets the remembered colour. */
    void givePreGroupColourBack (tracktion::engine::Track&, juce::Colour groupColour);
}
