// Chain differences (structure and numeric parameters) and the one-parameter readers and
// writers of a chain entry.
#include "daw/devices/ChainDifferences.h"
#include "daw/devices/ChainParams.h"

#include <gtest/gtest.h>

namespace te = tracktion::engine;

namespace
{
    // Wraps the array text in an object, so "[]" gives an empty entries list and "null" gives an
    // entries property that holds no array. A failed parse is reported together with the text that
    // caused it, but the test runs on with the void result.
    juce::var diffChain (const char* entries)
    {
        auto parsed = juce::JSON::parse ("{\"entries\": " + juce::String (entries) + "}");
        EXPECT_TRUE (parsed.isObject()) << entries;
        return parsed;
    }

    /** A diff written as text, one field per part, so a table can state it whole. */
    juce::String diffText (const te::ChainStructureDiff& d)
    {
        // Each device is written as type#n, where n counts only the devices of that type from
        // zero: the second comp of a chain is comp#1 wherever it stands.
        juce::StringArray removed, enabled, changed;

        for (auto& [type, n] : d.removed)
            removed.add (type + "#" + juce::String (n));

        for (auto& [type, n, on] : d.enabledChanges)
            enabled.add (type + "#" + juce::String (n) + (on ? "=on" : "=off"));

        // The entry object itself is left out of the text; only its type and occurrence show. That
        // it is the new chain's own object is checked by a separate test.
        for (auto& [type, n, entry] : d.changedEntries)
            changed.add (type + "#" + juce::String (n));

        return "added[" + d.added.joinIntoString (",") + "] removed[" + removed.joinIntoString (",") + "] enabled["
             + enabled.joinIntoString (",") + "] order[" + d.order.joinIntoString (",") + "] placements["
             + d.placements.joinIntoString (",") + "] changed[" + changed.joinIntoString (",") + "]";
    }

    // Collects the observer's calls in the order they arrive, each as type#n.key=value. An empty
    // string therefore means that the observer was never called.
    juce::String paramsText (const juce::var& oldChain, const juce::var& newChain)
    {
        juce::StringArray reports;
        te::diffChainParams (oldChain, newChain, [&] (const juce::String& type, int n, const juce::String& key, double value)
        {
            reports.add (type + "#" + juce::String (n) + "." + key + "=" + juce::String (value));
        });
        return reports.joinIntoString (" ");
    }
}

TEST (DawChainPluginDiff, EdgeCasesAsOneTable)
{
    struct Case { const char* what; const char* before; const char* after; const char* structure; const char* params; };
    // Devices are paired by type and occurrence, not by content. When the first of two compressors
    // goes, old comp#0 (peak, 2) is compared with new comp#0 (rms, 4), so that one counts as
    // changed with ratio=4, and the surplus comp#1 is the one removed. Order and placements list
    // the whole new chain once a device is added, removed or moved, and stay empty otherwise; "-"
    // stands for an entry without an "after". Numbers and booleans go to the parameter report, a
    // changed mode string to the structure.
    const Case cases[] = {
        { "identical chains",
          R"([{"type": "gain", "gain_db": -3}, {"type": "comp", "ratio": 2, "mode": "rms"}])",
          R"([{"type": "gain", "gain_db": -3}, {"type": "comp", "ratio": 2, "mode": "rms"}])",
          "added[] removed[] enabled[] order[] placements[] changed[]", "" },
        { "comp added at the end",
          R"([{"type": "eq"}])",
          R"([{"type": "eq"}, {"type": "comp", "ratio": 4}])",
          "added[comp] removed[] enabled[] order[eq#0,comp#0] placements[-,-] changed[comp#0]", "comp#0.ratio=4" },
        { "the first of two compressors removed",
          R"([{"type": "comp", "mode": "peak", "ratio": 2}, {"type": "comp", "mode": "rms", "ratio": 4}])",
          R"([{"type": "comp", "mode": "rms", "ratio": 4}])",
          "added[] removed[comp#1] enabled[] order[comp#0] placements[-] changed[comp#0]", "comp#0.ratio=4" },
        { "two devices of different types swapped",
          R"([{"type": "eq"}, {"type": "comp"}])",
          R"([{"type": "comp"}, {"type": "eq"}])",
          "added[] removed[] enabled[] order[comp#0,eq#0] placements[-,-] changed[]", "" },
        { "a device moved after a hosted plug-in",
          R"([{"type": "eq"}, {"type": "comp"}])",
          R"([{"type": "eq"}, {"type": "comp", "after": "plugin-9"}])",
          "added[] removed[] enabled[] order[eq#0,comp#0] placements[-,plugin-9] changed[]", "" },
        { "a device switched off",
          R"([{"type": "comp", "enabled": true}])",
          R"([{"type": "comp", "enabled": false}])",
          "added[] removed[] enabled[comp#0=off] order[] placements[] changed[]", "" },
        { "a device added already off",
          R"([])",
          R"([{"type": "gate", "enabled": false}])",
          "added[gate] removed[] enabled[gate#0=off] order[gate#0] placements[-] changed[gate#0]", "" },
        { "a change below 1e-9 is no change",
          R"([{"type": "comp", "threshold_db": -18}])",
          R"([{"type": "comp", "threshold_db": -18.0000000001}])",
          "added[] removed[] enabled[] order[] placements[] changed[]", "" },
        { "a threshold moved",
          R"([{"type": "comp", "threshold_db": -18}])",
          R"([{"type": "comp", "threshold_db": -20}])",
          "added[] removed[] enabled[] order[] placements[] changed[]", "comp#0.threshold_db=-20" },
        { "a boolean turned on",
          R"([{"type": "limiter", "true_peak": false}])",
          R"([{"type": "limiter", "true_peak": true}])",
          "added[] removed[] enabled[] order[] placements[] changed[]", "limiter#0.true_peak=1" },
        { "a changed mode string is structural",
          R"([{"type": "comp", "mode": "peak"}])",
          R"([{"type": "comp", "mode": "rms"}])",
          "added[] removed[] enabled[] order[] placements[] changed[comp#0]", "" },
        { "a band object reports band keys",
          R"([{"type": "mb_comp", "low": {"threshold_db": -20, "name": "x"}}])",
          R"([{"type": "mb_comp", "low": {"threshold_db": -25, "name": "y"}}])",
          "added[] removed[] enabled[] order[] placements[] changed[]", "mb_comp#0.low_threshold_db=-25" },
        { "the fader takes no part in the structure",
          R"([{"type": "gain", "gain_db": 0}])",
          R"([{"type": "eq"}])",
          "added[eq] removed[] enabled[] order[eq#0] placements[-] changed[eq#0]", "" },
        { "a send_return is compared whole",
          R"([{"type": "send_return", "return_entries": [{"type": "return_reverb", "decay_s": 1}]}])",
          R"([{"type": "send_return", "return_entries": [{"type": "return_reverb", "decay_s": 2}]}])",
          "added[] removed[] enabled[] order[] placements[] changed[send_return#0]", "" },
        { "missing entries is an empty chain",
          "null", R"([{"type": "eq", "freq": 100, "stem_id": 3}])",
          "added[eq] removed[] enabled[] order[eq#0] placements[-] changed[eq#0]", "eq#0.freq=100" },
    };

    // Both diffs run on the same pair of chains, so each row also fixes which of the two reports a
    // change. A moved threshold must leave the structure empty, and a changed return inside a
    // send_return must give no parameter report.
    for (auto& c : cases)
    {
        const auto before = diffChain (c.before), after = diffChain (c.after);
        const auto structure = te::diffChainStructure (before, after);
        EXPECT_EQ (diffText (structure), juce::String (c.structure)) << c.what;
        // isEmpty has to agree with the six lists: it is true exactly when the expected text has
        // nothing between any of its brackets, even if parameters differ.
        EXPECT_EQ (structure.isEmpty(), juce::String (c.structure) == "added[] removed[] enabled[] order[] placements[] changed[]") << c.what;
        EXPECT_EQ (paramsText (before, after), juce::String (c.params)) << c.what;
    }
}

TEST (DawChainPluginDiff, ChangedEntriesShareTheNewChainsObjects)
{
    const auto before = diffChain (R"([{"type": "comp", "mode": "peak"}])");
    const auto after = diffChain (R"([{"type": "comp", "mode": "rms"}])");
    const auto d = te::diffChainStructure (before, after);
    // Stops the test here on a wrong count, because the next line indexes the first element.
    ASSERT_EQ (d.changedEntries.size(), 1u);
    // Compares addresses, not contents. An equal copy would fail, since a later write to the
    // chain's entry would not reach it.
    EXPECT_EQ (std::get<2> (d.changedEntries[0]).getDynamicObject(), after["entries"][0].getDynamicObject());

    te::diffChainParams (before, after, nullptr);   // no observer: nothing happens
}

TEST (DawChainPluginDiff, ParamReadersAndWritersWithTheirCompanions)
{
    auto entry = [] (const char* text) { return juce::JSON::parse (juce::String (text)); };

    auto comp = entry (R"({"type": "comp", "ratio": 2})");
    // The prefixed key is split into a half and a parameter: the value lands in a nested "mid"
    // object, which is created here because the entry has none. Reading by the same flat key finds
    // it again.
    writeParam (comp, "mid_ratio", 3);
    EXPECT_EQ ((double) comp["mid"]["ratio"], 3.0);
    EXPECT_EQ ((double) comp["ratio"], 2.0) << "the flat ratio stays";
    EXPECT_EQ (readParam (comp, "mid_ratio", 0), 3.0);

    struct StyleCase { double style; int stored; double release, lookahead; };
    // The stored style stays within 0 to 2: 0.5 becomes 1, 2.5 ends at 2 and -1 at 0. Release and
    // lookahead follow the stored style, not the number passed in.
    for (auto& c : { StyleCase { 2.5, 2, 100, 1 }, StyleCase { -1, 0, 500, 1.5 }, StyleCase { 0.5, 1, 250, 2 } })
    {
        auto limiter = entry (R"({"type": "limiter"})");
        writeParam (limiter, "style", c.style);
        // The type is checked apart from the value, because a double 2.0 would also pass the cast
        // to int below.
        EXPECT_TRUE (limiter["style"].isInt()) << c.style;
        EXPECT_EQ ((int) limiter["style"], c.stored) << c.style;
        EXPECT_EQ ((double) limiter["release_ms"], c.release) << c.style;
        EXPECT_EQ ((double) limiter["lookahead_ms"], c.lookahead) << c.style;
    }

    // A ratio of 1 compresses nothing, so giving that half the style's ratio would make it start
    // working. Only the side half and the flat keys take the new values.
    auto halves = entry (R"({"type": "comp", "mid": {"ratio": 1}, "side": {"ratio": 3}})");
    writeParam (halves, "style", 5);
    EXPECT_EQ ((double) halves["mid"]["ratio"], 1.0) << "a silent half stays silent";
    EXPECT_EQ ((double) halves["side"]["ratio"], 1.5);
    EXPECT_EQ ((double) halves["side"]["attack_ms"], 30.0);
    EXPECT_EQ ((double) halves["ratio"], 1.5);
    EXPECT_EQ ((double) halves["knee_db"], 6.0);

    // The makeup is the target minus the measured loudness: -14 - (-20) = 6. Without the
    // measurement there is nothing to subtract from, so the key is not written at all.
    auto loud = entry (R"({"type": "limiter", "pre_limiter_lufs_i": -20})");
    writeParam (loud, "target_lufs_i", -14);
    EXPECT_EQ ((double) loud["makeup_db"], 6.0);
    auto plain = entry (R"({"type": "limiter"})");
    writeParam (plain, "target_lufs_i", -14);
    EXPECT_FALSE (plain.hasProperty ("makeup_db"));

    auto utility = entry (R"({"type": "utility"})");
    // One key drives two stored ones, so both channels flip together.
    writeParam (utility, "invert", 1);
    EXPECT_EQ ((double) utility["invert_left"], 1.0);
    EXPECT_EQ ((double) utility["invert_right"], 1.0);

    // A missing key gives the caller's fallback, and a present one wins over it. The void entry
    // uses -7 so that the fallback can't be mistaken for a plain zero.
    EXPECT_EQ (readParam (entry (R"({"type": "ott"})"), "high_gain_db", 0), 0.0);
    EXPECT_EQ (readParam (entry (R"({"type": "ott", "gain_db": 4})"), "gain_db", 0), 4.0);
    EXPECT_EQ (readParam (juce::var(), "gain_db", -7), -7.0);

    // A var that holds a number has no properties to set, so the write must leave it as it was.
    juce::var notAnObject (3);
    writeParam (notAnObject, "gain_db", 1);   // nothing happens
    EXPECT_EQ ((int) notAnObject, 3);
}

TEST (DawChainPluginDiff, FindChainEntryWalksReturnEntriesInPlace)
{
    const auto chain = diffChain (R"([{"type": "comp"}, {"type": "send_return", "return_entries": [{"type": "return_reverb", "id": "nested"},
                                      {"type": "return_delay"}]}, {"type": "return_reverb", "id": "top"}])");

    // Nested returns are counted where they stand in the chain. The reverb inside the send_return
    // comes before the top-level one and takes occurrence 0, which pushes the other to 1. An
    // occurrence past the last, a negative one and a void chain all give a void var.
    EXPECT_EQ (findChainEntry (chain, "return_reverb", 0)["id"].toString(), "nested");
    EXPECT_EQ (findChainEntry (chain, "return_reverb", 1)["id"].toString(), "top");
    EXPECT_TRUE (findChainEntry (chain, "return_reverb", 2).isVoid());
    EXPECT_TRUE (findChainEntry (chain, "comp", -1).isVoid());
    EXPECT_TRUE (findChainEntry (juce::var(), "comp", 0).isVoid());

    // The answer is the chain's own object.
    writeParam (findChainEntry (chain, "comp", 0), "ratio", 8);
    // The write went through a temporary var. It shows up here because a var refers to its object
    // by a counted pointer, so copies share one object.
    EXPECT_EQ ((double) chain["entries"][0]["ratio"], 8.0);
}
