#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <vector>

namespace tracktion::engine
{

/** The MIDI an input is recording into one target, as it arrives, for views that draw a
    take before it becomes a clip. One writer (the thread the device plays on) and one
    reader (the message thread); neither blocks, and pushing never allocates.

    The read and write positions are atomic slot indexes: the queue is empty when the read
    position is -1 or equals the write position; each read advances the read position by
    one, wrapping to 0 after the last slot. When the reader falls a whole queue behind, new
    messages are dropped rather than overwrite ones not yet read. */
class RecordingNotesQueue
{
public:
    static constexpr int defaultCapacity = 2048;

    explicit RecordingNotesQueue (int capacity = defaultCapacity)
        : slots ((size_t) juce::jmax (2, capacity))
    {
    }

    int getCapacity() const noexcept        { return (int) slots.size(); }

    /** Writer side. Only messages short enough to copy without allocating are taken
        (everything but system exclusive); false when dropped. */
    bool push (const juce::MidiMessage& m) noexcept
    {
        if (m.getRawDataSize() > maxShortMessageSize)
            return false;

        const auto w = writePos.load (std::memory_order_relaxed);
        const auto next = (w + 1) % getCapacity();
        if (next == readPos.load (std::memory_order_acquire))
            return false;

        slots[(size_t) w] = m;
        writePos.store (next, std::memory_order_release);
        return true;
    }

    /** Reader side: copies out the oldest message; false when the queue is empty. */
    bool pop (juce::MidiMessage& out) noexcept
    {
        const auto r = readPos.load (std::memory_order_relaxed);
        if (r < 0 || r == writePos.load (std::memory_order_acquire))
            return false;

        out = slots[(size_t) r];
        readPos.store ((r + 1) % getCapacity(), std::memory_order_release);
        return true;
    }

    bool isEmpty() const noexcept
    {
        const auto r = readPos.load (std::memory_order_acquire);
        return r < 0 || r == writePos.load (std::memory_order_acquire);
    }

    std::atomic<int> readPos { 0 }, writePos { 0 };

private:
    // juce::MidiMessage keeps messages up to this size inside itself.
    static constexpr int maxShortMessageSize = (int) sizeof (void*);

    std::vector<juce::MidiMessage> slots;

    JUCE_DECLARE_NON_COPYABLE (RecordingNotesQueue)
};

} // namespace tracktion::engine
