// The brain's strips on the tracks and the routing follow-ups of a mix result: pan and
// mute as heard, the first word about a stem told back, the user's waiting edits winning,
// stems no track plays taken out, a stemless brain told of the tracks, bus colours given
// back and sends that found no room.

#include "daw/app/StoredIds.h"
#include "daw/session/DawRouting.h"
#include "daw/session/DawTrackRouting.h"
#include "engine/model/PluginCache.h"
#include "engine/plugins/AuxReturnPlugin.h"
#include "engine/plugins/VolumeAndPanPlugin.h"
#include "tests/app/AppMixResultFixture.h"

namespace brain_strips_tests_detail
{
    namespace te = tracktion::engine;

    // Measures one channel over the whole buffer, so a hard pan shows as one quiet and one loud
    // side, which a level taken over both channels would hide.
    float channelRms (const juce::AudioBuffer<float>& b, int channel)
    {
        return b.getRMSLevel (channel, 0, b.getNumSamples());
    }
}

using namespace brain_strips_tests_detail;

class AppBrainStrips : public AppMixResultStemsTest
{
};

//==============================================================================
TEST_F (AppBrainStrips, TheBrainsPanIsSetExactlyAndHeard)
{
    openWith ({ "a" });
    auto* volume = track ("a").getVolumePlugin();
    ASSERT_NE (volume, nullptr);
    // Has to come before the first result. A first word that differs from the track is answered
    // with the track's own state instead of being applied, as the mute tests below show.
    volume->setPan (0.3f);

    // The first word about the stem agrees with the track, so nothing goes back.
    apply (R"({"strip": {"a": {"pan": 0.3}}})");
    EXPECT_TRUE (queuedStartingWith ("/api/set_stem?stem=a&pan").isEmpty());

    // Left is the pan the brain says, right the pan the track must end on: 0.004 lands on exactly
    // 0, 1.7 is held at the limit 1, and -0.25 passes unchanged. Each expected value differs from
    // the pan before it (0.3, 0, 1), so a result that was ignored would fail.
    const std::pair<double, float> cases[] = { { 0.004, 0.0f }, { 1.7, 1.0f }, { -0.25, -0.25f } };

    for (const auto& [said, set] : cases)
    {
        apply (parsed ("{\"strip\": {\"a\": {\"pan\": " + juce::String (said) + "}}}"));
        // An exact comparison works here because 0, 1 and -0.25 all have exact float values.
        EXPECT_EQ (volume->getPan(), set) << said;
    }

    apply (R"({"strip": {"a": {"pan": 1.0}}})");
    ASSERT_EQ (volume->getPan(), 1.0f);
    const auto heard = renderMix (0.5);
    // An RMS of 0.001 is -60 dB and 0.1 is -20 dB, so the two sides must lie at least 40 dB apart.
    EXPECT_LT (channelRms (heard, 0), 0.001f) << "hard right leaves the left channel silent";
    EXPECT_GT (channelRms (heard, 1), 0.1f);
    ASSERT_NE (w->engineerFeedLines.last(), nullptr);
    EXPECT_TRUE (w->engineerFeedLines.last()->text.startsWith (juce::String::fromUTF8 ("\xc2\xb7 the engineer set a pan ")));
}

TEST_F (AppBrainStrips, ARepeatedMuteLeavesTheUsersOwnMute)
{
    openWith ({ "a" });
    auto& a = track ("a");

    // Agrees with the unmuted track and so only sets the starting point. Without it, the mute on
    // the next line would be the first word about the stem and would be told back, not applied.
    apply (R"({"strip": {"a": {"muted": false}}})");
    apply (R"({"strip": {"a": {"muted": true}}})");
    EXPECT_TRUE (a.isMuted (false));
    EXPECT_LT (qtest::audio::rms (renderMix (0.5)), 0.001f) << "the brain's mute is heard";

    // The user unmutes by hand. The last word from the brain is still "muted", so the same word
    // again is no change and must not touch the track.
    a.setMute (false);
    apply (R"({"strip": {"a": {"muted": true}}})");
    EXPECT_FALSE (a.isMuted (false)) << "the brain said nothing new";
    EXPECT_GT (qtest::audio::rms (renderMix (0.5)), 0.1f);

    apply (R"({"strip": {"a": {"excluded": true}}})");
    EXPECT_FALSE (a.isMuted (false)) << "muted or excluded: still out, as last said";
}

TEST_F (AppBrainStrips, TheFirstWordAboutAStemHearsTheTracksOwnMute)
{
    openWith ({ "a", "b" });
    track ("a").setMute (true);

    // Both stems contradict their tracks, in opposite directions: a is muted but called unmuted, b
    // plays but is called excluded. The answer for b clears both flags, since either one would
    // keep it out.
    apply (R"({"strip": {"a": {"muted": false}, "b": {"excluded": true}}})");
    EXPECT_EQ (queuedStartingWith ("/api/set_stem?stem=").joinIntoString ("|"),
               "/api/set_stem?stem=a&muted=true|/api/set_stem?stem=b&muted=false&excluded=false");
    EXPECT_TRUE (track ("a").isMuted (false)) << "the track is left as the user has it";
    EXPECT_FALSE (track ("b").isMuted (false));
    // The window remembers the corrected state it told back, not the one the result carried, so
    // its record agrees with the track.
    EXPECT_TRUE (w->brainStrips.at ("a").muted);
    EXPECT_FALSE (w->brainStrips.at ("b").excluded);
}

TEST_F (AppBrainStrips, WaitingUserEditsHoldTheStripAndTheClearedOutputs)
{
    openWith ({ "a", "b" });
    // A first word that matches the track, so that the 0.5 below is a real change and only the
    // waiting edit can hold it back.
    apply (R"({"strip": {"a": {"pan": 0}}})");
    track ("b").state.setProperty (storedids::outputTarget, "track:a", nullptr);
    // The second argument marks this as a user's edit. It concerns only the gain of a, yet it also
    // holds the pan of a and the cleared output of b.
    w->queueCoedit ("/api/set_stem?stem=a&gain_db=-3", true);

    apply (R"({"strip": {"a": {"pan": 0.5}, "b": {"output_cleared": true}}, "buses": {}})");
    EXPECT_EQ (track ("a").getVolumePlugin()->getPan(), 0.0f);
    EXPECT_EQ (track ("b").state[storedids::outputTarget].toString(), "track:a");

    // Fact reports alone do not hold anything.
    juce::var taken (new juce::DynamicObject());
    // Drains the waiting edits into a throwaway object. Otherwise the gain edit would still be
    // queued and would hold the next result too.
    w->takeRenamesAndCoeditsInto (taken);
    w->queueCoedit ("/api/set_stem?stem=a&delay_ms=0.00", false);
    // The same result as the held one must now take effect, so a held pan must not be remembered
    // as already said.
    apply (R"({"strip": {"a": {"pan": 0.5}, "b": {"output_cleared": true}}, "buses": {}})");
    EXPECT_EQ (track ("a").getVolumePlugin()->getPan(), 0.5f);
    EXPECT_FALSE (track ("b").state.hasProperty (storedids::outputTarget));
    EXPECT_EQ (queuedStartingWith ("/api/set_stem?stem=b&output=master").size(), 1);
}

//==============================================================================
TEST_F (AppBrainStrips, StemsNoTrackPlaysLeaveTheMixAndAreCounted)
{
    openWith ({ "a" });
    // In the second case six of the ten keys count: a has a track, bus:x and master are not stems,
    // and out is already excluded. The line names the first four and shortens the rest to an
    // ellipsis.
    const std::pair<const char*, const char*> cases[] = {
        { R"({"gone": {}})", "\xc2\xb7 1 stem that no track plays was taken out of the mix (gone)" },
        { R"({"s1": {}, "s2": {}, "s3": {}, "s4": {}, "s5": {}, "s6": {}, "a": {}, "bus:x": {}, "master": {}, "out": {"excluded": true}})",
          "\xc2\xb7 6 stems that no track plays were taken out of the mix (s1, s2, s3, s4\xe2\x80\xa6)" },
    };

    for (const auto& [strip, line] : cases)
    {
        apply (parsed (juce::String ("{\"chains\": {\"a\": {}}, \"strip\": ") + strip + "}"), true);
        ASSERT_NE (w->engineerFeedLines.last(), nullptr);
        EXPECT_EQ (w->engineerFeedLines.last()->text, juce::String::fromUTF8 (line));
    }

    // Checks s6 because the feed line leaves its name out: the shortening applies to the text, not
    // to what is sent.
    EXPECT_EQ (queuedStartingWith ("/api/set_stem?stem=s6&excluded=true").size(), 1);
    EXPECT_TRUE (w->takenOutStems.contains ("s6"));

    // Once out, a stem is not taken out again.
    const int entries = w->engineerFeedLines.size();
    // Here s1 returns without an excluded flag, so the window's own memory has to prevent a second
    // count.
    apply (R"({"chains": {"a": {}}, "strip": {"s1": {}}})", true);
    EXPECT_EQ (w->engineerFeedLines.size(), entries);
}

TEST_F (AppBrainStrips, AStemlessBrainIsToldOfEveryTrackThatPlaysAFile)
{
    // Slow import answers keep the registrations going long enough for the poll below to see the
    // status line.
    ASSERT_TRUE (script.replaceWithText (R"({"methods": {"import": {"result": {"ok": true}, "delay_ms": 300}}})"));
    openWith ({ "a", "b" });
    apply (R"({"chains": {"master": {}, "bus:drums": {}, "return:verb": {}}, "strip": {"master": {}}})", true);
    ASSERT_TRUE (qtest::pumpUntil ([&] { return w->statusText.startsWith ("telling the engineer about 2 tracks"); }, 5000))
        << w->statusText;

    ASSERT_TRUE (qtest::pumpUntil ([&]
    {
        // Rebuilt from the whole record on every poll, so neither the order of arrival nor a
        // repeated import matters.
        juce::StringArray stems;

        for (const auto& line : qtest::standInReceived (record))
            if (line["method"].toString() == "import")
                stems.add (line["params"]["stem_id"].toString());

        return stems.contains ("a") && stems.contains ("b");
    }, 20000)) << "the registrations reach the brain";
}

TEST_F (AppBrainStrips, OnePlainStemKeyMeansTheBrainHoldsStems)
{
    openWith ({ "a" });
    // No track is called b, but a key without a bus: or return: prefix that is not master is
    // enough to show the brain holds stems.
    apply (R"({"chains": {"master": {}, "b": {}}})", true);
    // Gives posted work time to run. Without this wait the checks below could pass before a
    // registration had a chance to start.
    qtest::pumpFor (50);
    EXPECT_FALSE (w->statusText.startsWith ("telling the engineer"));
    const juce::ScopedLock sl (w->registerLock);
    EXPECT_TRUE (w->registerQueue.isEmpty());
}

//==============================================================================
TEST_F (AppBrainStrips, AMemberLeavingItsBusGetsItsColourBackUnlessRecoloured)
{
    openWith ({ "a", "b" });
    const auto red = juce::Colours::red, green = juce::Colours::green;
    track ("a").setColour (red);
    track ("b").setColour (green);

    // The order of the members matters: a comes first, so the bus turns red and b changes from
    // green to red.
    apply (R"({"buses": {"drums": ["a", "b"]}})");
    auto* bus = w->trackByExactName ("bus:drums");
    ASSERT_NE (bus, nullptr);
    EXPECT_EQ (bus->getColour(), red) << "the first track feeding the bus gives its colour";
    EXPECT_EQ (track ("b").getColour(), red) << "the family takes the bus colour";

    const auto blue = juce::Colours::blue;
    track ("a").setColour (blue);
    // On leaving, a is blue and no longer wears the bus's red, so it is kept. The colour of b is
    // still the bus's, so its earlier green returns.
    apply (R"({"buses": {}})");
    EXPECT_EQ (w->trackByExactName ("bus:drums"), nullptr);
    EXPECT_EQ (track ("a").getColour(), blue) << "recoloured by the user: kept";
    EXPECT_EQ (track ("b").getColour(), green) << "given back its colour from before";
}

TEST_F (AppBrainStrips, APendingBusColourColoursTheBusTheRoutingAskedFor)
{
    openWith ({ "a" });
    // Stored without the bus: prefix, as the routing names it, and set before the result arrives.
    // Otherwise the bus would take the colour of a, its first member.
    w->pendingBusColourName = "keys";
    w->pendingBusColour = juce::Colours::orange;
    apply (R"({"buses": {"keys": ["a"]}})");
    ASSERT_NE (w->trackByExactName ("bus:keys"), nullptr);
    EXPECT_EQ (w->trackByExactName ("bus:keys")->getColour(), juce::Colours::orange);
    EXPECT_TRUE (w->pendingBusColourName.isEmpty());
}

TEST_F (AppBrainStrips, ASendWithoutRoomIsReportedAndSwitchedOffAtTheBrain)
{
    openWith ({ "a" });
    auto& a = track ("a");

    // Fills the track until no slot is left, so the send asked for next cannot be inserted.
    while (dawsession::trackHasPluginRoom (a))
        a.pluginList.insertPlugin (w->getEdit()->getPluginCache().createNewPlugin (tracktion::engine::AuxReturnPlugin::xmlTypeName, {}), 0);

    apply (R"({"send_returns": {"returns": [{"id": "A"}], "sends": {"a": {"A": -6}}}})");
    EXPECT_EQ (w->statusText, "a track holds at most 128 plug-ins, and a send is one: not made - 'a' to 'A'. "
                              "Remove a device or a plug-in from the track first.");
    // The brain asked for -6 dB and is told -60, so it does not go on counting a send that was
    // never made.
    EXPECT_EQ (queuedStartingWith ("/api/set_send?").joinIntoString ("|"), "/api/set_send?source=a&return=A&gain_db=-60");
}

TEST_F (AppBrainStrips, RoutingUidsAreStampedOnceOnRoutingTracks)
{
    openWith ({ "a" });
    // Only the bus and return tracks take a uid; the one given for the stem a is ignored.
    apply (R"({"buses": {"drums": ["a"]}, "send_returns": {"returns": [{"id": "A"}]},
               "routing_uids": {"bus:drums": "u-1", "return:A": "u-2", "a": "u-3"}})");
    EXPECT_EQ (track ("bus:drums").state[storedids::routingUid].toString(), "u-1");
    EXPECT_EQ (track ("return:A").state[storedids::routingUid].toString(), "u-2");
    EXPECT_FALSE (track ("a").state.hasProperty (storedids::routingUid));

    // The bus is still listed, so its track survives this result and keeps its first uid, although
    // a different one is offered.
    apply (R"({"buses": {"drums": ["a"]}, "send_returns": {"returns": [{"id": "A"}]}, "routing_uids": {"bus:drums": "u-9"}})");
    EXPECT_EQ (track ("bus:drums").state[storedids::routingUid].toString(), "u-1");
}
