/*
 * Drains the engine's queues of recorded MIDI notes into takes that a view can draw while
 * recording goes on. follow does the work: it drops finished takes, finds or makes the one for the
 * queue, stretches its start and end with the transport, then empties the queue into its notes.
 * The static list behind takes is the lasting state, and a queue with a single owner left is the
 * sign that its recording is over.
 */
#include "daw/timeline/LiveMidi.h"

#include <algorithm>

namespace livemidi
{
std::vector<std::unique_ptr<Take>>& takes()
{
    JUCE_ASSERT_MESSAGE_THREAD
    static std::vector<std::unique_ptr<Take>> list;
    return list;
}

namespace
{
    void closeNote (Take& take, const juce::MidiMessage& m, double t)
    {
        // Searched from the newest note back, so when the same pitch is held twice, a note-off
        // closes the later one.
        for (auto it = take.notes.rbegin(); it != take.notes.rend(); ++it)
        {
            if (it->held && it->channel == m.getChannel() && it->noteNumber == m.getNoteNumber())
            {
                it->held = false;
                // A note-off stamped before its note-on would give a negative length; the note
                // then ends at the take's latest position, or at its own start if that is later.
                it->end = t < it->start ? std::max (it->start, take.end) : t;
                return;
            }
        }
    }

    void closeChannel (Take& take, int channel, double t)
    {
        for (auto& n : take.notes)
        {
            if (n.held && n.channel == channel)
            {
                n.held = false;
                n.end = std::max (n.start, t);
            }
        }
    }
}

Take* follow (tracktion::engine::InputDeviceInstance& input, tracktion::engine::EditItemID track, double now)
{
    auto& list = takes();

    // A queue nobody else holds belongs to a recording that has ended.
    list.erase (std::remove_if (list.begin(), list.end(),
                                [] (const std::unique_ptr<Take>& t) { return t->source == nullptr || t->source.use_count() < 2; }),
                list.end());

    auto queue = input.getRecordingNotes (track);
    if (queue == nullptr)
        return nullptr;

    auto found = std::find_if (list.begin(), list.end(), [&] (const std::unique_ptr<Take>& t) { return t->source == queue; });
    Take* take = nullptr;
    if (found != list.end())
    {
        take = found->get();
    }
    else
    {
        list.push_back (std::make_unique<Take>());
        take = list.back().get();
        take->source = queue;
    }
    queue.reset();   // the take holds it

    const double punch = input.getPunchInTime (track).inSeconds();
    // The millisecond of slack lets a position that rounds to just under the punch-in start the
    // take: 3.9995 counts as 4.0.
    if (! take->started && now >= punch - 0.001)
    {
        take->started = true;
        take->start = take->end = punch;
    }
    if (take->started)
    {
        take->start = std::min (take->start, now);
        take->end = std::max (take->end, now);
    }

    juce::MidiMessage m;
    while (take->source->pop (m))
    {
        const double t = m.getTimeStamp();
        // JUCE counts a note-on with velocity 0 as a note-off, so such a message closes a note
        // here instead of opening one.
        if (m.isNoteOn())
            take->notes.push_back ({ t, t, m.getChannel(), m.getNoteNumber(), true });
        else if (m.isNoteOff())
            closeNote (*take, m, t);
        else if (m.isAllNotesOff() || m.isAllSoundOff())
            closeChannel (*take, m.getChannel(), t);
    }

    return take;
}
} // namespace livemidi
