#pragma once

#include "engine/plugins/FourOscPlugin.h"

#include <juce_data_structures/juce_data_structures.h>

/** The four-oscillator synth's switches: its discrete settings held in the engine's cached
    state values, each under one dotted lower-case field name with a fixed set of values.
    All functions run on the message thread. */
namespace dawsession
{
    namespace synthsw
    {
        extern const juce::StringArray oscWaves, filters, lfoWaves, voiceModes, pitchMods, phases;

        /** The 26 field names in canonical order. */
        const juce::StringArray& fieldNames();

        /** The index in table of a name, an alias of one or a whole-number index; -1 when none. */
        int choice (const juce::var& value, const juce::StringArray& table);
        /** 1 for true, -1 for false, 0 when the value is no flag. */
        int flag (const juce::var& value);
    }

    namespace synthswitch
    {
        /** The field name of a free spelling of a switch ("Wave 2", "voices", "LFO sync 1"),
            or "" when it names no switch. */
        juce::String fieldFor (const juce::String& name);
        /** The effect switch that powers a knob ("fx.drive" for "distortion…"), or "". */
        juce::String fxPowerFieldFor (const juce::String& paramId);
        /** The engine's power value of the effect a knob belongs to, or null. */
        juce::CachedValue<bool>* fxPowerFor (tracktion::engine::FourOscPlugin&, const juce::String& paramId);
        /** The 0-based oscillator of an oscillator knob ("level3" gives 2), or -1. */
        int oscOf (const juce::String& paramId);
    }

    /** Every switch in canonical order, then "preset" (the stored preset name, "INIT" when none). */
    juce::var synthSwitchesVar (tracktion::engine::FourOscPlugin&);

    /** Checks every member of fields first, then (with apply) writes them in input order with
        undo, skipping values that are already held. Answers "" or one message; on a message
        nothing is written. Accepted field names are appended to changed after checking. */
    juce::String synthSetSwitches (tracktion::engine::FourOscPlugin& synth, const juce::var& fields,
                                   juce::UndoManager* undo, juce::StringArray* changed, bool apply);

    /** Writes a cached value when it differs or its property is missing from the state;
        through its own bound undo manager when useBound, else through undo. */
    template <typename Type>
    void writeSynthValue (juce::CachedValue<Type>& value, Type newValue, juce::UndoManager* undo, bool useBound)
    {
        if (value.get() == newValue && value.getValueTree().hasProperty (value.getPropertyID()))
            return;

        if (useBound)
            value = newValue;
        else
            value.setValue (newValue, undo);
    }
}
