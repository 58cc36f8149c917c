/*
 * Cuts a tempo map into sections of constant tempo once, in the constructor, and answers later
 * time and beat conversions by finding the section and taking one linear step. Bars and beats go
 * through the separate list of time signatures instead. A Position shares ownership of one such
 * copy and keeps its place as a time plus a section index. Its setters move the two together,
 * because its getters read the section at that index without searching.
 */
#include "InternalTempoSequence.h"

#include "TimeSigMath.h"
#include "engine/model/EngineConstants.h"

#include <algorithm>
#include <cmath>

namespace tracktion::engine::tempo
{

namespace internal_tempo_detail
{
    /** The beats where the copy starts a section: every tempo point, the steps of every
        ramp, and every time signature. */
    static std::vector<double> sectionStartBeats (const TempoSequence& ts)
    {
        std::vector<double> starts { 0.0 };
        double previous = 0.0;

        for (int i = 0; i < ts.getNumTempos(); ++i)
        {
            auto* t = ts.getTempo (i);
            const double beat = i == 0 ? 0.0 : std::max (previous, t->getStartBeat().inBeats());
            starts.push_back (beat);
            previous = beat;

            // A curve of +1 or -1 holds the tempo between the two points, so only curves away from
            // both ends need cutting up.
            const bool isRamp = std::abs (std::abs ((double) t->getCurve()) - 1.0) > constants::tempoStepCurveTolerance;

            if (isRamp && i + 1 < ts.getNumTempos())
            {
                const double end = std::max (beat, ts.getTempo (i + 1)->getStartBeat().inBeats());
                // A ramp from beat 4 to beat 6 gets 32 steps, cut at 4.0625, 4.125 and so on. Past
                // 256 beats the cap of 4096 applies and the steps grow longer instead. A ramp of
                // no length gets one step, so the loop adds nothing.
                const int steps = std::clamp ((int) std::ceil ((end - beat) * Sequence::rampStepsPerBeat),
                                              1, Sequence::maxStepsPerRamp);
                for (int k = 1; k < steps; ++k)
                    starts.push_back (beat + (end - beat) * k / steps);
            }
        }

        for (auto* sig : ts.getTimeSigs())
            starts.push_back (std::max (0.0, sig->getStartBeat().inBeats()));

        // Signatures were appended after the tempos, and unique compares neighbours only, so the
        // sort must come first. Starts within beatEpsilon merge into the earliest of them, which
        // keeps 0.0 as the first section.
        std::sort (starts.begin(), starts.end());
        starts.erase (std::unique (starts.begin(), starts.end(),
                                   [] (double a, double b) { return b - a <= constants::beatEpsilon; }),
                      starts.end());
        return starts;
    }
}

Sequence::Sequence (const TempoSequence& ts)
{
    const auto starts = internal_tempo_detail::sectionStartBeats (ts);
    double ppq = 0.0;

    for (size_t k = 0; k < starts.size(); ++k)
    {
        Section s;
        s.startBeat = starts[k];
        s.startTime = ts.toTime (BeatPosition::fromBeats (s.startBeat)).inSeconds();

        if (k + 1 < starts.size())
        {
            // The mean tempo over the section: exact for a held tempo, and the section ends
            // exactly where the map says for a ramp's step.
            const double endTime = ts.toTime (BeatPosition::fromBeats (starts[k + 1])).inSeconds();
            // Two beats lasting one second give 60 * 2 / 1 = 120 bpm. When both ends fall on the
            // same time the division is impossible, so the map's own tempo is used.
            s.bpm = endTime > s.startTime ? 60.0 * (starts[k + 1] - s.startBeat) / (endTime - s.startTime)
                                          : ts.getBpmAt (TimePosition::fromSeconds (s.startTime));
        }
        else
        {
            // The last section has no end to average over and runs on at the tempo found at its
            // start.
            s.bpm = ts.getBpmAt (TimePosition::fromSeconds (s.startTime));
        }

        s.beatsPerSecond = s.bpm / 60.0;
        s.secondsPerBeat = 60.0 / s.bpm;

        auto bb = ts.toBarsAndBeats (BeatPosition::fromBeats (s.startBeat));
        s.numerator = bb.numerator;
        s.denominator = bb.denominator;

        const double intoBar = bb.beats.inBeats();
        const bool onBarLine = intoBar <= constants::beatEpsilon;
        // In 4/4 at 120 bpm, a section starting 1.5 beats into bar 2 has 2.5 beats to go, so its
        // first bar line is bar 3, 1.25 seconds after the start.
        s.beatsUntilFirstBar = onBarLine ? 0.0 : std::max (0.0, bb.numerator - intoBar);
        s.barNumberOfFirstBar = bb.bars + (onBarLine ? 0 : 1);
        s.timeOfFirstBar = s.startTime + s.beatsUntilFirstBar * s.secondsPerBeat;

        if (k > 0)
        {
            auto& prev = sections.back();
            // The beats just passed belong to the previous section, so its denominator converts
            // them: six beats of 6/8 add 6 * 4 / 8 = 3 quarter notes. This must run before the
            // push_back below, while back() is still that section.
            ppq += (s.startBeat - prev.startBeat) * 4.0 / prev.denominator;
        }

        s.ppqAtStart = ppq;
        sections.push_back (s);
    }

    for (auto* sig : ts.getTimeSigs())
    {
        TimeSigChange c;
        // The first signature is pulled to beat 0 and later ones never start before their
        // predecessor, so the list covers the map from its start in beat order.
        c.startBeat = timeSigs.empty() ? 0.0 : std::max (timeSigs.back().startBeat, sig->getStartBeat().inBeats());
        c.startBar = ts.toBarsAndBeats (BeatPosition::fromBeats (c.startBeat)).bars;
        c.numerator = sig->getNumerator();
        c.denominator = sig->getDenominator();
        timeSigs.push_back (c);
    }

    if (timeSigs.empty())
        timeSigs.push_back ({ 0.0, 0, constants::defaultNumerator, constants::defaultDenominator });
}

size_t Sequence::indexOfSectionAt (TimePosition t) const
{
    // Finds the first section starting after the time and steps back one, so a time exactly on a
    // boundary belongs to the section that begins there.
    auto it = std::upper_bound (sections.begin(), sections.end(), t.inSeconds(),
                                [] (double x, const Section& s) { return x < s.startTime; });
    return it == sections.begin() ? 0 : (size_t) (std::prev (it) - sections.begin());
}

size_t Sequence::indexOfSectionAt (BeatPosition b) const
{
    auto it = std::upper_bound (sections.begin(), sections.end(), b.inBeats(),
                                [] (double x, const Section& s) { return x < s.startBeat; });
    return it == sections.begin() ? 0 : (size_t) (std::prev (it) - sections.begin());
}

BeatPosition Sequence::toBeats (TimePosition t) const
{
    // Times before the first section or past the last are extrapolated at that section's tempo.
    auto& s = sections[indexOfSectionAt (t)];
    return BeatPosition::fromBeats (s.startBeat + (t.inSeconds() - s.startTime) * s.beatsPerSecond);
}

TimePosition Sequence::toTime (BeatPosition b) const
{
    auto& s = sections[indexOfSectionAt (b)];
    return TimePosition::fromSeconds (s.startTime + (b.inBeats() - s.startBeat) * s.secondsPerBeat);
}

BarsAndBeats Sequence::toBarsAndBeats (BeatPosition b) const
{
    return time_sig_math::toBarsAndBeats (timeSigs, b.inBeats());
}

BeatPosition Sequence::toBeats (BarsAndBeats bb) const
{
    return BeatPosition::fromBeats (time_sig_math::toBeats (timeSigs, bb));
}

//==============================================================================
Sequence::Position::Position (std::shared_ptr<const Sequence> s) : sequence (std::move (s))
{
    jassert (sequence != nullptr && ! sequence->sections.empty());
}

Sequence::Position::Position (const TempoSequence& ts) : Position (ts.getInternalSequence()) {}

// Walks from the current index, forwards or backwards, so the cost grows with the number of
// sections crossed. The comparisons put a boundary in the later section, as indexOfSectionAt does.
void Sequence::Position::moveIndexTo (double seconds)
{
    auto& secs = sequence->sections;

    while (index + 1 < secs.size() && secs[index + 1].startTime <= seconds)
        ++index;

    while (index > 0 && secs[index].startTime > seconds)
        --index;
}

void Sequence::Position::set (TimePosition t)
{
    time = t;
    moveIndexTo (t.inSeconds());
}

void Sequence::Position::set (BeatPosition b)
{
    // The section is chosen by beat and the time derived from it afterwards, so rounding in that
    // time cannot move the index to a neighbour.
    auto& secs = sequence->sections;

    while (index + 1 < secs.size() && secs[index + 1].startBeat <= b.inBeats())
        ++index;

    while (index > 0 && secs[index].startBeat > b.inBeats())
        --index;

    auto& s = secs[index];
    time = TimePosition::fromSeconds (s.startTime + (b.inBeats() - s.startBeat) * s.secondsPerBeat);
}

void Sequence::Position::set (BarsAndBeats bb)
{
    set (sequence->toBeats (bb));
}

void Sequence::Position::add (BeatDuration d)
{
    // Going through beats lets the move cross tempo changes: two beats from one beat before a
    // change from 120 to 60 bpm take 0.5 + 1 = 1.5 seconds.
    set (getBeats() + d);
}

void Sequence::Position::addBars (int bars)
{
    // The beat within the bar is kept, so the distance moved depends on the time signatures in
    // between.
    auto bb = getBarsBeats();
    bb.bars += bars;
    set (bb);
}

BeatPosition Sequence::Position::getBeats() const
{
    auto& s = getSection();
    return BeatPosition::fromBeats (s.startBeat + (time.inSeconds() - s.startTime) * s.beatsPerSecond);
}

BarsAndBeats Sequence::Position::getBarsBeats() const
{
    return sequence->toBarsAndBeats (getBeats());
}

double Sequence::Position::getPPQTime() const
{
    auto& s = getSection();
    return s.ppqAtStart + (time.inSeconds() - s.startTime) * s.beatsPerSecond * 4.0 / s.denominator;
}

} // namespace tracktion::engine::tempo
