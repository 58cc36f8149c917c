#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** What follows a project's load once it is open, for the session window and a session
        with no window alike (daw/core/project/LoadSettle.cpp). Message thread. */
    namespace loadsettle
    {
        /** What loading and healing made is no step of the user's to undo: the history is
            cleared when none of its steps has a name (a named one is the user's and stays), and
            in a scratch folder the edit then counts as unchanged. */
        void settleHistory (tracktion::engine::Edit& edit, bool scratch);

        /** The automation lanes and modulators the re-fitted device chains left out at the load
            ("<track>: <ride>", a master's bare), each once, in the edit's plug-in order; the
            chains forget them, so that each is said once. */
        juce::StringArray takeDroppedRides (tracktion::engine::Edit& edit);

        /** The notice of the dropped rides: their count and the first six, "and N more" past
            them; empty for none. */
        juce::String ridesDroppedMessage (const juce::StringArray& dropped);

        /** The dropped rides of the session's edit said once as a notice the user must see
            (the brain link's notices: the host's `brainNotices`). */
        void sayRidesDropped (Session& session);

        /** The settle a turn after the load: the history settled, then the dropped rides said. */
        void settle (Session& session);
    }
}
