#pragma once

#include <juce_core/juce_core.h>

namespace tracktion::engine { class Edit; }

namespace dawcore
{
    class Session;
    class SessionHost;

    /** What a co-edit does to the session before it waits in the brain link's queue: one about
        a track the brain holds no stem of is dropped, one that moves a duck's trigger makes
        that duck's hits stale, and a strip change keeps the session's copy of the brain's
        strips in step. Message thread (the strip copy and the duck hits are followed only
        there). */
    namespace coedits
    {
        /** Queues the co-edit for the brain after the checks above. */
        void queue (Session&, const juce::String& url);

        /** Hands the brain the track renames and co-edits waiting, within `budgetMs` each, when
            any wait, no errand runs (only the thread allowed to wait reads the socket: here
            the message thread) and the brain is connected and alive. Message thread. */
        void flushNow (Session&, int budgetMs);

        /** Whether the brain is owed a flush ("flush_coedits"): co-edits or a greeting wait (in
            a project, not a scratch folder) or its chains are stale, on a brain that is up.
            A brain that is down is owed none: the flush would start it first (or, when it
            cannot start, say so again every few seconds), and the co-edits lose nothing by
            waiting in the queue, as the catch-up of the errand that next links the brain
            hands them over and the close parks them. The session window's timer and the
            session's clock both ask this. Message thread. */
        bool flushWanted (Session&);

        /** Writes what the brain has not heard yet into `brainFolder` for the next start: the
            waiting track renames and the queued co-edits. Nothing in a scratch folder. */
        void parkUnheard (Session&, const juce::File& brainFolder);

        /** A change of the user's that the brain hears of: it counts as the user's own edit, a
            scratch folder becomes a project ("a co-edit"), the co-edit is queued (`queue`) and
            the host hears of it (SessionHost::coeditQueued). */
        void user (Session&, const juce::String& url);

        /** As `user`, for code that has the edit and the host but not the session: the session
            that holds the edit queues it; for an edit no session holds only the host hears it. */
        void user (const tracktion::engine::Edit&, SessionHost&, const juce::String& url);

        /** A change a command or the session made that the brain carries (a level set live, a
            fact of the engine, a measure's write-back): queued (`queue`) and the host hears of
            it; it does not count as the user's own edit. */
        void carried (Session&, const juce::String& url);

        /** A plain audio track of that name the brain holds no stem of: a MIDI track, or one
            with no clips that the brain has not taken as a stem. False for the master, a
            routing track, an empty name and a name no track has. */
        bool trackHasNoBrainStem (Session&, const juce::String& trackId);

        /** A change of the tempo map or of a track the duck hits were computed from: those
            chains drop their hits, and their channels wait in BrainLinkState::duckHitsFor for
            the brain's new ones. */
        void noteDuckTriggerMoved (Session&, const juce::String& url);

        /** The co-edit of a channel's mute; an unmute also brings back a stem the brain holds
            out of the mix. */
        juce::String muteCoedit (Session&, const juce::String& stem, bool muted);

        /** The brain's duck hits by channel ("key", "hits_s", "hits_q"), set on the channels'
            chains; hits for a trigger that moved again meanwhile are left out. */
        void applyDuckHits (Session&, const juce::var& hits);
    }
}
