#include "MidiTakeRecorder.h"
#include "../model/tempo/TempoSequence.h"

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

        if (m.isNoteOn())
        {
            if (auto it = held.find (key); it != held.end())
                notes[it->second].end = t;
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

} // namespace tracktion::engine
