#pragma once

#include "DeviceChainMem.h"

#include <juce_core/juce_core.h>

/** The limiter's law: the character of each style and the interpolation rows of the true-peak
    estimate. */
namespace limiterlaw
{
    /** Per style ("clean", "glue", "loud"): the fast stage's release, the slow stage's attack and
        the hold, in milliseconds. */
    struct Character { double fastReleaseMs, slowAttackMs, holdMs; };
    extern const Character kLimCharacters[3];

    /** Taps of one interpolation row of the true-peak estimate (the last one is 0). */
    constexpr int kTpTaps = 33;

    /** The three interpolation rows for the phases 0.25, 0.5 and 0.75: Blackman-windowed sincs,
        each scaled to sum to 1 and rounded to six decimals. */
    const float (&tpPhaseRows())[3][kTpTaps];
}

/** The true-peak estimate of `n` input samples: out[k] is the largest magnitude the signal
    reaches between 16 and 15 samples before input sample k (the samples themselves, three
    interpolated points between them, and the vertices of the parabolas through them).
    `history` (33 floats) and `prev` are the caller's per-channel state. Nothing happens when
    n < 1. Never allocates. */
void tpBlock (float* history, float& prev, const float* input, int n, float* out) noexcept;

/** tpBlock worked in vectors of eight floats (`wide`, the form taken where the processor has
    AVX2; only call it there) or of four. Both forms give the same values to the bit. */
void tpBlockInForm (bool wide, float* history, float& prev, const float* input, int n, float* out) noexcept;

class DeviceChain;

namespace monitorchain
{
    /** The true-peak lookahead limiter of a chain on the first two channels of the block, in
        place: the audio leaves the chain's `limLatency` samples later, its true peak held under
        the ceiling; the read-outs of limiter slot `slot` are published into the chain's live
        arrays. With `enabled` false the channels are only delayed, at unity gain. Never
        allocates. */
    void applyLookaheadLimiter (DeviceChain& chain, juce::AudioBuffer<float>& buffer, bool enabled,
                                const LimParams& params, int slot, LimMem& mem) noexcept;

    /** Reads an enabled "limiter" entry into its parameter record. The ceiling is kept at or
        below 0 dBTP, as a live write keeps it, so that a stored value cannot let peaks over full
        scale through. */
    void readLimiterParams (const juce::var& entry, LimParams& out);
}
