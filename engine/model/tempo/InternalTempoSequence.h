#pragma once

#include "TempoSequence.h"

#include <memory>
#include <vector>

namespace tracktion::engine::tempo
{
/** A fixed copy of an edit's tempo map for the audio thread: the map cut into sections of
    one tempo and one time signature each (ramps are cut into short steps of their mean
    tempo, exact at every step's start), read without locks and never changed. The edit's
    TempoSequence makes a new one after each change of the map (getInternalSequence). */
class Sequence
{
public:
    struct Section
    {
        double startTime = 0, startBeat = 0;
        double bpm = 120, beatsPerSecond = 2, secondsPerBeat = 0.5;
        /** Quarter notes from the start of the map to the section's start. */
        double ppqAtStart = 0;
        /** The first bar line at or after the section's start, counted at the section's
            own tempo: (t − timeOfFirstBar) × beatsPerSecond, modulo numerator, is the
            position in the bar of any time t of the section. */
        double timeOfFirstBar = 0;
        double beatsUntilFirstBar = 0;
        int barNumberOfFirstBar = 0;
        int numerator = 4, denominator = 4;
    };

    struct TimeSigChange
    {
        double startBeat = 0;
        int startBar = 0, numerator = 4, denominator = 4;
    };

    /** Ramps are cut into this many steps per beat: the step's mean tempo keeps a time
        within microseconds of the exact ramp. */
    static constexpr int rampStepsPerBeat = 16;
    static constexpr int maxStepsPerRamp = 4096;

    /** A copy of a map as it is now. */
    explicit Sequence (const TempoSequence&);

    const std::vector<Section>& getSections() const noexcept   { return sections; }
    /** The time signatures in order of their start beats (never empty). */
    const std::vector<TimeSigChange>& getTimeSigs() const noexcept   { return timeSigs; }

    /** The index of the section holding a time or a beat (the first before the map). */
    size_t indexOfSectionAt (TimePosition) const;
    size_t indexOfSectionAt (BeatPosition) const;

    BeatPosition toBeats (TimePosition) const;
    TimePosition toTime (BeatPosition) const;
    BarsAndBeats toBarsAndBeats (BeatPosition) const;
    BeatPosition toBeats (BarsAndBeats) const;

    //==============================================================================
    /** A place in a copy of the map that moves by time, beats or bars, and answers in
        any of them. Finding the section steps from the one found last, so following the
        playhead block by block costs next to nothing. Safe on the audio thread. */
    class Position
    {
    public:
        explicit Position (std::shared_ptr<const Sequence>);
        /** A place in a copy of the map as it is now (made on the message thread). */
        explicit Position (const TempoSequence&);

        void set (TimePosition);
        void set (BeatPosition);
        void set (BarsAndBeats);
        void add (TimeDuration d)                { set (time + d); }
        void add (BeatDuration);
        void addBars (int bars);

        TimePosition getTime() const noexcept    { return time; }
        BeatPosition getBeats() const;
        BarsAndBeats getBarsBeats() const;
        /** Quarter notes from the start of the map. */
        double getPPQTime() const;
        double getTempo() const                  { return getSection().bpm; }
        const Section& getSection() const        { return sequence->sections[index]; }

        const Sequence& getSequence() const      { return *sequence; }

    private:
        std::shared_ptr<const Sequence> sequence;
        TimePosition time;
        size_t index = 0;

        void moveIndexTo (double seconds);
    };

private:
    std::vector<Section> sections;
    std::vector<TimeSigChange> timeSigs;
};

} // namespace tracktion::engine::tempo

namespace tracktion::engine
{
    /** A plug-in's cursor on the edit's tempo map: edit time to beats, bars and tempo. */
    using TempoSequencePosition = tempo::Sequence::Position;
}
