#pragma once

#include "../model/EngineConstants.h"

#include <juce_core/juce_core.h>

namespace tracktion::engine::fadertext
{
    /** A fader position (0..1) as decibels for display, "-inf dB" at the bottom. */
    inline juce::String positionToText (float position)
    {
        auto db = volumeFaderPositionToDB (position);
        if (db <= constants::faderSilenceDb)
            return "-inf dB";
        return juce::String (db, 2) + " dB";
    }

    /** The fader position for a typed level in decibels ("-6", "-6 dB"). */
    inline float textToPosition (const juce::String& text)
    {
        return (float) decibelsToVolumeFaderPosition (text.retainCharacters ("0123456789.-+eE").getDoubleValue());
    }
}
