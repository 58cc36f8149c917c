// The assistant's device parameter writes from arguments to a changed chain: the grammar of a
// target, numbers, switch words and value names, the lookup of each write's entry, the clamp
// rules, word writes with the co-edit that reports them, and the seeding of a three-band
// saturation. A refused write list leaves the chain as it was.
#include "daw/devices/ChainParams.h"
#include "daw/devices/DeviceParamSpecs.h"
#include "daw/devices/DeviceParamWrites.h"

#include <gtest/gtest.h>

#include <limits>

namespace
{
    /** The steps of a device command up to the writes, on a copy of the chain: parse, resolve,
        clamp, then the word writes and the number writes. The refusal, or empty. */
    juce::String deviceWritesTestApply (const juce::var& chain, const juce::var& args, juce::var& changed,
                                        std::vector<DeviceParamWrite>* parsed = nullptr,
                                        std::vector<ParamPersistDoor>* doors = nullptr)
    {
        juce::String error;
        // An empty list has two meanings: a refusal, with its reason in error, or arguments that
        // ask for nothing, with no error. The second becomes "no write", so that an empty return
        // stands for success.
        auto writes = deviceParamWrites (args, error);

        if (writes.empty())
            return error.isEmpty() ? juce::String ("no write") : error;

        // A copied juce::var shares its object with the original, so a deep clone is needed to
        // keep the writes out of the caller's chain. When a later step refuses, changed still
        // holds this clone, so a caller must look at the returned text first.
        changed = chain.clone();
        std::vector<juce::var> entries;

        // Both steps run for the whole list before the first write below, which is what makes a
        // refusal complete. A failed lookup skips the clamping, so error keeps the lookup's
        // reason. On success entries runs parallel to writes, and its items share their objects
        // with changed, so writing to entries[i] changes the chain.
        if (! resolveDeviceWrites (changed, writes, entries, error) || ! clampDeviceWrites (writes, error))
            return error;

        // Words go first because a word can copy numbers: setting a compressor's channel seeds its
        // mid and side halves from the entry. After the number writes, it would copy the new
        // numbers in place of the old ones.
        for (size_t i = 0; i < writes.size(); ++i)
            if (writes[i].isWord())
            {
                auto door = writeWordParam (entries[i], writes[i].type, writes[i].occurrence, writes[i].field, writes[i].word);

                if (doors != nullptr)
                    doors->push_back (door);
            }

        for (size_t i = 0; i < writes.size(); ++i)
            if (! writes[i].isWord())
            {
                // Seeding has to come before the write. For low_drive_db it creates the bands from
                // the entry's own drive, and writeParam then replaces the low one. The other way
                // round, the seed would not find the drive as it was before the write.
                seedNestedWrite (entries[i], writes[i].type, writes[i].field);
                writeParam (entries[i], writes[i].field, writes[i].value);
            }

        // The caller gets the list after clamping, so a ratio asked as -3.5 is seen here as 1. A
        // refused call leaves *parsed untouched.
        if (parsed != nullptr)
            *parsed = writes;

        return {};
    }

    // The tests address these entries by position: the compressor is 0, the three equalisers are 1
    // to 3, auto_filter is 4 and saturation is 8. Add new entries at the end, or the indices in
    // the rows below go wrong. The saturation's drive of 30 lies above the 24 its bands take.
    juce::var deviceWritesTestChain()
    {
        return juce::JSON::parse (R"({"entries": [
            {"type": "comp", "ratio": 4},
            {"type": "eq", "freq_hz": 100},
            {"type": "eq", "freq_hz": 200},
            {"type": "eq", "freq_hz": 300},
            {"type": "auto_filter"},
            {"type": "tilt"},
            {"type": "match_eq"},
            {"type": "band_width", "band": "mid"},
            {"type": "saturation", "drive_db": 30},
            {"type": "gain", "gain_db": 0}
        ]})");
    }

    juce::var deviceWritesTestArgs (const char* target, const juce::var& value)
    {
        // The var made from this pointer takes a reference to the object and frees it with the
        // last copy, so nothing here deletes it.
        auto* args = new juce::DynamicObject();
        args->setProperty ("target", target);
        args->setProperty ("value", value);
        return juce::var (args);
    }
}

TEST (DawDeviceParamWrites, RefusalsNameTheFaultAndLeaveTheChain)
{
    struct Row { const char* target; juce::var value; const char* error; };
    // The rows fail at different steps. "compratio" has no dot and is refused while parsing;
    // "comp#1" and "gate" parse well but match no entry, as the chain has one compressor and no
    // gate. A negative occurrence is kept as -1 and finds nothing; it does not fall back to the
    // first equaliser. "left" is refused for comp.channel, though eq.channel takes it, since each
    // device has its own words.
    const Row rows[] = {
        { "compratio", 3, "target \"compratio\" needs a <device>.<field>" },
        { "eq#0.shape", 2, "\"eq#0.shape\" is one of peak|low_shelf|high_shelf|hpf|lpf|notch|bandpass|tilt_shelf" },
        { "comp.channel", "left", "\"comp.channel\" is one of stereo|mid|side" },
        { "comp.ratio", "fast", "comp.ratio needs a number (or true / false)" },
        { "auto_filter.filter_type", "band", "auto_filter.filter_type is one of lp|hp|bp|notch (or its index 0..3), not \"band\"" },
        { "comp#1.ratio", 3, "no comp #1" },
        { "eq#-1.freq_hz", 500, "no eq #-1" },
        { "gate.ratio", 2, "no gate #0" },
        { "tilt.q", 1, "tilt has no param \"q\"" },
        { "match_eq.gain_db", 1, "match_eq has no param \"gain_db\"" },
        { "band_width.band", "wide", "\"band_width.band\" is one of sub|bass|low_mid|mid|high_mid|presence|brilliance|air" },
    };

    const auto chain = deviceWritesTestChain();
    // Two object vars compare by identity, not by content, so the chain is compared as JSON text,
    // which shows a change at any depth.
    const auto before = juce::JSON::toString (chain, true);

    for (const auto& row : rows)
    {
        juce::var changed;
        EXPECT_EQ (deviceWritesTestApply (chain, deviceWritesTestArgs (row.target, row.value), changed), row.error) << row.target;
        EXPECT_EQ (juce::JSON::toString (chain, true), before) << row.target;
    }

    // One bad write of several refuses them all; the compressor keeps its ratio.
    const auto noEq = juce::JSON::parse (R"({"entries": [{"type": "comp", "ratio": 4}]})");
    juce::var changed;
    EXPECT_EQ (deviceWritesTestApply (noEq, juce::JSON::parse (R"({"params": {"comp.ratio": 3, "eq.freq_hz": 500}})"), changed),
               "no eq #0");
    EXPECT_EQ ((double) noEq["entries"][0]["ratio"], 4.0);
}

TEST (DawDeviceParamWrites, TargetsValuesAndTheirEntries)
{
    struct Row { const char* target; juce::var value; int entryIndex; const char* key; double written; };
    // For a word row the last number is a filler and is not read. A target without "#" means the
    // first device of its type, so eq.channel reaches entry 1, while eq#2 reaches entry 3. An
    // occurrence that is no number, as in "eq#" or "eq#x", counts as 0. "bp" is stored as 2, its
    // place in lp|hp|bp|notch.
    const Row rows[] = {
        { "eq.channel", "left", 1, "channel", 0 },
        { "eq#0.shape", "Low_Shelf ", 1, "shape", 0 },
        { "comp.ratio", "on", 0, "ratio", 1 },
        { "comp.ratio", " -3.5 ", 0, "ratio", 1 },           // read -3.5, clamped to 1
        { "comp.ratio", 7, 0, "ratio", 7 },
        { "auto_filter.filter_type", "bp", 4, "filter_type", 2 },
        { "eq#2.freq_hz", 5000, 3, "freq_hz", 5000 },
        { "eq#.freq_hz", 5000, 1, "freq_hz", 5000 },
        { "eq#x.freq_hz", 5000, 1, "freq_hz", 5000 },
    };

    const auto chain = deviceWritesTestChain();

    for (const auto& row : rows)
    {
        juce::var changed;
        std::vector<DeviceParamWrite> writes;
        ASSERT_EQ (deviceWritesTestApply (chain, deviceWritesTestArgs (row.target, row.value), changed, &writes), "") << row.target;
        const auto entry = changed["entries"][row.entryIndex];

        // The written word is compared with the parsed one, which shows that it reached the entry;
        // its trimming and lower case are checked separately below.
        if (writes.front().isWord())
            EXPECT_EQ (entry[row.key].toString(), writes.front().word) << row.target;
        else
            EXPECT_EQ ((double) entry[row.key], row.written) << row.target;
    }

    juce::String error;
    auto writes = deviceParamWrites (deviceWritesTestArgs ("eq#0.shape", "Low_Shelf "), error);
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].word, "low_shelf");

    // Parsing keeps -3.5 as it was asked. The limit is applied by clampDeviceWrites, so code that
    // uses parsed writes directly has to clamp them first.
    writes = deviceParamWrites (deviceWritesTestArgs ("comp.ratio", " -3.5 "), error);
    ASSERT_EQ (writes.size(), 1u);
    EXPECT_EQ (writes[0].value, -3.5);

    writes = deviceParamWrites (deviceWritesTestArgs ("comp.ratio", "on"), error);
    ASSERT_TRUE (clampDeviceWrites (writes, error));
    EXPECT_EQ (writes[0].value, 1.0);

    // "params" come before "target".
    auto args = juce::JSON::parse (R"({"target": "eq.freq_hz", "value": 900, "params": {"comp.ratio": 3, "tilt.tilt_db": 2}})");
    // The order holds although the JSON text names "target" first. Within "params" the writes
    // follow the order of the object's properties.
    writes = deviceParamWrites (args, error);
    ASSERT_EQ (writes.size(), 3u);
    EXPECT_EQ (writes[0].target + " " + writes[1].target + " " + writes[2].target, "comp.ratio tilt.tilt_db eq.freq_hz");
}

TEST (DawDeviceParamWrites, ClampRulesGiveSinglePrecisionResults)
{
    struct Row { const char* type; const char* field; double asked; double clamped; };
    // Stepped fields round in different ways. For eq, 36 lies midway between 24 and 48 and goes
    // down; for auto_filter, 18 lies midway between 12 and 24 and goes up, while 17.9 goes down.
    // lfo_shape takes a tie to the even number: 2.5 gives 2 and 3.5 gives 4. mid_ratio ends at 10
    // like the plain ratio, and NaN ends at the lower limit instead of passing through.
    const Row rows[] = {
        { "eq", "slope_db_oct", 36, 24 },  { "eq", "slope_db_oct", 70, 48 },  { "eq", "slope_db_oct", 3, 6 },
        { "saturation", "oversample", 5, 4 }, { "saturation", "oversample", 100, 8 }, { "saturation", "oversample", 0, 1 },
        { "clip", "oversample", 8, 2 },
        { "auto_filter", "slope_db_oct", 17.9, 12 }, { "auto_filter", "slope_db_oct", 18, 24 },
        { "auto_filter", "lfo_shape", 2.5, 2 }, { "auto_filter", "lfo_shape", 3.5, 4 },
        { "eq", "q", 0.05, (double) 0.1f },
        { "comp", "mid_ratio", 30, 10 }, { "limiter", "ceiling_dbtp", 0, -1 },
        { "comp", "ratio", std::numeric_limits<double>::quiet_NaN(), 1 },
    };

    for (const auto& row : rows)
    {
        // Type, field and value are enough for clamping, which does not look at a chain. The empty
        // word marks the write as a number.
        std::vector<DeviceParamWrite> writes (1);
        writes[0].type = row.type;
        writes[0].field = row.field;
        writes[0].value = row.asked;
        juce::String error;
        ASSERT_TRUE (clampDeviceWrites (writes, error)) << row.type << "." << row.field << " " << error;
        // The comparison is exact on purpose. The lower limit of q is a float, so the result is
        // (double) 0.1f, which differs from the double 0.1.
        EXPECT_EQ (writes[0].value, row.clamped) << row.type << "." << row.field << " " << row.asked;
    }

    // A failure keeps the writes before it clamped and leaves words alone.
    std::vector<DeviceParamWrite> writes (3);
    writes[0].type = "eq";      writes[0].field = "shape";  writes[0].word = "peak";
    writes[1].type = "comp";    writes[1].field = "ratio";  writes[1].value = 50;
    writes[2].type = "imager";  writes[2].field = "width";  writes[2].value = 1;
    juce::String error;
    // The list is worked through in order and is not rolled back: the ratio is already down from
    // 50 to 10 when the imager's field fails. A caller must therefore drop the list on false, as
    // deviceWritesTestApply does by returning before its write loops.
    EXPECT_FALSE (clampDeviceWrites (writes, error));
    EXPECT_EQ (error, "imager has no param \"width\"");
    EXPECT_EQ (writes[1].value, 10.0);
}

TEST (DawDeviceParamWrites, WordWritesAndTheirReports)
{
    struct Row { const char* json; const char* type; const char* field; const char* word; const char* verb; const char* query; };
    // seed=1 is reported when the channel write had to create the compressor's halves. The third
    // row already has mid and side, so its report has no seed, and neither has an equaliser's
    // channel. The band and shape reports carry no device_type.
    const Row rows[] = {
        { R"({"type": "band_width"})", "band_width", "band", "presence", "device_band", "occurrence=0&band=presence" },
        { R"({"type": "comp"})", "comp", "channel", "mid", "device_channel", "device_type=comp&occurrence=0&channel=mid&seed=1" },
        { R"({"type": "comp", "mid": {"ratio": 2}, "side": {"ratio": 1}})", "comp", "channel", "mid", "device_channel",
          "device_type=comp&occurrence=0&channel=mid" },
        { R"({"type": "eq"})", "eq", "shape", "notch", "eq_shape", "occurrence=0&shape=notch" },
        { R"({"type": "eq"})", "eq", "channel", "side", "device_channel", "device_type=eq&occurrence=0&channel=side" },
    };

    for (const auto& row : rows)
    {
        // The const var still refers to a shared object, so writeWordParam changes the entry in
        // place and the word can be read back from it below.
        const auto entry = juce::JSON::parse (row.json);
        const auto door = writeWordParam (entry, row.type, 0, row.field, row.word);
        EXPECT_EQ (door.verb, row.verb) << row.json;
        EXPECT_EQ (door.query, row.query) << row.json;
        EXPECT_TRUE (door.stemScoped) << row.json;
        EXPECT_EQ (entry[juce::Identifier (row.field)].toString(), row.word) << row.json;
    }

    // A seeded compressor has both halves, the other one silent.
    const auto comp = juce::JSON::parse (R"({"type": "comp", "ratio": 5})");
    // The entry is passed in directly, so the occurrence of 2 selects nothing here. The named half
    // takes the entry's ratio of 5, and the other half gets 1, a ratio that leaves the level as it
    // is.
    writeWordParam (comp, "comp", 2, "channel", "side");
    EXPECT_EQ ((double) comp["side"]["ratio"], 5.0);
    EXPECT_EQ ((double) comp["mid"]["ratio"], 1.0);
}

TEST (DawDeviceParamWrites, ABandWriteSeedsAThreeBandSaturation)
{
    const auto chain = deviceWritesTestChain();
    juce::var changed;
    // The entry's single drive of 30 is copied into three bands and limited to 24 on the way. Then
    // the write itself sets low to 10, which leaves 10, 24 and 24.
    ASSERT_EQ (deviceWritesTestApply (chain, deviceWritesTestArgs ("saturation.low_drive_db", 10), changed), "");
    const auto sat = changed["entries"][8];

    struct Band { const char* name; double drive; };
    for (const auto& band : { Band { "low", 10 }, Band { "mid", 24 }, Band { "high", 24 } })
    {
        EXPECT_EQ ((double) sat[band.name]["drive_db"], band.drive) << band.name;
        EXPECT_EQ ((double) sat[band.name]["output_db"], 0.0) << band.name;
        EXPECT_EQ ((double) sat[band.name]["mix"], 1.0) << band.name;
    }

    // The fixture's saturation has no crossovers, so both values come from the seeding.
    EXPECT_EQ ((double) sat["crossover_lo_hz"], 150.0);
    EXPECT_EQ ((double) sat["crossover_hi_hz"], 2000.0);

    // A second band write leaves the bands that exist and the crossovers as they are.
    auto again = changed.clone();
    // Moving the crossover away from 150 makes a second seeding visible: it would put 150 back. In
    // the same way, low would return from 10 to the 24 taken from the entry's drive.
    again["entries"][8].getDynamicObject()->setProperty ("crossover_lo_hz", 300.0);
    juce::var twice;
    ASSERT_EQ (deviceWritesTestApply (again, deviceWritesTestArgs ("saturation.high_drive_db", 5), twice), "");
    EXPECT_EQ ((double) twice["entries"][8]["low"]["drive_db"], 10.0);
    EXPECT_EQ ((double) twice["entries"][8]["high"]["drive_db"], 5.0);
    EXPECT_EQ ((double) twice["entries"][8]["crossover_lo_hz"], 300.0);

    // Other writes seed nothing.
    const auto plain = juce::JSON::parse (R"({"type": "saturation"})");
    // Three near misses: a field without a prefix, a prefix that is not one of the three bands,
    // and a band field on another device type. The type and the prefix both have to match before
    // anything is added.
    seedNestedWrite (plain, "saturation", "drive_db");
    seedNestedWrite (plain, "saturation", "side_drive_db");
    seedNestedWrite (plain, "overdrive", "low_drive_db");
    EXPECT_EQ (juce::JSON::toString (plain, true), R"({"type": "saturation"})");
}

TEST (DawDeviceParamWrites, ValuesReadAsNumbers)
{
    struct Row { juce::var value; bool reads; double number; };
    // "e" and "-" can occur within a number but hold no digit, so they are refused. "on" is
    // refused as well, although comp.ratio accepts it as a target's value: switch words are not
    // read by this function, and a caller has to handle them itself.
    const Row rows[] = {
        { " -3.5 ", true, -3.5 }, { "1e3", true, 1000 }, { true, true, 1 }, { false, true, 0 },
        { 7, true, 7 }, { (juce::int64) 5, true, 5 }, { 2.25, true, 2.25 },
        { "abc", false, 0 }, { "e", false, 0 }, { "-", false, 0 }, { "", false, 0 }, { "on", false, 0 }, { juce::var(), false, 0 },
    };

    for (const auto& row : rows)
    {
        // The odd start value shows that a refused value leaves the output unwritten, so a caller
        // can set a default beforehand.
        double number = -99;
        EXPECT_EQ (deviceParamValue (row.value, number), row.reads) << row.value.toString();
        EXPECT_EQ (number, row.reads ? row.number : -99.0) << row.value.toString();
    }
}
