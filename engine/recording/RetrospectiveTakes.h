#pragma once

#include "RetrospectiveBuffer.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Edit;
class Clip;

/** Recording after the fact: what the inputs heard lately becomes clips. */
namespace retrospective
{
    /** The inputs a retrospective buffer keeps now: every enabled audio input of the engine
        with a length above 0. */
    std::vector<RetrospectiveBuffer::Input> getInputsToKeep (Edit&);

    /** Makes a take of each qualifying input's buffered audio (a file named by the input's
        pattern) and a clip of it on each of the input's targets, placed so that its last
        sample lies where it was heard (earlier by the latencies, as recorded takes are); a
        target that is a launcher slot gets the clip as the slot's clip. Qualifying: with
        armedOnly, inputs with an armed target; otherwise every input routed to a track or to
        a slot of one. Clips go through the edit's undo manager in the transaction under way.
        Fails with "no inputs are assigned" or "buffers are empty". */
    juce::Result apply (Edit&, const RetrospectiveBuffer*, juce::Array<Clip*>& clipsMade, bool armedOnly);
}

} // namespace tracktion::engine
