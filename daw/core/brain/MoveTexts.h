#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    /** The texts of the assistant's mix moves as the Engineer feed shows them
        (daw/core/brain/MoveTexts.cpp): the device tag, a compact value text and the time range
        a move covers, read from a move's type and params as the brain sends them. */
    namespace movetexts
    {
        /** "+2.0 dB", with the sign always shown. */
        juce::String db (double value, int decimals);
        /** "2.5 kHz" from 1 kHz on, else whole hertz: "999 Hz". */
        juce::String hz (double hz);
        /** The device tag of a move type ("multiband_comp" -> "MB COMP"); an unknown type in
            capitals with blanks for underscores. */
        juce::String deviceLabel (const juce::String& type);
        /** The value text of the move's params, without its time range. */
        juce::String valueTextUnranged (const juce::String& type, const juce::var& params);
        /** The move's "time_range_s" as "m:ss.s–m:ss.s"; empty unless it holds two times. */
        juce::String rangeText (const juce::var& params);
        /** The value text and the time range, joined by a dot. */
        juce::String valueText (const juce::String& type, const juce::var& params);
    }
}
