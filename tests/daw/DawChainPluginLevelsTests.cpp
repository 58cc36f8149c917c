// The per-device level read-out of a chain, from read-outs the test sets on a chain engine.
#include "daw/devices/DeviceLevels.h"
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;

namespace
{
    // Entries carry nothing but a type. The rows are still expected to say enabled, so a missing
    // "enabled" key counts as on.
    juce::var levelsChain (const juce::StringArray& types)
    {
        juce::Array<juce::var> entries;

        for (auto& type : types)
        {
            // The var takes over the raw pointer by reference counting, so nothing here is deleted
            // by hand.
            auto* e = new juce::DynamicObject();
            e->setProperty ("type", type);
            entries.add (juce::var (e));
        }

        auto* chain = new juce::DynamicObject();
        chain->setProperty ("entries", entries);
        return juce::var (chain);
    }

    // Fills one slot's read-outs. The right peak lies 1 dB below the left, so the louder peak is
    // the number passed in, and that is the one the rows are expected to show.
    void levelsSetSlot (DeviceChain& m, int slot, float left, float right, float peak, float delta)
    {
        m.slotLevelDb[(size_t) slot][0].store (left);
        m.slotLevelDb[(size_t) slot][1].store (right);
        m.slotPeakDb[(size_t) slot][0].store (peak);
        m.slotPeakDb[(size_t) slot][1].store (peak - 1.0f);
        m.slotDeltaDb[(size_t) slot].store (delta);
    }

    juce::String levelsText (const juce::var& v)
    {
        // The flag puts everything on one line, which lets a whole row be compared with a literal,
        // key order included.
        return juce::JSON::toString (v, true);
    }
}

class DawChainPluginLevels : public ::testing::Test
{
protected:
    // Must stay declared before the reference below, which is bound by dereferencing it. Each test
    // gets its own fixture and so an engine at rest.
    std::unique_ptr<DeviceChain> engine = std::make_unique<DeviceChain>();
    DeviceChain& m = *engine;
};

TEST_F (DawChainPluginLevels, GainIsNoDeviceAndTheFirstDeviceReadsTheChainInput)
{
    // Slot 0 holds the level at the chain input, which becomes the first device's in_db: -12.04 is
    // shown as -12.0. After that, each device's input is the previous device's output, so the comp
    // reads -10.0 from slot 1.
    levelsSetSlot (m, 0, -12.04f, -13.0f, -6.0f, 0.0f);
    levelsSetSlot (m, 1, -10.0f, -10.46f, -3.0f, 2.04f);
    levelsSetSlot (m, 2, -14.0f, -15.0f, -8.0f, -4.0f);
    // The index is the entry's position in the chain with the gain counted, although the gain gets
    // no row. The eq is therefore entry 1, not 0.
    m.entrySlot[1].store (1);   // eq
    m.entrySlot[2].store (2);   // comp

    const auto levels = te::deviceLevelsOf (levelsChain ({ "gain", "eq", "comp" }), m);
    ASSERT_EQ (levels.size(), 2);
    EXPECT_EQ (levelsText (levels[0]), R"({"type": "eq", "occ": 0, "enabled": true, "in_db": -12.0, "out_db": -10.0, "delta_db": 2.0, "out_peak_db": -3.0})");
    EXPECT_EQ (levelsText (levels[1]), R"({"type": "comp", "occ": 0, "enabled": true, "in_db": -10.0, "out_db": -14.0, "delta_db": -4.0, "out_peak_db": -8.0})");
}

TEST_F (DawChainPluginLevels, OccurrencesReadTheirOwnInstances)
{
    // These arrays are indexed by occurrence within the type. The second comp is entry 2 of the
    // chain but reads index 1, where the smaller of -0.5 and -2.26 gives -2.3.
    m.compGrDb[0].store (-3.0f);
    m.compSideGrDb[0].store (-1.0f);
    m.compGrDb[1].store (-0.5f);
    m.compSideGrDb[1].store (-2.26f);

    const auto levels = te::deviceLevelsOf (levelsChain ({ "comp", "eq", "comp" }), m);
    ASSERT_EQ (levels.size(), 3);
    EXPECT_EQ ((int) levels[0]["occ"], 0);
    EXPECT_EQ ((int) levels[2]["occ"], 1);
    EXPECT_EQ ((double) levels[0]["gr_db"], -3.0);
    EXPECT_EQ ((double) levels[2]["gr_db"], -2.3) << "the smaller of the two figures, rounded";
}

TEST_F (DawChainPluginLevels, ADeviceWithoutItsOwnSlotReadsThePreviousOne)
{
    // The 5 dB delta belongs to the eq. The utility borrows only the level of slot 1, as both
    // input and output, so its own delta has to be 0.
    levelsSetSlot (m, 1, -9.0f, -20.0f, -2.0f, 5.0f);
    m.entrySlot[0].store (1);   // eq has slot 1; the utility after it has none

    const auto levels = te::deviceLevelsOf (levelsChain ({ "eq", "utility" }), m);
    ASSERT_EQ (levels.size(), 2);
    EXPECT_EQ ((double) levels[1]["in_db"], -9.0);
    EXPECT_EQ ((double) levels[1]["out_db"], -9.0);
    EXPECT_EQ ((double) levels[1]["delta_db"], 0.0);
    EXPECT_EQ ((double) levels[1]["corr"], 1.0) << "utility correlation at rest";
}

TEST_F (DawChainPluginLevels, GainReductionByTypeAsOneTable)
{
    // A null gr means the row must not have the key at all, which differs from a reported 0.0.
    struct Case { const char* type; std::function<void (DeviceChain&)> set; const char* gr; };
    // Reductions are reported as negative numbers, so the duck's positive depth of 6 comes out as
    // -6.0. With several bands the strongest reduction counts: -2 and -1 give -2.0.
    const Case cases[] = {
        { "comp",       [] (DeviceChain& e) { e.compGrDb[0].store (-0.04f); }, nullptr },   // too small to report
        { "comp",       [] (DeviceChain& e) { e.compGrDb[0].store (-0.06f); }, "-0.1" },
        { "duck",       [] (DeviceChain& e) { e.duckDepthDb[0].store (6.0f); }, "-6.0" },
        { "limiter",    [] (DeviceChain& e) { e.limGrDb[0].store (-1.25f); }, "-1.3" },   // halves away from zero
        { "gate",       [] (DeviceChain& e) { e.gateGrDb[0].store (-20.0f); }, "-20.0" },
        { "deess",      [] (DeviceChain& e) { e.deessGrDb[0].store (-4.44f); }, "-4.4" },
        { "mb_comp",    [] (DeviceChain& e) { e.mbGainDb[0][1].store (-2.0f); e.mbGainDb[0][2].store (-1.0f); }, "-2.0" },
        { "ott",        [] (DeviceChain& e) { e.ottGainDb[0][0].store (0.5f); }, nullptr },   // only when negative
        { "dynamic_eq", [] (DeviceChain& e) { e.dynEqGainDb[0].store (-3.0f); }, "-3.0" },
        { "dynamic_eq", [] (DeviceChain& e) { e.dynEqGainDb[0].store (3.0f); }, nullptr },
        { "eq",         [] (DeviceChain& e) { e.compGrDb[0].store (-9.0f); }, nullptr },    // no gain reduction of its own
    };

    for (auto& c : cases)
    {
        // A new engine for each case, since several cases write the same index and a value left by
        // one would show up in the next.
        DeviceChain fresh;
        c.set (fresh);
        const auto row = te::deviceLevelsOf (levelsChain ({ c.type }), fresh)[0];
        SCOPED_TRACE (c.type);

        if (c.gr == nullptr)
            EXPECT_FALSE (row.hasProperty ("gr_db")) << levelsText (row);
        else
            EXPECT_EQ (juce::String ((double) row["gr_db"], 1), juce::String (c.gr)) << levelsText (row);
    }
}

TEST_F (DawChainPluginLevels, TypeSpecificKeys)
{
    m.mbGainDb[0][0].store (-1.04f);
    m.transAmount[0].store (0.125f);
    m.transGainDb[0].store (2.25f);
    m.afCutoffHz[0][0].store (440.5f);
    m.afCutoffHz[0][1].store (1200.4f);
    m.afEnv[0].store (0.333f);
    m.imagerCorr[0][2].store (0.555f);
    m.widthCorr[0].store (-0.5f);
    // Set at another index on purpose: the first band_width must still read the resting 1.0, not
    // 0.25.
    m.bwCorr[7].store (0.25f);
    m.dynEqLevelDb[0].store (-30.0f);

    // Written as JSON because one saturation needs a "low" object. Even an empty one makes the
    // device count as split into bands, and its band levels then show the resting -120.
    auto chain = juce::JSON::parse (R"({"entries": [{"type": "mb_comp"}, {"type": "transient"}, {"type": "auto_filter"},
        {"type": "imager"}, {"type": "width"}, {"type": "band_width"}, {"type": "saturation"}, {"type": "saturation", "low": {}},
        {"type": "dynamic_eq"}]})");
    const auto rows = te::deviceLevelsOf (chain, m);
    ASSERT_EQ (rows.size(), 9);

    // Decibels are rounded to 0.1, amounts and correlations to 0.01 and cutoffs to whole hertz, so
    // 0.125 reads 0.13 and 440.5 reads 441. Bands that were not set keep their resting value.
    EXPECT_EQ (levelsText (rows[0]["gr_bands_db"]), "[-1.0, 0.0, 0.0]");
    EXPECT_EQ ((double) rows[1]["transient"], 0.13);
    EXPECT_EQ ((double) rows[1]["shape_db"], 2.3);
    EXPECT_EQ (levelsText (rows[2]["cutoff_now_hz"]), "[441, 1200]");
    EXPECT_EQ ((double) rows[2]["env_now"], 0.33);
    EXPECT_EQ ((double) rows[3]["corr_bands"][2], 0.56);
    EXPECT_EQ ((double) rows[3]["corr_bands"][0], 1.0);
    EXPECT_EQ ((double) rows[4]["corr"], -0.5);
    EXPECT_EQ ((double) rows[5]["corr"], 1.0) << "band_width occurrence 0";
    EXPECT_FALSE (rows[6].hasProperty ("band_levels_db")) << "a saturation without bands";
    EXPECT_EQ (levelsText (rows[7]["band_levels_db"]), "[-120.0, -120.0, -120.0]");
    EXPECT_EQ ((double) rows[8]["move_db"], 0.0);
    EXPECT_EQ ((double) rows[8]["band_level_db"], -30.0);
}

TEST_F (DawChainPluginLevels, EntriesFromThe129thOrdinalHaveNoSlotOfTheirOwn)
{
    juce::StringArray types;
    for (int i = 0; i < 130; ++i)
        types.add ("eq");

    // Every stored entry points at slot 5, so a delta of 3 shows that an entry used its own slot,
    // and 0 that it fell back to the previous one. Occurrence counting goes on past that limit.
    for (auto& e : m.entrySlot)
        e.store (5);
    levelsSetSlot (m, 5, -6.0f, -6.0f, -1.0f, 3.0f);

    const auto rows = te::deviceLevelsOf (levelsChain (types), m);
    ASSERT_EQ (rows.size(), 130);
    EXPECT_EQ ((double) rows[127]["delta_db"], 3.0) << "ordinal 127 has its slot";
    EXPECT_EQ ((double) rows[128]["delta_db"], 0.0) << "ordinal 128 never has one";
    EXPECT_EQ ((double) rows[128]["out_db"], -6.0) << "it reads the previous slot";
    EXPECT_EQ ((int) rows[129]["occ"], 129);
    EXPECT_EQ (te::deviceLevelsOf (juce::var(), m).size(), 0);
}

TEST (DawChainPluginLevelsRounding, HalvesAwayFromZero)
{
    // The expected values are doubles and compared exactly, so a float 1.3f widened to double
    // would fail. The step matters too: 0.1f is slightly above 0.1, so dividing 1.25 by it in
    // double gives just under 12.5 and would round down to 1.2, while the float quotient is
    // exactly 12.5 and rounds to 1.3. The sign of -0.0 is not checked, as it compares equal to
    // 0.0.
    struct Case { float value, step; double expected; };
    const Case cases[] = { { 1.25f, 0.1f, 1.3 }, { -1.25f, 0.1f, -1.3 }, { 0.125f, 0.01f, 0.13 }, { -0.004f, 0.01f, -0.0 },
                           { 440.5f, 1.0f, 441.0 }, { -440.5f, 1.0f, -441.0 }, { -12.04f, 0.1f, -12.0 } };

    for (auto& c : cases)
        EXPECT_EQ (te::roundReadout (c.value, c.step), c.expected) << c.value << " by " << c.step;
}
