#pragma once

#include <juce_core/juce_core.h>
#include <juce_data_structures/juce_data_structures.h>

namespace dawcore
{
    class Session;

    /** Splitting a clip's audio into stems as the session's errand "separate": the brain
        separates the stem split asked for (Session::clipAnalysis().separation) and writes one
        file per stem into the project folder; each stem lands on a new track as a clip shaped
        like the source clip, and the source track is muted so the stems do not play on top of
        it. A separation records no agent turn. */
    namespace separation
    {
        /** Asks the brain for the split and waits for its end (the errand thread, the brain up
            and greeted already); the stems land on the message thread. */
        void run (Session&);

        /** Lands the stems of a finished separation (the end event's "stems": {"wav"} each,
            only files inside the project folder) on new tracks shaped like the source clip, and
            mutes the source track; says how many landed. Message thread. */
        void landSplitStems (Session&, const juce::var& stems);

        /** Gives the stem track's new clip the place, length, fades and settings of the source
            clip's state (a new id, no takes or comps), still playing the stem file. Message
            thread. */
        void placeSplitStemLike (Session&, const juce::String& trackId, const juce::ValueTree& sourceState);
    }
}
