#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace dawcore
{
    class Session;

    /** The Engineer's "a/b" against the chains before the last turn: held, the chains the
        turn found when it started (Session::turnStartChains) play in place of the live ones,
        which the session keeps (Session::comparedChains); let go, the kept ones come back.
        The chains are set on the session's channels' chain nodes; no undo step is made.
        Message thread. */
    namespace turncompare
    {
        /** Pressed (`before`) or released: the status line it says ("A (before the run)",
            "B (now)"), shown at once through the host's `statusNow`; empty when there was
            nothing to switch (no turn's chains yet, or nothing held). A second press keeps the
            chains before the turn as what the release brings back. */
        juce::String press (Session&, bool before);

        /** Sets each chain on the session's chain node of its channel (by its id); a channel
            without a node is left out. */
        void setChains (Session&, const std::map<juce::String, juce::var>& chains);
    }
}
