#pragma once

#include "engine/plugins/FourOscPlugin.h"

/** The four-oscillator synth's modulation matrix as routes (source, target, depth) with
    text ids and upper-case display names. All functions run on the message thread. */
namespace dawsession
{
    struct SynthModRoute
    {
        juce::String source;   // a source id: "lfo1", "env2", "midiVelocity", "cc74" ...
        juce::String target;   // the target parameter's paramID
        float depth = 0.0f;    // -1..1 of the target's range
    };

    using SynthParam = tracktion::engine::AutomatableParameter::Ptr;

    juce::ReferenceCountedArray<tracktion::engine::AutomatableParameter> synthModTargets (tracktion::engine::FourOscPlugin&);
    juce::StringArray synthModTargetIds (tracktion::engine::FourOscPlugin&);
    /** Every route, by target in parameter order and within a target by source number. */
    std::vector<SynthModRoute> synthModRoutes (tracktion::engine::FourOscPlugin&);
    /** The routes as objects {source, source_name, target, target_name, depth (3 decimals)}. */
    juce::var synthModRoutesVar (tracktion::engine::FourOscPlugin&);
    juce::var synthModTargetsVar (tracktion::engine::FourOscPlugin&);

    juce::String synthModSourceName (const juce::String& id);
    juce::String synthModTargetName (const juce::String& id);

    /** The source id a spelling names ("Mod Wheel", "CC#74", "vel"), or "". */
    juce::String synthModSourceId (tracktion::engine::FourOscPlugin&, const juce::String& text);
    /** The target a spelling names (its id, parameter name or display name), or null. */
    SynthParam synthModTarget (tracktion::engine::FourOscPlugin&, const juce::String& text);

    /** Sets one route's depth, held to -1..1; false (nothing changed) for an unknown source
        or a target outside the matrix. With flush the state tree follows at once. */
    bool synthSetModulation (tracktion::engine::FourOscPlugin&, const juce::String& sourceId,
                             SynthParam target, float depth, bool flush);
    bool synthClearModulation (tracktion::engine::FourOscPlugin&, const juce::String& sourceId,
                               SynthParam target, bool flush);
    bool synthHasModulation (tracktion::engine::FourOscPlugin&, const juce::String& sourceId, SynthParam target);

    /** Removes every route of the synth (without flushing). */
    void synthClearAllModulation (tracktion::engine::FourOscPlugin&);
}
