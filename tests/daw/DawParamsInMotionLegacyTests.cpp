// Conversions of older chains, lanes and modulators at load: table cases per device, the
// rows that follow converted parameters, a second run that changes nothing more, and a
// plug-in made from an old stored state.
#include "tests/daw/ChainPluginTestSupport.h"

#include "engine/model/Identifiers.h"

namespace params_motion_legacy
{
    using namespace chain_plugin_test;
    using Plugin = te::DeviceChainPlugin;

    // Takes a juce::String because convertedEntry joins its text from pieces. A text that does not
    // parse is reported along with its content, and the void var is still handed back.
    juce::var legacyJson (const juce::String& text)
    {
        auto v = juce::JSON::parse (text);
        EXPECT_FALSE (v.isVoid()) << text;
        return v;
    }

    /** Every chain conversion in the order the plug-in runs them. */
    void convertAll (juce::var& chain)
    {
        Plugin::convertLegacyEq (chain);
        Plugin::convertLegacyClip (chain);
        Plugin::convertLegacyOtt (chain);
        Plugin::convertLegacyDuck (chain);
        // This call and the two after it also return what convertLegacyRows needs to carry lanes
        // and modulators along. The results are dropped here because these tests look at the chain
        // alone.
        Plugin::convertLegacyDynamics (chain);
        Plugin::convertLegacyStereo (chain);
        Plugin::convertLegacyChorus (chain);
    }

    // Wraps one device in a chain without an eq_law key, so an eq is read under the older law. The
    // index is there because a conversion can add entries beside the one given.
    juce::var convertedEntry (const juce::String& entryText, int index = 0)
    {
        auto chain = legacyJson (R"({"entries": [)" + entryText + "]}");
        convertAll (chain);
        return chain["entries"][index];
    }
}

class DawParamsInMotionLegacy : public chain_plugin_test::ChainPluginTest {};

TEST_F (DawParamsInMotionLegacy, EqBandsTakeTodaysLawOnce)
{
    using namespace params_motion_legacy;
    struct Case { const char* entry; double q, gain; };
    // A peak, and a filter of 12 dB per octave, has its q multiplied by the square root of 2. The
    // result is limited to 0.1 to 40: 0.01 gives 0.014 and is raised, 35 gives 49.5 and is
    // lowered. A tilt shelf halves its gain, 6 to 3. Where a case has no gain_db, the missing key
    // reads as 0.
    const Case cases[] = {
        { R"({"type": "eq", "shape": "peak", "q": 0.7, "gain_db": 3})", 0.7 * 1.4142135623730951, 3.0 },
        { R"({"type": "eq", "shape": "low_shelf", "q": 0.7064, "gain_db": -2})", 1.0, -2.0 },
        { R"({"type": "eq", "shape": "tilt_shelf", "q": 0.7064, "gain_db": 6})", 1.0, 3.0 },
        { R"({"type": "eq", "shape": "lpf", "q": 0.7, "slope_db_oct": 24})", 1.0, 0.0 },
        { R"({"type": "eq", "shape": "hpf", "q": 0.7, "slope_db_oct": 12})", 0.7 * 1.4142135623730951, 0.0 },
        { R"({"type": "eq", "shape": "peak", "q": 0.01})", 0.1, 0.0 },
        { R"({"type": "eq", "shape": "peak", "q": 35})", 40.0, 0.0 },
    };

    for (auto& c : cases)
    {
        SCOPED_TRACE (c.entry);
        const auto entry = convertedEntry (c.entry);
        EXPECT_NEAR ((double) entry["q"], c.q, 1.0e-9);
        EXPECT_NEAR ((double) entry["gain_db"], c.gain, 1.0e-9);
    }

    // The number in eq_law is what keeps q from being multiplied again at each load. A chain
    // without it is converted and marked with 2, as the next case shows.
    auto current = legacyJson (R"({"eq_law": 2, "entries": [{"type": "eq", "shape": "peak", "q": 0.7}]})");
    convertAll (current);
    EXPECT_EQ ((double) current["entries"][0]["q"], 0.7) << "already today's law";

    auto old = legacyJson (R"({"entries": [{"type": "eq", "shape": "peak", "q": 0.7}, {"type": "eq", "shape": "odd", "q": 0.7}]})");
    convertAll (old);
    EXPECT_EQ ((int) old["eq_law"], 2);
    EXPECT_EQ ((double) old["entries"][1]["q"], 0.7) << "an unknown shape is left alone";
}

TEST_F (DawParamsInMotionLegacy, DevicesOfOlderFormsBecomeTodays)
{
    using namespace params_motion_legacy;

    // Clip: level and make-up, and a utility for what make-up cannot carry.
    auto clip = legacyJson (R"({"entries": [{"type": "clip", "threshold_db": -6, "output_db": 3}, {"type": "clip", "threshold_db": -6, "output_db": -4, "enabled": false},
                                            {"type": "clip", "threshold_db": -20}]})");
    // Three clips become four entries, because the second one gains a utility right behind it and
    // the third moves to index 3.
    convertAll (clip);
    auto entries = clip["entries"];
    ASSERT_EQ (entries.size(), 4);
    // The expected value passes through float because the comparison is exact and the conversion
    // rounds to float. The level includes the make-up: -6 + 3 = -3 dB, which is 70.79 percent.
    EXPECT_EQ ((double) entries[0]["clip_pct"], (double) (float) (std::pow (10.0, -6.0 / 20.0) * std::pow (10.0, 3.0 / 20.0) * 100.0));
    EXPECT_NEAR ((double) entries[0]["clip_pct"], 70.79, 0.01);
    EXPECT_EQ ((double) entries[0]["gain_db"], 3.0);
    // A negative output cannot be make-up, so the clip gets 0 and the -4 dB goes to the utility.
    // That utility takes over the clip's switched-off state; otherwise it would turn down a signal
    // that the disabled clip had left alone.
    EXPECT_EQ ((double) entries[1]["gain_db"], 0.0);
    EXPECT_EQ (entries[2]["type"].toString(), "utility");
    EXPECT_EQ ((double) entries[2]["gain_db"], -4.0);
    EXPECT_FALSE ((bool) entries[2]["enabled"]);
    // -20 dB would be 10 percent, but the level stops at -12 dB, which is 25.12 percent.
    EXPECT_NEAR ((double) entries[3]["clip_pct"], 25.1188643, 1.0e-4) << "-12 dB at most";
    EXPECT_FALSE (entries[0].hasProperty ("threshold_db"));

    // OTT: band gains drop only where both directions are off.
    const auto ott = convertedEntry (R"({"type": "ott", "depth": 0.5, "low": {"up": 0, "down": 0, "gain_db": 0}, "mid": {"up": 1, "down": 0}})");
    // The low band neither lifts nor lowers, so its gain goes from 0 to -6.981. The mid band still
    // works upwards and gets no gain key. The high band and the crossover, not given at all, are
    // filled in.
    EXPECT_NEAR ((double) ott["low"]["gain_db"], -6.981, 1.0e-9);
    EXPECT_FALSE (ott["mid"].hasProperty ("gain_db"));
    EXPECT_EQ ((double) ott["high"]["threshold_pct"], 100.0);
    EXPECT_EQ ((double) ott["crossover_lo_hz"], 88.3);

    // Duck: its depth becomes a mix.
    EXPECT_EQ ((double) convertedEntry (R"({"type": "duck", "depth_db": 12})")["mix"], 0.7488);
    EXPECT_EQ ((double) convertedEntry (R"({"type": "duck", "attack_ms": 5})")["mix"], 0.4988);

    // De-esser: a ratio of 1 switches it off; otherwise it loses its times.
    EXPECT_FALSE ((bool) convertedEntry (R"({"type": "deess", "ratio": 1})")["enabled"]);
    const auto deess = convertedEntry (R"({"type": "deess", "ratio": 4, "attack_ms": 1, "release_ms": 50, "range_db": -40})");
    // Read with a default of true because the converted entry may have no enabled key, which
    // counts as switched on.
    EXPECT_TRUE ((bool) deess.getProperty ("enabled", true));
    EXPECT_FALSE (deess.hasProperty ("attack_ms"));
    EXPECT_EQ ((double) deess["range_db"], -24.0);

    // Stereo devices become utilities.
    const auto imager = convertedEntry (R"({"type": "imager", "uid": 7, "width_low": 1, "width_mid": 1.4})");
    // The uid survives the change of type, so the entry keeps its identity. The full text is
    // compared to show that no width_low or width_mid is left behind.
    EXPECT_EQ (juce::JSON::toString (imager, true), R"({"type": "utility", "uid": 7, "width": 1.4})");
    auto banded = legacyJson (R"({"entries": [{"type": "band_width", "hi_hz": 1000}, {"type": "band_width", "hi_hz": 200, "width": 0}]})");
    convertAll (banded);
    // The first band_width, which has no width of its own, leaves no entry behind. The second,
    // with a width of 0 below 200 Hz, becomes a utility that is mono up to that frequency.
    ASSERT_EQ (banded["entries"].size(), 1);
    EXPECT_EQ ((double) banded["entries"][0]["bass_mono_hz"], 200.0);

    // Chorus: voices and rate choose the mode; the loudness is kept.
    struct ChorusCase { const char* entry; int mode; double output; };
    // NaN marks a case whose output level is not checked. It has to be tested with isnan, because
    // NaN is not equal even to itself.
    const ChorusCase choruses[] = {
        { R"({"type": "chorus", "voices": 3})", 2, std::nan ("") },
        { R"({"type": "chorus", "voices": 1, "rate_hz": 0.4})", 0, std::nan ("") },
        { R"({"type": "chorus", "rate_hz": 1, "mix": 0.5})", 1, -7.5 },
        { R"({"type": "chorus", "voices": 2, "mix": 0.5})", 2, -9.7 },
    };

    for (auto& c : choruses)
    {
        SCOPED_TRACE (c.entry);
        const auto entry = convertedEntry (c.entry);
        EXPECT_EQ ((int) entry["mode"], c.mode);

        if (! std::isnan (c.output))
            EXPECT_EQ ((double) entry["output_db"], c.output);
    }
}

TEST_F (DawParamsInMotionLegacy, ASecondRunChangesNothingMore)
{
    using namespace params_motion_legacy;
    // Repeated work would show in the text: the eq's q would grow by the square root of 2 once
    // more, and the clip's -4 dB would add another utility.
    auto chain = legacyJson (R"({"entries": [{"type": "eq", "shape": "peak", "q": 0.7}, {"type": "clip", "threshold_db": -6, "output_db": -4},
        {"type": "ott"}, {"type": "duck", "depth_db": 3}, {"type": "dynamic_eq", "ratio": 2, "q": 1}, {"type": "deess", "ratio": 0.5},
        {"type": "imager", "width_low": 0.2}, {"type": "band_width", "hi_hz": 100, "width": 0.1}, {"type": "chorus", "voices": 2, "stereo_deg": 45}]})");
    convertAll (chain);
    const auto once = juce::JSON::toString (chain, true);
    convertAll (chain);
    EXPECT_EQ (juce::JSON::toString (chain, true), once);
}

TEST_F (DawParamsInMotionLegacy, LanesAndModulatorsFollowTheirParameters)
{
    using namespace params_motion_legacy;
    auto chain = legacyJson (R"({"entries": [{"type": "utility", "gain_db": 1}, {"type": "imager"}, {"type": "utility"}, {"type": "utility"},
                                             {"type": "chorus", "stereo_deg": 90}, {"type": "eq", "shape": "peak", "q": 1},
                                             {"type": "dynamic_eq", "ratio": 3, "q": 1}]})");
    // Rows on eq parameters must know which law the chain had before its conversion. By the time
    // they are converted the chain already carries eq_law 2, so the answer is passed in
    // separately.
    const bool legacyLaw = true;
    Plugin::convertLegacyEq (chain);
    Plugin::convertLegacyClip (chain);
    Plugin::convertLegacyOtt (chain);
    Plugin::convertLegacyDuck (chain);
    const auto dynamicEqs = Plugin::convertLegacyDynamics (chain);
    const auto utilities = Plugin::convertLegacyStereo (chain);
    const auto choruses = Plugin::convertLegacyChorus (chain);

    auto lanes = legacyJson (R"([{"param": "chorus.stereo_deg", "points": [{"t_s": 0, "value": 90}, {"t_s": 1, "value": 270}]},
                                  {"param": "utility#2.gain_db", "points": [{"t_s": 0, "value": -3}]},
                                  {"param": "gone.rate", "points": [{"t_s": 0, "value": 1}]},
                                  {"param": "eq#0.q", "points": [{"t_s": 0, "value": 2}]},
                                  {"param": "dynamic_eq#0.q", "points": [{"t_s": 0, "value": 10}]}])");
    Plugin::convertLegacyRows (lanes, "param", false, chain, legacyLaw, dynamicEqs, utilities, choruses);
    ASSERT_EQ (lanes.size(), 4) << "the lane on a target no longer known is gone";
    EXPECT_EQ (lanes[0]["param"].toString(), "chorus.stereo");
    // Degrees become a share of 180, limited to 1: 90 gives 0.5, and 270 would give 1.5 but is
    // held at 1.0.
    EXPECT_EQ ((double) lanes[0]["points"][0]["value"], 0.5);
    EXPECT_EQ ((double) lanes[0]["points"][1]["value"], 1.0);
    // Numbers count entries of one type from zero. Before the conversion the utilities were #0, #1
    // and #2; the imager becomes a utility after the first, so the later two turn into #2 and #3.
    EXPECT_EQ (lanes[1]["param"].toString(), "utility#3.gain_db") << "the third utility moved behind the converted imager";
    EXPECT_NEAR ((double) lanes[2]["points"][0]["value"], 2.0 * 1.4142135623730951, 1.0e-9);
    EXPECT_EQ ((double) lanes[3]["points"][0]["value"], 12.0);

    // Modulator rows name their parameter under "target" and hold a center and a depth in place of
    // points, hence the other key and the true flag in the call. Both numbers are divided by 180:
    // 45 gives 0.25 and 90 gives 0.5.
    auto mods = legacyJson (R"([{"target": "chorus.stereo_deg", "center": 45, "depth": 90}])");
    Plugin::convertLegacyRows (mods, "target", true, chain, legacyLaw, dynamicEqs, utilities, choruses);
    EXPECT_EQ (mods[0]["target"].toString(), "chorus.stereo");
    EXPECT_EQ ((double) mods[0]["center"], 0.25);
    EXPECT_EQ ((double) mods[0]["depth"], 0.5);
}

TEST_F (DawParamsInMotionLegacy, APluginMadeFromAnOldStateTakesTheConvertedFormsAndStoresItsRowsAtOnce)
{
    using namespace params_motion_legacy;
    juce::ValueTree tree (te::IDs::PLUGIN);
    tree.setProperty (te::IDs::type, Plugin::xmlTypeName, nullptr);
    tree.setProperty ("pelChain", R"({"entries": [{"type": "clip", "threshold_db": -6, "output_db": -4}, {"type": "chorus", "voices": 1, "stereo_deg": 90}]})", nullptr);
    tree.setProperty ("pelAutomation", R"([{"param": "chorus.stereo_deg", "points": [{"t_s": 0, "value": 180}]}, {"param": "gone.away", "points": []}])", nullptr);
    tree.setProperty ("pelModifiers", R"([{"target": "chorus.stereo_deg", "center": 90}])", nullptr);

    auto& track = lane ("A");
    edit->getUndoManager().clearUndoHistory();
    auto plugin = track.pluginList.insertPlugin (tree, -1);
    auto& chain = dynamic_cast<Plugin&> (*plugin);

    const auto entries = chain.getChainVar()["entries"];
    // The clip's -4 dB has become a utility of its own, so the chorus is now the third entry.
    ASSERT_EQ (entries.size(), 3);
    EXPECT_EQ (entries[1]["type"].toString(), "utility");
    EXPECT_EQ ((int) chain.getChainVar()["eq_law"], 2);
    EXPECT_EQ (chain.lanePoints ("chorus.stereo")[0].value, 1.0f);
    EXPECT_EQ (chain.getModifiers().at (0).target, "chorus.stereo");
    EXPECT_DOUBLE_EQ (chain.getModifiers().at (0).center, 0.5);
    const auto storedLanes = juce::JSON::parse (chain.state["pelAutomation"].toString());
    ASSERT_EQ (storedLanes.size(), 1) << "written back at once, the unknown lane left out";
    EXPECT_EQ (storedLanes[0]["param"].toString(), "chorus.stereo");
    EXPECT_EQ ((double) storedLanes[0]["points"][0]["value"], 1.0);
    // The closing quote is part of the search, since chorus.stereo alone would also be found in
    // the older name chorus.stereo_deg.
    EXPECT_TRUE (chain.state["pelModifiers"].toString().contains ("chorus.stereo\""));
    EXPECT_TRUE (juce::JSON::parse (chain.state["pelChain"].toString())["entries"][0].hasProperty ("threshold_db"))
        << "the converted chain waits for the next save";
    // Until this call the stored rows have today's names while the stored chain still has its
    // older form. The flush writes the converted chain out, and the utility then appears in the
    // state as well.
    chain.flushPluginStateToValueTree();
    EXPECT_EQ (juce::JSON::parse (chain.state["pelChain"].toString())["entries"][1]["type"].toString(), "utility");
}
