#pragma once

#include "../PluginIdentifiers.h"

/** The names of rack trees: the edit's rack list, a rack type with its plug-in places,
    wires and macros, and the macro assignments a plug-in keeps for its parameters. Texts
    other trees store too ("value", "curve", "offset", "paramID") get rack-specific C++
    names here. */
namespace tracktion::engine::IDs
{
#define QUORVEL_RACK_ID(name) inline const juce::Identifier name (#name);
#define QUORVEL_RACK_ID_AS(cppName, stored) inline const juce::Identifier cppName (stored);

    QUORVEL_RACK_ID (RACKS)
    QUORVEL_RACK_ID (RACK)
    QUORVEL_RACK_ID (PLUGININSTANCE)
    QUORVEL_RACK_ID (x)
    QUORVEL_RACK_ID (y)
    QUORVEL_RACK_ID (CONNECTION)
    QUORVEL_RACK_ID (src)
    QUORVEL_RACK_ID (srcPin)
    QUORVEL_RACK_ID (dst)
    QUORVEL_RACK_ID (dstPin)

    QUORVEL_RACK_ID (MACROPARAMETERS)
    QUORVEL_RACK_ID (MACROPARAMETER)
    QUORVEL_RACK_ID_AS (macroValue, "value")

    // A plug-in's parameters driven by macros: one row per (macro, parameter)
    QUORVEL_RACK_ID (MACROASSIGNMENTS)
    QUORVEL_RACK_ID (MACROASSIGNMENT)
    QUORVEL_RACK_ID (sourceID)
    QUORVEL_RACK_ID_AS (assignmentParamID, "paramID")
    QUORVEL_RACK_ID_AS (assignmentValue, "value")
    QUORVEL_RACK_ID_AS (assignmentOffset, "offset")
    QUORVEL_RACK_ID_AS (assignmentCurve, "curve")

#undef QUORVEL_RACK_ID
#undef QUORVEL_RACK_ID_AS
}
