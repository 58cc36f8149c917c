#pragma once

#include "DeviceChainState.h"

#include <juce_core/juce_core.h>

/** The EQ family's readers: "eq", "tilt" and "match_eq" entries into EQ-bank bands, and the band
    keys by which each band's filter memory follows it across edits. */
namespace monitorchain::eqread
{
    int channelModeOf (const juce::String& text) noexcept;

    /** Identity of an "eq" band without its frequency, gain and Q (so editing them keeps memory). */
    std::uint32_t eqBandSignature (const BandSpec& spec, int sectionCount, int channel) noexcept;

    void readEqSpec (const juce::var& entry, BandSpec& spec, int& channel);
    void designEqBand (EqBand& band, double sampleRate) noexcept;
    void designTilt (EqBand& low, EqBand& high, double tiltDb, double pivotHz, double sampleRate) noexcept;

    /** Fills the `count` bands from `first` an entry took (type 0 eq, 1 tilt, 2 match_eq); the
        bands hold their signatures in `key` until `assignBandKeys` runs. */
    void fillEntryBands (ChainState& s, int type, const juce::var& entry, int first, int count, int step, double sampleRate);

    /** Turns the band signatures into keys; identical bands are told apart by their order. */
    void assignBandKeys (ChainState& s) noexcept;
}
