/*
 * Gathers the messages of one recording queue into a sequence and turns that sequence into notes
 * and controllers. drain fills the sequence; getNotes and getControllers only read it, so they can
 * run again with other shaping. Both rely on the sequence keeping its events sorted by time stamp,
 * and both take the punch-in, and with punch on the loop range, as the bounds of the take. The
 * last drain has to come before releaseQueue, or what is still queued misses the take.
 */
#include "MidiTakeRecorder.h"
#include "../model/midi/MidiControllerEvent.h"
#include "../model/tempo/TempoSequence.h"

#include <limits>
#include <map>

namespace tracktion::engine
{

MidiTakeRecorder::MidiTakeRecorder (std::shared_ptr<RecordingNotesQueue> q, EditItemID t, TimePosition p)
    : target (t), punchIn (p), queue (std::move (q))
{
}

void MidiTakeRecorder::drain()
{
    if (queue == nullptr)
        return;

    juce::MidiMessage m;
    while (queue->pop (m))
        sequence.addEvent (m);
}

std::vector<MidiTakeRecorder::Note> MidiTakeRecorder::getNotes (const Shaping& s, const TempoSequence& tempo) const
{
    std::vector<Note> notes;
    // Held notes by channel and pitch: the index of the open note.
    std::map<std::pair<int, int>, size_t> held;

    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        const auto& m = sequence.getEventPointer (i)->message;
        const auto t = TimePosition::fromSeconds (m.getTimeStamp());
        const auto key = std::make_pair (m.getChannel(), m.getNoteNumber());

        // JUCE counts a note-on with velocity 0 as a note-off, so such a message ends the note in
        // the branch below.
        if (m.isNoteOn())
        {
            // A pitch struck again without a note-off ends the earlier note here; otherwise that
            // note would sound on to the stop.
            if (auto it = held.find (key); it != held.end())
                notes[it->second].end = t;
            // An index, not a pointer: push_back may move the notes in memory.
            held[key] = notes.size();
            notes.push_back ({ m.getChannel(), m.getNoteNumber(), (int) m.getVelocity(), t, s.stopTime });
        }
        else if (m.isNoteOff())
        {
            if (auto it = held.find (key); it != held.end())
            {
                notes[it->second].end = t;
                held.erase (it);
            }
        }
    }

    std::vector<Note> shaped;

    for (auto n : notes)
    {
        if (s.looping && n.end < n.start)
            n.end = s.loopRange.getEnd();

        // Played in the count-in and still held at the punch-in: it starts there.
        if (n.start < punchIn)
        {
            if (n.end <= punchIn)
                continue;
            n.start = punchIn;
        }

        if (s.gridBeats > 0)
        {
            // The length is taken before the start moves, so snapping shifts the whole note. With
            // a grid of 0.25, beat 1.30 gives 5.2, rounds to 5 and lands on beat 1.25.
            const auto length = n.end - n.start;
            const auto beat = tempo.toBeats (n.start).inBeats();
            const auto snapped = std::round (beat / s.gridBeats) * s.gridBeats;
            n.start = tempo.toTime (BeatPosition::fromBeats (snapped));
            n.end = n.start + length;
        }

        const auto minLength = TimeDuration::fromSeconds (s.minimumLengthMs * 0.001);
        if (n.end - n.start < minLength)
            n.end = n.start + minLength;

        if (s.punch && ! s.loopRange.isEmpty())
        {
            // Cutting follows snapping and lengthening, so neither can carry a note out of the
            // range. In a range of 4 s to 8 s, a note from 7.5 s to 8.3 s ends at 8 s, and one
            // starting at 8 s is dropped.
            if (n.start >= s.loopRange.getEnd() || n.end <= s.loopRange.getStart())
                continue;
            n.start = juce::jmax (n.start, s.loopRange.getStart());
            n.end = juce::jmin (n.end, s.loopRange.getEnd());
        }

        if (n.end > n.start)
            shaped.push_back (n);
    }

    return shaped;
}

std::optional<MidiTakeRecorder::Controller> MidiTakeRecorder::toController (const juce::MidiMessage& m)
{
    // A MIDI list keeps values in 14 bits: 7-bit values times 128, the pitch wheel as sent.
    const auto at = TimePosition::fromSeconds (m.getTimeStamp());

    if (m.isController())
        return Controller { m.getControllerNumber(), m.getControllerValue() << 7, 0, at };
    if (m.isPitchWheel())
        return Controller { MidiControllerEvent::pitchWheelType, m.getPitchWheelValue(), 0, at };
    if (m.isChannelPressure())
        return Controller { MidiControllerEvent::channelPressureType, m.getChannelPressureValue() << 7, 0, at };
    if (m.isProgramChange())
        return Controller { MidiControllerEvent::programChangeType, m.getProgramChangeNumber() << 7, 0, at };
    if (m.isAftertouch())
        return Controller { MidiControllerEvent::aftertouchType, m.getAfterTouchValue() << 7, m.getNoteNumber(), at };

    return std::nullopt;
}

std::vector<MidiTakeRecorder::Controller> MidiTakeRecorder::getControllers (const Shaping& s) const
{
    auto from = punchIn;
    auto to = TimePosition::fromSeconds (std::numeric_limits<double>::max());

    if (s.punch && ! s.loopRange.isEmpty())
    {
        from = juce::jmax (from, s.loopRange.getStart());
        to = s.loopRange.getEnd();
    }

    // The last value of each controller set before the take starts, by type and note.
    std::map<std::pair<int, int>, Controller> before;
    std::vector<Controller> inside;

    for (int i = 0; i < sequence.getNumEvents(); ++i)
    {
        auto c = toController (sequence.getEventPointer (i)->message);
        if (! c.has_value() || c->time >= to)
            continue;

        // Events come in time order, so a later value replaces an earlier one in the map and the
        // last one before the start remains.
        if (c->time >= from)
            inside.push_back (*c);
        else if (c->type != MidiControllerEvent::aftertouchType)    // pressure on a note played before is gone
            before[{ c->type, c->metadata }] = *c;
    }

    std::vector<Controller> out;
    // A take stopped before its start gets no initial state. With a loop the stop may lie earlier
    // than the start although the take was played, so the times are not compared.
    if (s.looping || from < s.stopTime)
    {
        for (auto& [key, c] : before)
        {
            juce::ignoreUnused (key);
            out.push_back ({ c.type, c.value, c.metadata, from });
        }
    }

    // The restored values all carry the start time and nothing inside is earlier, so appending
    // keeps the time order.
    out.insert (out.end(), inside.begin(), inside.end());
    return out;
}

} // namespace tracktion::engine
