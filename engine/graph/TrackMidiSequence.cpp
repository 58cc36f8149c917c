/*
 * Flattens clips into one list of MIDI messages stamped with timeline samples, then hands out the
 * slice that falls in a block. Clips are added first, in whatever order, and finalise must follow
 * before blocks are asked for, because the lookup is a binary search over sorted events. Beats
 * become samples while clips are added, so a change of tempo or sample rate needs a new sequence.
 * Both kinds of clip pass their notes through addNote, which holds them to the clip's span.
 */
#include "TrackMidiSequence.h"

#include "../model/Edit.h"
#include "../model/Engine.h"
#include "../model/clips/ClipIdentifiers.h"
#include "../model/clips/MidiClip.h"
#include "../model/clips/StepClip.h"
#include "../model/groove/GrooveTemplateManager.h"
#include "../model/midi/MidiControllerEvent.h"
#include "../model/midi/MidiList.h"
#include "../model/midi/MidiNote.h"
#include "../model/tempo/TempoSequence.h"

#include <limits>

namespace tracktion::engine
{

void TrackMidiSequence::addNote (int channel, int note, int velocity, double writtenStart,
                                 double playStart, double playEnd, const ClipSpan& span, int releaseVelocity)
{
    // The written start, not the grooved one, decides whether a note belongs to the clip. The end
    // is exclusive, so a note written exactly there is left out.
    if (writtenStart < span.startBeat || writtenStart >= span.endBeat)
        return;

    // A groove may pull the first note early or push the last one late: it still sounds
    // within the clip.
    auto first = toSample (span.startBeat, span.tempo, span.rate), last = toSample (span.endBeat, span.tempo, span.rate);
    // At 120 BPM and 48 kHz a beat is 24000 samples. In a clip from beat 4 to 8, a note pulled to
    // beat 3.9 starts at 96000 instead of 93600.
    auto on = std::max (first, toSample (playStart, span.tempo, span.rate));
    // A start that lands on or past the end sample has no room left, so neither message is added.
    if (on >= last)
        return;

    // The note-off comes at least one sample after its note-on. At the same sample finalise would
    // put the off first, and the note would hang.
    auto off = std::max (on + 1, std::min (last, toSample (playEnd, span.tempo, span.rate)));
    // The velocity stays at 1 or more because a note-on with velocity 0 means note-off in MIDI.
    events.push_back ({ on, juce::MidiMessage::noteOn (channel, note, (juce::uint8) juce::jlimit (1, 127, velocity)) });
    events.push_back ({ off, juce::MidiMessage::noteOff (channel, note, (juce::uint8) juce::jlimit (0, 127, releaseVelocity)) });
}

juce::int64 TrackMidiSequence::toSample (double beat, const TempoSequence& tempo, double rate)
{
    // Each beat is converted from its absolute position, so rounding does not add up over loop
    // repeats, and equal beats get equal samples.
    return (juce::int64) std::llround (tempo.toTime (BeatPosition::fromBeats (beat)).inSeconds() * rate);
}

std::optional<juce::MidiMessage> TrackMidiSequence::createControllerMessage (const MidiControllerEvent& e, int channel)
{
    // Values are stored in 14 bits: a 7-bit value times 128, the pitch wheel as it is sent.
    auto value = e.getControllerValue();
    // A stored 12800 gives 100. The pitch wheel below uses the full 14 bits instead, with 8192 as
    // its centre.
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

    // For the remaining types the number itself is the controller number.
    if (e.getType() >= 0 && e.getType() <= 127)
        return juce::MidiMessage::controllerEvent (channel, e.getType(), value7);

    return std::nullopt; // note velocities and SysEx carry nothing to send here
}

void TrackMidiSequence::addController (const MidiControllerEvent& e, int channel, double beat, const ClipSpan& span)
{
    if (beat < span.startBeat || beat >= span.endBeat)
        return;

    if (auto m = createControllerMessage (e, channel))
        events.push_back ({ toSample (beat, span.tempo, span.rate), *m });
}

std::optional<GrooveTemplate> TrackMidiSequence::findGroove (const MidiClip& clip)
{
    // The engine's pool knows the template by name; failing that, the copy the clip keeps of
    // it (so a clip brought from elsewhere still plays with its groove).
    auto name = clip.getGrooveTemplate();
    if (name.isEmpty())
        return std::nullopt;

    // The template is returned by value, so the caller's groove does not depend on the pool's
    // entry staying in place.
    if (auto* pooled = clip.edit.engine.getGrooveTemplateManager().getTemplateByName (name))
        return *pooled;

    for (auto child : clip.state.getChildWithName (IDs::GROOVE))
        if (child.hasType (GrooveTemplate::xmlTag))
            if (auto xml = child.createXml())
                if (GrooveTemplate copy (xml.get()); copy.getName() == name)
                    return copy;

    return std::nullopt;
}

void TrackMidiSequence::addNotes (const MidiClip& clip, const GrooveTemplate* groove, int channel,
                                  double contentStartBeat, double fromBeat, double toBeat, const ClipSpan& span)
{
    // A clip at -6 dB turns velocity 100 into 50, and one at +6 dB stops at 127. However far the
    // clip is turned down, its notes still go out at velocity 1.
    auto gain = juce::Decibels::decibelsToGain (clip.getVolumeDb(), -1000.0f);
    float strength = clip.grooveStrength.get();
    auto contentStart = BeatPosition::fromBeats (contentStartBeat);

    for (auto* n : clip.getSequence().getNotes())
    {
        auto written = n->getStartBeat().inBeats();
        // Start included, end excluded: a note written exactly at the loop's end does not belong
        // to the pass.
        if (n->isMute() || written < fromBeat || written >= toBeat)
            continue;

        auto start = n->getPlaybackBeats (MidiNote::PlayEdge::start, contentStart, groove, strength).inBeats();
        auto end = n->getPlaybackBeats (MidiNote::PlayEdge::end, contentStart, groove, strength).inBeats();
        auto velocity = juce::jlimit (1, 127, juce::roundToInt ((float) n->getVelocity() * gain));

        addNote (channel, n->getNoteNumber(), velocity, contentStartBeat + written,
                 contentStartBeat + start, contentStartBeat + std::min (end, toBeat), span, n->getReleaseVelocity());
    }
}

void TrackMidiSequence::addClip (MidiClip& clip, const TempoSequence& tempo, double rate)
{
    const ClipSpan span { clip.getStartBeat().inBeats(), clip.getEndBeat().inBeats(), tempo, rate };
    auto offset = clip.getOffsetInBeats().inBeats();
    auto& controllers = clip.getSequence().getControllerEvents();
    auto channel = clip.getSequence().getMidiChannel();
    auto groove = findGroove (clip);
    auto* grooveToUse = groove ? &*groove : nullptr;
    constexpr auto unbounded = std::numeric_limits<double>::infinity();

    if (! clip.isLooping())
    {
        // Song position of content beat 0. A clip at beat 8 with offset 2 puts it at beat 6, so
        // content beat 1 falls at 7 and is dropped by the span test, while beat 2 sounds at 8.
        auto contentStart = span.startBeat - offset;
        addNotes (clip, grooveToUse, channel, contentStart, -unbounded, unbounded, span);

        for (auto* e : controllers)
            addController (*e, channel, contentStart + e->getBeatPosition().inBeats(), span);
        return;
    }

    // A loop plays [loopStart, loopEnd) of the content over and over, starting at the offset
    // into the loop; notes are cut at the loop's end.
    auto loop = clip.getLoopRangeBeats();
    auto loopStart = loop.getStart().inBeats(), loopLength = loop.getLength().inBeats();
    // Without a positive length the repeats below would never move forward.
    if (loopLength <= 0.0)
        return;

    auto inLoop = [&] (double beat) { return beat >= loopStart && beat < loopStart + loopLength; };

    // The first pass may begin before the clip: start 8, offset 5 and length 4 give passes at 7,
    // 11, 15 and so on. What falls before beat 8 is dropped by the span test.
    for (double repStart = span.startBeat - std::fmod (offset, loopLength); repStart < span.endBeat; repStart += loopLength)
    {
        addNotes (clip, grooveToUse, channel, repStart - loopStart, loopStart, loopStart + loopLength, span);

        for (auto* e : controllers)
            if (auto b = e->getBeatPosition().inBeats(); inLoop (b))
                addController (*e, channel, repStart + b - loopStart, span);
    }
}

void TrackMidiSequence::addClip (StepClip& clip, const TempoSequence& tempo, double rate)
{
    const ClipSpan span { clip.getStartBeat().inBeats(), clip.getEndBeat().inBeats(), tempo, rate };
    auto channels = clip.getChannels();
    auto sequence = clip.getPatternSequence();

    if (sequence.isEmpty() || channels.empty())
        return;

    // A cell below full probability plays by a draw that is the same on every render.
    juce::Random chance ((juce::int64) clip.itemID.getRawID());
    // The sequence is walked from its first pattern even when the offset hides it, which keeps the
    // pattern index and the random draws in step with the content.
    auto beat = span.startBeat - clip.getOffsetInBeats().inBeats();

    for (int i = 0; beat < span.endBeat; ++i)
    {
        auto pattern = clip.getPattern (sequence[i % sequence.size()]);
        auto stepLength = pattern.getNoteLength().inBeats();
        auto patternLength = pattern.getLengthInBeats().inBeats();

        // A pattern without length would leave the beat where it is and the loop without an end.
        if (patternLength <= 0.0)
            break;

        for (int row = 0; row < (int) channels.size(); ++row)
            for (int step = 0; step < pattern.getNumNotes(); ++step)
            {
                if (! pattern.getNote (row, step))
                    continue;

                auto p = pattern.getProbability (row, step);
                // Draws are used up in order of pattern, row and step, by lit cells below full
                // probability. Changing that order, or skipping cells outside the span, would
                // change which later cells play.
                if (p < 1.0f && chance.nextFloat() >= p)
                    continue;

                // With quarter-beat steps, step 6 starts 1.5 beats into the pattern, and a gate of
                // 0.5 holds it for 0.125 beats. No groove applies, so written and played start are
                // the same.
                auto s = beat + step * stepLength;
                addNote (channels[(size_t) row].getMidiChannel(), channels[(size_t) row].getNoteNumber(),
                         pattern.getVelocity (row, step), s, s, s + stepLength * pattern.getGate (row, step), span);
            }

        beat += patternLength;
    }
}

void TrackMidiSequence::finalise()
{
    // At one sample: note-offs, then controllers (so a note starts with the program, bend and
    // controller values set there), then note-ons; otherwise the order they were added in.
    auto rank = [] (const juce::MidiMessage& m) { return m.isNoteOff() ? 0 : (m.isNoteOn() ? 2 : 1); };
    // When a note ends at the sample where the same pitch starts again, the off has to come first
    // or it would silence the new note. The sort must be stable to keep the adding order among
    // equals.
    std::stable_sort (events.begin(), events.end(), [&rank] (const Event& a, const Event& b)
    {
        if (a.sample != b.sample)
            return a.sample < b.sample;
        return rank (a.message) < rank (b.message);
    });
}

void TrackMidiSequence::addEventsForBlock (juce::int64 blockStart, int numSamples, double rate, MidiMessageArray& dest,
                                           int fromSample) const noexcept
{
    // Skipping into the block with fromSample leaves out earlier events but does not shift the
    // times, which still count from blockStart.
    auto first = std::lower_bound (events.begin(), events.end(), blockStart + fromSample,
                                   [] (const Event& e, juce::int64 s) { return e.sample < s; });

    // The end is exclusive, so an event on the border of two adjoining blocks goes to the second.
    // For a block at 96000 at 48 kHz, an event at 96480 is timed at 0.01 s.
    for (auto it = first; it != events.end() && it->sample < blockStart + numSamples; ++it)
        dest.addMidiMessage (it->message, (double) (it->sample - blockStart) / rate);
}

} // namespace tracktion::engine
