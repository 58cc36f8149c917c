#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace dawcore
{
    class Session;

    /** The edit snapshots the brain is handed (daw/core/SnapshotPush.cpp): one built now for a
        reply that names it, and the quiet-time builds of a clock's ticks. Every build is
        `Session::snapshot` stamped with the next "seq" (`sessionBuild`); the session window's
        `Build` only reads its command list as the agent may use it around it. Message thread. */
    namespace snapshotpush
    {
        /** Builds one snapshot; `fresh`: read as the brain's reply sees it (the clock's own
            builds are not fresh). */
        using Build = std::function<juce::var (bool fresh)>;

        /** The build, for a session on its own and for the session window alike:
            `Session::snapshot` (`fresh` as it says) stamped from the session's counter
            (`BrainLinkState::snapshotSeq`). */
        juce::var sessionBuild (Session&, bool fresh = true);

        /** Builds a fresh snapshot, stores it for the brain, clears the fresh one owed and
            pushes it reliably when the link is connected (a reply naming its "seq" must not
            overtake it). Nothing without an edit. */
        void pushFresh (Session&, const Build&);

        /** Builds and stores a snapshot now when the edit changed since the last one looked at
            (or a fresh one is owed); it is not pushed. Nothing without an edit. */
        void refreshIfBehind (Session&, const Build&);

        /** One tick of a clock: a change of the edit's version owes a snapshot and starts the
            quiet time again; once the edit has been still for the quiet time a snapshot owed
            is built, stored and pushed when the link is up (one whose push could not go is
            owed again); else an unwritten tail goes first and an owed push is sent again.
            `nowMs` is the millisecond counter. */
        void tick (Session&, const Build&, juce::uint32 nowMs);

        /** How long the edit must be still before a tick builds the snapshot owed (one value
            for every session; a test may shorten it). */
        inline int quietMs = 201;
    }
}
