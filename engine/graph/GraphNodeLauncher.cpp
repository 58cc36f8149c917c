// How a track's node shares a piece between its arrangement and its launcher slot clips.
#include "GraphNode.h"

#include "../model/EngineConstants.h"

#include <algorithm>

namespace tracktion::engine
{

bool GraphNode::renderArrangementAudio (juce::int64 time, int from, int to, juce::AudioBuffer<float>& view) noexcept
{
    if (to <= from)
        return false;

    float* channels[2] = { view.getWritePointer (0, from), view.getWritePointer (1, from) };
    juce::AudioBuffer<float> part (channels, 2, to - from);
    bool added = false;

    for (auto& c : clips)
    {
        added = added || c.playsIn (time + from, to - from);
        c.renderAdding (time + from, to - from, part);
    }

    return added;
}

void GraphNode::prepareSlotDelay (int maxBlockSize, bool isRendering)
{
    bool withAudio = false;
    int midiPlayers = 0;
    for (auto& p : slotPlayers)
    {
        withAudio = withAudio || p.playsAudio();
        midiPlayers += p.playsMidi() ? 1 : 0;
    }

    // Room for what the clips may send over the delay's span, piece after piece.
    const auto piecesInDelay = 2 + inLatency / std::max (1, maxBlockSize);
    const auto midiCapacity = std::min (launcher_rules::maxDelayedSlotEvents,
                                        midiPlayers * launcher_rules::maxSlotEventsPerPiece * piecesInDelay);

    slotDelay.prepare (inLatency, maxBlockSize, withAudio, midiCapacity, hasSlotMode && ! isRendering);

    if (slotDelay.isActive() && midiPlayers > 0)
    {
        slotMidi.reserve (midiPlayers * launcher_rules::maxSlotEventsPerPiece);
        midiBuffer.reserve (constants::blockMidiMessageCapacity
                            + (int) slotPlayers.size() * launcher_rules::maxSlotEventsPerPiece + midiCapacity);
    }
}

GraphNode::AudibleSpans GraphNode::findAudibleSpans (int numSamples, bool isPlaying) noexcept
{
    AudibleSpans audible;
    const int silentFrom = juce::jlimit (0, numSamples, arrangementSilentFrom);
    const int silentTo = juce::jlimit (silentFrom, numSamples, arrangementSilentTo);

    if (! slotDelay.delaysHandOver() || ! isPlaying)
    {
        audible.add (0, silentFrom);
        audible.add (silentTo, numSamples);
        return audible;
    }

    // Behind the graph's position by the input latency, as the arrangement is.
    const auto* silent = slotDelay.delayHandOver (silentFrom, silentTo, numSamples);
    for (int i = 0; i < numSamples;)
    {
        int j = i;
        while (j < numSamples && silent[j] == silent[i])
            ++j;
        if (silent[i] == 0)
            audible.add (i, j);
        i = j;
    }

    return audible;
}

void GraphNode::addArrangementEvents (juce::int64 time, const AudibleSpans& audible, int numSamples, double sampleRate) noexcept
{
    // The arrangement's events are not played while slot clips sound; the notes it holds
    // end where the silence begins (notes under way when it sounds again are not restarted).
    if (audible.size == 0)
        releaseArrangementNotes (0, numSamples, sampleRate);

    for (auto [from, to] : audible)
    {
        const int first = midiBuffer.size();
        midi.addEventsForBlock (time, to, sampleRate, midiBuffer, from);
        followSoundingNotes (first);
        releaseArrangementNotes (to, numSamples, sampleRate);
    }
}

void GraphNode::releaseArrangementNotes (int silentFrom, int numSamples, double sampleRate) noexcept
{
    if (silentFrom >= numSamples || numSoundingNotes == 0)
        return;

    // The notes the arrangement holds end on the hand-over's sample.
    const auto at = std::max (0, silentFrom) / sampleRate;
    for (int channel = 0; channel < 16; ++channel)
        for (int note = 0; note < 128 && soundingNotes[(size_t) channel].any(); ++note)
            if (soundingNotes[(size_t) channel][(size_t) note])
                midiBuffer.addMidiMessage (juce::MidiMessage::noteOff (channel + 1, note), at);

    for (auto& c : soundingNotes)
        c.reset();
    numSoundingNotes = 0;
}

bool GraphNode::addSlotAudio (juce::AudioBuffer<float>& view, int numSamples) noexcept
{
    bool mayBeSounding = false;
    for (auto& p : slotPlayers)
        mayBeSounding = mayBeSounding || (p.playsAudio() && p.soundsInPiece());

    if (! slotDelay.isActive())
    {
        for (auto& p : slotPlayers)
            p.renderAudio (view);
        return mayBeSounding;
    }

    const bool added = mayBeSounding || ! slotDelay.holdsNoSound();
    slotDelay.processAudio (view, numSamples, mayBeSounding, [this] (juce::AudioBuffer<float>& block)
    {
        for (auto& p : slotPlayers)
            p.renderAudio (block);
    });
    return added;
}

namespace
{
    /** Orders a block's messages from first on by time among all of them, keeping equal
        times in order (an insertion sort: stable, and no allocation). */
    void mergeSlotEventsInTimeOrder (MidiMessageArray& buffer, int first) noexcept
    {
        auto& m = buffer.messages;
        for (int i = std::max (1, first); i < m.size(); ++i)
        {
            auto item = m.getReference (i);
            int j = i;
            for (; j > 0 && m.getReference (j - 1).timeSeconds > item.timeSeconds; --j)
                m.getReference (j) = m.getReference (j - 1);
            m.getReference (j) = item;
        }
    }
}

void GraphNode::addSlotEvents (int numSamples, double sampleRate) noexcept
{
    const int first = midiBuffer.size();

    if (slotDelay.isActive())
    {
        slotMidi.clear();
        for (auto& p : slotPlayers)
            p.addEvents (sampleRate, slotMidi);

        mergeSlotEventsInTimeOrder (slotMidi, 1);
        slotDelay.pushEvents (slotMidi, sampleRate);
        slotDelay.popDueEvents (numSamples, sampleRate, midiBuffer);
    }
    else
    {
        for (auto& p : slotPlayers)
            p.addEvents (sampleRate, midiBuffer);
    }

    // Several slot clips (one stopping where the next starts) and the arrangement coming
    // back after them merge in time order.
    mergeSlotEventsInTimeOrder (midiBuffer, first);
}

void GraphNode::endSlotNotesAtStop() noexcept
{
    for (auto& p : slotPlayers)
        p.endNotesAtStop (midiBuffer);

    slotDelay.flushAtStop (midiBuffer);
}

} // namespace tracktion::engine
