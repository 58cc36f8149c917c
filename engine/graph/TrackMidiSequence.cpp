#include "TrackMidiSequence.h"

#include "../model/clips/MidiClip.h"
#include "../model/clips/StepClip.h"
#include "../model/midi/MidiList.h"
#include "../model/midi/MidiNote.h"
#include "../model/tempo/TempoSequence.h"

namespace tracktion::engine
{

void TrackMidiSequence::addNote (int channel, int note, int velocity, double startBeat, double endBeat,
                                 double clipStartBeat, double clipEndBeat, const TempoSequence& tempo, double rate)
{
    if (startBeat < clipStartBeat || startBeat >= clipEndBeat)
        return;

    endBeat = std::min (endBeat, clipEndBeat);
    auto toSample = [&] (double beat) { return (juce::int64) std::llround (tempo.toTime (BeatPosition::fromBeats (beat)).inSeconds() * rate); };
    auto on = toSample (startBeat), off = std::max (on + 1, toSample (endBeat));

    events.push_back ({ on, juce::MidiMessage::noteOn (channel, note, (juce::uint8) juce::jlimit (1, 127, velocity)) });
    events.push_back ({ off, juce::MidiMessage::noteOff (channel, note) });
}

void TrackMidiSequence::addClip (MidiClip& clip, const TempoSequence& tempo, double rate)
{
    auto clipStart = clip.getStartBeat().inBeats(), clipEnd = clip.getEndBeat().inBeats();
    auto offset = clip.getOffsetInBeats().inBeats();
    auto notes = clip.getSequence().getNotes();

    if (! clip.isLooping())
    {
        auto contentStart = clipStart - offset;
        for (auto* n : notes)
            if (! n->isMute())
                addNote (1, n->getNoteNumber(), n->getVelocity(), contentStart + n->getStartBeat().inBeats(),
                         contentStart + n->getEndBeat().inBeats(), clipStart, clipEnd, tempo, rate);
        return;
    }

    // A loop plays [loopStart, loopEnd) of the content over and over, starting at the offset
    // into the loop; notes are cut at the loop's end.
    auto loop = clip.getLoopRangeBeats();
    auto loopStart = loop.getStart().inBeats(), loopLength = loop.getLength().inBeats();
    if (loopLength <= 0.0)
        return;

    for (double repStart = clipStart - std::fmod (offset, loopLength); repStart < clipEnd; repStart += loopLength)
        for (auto* n : notes)
        {
            auto s = n->getStartBeat().inBeats();
            if (n->isMute() || s < loopStart || s >= loopStart + loopLength)
                continue;

            auto e = std::min (n->getEndBeat().inBeats(), loopStart + loopLength);
            addNote (1, n->getNoteNumber(), n->getVelocity(), repStart + s - loopStart, repStart + e - loopStart,
                     clipStart, clipEnd, tempo, rate);
        }
}

void TrackMidiSequence::addClip (StepClip& clip, const TempoSequence& tempo, double rate)
{
    auto clipStart = clip.getStartBeat().inBeats(), clipEnd = clip.getEndBeat().inBeats();
    auto channels = clip.getChannels();
    auto sequence = clip.getPatternSequence();

    if (sequence.isEmpty() || channels.empty())
        return;

    // A cell below full probability plays by a draw that is the same on every render.
    juce::Random chance ((juce::int64) clip.itemID.getRawID());
    auto beat = clipStart - clip.getOffsetInBeats().inBeats();

    for (int i = 0; beat < clipEnd; ++i)
    {
        auto pattern = clip.getPattern (sequence[i % sequence.size()]);
        auto stepLength = pattern.getNoteLength().inBeats();
        auto patternLength = pattern.getLengthInBeats().inBeats();

        if (patternLength <= 0.0)
            break;

        for (int row = 0; row < (int) channels.size(); ++row)
            for (int step = 0; step < pattern.getNumNotes(); ++step)
            {
                if (! pattern.getNote (row, step))
                    continue;

                auto p = pattern.getProbability (row, step);
                if (p < 1.0f && chance.nextFloat() >= p)
                    continue;

                auto s = beat + step * stepLength;
                addNote (channels[(size_t) row].getMidiChannel(), channels[(size_t) row].getNoteNumber(),
                         pattern.getVelocity (row, step), s, s + stepLength * pattern.getGate (row, step),
                         clipStart, clipEnd, tempo, rate);
            }

        beat += patternLength;
    }
}

void TrackMidiSequence::finalise()
{
    std::stable_sort (events.begin(), events.end(), [] (const Event& a, const Event& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return a.message.isNoteOff() && ! b.message.isNoteOff();
    });
}

void TrackMidiSequence::addEventsForBlock (juce::int64 blockStart, int numSamples, double rate, MidiMessageArray& dest) const noexcept
{
    auto first = std::lower_bound (events.begin(), events.end(), blockStart,
                                   [] (const Event& e, juce::int64 s) { return e.sample < s; });

    for (auto it = first; it != events.end() && it->sample < blockStart + numSamples; ++it)
        dest.addMidiMessage (it->message, (double) (it->sample - blockStart) / rate);
}

} // namespace tracktion::engine
