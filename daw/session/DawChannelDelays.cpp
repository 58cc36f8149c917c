/*
 * Turns the delays users set on tracks and master, which may be negative, into non-negative delays
 * on the device chains. Applying works over the whole edit at once, because one track's negative
 * delay makes other tracks later and a bus's delay counts towards the tracks feeding it. The
 * signature condenses the routing, delays and latency states into text, so that two states can be
 * compared without applying anything. A separate helper sets a pan without an undo entry.
 */
#include "DawChannelDelays.h"
#include "daw/export/DawDetachedRender.h"

#include "daw/devices/DeviceChainPlugin.h"
#include "daw/export/DawLatencyRules.h"
#include "daw/session/DawTrackKinds.h"
#include "daw/snapshot/TrackQueries.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/EditTracks.h"
#include "engine/model/PluginList.h"
#include "engine/model/TrackOutput.h"
#include "engine/plugins/VolumeAndPanPlugin.h"

#include <algorithm>
#include <charconv>
#include <string>
#include <map>
#include <set>
#include <vector>

namespace te = tracktion::engine;

namespace
{
    // Bounds the walk along track outputs: two tracks feeding each other would otherwise loop
    // forever.
    constexpr int maxHops = 64;

    te::DeviceChainPlugin* firstChain (te::PluginList& list)
    {
        return list.findFirstPluginOfType<te::DeviceChainPlugin>();
    }

    double userDelayOf (te::AudioTrack& track)
    {
        auto* chain = firstChain (track.pluginList);
        return chain != nullptr ? chain->getTrackDelayMs() : 0.0;
    }

    /** The destinations a track feeds, nearest first, stopping at a missing destination or a
        track that is its own destination. */
    std::vector<te::AudioTrack*> destinationsOf (te::AudioTrack& track)
    {
        std::vector<te::AudioTrack*> chain;
        auto* current = &track;

        for (int hop = 0; hop < maxHops; ++hop)
        {
            auto* next = current->getOutput().getDestinationTrack();

            if (next == nullptr || next == current)
                break;

            chain.push_back (next);
            current = next;
        }

        return chain;
    }
}

void dawsession::applyTrackDelays (te::Edit& edit)
{
    auto* masterChain = firstChain (edit.getMasterPluginList());
    const double master = masterChain != nullptr ? masterChain->getTrackDelayMs() : 0.0;

    // The master's delay is added to each row's path below, so its own chain must stay at 0 or it
    // would count twice.
    if (masterChain != nullptr)
        masterChain->applyTrackDelay (0.0);

    const auto tracks = te::getAudioTracks (edit);
    std::set<te::AudioTrack*> fed;

    for (auto* track : tracks)
        if (auto* destination = track->getOutput().getDestinationTrack())
            fed.insert (destination);

    struct Row
    {
        te::AudioTrack* track;
        te::DeviceChainPlugin* chain;
        std::vector<te::AudioTrack*> destinations;
        double path;
    };

    std::vector<Row> rows;
    // Starting at 0 means that paths which are all positive cause no advance.
    double minPath = 0.0;

    for (auto* track : tracks)
    {
        auto* chain = firstChain (track->pluginList);

        if (chain == nullptr)
            continue;

        // A return gets its own delay with negatives raised to 0, and stays out of the rows, so it
        // cannot push other tracks later.
        if (isReturnTrack (track))
        {
            chain->applyTrackDelay (juce::jlimit (0.0, te::ChannelDelayLine::maxMs, chain->getTrackDelayMs()));
            continue;
        }

        // A bus without a signal of its own is left at 0, and the tracks feeding it carry its
        // delay instead: a track at 4 ms into such a bus at 3 ms has a path of 7 ms and gets all 7
        // itself.
        if (fed.count (track) > 0 && ! trackHasOwnSignal (*track))
        {
            chain->applyTrackDelay (0.0);
            continue;
        }

        Row row { track, chain, destinationsOf (*track), chain->getTrackDelayMs() + master };

        for (auto* destination : row.destinations)
            row.path += userDelayOf (*destination);

        minPath = std::min (minPath, row.path);
        rows.push_back (std::move (row));
    }

    // The earliest path is moved to 0 and the others shift with it: paths of -10 and 5 ms give an
    // advance of 10 and delays of 0 and 15.
    const double advance = std::max (0.0, -minPath);

    // A destination is handled before the tracks that feed it.
    std::stable_sort (rows.begin(), rows.end(),
                      [] (const Row& a, const Row& b) { return a.destinations.size() < b.destinations.size(); });

    std::map<te::AudioTrack*, double> given;

    for (auto& row : rows)
    {
        // What destinations already apply is taken off. With a bus that has its own signal at 3 ms
        // and a track at 4 ms feeding it, the bus gets 3 and the track 7 - 3 = 4. This relies on
        // the sort above having filled in the destinations first.
        double already = 0.0;

        for (auto* destination : row.destinations)
            if (auto found = given.find (destination); found != given.end())
                already += found->second;

        // The result is held at 0 when the destinations already delay more than the path asks for,
        // and at the delay line's maximum above.
        const double applied = juce::jlimit (0.0, te::ChannelDelayLine::maxMs, advance + row.path - already);
        row.chain->applyTrackDelay (applied);
        given[row.track] = applied;
    }
}

void dawsession::reconcileChannelDelays (te::Edit& edit)
{
    applyTrackDelays (edit);
    applyKeepLatency (edit, {});
}

namespace
{
    // The signature is worked out on every routing pass of the session timer over every
    // track, so it is written into one buffer without a text object per part.
    void appendDelayMs (std::string& out, double ms)
    {
        char text[48];
        // Two decimals set the resolution: 4.001 and 4.004 ms both read "4.00", so such a change
        // leaves the signature as it was.
        const auto written = std::to_chars (text, text + sizeof (text), ms, std::chars_format::fixed, 2);
        out.append (text, written.ptr);
    }

    void appendID (std::string& out, te::EditItemID id)
    {
        char text[24];
        const auto written = std::to_chars (text, text + sizeof (text), id.getRawID());
        out.append (text, written.ptr);
    }
}

// After the master's delay comes one group per track: "|12>7=4.00sK-" is track 12 feeding track 7
// at 4 ms, with its own signal, keeping latency and not armed. A "-" after ">" means no
// destination track.
juce::String dawsession::trackDelaySignature (te::Edit& edit)
{
    const auto tracks = te::getAudioTracks (edit);
    std::string signature;
    signature.reserve ((size_t) tracks.size() * 56 + 16);

    if (auto* masterChain = firstChain (edit.getMasterPluginList()))
        appendDelayMs (signature, masterChain->getTrackDelayMs());

    for (auto* track : tracks)
    {
        auto* destination = track->getOutput().getDestinationTrack();
        auto* chain = firstChain (track->pluginList);

        signature += '|';
        appendID (signature, track->itemID);
        signature += '>';

        if (destination != nullptr)
            appendID (signature, destination->itemID);
        else
            signature += '-';

        signature += '=';
        appendDelayMs (signature, chain != nullptr ? chain->getTrackDelayMs() : 0.0);
        signature += trackHasOwnSignal (*track) ? 's' : 'e';
        signature += trackKeepsLatency (*track) ? 'K' : 'R';
        signature += trackIsArmedForLatency (edit, *track) ? 'a' : '-';
    }

    return juce::String (signature);
}

void dawsession::setPanPastUndo (te::VolumeAndPanPlugin& volume, float pan)
{
    pan = juce::jlimit (-1.0f, 1.0f, pan);

    // Values next to the centre snap to it: 0.004 becomes 0, while 0.01 stays.
    if (std::abs (pan) <= 0.005f)
        pan = 0.0f;

    volume.state.setProperty ("pan", pan, nullptr);

    // The property was written straight to the state, so the parameter is told to take over the
    // new value.
    if (volume.panParam != nullptr)
        volume.panParam->updateFromAttachedValue();
}
