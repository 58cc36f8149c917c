#pragma once

#include "DeviceChainState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

class DeviceChain;

/** Where the dynamics devices meet the chain: their readers at parse time and their steps in
    the audio pass. */
namespace monitorchain
{
    /** Reads the parameters of the dynamics device an entry made a step of (compressor,
        multiband, OTT, gate, de-esser, transient shaper, duck). Message thread. */
    void readDynamicsEntry (ChainState& s, LinStep kind, int instance, const juce::var& entry, double sampleRate);

    /** The first part of a block is about to run its steps. */
    void beginDynamicsPass (DeviceChain& chain) noexcept;

    /** Runs one dynamics step; false for a step that is no dynamics device. */
    bool runDynamicsStep (DeviceChain& chain, LinStep kind, int instance, juce::AudioBuffer<float>& buffer,
                          const juce::AudioBuffer<float>* sidechain, std::int64_t position, bool playing) noexcept;

    /** The last part of a block ran: what ran becomes what ran last. */
    void endDynamicsPass (DeviceChain& chain) noexcept;

    /** The chain's summary gain reduction (dB, -24 ... 0) over what ran in this block: each
        compressor's reduction (a split one's lower half), each de-esser's, each gate's current
        gain, the lowest of 0 and the dynamic-EQ bands' changes, each multiband compressor's
        lowest band, each duck's depth and each enabled limiter's reduction, summed. */
    float chainGainReductionDb (DeviceChain& chain) noexcept;
}
