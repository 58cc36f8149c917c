/*
 * Holds isLiveParamTarget, which sees only a name, to the result of really writing that name into
 * an empty ChainState with writeLiveParam. The names come from a parsed chain of many kinds, from
 * the parameter clamp table, and from damaged variants of both. The two functions must agree on
 * each name, so a change to what one accepts needs the same change in the other.
 */
#include "daw/devices/DeviceParamClamps.h"
#include "daw/devices/DeviceChain.h"

#include <gtest/gtest.h>

TEST (DawChainPassLiveTargets, TheQuickCheckAnswersAsAWriteIntoAFreshEmptyChainForEveryName)
{
    // Every target a chain of every kind offers, and the names around them that must be refused.
    DeviceChain engine;
    engine.prepare (48000.0, 2, 512, false);
    auto state = std::make_unique<DeviceChain::ChainState>();
    engine.parseChain (juce::JSON::parse (R"({"entries": [
        {"type": "gain"}, {"type": "eq"}, {"type": "eq", "shape": "lpf"}, {"type": "tilt"}, {"type": "match_eq", "bands": [{}, {}]},
        {"type": "dynamic_eq"}, {"type": "band_width"}, {"type": "gate"}, {"type": "deess"}, {"type": "comp"}, {"type": "mb_comp"},
        {"type": "saturation"}, {"type": "transient"}, {"type": "duck"}, {"type": "utility"}, {"type": "limiter"}, {"type": "ott"},
        {"type": "overdrive"}, {"type": "imager"}, {"type": "width"}, {"type": "clip"}, {"type": "chorus"}, {"type": "flanger"},
        {"type": "auto_filter"}, {"type": "return_reverb"}, {"type": "return_delay"}, {"type": "return_convolution"},
        {"type": "send_return", "return_entries": [{"type": "return_reverb"}]}]})"), *state);

    // The targets the parsed chain offers, and one name per row of the parameter table.
    juce::StringArray names = DeviceChain::liveTargetsOf (*state);
    // Names are only ever appended, so the first entries stay the parsed chain's own targets and
    // the last loop can find them by index.
    const int offered = names.size();
    ASSERT_GT (offered, 0);

    for (int i = 0; i < kDeviceParamClampCount; ++i)
        names.addIfNotAlreadyThere (juce::String (kDeviceParamClamps[i].type) + "." + kDeviceParamClamps[i].param);

    const int rows = names.size();
    ASSERT_GT (rows, 150);

    // The bound is fixed beforehand because the body appends to the list it reads.
    for (int i = 0; i < rows; ++i)
    {
        const auto t = names[i];
        // "eq#3.q" is cut down to the type "eq" and the parameter "q", so the variants below
        // replace an index and do not add a second one.
        const auto type = t.upToFirstOccurrenceOf (".", false, false).upToFirstOccurrenceOf ("#", false, false);
        const auto param = t.fromLastOccurrenceOf (".", false, false);

        for (const auto& n : { "#0", "#3", "#5", "#6", "#31", "#32", "#40", "#127", "#128", "#-1", "" })
            names.add (type + n + "." + param);

        names.add (type + "." + param + "x");
        names.add (type + "x." + param);
    }

    names.addArray ({ "", ".", "gain", "gain.", ".gain_db", "gain.volume", "eq.freq_hz", "eq#0.slope_db_oct", "send#15.send_db",
                      "send#0.return_db", "return_convolution.tone", "wobble.x", "eq#1e3.q", "eq##1.q", "comp#12x.ratio" });

    // Forward, then backward: no answer may depend on the names asked before it.
    for (int pass = 0; pass < 2; ++pass)
    {
        for (int k = 0; k < names.size(); ++k)
        {
            const auto& name = names[pass == 0 ? k : names.size() - 1 - k];
            // Each write gets a new state, so no earlier write can influence the answer.
            const auto fresh = std::make_unique<DeviceChain::ChainState>();
            ASSERT_EQ (DeviceChain::isLiveParamTarget (name), DeviceChain::writeLiveParam (*fresh, name, 0.0f, 44100.0)) << name;
        }
    }

    for (int i = 0; i < offered; ++i)
        EXPECT_TRUE (DeviceChain::isLiveParamTarget (names[i])) << names[i];
}
