#pragma once

#include "DeviceChainState.h"

#include <juce_core/juce_core.h>

/** Reading the modulation devices ("chorus", "flanger", "auto_filter") of a chain description
    into their records, including the chorus's older form. */
namespace modulationread
{
    /** Fills the record of a modulation device at `occurrence` (below the instance limit);
        false (and nothing written) for any other type. */
    bool read (const juce::String& type, const juce::var& entry, monitorchain::ChainState& state, int occurrence);

    /** The chorus of an older description (rate, voices, stereo angle and mix) as mode,
        stereo, mix and the output level that keeps its loudness. */
    monitorchain::ChorusParams chorusFromLegacy (double rateHz, double voices, double stereoDeg, double mix);

    monitorchain::ChorusParams readChorus (const juce::var& entry);
    monitorchain::FlangerParams readFlanger (const juce::var& entry);
    monitorchain::AutoFilterParams readAutoFilter (const juce::var& entry);
}
