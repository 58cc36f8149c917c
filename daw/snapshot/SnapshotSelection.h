#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine
{
class Clip;
}

namespace editsnapshot
{
    /** What the session window has selected when a snapshot is taken. The window fills it
        (DawComponent::currentSelection) and hands it to editsnapshot::snapshot, which
        writes "selection" from it; the track records read implicitArmTrack. */
    struct Selection
    {
        Selection() = default;
        Selection (const Selection&) = default;
        Selection& operator= (const Selection&) = default;
        ~Selection() = default;

        /** The selected track names, in selection order. */
        juce::StringArray tracks;
        /** The focused track name; may be empty or "master". */
        juce::String focusedTrack;
        /** The last selection gesture was on a track row and focusedTrack is neither
            empty nor "master". */
        bool trackFocus = false;
        /** The arrangement's time selection is longer than 0.001 s. */
        bool hasTimeRange = false;
        /** The time selection, in seconds; copied even without hasTimeRange. */
        double startSeconds = 0.0;
        double endSeconds = 0.0;
        /** The arrangement's selected clip, or null. */
        tracktion::engine::Clip* clip = nullptr;
        /** The track the window armed for MIDI by itself; its arm reads "implicit". */
        juce::String implicitArmTrack;
        /** The device chain view's selected devices, as command argument texts. */
        juce::StringArray devices;
        /** The track of the device chain view's selection. */
        juce::String devicesTrack;
    };
}
