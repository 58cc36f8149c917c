#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** Stored names of automation curves. Kept apart from the edit's IDs so that names the
    curves share with other trees are defined once. */
namespace tracktion::engine::modelids
{
#define QUORVEL_MODEL_ID(name) inline const juce::Identifier name { #name };
    QUORVEL_MODEL_ID (AUTOMATIONCURVE)
    QUORVEL_MODEL_ID (POINT)
    QUORVEL_MODEL_ID (time)
    QUORVEL_MODEL_ID (value)
    QUORVEL_MODEL_ID (curve)
#undef QUORVEL_MODEL_ID
}
