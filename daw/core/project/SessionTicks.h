#pragma once

#include <juce_core/juce_core.h>

#include <functional>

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

        /** What the take's look keeps between two looks (the session's own,
            `Session::takeLook`, whichever clock looks): a recording was seen running, and the
            take files on the tracks were noted as it began (a stop that checks the take clears
            that: takecheck::afterStop); the recording preferences changed while a take ran and
            are owed to the engine once it ends. */
        struct TakeLook
        {
            bool seenRunning = false;
            bool noted = false;
            bool recordPrefsOwed = false;
        };

        /** The take's look, as both clocks and the watch of a take on a session no window ticks
            for run it. While the transport records: the first look notes the takes the tracks
            play (takecheck::noteKnown), and a take whose file can no longer be written (the disk
            filled) stops there, keeping what it wrote, and is checked (takecheck::stopped: the
            engine says what the take keeps and why as it ends it). Once it no longer records:
            a take seen running and not checked since is checked (takecheck::afterStop), a focus
            moved during the take arms its MIDI track now (`RecordArms::followOwed`,
            recordingops::followFocus on the host's focused track unless following armed it
            already), and the recording preferences owed are applied. Answers whether the
            transport still records. */
        bool takeSteps (Session&);

        /** What the MIDI inputs' look keeps: the inputs at the last listing (identifiers, each
            followed by ";"), whether the list changed and the devices are still to be read in,
            and the thirtieths of a second counted towards the next listing. */
        struct MidiLook
        {
            juce::String list;
            bool changed = false;
            int ticks = 0;
            /** The listing comes every `listMark + 1` thirtieths of a second. */
            static constexpr int listMark = 59;
        };

        /** The identifiers of the MIDI inputs the system offers. */
        juce::StringArray systemMidiInputIds();
        /** What both clocks list as the MIDI inputs there are: the system's (a test may answer
            for it). */
        inline std::function<juce::StringArray()> midiInputIds = systemMidiInputIds;

        /** One look of the MIDI inputs, counting `tickSpan` thirtieths of a second: when its
            listing is due the inputs `ids` answers are listed, and a list that differs from the
            last is read in once the transport neither plays nor records and no errand runs (a
            keyboard plugged in during playback waits for the stop): the engine's MIDI devices
            rescanned, the inputs the user did not switch off enabled, the playback context made
            again so that the tracks' input instances follow the devices there are, the focused
            track that following armed, or that waits to be, armed on them
            (recordingops::followInputs), and "MIDI devices updated" said. Answers whether the
            devices were read in. */
        bool midiSteps (Session&, MidiLook&, const std::function<juce::StringArray()>& ids, int tickSpan);

        /** What the clean-up of a scripted slot-record run's inputs keeps: the thirtieths of a
            second counted, and whether it ran. */
        struct SmokeLook
        {
            int ticks = 0;
            bool done = false;
            /** It runs once the count passes this many thirtieths of a second (about five seconds). */
            static constexpr int mark = 150;
        };

        /** Once, about five seconds after the first look with an edit: the virtual MIDI inputs a
            scripted slot-record run left ("slotrec-…") are deleted, unless such a run still wants
            them (the development hook DAW_SMOKE_SLOTREC). */
        void smokeSteps (Session&, SmokeLook&, int tickSpan);

        /** The launcher deck's sources for the brain: sampled while the transport plays
            (deckwatch::samplePlayedSources), the stems synced once it stops
            (deckwatch::syncPlayedSources). `wasPlaying` keeps whether it played at the last look. */
        void deckSourceSteps (Session&, bool& wasPlaying);

        /** The audio device's look of a clock that hears no device manager (a session no
            window holds): the first look takes the device's signature as it is, as the window
            does as it opens its devices; a later one that finds it lost or its signature
            moved hands the change to Session::audioDevicesChanged. `known` keeps whether the first look was taken. */
        void deviceSteps (Session&, bool& known);

        /** The crash reporter's unsaved bit follows the edit (recovery::noteUnsavedEditsBit), and
            the standing rescue copy is refreshed unforced (errandstart::refreshStandingCopy). */
        void rescueSteps (Session&, const juce::File& editFile);

        /** A scratch folder becomes a project at the first change once the load has settled
            (Session::loadSettled): "the edit changed". Nothing for a project. */
        void scratchSteps (Session&);

        /** The first readout of the project: once the count (BrainLinkState::autoReadoutTicks,
            counted by `tickSpan` thirtieths of a second a look and held just past its mark) has
            reached BrainLinkState::autoReadoutAfterTicks, the session has a channel chain
            (the window's chain nodes as it made them, else the edit's) and the automatic brain
            is not switched off (PELVARON_DAW_NO_AUTOBRAIN), the "readout" errand starts
            (Session::startErrand): started, the count stays at -1 and nothing starts again; refused (another
            errand runs), the count starts again from 0. Answers whether it started the readout. */
        bool firstReadoutSteps (Session&, int tickSpan);
    }
}
