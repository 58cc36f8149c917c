#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace tracktion::engine
{
class SamplerPlugin;
}

/** The stock drum kit: samples the program makes for itself in its kit folder
    (dawsession::drumKitDir) and loads into an engine sampler, one sound a key.
    Message thread. */
namespace dawsession
{
    /** One piece of the kit: its key, its name (the file is the name plus ".wav") and
        its loudness relative to the others. */
    struct DrumPiece
    {
        int note = 0;
        juce::String name;
        float levelDb = 0.0f;
    };

    /** The fourteen pieces in kit order; a piece's row sets its seed (drumKitSeed plus the
        row) and its place among the sampler's sounds. */
    const std::vector<DrumPiece>& drumKitPieces();

    /** A kit sample a sampler can load: at least 64 bytes, opening as audio with samples
        and a rate. */
    bool isUsableKitSample (const juce::File&);

    constexpr int drumKitSeed = 20260623;
    constexpr int drumKitVersion = 2;

    /** Each stock pad plays this much under its file's level: the loudest piece is written
        at full scale, and a kit at a 0 dB fader keeps headroom with several pads at once:
        kick, snare and hat struck together peak more than 6 dB under full scale. */
    constexpr float kitPadGainDb = -9.0f;

    /** Brings the folder up to the current kit: renders every piece that is missing or
        damaged (every piece when "kit.version" is not current), then, after a full pass,
        copies "Closed Hat.wav" to "Hat.wav" and writes the version. Answers whether every
        piece is usable afterwards; failures are otherwise not reported, the next call
        tries again. */
    bool synthDrumKit (const juce::File& dir);

    /** Runs synthDrumKit on the folder, then replaces all the sampler's sounds by the
        kit's readable pieces, each alone on its key and open-ended, the hats in choke
        group 1. Answers how many sounds it added. */
    int loadDrumKit (tracktion::engine::SamplerPlugin&, const juce::File& dir);
}
