#pragma once

#include "engine/model/tempo/TempoIdentifiers.h"

/** Stored names of MIDI lists ("pitch", "value" and "curve" are shared with the tempo and
    automation trees). */
namespace tracktion::engine::modelids
{
#define QUORVEL_MODEL_ID(name) inline const juce::Identifier name { #name };
    QUORVEL_MODEL_ID (SEQUENCE)
    QUORVEL_MODEL_ID (NOTE)
    QUORVEL_MODEL_ID (CONTROL)
    QUORVEL_MODEL_ID (beat)
    QUORVEL_MODEL_ID (length)
    QUORVEL_MODEL_ID (velocity)
    QUORVEL_MODEL_ID (releaseVelocity)
    QUORVEL_MODEL_ID (colour)
    QUORVEL_MODEL_ID (mute)
    QUORVEL_MODEL_ID (type)
    QUORVEL_MODEL_ID (metadata)
    QUORVEL_MODEL_ID (channel)
#undef QUORVEL_MODEL_ID
}
