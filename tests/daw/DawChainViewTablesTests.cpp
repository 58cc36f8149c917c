// The device vocabulary of the chain view: knob lists, clamps, value names and switches;
// the readers and writers of one parameter in an entry; the EQ bank's budget; and the dock
// URLs that re-create a device or a whole chain at the brain.
#include "daw/devices/ChainOrder.h"
#include "daw/devices/ChainReplay.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceChain.h"
#include "daw/devices/chainview/DeviceBox.h"
#include "daw/devices/chainview/DeviceChainView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace
{
    // Parses a literal for the tests below. The check is an EXPECT because a gtest ASSERT returns
    // without a value and cannot stand in a function that returns one, so after bad JSON the
    // caller still goes on, with a var that is neither object nor array.
    juce::var tablesJson (const juce::String& text)
    {
        auto parsed = juce::JSON::parse (text);
        EXPECT_TRUE (parsed.isObject() || parsed.isArray()) << text;
        return parsed;
    }

    // Prints on one line, so a whole entry can be compared with a literal. Such a comparison also
    // pins the order of the properties and the number type: a double prints as 3.0, an int as 4.
    juce::String tablesText (const juce::var& v)   { return juce::JSON::toString (v, true); }
}

TEST (DawChainViewTables, KnobListsLabelsClampsNamesAndSwitches)
{
    // Types without a knob list give an empty list, and so does an unknown type, so callers can
    // loop over the result without asking first.
    for (auto* type : { "eq", "imager", "match_eq", "band_width", "spectrogram", "mb_sat", "nope" })
        EXPECT_TRUE (deviceParamSpecs (type).empty()) << type;

    // A type without a label of its own is shown by its own text. The label Imager belongs to the
    // type "width", not to the type "imager".
    EXPECT_EQ (deviceLabel ("imager"), "imager");
    EXPECT_EQ (deviceLabel ("width"), "Imager");
    // The last two arguments are the bounds for a key that has no knob. An upper bound below the
    // lower is raised to it, so 5 and 2 give 5 to 5 and the range never turns round. For a known
    // knob they are ignored: comp ratio gives 1 to 10, not 0 to 1.
    EXPECT_EQ (deviceParamRange ("gain", "nope", 5, 2), std::make_pair (5.0, 5.0));
    EXPECT_EQ (deviceParamRange ("comp", "ratio", 0, 1), std::make_pair (1.0, 10.0));
    EXPECT_EQ (deviceParamSpecs ("auto_filter").size(), 15u);
    EXPECT_EQ (deviceParamSpecs ("ott").size(), 18u);
    EXPECT_STREQ (deviceParamSpecs ("comp")[0].label, "Thresh");

    // 192 rows, each (type, key) once, and every knob has its row with the knob's bounds.
    std::set<std::pair<std::string, std::string>> pairs;

    // The insert reports false for a pair already in the set, so a duplicate row is named here
    // rather than only showing up as a wrong total below.
    for (const auto& row : kDeviceParamClamps)
        EXPECT_TRUE (pairs.insert ({ row.type, row.param }).second) << row.type << " " << row.param;

    EXPECT_EQ (pairs.size(), 192u);
    int knobs = 0;

    for (auto* type : { "gain", "dynamic_eq", "comp", "limiter", "saturation", "tilt", "clip", "width", "utility", "mb_comp",
                        "ott", "overdrive", "chorus", "flanger", "auto_filter", "transient", "deess", "gate", "duck",
                        "return_reverb", "return_delay", "return_convolution" })
        for (const auto& knob : deviceParamSpecs (type))
        {
            ++knobs;
            // The knob list and the clamp table are separate and meet only through type and key. A
            // missing row ends the test here, before the pointer is read.
            const auto* row = findDeviceParamClamp (type, knob.key);
            ASSERT_NE (row, nullptr) << type << " " << knob.key;
            // The row holds floats and the knob's bounds are cast to match, so exact equality is
            // right: both sides have gone through the same rounding.
            EXPECT_EQ (row->lo, (float) knob.min) << type << " " << knob.key;
            EXPECT_EQ (row->hi, (float) knob.max) << type << " " << knob.key;

            // A knob's row bounds by range, except the stepped knobs.
            const auto pair = juce::String (type) + "." + knob.key;
            // Kinds 4, 2 and 5 are the stepped knobs: whole numbers, oversampling factors and the
            // filter slope, as the clamp cases below show. A new stepped knob has to be named in
            // this list, or the test expects kind 0 for it.
            const int kind = juce::StringArray { "auto_filter.filter_type", "auto_filter.lfo_shape", "auto_filter.lfo_sync",
                                                 "auto_filter.lfo_rate_note", "chorus.mode", "duck.trigger", "duck.curve",
                                                 "duck.length", "duck.band", "width.stereoize_ms" }.contains (pair) ? 4
                           : pair == "saturation.oversample" || pair == "overdrive.oversample" ? 2
                           : pair == "auto_filter.slope_db_oct" ? 5 : 0;
            EXPECT_EQ ((int) row->kind, kind) << pair;
        }

    // This total is lower than the row count because the table also has rows for types without a
    // knob list, such as the eq slope used below. Adding a knob changes this number, and the row
    // count too if its row is new.
    EXPECT_EQ (knobs, 132);

    struct Clamp { const char* type; const char* key; float in, out; };
    // Each kind settles in-between values in its own way. The eq slope goes to the lower step (9
    // to 6, 72 to 48), while the auto_filter slope goes up from the midpoint: 17.9 gives 12, 18
    // gives 24. Oversampling takes the step below, 7.9 to 4, and clip stops at 2. Whole-number
    // knobs round halves to even, so 2.5 gives 2 and 3.5 gives 4. NaN ends at the lowest slope, 6,
    // instead of passing through.
    const Clamp clamps[] = {
        { "eq", "slope_db_oct", 9, 6 }, { "eq", "slope_db_oct", 18, 12 }, { "eq", "slope_db_oct", 30, 24 },
        { "eq", "slope_db_oct", 72, 48 }, { "eq", "slope_db_oct", 1000, 96 },
        { "auto_filter", "slope_db_oct", 17.9f, 12 }, { "auto_filter", "slope_db_oct", 18, 24 },
        { "clip", "oversample", 3, 2 }, { "clip", "oversample", 8, 2 }, { "saturation", "oversample", 7.9f, 4 },
        { "width", "stereoize_ms", 2.5f, 2 }, { "width", "stereoize_ms", 3.5f, 4 },
        { "eq", "slope_db_oct", std::nanf (""), 6 }, { "comp", "ratio", 150, 10 }, { "chorus", "mode", 1.6f, 2 },
    };

    for (const auto& c : clamps)
    {
        const auto* row = findDeviceParamClamp (c.type, c.key);
        ASSERT_NE (row, nullptr) << c.type << " " << c.key;
        EXPECT_EQ (clampDeviceParam (*row, c.in), c.out) << c.type << " " << c.key << " " << c.in;
    }

    // The lookup gives a null pointer for a parameter without names, as for the comp ratio below,
    // so it is checked before it is read.
    ASSERT_NE (deviceValueNames ("auto_filter", "filter_type"), nullptr);
    EXPECT_EQ ((*deviceValueNames ("auto_filter", "filter_type"))[2], "bp");
    EXPECT_EQ (deviceValueNames ("auto_filter", "lfo_rate_note")->size(), 17);
    EXPECT_EQ ((*deviceValueNames ("mb_sat", "low_curve"))[2], "tube") << "any _curve key names the curves";
    EXPECT_EQ (deviceValueNames ("comp", "style")->joinIntoString (","), "clean,punch,smooth,glue,vocal,mastering");
    EXPECT_EQ (deviceValueNames ("comp", "ratio"), nullptr);

    juce::StringArray toggles;

    // The labels are UTF-8 bytes in a plain char pointer, so they need fromUTF8; the two bytes C3
    // 98 must come out as the one character U+00D8, which is checked on its own below.
    for (const auto& t : deviceToggleSpecs ("utility"))
        toggles.add (juce::String::fromUTF8 (t.label) + "=" + t.key);

    EXPECT_EQ (toggles.joinIntoString (" "),
               juce::String::fromUTF8 ("Mono=mono \xc3\x98 L=invert_left \xc3\x98 R=invert_right BsM=bass_mono DC=dc_filter"));
    EXPECT_EQ (juce::String::fromUTF8 (deviceToggleSpecs ("utility")[1].label)[0], (juce::juce_wchar) 0x00D8);
    EXPECT_TRUE (deviceToggleSpecs ("comp").empty());
}

TEST (DawChainViewTables, EntryWritesAndTheirCompanionValues)
{
    auto comp = tablesJson (R"({"type": "comp", "ratio": 4})");
    // The prefix mid_ sends the value into a nested "mid" object, which is made when absent. The
    // top-level ratio keeps its 4, and the 3 is stored as a double.
    writeParam (comp, "mid_ratio", 3);
    EXPECT_EQ (tablesText (comp), R"({"type": "comp", "ratio": 4, "mid": {"ratio": 3.0}})");

    struct Style { double in; int style; double release, lookahead; };
    // Writing a limiter style also writes release and lookahead. The style is first brought to a
    // valid whole number, and the companions follow that result: 2.5 becomes 2 with 100 ms and 1
    // ms, and -1 becomes 0 with 500 ms and 1.5 ms.
    for (const auto& s : { Style { 2.5, 2, 100, 1 }, Style { -1, 0, 500, 1.5 } })
    {
        auto limiter = tablesJson (R"({"type": "limiter"})");
        writeParam (limiter, "style", s.in);
        EXPECT_EQ ((int) limiter["style"], s.style);
        EXPECT_EQ ((double) limiter["release_ms"], s.release);
        EXPECT_EQ ((double) limiter["lookahead_ms"], s.lookahead);
    }

    auto halves = tablesJson (R"({"type": "comp", "mid": {"ratio": 1}, "side": {"ratio": 3}})");
    // A style also reaches the mid and side halves. The half at ratio 1, which does not compress,
    // stays at 1, while the other goes from 3 to 1.5.
    writeParam (halves, "style", 5);
    EXPECT_EQ ((double) halves["mid"]["ratio"], 1.0);
    EXPECT_EQ ((double) halves["side"]["ratio"], 1.5);

    auto loud = tablesJson (R"({"type": "limiter", "pre_limiter_lufs_i": -20})");
    writeParam (loud, "target_lufs_i", -14);
    // The makeup is the target less the measured loudness: -14 - (-20) = 6 dB.
    EXPECT_EQ ((double) loud["makeup_db"], 6.0);
    auto plain = tablesJson (R"({"type": "limiter"})");
    writeParam (plain, "target_lufs_i", -14);
    // Without a measured loudness there is nothing to subtract from, so only the target is
    // written. Comparing the whole text proves that no makeup_db was added.
    EXPECT_EQ (tablesText (plain), R"({"type": "limiter", "target_lufs_i": -14.0})");

    auto utility = tablesJson (R"({"type": "utility"})");
    // One write to "invert" sets both channel switches.
    writeParam (utility, "invert", 1);
    EXPECT_EQ ((double) utility["invert_left"], 1.0);
    EXPECT_EQ ((double) utility["invert_right"], 1.0);

    // A missing nested object reads as the fallback given in the last argument.
    EXPECT_EQ (readParam (tablesJson (R"({"type": "ott"})"), "high_gain_db", 0), 0.0);
    EXPECT_EQ (readParam (tablesJson (R"({"type": "ott", "high": {"gain_db": -2}})"), "high_gain_db", 0), -2.0);

    const auto onlyInvert = tablesJson (R"({"type": "utility", "invert": true})");
    // The older-style single "invert" answers for a channel switch only while that switch has no
    // key of its own; an explicit invert_left of false wins over it, as the last of these checks
    // shows.
    EXPECT_TRUE (DeviceChainView::DeviceBox::toggleValue (onlyInvert, "invert_left"));
    EXPECT_FALSE (DeviceChainView::DeviceBox::toggleValue (onlyInvert, "mono"));
    EXPECT_FALSE (DeviceChainView::DeviceBox::toggleValue (tablesJson (R"({"type": "utility", "invert": true, "invert_left": false})"),
                                                           "invert_left"));

    const auto chain = tablesJson (R"({"entries": [{"type": "comp"},
        {"type": "send_return", "return_entries": [{"type": "return_reverb", "tag": "inner"}, {"type": "return_delay"}]},
        {"type": "return_reverb", "tag": "outer"}]})");
    // Occurrences are counted in chain order, going down into return_entries where they stand. The
    // nested reverb is therefore number 0 and the one after it number 1. A number past the last
    // match, or a negative one, gives a void var.
    EXPECT_EQ (findChainEntry (chain, "return_reverb", 1)["tag"].toString(), "outer");
    EXPECT_EQ (findChainEntry (chain, "return_reverb", 0)["tag"].toString(), "inner");
    EXPECT_TRUE (findChainEntry (chain, "return_reverb", 2).isVoid());
    EXPECT_TRUE (findChainEntry (chain, "comp", -1).isVoid());

    auto seeded = tablesJson (R"({"type": "comp", "threshold_db": -30, "ratio": 4})");
    // Seeding fills both halves from the top-level values, with defaults for what the entry lacks,
    // such as 10 ms attack. The requested half keeps the ratio of 4 and the other gets 1, so at
    // first only the chosen half compresses.
    EXPECT_TRUE (seedCompMsHalves (seeded, "mid"));
    EXPECT_EQ (tablesText (seeded["mid"]),
               R"({"threshold_db": -30.0, "ratio": 4.0, "attack_ms": 10.0, "release_ms": 120.0, "makeup_db": 0.0, "mix": 1.0})");
    EXPECT_EQ (tablesText (seeded["side"]),
               R"({"threshold_db": -30.0, "ratio": 1.0, "attack_ms": 10.0, "release_ms": 120.0, "makeup_db": 0.0, "mix": 1.0})");
    EXPECT_EQ (seeded["channel"].toString(), "mid");
    const auto once = tablesText (seeded);
    // Once the halves exist a second call returns false and changes nothing, not even the channel,
    // which stays "mid" although "side" was asked for. This protects values already set in the
    // halves.
    EXPECT_FALSE (seedCompMsHalves (seeded, "side"));
    EXPECT_EQ (tablesText (seeded), once);
    EXPECT_FALSE (seedCompMsHalves (tablesJson (R"({"type": "comp"})"), "stereo"));
}

TEST (DawChainViewTables, TheBankBudgetCountsBandsAndTheCapacityReadsIt)
{
    juce::Array<juce::var> entries;

    for (int i = 0; i < 20; ++i)
        entries.add (tablesJson (R"({"type": "eq"})"));

    entries.add (tablesJson (R"({"type": "tilt"})"));
    entries.add (tablesJson (R"({"type": "match_eq", "bands": [1, 2, 3, 4, 5, 6, 7, 8, 9, 10]})"));
    // The var below takes shared ownership of this object. The raw pointer is kept to change the
    // entries later and is valid as long as the chain holds the object.
    auto* object = new juce::DynamicObject();
    object->setProperty ("entries", entries);
    juce::var chain (object);

    // An eq counts 1 band, a tilt 2 and a match_eq as many as its "bands" list holds: 20 + 2 + 10
    // = 32. A match_eq without a list counts 0, as does a chain without entries.
    EXPECT_EQ (DeviceChain::bankBandsUsed (chain), 32);
    EXPECT_EQ (DeviceChain::bankBandsUsed (tablesJson (R"({"entries": [{"type": "match_eq"}, {"type": "comp"}]})")), 0);
    EXPECT_EQ (DeviceChain::bankBandsUsed (tablesJson (R"({"return_track_mode": 1})")), 0);

    entries.removeLast();
    entries.add (tablesJson (R"({"type": "match_eq", "bands": [1, 2, 3, 4, 5, 6, 7, 8, 9]})"));
    // The property holds its own copy of the array, so the shortened match_eq reaches the chain
    // only by setting the entries again. The count is then 20 + 2 + 9 = 31.
    object->setProperty ("entries", entries);
    ASSERT_EQ (DeviceChain::bankBandsUsed (chain), 31);
    // An empty text means the device fits: 31 + 1 is just 32. A tilt would make 33 and is refused,
    // with the bands in use named in the message.
    EXPECT_EQ (DeviceChainView::capacityRefusal (chain, "eq", 1, "Vox"), "");
    EXPECT_EQ (DeviceChainView::capacityRefusal (chain, "tilt", 1, "Vox"),
               "Vox" + juce::String::fromUTF8 ("'s EQ bank is full (31 of 32 bands) \xe2\x80\x94 remove a band first"));
}

TEST (DawChainViewTables, TheChainReplayOfAStemAndItsEdgeCases)
{
    const auto chain = tablesJson (R"({"entries": [{"type": "gain", "gain_db": -3},
        {"type": "comp", "threshold_db": -20, "enabled": false}, {"type": "eq", "shape": "peak"}]})");
    // Each device is added before its settings are sent, since those address it by type and
    // occurrence, and the order comes last, when all the devices it names exist. The gain entry
    // yields no URL and no place in the order.
    EXPECT_EQ (didudad::chainReplayUrls (chain, "Lead Vox").joinIntoString ("\n"),
               "/api/add_device?device_type=comp&stem=Lead%20Vox\n"
               "/api/device_param?device_type=comp&occurrence=0&param=threshold_db&value=-20.0000&stem=Lead%20Vox\n"
               "/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=Lead%20Vox\n"
               "/api/add_device?device_type=eq&stem=Lead%20Vox\n"
               "/api/eq_shape?occurrence=0&shape=peak&stem=Lead%20Vox\n"
               "/api/device_order?order=comp#0,eq#0&after=-,-&stem=Lead%20Vox");

    // The entry's own property order decides which of the two comes first.
    EXPECT_EQ (didudad::chainReplayUrls (tablesJson (R"({"entries": [{"type": "comp", "enabled": false, "ratio": 2}]})"), "a")[1],
               "/api/device_enabled?device_type=comp&occurrence=0&enabled=false&stem=a");

    const auto onlyGain = tablesJson (R"({"entries": [{"type": "gain"}]})");
    // With no device to re-create, the order URL is left out too, although orderQuery itself still
    // returns its two empty keys.
    EXPECT_TRUE (didudad::chainReplayUrls (onlyGain, "a").isEmpty());
    EXPECT_EQ (didudad::orderQuery (onlyGain), "order=&after=");
    EXPECT_TRUE (didudad::chainReplayUrls (chain, "").isEmpty());
    EXPECT_TRUE (didudad::chainReplayUrls (tablesJson (R"({"eq_law": 2})"), "a").isEmpty());

    // The gain is skipped without using up a number, so the two comps are #0 and #1. The "after"
    // list runs parallel to the order list, with a dash where an entry has none.
    EXPECT_EQ (didudad::orderQuery (tablesJson (R"({"entries": [{"type": "comp"}, {"type": "gain"}, {"type": "comp", "after": "Synth 1"}]})")),
               "order=comp#0,comp#1&after=-,Synth%201");

    // One entry's settings, as a table of cases.
    struct Case { const char* type; const char* entry; const char* urls; };
    // An ir name becomes an index, and an unknown name falls back to that of hall, 1; a numeric ir
    // is sent both as a plain parameter and as an index. A time range needs exactly two values,
    // and a band_width needs its band name. Key names are trimmed, and a blank one sends nothing.
    // Neither does enabled when true, nor an unknown key. The multiband switch and the channel go
    // out before the values of their halves or bands.
    const Case cases[] = {
        { "return_convolution", R"({"type": "return_convolution", "ir": "plate"})", "/api/device_param?device_type=return_convolution&occurrence=0&param=ir&value=2" },
        { "return_convolution", R"({"type": "return_convolution", "ir": "room"})", "/api/device_param?device_type=return_convolution&occurrence=0&param=ir&value=0" },
        { "return_convolution", R"({"type": "return_convolution", "ir": "hall"})", "/api/device_param?device_type=return_convolution&occurrence=0&param=ir&value=1" },
        { "return_convolution", R"({"type": "return_convolution", "ir": "cathedral"})", "/api/device_param?device_type=return_convolution&occurrence=0&param=ir&value=1" },
        { "return_convolution", R"({"type": "return_convolution", "ir": 2})",
          "/api/device_param?device_type=return_convolution&occurrence=0&param=ir&value=2.0000 "
          "/api/device_param?device_type=return_convolution&occurrence=0&param=ir&value=2" },
        { "comp", R"({"type": "comp", "enabled": true, "uid": "x", "bogus": 3})", "" },
        { "comp", R"({"type": "comp", "time_range_s": [1]})", "" },
        { "comp", R"({"type": "comp", "time_range_s": [1, 2, 3]})", "" },
        { "comp", R"({"type": "comp", "time_range_s": [1, 2.5]})", "/api/device_range?device_type=comp&occurrence=0&start_s=1.000&end_s=2.500" },
        { "duck", R"({"type": "duck", "key_stem_id": "   "})", "" },
        { "duck", R"({"type": "duck", "key_stem_id": " Kick A "})", "/api/set_duck?key=Kick%20A" },
        { "auto_filter", R"({"type": "auto_filter", "key_stem_id": "Hat"})", "/api/set_key?type=auto_filter&key=Hat" },
        { "band_width", R"({"type": "band_width", "lo_hz": 100, "hi_hz": 900})", "" },
        { "band_width", R"({"type": "band_width", "band": "low mid", "lo_hz": 100, "hi_hz": 900.25})",
          "/api/device_band?occurrence=0&band=low%20mid&lo_hz=100.0&hi_hz=900.2" },
        { "saturation", R"({"type": "saturation", "low": {"drive_db": 3, "deep": {"x": 1}}})",
          "/api/sat_multiband?occurrence=0&on=true /api/device_param?device_type=saturation&occurrence=0&param=low_drive_db&value=3.0000" },
        { "comp", R"({"type": "comp", "channel": "side", "mid": {"ratio": 2}})",
          "/api/device_channel?device_type=comp&occurrence=0&channel=side /api/device_param?device_type=comp&occurrence=0&param=mid_ratio&value=2.0000" },
        // Chain texts are escaped, so none adds query keys of its own.
        { "eq", R"({"type": "eq", "shape": "peak&stem=X"})", "/api/eq_shape?occurrence=0&shape=peak%26stem%3DX" },
    };

    for (const auto& c : cases)
    {
        juce::StringArray urls;
        // The URLs are handed one by one to the callback and carry no stem here, unlike those from
        // chainReplayUrls. A case that expects an empty text therefore expects no calls.
        didudad::entryPersistUrls ({}, c.type, 0, tablesJson (c.entry), [&urls] (const juce::String& u) { urls.add (u); });
        EXPECT_EQ (urls.joinIntoString (" "), c.urls) << c.entry;
    }

    // A width device of a track is the stem's width; on the master and a return it is a device.
    const auto width = tablesJson (R"({"entries": [{"type": "width", "width": 1.25, "enabled": false, "stereoize": true, "stereoize_ms": 7.5}]})");
    // One set_stem call replaces adding, setting and ordering. The disabled entry becomes
    // width_on=0, and 7.5 ms is sent as the whole number 8.
    EXPECT_EQ (didudad::chainReplayUrls (width, "Pad").joinIntoString (" "),
               "/api/set_stem?stem=Pad&width=1.2500&width_on=0&stereoize=1&stereoize_ms=8");

    for (auto* stem : { "master", "return:Verb" })
    {
        const auto urls = didudad::chainReplayUrls (width, stem);
        ASSERT_FALSE (urls.isEmpty());
        EXPECT_TRUE (urls[0].startsWith ("/api/add_device?device_type=width")) << stem;
        // Only the start is compared, because the stem follows at the end of the URL.
        EXPECT_TRUE (urls[urls.size() - 1].startsWith ("/api/device_order?order=width#0&after=-")) << stem;
    }

    // An entry without these keys reads as switched off with 6 ms.
    EXPECT_EQ (stereoizeQuery (tablesJson (R"({"type": "width"})")), "&stereoize=0&stereoize_ms=6");

    // A stem with a space and a non-ASCII letter, byte by byte in upper-case hexadecimal.
    EXPECT_EQ (didudad::chainReplayUrls (tablesJson (R"({"entries": [{"type": "comp"}]})"), juce::String::fromUTF8 ("B\xc3\xa4ss (2)"))[0],
               "/api/add_device?device_type=comp&stem=B%C3%A4ss%20(2)");
}
