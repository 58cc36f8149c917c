#pragma once

#include "../core/TimeTypes.h"
#include "BlockMidiMessage.h"

#include <juce_audio_basics/juce_audio_basics.h>

namespace tracktion::engine
{

/** MIDI messages for one block, each stamped with its time in seconds from the block's
    start. The all-notes-off mark asks a receiver to silence every sounding note first. */
struct MidiMessageArray
{
    struct Message
    {
        BlockMidiMessage message;
        double timeSeconds = 0.0;
    };

    void addMidiMessage (const BlockMidiMessage& m, double timeSeconds)   { messages.add ({ m, timeSeconds }); }
    void clear() noexcept                                                 { messages.clearQuick(); isAllNotesOff = false; }
    bool isEmpty() const noexcept                                         { return messages.isEmpty(); }
    int size() const noexcept                                             { return messages.size(); }
    void reserve (int n)                                                  { messages.ensureStorageAllocated (n); }
    /** Orders the messages by time, keeping the order of equal times. */
    void sortByTimestamp();

    const Message* begin() const noexcept   { return messages.begin(); }
    const Message* end() const noexcept     { return messages.end(); }

    juce::Array<Message> messages;
    bool isAllNotesOff = false;
};

/** What a plug-in is told when the graph prepares it. */
struct PluginInitialisationInfo
{
    TimePosition startTime;
    double sampleRate = 44100.0;
    int blockSizeSamples = 512;
};

/** One block of processing for a plug-in: where to write, what MIDI came in, and where in
    the edit the block lies. */
struct PluginRenderContext
{
    /** The audio to process in place; null for a MIDI-only plug-in. */
    juce::AudioBuffer<float>* destBuffer = nullptr;
    /** True when the buffer is known to hold silence on entry. */
    bool isDestBufferClear = false;
    int bufferStartSample = 0;
    int bufferNumSamples = 0;

    /** The block's MIDI, times in seconds from the block's start; may be null. */
    MidiMessageArray* bufferForMidiMessages = nullptr;
    double midiBufferOffset = 0.0;

    /** The block's span of edit time. */
    TimeRange editTime;
    bool isPlaying = false;
    bool isScrubbing = false;
    bool isRendering = false;
    bool allowBypassedProcessing = false;
};

} // namespace tracktion::engine
