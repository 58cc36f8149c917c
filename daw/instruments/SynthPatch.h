#pragma once

#include "engine/plugins/FourOscPlugin.h"

#include <juce_data_structures/juce_data_structures.h>

/** The four-oscillator synth's whole sound as one object {"set", "knobs", "routes"}, its
    hash and the preset stamp the synth carries. All functions run on the message thread,
    answer "" or one plain message and never throw. */
namespace dawsession
{
    /** Options of one patch application. */
    struct SynthPatchWrite
    {
        bool reset = false;        // first bring the synth to INIT
        bool clearRoutes = false;  // remove every route before the patch's routes are written
        bool strict = true;        // out-of-range values and unknown knobs are errors
        bool apply = true;         // false: only check
        juce::StringArray* unknownKnobs = nullptr;   // when not strict: knob names matching nothing
    };

    namespace synthstamp
    {
        inline const juce::Identifier name { "vessomPresetName" };
        inline const juce::Identifier ref { "vessomPresetRef" };
        inline const juce::Identifier hash { "vessomPresetHash" };
    }

    juce::var synthPatchVar (tracktion::engine::FourOscPlugin&);
    juce::StringArray synthKnobIds (tracktion::engine::FourOscPlugin&);

    /** Checks the whole patch first, then (with options.apply) writes it. undo is used for
        the switch writes; changed receives knob ids in the given order, then switch names.
        Opens no transaction of its own. */
    juce::String synthApplyPatch (tracktion::engine::FourOscPlugin& synth, const juce::var& patch,
                                  juce::UndoManager* undo, const SynthPatchWrite& options,
                                  juce::StringArray* changed);

    /** A lower-case hexadecimal hash of the patch (voice options at their off values left out). */
    juce::String synthPatchHash (tracktion::engine::FourOscPlugin&);
    /** Whether the sound differs from the one last stamped (false when never stamped). */
    bool synthPatchEdited (tracktion::engine::FourOscPlugin&);
    void synthStampPreset (tracktion::engine::FourOscPlugin&, const juce::String& name,
                           const juce::String& ref, juce::UndoManager* undo);
}
