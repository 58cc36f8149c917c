// How a track's node shares a piece between its arrangement and its launcher slot clips.
#include "GraphNode.h"

namespace tracktion::engine
{

void GraphNode::renderArrangementAudio (juce::int64 time, int from, int to, juce::AudioBuffer<float>& view) noexcept
{
    if (to <= from)
        return;

    float* channels[2] = { view.getWritePointer (0, from), view.getWritePointer (1, from) };
    juce::AudioBuffer<float> part (channels, 2, to - from);

    for (auto& c : clips)
        c.renderAdding (time + from, to - from, part);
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

void GraphNode::addSlotEvents (double sampleRate) noexcept
{
    const int first = midiBuffer.size();

    for (auto& p : slotPlayers)
        p.addEvents (sampleRate, midiBuffer);

    // Several slot clips (one stopping where the next starts) and the arrangement coming
    // back after them merge in time order; an insertion sort keeps equal times in order
    // and allocates nothing.
    auto& m = midiBuffer.messages;
    for (int i = std::max (1, first); i < m.size(); ++i)
    {
        auto item = m.getReference (i);
        int j = i;
        for (; j > 0 && m.getReference (j - 1).timeSeconds > item.timeSeconds; --j)
            m.getReference (j) = m.getReference (j - 1);
        m.getReference (j) = item;
    }
}

} // namespace tracktion::engine
