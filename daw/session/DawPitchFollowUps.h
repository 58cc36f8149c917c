#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace tracktion::engine
{
class Edit;
}

/** What follows every undo or redo command: the transport loop back on its bars when the
    tempo map changed, the assistant's clip pitch applied again, and the synth and sampler
    knobs brought in line with their restored state. Message thread. */
namespace dawsession
{
    /** Applies the difference between the pitch the assistant wants on each arrangement
        audio clip and what its stamp says was applied (0.05 cents or more), without undo;
        answers the clips re-pitched. */
    int reseatAgentClipPitch (tracktion::engine::Edit&);

    /** Lets every synth and sampler parameter without automation or modulation take the
        value of its restored state; answers the parameters whose value changed. */
    int resyncInstrumentKnobsAfterUndo (tracktion::engine::Edit&);

    /** The transport loop in beats and the tempo map as they were before an undo, to put
        the loop back on the same bars when the undo changed the tempo. Made in place in a
        std::optional with emplace (Edit&). */
    struct LoopBarsAcrossUndo
    {
        explicit LoopBarsAcrossUndo (tracktion::engine::Edit&);

        /** Sets the loop to the stored beats in the new tempo map; false, changing nothing,
            when the tempo map is unchanged, the loop is shorter than 1e-6 beats, or the
            transport records. */
        bool reseat();

        /** A text that changes whenever the edit's tempo points or time signatures do. */
        static juce::String mapOf (const tracktion::engine::Edit&);

        tracktion::engine::Edit* edit = nullptr;
        double loopStartBeats = 0.0, loopEndBeats = 0.0;
        juce::String tempoMap;
    };
}
