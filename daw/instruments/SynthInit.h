#pragma once

#include "engine/model/Plugin.h"
#include "engine/plugins/FourOscPlugin.h"

namespace tracktion::engine { class Edit; }

/** The INIT sound every new four-oscillator synth starts in: one saw through an open
    low-pass, with the mod wheel bringing in vibrato, expression scaling the oscillator
    levels and controller 74 moving the cut-off. */
namespace dawsession
{
    /** Makes a synth in INIT, stamped "INIT" / "factory:INIT"; null when the edit made
        nothing. The caller inserts it. Every caller that makes a synth uses this. */
    tracktion::engine::Plugin::Ptr newSynth (tracktion::engine::Edit&);

    /** The master level of a new synth and of INIT: a chord of three notes at velocity 100
        peaks more than 6 dB under full scale at a 0 dB fader. A synth whose level is stored
        keeps it; one stored without (made before this level) plays the engine's default. */
    inline constexpr float newSynthLevelDb = -13.0f;

    /** The state a new synth is created from. */
    juce::ValueTree defaultSynthState();

    /** Writes the INIT sound (switches, knobs, routes) into a synth; does not flush. */
    void synthResetToInit (tracktion::engine::FourOscPlugin&);
}
