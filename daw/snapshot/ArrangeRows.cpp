/*
 * Derives the arrangement's flat row list from the edit's audio tracks, and a track's colour
 * number. Grouping comes from two things: the name prefixes "bus:" and "return:", and the
 * destination each track's output goes to. Nothing is kept between calls, and the rows hold plain
 * track pointers, so a list is only good while the edit keeps those tracks.
 */
#include "ArrangeRows.h"

#include "daw/app/StoredIds.h"

#include "engine/model/AudioTrack.h"
#include "engine/model/Edit.h"
#include "engine/model/TrackOutput.h"
#include "engine/io/CheckedNumbers.h"

namespace dawsession
{
namespace arrange_rows_detail
{
    bool isBusOrReturn (const juce::String& name)
    {
        return name.startsWith ("bus:") || name.startsWith ("return:");
    }

    /** The id of the bus the track's output goes into; empty when it goes elsewhere. */
    juce::String busOf (const tracktion::engine::AudioTrack& track)
    {
        if (auto* dest = track.getOutput().getDestinationTrack())
        {
            const auto name = dest->getName();

            if (name.startsWith ("bus:"))
                return name.substring (4);
        }

        return {};
    }
}

ArrangeRows arrangeRows (tracktion::engine::Edit& edit, const juce::StringArray& foldedBuses)
{
    using namespace arrange_rows_detail;

    const auto all = tracktion::engine::getAudioTracks (edit);
    ArrangeRows rows;
    juce::StringArray seen;

    // The first member met emits its whole group: Kick and Snare routed to bus:Drums, with Bass
    // between them, give header, Kick, Snare, Bass.
    for (auto* t : all)
    {
        const auto name = t->getName();

        if (isBusOrReturn (name) || name == "sink:null")
            continue;

        const auto bus = busOf (*t);

        if (bus.isEmpty())
        {
            rows.add ({ t, false, 0, {} });
            continue;
        }

        if (seen.contains (bus, false))
            continue;

        // Marked before the fold check, so a folded bus still shows its header once, and its later
        // members do not come back as ordinary rows.
        seen.add (bus);

        for (auto* header : all)
        {
            if (header->getName() == "bus:" + bus)
            {
                rows.add ({ header, true, 0, bus });
                break;
            }
        }

        if (foldedBuses.contains (bus, false))
            continue;

        for (auto* member : all)
            if (! isBusOrReturn (member->getName()) && busOf (*member) == bus)
                rows.add ({ member, false, 1, bus });
    }

    return rows;
}

int trackColourOrdinal (tracktion::engine::Edit& edit, const tracktion::engine::Track& track)
{
    // A stamped slot wins over the position, so such a track keeps its colour when tracks are
    // reordered; a negative slot becomes 0.
    if (track.state.hasProperty (storedids::colourSlot))
        return juce::jmax (0, tracktion::engine::checked::toInt (track.state[storedids::colourSlot]));

    int count = 0;

    for (auto* t : tracktion::engine::getAudioTracks (edit))
    {
        if (t == &track)
            break;

        if (! arrange_rows_detail::isBusOrReturn (t->getName()))
            ++count;
    }

    return count;
}
}
