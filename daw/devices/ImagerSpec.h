#pragma once

#include <juce_core/juce_core.h>

/** The imager's two crossovers as a device entry states them. The chain engine reads them, and
    the imager's face draws its bands with the same values. */
namespace imagerspec
{
    /** lo from "crossover_lo_hz" (default 150, limited to 30..4000), hi from "crossover_hi_hz"
        (default 2000, limited to 200..16000); an absent or non-finite value gives the default, and
        a high crossover not above the low one becomes 1.5 times the low one. */
    void crossovers (const juce::var& entry, double& lo, double& hi);
}
