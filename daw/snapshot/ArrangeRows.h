#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class AudioTrack;
class Edit;
class Track;
}

namespace dawsession
{
    /** One row of the arrangement, as every view that lists tracks shows it. */
    struct ArrangeRow
    {
        /** The track shown on this row (not owned). */
        tracktion::engine::AudioTrack* track = nullptr;
        /** The row is a bus group's header; the track is the bus. */
        bool isBusHeader = false;
        /** 1 for a member of a bus group, 0 for header and ordinary rows; any value above 0
            reads as a member row. */
        int indent = 0;
        /** The bus id (the bus track's name without "bus:") of header and member rows. */
        juce::String bus;
    };

    using ArrangeRows = juce::Array<ArrangeRow, juce::DummyCriticalSection, 0>;

    /** The arrangement's rows in display order: ordinary tracks, and tracks routed into a bus
        gathered under that bus's header where the group's first member stands. Members of
        the groups in foldedBuses (bus ids) are left out; returns and the sink never show. */
    ArrangeRows arrangeRows (tracktion::engine::Edit& edit, const juce::StringArray& foldedBuses);

    /** The track's place in the colour palette, 0 or more: its stamped colour slot, else its
        position among the edit's tracks that are neither buses nor returns. */
    int trackColourOrdinal (tracktion::engine::Edit& edit, const tracktion::engine::Track& track);
}
