#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The routing an undo or redo left, held against the brain's record of its last readout
        (daw/core/UndoRouting.cpp). Message thread. */
    namespace undorouting
    {
        /** Compares the edit's buses, returns, stem outputs and send levels with the brain's
            routing record (MixResultState::brainRouting) and queues a co-edit for each
            difference: a bus or return to restore or remove (one of each of a kind taken as a
            rename), a stem to route, a send level to set. Tracks left playing into a track that
            is no bus become the notice shown with the brain's next readout (the chains marked
            stale to ask for it). What differs is reported once: the same mismatches after a
            later undo say nothing. Starts the co-edit flush when the errand thread is free.
            Counts the undo step in any case. */
        void reconcile (Session&);
    }
}
