#pragma once

#include <juce_core/juce_core.h>

/** The recorded takes as the brain and the user meet them, on the edit alone: the check after
    every stop of recording, the assistant's audio source that follows the take a clip plays,
    and the takes the edit's tracks are known to play (`Session::knownTakes`). */
namespace dawcore
{
    class Session;
    struct SessionHost;

    namespace takecheck
    {
        /** The check after a stop of recording. A new take (one not known yet: the latest
            file, a later clip winning a tie; else the last take of a track with no source) that
            is silent from its start, or fell silent at its end, is named on the host's status
            line; it becomes its track's assistant source (stems::registerPlayedFile: written on
            the lane, its registration queued) unless the track plays other audio or its source still covers
            the take. A slot's take is checked at every stop. Every take the tracks play is
            known afterwards. Bus and return lanes are skipped. Message thread. */
        void afterStop (Session& session, SessionHost& host);

        /** When the track's assistant source is a take file (or a known take) that none of its
            arrangement clips plays any more, the file of its first wave clip becomes the source
            from that clip's source start (a take chosen or a comp flattened), and is known.
            Nothing for a track the id does not name. Message thread. */
        void followChoice (Session& session, const juce::String& trackId);

        /** While the transport neither plays nor records, every channel (no bus, no return)
            with an assistant source follows the take its clips play (`followChoice`).
            Message thread. */
        void followPlayed (Session& session);

        /** Every recorded take an audio clip of the edit plays is known from now on. */
        void noteKnown (Session& session);

        /** A stop ended a take: the host hears `takeStopped`, then the take is checked
            (afterStop), whatever shows the session or none. Message thread. */
        void stopped (Session& session, SessionHost& host);

        /** A take landed as clips with no stop (a retrospective capture): the host takes the
            new clips in (`takeLanded`), then the take is checked as after a stop. Message
            thread. */
        void landed (Session& session, SessionHost& host);
    }
}
