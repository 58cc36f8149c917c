#pragma once

#include <juce_core/juce_core.h>

namespace dawcore
{
    class Session;

    /** The model's upkeep that a clock runs: the same steps for the session window's timer and
        for the clock of a session no window holds (SessionClock), so that a project kept open
        headless is kept as the window keeps it. Message thread. */
    namespace sessionticks
    {
        /** What the clock that runs the upkeep knows of the moment. */
        struct Look
        {
            /** The program is in front (the missing samples are read again when it comes back). */
            bool inFront = true;
            /** The audio stream's stall watch runs too: the window's clock, which runs in real
                time beside the device. A device a test drives block by block never advances on
                its own, so a headless clock leaves the stall to its host. */
            bool watchStream = true;
            /** The stem watch's clock (milliseconds). */
            double nowHiResMs = 0.0;
        };

        /** The half-second upkeep, in this order: the track delays applied again when their
            signature moved (with the latency bypass that follows arming); the returns' solo;
            the engine facts the brain's copy lacks; the channels that follow the takes they play;
            the stems whose track plays no more; the audio files lost; the stream's stall and the
            lost output; the samples that came back; the clean edit an export gave back; every
            track's chain tails; the track outputs reconciled. It does nothing while a freeze
            renders or an export borrows the tracks; answers whether it ran. */
        bool slowBlock (Session&, const Look&);

        /** The tempo handed on: the arpeggiators and samplers follow the tempo at the play head,
            handed to them when it moved, or every tenth look while the edit changed since it was
            last handed. `restingSpan` is more than one while the clock rests (it then hands
            nothing to an unchanged edit). */
        struct TempoHand
        {
            double lastTempo = 0.0;
            int looks = 0;
            juce::int64 handedAtVersion = -1;
        };

        /** One look of the tempo hand; answers the tempo at the play head. */
        double handTempo (Session&, TempoHand&, int tickSpan);

        /** What the deck's look keeps between two looks, and what one look did. */
        struct DeckLook
        {
            /** The launcher's slot states at the last look (their signature). */
            juce::uint64 launchSig = 0;
            /** This look stopped a slot take at its beat (and checked it). */
            bool stoppedTake = false;
            /** This look found the slots' states changed: the snapshot is owed (marked). */
            bool snapshotOwed = false;
        };

        /** The launcher deck's look: a slot take stopped at its planned beat and checked, the
            slot takes landed once no recording runs, the deck's own tick while no export or
            freeze renders (Session::tickDeck), the snapshot owed when the slots' states
            changed, and the arrangement given back its playback once the deck has nothing left
            to play. */
        void deckSteps (Session&, DeckLook&, juce::uint32 nowMs);

        /** What the rides' look keeps: the rides of the tracks in write mode are being written,
            and where the transport was at the last look that saw it play. */
        struct RideLook
        {
            bool writing = false;
            double lastPlayedSeconds = 0.0;
        };

        /** The rides while the transport plays: the first look that sees it play starts a ride
            on every track in write mode (gainride::beginWriteRides), the first that sees it
            stopped ends every ride where it last played (chainnodes::endAllRides). */
        void rideSteps (Session&, RideLook&);
    }
}
