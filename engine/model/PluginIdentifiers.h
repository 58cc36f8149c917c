#pragma once

#include "Identifiers.h"

/** The names of plug-in trees and their properties, of parameter curves and of the
    controller-mapping rows. Names the edit core defines (id, name, colour ...) come from
    Identifiers.h; names another part stores under the same text get a plug-in-specific
    C++ name here. */
namespace tracktion::engine::IDs
{
#define QUORVEL_PLUGIN_ID(name) inline const juce::Identifier name (#name);
#define QUORVEL_PLUGIN_ID_AS(cppName, stored) inline const juce::Identifier cppName (stored);

    QUORVEL_PLUGIN_ID (PLUGIN)
    QUORVEL_PLUGIN_ID (type)
    QUORVEL_PLUGIN_ID (enabled)
    QUORVEL_PLUGIN_ID (rackType)
    QUORVEL_PLUGIN_ID (sidechainSourceID)
    QUORVEL_PLUGIN_ID (manufacturer)
    QUORVEL_PLUGIN_ID (uniqueId)
    QUORVEL_PLUGIN_ID (filename)
    QUORVEL_PLUGIN_ID (SIDECHAINCONNECTIONS)
    QUORVEL_PLUGIN_ID (SIDECHAINCONNECTION)

    // Parameter curves inside a plug-in's tree, one per automated parameter
    QUORVEL_PLUGIN_ID_AS (pluginCurve, "AUTOMATIONCURVE")
    QUORVEL_PLUGIN_ID_AS (curveParamID, "paramID")

    // Volume and pan, sends and returns, VCA, low-pass
    QUORVEL_PLUGIN_ID (volume)
    QUORVEL_PLUGIN_ID_AS (volumePan, "pan")
    QUORVEL_PLUGIN_ID (panLaw)
    QUORVEL_PLUGIN_ID (applyToMidi)
    QUORVEL_PLUGIN_ID (busNumber)
    QUORVEL_PLUGIN_ID (auxSendSliderPos)
    QUORVEL_PLUGIN_ID (lastVolumeBeforeMute)
    QUORVEL_PLUGIN_ID (invertPhase)
    QUORVEL_PLUGIN_ID_AS (sendMute, "mute")
    QUORVEL_PLUGIN_ID (frequency)
    QUORVEL_PLUGIN_ID_AS (filterMode, "mode")

    // Hosted plug-ins: the identity of what to load and the instance's state
    QUORVEL_PLUGIN_ID_AS (pluginFormat, "format")
    QUORVEL_PLUGIN_ID (isInstrument)
    QUORVEL_PLUGIN_ID_AS (pluginState, "state")
    QUORVEL_PLUGIN_ID (programNum)
    // The control values of a hosted plug-in whose own state may lag behind them: one
    // CONTROL child (its parameter id and 0…1 value) each
    QUORVEL_PLUGIN_ID (CONTROLS)
    QUORVEL_PLUGIN_ID (CONTROL)
    QUORVEL_PLUGIN_ID_AS (controlValue, "value")
#undef QUORVEL_PLUGIN_ID
#undef QUORVEL_PLUGIN_ID_AS
}
