// What the device dock offers of a channel's hosted plug-in, read from the session alone: its
// programs, and the tracks its side-chain may come from (a key names tracks only, never the
// channel itself).
#include "daw/core/HostedChoices.h"
#include "tests/core/CoreDeviceFixture.h"

#include "engine/plugins/ExternalPlugin.h"

namespace core_hosted_choices_tests
{
    namespace te = tracktion::engine;

    // Adds nothing to the shared device session; it gives these tests a suite name of their own.
    class CoreHostedChoices : public core_device_tests::CoreDeviceSession {};

    // Joins a JSON array's items with commas; a value that is no array gives an empty string.
    juce::String namesOf (const juce::var& list)
    {
        juce::StringArray out;

        if (auto* items = list.getArray())
            for (const auto& item : *items)
                out.add (item.toString());

        return out.joinIntoString (",");
    }
}

using namespace core_hosted_choices_tests;

TEST_F (CoreHostedChoices, APlugInsProgramsAndSideChainSourcesAndNothingWhereNoneIsHosted)
{
    // A bus and a return beside the tracks: no key names them.
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "bus:Drums", nullptr), nullptr);
    ASSERT_NE (dawsession::addBlankAudioTrack (edit(), "return:A", nullptr), nullptr);
    // The place in Vox's plug-in list, which every call below has to be given; a negative value
    // means nothing was added, and the test is skipped.
    const int gain = addTestGain (*vox);

    if (gain < 0)
        GTEST_SKIP() << "the test plug-in is not built";

    const auto& tracks = session->tracks();
    const auto programs = dawcore::hostedchoices::programsOf (&tracks, "Vox", gain);
    ASSERT_TRUE (programs["programs"].isArray());
    EXPECT_LE (programs["programs"].size(), dawcore::hostedchoices::programsListed);
    // The same index is used on the track's own list, so the reported current program is compared
    // with the very plug-in that was asked about.
    auto* hosted = dynamic_cast<te::ExternalPlugin*> (vox->pluginList[gain]);
    ASSERT_NE (hosted, nullptr);
    EXPECT_EQ ((int) programs["current"], hosted->getCurrentProgram());

    const auto sidechain = dawcore::hostedchoices::sidechainOf (&tracks, "Vox", gain);
    // Splitting at commas gives back whole names only because no track name here holds a comma.
    const auto sources = juce::StringArray::fromTokens (namesOf (sidechain["sources"]), ",", {});
    EXPECT_TRUE (sources.contains ("Bass") && sources.contains ("Keys")) << sources.joinIntoString (",");
    EXPECT_LT (sources.indexOf ("Bass"), sources.indexOf ("Keys")) << "in edit order";

    for (auto* never : { "Vox", "bus:Drums", "return:A" })
        EXPECT_FALSE (sources.contains (never)) << never;

    EXPECT_TRUE (sidechain.hasProperty ("can"));
    EXPECT_EQ (sidechain["current"].toString(), "");

    // Each row breaks one thing: an index past the end, a negative one, an unknown channel, a
    // place on Bass where this test hosted nothing, and no track index at all.
    struct Case { const dawcore::TrackIndex* index; const char* channel; int at; };
    const Case none[] = { { &tracks, "Vox", gain + 50 }, { &tracks, "Vox", -1 }, { &tracks, "Nobody", gain },
                          { &tracks, "Bass", 0 }, { nullptr, "Vox", gain } };

    for (const auto& c : none)
    {
        const auto p = dawcore::hostedchoices::programsOf (c.index, c.channel, c.at);
        // Comparing the JSON text also fixes the order of the keys and the difference between an
        // empty array and a missing value; -1 stands for no current program.
        EXPECT_EQ (juce::JSON::toString (p, true), R"({"programs": [], "current": -1})") << c.channel << " " << c.at;
        const auto s = dawcore::hostedchoices::sidechainOf (c.index, c.channel, c.at);
        EXPECT_EQ (juce::JSON::toString (s, true), R"({"can": false, "current": "", "sources": []})") << c.channel << " " << c.at;
    }
}
