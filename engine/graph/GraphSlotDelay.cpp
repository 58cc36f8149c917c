/*
 * Two rings carry what waits: events stamped with the rendered sample they fall due on, and one
 * silence flag per delayed sample. Each block calls pushEvents before popDueEvents, because both
 * measure from the same count of rendered samples and popDueEvents moves it on. The hand-over ring
 * keeps its own position and advances by the samples asked for. Preparing or stopping empties the
 * queue and makes the next hand-over span refill its ring.
 */
#include "GraphSlotDelay.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace tracktion::engine
{

void GraphSlotDelay::prepare (int delaySamples, int maxBlockSize, bool withAudio, int midiCapacity, bool handOver)
{
    delay = std::max (0, delaySamples);
    maxBlockSize = std::max (1, maxBlockSize);
    const bool active = delay > 0;

    audio.prepare (2, active && withAudio ? delay : 0);
    scratch.setSize (2, active && withAudio ? maxBlockSize : 0);
    // One more than the delay, so holdsNoSound() is true before any sound has gone in.
    quietSamples = delay + 1;

    events.assign (active ? (size_t) std::max (0, midiCapacity) : 0, Event {});
    head = numEvents = 0;
    rendered = 0;

    handOverRing.assign (active && handOver ? (size_t) delay : 0, 0);
    handOverBlock.assign (active && handOver ? (size_t) maxBlockSize : 0, 0);
    handOverPos = 0;
    handOverFresh = true;
}

//==============================================================================
void GraphSlotDelay::pushEvents (const MidiMessageArray& src, double sampleRate) noexcept
{
    const auto capacity = (int) events.size();

    for (auto& m : src)
    {
        // With no capacity this also returns before the modulo below could divide by zero.
        if (numEvents >= capacity)
            return;

        // With a delay of 512 and 1024 samples rendered, an event at 0.01 s and 48000 Hz is due at
        // 1024 + 480 + 512 = 2016; the 512-sample block starting at 1536 gives it out at offset
        // 480.
        const auto due = rendered + std::max<juce::int64> (0, std::llround (m.timeSeconds * sampleRate)) + delay;
        events[(size_t) ((head + numEvents++) % capacity)] = { due, m.message };
    }
}

void GraphSlotDelay::popDueEvents (int numSamples, double sampleRate, MidiMessageArray& out) noexcept
{
    const auto end = rendered + numSamples;
    const auto capacity = (int) events.size();

    // The events went in block by block in time order, each block after the one before:
    // the queue stays in time order.
    while (numEvents > 0 && events[(size_t) head].due < end)
    {
        auto& e = events[(size_t) head];
        out.addMidiMessage (e.message, (double) (e.due - rendered) / sampleRate);
        head = (head + 1) % capacity;
        --numEvents;
    }

    rendered = end;
}

//==============================================================================
const std::uint8_t* GraphSlotDelay::delayHandOver (int silentFrom, int silentTo, int numSamples) noexcept
{
    jassert (delaysHandOver() && numSamples <= (int) handOverBlock.size());
    silentFrom = juce::jlimit (0, numSamples, silentFrom);
    silentTo = juce::jlimit (silentFrom, numSamples, silentTo);

    // After a start the line holds what the first sample says, as if it had said so all along.
    if (handOverFresh)
    {
        // An empty span at 0 silences nothing, hence the test on silentTo.
        std::fill (handOverRing.begin(), handOverRing.end(), (std::uint8_t) (silentFrom == 0 && silentTo > 0));
        handOverFresh = false;
    }

    const auto size = (int) handOverRing.size();
    for (int i = 0; i < numSamples; ++i)
    {
        const auto silent = (std::uint8_t) (i >= silentFrom && i < silentTo);
        // Read before the slot is overwritten, so each flag comes out exactly the ring's size
        // later.
        handOverBlock[(size_t) i] = handOverRing[(size_t) handOverPos];
        handOverRing[(size_t) handOverPos] = silent;
        handOverPos = handOverPos + 1 == size ? 0 : handOverPos + 1;
    }

    return handOverBlock.data();
}

//==============================================================================
void GraphSlotDelay::flushAtStop (MidiMessageArray& out) noexcept
{
    const auto capacity = (int) events.size();
    // A waiting note-off may end a note already given out, which would otherwise hang.
    for (int i = 0; i < numEvents; ++i)
        if (auto& e = events[(size_t) ((head + i) % capacity)]; e.message.isNoteOff())
            out.addMidiMessage (e.message, 0.0);

    head = numEvents = 0;

    audio.reset();
    quietSamples = delay + 1;

    handOverFresh = true;
}

} // namespace tracktion::engine
