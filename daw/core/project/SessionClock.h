#pragma once

#include "daw/core/project/SessionTicks.h"

#include <juce_events/juce_events.h>

namespace dawcore
{
    class Session;

    /** The clock of a session no window holds: every tick the crash reporter's unsaved bit
        and the standing rescue copy follow the edit, the autosave counts towards its period (writing the edit's temporary
        version when one has passed), the model's upkeep runs as the window's timer runs it
        (daw/core/project/SessionTicks.h: the track delays, solos, watches, chain tails and
        outputs, the tempo handed to the devices that follow it, the launcher deck's steps, the
        rides written while the transport plays, the take's look, the MIDI inputs read in when
        they changed, the deck's sources for the brain, the left-over slot-record inputs and the audio device's
        changes),
        the freezes lost at opening are made again once it settled (daw/core/LostFreezes.h), the
        snapshot the brain holds follows the edit and the asides that wait have their answers
        read between errands (chatsend::pumpAsides). The session window ticks the same work from its
        own timer, so a session it holds starts none. Its own timer, not the host's: a
        headless host (NullHost, a test's host, a remote's) has no clock of its own to lend,
        and the work must run wherever the session runs. Message thread. */
    class SessionClock : private juce::Timer
    {
    public:
        explicit SessionClock (Session& s) : session (s) {}
        ~SessionClock() override { stopTimer(); }

        /** Starts ticking every `tickMs`. */
        void start() { startTimer (tickMs); }
        /** Stops ticking (a test that ticks the work itself). */
        void stop() { stopTimer(); }

        /** One tick: the unsaved bit, the autosave's count, the model's upkeep, the
            errand waiting to start (daw/core/brain/ErrandStart.h, `tickStarts`), the brain's
            snapshot once the edit is still (daw/core/SnapshotPush.h), the flush of what the
            brain is owed (tickFlush) and the project's first readout
            (sessionticks::firstReadoutSteps). */
        void tick();

        /** The follow-up errands (errandstart::tickFollowUps): the key match and groove
            extraction waiting, the flush the brain is owed (coedits::flushWanted) once it has
            been owed for BrainLinkState::coeditFlushAfterTicks, and the routing queued behind
            a turn, while no errand runs. Part of tick. */
        void tickFlush();

        /** The thirtieths of a second one tick counts for the autosave. */
        static constexpr int tickSpan = 15;
        /** How often the clock ticks (a test shortens it; the autosave still counts
            `tickSpan` per tick). */
        static inline int tickMs = 500;

    private:
        void timerCallback() override { tick(); }

        Session& session;
        int flushOwedTicks = 0;
        sessionticks::TempoHand tempoHand;
        sessionticks::DeckLook deckLook;
        sessionticks::RideLook rideLook;
        sessionticks::MidiLook midiLook;
        sessionticks::SmokeLook smokeLook;
        bool deckWasPlaying = false, deviceKnown = false;
    };
}
