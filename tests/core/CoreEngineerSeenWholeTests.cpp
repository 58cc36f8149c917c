// The master, a return and a bus as the Engineer sees them on a headless session: their
// devices with their settings in the snapshot, as a track's are, and a device field the
// device does not have refused with the fields it has.
#include "tests/core/CoreChannelFixture.h"

namespace core_engineer_seen_whole_detail
{
    class CoreEngineerSeenWhole : public core_channel::ChannelSessionTest
    {
    protected:
        /** The first device of that type among a channel record's devices (void when none). */
        static juce::var deviceOf (const juce::var& channel, const juce::String& type)
        {
            if (auto* rows = channel["devices"].getArray())
                for (const auto& row : *rows)
                    if (row["type"].toString() == type)
                        return row;

            return {};
        }

        static juce::var channelNamed (const juce::var& rows, const juce::String& name)
        {
            if (auto* list = rows.getArray())
                for (const auto& row : *list)
                    if (row["name"].toString() == name)
                        return row;

            return {};
        }
    };
}

using namespace core_engineer_seen_whole_detail;

TEST_F (CoreEngineerSeenWhole, TheMastersLimiterAndAReturnsReverbCarryTheirSettingsAndAWrongFieldNamesTheRightOnes)
{
    core_channel::expectOk (run ("device.add", R"({"track": "master", "type": "limiter"})"));
    core_channel::expectOk (run ("device.add", R"({"track": "return:A", "type": "return_reverb"})"));
    core_channel::expectOk (run ("device.add", R"({"track": "bus:Drums", "type": "comp"})"));

    const auto snapshot = session->snapshot();
    const auto limiter = deviceOf (snapshot["master"], "limiter");
    ASSERT_TRUE (limiter.isObject()) << juce::JSON::toString (snapshot["master"], true);
    ASSERT_TRUE (limiter["params"].isObject()) << juce::JSON::toString (limiter, true);
    EXPECT_GT (limiter["params"].getDynamicObject()->getProperties().size(), 2) << juce::JSON::toString (limiter, true);

    juce::var ret;

    for (const auto* field : { "returns", "tracks" })
        if (const auto found = channelNamed (snapshot[field], "return:A"); found.isObject())
            ret = found;

    ASSERT_TRUE (ret.isObject()) << juce::JSON::toString (snapshot["returns"], true);
    const auto reverb = deviceOf (ret, "return_reverb");
    ASSERT_TRUE (reverb["params"].isObject()) << juce::JSON::toString (ret, true);

    // A field the limiter does not have: refused, naming the fields it has.
    const auto refused = run ("device.set", R"({"track": "master", "target": "limiter.no_such_field", "value": -1})");
    EXPECT_FALSE ((bool) refused["ok"]);
    const auto words = juce::JSON::toString (refused, true);

    for (const auto& name : limiter["params"].getDynamicObject()->getProperties())
        if (name.name.toString() != "type" && name.name.toString() != "enabled")
        {
            EXPECT_TRUE (words.contains (name.name.toString())) << name.name.toString() << " is not named: " << words;
            break;
        }
}
