#pragma once

#include "DeviceChainState.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_core/juce_core.h>

class DeviceChain;

/** Where the colour devices (clipper, saturation, overdrive) and the stereo devices (utility,
    width, imager, band width) meet the chain: their readers at parse time and their steps in the
    audio pass. Each device's reader and processing live in its own file. */
namespace monitorchain
{
    /** Reads the parameters of the colour or stereo device an entry made a step of. The utility
        and the band width are read by the chain parser itself (a disabled utility keeps a step,
        a band width has no step instance of its own). Message thread. */
    void readColourStereoEntry (ChainState& s, LinStep kind, int instance, const juce::var& entry, double sampleRate);

    void readClipParams (const juce::var& entry, ClipParams& p);
    void readSaturationParams (const juce::var& entry, SatParams& p, double sampleRate);
    void readOverdriveParams (const juce::var& entry, OdParams& p, double sampleRate);
    void readWidthParams (const juce::var& entry, WidthParams& p);
    void readImagerParams (const juce::var& entry, ImagerParams& p, double sampleRate);

    /** The first part of a block is about to run its steps: no colour or stereo device ran yet. */
    void beginColourStereoPass (DeviceChain& chain) noexcept;

    /** Runs one colour or stereo step when its conditions hold (the clipper, saturation and
        overdrive start from rest when they missed a block or changed their oversampling);
        false for a step of any other kind. */
    bool runColourStereoStep (DeviceChain& chain, LinStep kind, int instance, juce::AudioBuffer<float>& buffer) noexcept;

    /** The last part of a block is done. `stepsRan`: the chain's steps ran in this block (the
        ran flags then become the active-last-block flags); `asleep`: the engine sleeps, so
        records keep their primed state. Read-outs of devices that did not run go to rest. */
    void endColourStereoPass (DeviceChain& chain, bool stepsRan, bool asleep) noexcept;

    /** The oversampling class of a factor: -1 for none, 0 for 2 or 3, 1 for 4 to 7, 2 for 8 up. */
    inline int oversamplingClass (int factor) noexcept   { return factor < 2 ? -1 : factor < 4 ? 0 : factor < 8 ? 1 : 2; }
}
