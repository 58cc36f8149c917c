#include "TrackMidiSequence.h"

#include "../model/clips/MidiClip.h"
#include "../model/clips/StepClip.h"
#include "../model/midi/MidiControllerEvent.h"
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
    auto on = toSample (startBeat, tempo, rate), off = std::max (on + 1, toSample (endBeat, tempo, rate));

    events.push_back ({ on, juce::MidiMessage::noteOn (channel, note, (juce::uint8) juce::jlimit (1, 127, velocity)) });
    events.push_back ({ off, juce::MidiMessage::noteOff (channel, note) });
}

juce::int64 TrackMidiSequence::toSample (double beat, const TempoSequence& tempo, double rate)
{
    return (juce::int64) std::llround (tempo.toTime (BeatPosition::fromBeats (beat)).inSeconds() * rate);
}

std::optional<juce::MidiMessage> TrackMidiSequence::createControllerMessage (const MidiControllerEvent& e, int channel)
{
    // Values are stored in 14 bits: a 7-bit value times 128, the pitch wheel as it is sent.
    auto value = e.getControllerValue();
    auto value7 = juce::jlimit (0, 127, value >> 7);

    switch (e.getType())
    {
        case MidiControllerEvent::programChangeType:   return juce::MidiMessage::programChange (channel, value7);
        case MidiControllerEvent::channelPressureType: return juce::MidiMessage::channelPressureChange (channel, value7);
        case MidiControllerEvent::pitchWheelType:      return juce::MidiMessage::pitchWheel (channel, juce::jlimit (0, 16383, value));
        case MidiControllerEvent::aftertouchType:
            return juce::MidiMessage::aftertouchChange (channel, juce::jlimit (0, 127, e.getMetadata()), value7);
        default: break;
    }

    if (e.getType() >= 0 && e.getType() <= 127)
        return juce::MidiMessage::controllerEvent (channel, e.getType(), value7);

    return std::nullopt; // note velocities and SysEx carry nothing to send here
}

void TrackMidiSequence::addController (const MidiControllerEvent& e, double beat, double clipStartBeat,
                                       double clipEndBeat, const TempoSequence& tempo, double rate)
{
    if (beat < clipStartBeat || beat >= clipEndBeat)
        return;

    if (auto m = createControllerMessage (e, 1))
        events.push_back ({ toSample (beat, tempo, rate), *m });
}

void TrackMidiSequence::addClip (MidiClip& clip, const TempoSequence& tempo, double rate)
{
    auto clipStart = clip.getStartBeat().inBeats(), clipEnd = clip.getEndBeat().inBeats();
    auto offset = clip.getOffsetInBeats().inBeats();
    auto notes = clip.getSequence().getNotes();
    auto& controllers = clip.getSequence().getControllerEvents();
    auto gain = juce::Decibels::decibelsToGain (clip.getVolumeDb(), -1000.0f);
    auto velocityOf = [gain] (const MidiNote& n) { return juce::jlimit (1, 127, juce::roundToInt ((float) n.getVelocity() * gain)); };

    if (! clip.isLooping())
    {
        auto contentStart = clipStart - offset;
        for (auto* n : notes)
            if (! n->isMute())
                addNote (1, n->getNoteNumber(), velocityOf (*n), contentStart + n->getStartBeat().inBeats(),
                         contentStart + n->getEndBeat().inBeats(), clipStart, clipEnd, tempo, rate);

        for (auto* e : controllers)
            addController (*e, contentStart + e->getBeatPosition().inBeats(), clipStart, clipEnd, tempo, rate);
        return;
    }

    // A loop plays [loopStart, loopEnd) of the content over and over, starting at the offset
    // into the loop; notes are cut at the loop's end.
    auto loop = clip.getLoopRangeBeats();
    auto loopStart = loop.getStart().inBeats(), loopLength = loop.getLength().inBeats();
    if (loopLength <= 0.0)
        return;

    auto inLoop = [&] (double beat) { return beat >= loopStart && beat < loopStart + loopLength; };

    for (double repStart = clipStart - std::fmod (offset, loopLength); repStart < clipEnd; repStart += loopLength)
    {
        for (auto* n : notes)
        {
            auto s = n->getStartBeat().inBeats();
            if (n->isMute() || ! inLoop (s))
                continue;

            auto e = std::min (n->getEndBeat().inBeats(), loopStart + loopLength);
            addNote (1, n->getNoteNumber(), velocityOf (*n), repStart + s - loopStart, repStart + e - loopStart,
                     clipStart, clipEnd, tempo, rate);
        }

        for (auto* e : controllers)
            if (auto b = e->getBeatPosition().inBeats(); inLoop (b))
                addController (*e, repStart + b - loopStart, clipStart, clipEnd, tempo, rate);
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
    // At one sample: note-offs, then controllers (so a note starts with the program, bend and
    // controller values set there), then note-ons; otherwise the order they were added in.
    auto rank = [] (const juce::MidiMessage& m) { return m.isNoteOff() ? 0 : (m.isNoteOn() ? 2 : 1); };
    std::stable_sort (events.begin(), events.end(), [&rank] (const Event& a, const Event& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return rank (a.message) < rank (b.message);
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
