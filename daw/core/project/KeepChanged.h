#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;

    /** The keep-changed mark (Session::keepChanged): an edit that a command changed within a
        second of its opening, or that a co-edit of the user changed, stays marked as changed
        until it is saved, although the opening reset the edit's changed flag when it settled.
        Message thread. */
    struct KeepChanged
    {
        /** When the session took up the open edit (millisecond counter; 0 = never). */
        juce::uint32 openedAt = 0;
        /** The edit is kept marked as changed. */
        bool marked = false;
        /** The clock's ticks counted towards letting the mark go, once the opening's second
            is over. */
        int ticks = 0;
    };

    /** What sets, keeps and ends the keep-changed mark (daw/core/project/KeepChanged.cpp). */
    namespace keepchanged
    {
        /** The session took up an edit at `nowMs` (an edit switch): the mark is down. */
        void opened (Session&, juce::uint32 nowMs);
        /** A co-edit of the user went to the brain: the edit is kept marked as changed. */
        void userChanged (Session&);
        /** The project was saved: the mark is down. */
        void saved (Session&);

        /** Lives while a command runs, whoever runs it (the session window's frame or the
            session's own): a command that is not looks-only and changed the edit (its version
            moved) within a second of the edit's opening sets the mark, and its count starts
            again; one that changed nothing, or ran in another edit than it began in, leaves
            the mark as it is. */
        class CommandWatch
        {
        public:
            CommandWatch (Session&, bool looksOnly);
            ~CommandWatch();

        private:
            Session& session;
            tracktion::engine::Edit* edit = nullptr;
            bool looksOnly = true;
            juce::int64 versionBefore = 0;
            JUCE_DECLARE_NON_COPYABLE (CommandWatch)
        };

        /** One look of the clock (`tickSpan` thirtieths of a second): while the mark is up
            the edit is marked as changed again if the open reset it, and the mark goes down
            at the second look once a second has passed since the opening (or at once when
            the session took up no edit by a switch). Nothing while it is down. */
        void tick (Session&, juce::uint32 nowMs, int tickSpan);
    }
}
