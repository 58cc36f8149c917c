/*
 * Turns the meters the chain engine publishes into an array of display records. deviceLevelsOf
 * walks the chain's entries in order, counts the occurrences of each type to index the per-type
 * meters, and follows the slot each entry was given to find the level before and after it.
 * levelsGainReduction and levelsTypeKeys then add what the type reports, and roundReadout shapes
 * the figures. Each meter is loaded on its own, so the figures in one record may come from
 * slightly different moments.
 */
#include "DeviceLevels.h"

#include "DeviceChain.h"

#include <cmath>
#include <map>
#include <optional>

namespace tracktion::engine
{

double roundReadout (float value, float step) noexcept
{
    // NaN, infinity and a step of zero or less all answer 0, which keeps non-finite numbers out of
    // the records and avoids a division by zero.
    if (! std::isfinite (value) || step <= 0.0f)
        return 0.0;

    const float steps = std::round (value / step);   // std::round: halves away from zero
    // For a step of 0.1f the inverse is 10, so -3.14 becomes -31 steps and then -31 / 10 = -3.1.
    // Multiplying by the float step widened to double would give about -3.10000005 instead. A step
    // that is not one over a whole number, such as 0.3f, fails the test below and is multiplied.
    const double inverse = std::round (1.0 / (double) step);

    // A clean double for decimal steps (0.1, 0.01): the count of steps over their inverse.
    return inverse >= 1.0 && std::abs (inverse * step - 1.0) < 1.0e-6 ? (double) steps / inverse
                                                                       : (double) steps * (double) step;
}

namespace
{
    constexpr float kReadoutRestDb = -120.0f;
    // One more than the step limit, because slot 0 is read as the level going into the first
    // device.
    constexpr int kReadoutSlots = monitorchain::kMaxSteps + 1;

    // The higher of the slot's two meters; a slot outside the table reads as the rest level.
    float levelsMaxOfSlot (const std::array<std::array<DeviceChain::Meter, 2>, kReadoutSlots>& table, int slot)
    {
        if (slot < 0 || slot >= kReadoutSlots)
            return kReadoutRestDb;

        return juce::jmax (table[(size_t) slot][0].load (std::memory_order_relaxed),
                           table[(size_t) slot][1].load (std::memory_order_relaxed));
    }

    // A chain may hold more devices of a type than there are meters, so the caller names the
    // neutral figure for an occurrence beyond them: 0 for an amount, 1 for a correlation.
    float levelsAt (const DeviceChain::Meters& values, int occ, float beyond)
    {
        return occ >= 0 && occ < monitorchain::kMaxInstances ? values[(size_t) occ].load (std::memory_order_relaxed) : beyond;
    }

    template <size_t N>
    float levelsAt3 (const std::array<std::array<DeviceChain::Meter, 3>, monitorchain::kMaxInstances>& values, int occ, size_t band, float beyond)
    {
        return occ >= 0 && occ < monitorchain::kMaxInstances ? values[(size_t) occ][band].load (std::memory_order_relaxed) : beyond;
    }

    juce::var levelsBands (const std::array<std::array<DeviceChain::Meter, 3>, monitorchain::kMaxInstances>& values, int occ,
                           float beyond, float step)
    {
        juce::Array<juce::var> bands;

        for (size_t band = 0; band < 3; ++band)
            bands.add (roundReadout (levelsAt3<3> (values, occ, band, beyond), step));

        return bands;
    }

    // Reduction is negative, so the lowest band is the one reduced the most. An occurrence out of
    // range gives 0, which the callers treat as no reduction.
    float levelsMinOf3 (const std::array<std::array<DeviceChain::Meter, 3>, monitorchain::kMaxInstances>& values, int occ)
    {
        if (occ < 0 || occ >= monitorchain::kMaxInstances)
            return 0.0f;

        return juce::jmin (values[(size_t) occ][0].load(), values[(size_t) occ][1].load(), values[(size_t) occ][2].load());
    }

    /** The gain reduction of a device by its type; empty when the type reports none. */
    std::optional<float> levelsGainReduction (const DeviceChain& m, const juce::String& type, int occ)
    {
        const bool inRange = occ >= 0 && occ < monitorchain::kMaxInstances;

        // Two meters belong to one compressor, and the deeper of them stands for the device.
        if (type == "comp")
            return inRange ? juce::jmin (m.compGrDb[(size_t) occ].load(), m.compSideGrDb[(size_t) occ].load()) : 0.0f;

        if (type == "deess")
            return occ >= 0 && occ < monitorchain::kMaxDeess ? std::optional<float> (m.deessGrDb[(size_t) occ].load()) : std::nullopt;

        if (type == "limiter")
            return inRange ? std::optional<float> (m.limGrDb[(size_t) occ].load()) : std::nullopt;

        if (type == "gate")
            return inRange ? std::optional<float> (m.gateGrDb[(size_t) occ].load()) : std::nullopt;

        // The duck meter holds a positive depth, so it is negated to match the other types, where
        // reduction is below zero.
        if (type == "duck")
            return inRange ? -m.duckDepthDb[(size_t) occ].load() : 0.0f;

        if (type == "mb_comp")
            return levelsMinOf3 (m.mbGainDb, occ);

        if (type == "dynamic_eq")
        {
            if (occ < 0 || occ >= monitorchain::kMaxDynEq)
                return std::nullopt;

            // The band can move up as well as down. Only a cut counts as reduction; a boost shows
            // in "move_db" alone.
            const float move = m.dynEqGainDb[(size_t) occ].load();
            return move < 0.0f ? std::optional<float> (move) : std::nullopt;
        }

        if (type == "ott")
        {
            // Bands may be lifted while others are reduced: gains of +4, -3 and +1 dB answer -3,
            // and with no band below 0 there is nothing to report.
            const float g = levelsMinOf3 (m.ottGainDb, occ);
            return g < 0.0f ? std::optional<float> (g) : std::nullopt;
        }

        return std::nullopt;
    }

    // Adds the keys that only some types have; a type without a branch leaves the row as it is.
    // Out-of-range occurrences still write their keys, with resting figures, so a reader finds the
    // same keys whatever the occurrence.
    void levelsTypeKeys (juce::DynamicObject& row, const DeviceChain& m, const juce::var& entry, const juce::String& type, int occ)
    {
        const bool inRange = occ >= 0 && occ < monitorchain::kMaxInstances;

        if (type == "mb_comp")
            row.setProperty ("gr_bands_db", levelsBands (m.mbGainDb, occ, 0.0f, 0.1f));
        else if (type == "ott")
            row.setProperty ("gr_bands_db", levelsBands (m.ottGainDb, occ, 0.0f, 0.1f));
        else if (type == "saturation" && entry.getProperty ("low", {}).getDynamicObject() != nullptr)
            row.setProperty ("band_levels_db", levelsBands (m.satBandDb, occ, kReadoutRestDb, 0.1f));
        else if (type == "dynamic_eq")
        {
            const bool dynInRange = occ >= 0 && occ < monitorchain::kMaxDynEq;
            row.setProperty ("move_db", roundReadout (dynInRange ? m.dynEqGainDb[(size_t) occ].load() : 0.0f, 0.1f));
            row.setProperty ("band_level_db", roundReadout (dynInRange ? m.dynEqLevelDb[(size_t) occ].load() : kReadoutRestDb, 0.1f));
        }
        else if (type == "transient")
        {
            row.setProperty ("transient", roundReadout (levelsAt (m.transAmount, occ, 0.0f), 0.01f));
            row.setProperty ("shape_db", roundReadout (levelsAt (m.transGainDb, occ, 0.0f), 0.1f));
        }
        else if (type == "auto_filter")
        {
            juce::Array<juce::var> cutoffs;

            // The pair is written as whole hertz; 1000 stands in for an occurrence without meters.
            for (size_t k = 0; k < 2; ++k)
                cutoffs.add ((int) roundReadout (inRange ? m.afCutoffHz[(size_t) occ][k].load() : 1000.0f, 1.0f));

            row.setProperty ("cutoff_now_hz", cutoffs);
            row.setProperty ("env_now", roundReadout (levelsAt (m.afEnv, occ, 0.0f), 0.01f));
        }
        else if (type == "imager")
            row.setProperty ("corr_bands", levelsBands (m.imagerCorr, occ, 1.0f, 0.01f));
        else if (type == "width")
            row.setProperty ("corr", roundReadout (levelsAt (m.widthCorr, occ, 1.0f), 0.01f));
        else if (type == "utility")
            row.setProperty ("corr", roundReadout (levelsAt (m.utilCorr, occ, 1.0f), 0.01f));
        else if (type == "band_width")
            row.setProperty ("corr", roundReadout (m.bwCorr[(size_t) juce::jlimit (0, monitorchain::kMaxBandWidth - 1, occ)].load(), 0.01f));
    }
}

juce::var deviceLevelsOf (const juce::var& chain, const DeviceChain& m)
{
    juce::Array<juce::var> levels;
    auto* entries = chain.getProperty ("entries", {}).getArray();

    // A chain without an "entries" array answers an empty array, not a void value.
    if (entries == nullptr)
        return levels;

    // Made once: every row writes them, and an identifier made from text is looked up in the
    // shared string pool under a lock.
    static const juce::Identifier typeId ("type"), occId ("occ"), enabledId ("enabled"), inId ("in_db"), outId ("out_db"),
        deltaId ("delta_db"), peakId ("out_peak_db"), grId ("gr_db");
    // The map starts a new type at 0, so two "comp" entries with an "eq" between them get
    // occurrences 0 and 1.
    std::map<juce::String, int> seen;
    int prevSlot = 0;

    for (int i = 0; i < entries->size(); ++i)
    {
        const auto& entry = entries->getReference (i);
        const auto type = entry.getProperty (typeId, {}).toString();

        // Skipped entries still use up their index, which keeps entrySlot lined up with positions
        // in the chain, but they take no part in the slot chaining below.
        if (type.isEmpty() || type == "gain")
            continue;

        const int occ = seen[type]++;
        // Slot 0 or an index past the table means the entry has no slot of its own.
        const int own = i < monitorchain::kEntrySlots ? (int) m.entrySlot[(size_t) i].load (std::memory_order_relaxed) : 0;
        const bool hasOwnSlot = own > 0;
        // A device without a slot borrows the one before it, so its input and output read alike
        // and its delta is 0. With slots 1, 0, 2 three devices read 0 to 1, 1 to 1 and 1 to 2.
        const int slot = hasOwnSlot ? own : prevSlot;

        auto* row = new juce::DynamicObject();
        row->setProperty (typeId, type);
        row->setProperty (occId, occ);
        row->setProperty (enabledId, (bool) entry.getProperty (enabledId, true));
        row->setProperty (inId, roundReadout (levelsMaxOfSlot (m.slotLevelDb, prevSlot), 0.1f));
        row->setProperty (outId, roundReadout (levelsMaxOfSlot (m.slotLevelDb, slot), 0.1f));
        // The delta table is indexed directly, so the upper bound is tested here; levelsMaxOfSlot
        // tests its own.
        row->setProperty (deltaId, hasOwnSlot && slot < kReadoutSlots
                                       ? roundReadout (m.slotDeltaDb[(size_t) slot].load (std::memory_order_relaxed), 0.1f) : 0.0);
        row->setProperty (peakId, roundReadout (levelsMaxOfSlot (m.slotPeakDb, slot), 0.1f));

        // The threshold is half the display step: -0.04 dB would round to zero and is left out,
        // while -0.06 is written as -0.1.
        if (auto g = levelsGainReduction (m, type, occ); g.has_value() && *g < -0.05f)
            row->setProperty (grId, roundReadout (*g, 0.1f));

        levelsTypeKeys (*row, m, entry, type, occ);
        // The var takes a counted reference to the row, which was a bare pointer until now and is
        // freed with the array.
        levels.add (juce::var (row));
        prevSlot = slot;
    }

    return levels;
}

} // namespace tracktion::engine
