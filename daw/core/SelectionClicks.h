#pragma once

#include "daw/core/TrackSelection.h"

namespace dawcore
{
    /** A click on a channel (a mixer strip, a track head) as the track selection takes it, by
        its modifier keys. Message thread. */
    namespace selectionclicks
    {
        /** How the click was made. */
        struct Click
        {
            /** Shift: the range from the anchor to the key over the rows shown, when both are
                among them. */
            bool range = false;
            /** Ctrl: the key added to the selection, or taken out of it (never the last one). */
            bool toggle = false;
            /** A clip's click selected the track: the selection counts as the clips' pick. */
            bool byClips = false;
        };

        /** Takes the click on `key` into the selection: a range over `rows` (the rows in the
            order they show) leaves the anchor where it was; a toggle or a plain click puts the
            anchor on the key, a plain click selecting it alone. Answers the id the focus goes
            to: the key while it is selected, else the last one selected. */
        juce::String click (TrackSelection&, const juce::StringArray& rows, const juce::String& key, const Click& how);
    }
}
