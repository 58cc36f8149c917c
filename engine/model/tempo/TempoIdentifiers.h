#pragma once

#include "engine/model/automation/AutomationIdentifiers.h"

#include <juce_data_structures/juce_data_structures.h>

/** Stored names of the tempo, time-signature and key maps ("curve" is shared with the
    automation curves). */
namespace tracktion::engine::modelids
{
#define QUORVEL_MODEL_ID(name) inline const juce::Identifier name { #name };
    QUORVEL_MODEL_ID (TEMPOSEQUENCE)
    QUORVEL_MODEL_ID (TEMPO)
    QUORVEL_MODEL_ID (TIMESIG)
    QUORVEL_MODEL_ID (PITCHSEQUENCE)
    QUORVEL_MODEL_ID (PITCH)
    QUORVEL_MODEL_ID (startBeat)
    QUORVEL_MODEL_ID (bpm)
    QUORVEL_MODEL_ID (numerator)
    QUORVEL_MODEL_ID (denominator)
    QUORVEL_MODEL_ID (pitch)
    QUORVEL_MODEL_ID (scale)
#undef QUORVEL_MODEL_ID
}
