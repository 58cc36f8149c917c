#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The brain's readout of the song taken into the session (daw/core/brain/Readout.cpp). */
    namespace readout
    {
        /** Keeps the readout's values in the session's mix-result state (a silent readout
            changes none; an absent value stays as it was, a null tempo or key clears it), then
            aligns a still-default grid once: a sure tempo moves a 120 BPM first tempo the user
            never set, a sure key other than C major adds its key change at the start. Both are
            one undo step "align grid to the song" (inside the open turn of the assistant when
            there is one), said in the feed; an untouched scratch session stays unchanged.
            Message thread. */
        void apply (Session&, const juce::var& readout);

        /** The "readout" errand: the brain hears the mix as it plays (rendered through every
            device into the heard-mix file, unless a render holds the edit) and the edit's
            routing; its "boot_sync" answer is taken as a resync of its mix result, else its
            "analyze" answer's readout is applied; then its observations go to the host
            (SessionHost::observationsArrived), or the status says why there are none. The
            heard-mix file is deleted after. The errand thread. */
        void fetch (Session&);

        /** How long the errand waits for the brain's "boot_sync" answer (ms). */
        inline int bootSyncWaitMs = 180000;
    }
}
