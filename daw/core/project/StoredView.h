#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** What the edit keeps of how the project was shown ("pelvaronView", a JSON text, and the
        reference track's file, "pelvaronReferencePath"): read at an opening or a switch and
        written by a save, for whatever shows the session (daw/core/project/StoredView.cpp).
        Message thread. */
    namespace storedview
    {
        struct View
        {
            /** The groups folded (each once, only those whose bus is still there) and the
                devices folded (each key once). */
            juce::StringArray foldedGroups, foldedDevices;
            /** The arrangement's visible span and its start in seconds; 0 when none was kept
                (a span of 0.05 s or less, a start at 0 or before, or not a finite number). */
            double spanSeconds = 0.0, scrollSeconds = 0.0;
            /** The reference track's file, absolute (a stored relative path is taken from the
                project folder); empty when none is kept. */
            juce::String referencePath;
        };

        /** The view the session's edit keeps; an empty View without an edit. */
        View read (Session& session);

        /** Writes the view into the edit (no undo step), unless the edit holds the same text
            already. `arrangement` is the span and start of the arrangement when one is shown
            (none: neither is written). */
        void write (tracktion::engine::Edit& edit, const juce::StringArray& foldedGroups, const juce::StringArray& foldedDevices,
                    std::optional<std::pair<double, double>> arrangement);
    }
}
