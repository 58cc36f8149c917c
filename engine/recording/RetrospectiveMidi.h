#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tracktion::engine
{

/** What a MIDI input played lately, for recording after the fact: the last messages, each
    with the edit time at which it was heard and the system time it arrived. One writer (the
    thread the device plays on; it never blocks or allocates) and the message thread reading. */
class RetrospectiveMidi
{
public:
    static constexpr int defaultCapacity = 4096;

    explicit RetrospectiveMidi (int capacity = defaultCapacity) : entries ((size_t) juce::jmax (2, capacity)) {}

    /** Writer: keeps a short message (longer ones would allocate and are passed over). */
    void push (const juce::MidiMessage& m, double editSeconds, double wallSeconds) noexcept
    {
        if (m.getRawDataSize() > (int) sizeof (void*))
            return;
        const auto w = written.load (std::memory_order_relaxed);
        entries[(size_t) (w % (juce::int64) entries.size())] = { m, editSeconds, wallSeconds };
        written.store (w + 1, std::memory_order_release);
    }

    /** Reader: the messages that arrived in the last `seconds` before nowWall, stamped with
        their edit times, keeping only those after the last time edit time went back (a loop
        wrap or a locate). */
    juce::MidiMessageSequence readLatest (double seconds, double nowWall) const
    {
        const auto end = written.load (std::memory_order_acquire);
        const auto size = (juce::int64) entries.size();
        std::vector<Entry> copy;

        for (auto i = std::max<juce::int64> (0, end - size); i < end; ++i)
            copy.push_back (entries[(size_t) (i % size)]);

        // Entries the writer replaced while they were copied are not to be trusted.
        const auto overwritten = written.load (std::memory_order_acquire) - size - std::max<juce::int64> (0, end - size);
        if (overwritten > 0)
            copy.erase (copy.begin(), copy.begin() + (std::ptrdiff_t) std::min<juce::int64> (overwritten, (juce::int64) copy.size()));

        size_t first = 0;
        for (size_t i = 0; i < copy.size(); ++i)
        {
            if (copy[i].wall < nowWall - seconds)
                first = i + 1;
            else if (i > first && copy[i].edit < copy[i - 1].edit)
                first = i;
        }

        juce::MidiMessageSequence seq;
        for (auto i = first; i < copy.size(); ++i)
        {
            auto m = copy[i].message;
            m.setTimeStamp (copy[i].edit);
            seq.addEvent (m);
        }
        return seq;
    }

private:
    struct Entry
    {
        juce::MidiMessage message;
        double edit = 0, wall = 0;
    };

    std::vector<Entry> entries;
    std::atomic<juce::int64> written { 0 };

    JUCE_DECLARE_NON_COPYABLE (RetrospectiveMidi)
};

} // namespace tracktion::engine
