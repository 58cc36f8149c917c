#pragma once

#include <optional>

#include "ArpPattern.h"

#include "engine/model/Plugin.h"
#include "engine/model/PluginRenderContext.h"
#include "engine/io/CheckedNumbers.h"

#include <atomic>
#include <memory>

namespace tracktion::engine
{
    class TempoFeed;

    /** The workstation's arpeggiator, placed at the head of a track's plug-in list. Its
        fourteen pattern settings are kept in its tree (undoable through the edit's undo
        manager) and mirrored, clamped, in single-word values the audio code reads.

        The engine's enable switch is mapped onto the device's own "bypassed" setting, so the
        engine always processes it. */
    class ArpPlugin : public Plugin
    {
    public:
        explicit ArpPlugin (PluginCreationInfo);
        ~ArpPlugin() override;

        static constexpr const char* xmlTypeName = "pelvaronArp";

        juce::String getName() const override                   { return "Arpeggiator"; }
        juce::String getPluginType() override                   { return xmlTypeName; }
        juce::String getSelectableDescription() override        { return TRANS("Arpeggiator Plugin"); }
        juce::String getShortName (int) override                { return TRANS("Arp"); }
        bool canBeAddedToClip() override                        { return false; }
        bool takesAudioInput() override                         { return false; }
        bool takesMidiInput() override                          { return true; }
        /** It plays its pattern from the notes it holds and the beat. */
        bool playsOnItsOwn (bool) override                      { return true; }
        int getNumOutputChannelsGivenInputs (int) override      { return 0; }

        void setEnabled (bool) override;
        void initialise (const PluginInitialisationInfo&) override;
        void deinitialise() override {}
        void applyToBuffer (const PluginRenderContext&) override;
        void valueTreeChanged() override;
        void restorePluginStateFromValueTree (const juce::ValueTree&) override;

        //==============================================================================
        static const juce::Identifier& patternProp();
        static const juce::Identifier& rateBeatsProp();
        static const juce::Identifier& octavesProp();
        static const juce::Identifier& gateProp();
        static const juce::Identifier& swingProp();
        static const juce::Identifier& repeatsProp();
        static const juce::Identifier& chanceProp();
        static const juce::Identifier& velDecayProp();
        static const juce::Identifier& shiftProp();
        static const juce::Identifier& scaleProp();
        static const juce::Identifier& keyProp();
        static const juce::Identifier& holdProp();
        static const juce::Identifier& retrigProp();
        static const juce::Identifier& bypassedProp();

        //==============================================================================
        /** Setters: each clamps (the key wraps modulo 12), writes through the undo manager
            when the value changes or is not yet stored, and refreshes the audio copy. */
        void setStyleIndex (int);
        void setRateBeats (double);
        void setOctaves (int);
        void setGate (double);
        void setSwing (double);
        void setRepeats (int);
        void setChance (double);
        void setVelDecay (double);
        void setShift (int);
        void setScaleIndex (int);
        void setKey (int);
        void setHold (bool);
        void setBypassed (bool);
        void setRetriggerIndex (int);

        int getStyleIndex() const           { return pattern.get(); }
        double getRateBeats() const         { return rateBeats.get(); }
        int getOctaves() const              { return octaves.get(); }
        double getGate() const              { return gate.get(); }
        double getSwing() const             { return swing.get(); }
        int getRepeats() const              { return repeats.get(); }
        double getChance() const            { return chance.get(); }
        double getVelDecay() const          { return velDecay.get(); }
        int getShift() const                { return shift.get(); }
        int getScaleIndex() const           { return scale.get(); }
        int getKey() const                  { return key.get(); }
        bool isHold() const                 { return hold.get(); }
        int getRetriggerIndex() const       { return retrig.get(); }
        bool isBypassed() const             { return bypassed.get(); }

        /** The beats of the legal rate nearest to the given beats. */
        static double nearestRate (double beats);

        /** Results of checkParam. */
        enum ParamCheck { paramOk = 0, paramReadOnly = 1, paramUnknown = 2, paramRefused = 3 };

        /** Checks one named value without changing anything; fills the problem text when refused. */
        static int checkParam (const juce::String& name, const juce::var& value, juce::String& problem);
        /** The first problem of a whole argument object, or empty; the names that are no
            parameter are appended to unknownNames when it is given. */
        static juce::String paramsProblem (const juce::var& params, juce::StringArray* unknownNames = nullptr);
        /** Checks and applies one named value: true when applied or read-only. */
        bool setParamByName (const juce::String& name, const juce::var& value);
        /** The same write through another undo manager (null: outside the undo history, as a
            knob does while it is dragged). */
        bool setParamByName (const juce::String& name, const juce::var& value, juce::UndoManager*);

        /** The parameter object: the fourteen settings by name, plus the bar grid at the
            transport position ("bar_beats", "bar_origin_beats"). Message thread. */
        juce::var getArpVar() const;

        //==============================================================================
        /** The song tempo and bar length the audio code steps on (the session hands them
            over; 120 bpm and 4 beats until then). */
        void setSongTempo (double bpm, double beatsPerBar);
        double getSongBpm() const noexcept              { return songBpm.load (std::memory_order_relaxed); }
        double getSongBeatsPerBar() const noexcept      { return songBeatsPerBar.load (std::memory_order_relaxed); }

        /** The clamped copy the audio code reads, each value a single word. */
        struct AudioParams
        {
            std::atomic<int> style { 0 }, octaves { 1 }, repeats { 1 }, shift { 0 }, scale { 0 }, key { 0 }, retrig { 0 };
            std::atomic<double> rateBeats { 0.25 }, gate { 0.8 }, swing { 0.5 }, chance { 1.0 }, velDecay { 0.0 };
            std::atomic<bool> hold { false }, bypassed { false };
        };

        const AudioParams& getAudioParams() const noexcept  { return audio; }

        static constexpr int maxHeld = 16;
        static constexpr int maxSounding = 128;

        /** The last step played (-1 while nothing is held or while bypassed). */
        int64_t getPublishedStep() const noexcept           { return publishedStep.load (std::memory_order_relaxed); }
        int getNumSoundingNotes() const noexcept            { return publishedSounding.load (std::memory_order_relaxed); }

        /** The notes held at the end of the last block, in the order their keys went down
            (at most 16), read whole: the reader retries while the audio code is writing. */
        int readHeldNotes (int* notes, int maxNotes) const noexcept;
        /** The pitches the device itself is sounding at the end of the last block (at most
            maxSounding), read whole like the held notes; with `channels` given, the MIDI
            channel of each as well. */
        int readSoundingNotes (int* pitches, int maxPitches, int* channels = nullptr) const noexcept;

    private:
        juce::CachedValue<int> pattern, octaves, repeats, shift, scale, key, retrig;
        juce::CachedValue<double> rateBeats, gate, swing, chance, velDecay;
        juce::CachedValue<bool> hold, bypassed;

        AudioParams audio;
        std::atomic<double> songBpm { 120.0 }, songBeatsPerBar { 4.0 };

        //==============================================================================
        // Audio thread only: the note tables and the clock.
        struct HeldNote { int note = -1, channel = 1, velocity = 100, order = 0; bool held = false; };
        struct SoundingNote { int pitch = 0, channel = 1; double endBeat = 0; bool active = false; };
        struct PassedOff { BlockMidiMessage message; double time = 0; };

        HeldNote heldNotes[maxHeld];
        SoundingNote sounding[maxSounding];
        bool keyDown[16][128] {}, consumed[16][128] {};
        int keysDown = 0, arrivalCounter = 0;
        bool holdLastBlock = false, latchReleasePending = false, flushRequested = false;
        double retrigOriginBeat = 0, lastEditTime = -1e18, lastBeat = -1e18, freeClockBeat = 0;
        double barBeats = 4, barFirstBeat = 0;
        bool lastClockWasTempoMap = true, wasPlaying = false;
        double sampleRate = 0;
        /** The tempo map as the audio code may read it (the edit's own map is the message thread's). */
        std::unique_ptr<TempoFeed> tempoFeed;
        juce::Array<MidiMessageArray::Message> outputMessages;
        juce::Array<PassedOff> passedOffs;
        int storeCapacity = 0;
        std::atomic<int64_t> publishedStep { -1 };
        std::atomic<int> publishedSounding { 0 };
        std::atomic<uint32_t> heldSequence { 0 };
        std::atomic<int> publishedHeld[maxHeld] {};
        std::atomic<int> publishedHeldCount { 0 };
        std::atomic<int> publishedSoundingPitch[maxSounding] {};
        std::atomic<int> publishedSoundingChannel[maxSounding] {};
        /** Publishes the held and the sounding notes inside one turn of the sequence counter,
            when either changed since the last time. */
        void publishHeld() noexcept;

        // What the last block worked from, so that a block with the same held notes and the
        // same settings reuses the note pool, and one where no note started or ended
        // publishes nothing new.
        static constexpr int maxPoolNotes = 128;
        HeldNote poolHeld[maxHeld], publishedHeldCopy[maxHeld];
        int poolSettings[5] { -1, -1, -1, -1, -1 };
        int poolPitches[maxPoolNotes], poolChannels[maxPoolNotes], poolVelocities[maxPoolNotes];
        /** The note-on of each pool note at its own velocity, made when the pool is. */
        MidiMessageArray::Message poolNoteOns[maxPoolNotes], poolNoteOffs[maxPoolNotes];
        /** Counts the pool's builds. */
        uint32_t poolBuilds = 0;
        int poolCount = 0;
        bool poolValid = false, soundingChanged = true, publishedOnce = false;
        /** Counts the writes to the held table (every call that may change it), so that an
            unchanged table is known without comparing it; the counts the pool and the
            published copy were last checked at. */
        uint32_t heldWrites = 0, poolHeldWrites = ~0u, publishedHeldWrites = ~0u;
        /** The notes the device sounds, and the earliest beat one of them ends on. */
        int soundingCount = 0;
        double earliestEndBeat = 0;
        /** Every sounding note lies in the slots below this one. */
        int soundingTop = 0;
        /** True while the sounding table is exactly one chord of the whole pool (as build
            chordPoolBuild made it, in pool order from the first slot), all ending on chordEndBeat. */
        bool chordSounding = false;
        uint32_t chordPoolBuild = 0;
        double chordEndBeat = 0;
        /** True while that chord's notes are not yet in the table's slots (the pool it was
            made from is still the current one). */
        bool chordUnwritten = false;
        /** Writes the chord's notes into the table's slots when they are not there yet. */
        void writeChordSounding() noexcept;
        /** True while the published sounding list was last written from a chord, of the
            pool build publishedChordBuild. */
        bool publishedChord = false;
        uint32_t publishedChordBuild = 0;
        /** The shuffle of the style random for the current block of steps. */
        arppat::RandomOrder randomOrder;
        static bool sameHeld (const HeldNote* a, const HeldNote* b) noexcept;
        void noteSoundingStarted (double endBeat) noexcept;

        bool noteOn (int note, int channel, int velocity, bool holdOn);
        void noteOff (int note, int channel, bool holdOn);
        void updateLatchRelease (bool holdOn);
        void clearHeldAndKeys();
        int buildPool (int style, int* pitches, int* channels, int* velocities);
        /** The pool of the held notes in the kept tables, built again only when the held
            notes or the settings it depends on changed. */
        int currentPool (int style);
        double blockU = 0, blockBps = 2, blockH = 0, blockG = 0;
        double timeOfBeat (double beat) const noexcept;
        /** The beat of an edit time on the map, as tempo::Sequence::toBeats gives it. */
        double beatsOfTime (const tempo::Sequence&, double seconds) noexcept;
        /** The section of the map the clock found last. */
        size_t clockSection = 0;
        /** Sets barBeats and (when next asked) barFirstBeat from the bar that holds a beat on
            the map, as tempo::Sequence::toBarsAndBeats gives it, starting from the time
            signature the clock found last. */
        void barOfBeat (const tempo::Sequence&, double beat) noexcept;
        size_t clockTimeSig = 0;
        /** The beat and the time signature the bar start is worked out from, while pending. */
        struct BarOfBeat { double beat = 0, sigStartBeat = 0; int sigNumerator = 4; };
        BarOfBeat barOfBeatAsked;
        bool barFirstBeatPending = false;
        /** barFirstBeat, worked out first when barOfBeat left it pending. */
        double getBarFirstBeat() noexcept;
        /** Ends the sounding notes (all, or those ending by the beat) with note-offs. */
        void endSounding (bool all, double byBeat, double atTimeOrNegative);
        /** Adds a message to the block's output, noting whether the output is still in time order. */
        void addOutput (const BlockMidiMessage&, double time) noexcept;
        /** Adds a copy of a message made earlier, at the given time. */
        void addMadeOutput (const MidiMessageArray::Message&, double time) noexcept;
        /** The two halves of addMadeOutput, for runs of messages at one time: noting the
            time against the output's order, then adding while there is room. */
        void noteOutputTime (double time) noexcept;
        void appendMade (const MidiMessageArray::Message&, double time) noexcept;
        /** Adds copies of a run of messages made earlier, all at one time. */
        void appendMadeRun (const MidiMessageArray::Message*, int count, double time) noexcept;
        /** Sounds the whole pool at its own velocities from an empty sounding table. */
        void soundChord (int poolSize, double startTime, double endBeat) noexcept;
        /** Adds a note-on or a note-off (velocity 0) as juce::MidiMessage::noteOn and noteOff make it. */
        void addNoteOutput (bool on, int channel, int pitch, int velocity, double time) noexcept;
        bool outputOutOfOrder = false;
        double lastOutputTime = 0;

        void bindCachedValues();
        void refreshAudioCopy();

        template <typename T>
        void writeSetting (juce::CachedValue<T>&, T);
        /** While set: the undo manager the settings are written through instead of the edit's. */
        std::optional<juce::UndoManager*> writeUndo;

        JUCE_DECLARE_NON_COPYABLE (ArpPlugin)
    };
}
